"""Design studies: batches of any shape against the program's --batch and
against single runs, tables filled in place, progress, cancelling, and the
memory a table needs."""

from __future__ import annotations

import signal
import subprocess
import sys
import threading

import numpy as np
import pandas
import pytest

import truv
from conftest import REFERENCE, csv_of

# A table of culverts: titles that need quoting, deck quantities and a
# constant per row, a skew stop (SITA 30) and non-finite rows (BETA0 0).
CULVERTS = pandas.DataFrame({
    "title": ["Culvert, north", 'the "old" one', "south", "skewed", "soft"],
    "D": [3.0, 0.5, 6.0, 1.0, 2.0],
    "SITA": np.array([60, 75, 90, 30, 60], dtype=np.int64),
    "PHAI": np.array([30, 35, 27.5, 30, 30], dtype=np.float32),
    "BETA0": [1.0, 1.0, 1.0, 1.0, 0.0],
})


def write_csv(path, table: pandas.DataFrame) -> None:
    lines = [",".join(table.columns)]
    for row in table.itertuples(index=False):
        fields = []
        for name, v in zip(table.columns, row):
            fields.append('"' + str(v).replace('"', '""') + '"' if name == "title" else repr(float(v)))
        lines.append(",".join(fields))
    path.write_text("\n".join(lines) + "\n")


@pytest.mark.parametrize("columns", [["PD", "RSH", "A0PY"], None])
def test_run_is_the_programs_batch(tmp_path, program, reference_deck, columns):
    table = tmp_path / "culverts.csv"
    write_csv(table, CULVERTS)
    args = ["--batch", table] + (["--columns", ",".join(columns)] if columns else [])
    frame = truv.run(CULVERTS, base=reference_deck, columns=columns)
    assert csv_of(frame) == program(*args, REFERENCE).stdout
    assert frame["title"].tolist() == CULVERTS["title"].tolist()
    assert frame["status"].tolist() == ["ok", "ok", "ok", "skew-check-stop", "non-finite"]
    assert frame.attrs["units"]["D"] == "m" and frame.attrs["units"]["PHAI"] == "deg"


def test_run_rows_are_the_single_runs_in_input_order(reference_deck):
    refused = truv.read_deck("'T'\nx\n5 3 10 .5 .5 .5 1e6 60 60 1 1 100 10 1.5 0 -10 4\n")
    decks = [reference_deck.replace(D=d, SITA=s, title=f"deck {i}")
             for i, (d, s) in enumerate([(3, 60), (0.1, 45), (2.5, 90), (1, 20)])] + [refused]
    frame = truv.run(decks, columns=["PD", "RSH", "A0PY(3)"], jobs=3, GS=18.5)
    assert list(frame.columns) == ["title", *truv.DECK_NAMES, "status", "PD", "RSH", "A0PY(3)"]
    for deck, row in zip(decks, frame.itertuples(index=False)):
        r = truv.calculate(deck, GS=18.5)
        assert row.title == deck.title and row.D == deck.D
        got = [row.status, row.PD, row.RSH, row[-1]]
        want = [r.outcome, r["PD"], r["RSH"], r["A0PY(3)"]]
        assert np.array_equal(np.array(got[1:], dtype=np.float32), np.array(want[1:], dtype=np.float32),
                              equal_nan=True) and got[0] == want[0]
    assert frame["status"].tolist()[-2:] == ["skew-check-stop", "refused"]
    assert frame["PD"].dtype == np.float32


def test_a_shuffled_grid_as_a_batch_is_the_sweep(reference_deck):
    """A Latin-hypercube study's shape: any rows, any order, each the grid's
    row of the same values."""
    grid = truv.sweep(reference_deck, {"SITA": "40:90:5", "D": "0:6:1.5", "PHAI": [25, 35]})
    order = np.random.default_rng(7).permutation(len(grid))
    inputs = grid[["SITA", "D", "PHAI"]].iloc[order].reset_index(drop=True)
    frame = truv.run(inputs, base=reference_deck, jobs=4)
    want = grid.iloc[order].reset_index(drop=True)
    pandas.testing.assert_frame_equal(frame, want, check_exact=True)


def test_run_parts_concatenated_are_the_whole_batch(reference_deck):
    whole = truv.run(CULVERTS, base=reference_deck, columns=["PD"])
    parts = [truv.run(CULVERTS, base=reference_deck, columns=["PD"], part=(k, 3)) for k in (1, 2, 3)]
    pandas.testing.assert_frame_equal(pandas.concat(parts, ignore_index=True), whole, check_exact=True)


def test_a_table_is_filled_in_place_as_one_block(reference_deck):
    frame = truv.sweep(reference_deck, {"D": "0:3:0.5"})
    floats = [c for c in frame.columns if c != "status"]
    # Every float32 column is a view of one array of (columns, rows): nothing
    # was copied into the frame after the run wrote it.
    assert frame._mgr.nblocks == 2  # the float32 block and the status
    block = next(b.values for b in frame._mgr.blocks if b.dtype == np.float32)
    assert block.shape == (len(floats), len(frame)) and block.flags.c_contiguous
    assert all(np.shares_memory(frame[c].to_numpy(), block) for c in floats)


def test_a_table_larger_than_memory_is_refused_before_it_runs(reference_deck):
    # 1 swept and 189 result columns of 4 bytes and the status of 1 byte.
    with pytest.raises(MemoryError, match=r"^sweep: the table of 1000000001 rows and 191 columns "
                                          r"needs 761\.0 GB, more than the .* of memory available$"):
        truv.sweep(reference_deck, {"D": "0:1000:0.000001"}, max_runs=2 * 10**9)


def test_progress_reaches_every_row(reference_deck):
    seen = []
    frame = truv.sweep(reference_deck, {"D": "0:6:0.001"}, columns=["PD"], progress=lambda d, n: seen.append((d, n)))
    assert seen and seen[-1] == (len(frame), len(frame))
    assert [d for d, _ in seen] == sorted(d for d, _ in seen)
    seen.clear()
    truv.run(CULVERTS, base=reference_deck, progress=lambda d, n: seen.append((d, n)))
    assert seen[-1] == (5, 5)


def test_progress_bar_when_asked(reference_deck, capsys):
    pytest.importorskip("tqdm", reason="tqdm (Debian: python3-tqdm) is not installed")
    truv.sweep(reference_deck, {"D": "0:6:0.01"}, columns=["PD"], progress=True)
    assert "601/601" in capsys.readouterr().err


class Stop(Exception):
    pass


def test_an_exception_in_progress_stops_the_run(reference_deck):
    def progress(done, rows):
        raise Stop(done)

    with pytest.raises(Stop):
        truv.sweep(reference_deck, {"D": "0:10:0.00001"}, columns=["PD"], progress=progress, max_runs=10**7)


@pytest.mark.parametrize("how", ["token", "timeout"])
def test_cancel_from_another_thread_or_by_time(reference_deck, how):
    token = truv.CancelToken()
    kwargs = {"cancel": token} if how == "token" else {"timeout": 0.2}
    timer = threading.Timer(0.2, token.cancel if how == "token" else lambda: None)
    timer.start()
    try:
        with pytest.raises(truv.Cancelled, match=r"^sweep (was cancelled|ran out of its time \(0\.2 s\)) "
                                                 r"after \d+ of 20000002 rows$"):
            truv.sweep(reference_deck, {"D": "0:10:0.000001", "SITA": [60, 90]}, columns=["PD"],
                       max_runs=10**8, **kwargs)
    finally:
        timer.cancel()
    assert token.cancelled == (how == "token")
    # Cancelled stays cancelled: the token stops the next run at once.
    if how == "token":
        with pytest.raises(truv.Cancelled):
            truv.run(CULVERTS, base=reference_deck, cancel=token)


def test_a_sweep_in_a_worker_thread_is_cancelled_while_the_main_thread_waits(reference_deck):
    token = truv.CancelToken()
    failed = []

    def work():
        try:
            truv.sweep(reference_deck, {"D": "0:10:0.000001", "SITA": [60, 90]}, columns=["PD"],
                       max_runs=10**8, cancel=token)
        except truv.Cancelled as e:
            failed.append(e)

    worker = threading.Thread(target=work)
    worker.start()
    token.cancel()
    worker.join(timeout=30)
    assert not worker.is_alive() and len(failed) == 1


def test_the_program_ends_when_its_main_thread_does(tmp_path):
    """Ctrl-C in the main thread ends the program at once, though a sweep of
    minutes runs on another thread: the sweep stops with the main thread."""
    script = tmp_path / "background.py"
    script.write_text(
        "import sys, threading, time\n"
        "import truv\n"
        "deck = truv.read_deck(sys.argv[1])\n"
        "def work():\n"
        "    try:\n"
        "        truv.sweep(deck, {'D': '0:50:0.000001'}, columns=['PD'], max_runs=10**9)\n"
        "    except truv.Cancelled as e:\n"
        "        print(e, flush=True)\n"
        "threading.Thread(target=work).start()\n"
        "time.sleep(0.5)\n"
        "raise KeyboardInterrupt\n")
    done = subprocess.run([sys.executable, script, REFERENCE], capture_output=True, text=True, timeout=120)
    # Python ends an uncaught KeyboardInterrupt as if by SIGINT.
    assert done.returncode == -signal.SIGINT and done.stderr.rstrip().endswith("KeyboardInterrupt")
    assert done.stdout == "sweep stopped: the main thread has ended\n"
