"""truv: the design calculation of a skew reinforced-concrete box culvert
with wing walls, for Python.

    >>> import truv
    >>> deck = truv.read_deck("examples/reference.deck")
    >>> r = truv.calculate(deck)
    >>> r.outcome, r["RSH"] == r.quantities["RSH"]
    ('ok', True)
    >>> frame = truv.sweep(deck, {"SITA": [60, 75, 90], "D": "0:6:0.5"}, columns=["PD", "RSH"])
    >>> frame.shape, frame.attrs["units"]["D"]
    ((39, 5), 'm')
    >>> study = truv.run(frame[["SITA", "D"]], base=deck, columns=["PD", "RSH"])
    >>> bool((study["PD"].values == frame["PD"].values).all())
    True

Every figure is the stored single-precision value of the program: a Python
float holding that float32 exactly, a NumPy ``float32`` in arrays and
tables.  Reports, JSON documents and drawings are the program's own text.
"""

from __future__ import annotations

import errno
import inspect
import math
import operator
import os
from collections.abc import Mapping
from typing import (TYPE_CHECKING, Any, Callable, Dict, Iterable, List, NamedTuple, Optional, Sequence,
                    Tuple, Union, cast, overload)

import numpy as np
import pandas

from ._errors import Cancelled, DeckError, DeckFileNotFoundError, DeckWarning
from . import _truv
from ._truv import CancelToken, Deck, DomainWarning, Equilibrium, Result

if TYPE_CHECKING:
    from typing import Literal

    import xarray

__all__ = [
    "CONSTANTS", "CancelToken", "Cancelled", "DECK_NAMES", "DEFAULT_MAX_RUNS", "Constant", "Deck", "DeckError", "DeckFileNotFoundError", "DeckWarning", "DomainWarning",
    "Equilibrium", "OUTCOMES", "Outcome", "QUANTITIES", "Quantity", "Result", "TABLE_NAMES", "UNITS",
    "__version__", "calculate", "check_report", "read_deck", "run", "sweep",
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

# Deck(...) as inspect.signature reads it: the title and the seventeen
# quantities, keyword only, each 0 when left out.
Deck.__signature__ = inspect.Signature(
    [inspect.Parameter("title", inspect.Parameter.KEYWORD_ONLY, default="", annotation=Union[str, bytes])] +
    [inspect.Parameter(name, inspect.Parameter.KEYWORD_ONLY, default=0.0, annotation=float)
     for name in DECK_NAMES])
Mapping.register(Result)


def read_deck(path_or_text: PathOrText) -> Deck:
    """Reads a deck by the deck's rules.

    ``path_or_text`` is a file name (a ``str`` without a line end, or a path
    object) or the deck itself (``bytes``, or a ``str`` with a line end).
    Raises DeckError, whose message is the program's: it names the file, or
    ``standard input`` for a deck given as text; for a file that does not
    exist, DeckFileNotFoundError, which is also a FileNotFoundError.  Values
    left over after the seventeenth give a DeckWarning (``warnings.warn``)
    with the program's message; the deck is returned as the program reads it.
    """
    if isinstance(path_or_text, (bytes, bytearray)):
        return _truv.read_deck_bytes(bytes(path_or_text), "standard input")
    if isinstance(path_or_text, str) and ("\n" in path_or_text or "\r" in path_or_text):
        data = path_or_text.encode("utf-8", "surrogateescape")
        return _truv.read_deck_bytes(data, "standard input")
    if isinstance(path_or_text, (str, os.PathLike)):
        path = os.fspath(path_or_text)
        try:
            return _truv.read_deck_file(os.fsencode(path), os.fsdecode(path))
        except DeckError as e:
            if e.kind == "cannot-open" and not os.path.exists(path):
                raise DeckFileNotFoundError(str(e), **e._attributes()) from None
            raise
    raise TypeError(f"read_deck() needs a file name or the deck's text, not {type(path_or_text).__name__}")


def _must_exist(path: Union[str, bytes]) -> None:
    if not os.path.exists(path):
        raise FileNotFoundError(errno.ENOENT, os.strerror(errno.ENOENT), os.fsdecode(path))


def calculate(deck: Deck, **constants: float) -> Result:
    """Runs one deck, with any of the constants GS, GC, K0, PHAI, HW1, HW2
    replaced as the program's ``--set`` does (each value rounded to single
    precision as the program reads it).  Raises ValueError for an unknown
    constant or a value that is not a finite single-precision number."""
    return _truv.calculate(_deck(deck, "deck"), constants)


def _deck(deck: Any, what: str) -> Deck:
    if not isinstance(deck, Deck):
        raise TypeError(f"{what} must be a truv.Deck (truv.read_deck or truv.Deck), not {type(deck).__name__}")
    return deck


def _result_of(deck: Deck, constants: Dict[str, float]) -> Result:
    """A pickled Result brought back: the same calculation, run again."""
    return _truv.calculate(deck, constants)


SweepValues = Union[str, Sequence[float], np.ndarray, Iterable[float]]
Axes = Union[Mapping[str, SweepValues], Sequence[Tuple[str, SweepValues]]]
Columns = Union[None, str, Sequence[str]]
#: progress=: a callable progress(rows_done, rows) called between blocks of
#: rows on the calling thread, or True for a tqdm bar.
Progress = Union[None, bool, Callable[[int, int], object]]

_OUTPUTS = ("pandas", "xarray")


@overload
def sweep(deck: Deck, axes: Axes, columns: Columns = ..., jobs: Optional[int] = ..., *,
          part: Optional[Tuple[int, int]] = ..., constants: Optional[Mapping[str, float]] = ...,
          max_runs: Optional[int] = ..., progress: Progress = ..., cancel: Optional[CancelToken] = ...,
          timeout: Optional[float] = ..., output: "Literal['pandas']" = ...) -> pandas.DataFrame: ...
@overload
def sweep(deck: Deck, axes: Axes, columns: Columns = ..., jobs: Optional[int] = ..., *,
          part: Optional[Tuple[int, int]] = ..., constants: Optional[Mapping[str, float]] = ...,
          max_runs: Optional[int] = ..., progress: Progress = ..., cancel: Optional[CancelToken] = ...,
          timeout: Optional[float] = ..., output: "Literal['xarray']") -> "xarray.Dataset": ...
def sweep(deck: Deck, axes: Axes, columns: Columns = None, jobs: Optional[int] = None, *,
          part: Optional[Tuple[int, int]] = None, constants: Optional[Mapping[str, float]] = None,
          max_runs: Optional[int] = None, progress: Progress = None, cancel: Optional[CancelToken] = None,
          timeout: Optional[float] = None, output: str = "pandas") -> Any:
    """Runs the deck for every combination of the swept values; the table of
    the program's ``--sweep``, as a pandas DataFrame.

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
        TypeError); the parts' rows in order are the whole sweep, so
        ``pandas.concat(parts, ignore_index=True)`` is it.
    constants: constants for every run (as calculate()); a swept constant
        overrides its value here.
    max_runs: larger grids are refused (ValueError) before anything runs
        (None: DEFAULT_MAX_RUNS).  A table larger than the memory available
        is refused too (MemoryError, with its size).
    progress: ``progress(rows_done, rows)``, called on this thread between
        blocks of rows (an exception it raises stops the sweep and comes
        out of it), or True for a tqdm bar.
    cancel, timeout: a CancelToken whose cancel() (from any thread) stops
        the sweep, and seconds after which it stops; either raises
        truv.Cancelled.  Ctrl-C stops it with KeyboardInterrupt; a sweep
        on another thread stops (truv.Cancelled) once the main thread ends.
    output: ``"pandas"`` (a DataFrame) or ``"xarray"`` (a Dataset whose
        dimensions are the swept quantities, so ``ds.RSH.sel(SITA=75)``).

    The columns are the swept values, ``status`` (a pandas Categorical of
    the outcome words ``"ok"``, ``"non-finite"``, ``"skew-check-stop"``,
    ``"refused"``, ``"outside-domain"``) and the results, all float32; an undefined result (never
    computed after a stop, or not finite) is NaN.  A name that comes twice
    (a swept deck quantity is also a report column) gets ``.1`` the second
    time, as ``pandas.read_csv`` names it.  ``frame.attrs["units"]`` gives
    each column's unit.  The calculation runs without the interpreter lock
    and writes straight into the frame's columns.
    """
    if output not in _OUTPUTS:
        raise ValueError(f"output must be one of {', '.join(map(repr, _OUTPUTS))}, not {output!r}")
    if output == "xarray" and part is not None:
        raise ValueError("output='xarray' needs the whole grid: part= cannot be given with it")
    deck = _deck(deck, "deck")
    pairs = _axes(axes)
    k, n = (1, 1) if part is None else _part(part)
    with _progress(progress) as report:
        table = _truv.sweep(
            deck, pairs, _constants(constants, "constants"), _columns(columns), _jobs(jobs), k, n,
            _max_runs(max_runs), report, _cancel(cancel), _timeout(timeout))
    if output == "xarray":
        return _dataset(*table)
    return _frame(*table)


def run(decks: Union[Sequence[Deck], pandas.DataFrame, Mapping[str, Any]], base: Optional[Deck] = None,
        columns: Columns = None, jobs: Optional[int] = None, *, part: Optional[Tuple[int, int]] = None,
        max_runs: Optional[int] = None, progress: Progress = None, cancel: Optional[CancelToken] = None,
        timeout: Optional[float] = None, **constants: float) -> pandas.DataFrame:
    """Runs any set of decks, one row each, on the sweep's threads: a Monte
    Carlo or Latin-hypercube study, a table of existing culverts.  The table
    of the program's ``--batch``, as a pandas DataFrame in the input's order.

    decks: a sequence of Decks, or a DataFrame (or a mapping of columns)
        whose columns are deck quantities (``"D"``, ``"SITA"``), constants
        (``"PHAI"``) and optionally ``"title"``; each row is ``base`` with
        those values (rounded as the deck reader rounds them written out).
    base: the deck the table's rows change (None: every quantity 0, as a
        deck that leaves them empty); only with a table.
    constants: constants for every row (as calculate()); a constant column
        overrides its value here.

    columns, jobs, part, max_runs, progress, cancel and timeout as for
    sweep().  The frame holds the title (when the table has one, or decks
    were given), the input columns (for decks: all seventeen quantities) as
    float32, ``status`` (a Categorical of the outcome words) and the
    results as float32, each row what calculate() gives for its deck.
    """
    consts = _constants(constants, "constants")
    names: List[str] = []
    arrays: List[np.ndarray] = []
    titles: Optional[List[Any]] = None
    items: Optional[List[Deck]] = None
    if isinstance(decks, (pandas.DataFrame, Mapping)):
        table = decks if isinstance(decks, pandas.DataFrame) else pandas.DataFrame(dict(decks))
        if base is not None:
            _deck(base, "base")
        rows = len(table)
        for name in table.columns:
            if not isinstance(name, str):
                raise ValueError(f"decks: column {name!r} is neither a deck quantity nor a constant")
            if name == "title":
                titles = table[name].tolist()
                continue
            if name not in DECK_NAMES and name not in CONSTANTS:
                known = ", ".join([*DECK_NAMES, *CONSTANTS, "title"])
                raise ValueError(f"decks: column '{name}' is neither a deck quantity nor a constant "
                                 f"(known: {known})")
            names.append(name)
            arrays.append(np.asarray(table[name]))
        source = Deck() if base is None else base
    elif isinstance(decks, (str, bytes)) or not isinstance(decks, Iterable):
        raise TypeError(f"decks must be a sequence of truv.Deck or a pandas.DataFrame, not "
                        f"{type(decks).__name__}")
    else:
        if base is not None:
            raise TypeError("base= is for a table of quantities; each of the decks given is whole")
        items = list(cast(Iterable[Deck], decks))
        rows = len(items)
        source = Deck()
    k, n = (1, 1) if part is None else _part(part)
    with _progress(progress) as report:
        result = _truv.batch(source, items, rows, names, arrays, titles, consts, _columns(columns),
                             _jobs(jobs), k, n, _max_runs(max_runs), report, _cancel(cancel),
                             _timeout(timeout))
    return _frame(*result)


def check_report(text_or_path: PathOrText, *, tolerance: int = 0, **constants: float) -> pandas.DataFrame:
    """Holds an old printed report against the program, as ``truv check``:
    a DataFrame of the numeric fields whose text differs (empty when the
    report agrees), one row each, with ``quantity``, ``group``, ``page``,
    ``row``, ``line``, ``column``, ``width``, ``old`` (as printed),
    ``new`` (as the program prints it), ``units`` (new minus old in units
    of the last printed digit, or None) and ``within_tolerance``.

    text_or_path: the report's text (``bytes``, or a ``str`` with a line
        end) or its file name.  tolerance: accepted difference in units of
        the last digit.  constants: HW1 and HW2, which the report does not
        print.  ``frame.attrs`` holds ``verdict`` (``"agrees"`` or
        ``"differs"``), ``outcome``, ``fields``, ``within_tolerance``,
        ``message`` and ``text`` (what ``truv check`` prints).  A text that
        is not a report of this program raises ValueError saying where.
    """
    tolerance = _index(tolerance, "tolerance", 0, 2**31 - 1)
    for name in constants:
        if name not in ("HW1", "HW2"):
            raise ValueError(f"check_report() takes the constants HW1 and HW2 only (the report prints "
                             f"the others), not {name!r}")
    consts = _constants(constants, "constants")
    if isinstance(text_or_path, (bytes, bytearray)):
        found = _truv.check_report(bytes(text_or_path), None, consts, tolerance)
    elif isinstance(text_or_path, str) and ("\n" in text_or_path or "\r" in text_or_path):
        found = _truv.check_report(text_or_path, None, consts, tolerance)
    elif isinstance(text_or_path, (str, os.PathLike)):
        path = os.fspath(text_or_path)
        _must_exist(path)
        found = _truv.check_report(None, os.fsdecode(path), consts, tolerance)
    else:
        raise TypeError(f"check_report() needs a file name or the report's text, not "
                        f"{type(text_or_path).__name__}")
    verdict, source, outcome, fields, within, line, column, message, differences, text = found
    if verdict == "unreadable":
        raise ValueError(text.rstrip("\n"))
    frame = pandas.DataFrame.from_records(
        differences, columns=["quantity", "group", "page", "row", "line", "column", "width", "old", "new",
                              "units", "within_tolerance"])
    frame.attrs.update(verdict=verdict, source=source, outcome=outcome, fields=fields,
                       within_tolerance=within, message=message, text=text)
    return frame


# ---------------------------------------------------------------------------
# Arguments, checked as NumPy checks them: the argument named, the value shown.

def _whole(value: Any, what: str) -> int:
    if isinstance(value, bool):
        raise TypeError(f"{what} must be a whole number, not bool")
    try:
        return operator.index(value)
    except TypeError:
        raise TypeError(f"{what} must be a whole number, not {type(value).__name__}") from None


def _index(value: Any, what: str, low: int, high: int) -> int:
    number = _whole(value, what)
    if not low <= number <= high:
        raise ValueError(f"{what}={number} is out of range: it must be from {low} to {high}")
    return number


def _jobs(jobs: Optional[int]) -> int:
    if jobs is None:
        return 0
    if _whole(jobs, "jobs") < 1:
        raise ValueError(f"jobs must be at least 1 (or None: one per processor), not {jobs}")
    return _index(jobs, "jobs", 1, 2**63 - 1)


def _max_runs(max_runs: Optional[int]) -> int:
    return DEFAULT_MAX_RUNS if max_runs is None else _index(max_runs, "max_runs", 1, 2**62)


def _timeout(timeout: Optional[float]) -> float:
    if timeout is None:
        return 0.0
    if isinstance(timeout, (bool, str, bytes)):
        raise TypeError(f"timeout must be a number of seconds, not {type(timeout).__name__}")
    try:
        seconds = float(timeout)
    except (TypeError, ValueError):
        raise TypeError(f"timeout must be a number of seconds, not {type(timeout).__name__}") from None
    if not math.isfinite(seconds) or seconds <= 0:
        raise ValueError(f"timeout must be a positive finite number of seconds, not {timeout!r}")
    return seconds


def _cancel(cancel: Optional[CancelToken]) -> Optional[CancelToken]:
    if cancel is not None and not isinstance(cancel, CancelToken):
        raise TypeError(f"cancel must be a truv.CancelToken, not {type(cancel).__name__}")
    return cancel


def _constants(constants: Optional[Mapping[str, float]], what: str) -> Dict[str, float]:
    if constants is None:
        return {}
    if not isinstance(constants, Mapping):
        raise TypeError(f"{what} must be a mapping of constant names to values, not {type(constants).__name__}")
    return {str(name): value for name, value in constants.items()}


def _columns(columns: Columns) -> List[str]:
    if columns is None:
        return []
    if isinstance(columns, str):
        return [columns]
    out = list(columns)
    for c in out:
        if not isinstance(c, str):
            raise TypeError(f"columns: each column is named by a str, not {type(c).__name__}")
    return out


def _axes(axes: Axes) -> List[Tuple[str, Any]]:
    shape = "a mapping of quantity to values, or a sequence of (quantity, values) pairs"
    pairs: List[Tuple[Any, ...]] = []
    if isinstance(axes, Mapping):
        pairs = list(axes.items())
    elif isinstance(axes, (str, bytes)) or not isinstance(axes, Iterable):
        raise TypeError(f"axes must be {shape}, not {type(axes).__name__}")
    else:
        for item in axes:
            if isinstance(item, (str, bytes)) or not isinstance(item, Iterable) or len(tuple(item)) != 2:
                raise TypeError(f"axes must be {shape}; {item!r} is not such a pair")
            pairs.append(tuple(item))
    for name, _ in pairs:
        if not isinstance(name, str):
            raise TypeError(f"axes: a quantity is named by a str, not {type(name).__name__}")
    return [(name, values) for name, values in pairs]


def _part(part: Any) -> Tuple[int, int]:
    try:
        k, n = part
        if isinstance(k, bool) or isinstance(n, bool):
            raise TypeError
        k, n = operator.index(k), operator.index(n)
    except (TypeError, ValueError):
        raise TypeError(f"part must be a pair (k, n) of whole numbers, not {part!r}") from None
    if not 1 <= k <= n:
        raise ValueError(f"part={part!r}: k must be from 1 to n (the k-th of n slices)")
    return k, n


class _progress:
    """progress= as the compiled part calls it: None, the caller's callable,
    or a tqdm bar opened and closed around the run."""

    def __init__(self, progress: Progress) -> None:
        self._bar: Any = None
        self.callback: Any = None
        if progress is True:
            try:
                from tqdm import tqdm
            except ImportError:
                raise ValueError("progress=True shows a tqdm bar: install tqdm (Debian: python3-tqdm)") from None
            self._bar = tqdm(unit=" rows")
            self.callback = self._update
        elif progress is None or progress is False:
            self.callback = None
        elif callable(progress):
            self.callback = progress
        else:
            raise TypeError(f"progress must be a callable progress(rows_done, rows) or True, "
                            f"not {type(progress).__name__}")

    def _update(self, done: int, rows: int) -> None:
        self._bar.total = rows
        self._bar.update(done - self._bar.n)

    def __enter__(self) -> Any:
        return self.callback

    def __exit__(self, *exc: object) -> None:
        if self._bar is not None:
            self._bar.close()


# ---------------------------------------------------------------------------
# Tables.

# The words a table row can end with, by exit status: the calculation's own
# outcomes.
_ROW_OUTCOMES = [o for o in OUTCOMES if o.word in _truv.row_outcomes()]
_ROW_WORDS = [o.word for o in _ROW_OUTCOMES]
_CODE = np.full(256, -1, dtype=np.int8)
for _i, _o in enumerate(_ROW_OUTCOMES):
    _CODE[_o.exit_status] = _i


def _unique(names: Sequence[str]) -> List[str]:
    """The header's names, a repeated one as pandas.read_csv names it."""
    seen: Dict[str, int] = {}
    out = []
    for name in names:
        unique = name
        while unique in seen:
            seen[name] += 1
            unique = f"{name}.{seen[name]}"
        seen.setdefault(unique, 0)
        out.append(unique)
    return out


def _status(codes: np.ndarray) -> pandas.Categorical:
    return pandas.Categorical.from_codes(_CODE[codes], categories=_ROW_WORDS)


def _frame(inputs: List[str], columns: List[str], titles: Optional[List[str]], codes: np.ndarray,
           block: np.ndarray, shape: Optional[List[int]] = None) -> pandas.DataFrame:
    lead = ["title"] if titles is not None else []
    names = _unique(lead + inputs + ["status"] + columns)
    numbers = names[len(lead):len(lead) + len(inputs)] + names[len(lead) + len(inputs) + 1:]
    # The block is (columns, rows) in C order: pandas keeps it as it is.
    frame = pandas.DataFrame(block.T, columns=numbers, copy=False)
    frame.insert(len(inputs), names[len(lead) + len(inputs)], _status(codes))
    if titles is not None:
        frame.insert(0, "title", pandas.array(titles, dtype=object))
    frame.attrs["units"] = {name: UNITS[key] for name, key in zip(names, lead + inputs + ["status"] + columns)
                            if key in UNITS}
    return frame


def _dataset(inputs: List[str], columns: List[str], titles: Optional[List[str]], codes: np.ndarray,
             block: np.ndarray, shape: Optional[List[int]] = None) -> "xarray.Dataset":
    try:
        import xarray
    except ImportError:
        raise ValueError("output='xarray' needs xarray (Debian: python3-xarray)") from None
    dims = tuple(inputs)
    grid = tuple(shape or [])
    names = _unique(inputs + ["status"] + columns)
    coords: Dict[str, Any] = {}
    for k, name in enumerate(inputs):
        index = tuple(slice(None) if j == k else 0 for j in range(len(grid)))
        coords[name] = (name, block[k].reshape(grid)[index], {"units": UNITS.get(name, "")})
    data: Dict[str, Any] = {"status": (dims, np.asarray(_ROW_WORDS, dtype=object)[_CODE[codes]].reshape(grid))}
    for j, (name, key) in enumerate(zip(names[len(inputs) + 1:], columns)):
        data[name] = (dims, block[len(inputs) + j].reshape(grid), {"units": UNITS.get(key, "")})
    return xarray.Dataset(data, coords=coords)
