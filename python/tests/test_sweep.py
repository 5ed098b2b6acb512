"""Sweeps: the module's table against the program's CSV of the same grid,
parts against the whole, threads against one, and the forms of the values."""

from __future__ import annotations

import os
import signal
import threading

import numpy as np
import pytest

import truv
from conftest import REFERENCE, csv_of

# Grids as (axes for Python, the same for the program, columns, constants).
GRIDS = {
    # Skew stops, a swept deck quantity that is also a report column.
    "skew and cover": ({"SITA": "30:90:15", "D": [0, 0.5, 3, 6]},
                       ["SITA=30:90:15", "D=0:6:0.5"], None, {}),
    # Non-finite rows, a swept constant, selected columns and a whole table.
    "constant": ({"BETA0": np.array([0, 0.5, 1], dtype=np.float32), "PHAI": "25:35:2.5"},
                 ["BETA0=0:1:0.5", "PHAI=25:35:2.5"], ["RSH", "PWAX", "A0PY", "DX"], {"GS": 18.5}),
    # Decimal steps formed exactly, a negative step.
    "decimal": ({"LW": "-1:8.5:0.7", "NNW": "2:0.5:-0.25"}, ["LW=-1:8.5:0.7", "NNW=2:0.5:-0.25"],
                ["LW", "PWAX", "PWBX", "EQIVM"], {}),
}


def program_sweep(program, sweeps, columns, constants, *extra):
    args = [a for s in sweeps for a in ("--sweep", s)]
    args += [a for name, v in constants.items() for a in ("--set", f"{name}={v}")]
    if columns:
        args += ["--columns", ",".join(columns)]
    return program(*args, *extra, REFERENCE).stdout


@pytest.mark.parametrize("grid", list(GRIDS))
def test_sweep_table_is_the_programs_csv(reference_deck, program, grid):
    axes, sweeps, columns, constants = GRIDS[grid]
    if grid == "skew and cover":  # the program's D=0:6:0.5 has every half metre
        axes = {"SITA": axes["SITA"], "D": [k / 2 for k in range(13)]}
    table = truv.sweep(reference_deck, axes, columns=columns, constants=constants)
    assert csv_of(table) == program_sweep(program, sweeps, columns, constants)
    # LW above 8 m is outside the method: the rows say so.
    assert table["status"].isin(["ok", "non-finite", "skew-check-stop", "outside-domain"]).all()


def test_sweep_rows_are_the_single_runs(reference_deck):
    table = truv.sweep(reference_deck, {"D": [0.1, 2.5], "SITA": [60, 90]}, columns=["RSH", "A0PY(3)"])
    for row in table.itertuples(index=False):
        r = truv.calculate(reference_deck.replace(D=row.D, SITA=row.SITA))
        assert (row.status, row.RSH, row[4]) == (r.outcome, r["RSH"], r["A0PY(3)"])


@pytest.mark.parametrize("parts", [1, 2, 5, 13, 40])
def test_parts_concatenated_are_the_whole_sweep(reference_deck, program, parts):
    import pandas
    axes = {"SITA": "45:90:5", "D": "0:3:1"}  # 40 runs
    whole = truv.sweep(reference_deck, axes, columns=["PWAX", "RSH"])
    pieces = [truv.sweep(reference_deck, axes, columns=["PWAX", "RSH"], part=(k, parts))
              for k in range(1, parts + 1)]
    assert sum(len(p) for p in pieces) == len(whole)
    pandas.testing.assert_frame_equal(pandas.concat(pieces, ignore_index=True), whole, check_exact=True)
    # The program's parts, each with its header, are the same slices.
    for k, piece in enumerate(pieces, start=1):
        assert csv_of(piece) == program_sweep(program, ["SITA=45:90:5", "D=0:3:1"], ["PWAX", "RSH"], {},
                                              "--part", f"{k}/{parts}")


@pytest.mark.parametrize("jobs", [2, 3, 8, 64])
def test_threads_give_the_same_table(reference_deck, jobs):
    axes = {"SITA": "50:90:2", "D": "0:6:0.25", "BETA0": [0, 1]}
    one = truv.sweep(reference_deck, axes, jobs=1)
    many = truv.sweep(reference_deck, axes, jobs=jobs)
    assert list(many.columns) == list(one.columns)
    assert many["status"].tolist() == one["status"].tolist()
    floats = [c for c in one.columns if c != "status"]
    assert np.array_equal(many[floats].to_numpy().view(np.uint32), one[floats].to_numpy().view(np.uint32))


def test_values_as_range_list_and_array_are_the_same(reference_deck):
    tenths = [k / 10 for k in range(11)]
    forms = ["0:1:0.1", tenths, tuple(tenths), np.array(tenths), (x for x in tenths),
             np.array([truv.Deck(D=x).D for x in tenths], dtype=np.float32)]
    tables = [truv.sweep(reference_deck, {"D": v}, columns=["PD"]) for v in forms]
    assert len(tables[0]) == 11 and tables[0]["D"].iloc[-1] == np.float32(1)
    for t in tables[1:]:
        assert csv_of(t) == csv_of(tables[0])


def test_xarray_output_is_the_grid_with_the_swept_quantities_as_dimensions(reference_deck):
    pytest.importorskip("xarray", reason="xarray (Debian: python3-xarray) is not installed")
    axes = {"SITA": "30:90:30", "D": [0, 1.5, 3]}
    frame = truv.sweep(reference_deck, axes, columns=["PWAX", "D", "A0PY(3)"])
    ds = truv.sweep(reference_deck, axes, columns=["PWAX", "D", "A0PY(3)"], output="xarray")
    assert ds["PWAX"].dims == ("SITA", "D") and ds["PWAX"].shape == (3, 3)
    assert ds["SITA"].values.tolist() == [30, 60, 90] and ds["D"].values.tolist() == [0, 1.5, 3]
    # SITA 30 stops on the skew check: its row is NaN, the others the frame's.
    assert np.isnan(ds["PWAX"].sel(SITA=30).values).all()
    row = frame[(frame["SITA"] == 60) & (frame["D"] == 3)].iloc[0]
    assert ds["PWAX"].sel(SITA=60, D=3).item() == row["PWAX"]
    assert ds["A0PY(3)"].sel(SITA=90, D=1.5).item() == \
        frame[(frame["SITA"] == 90) & (frame["D"] == 1.5)]["A0PY(3)"].item()
    assert ds["status"].sel(SITA=30).values.tolist() == ["skew-check-stop"] * 3
    assert ds["PWAX"].attrs["units"] == "kN" and ds["D.1"].attrs["units"] == "m"
    assert ds["PWAX"].dtype == np.float32


@pytest.mark.parametrize("kwargs, error, match", [
    ({"output": "numpy"}, ValueError, "^output must be one of 'pandas', 'xarray'"),
    ({"output": "xarray", "part": (1, 2)}, ValueError, "whole grid"),
])
def test_wrong_outputs_are_refused(reference_deck, kwargs, error, match):
    with pytest.raises(error, match=match):
        truv.sweep(reference_deck, {"D": [1, 2]}, **kwargs)


def test_status_is_a_categorical_of_the_outcome_words(reference_deck):
    # SITA 30 stops on the skew check, 60 runs; D = 1e6 with MN = -10 is refused.
    frame = truv.sweep(reference_deck, {"SITA": [30, 60]}, columns=["PD"])
    assert str(frame["status"].dtype) == "category"
    assert list(frame["status"].cat.categories) == ["ok", "non-finite", "skew-check-stop", "refused",
                                                    "outside-domain"]
    assert frame["status"].tolist() == ["skew-check-stop", "ok"]
    assert np.isnan(frame["PD"][0]) and np.isfinite(frame["PD"][1])
    refused = truv.read_deck("'T'\nx\n5 3 10 .5 .5 .5 1e6 60 60 1 1 100 10 1.5 0 -10 4\n")
    assert truv.sweep(refused, {"B": [5]}, columns=["PD"])["status"].tolist() == ["refused"]


@pytest.mark.parametrize("kwargs, match", [
    ({"axes": {"X": [1]}}, "unknown quantity 'X'"),
    ({"axes": {"D": []}}, "no values"),
    ({"axes": {"D": "0:1:0"}}, "D"),
    ({"axes": {"D": "0:1"}}, "D"),
    ({"axes": {"D": [float("nan")]}}, "not a finite number"),
    ({"axes": {"D": np.zeros((2, 2))}}, "one-dimensional"),
    ({"axes": {"D": [1, 2]}, "columns": ["NOPE"]}, "^columns: unknown column 'NOPE'"),
    ({"axes": {"D": "0:100:0.001"}}, "100001 runs"),
    ({"axes": {"D": [1]}, "part": (3, 2)}, r"^part=\(3, 2\)"),
    ({"axes": {"D": [1]}, "part": (0, 2)}, r"^part=\(0, 2\)"),
    ({"axes": {"D": [1]}, "jobs": 0}, "jobs"),
    ({"axes": {"D": [1]}, "constants": {"XX": 1}}, "unknown constant"),
])
def test_wrong_sweeps_are_refused(reference_deck, kwargs, match):
    kwargs = {"max_runs": 100000, **kwargs}
    with pytest.raises(ValueError, match=match) as raised:
        truv.sweep(reference_deck, **kwargs)
    # Python's words: the argument, never the command line's option (the
    # grid size's limit excepted, which the sweep runner words).
    assert "--" not in str(raised.value) or "runs" in match


def test_interrupt_stops_a_long_sweep(reference_deck):
    """Ctrl-C (SIGINT to the process) ends the sweep with KeyboardInterrupt,
    long before its millions of runs are done."""
    # Python's own handler, even where SIGINT was ignored when it started.
    previous = signal.signal(signal.SIGINT, signal.default_int_handler)
    timer = threading.Timer(0.3, lambda: os.kill(os.getpid(), signal.SIGINT))
    timer.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            truv.sweep(reference_deck, {"D": "0:10:0.00001", "SITA": [60, 90]}, columns=["PD"],
                       max_runs=10**7)
    finally:
        timer.cancel()
        signal.signal(signal.SIGINT, previous)
    # The module works on afterwards.
    assert len(truv.sweep(reference_deck, {"D": [1, 2]}, columns=["PD"])) == 2


@pytest.mark.parametrize("part", [3, "1/2", (1, 2, 3), (1.5, 2), (1, "2")])
def test_part_that_is_not_a_pair_of_whole_numbers_is_a_type_error(reference_deck, part):
    with pytest.raises(TypeError, match="^part must be a pair"):
        truv.sweep(reference_deck, {"D": [1]}, part=part)
