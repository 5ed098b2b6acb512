"""The exception of an unreadable deck, and the warning of a doubtful one."""

from __future__ import annotations

from typing import Optional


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

    def __reduce__(self):
        return (_rebuild, (str(self), self.__dict__))


def _rebuild(description: str, attributes: dict) -> DeckError:
    return DeckError(description, **attributes)


class DeckWarning(UserWarning):
    """A deck that was read, but with values left over after the seventeenth
    (most often a decimal comma, ``1,5`` for ``1.5``, or a value left out, so
    that the values after it are shifted).  ``str(warning)`` is the program's
    message, ``SOURCE:LINE:COLUMN: MESSAGE``."""
