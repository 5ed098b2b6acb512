"""The exceptions of the package: an unreadable deck, a run that was stopped."""

from __future__ import annotations

import errno
import os
from typing import Any, Optional


class DeckError(ValueError):
    """A deck that cannot be read.

    ``str(error)`` is the program's message, ``SOURCE:LINE:COLUMN: MESSAGE``
    (e.g. ``bad.deck:3:23: value 8 of 17 (SITA): 'abc' is not a number``).

    Attributes:
        kind: what is wrong: ``"no-title"``, ``"bad-title"``,
            ``"missing-record-2"``, ``"too-few-values"``, ``"bad-value"``,
            ``"out-of-range"``, ``"read-error"`` or ``"cannot-open"``.
        line, column: 1-based position of the offending text (columns count
            bytes); at the end of the input, just past its last character.
        text: the offending text (bytes that are not UTF-8 as surrogates).
        value_index: the number being read, 1 to 17, or None.
        quantity: its name, e.g. ``"SITA"``, or None.
        message: the sentence without the source and the position.
        source: the file name, or ``"standard input"`` for a deck given as text.
    """

    def __init__(self, description: str, *, kind: str, line: int, column: int, text: str,
                 value_index: Optional[int], quantity: Optional[str], message: str,
                 source: str) -> None:
        super().__init__(description)
        self.kind = kind
        self.line = line
        self.column = column
        self.text = text
        self.value_index = value_index
        self.quantity = quantity
        self.message = message
        self.source = source

    def __reduce__(self) -> Any:
        return (_rebuild, (type(self), self.args[0] if self.args else str(self), self._attributes()))

    def _attributes(self) -> dict:
        return {k: getattr(self, k) for k in ("kind", "line", "column", "text", "value_index", "quantity",
                                              "message", "source")}


class DeckFileNotFoundError(DeckError, FileNotFoundError):
    """A deck file that does not exist: a DeckError (kind ``"cannot-open"``,
    the program's message) that is also the FileNotFoundError of its file."""

    def __init__(self, description: str, **attributes: Any) -> None:
        DeckError.__init__(self, description, **attributes)
        self.errno = errno.ENOENT
        self.strerror = os.strerror(errno.ENOENT)
        self.filename = attributes["source"]

    def __str__(self) -> str:
        return str(self.args[0])


def _rebuild(cls: type, description: str, attributes: dict) -> DeckError:
    error: DeckError = cls(description, **attributes)
    return error


class Cancelled(RuntimeError):
    """A sweep or a run stopped before its last row: its CancelToken was
    cancelled, its timeout passed, or it was otherwise told to stop.  The
    message says how many rows were done."""


class DeckWarning(UserWarning):
    """A deck that was read, but with values left over after the seventeenth
    (most often a decimal comma, ``1,5`` for ``1.5``, or a value left out, so
    that the values after it are shifted).  ``str(warning)`` is the program's
    message, ``SOURCE:LINE:COLUMN: MESSAGE``."""
