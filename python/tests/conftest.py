"""Shared fixtures: the program built beside the package (its JSON, CSV and
report are the independent front end the module is checked against), the
reference deck, and the program's number format."""

from __future__ import annotations

import os
import re
import shutil
import subprocess
from pathlib import Path

import numpy as np
import pytest

ROOT = Path(__file__).resolve().parents[2]
REFERENCE = ROOT / "examples" / "reference.deck"


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    """In CI every test must run: a skip there is a failure."""
    outcome = yield
    report = outcome.get_result()
    if os.environ.get("CI") and report.skipped:
        report.outcome = "failed"
        report.longrepr = f"skipped in CI, where everything it needs is installed: {report.longrepr}"


def _find_program() -> str | None:
    for candidate in (os.environ.get("TRUV_PROGRAM"), shutil.which("truv"),
                      str(ROOT / "build" / "default" / "truv")):
        if candidate and os.access(candidate, os.X_OK):
            return candidate
    return None


@pytest.fixture(scope="session")
def program():
    """Runs the truv program: program(*args, input=bytes) -> CompletedProcess."""
    path = _find_program()
    if path is None:
        pytest.skip("the truv program is not built: set TRUV_PROGRAM or build with "
                    "cmake --workflow --preset default")

    def run(*args, input: bytes | None = None, check: bool = True):
        done = subprocess.run([path, *map(str, args)], input=input, capture_output=True)
        if check and done.returncode not in (0, 1, 2):
            raise AssertionError(f"truv {' '.join(map(str, args))}: status {done.returncode}: "
                                 f"{done.stderr.decode(errors='replace')}")
        return done

    return run


@pytest.fixture(scope="session")
def reference_deck():
    import truv
    return truv.read_deck(REFERENCE)


def number(v) -> str:
    """A float32 as the program writes it: the shortest digits that read back
    as the same float, in plain or exponent form, whichever is shorter (the
    plain one on a tie), as C++'s std::to_chars does; nothing for a value
    that is not a finite number, as the CSV leaves it."""
    v = np.float32(v)
    if not np.isfinite(v):
        return ""
    sign = "-" if np.signbit(v) else ""
    if v == 0:
        return sign + "0"
    mantissa, exponent = np.format_float_scientific(abs(v), unique=True, trim="-").split("e")
    digits = mantissa.replace(".", "")
    e = int(exponent)
    scientific = digits[0] + ("." + digits[1:] if len(digits) > 1 else "") + \
        ("e-" if e < 0 else "e+") + f"{abs(e):02d}"
    if e >= len(digits) - 1:
        plain = digits + "0" * (e - len(digits) + 1)
    elif e >= 0:
        plain = digits[:e + 1] + "." + digits[e + 1:]
    else:
        plain = "0." + "0" * (-e - 1) + digits
    return sign + (plain if len(plain) <= len(scientific) else scientific)


def csv_of(table) -> bytes:
    """A sweep's or a batch's table written back as the program's CSV: the
    header (a name pandas made unique by ".1" as the program wrote it), then
    the rows, a title quoted where it holds a comma, a quote or a line end,
    the results of a stopped or refused row as empty fields."""
    names = list(table.columns) if hasattr(table, "columns") else list(table.dtype.names)
    header = [n.rsplit(".", 1)[0] if n.rsplit(".", 1)[-1].isdigit() else n for n in names]
    columns = [np.asarray(table[n]) for n in names]
    status_at = names.index("status")
    lines = [",".join(header)]
    for i in range(len(columns[0])):
        stop = columns[status_at][i] in ("skew-check-stop", "refused")
        fields = []
        for k, column in enumerate(columns):
            if k == status_at:
                fields.append(str(column[i]))
            elif names[k] == "title":
                title = str(column[i])
                quote = any(c in title for c in ',"\r\n')
                fields.append('"' + title.replace('"', '""') + '"' if quote else title)
            elif stop and k > status_at:
                fields.append("")
            else:
                assert column.dtype == np.float32, names[k]
                fields.append(number(column[i]))
        lines.append(",".join(fields))
    return ("\n".join(lines) + "\n").encode()


def without_source(document: bytes) -> bytes:
    """A JSON document of the program without the lines that name the deck's
    source, which only the command line knows, and the commit it was built
    from, which another build (the Python module's) may not know."""
    for member in (rb"source", rb"commit"):
        document = re.sub(rb'\n    "' + member + rb'": "(?:[^"\\]|\\.)*",', b"", document, count=1)
    return document
