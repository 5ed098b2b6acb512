"""truv: the design calculation of a skew reinforced-concrete box culvert
with wing walls, for Python.

    >>> import truv
    >>> deck = truv.read_deck("examples/reference.deck")
    >>> r = truv.calculate(deck)
    >>> r["RSH"], r.table("A0PY")[0]
    >>> frame = truv.sweep(deck, {"SITA": [60, 75, 90], "D": "0:6:0.5"})

Every figure is the stored single-precision value of the program: a Python
float holding that float32 exactly, a NumPy ``float32`` in arrays and
tables.  Reports, JSON documents and drawings are the program's own text.
"""

from __future__ import annotations

import operator
import os
from collections.abc import Mapping
from typing import Any, Iterable, NamedTuple, Optional, Sequence, Tuple, Union

import numpy as np

from ._errors import DeckError, DeckWarning
from . import _truv
from ._truv import Deck, DomainWarning, Equilibrium, Result

__all__ = [
    "CONSTANTS", "DECK_NAMES", "DEFAULT_MAX_RUNS", "Constant", "Deck", "DeckError", "DeckWarning",
    "DomainWarning", "Equilibrium", "OUTCOMES", "Outcome", "QUANTITIES", "Quantity", "Result",
    "TABLE_NAMES", "__version__", "calculate", "read_deck", "sweep",
]

__version__: str = _truv.version()

#: The seventeen deck quantities, in deck order.
DECK_NAMES: Tuple[str, ...] = tuple(_truv.DECK_NAMES)
#: The pressure tables, nine rows each: "Y" (the heights), "A0PY", ..., "B1PY".
TABLE_NAMES: Tuple[str, ...] = tuple(_truv.TABLE_NAMES)


class Quantity(NamedTuple):
    """One quantity of the catalogue: its key ("LA", "A0PY(3)"), its name,
    its row in a table (0 for a single value), its unit (an SI symbol), its
    report section, its meaning and the decimals the report prints it with
    (-1: not in the report)."""
    key: str
    name: str
    row: int
    unit: str
    group: str
    meaning: str
    decimals: int


class Outcome(NamedTuple):
    """One way a run ends: its word, the program's exit status, its reason."""
    word: str
    exit_status: int
    reason: str


class Constant(NamedTuple):
    """One replaceable constant: its name, built-in value, meaning and unit."""
    name: str
    value: float
    meaning: str
    unit: str


#: Every outcome, in the order of its exit status.
OUTCOMES: Tuple[Outcome, ...] = tuple(Outcome(*o) for o in _truv.outcomes())
#: Grids of more runs than this are refused unless sweep() raises max_runs.
DEFAULT_MAX_RUNS: int = int(_truv.DEFAULT_MAX_RUNS)

#: Every quantity any output writes: the report's in report order, then the
#: words only the JSON document and the sweeps carry.
QUANTITIES: Tuple[Quantity, ...] = tuple(Quantity(*q) for q in _truv.quantities())
#: The constants calculate() and sweep() may replace (the program's --set).
CONSTANTS: Mapping[str, Constant] = {c[0]: Constant(*c) for c in _truv.constants()}
#: The SI unit of every quantity key, deck quantity and constant.
UNITS: Mapping[str, str] = {**{q.key: q.unit for q in QUANTITIES},
                            **{c.name: c.unit for c in CONSTANTS.values()}}

PathOrText = Union[str, bytes, bytearray, "os.PathLike[str]", "os.PathLike[bytes]"]


def read_deck(path_or_text: PathOrText) -> Deck:
    """Reads a deck by the deck's rules.

    ``path_or_text`` is a file name (a ``str`` without a line end, or a path
    object) or the deck itself (``bytes``, or a ``str`` with a line end).
    Raises DeckError, whose message is the program's: it names the file, or
    ``standard input`` for a deck given as text.  Values left over after the
    seventeenth give a DeckWarning (``warnings.warn``) with the program's
    message; the deck is returned as the program reads it.
    """
    if isinstance(path_or_text, (bytes, bytearray)):
        return _truv.read_deck_bytes(bytes(path_or_text), "standard input")
    if isinstance(path_or_text, str) and ("\n" in path_or_text or "\r" in path_or_text):
        data = path_or_text.encode("utf-8", "surrogateescape")
        return _truv.read_deck_bytes(data, "standard input")
    if isinstance(path_or_text, (str, os.PathLike)):
        path = os.fspath(path_or_text)
        return _truv.read_deck_file(os.fsencode(path), os.fsdecode(path))
    raise TypeError(f"read_deck() needs a file name or the deck's text, not {type(path_or_text).__name__}")


def calculate(deck: Deck, **constants: float) -> Result:
    """Runs one deck, with any of the constants GS, GC, K0, PHAI, HW1, HW2
    replaced as the program's ``--set`` does (each value rounded to single
    precision as the program reads it).  Raises ValueError for an unknown
    constant or a value that is not a finite single-precision number."""
    return _truv.calculate(deck, constants)


SweepValues = Union[str, Sequence[float], np.ndarray, Iterable[float]]


def sweep(deck: Deck,
          axes: Union[Mapping[str, SweepValues], Sequence[Tuple[str, SweepValues]]],
          columns: Union[None, str, Sequence[str]] = None,
          jobs: Optional[int] = None,
          *,
          part: Optional[Tuple[int, int]] = None,
          constants: Optional[Mapping[str, float]] = None,
          max_runs: Optional[int] = None) -> Any:
    """Runs the deck for every combination of the swept values; the table of
    the program's ``--sweep``, as a pandas DataFrame (a NumPy structured
    array when pandas is not installed).

    axes: swept quantity -> values, the first varying slowest.  A quantity
        is a deck quantity (``"D"``, ``"SITA"``) or a constant (``"GS"``).
        The values are a sequence or a one-dimensional array (float32 values
        as they are, other numbers rounded as the deck reader rounds them
        written out), or the program's ``"FROM:TO:STEP"``, formed exactly in
        decimal (``"0:1:0.1"`` has eleven values and ends on 1).
    columns: the result columns to keep (``"PD"``, ``"A0PY(3)"``, or a
        table's name for its nine rows), in that order; None: every one.
    jobs: threads (None: one per processor).  The rows are the same.
    part: ``(k, n)``: only the k-th of n contiguous slices of the grid
        (1 <= k <= n, else ValueError; not a pair of whole numbers:
        TypeError), as ``--part k/n``; the parts' rows in order are the
        whole sweep, so ``pandas.concat(parts, ignore_index=True)`` is it.
    constants: constants for every run (as calculate()); a swept constant
        overrides its value here.
    max_runs: larger grids are refused (ValueError) before anything runs
        (None: DEFAULT_MAX_RUNS).

    The columns are the CSV's: the swept values, ``status`` (a pandas
    Categorical of the outcome words ``"ok"``, ``"non-finite"``,
    ``"outside-domain"``, ``"skew-check-stop"``, ``"refused"``) and the
    results, all float32;
    an undefined result (never computed after a stop, or not finite) is
    NaN, as it is empty in the CSV.  A name that comes twice (a swept deck
    quantity is also a report column) gets ``.1`` the second time, as
    ``pandas.read_csv`` names it.  The calculation runs without the
    interpreter lock; Ctrl-C stops it with KeyboardInterrupt.
    """
    pairs = list(axes.items()) if isinstance(axes, Mapping) else [tuple(a) for a in axes]
    if isinstance(columns, str):
        columns = [columns]
    k, n = (1, 1) if part is None else _part(part)
    names, count, status, arrays = _truv.sweep(
        deck, [(str(name), values) for name, values in pairs], dict(constants or {}),
        list(columns or []), 0 if jobs is None else _at_least_one(jobs, "jobs"),
        k, n, DEFAULT_MAX_RUNS if max_runs is None else _at_least_one(max_runs, "max_runs"))
    return _table(_unique(names), count, status, arrays)


def _at_least_one(value: int, what: str) -> int:
    if int(value) < 1:
        raise ValueError(f"{what} must be at least 1 (or None: one per processor)")
    return int(value)


def _part(part) -> Tuple[int, int]:
    try:
        k, n = part
        k, n = operator.index(k), operator.index(n)
    except (TypeError, ValueError):
        raise TypeError(f"part must be a pair (k, n) of whole numbers, not {part!r}") from None
    if not 1 <= k <= n:
        raise ValueError(f"part={part!r}: k must be from 1 to n (the k-th of n slices)")
    return k, n


# The words a sweep row can end with, by exit status: the calculation's own
# outcomes, as the CSV's status column writes them.
_ROW_OUTCOMES = [o for o in OUTCOMES
                 if o.word in ("ok", "non-finite", "outside-domain", "skew-check-stop", "refused")]
_STATUS = np.array([""] * 256, dtype=object)
for _o in _ROW_OUTCOMES:
    _STATUS[_o.exit_status] = _o.word


def _unique(names: Sequence[str]) -> list:
    """The header's names, a repeated one as pandas.read_csv names it."""
    seen: dict = {}
    out = []
    for name in names:
        unique = name
        while unique in seen:
            seen[name] += 1
            unique = f"{name}.{seen[name]}"
        seen.setdefault(unique, 0)
        out.append(unique)
    return out


def _pandas():
    try:
        import pandas
    except ImportError:
        return None
    return pandas


def _table(names, count, status, arrays):
    labels = _STATUS[status]
    values = list(arrays[:count]) + [labels] + list(arrays[count:])
    pandas = _pandas()
    if pandas is not None:
        values[count] = pandas.Categorical(labels, categories=[o.word for o in _ROW_OUTCOMES])
        frame = pandas.DataFrame(dict(zip(names, values)))
        frame.attrs["units"] = {name: UNITS[name] for name in names if name in UNITS}
        return frame
    table = np.empty(len(labels), dtype=[(name, "U15" if i == count else "f4")
                                         for i, name in enumerate(names)])
    for name, column in zip(names, values):
        table[name] = column
    return table
