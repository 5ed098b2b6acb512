"""One calculation: the figures, the tables, the statuses and the writers of
the module against the worked figures and against the program's own JSON,
report and drawing of the same deck."""

from __future__ import annotations

import json

import numpy as np
import pytest

import truv
from conftest import REFERENCE, number, without_source


def json_values(document: str) -> dict:
    """The program's JSON document as key -> number text ("A0PY(3)" for row 3
    of a table), the numbers as the program wrote them (null as None)."""
    doc = json.loads(document, parse_float=str, parse_int=str)
    values = {}
    for q in truv.QUANTITIES:
        group = doc.get(q.group.replace(" ", "_").replace("-", "_"), {})
        if q.name in group:  # after the skew stop, only what was formed
            value = group[q.name]["value"]
            values[q.key] = value[q.row - 1] if q.row else value
    return values


def module_text(v: float):
    return None if not np.isfinite(v) else number(v)


# The worked figures to their last digit (RSH, stored as 275.27859, is
# worked as 275.2787).
@pytest.mark.parametrize("key, worked, tolerance", [
    ("LA", 11.7321, 5e-5), ("PD", 171.00, 5e-3), ("RSH", 275.2787, 1.5e-4),
    ("DX", 16.5812, 5e-5), ("EQIVM", 30.1379, 5e-5),
])
def test_reference_deck_gives_the_worked_figures(reference_deck, key, worked, tolerance):
    assert truv.calculate(reference_deck)[key] == pytest.approx(worked, abs=tolerance)


# Decks as (deck changes, constants): the reference, replaced constants, a
# non-finite result (no bottom-slab reaction coefficient), a skew stop.
CASES = {
    "reference": ({}, {}),
    "constants": ({}, {"PHAI": 35, "GS": 18.5, "HW1": 1.2}),
    "shallow": ({"D": 0.1, "SITA": 75}, {"K0": 0.45}),
    "non-finite": ({"BETA0": 0}, {}),
    "skew-stop": ({"SITA": 30}, {}),
}


@pytest.fixture(scope="module", params=list(CASES))
def case(request, reference_deck, program, tmp_path_factory):
    changes, constants = CASES[request.param]
    deck = reference_deck.replace(**changes)
    path = tmp_path_factory.mktemp(request.param) / "case.deck"
    path.write_text(deck.text())
    sets = [a for name, v in constants.items() for a in ("--set", f"{name}={v}")]
    svg = path.with_suffix(".svg")
    return {
        "result": truv.calculate(deck, **constants),
        "json": program("--format", "json", *sets, path),
        "report": program(*sets, "--svg", svg, path),
        "svg": svg,
    }


def test_every_quantity_is_the_programs_stored_float(case):
    r = case["result"]
    expected = json_values(case["json"].stdout.decode())
    got = {key: module_text(v) for key, v in r.quantities.items() if key in expected}
    assert got == expected
    assert len(expected) == len(truv.QUANTITIES) or r.outcome == "skew-check-stop"
    assert list(r.quantities) == [q.key for q in truv.QUANTITIES] == r.keys()


def test_outcome_warning_and_exit_status_are_the_programs(case):
    r, done = case["result"], case["json"]
    assert r.outcome == json.loads(done.stdout)["status"]
    assert r.exit_status == done.returncode
    if r.outcome == "non-finite":
        assert r.non_finite and all(not np.isfinite(r[k]) for k in r.non_finite)
        domain = "".join(f"truv: warning: {w.reason}\n" for w in r.warnings)
        assert case["report"].stderr.decode() == domain + f"truv: {r.warning}\n"
    elif r.outcome == "skew-check-stop":
        # The reason line comes before the stop text.
        assert r.non_finite == []
        assert case["report"].stderr.decode() == f"truv: {r.warning}\n\nSTOP 2222\n"
    else:
        assert r.non_finite == [] and r.warning == ""


def test_writers_give_the_programs_bytes(case):
    r = case["result"]
    assert without_source(r.json().encode()) == without_source(case["json"].stdout)
    assert r.report().encode("utf-8", "surrogateescape") == case["report"].stdout
    assert r.svg().encode() == case["svg"].read_bytes()


def test_tables_are_nine_float32_rows_of_the_quantities(reference_deck):
    r = truv.calculate(reference_deck)
    assert truv.TABLE_NAMES == ("Y", "A0PY", "A01PY", "B0PY", "A11PY", "B11PY", "A1PY", "B1PY")
    for name in truv.TABLE_NAMES:
        table = r.table(name)
        assert table.dtype == np.float32 and table.shape == (9,)
        assert [float(v) for v in table] == [r[f"{name}({row})"] for row in range(1, 10)]
    assert list(r.table("Y")) == [0.5 * k for k in range(9)]
    with pytest.raises(KeyError):
        r.table("PD")


def test_units_and_lookups(reference_deck):
    r = truv.calculate(reference_deck)
    assert r.units["LA"] == "m" and r.units["PD"] == "kN" and r.units["A0PY(1)"] == "kN/m2"
    assert set(r.units) == set(r.quantities)
    assert "PD" in r and "NOPE" not in r and r.get("NOPE", -1.0) == -1.0
    with pytest.raises(KeyError):
        r["NOPE"]
    # A Python float carries the float32 exactly.
    assert np.float32(r["RSH"]) == r["RSH"] and r["RSH"] == float(np.float32(275.27859))


def test_equilibrium_is_single_precision_rounding(reference_deck):
    check = truv.calculate(reference_deck).equilibrium
    assert check.residual.dtype == np.longdouble and check.residual.shape == (6,)
    assert check.load_scale > 0
    assert np.all(check.relative_to_row < 2e-7)
    assert np.all(check.relative_to_loads == np.abs(check.residual) / check.load_scale)


def test_result_keeps_its_deck_and_constants(reference_deck):
    r = truv.calculate(reference_deck, PHAI=35)
    assert r.deck == reference_deck
    assert r.constants == {"GS": 19.0, "GC": 24.5, "K0": 0.5, "PHAI": 35.0, "HW1": 1.0,
                           "HW2": float(np.float32(0.7))}
    assert truv.CONSTANTS["HW2"].value == float(np.float32(0.7))


@pytest.mark.parametrize("constants, error, match", [
    ({"XX": 1}, ValueError, "unknown constant 'XX'"),
    ({"phai": 30}, ValueError, "unknown constant 'phai'"),
    ({"GS": float("nan")}, ValueError, "GS: nan is not a finite number"),
    ({"GC": float("inf")}, ValueError, "GC: inf is not a finite number"),
    ({"K0": -float("inf")}, ValueError, "K0: -inf is not a finite number"),
    ({"PHAI": 1e39}, ValueError, "PHAI: '1e\\+39' is beyond the single-precision range"),
    ({"HW1": "1.0"}, TypeError, "HW1: a number is needed, not str"),
    ({"HW2": True}, TypeError, "HW2: a number is needed, not bool"),
])
def test_bad_constants_are_refused(reference_deck, constants, error, match):
    with pytest.raises(error, match=match):
        truv.calculate(reference_deck, **constants)


@pytest.mark.parametrize("value", [35, 35.0, np.float64(35.0), np.float32(35.0), np.int64(35)])
def test_a_constant_means_the_same_whatever_its_type(reference_deck, program, value):
    expected = json_values(program("--format", "json", "--set", "PHAI=35", REFERENCE).stdout.decode())
    assert number(truv.calculate(reference_deck, PHAI=value)["PD"]) == expected["PD"]


def test_version_is_the_programs(program):
    # The program names the commit it was built from, when it knows it.
    line = program("--version").stdout.decode()
    assert line == f"truv {truv.__version__}\n" or line.startswith(f"truv {truv.__version__} (commit ")


# Decks outside the method's conditions: (change, ids of r.warnings).
OUTSIDE = [
    ({}, []),
    ({"SITA": 120}, ["SITA-range", "section-points-outside", "cover-negative"]),
    ({"D": -1}, ["D-negative"]),
    ({"LW": 12}, ["LW-capped"]),
    ({"T1": 0, "T2": 0, "T3": 0}, ["T1-not-positive", "T2-not-positive", "T3-not-positive"]),
]


@pytest.mark.parametrize("change, ids", OUTSIDE)
def test_warnings_are_the_programs(program, tmp_path, change, ids):
    deck = truv.read_deck(REFERENCE).replace(**change)
    r = truv.calculate(deck)
    assert [w.id for w in r.warnings] == ids
    path = tmp_path / "case.deck"
    path.write_text(deck.text())
    doc = json.loads(program("--format", "json", path, check=False).stdout)
    assert [w.reason for w in r.warnings] == [d["reason"] for d in doc["domain_warnings"]]
    assert all(str(w) == w.reason for w in r.warnings)



# D = 1e6 with MN = -10: refused (the wheel-load levels would never end);
# SITA = 30: the skew check stops the run.
REFUSED = "'T'\nx\n5 3 10 .5 .5 .5 1e6 60 60 1 1 100 10 1.5 0 -10 4\n"
SKEW = "'T'\nx\n5 3 10 .5 .5 .5 3 30 60 1 1 100 10 1.5 1 1.5 4\n"


@pytest.mark.parametrize("text, outcome, exit_status, in_reason", [
    (REFUSED, "refused", 5, "MN"),
    (SKEW, "skew-check-stop", 2, "skew angle"),
])
def test_a_stopped_deck_has_nan_for_what_was_never_computed(text, outcome, exit_status, in_reason):
    r = truv.calculate(truv.read_deck(text))
    assert (r.outcome, r.exit_status) == (outcome, exit_status)
    assert in_reason in r.reason
    assert outcome in [o.word for o in truv.OUTCOMES]
    assert np.isnan(r["PD"]) and np.isnan(r["SY"]) and np.isnan(r.table("A0PY")).all()
    assert np.isnan(r.quantities["QB1"]) and r.quantities["B"] == 5.0 and r["LA"] > 0
    assert np.isnan(r.equilibrium.residual).all()
    # The same set is null in the JSON document or left out of it.
    doc = json.loads(r.json())
    assert (doc["status"], doc["exit_status"], doc["reason"]) == (outcome, exit_status, r.reason)
    written = {k for k, v in json_values(r.json()).items() if v is not None}
    assert set(r.undefined) == {q.key for q in truv.QUANTITIES} - written
    assert "PD" in r.undefined and "B" not in r.undefined


def test_undefined_values_are_the_documents_nulls(reference_deck):
    # BETA = 0: the side-wall springs carry nothing and the system is singular.
    r = truv.calculate(reference_deck.replace(BETA=0))
    assert (r.outcome, r.exit_status) == ("non-finite", 1) and "not a finite number" in r.reason
    nulls = {k for k, v in json_values(r.json()).items() if v is None}
    assert nulls and set(r.undefined) == nulls == set(r.non_finite)
    assert all(np.isnan(r[k]) for k in r.undefined)
    assert np.isnan(r.table("A0PY")).any() == any(k.startswith("A0PY(") for k in nulls)


def test_an_ok_result_has_no_reason_and_every_word(reference_deck):
    r = truv.calculate(reference_deck)
    assert (r.outcome, r.exit_status, r.reason, r.undefined) == ("ok", 0, None, [])
    # The words only the machine outputs carry are quantities too.
    for key in ("SY", "LBS1", "LBS4", "AP", "APT", "APR", "HAREF", "PA1_SPRINGS", "PB1_SPRINGS",
                "HW1", "HW2", "PI"):
        assert np.isfinite(r[key]) and key in r.units
    assert r["PA1_SPRINGS"] == pytest.approx(691.09, abs=5e-3)
    assert {q.key: q for q in truv.QUANTITIES}["SY"].decimals == -1
    assert all(q.meaning for q in truv.QUANTITIES)


def test_units_are_si_symbols_everywhere(reference_deck):
    r = truv.calculate(reference_deck)
    si = {"m", "m2", "kN", "kN/m", "kN/m2", "kN/m3", "kN m", "deg", "-"}
    assert set(r.units.values()) <= si
    assert {c.unit for c in truv.CONSTANTS.values()} <= si
    assert r.units["SITA"] == "deg" and r.units["MW"] == "kN m"
    frame = truv.sweep(reference_deck, {"D": [1, 2]}, columns=["PD", "LA"])
    assert frame.attrs["units"] == {"D": "m", "PD": "kN", "LA": "m"}
