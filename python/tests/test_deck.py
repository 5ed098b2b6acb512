"""Decks: read by the deck's rules with the program's messages, and built
from values rounded as the reader rounds them."""

from __future__ import annotations

import pickle

import numpy as np
import pytest

import truv
from conftest import REFERENCE

GOOD = "'T'\nsecond\n5 3 10 .5 .5 .5 3 60 60 1 1 100 10 1.5 1 1.5 4\n"

# Unreadable decks: (text, kind, line, column, offending text, value, quantity).
BAD = [
    ("'T'\nx\n5 3 10 .5 .5 .5 3 abc\n", "bad-value", 3, 19, "abc", 8, "SITA"),
    ("'T'\nx\n5 3 10 .5 .5 .5 3 60 60 1 1 100 10 1.5 1 1.5 1e39\n", "out-of-range", 3, 46, "1e39", 17, "LW"),
    ("'T'\nx\n5 3\n", "too-few-values", 3, 4, "", 3, "L"),
    ("'T'\n", "missing-record-2", 1, 4, "", None, None),
    ("T\nx\n1\n", "bad-title", 1, 1, "T", None, None),
    ("\n\n", "no-title", 2, 1, "", None, None),
    ("'T'\nx\n5 3 10 .5 .5 .5 3 60 60 1 1 100 10 1.5 1 1.5 \xe9\n", "bad-value", 3, 46, "\xe9", 17, "LW"),
]


@pytest.mark.parametrize("text, kind, line, column, offending, value_index, quantity", BAD)
def test_deck_error_names_the_place_as_the_program_does(program, tmp_path, text, kind, line, column,
                                                        offending, value_index, quantity):
    data = text.encode("latin-1")
    with pytest.raises(truv.DeckError) as caught:
        truv.read_deck(data)
    e = caught.value
    assert (e.kind, e.line, e.column, e.value_index, e.quantity) == (kind, line, column, value_index, quantity)
    assert e.text.encode("utf-8", "surrogateescape") == offending.encode("latin-1")
    assert e.source == "standard input" and str(e).endswith(e.message)
    done = program(input=data, check=False)
    assert done.returncode == 255
    assert done.stderr == f"truv: {e}\n".encode("utf-8", "surrogateescape")
    # A file gives the same error under its own name.
    path = tmp_path / "bad.deck"
    path.write_bytes(data)
    with pytest.raises(truv.DeckError) as from_file:
        truv.read_deck(path)
    assert program(path, check=False).stderr == f"truv: {from_file.value}\n".encode("utf-8", "surrogateescape")
    assert str(from_file.value) == str(e).replace("standard input", str(path), 1)
    assert isinstance(e, ValueError)
    assert str(pickle.loads(pickle.dumps(e))) == str(e)


def test_a_missing_file_is_a_deck_error(tmp_path, program):
    missing = tmp_path / "none.deck"
    with pytest.raises(truv.DeckError) as caught:
        truv.read_deck(str(missing))
    assert caught.value.kind == "cannot-open"
    assert program(missing, check=False).stderr == f"truv: {caught.value}\n".encode()


@pytest.mark.parametrize("source", ["path", "str path", "text", "bytes"])
def test_every_form_of_the_deck_reads_the_same(source):
    form = {"path": REFERENCE, "str path": str(REFERENCE), "text": REFERENCE.read_text(),
            "bytes": REFERENCE.read_bytes()}[source]
    deck = truv.read_deck(form)
    assert deck.title == "REFERENCE BOX CULVERT  B=5.0 H=3.0 L=10.0 SKEW 60"
    assert deck.values() == {"B": 5.0, "H": 3.0, "L": 10.0, "T1": 0.5, "T2": 0.5, "T3": 0.5, "D": 3.0,
                             "SITA": 60.0, "WSITA": 60.0, "BETA0": 1.0, "BETA": 1.0, "PL": 100.0,
                             "PHL": 10.0, "NN": 1.5, "NNW": 1.0, "MN": 1.5, "LW": 4.0}


# Values whose float32 differs from the double's rounding, or that need the
# reader's decimal rounding: the deck's text is the reference.
@pytest.mark.parametrize("value, text", [
    (0.1, "0.1"), (0.7, "0.7"), (1e-45, "1e-45"), (3, "3"), (16777217, "16777217"),
    (np.float64(2.675), "2.675"), (np.float32(0.7), "0.7"), (-0.0, "-0.0"),
    (1.0000000596046448, "1.0000000596046448"),  # the midpoint's neighbour above
])
def test_deck_values_are_rounded_as_the_reader_rounds_them(value, text):
    read = truv.read_deck(f"'V'\n\n{text} /\n")
    built = truv.Deck(B=value, title="V")
    assert built == read
    assert np.float32(built.B).tobytes() == np.float32(read.B).tobytes()


def test_deck_from_values_equals_the_read_deck(reference_deck):
    built = truv.Deck(title="REFERENCE BOX CULVERT  B=5.0 H=3.0 L=10.0 SKEW 60", **reference_deck.values())
    assert built == reference_deck
    assert truv.read_deck(built.text()) == built
    assert eval(repr(built), {"truv": truv}) == built
    assert pickle.loads(pickle.dumps(built)) == built


def test_replace_changes_only_what_it_names(reference_deck):
    changed = reference_deck.replace(D=0.1, title="OTHER")
    assert changed.D == float(np.float32(0.1)) and changed.title == "OTHER"
    assert {k: v for k, v in changed.values().items() if k != "D"} == \
        {k: v for k, v in reference_deck.values().items() if k != "D"}
    assert reference_deck.D == 3.0
    assert truv.Deck().values() == dict.fromkeys(truv.DECK_NAMES, 0.0)


def test_titles_are_cut_and_padded_as_the_reader_stores_them():
    long = truv.Deck(title="X" * 100)
    assert long.title == "X" * 80 and long.title_bytes == b"X" * 80
    assert truv.Deck(title="  A").title_bytes == b"  A" + b" " * 77
    assert truv.Deck(title=b"\xe9T").title_bytes[:2] == b"\xe9T"


@pytest.mark.parametrize("call, error", [
    (lambda: truv.Deck(X=1), TypeError),
    (lambda: truv.Deck(5.0), TypeError),
    (lambda: truv.Deck(B="5"), TypeError),
    (lambda: truv.Deck(B=float("nan")), ValueError),
    (lambda: truv.Deck(B=1e39), ValueError),
    (lambda: truv.read_deck(42), TypeError),
])
def test_wrong_deck_values_are_refused(call, error):
    with pytest.raises(error):
        call()


def test_values_left_over_give_the_programs_warning(program):
    # A decimal comma: 1,5 reads as 1 and 5, and the 4 is left over.
    text = b"'T'\nsecond\n5 3 10 .5 .5 .5 3 60 60 1 1 100 10 1.5 1 1,5 4\n"
    with pytest.warns(truv.DeckWarning) as caught:
        deck = truv.read_deck(text)
    assert (deck.MN, deck.LW) == (1.0, 5.0)
    [warning] = caught
    done = program(input=text)
    assert done.stderr.decode() == f"truv: warning: {warning.message}\n"
    assert str(warning.message).startswith("standard input:3:46: '4' after the last value (LW)")
