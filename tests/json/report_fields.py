#!/usr/bin/python3
"""The JSON document against the text report, field by field.

Runs the program on a deck twice, once for the report and once with
--format json, parses the document with Python's own JSON parser (strictly:
no NaN or Infinity tokens) and checks that every figure the report prints
appears in the document under the report's name and unit, equal to the
printed value at four decimals, and that the document holds nothing else
beyond the words the report leaves out.  A second deck with a title of
awkward bytes checks that the title reads back as the intended text.

Usage: report_fields.py TRUV DECK
"""

import decimal
import json
import re
import struct
import subprocess
import sys

# Words the document carries that the report does not print.
NOT_PRINTED = {"HW1", "HW2", "PI", "LBS1", "LBS2", "LBS3", "LBS4", "AP", "APT", "APR",
               "HAREF", "SY", "PA1_SPRINGS", "PB1_SPRINGS"}

# Report label (second appearance marked #2) -> document name.
RENAMED = {"EQIV.M": "EQIVM", "ALFA#2": "ALF", "BETA#2": "BETA", "BETA0#2": "BETA0"}

# Columns of the pressure table and the rows printed under them.
TABLE = {"Y": "Y", "A0": "A0PY", "A01": "A01PY", "B0": "B0PY", "A11": "A11PY",
         "B11": "B11PY", "A1": "A1PY", "B1": "B1PY"}
DEPTHS = {"A0": "D0A", "A01": "D01A", "B0": "D0B", "A11": "D11A", "B11": "D11B",
          "A1": "D1A", "B1": "D1B"}
COEFFICIENTS = {"A0": "KEA0", "A01": "KEA01", "B0": "KEB0", "A11": "KEA11", "B11": "KEB11",
                "A1": "KEA1", "B1": "KEB1"}

VALUE = re.compile(r"^(-?\d+\.\d{4}|\*+)$")
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def run(args, stdin=b""):
    p = subprocess.run(args, input=stdin, capture_output=True)
    return p.returncode, p.stdout, p.stderr


def strict_json(text):
    def reject(token):
        raise ValueError("non-standard JSON token " + token)
    return json.loads(text, parse_constant=reject)


def tokens(line):
    """(text, column of its last character) of every blank-separated token."""
    return [(m.group(0), m.end()) for m in re.finditer(r"\S+", line)]


# The report's unit spelling and the document's SI symbols; NX and NY are
# slope ratios although the report prints M beside them, and PA1 and PB1, as
# the distribution stage replaces them, are forces per metre of wall.
SI_UNIT = {"M": "m", "DG": "deg", "DEG": "deg", "kN/M3": "kN/m3", "kN/M2": "kN/m2",
           "kNM": "kN m", "kN/M": "kN/m", "NX": "-", "NY": "-", "PA1": "kN/m", "PB1": "kN/m"}


def is_value_row(line):
    t = tokens(line)
    return bool(t) and all(VALUE.match(x) for x, _ in t)


def printed_figures(report):
    """name -> (printed text, unit or None) for every figure of the report."""
    lines = report.split("\r\n")
    figures = {}

    def put(name, text, unit):
        if name in figures:
            name += "#2"
        check(name not in figures, "label printed three times: " + name)
        figures[name] = (text, unit)

    columns = None  # end column -> table column name, once the table head is seen
    for i, line in enumerate(lines):
        t = tokens(line)
        if t and t[0][0] == "POINT":
            columns = {end: name for name, end in t[1:]}
            continue
        if columns is not None and t and re.match(r"^\d$", t[0][0]) and is_value_row(line[11:]):
            row = int(t[0][0]) + 1
            for text, end in t[1:]:
                put("%s(%d)" % (TABLE[columns[end]], row), text, None)
            continue
        if columns is not None and t and t[0][0] in ("D(M)", "DOATSU"):
            names = DEPTHS if t[0][0] == "D(M)" else COEFFICIENTS
            unit = "M" if t[0][0] == "D(M)" else "-"
            for text, end in t[1 if t[0][0] == "D(M)" else 2:]:
                put(names[columns[end]], text, unit)
            continue
        if not is_value_row(line) or i == 0:
            continue
        head, units = lines[i - 1], None
        if all(x.startswith("(") for x, _ in tokens(head)):
            units, head = {end: x[1:-1] for x, end in tokens(head)}, lines[i - 2]
        labels = {end: x for x, end in tokens(head)}
        for text, end in t:
            label = labels.get(end)
            check(label is not None, "value without a label on line %d: %s" % (i + 1, line))
            if label is None:
                continue
            m = re.match(r"^([^(]+)(?:\((.*)\))?$", label)
            put(m.group(1), text, m.group(2) if m.group(2) is not None else units.get(end))
    return figures


def four_decimals(number):
    """The report's F10.4 of the float the document holds."""
    f = struct.unpack("<f", struct.pack("<f", number))[0]
    d = decimal.Decimal(f).quantize(decimal.Decimal("0.0001"), rounding=decimal.ROUND_HALF_UP)
    text = "%s" % d
    if f < 0 and not text.startswith("-"):
        text = "-" + text
    return text


def document_figures(doc):
    """name -> (value, unit) of every quantity in the groups; table rows as NAME(i)."""
    out = {}
    for group, members in doc.items():
        if not isinstance(members, dict) or group in ("stop", "equilibrium", "run"):
            continue
        for name, q in members.items():
            check(set(q) == {"value", "unit"}, "%s.%s: members %s" % (group, name, sorted(q)))
            values = q["value"] if isinstance(q["value"], list) else [q["value"]]
            for k, v in enumerate(values):
                key = name if not isinstance(q["value"], list) else "%s(%d)" % (name, k + 1)
                check(key not in out, "name in two groups: " + key)
                out[key] = (v, q["unit"])
    return out


def main():
    truv, deck = sys.argv[1], sys.argv[2]
    status, report, err = run([truv, deck])
    check(status == 0, "text report: status %d, %s" % (status, err))
    status, text, err = run([truv, "--format", "json", deck])
    check(status == 0 and err == b"", "JSON: status %d, %s" % (status, err))
    doc = strict_json(text.decode("utf-8"))

    printed = printed_figures(report.decode("ascii"))
    in_doc = document_figures(doc)
    check(len(printed) == len(in_doc) - len(NOT_PRINTED) + 2,  # BETA, BETA0 printed twice
          "%d figures printed, %d in the document" % (len(printed), len(in_doc)))
    for label, (shown, unit) in sorted(printed.items()):
        name = RENAMED.get(label, label)
        check(name in in_doc, "printed %s is not in the document" % label)
        if name not in in_doc:
            continue
        value, doc_unit = in_doc[name]
        check(four_decimals(value) == shown,
              "%s: printed %s, document %r" % (label, shown, value))
        if unit is not None:
            unit = SI_UNIT.get(name, SI_UNIT.get(unit, unit))
            check(unit == doc_unit, "%s: unit %s printed, %s in the document" % (label, unit, doc_unit))
    names = {RENAMED.get(k, k) for k in printed}
    for name in in_doc:
        check(name in names or name in NOT_PRINTED, "%s is in the document but not printed" % name)

    # A title of awkward bytes reads back as the intended text.
    title = b"A\"B\\C\x01\tD \xc3\xa9 \xff\xe2\x82"
    deck_bytes = b"'" + title + b"'\nx\n5 3 10 .5 .5 .5 3 60 60 1 1 100 10 1.5 1 1.5 4\n"
    status, text, err = run([truv, "--format", "json"], deck_bytes)
    check(status == 0, "title deck: status %d, %s" % (status, err))
    got = strict_json(text.decode("utf-8"))["title"]
    check(got == "A\"B\\C\x01\tD \u00e9 \ufffd\ufffd\ufffd", "title read back as %r" % got)

    # The skew stop and an undefined result are documents too.
    for numbers, expect_status, expect in (("5 3 10 .5 .5 .5 3 30 60 1 1 100 10 1.5 1 1.5 4", 2,
                                            "skew-check-stop"),
                                           ("5 3 10 .5 .5 .5 3 60 60 1 0 100 10 1.5 1 1.5 4", 1,
                                            "non-finite")):
        status, text, err = run([truv, "--format", "json"], b"'X'\nx\n" + numbers.encode() + b"\n")
        check(status == expect_status, "%s: status %d" % (expect, status))
        check(strict_json(text.decode("utf-8"))["status"] == expect, expect + ": status field")

    for f in failures:
        print("FAIL: " + f)
    print("%d figures compared, %d failures" % (len(printed), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
