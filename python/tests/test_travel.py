"""Results and decks as Python objects: pickles, copies, mappings, series,
hashes, signatures and docstrings; inputs refused the NumPy way, naming the
argument and the value; the report check and the calculation book."""

from __future__ import annotations

import concurrent.futures
import copy
import doctest
import inspect
import os
import pickle
import subprocess
import sys
from collections.abc import Mapping

import numpy as np
import pytest

import truv
from conftest import REFERENCE, ROOT


def test_a_result_pickles_and_copies_to_an_equal_result(reference_deck):
    r = truv.calculate(reference_deck, GS=18.5)
    back = pickle.loads(pickle.dumps(r))
    assert back == r and copy.copy(r) == r and copy.deepcopy(r) == r
    assert back.constants["GS"] == 18.5 and back.report() == r.report()
    assert r != truv.calculate(reference_deck) and r != truv.calculate(reference_deck.replace(D=2), GS=18.5)


def test_results_come_back_from_other_processes(reference_deck):
    decks = [reference_deck.replace(D=d) for d in (0.5, 3, 6)]
    with concurrent.futures.ProcessPoolExecutor(2) as pool:
        results = list(pool.map(truv.calculate, decks))
    assert [r["PD"] for r in results] == [truv.calculate(d)["PD"] for d in decks]


def test_a_result_is_a_read_only_mapping_of_every_quantity(reference_deck):
    r = truv.calculate(reference_deck.replace(SITA=30))  # a skew stop: NaN values too
    keys = [q.key for q in truv.QUANTITIES]
    assert isinstance(r, Mapping) and len(r) == len(keys) and list(r) == keys == r.keys()
    assert [k for k, _ in r.items()] == keys
    values = np.array(r.values(), dtype=np.float32)
    assert np.array_equal(values, np.array([r[k] for k in keys], dtype=np.float32), equal_nan=True)
    assert r.to_dict().keys() == r.quantities.keys()
    assert 1 not in r and r.get(1) is None and "NOPE" not in r
    with pytest.raises(KeyError):
        r[1]  # type: ignore[index]
    # A copy each time: changing one leaves the result as it was.
    q = r.quantities
    q["LA"] = -1.0
    assert r.quantities["LA"] == r["LA"] != -1.0
    with pytest.raises(TypeError):
        r["LA"] = 1.0  # type: ignore[index]
    series = r.to_series()
    assert series.dtype == np.float32 and list(series.index) == keys and series.name == r.deck.title
    assert series.attrs["units"]["LA"] == "m" and np.isnan(series["PD"])


def test_a_results_repr_shows_title_outcome_and_main_figures(reference_deck):
    text = repr(truv.calculate(reference_deck))
    assert text.startswith("<truv.Result 'REFERENCE BOX CULVERT  B=5.0 H=3.0 L=10.0 SKEW 60': ok; B=5, H=3, D=3, ")
    assert "RSH=" + str(np.float32(truv.calculate(reference_deck)["RSH"])) + ">" in text
    assert ": skew-check-stop; " in repr(truv.calculate(reference_deck.replace(SITA=30)))


def test_decks_hash_as_they_compare(reference_deck):
    same = truv.read_deck(REFERENCE)
    assert hash(same) == hash(reference_deck) and len({same, reference_deck, reference_deck.replace(D=1)}) == 2
    assert eval(repr(reference_deck), {"truv": truv}) == reference_deck


def test_a_decks_signature_and_fields_read_as_the_catalogue_says():
    signature = inspect.signature(truv.Deck)
    assert list(signature.parameters) == ["title", *truv.DECK_NAMES]
    assert all(p.kind is inspect.Parameter.KEYWORD_ONLY for p in signature.parameters.values())
    assert truv.Deck.D.__doc__ == "earth cover over the top slab [m]"
    assert truv.Deck.SITA.__doc__.endswith("[deg]")
    with pytest.raises(AttributeError):
        truv.Deck().D = 4.0  # type: ignore[misc]


NAN32, INF16, NAN64 = np.float32("nan"), np.float16("inf"), np.float64("nan")


@pytest.mark.parametrize("call, match", [
    (lambda d: truv.Deck(D=NAN32), "^D: nan is not a finite number"),
    (lambda d: truv.Deck(D=INF16), "^D: inf is not a finite number"),
    (lambda d: d.replace(B=float("-inf")), "^B: -inf is not a finite number"),
    (lambda d: truv.calculate(d, PHAI=NAN32), "PHAI: nan is not a finite number"),
    (lambda d: truv.sweep(d, {"D": np.array([1, np.nan], dtype=np.float32)}), "^axes: D: nan is not"),
    (lambda d: truv.sweep(d, {"D": [1, NAN64]}), "^axes: D: nan is not"),
    (lambda d: truv.sweep(d, {"D": [1]}, constants={"GS": INF16}), "GS: inf is not"),
    (lambda d: truv.run({"D": np.array([1, np.inf], dtype=np.float32)}), r"^decks: column 'D', row 1: inf is not"),
    (lambda d: truv.run({"D": [1.0, np.nan]}), r"^decks: column 'D', row 1: nan is not"),
    (lambda d: truv.run({"D": [1, NAN32]}), r"^decks: column 'D', row 1: nan is not"),
    (lambda d: truv.run([d], GS=NAN32), "GS: nan is not"),
    (lambda d: truv.sweep(d, {"D": [1]}, timeout=float("nan")), "^timeout must be a positive"),
])
def test_nan_and_infinity_of_any_type_are_refused(reference_deck, call, match):
    with pytest.raises(ValueError, match=match):
        call(reference_deck)


@pytest.mark.parametrize("kwargs, error, match", [
    ({"jobs": 1.7}, TypeError, "^jobs must be a whole number, not float$"),
    ({"jobs": "4"}, TypeError, "^jobs must be a whole number, not str$"),
    ({"jobs": True}, TypeError, "^jobs must be a whole number, not bool$"),
    ({"jobs": 0}, ValueError, "^jobs must be at least 1"),
    ({"jobs": 2**64}, ValueError, "^jobs=18446744073709551616 is out of range"),
    ({"max_runs": 0}, ValueError, "^max_runs=0 is out of range"),
    ({"max_runs": 2.0}, TypeError, "^max_runs must be a whole number"),
    ({"part": (1.5, 2)}, TypeError, "^part must be a pair"),
    ({"axes": "D=0:1:0.5"}, TypeError, "^axes must be a mapping"),
    ({"axes": [("D", [1], 2)]}, TypeError, "^axes must be a mapping"),
    ({"columns": [1]}, TypeError, "^columns: "),
    ({"cancel": True}, TypeError, "^cancel must be a truv.CancelToken"),
    ({"progress": 3}, TypeError, "^progress must be"),
])
def test_wrong_arguments_name_the_argument(reference_deck, kwargs, error, match):
    kwargs = {"axes": {"D": [1, 2]}, **kwargs}
    with pytest.raises(error, match=match) as raised:
        truv.sweep(reference_deck, **kwargs)
    assert "_truv" not in str(raised.value) and "--" not in str(raised.value)


def test_large_job_counts_run_as_one_per_processor(reference_deck):
    assert len(truv.sweep(reference_deck, {"D": [1, 2]}, jobs=2**31)) == 2


@pytest.mark.parametrize("call, error, match", [
    (lambda d: truv.run("D,SITA\n1,60\n"), TypeError, "^decks must be"),
    (lambda d: truv.run({"X": [1]}), ValueError, "^decks: column 'X' is neither"),
    (lambda d: truv.run([d, 3]), TypeError, r"^decks: item 1 is a int, not a truv.Deck"),
    (lambda d: truv.run([d], base=d), TypeError, "^base= is for a table"),
    (lambda d: truv.run({"D": ["3"]}), TypeError, "^decks: column 'D'"),
    (lambda d: truv.run({"D": [1, 2]}, max_runs=1), ValueError, "^max_runs: the batch has 2 rows"),
    (lambda d: truv.run({"D": [1]}, columns=["NOPE"]), ValueError, "^columns: unknown column 'NOPE'"),
    (lambda d: truv.run({"D": [1]}, base=3), TypeError, "^base must be a truv.Deck"),
    (lambda d: truv.calculate("x"), TypeError, "^deck must be a truv.Deck"),
    (lambda d: truv.sweep("x", {"D": [1]}), TypeError, "^deck must be a truv.Deck"),
    (lambda d: truv.calculate(d).table(3), TypeError, "^table: a table is named by a str, not int$"),
])
def test_wrong_decks_and_batches_are_refused(reference_deck, call, error, match):
    with pytest.raises(error, match=match):
        call(reference_deck)


def test_a_missing_file_is_file_not_found(tmp_path):
    with pytest.raises(FileNotFoundError) as raised:
        truv.read_deck(tmp_path / "none.deck")
    assert raised.value.filename == str(tmp_path / "none.deck")
    with pytest.raises(FileNotFoundError):
        truv.check_report(tmp_path / "none.report")


def test_the_check_of_a_report_finds_the_changed_figure(reference_deck):
    report = (ROOT / "tests" / "golden" / "reference.report").read_bytes()
    agrees = truv.check_report(report)
    assert agrees.empty and agrees.attrs["verdict"] == "agrees" and agrees.attrs["fields"] > 100
    # QA0, the first reaction of the bottom slab, is printed as 51.5701; an
    # old print of 51.5702 is one unit of the last digit off.
    assert report.count(b"51.5701") == 1
    changed = report.replace(b"51.5701", b"51.5702")
    found = truv.check_report(changed)
    assert found.attrs["verdict"] == "differs"
    assert found[["quantity", "old", "new", "units"]].values.tolist() == [["QA0", "51.5702", "51.5701", -1]]
    assert truv.check_report(changed, tolerance=1)["within_tolerance"].tolist() == [True]
    with pytest.raises(ValueError, match="not a report of this program"):
        truv.check_report(b"hello\n")


def test_the_calculation_book_is_a_pdf(reference_deck):
    book = truv.calculate(reference_deck).pdf()
    assert book.startswith(b"%PDF-") and book.rstrip().endswith(b"%%EOF")


def test_the_module_docstring_runs_as_written():
    here = os.getcwd()
    os.chdir(ROOT)
    try:
        failed, tried = doctest.testmod(truv, verbose=False, optionflags=doctest.ELLIPSIS)[:2]
    finally:
        os.chdir(here)
    assert tried >= 5 and failed == 0


def test_the_stubs_say_a_deck_is_read_only_and_tables_are_frames(tmp_path):
    pytest.importorskip("mypy", reason="mypy (Debian: python3-mypy) is not installed")
    script = tmp_path / "study.py"
    script.write_text("import pandas\nimport truv\n"
                      "deck = truv.Deck(D=3.0)\n"
                      "frame: pandas.DataFrame = truv.run([deck])\n"
                      "deck.D = 4.0\n")
    done = subprocess.run([sys.executable, "-m", "mypy", "--config-file", ROOT / "pyproject.toml",
                           "--cache-dir", tmp_path / "cache", script], capture_output=True, text=True)
    assert done.returncode == 1, done.stdout + done.stderr
    assert done.stdout.splitlines()[:-1] == [f'{script}:5: error: Property "D" defined in "Deck" is read-only  [misc]']
