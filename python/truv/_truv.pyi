"""The compiled part of truv: the library's public interface.

Every figure is the stored single-precision value: a Python float that holds
the float32 exactly, or a NumPy float32 array.
"""

from typing import Optional, Any, Dict, Iterable, List, Sequence, Tuple, Union

import numpy as np
import numpy.typing as npt

DECK_NAMES: List[str]
TABLE_NAMES: List[str]

def version() -> str: ...
def single(value: float) -> float:
    """The number rounded to single precision as the deck reader rounds it written out."""
def quantities() -> List[Tuple[str, str, int, str, str, str, int]]: ...
def outcomes() -> List[Tuple[str, int, str]]: ...
DEFAULT_MAX_RUNS: int
def constants() -> List[Tuple[str, float, str, str]]: ...

class Deck:
    """An input deck: the title and the seventeen numbers (immutable)."""
    def __init__(self, *, title: Union[str, bytes] = ..., B: float = ..., H: float = ...,
                 L: float = ..., T1: float = ..., T2: float = ..., T3: float = ..., D: float = ...,
                 SITA: float = ..., WSITA: float = ..., BETA0: float = ..., BETA: float = ...,
                 PL: float = ..., PHL: float = ..., NN: float = ..., NNW: float = ...,
                 MN: float = ..., LW: float = ...) -> None: ...
    @property
    def title(self) -> str: ...
    @property
    def title_bytes(self) -> bytes: ...
    B: float
    H: float
    L: float
    T1: float
    T2: float
    T3: float
    D: float
    SITA: float
    WSITA: float
    BETA0: float
    BETA: float
    PL: float
    PHL: float
    NN: float
    NNW: float
    MN: float
    LW: float
    def replace(self, **changes: Union[float, str, bytes]) -> "Deck":
        """A copy with the given quantities (and title) changed."""
    def values(self) -> Dict[str, float]:
        """The seventeen numbers by name, in deck order."""
    def text(self) -> str:
        """The deck as a file that reads back to the same deck."""
    def __eq__(self, other: object) -> bool: ...

class Equilibrium:
    """The equilibrium check of the soil-spring system, in extended precision."""
    @property
    def residual(self) -> npt.NDArray[np.longdouble]: ...
    @property
    def load_scale(self) -> np.longdouble: ...
    @property
    def relative_to_loads(self) -> npt.NDArray[np.longdouble]: ...
    @property
    def relative_to_row(self) -> npt.NDArray[np.longdouble]: ...

class DomainWarning:
    """A condition of the method that the deck fails."""
    @property
    def id(self) -> str: ...
    @property
    def reason(self) -> str: ...
    @property
    def outside_domain(self) -> bool: ...

class Result:
    """The results of one calculation."""
    @property
    def outcome(self) -> str:
        """"ok", "non-finite", "outside-domain", "skew-check-stop" or "refused"."""
    @property
    def exit_status(self) -> int:
        """The program's exit status for this result: 0, 1, 2, 5 or 7."""
    @property
    def reason(self) -> Optional[str]:
        """Why the outcome is not "ok" (None for ok)."""
    @property
    def undefined(self) -> List[str]:
        """The keys of the quantities without a value (NaN): never computed, or not finite."""
    def __getitem__(self, key: str) -> float: ...
    def __contains__(self, key: str) -> bool: ...
    def get(self, key: str, default: Any = None) -> Any: ...
    def keys(self) -> List[str]: ...
    @property
    def quantities(self) -> Dict[str, float]:
        """Every quantity by its key ("PD", "A0PY(3)", "SY"), NaN when undefined."""
    @property
    def units(self) -> Dict[str, str]: ...
    def table(self, name: str) -> npt.NDArray[np.float32]:
        """A pressure table's nine rows, bottom first."""
    @property
    def non_finite(self) -> List[str]: ...
    @property
    def warning(self) -> str: ...
    @property
    def warnings(self) -> List[DomainWarning]: ...
    @property
    def equilibrium(self) -> Equilibrium: ...
    @property
    def deck(self) -> Deck: ...
    @property
    def constants(self) -> Dict[str, float]: ...
    def report(self) -> str:
        """The two-page report; .encode("utf-8", "surrogateescape") gives the program's bytes."""
    def json(self) -> str: ...
    def svg(self) -> str: ...

def read_deck_bytes(data: bytes, source: str) -> Deck: ...
def read_deck_file(path: Union[str, bytes], source: str) -> Deck: ...
def calculate(deck: Deck, constants: Dict[str, float]) -> Result: ...
def sweep(deck: Deck, axes: Sequence[Tuple[str, Union[str, Iterable[float], np.ndarray]]],
          constants: Dict[str, float], columns: List[str], jobs: int, part: int, parts: int,
          max_runs: int) -> Tuple[List[str], int, npt.NDArray[np.uint8], List[npt.NDArray[np.float32]]]: ...
