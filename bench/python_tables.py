"""Python's tables beside the program's: a 1,000,000-row sweep of every
column into a DataFrame against truv writing the same CSV to /dev/null
(wall time and peak resident memory, each in a fresh process), and a
100,000-row Latin-hypercube batch against a sweep of the same size (decks
per second).

    PYTHONPATH=build/default/python /usr/bin/python3 bench/python_tables.py build/default/truv [--jobs 6]

(or the venv's python, without PYTHONPATH, after the README's install).
"""

from __future__ import annotations

import argparse
import resource
import subprocess
import sys
import time
from pathlib import Path

DECK = Path(__file__).resolve().parents[1] / "examples" / "reference.deck"
# 1000 skew angles by 1000 covers.
SWEEP = {"SITA": "40:89.95:0.05", "D": "0:9.99:0.01"}

CHILD = r"""
import resource, sys, time
import truv
deck = truv.read_deck(sys.argv[1])
jobs = int(sys.argv[2])
base = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
if sys.argv[3] == "sweep":
    start = time.perf_counter()
    frame = truv.sweep(deck, {"SITA": "40:89.95:0.05", "D": "0:9.99:0.01"}, jobs=jobs)
    seconds = time.perf_counter() - start
    size = frame.memory_usage(index=False, deep=False).sum()
    print(seconds, base * 1024, size, len(frame), frame.shape[1])
"""


def peak_of(command: list) -> tuple:
    """Runs a command in a fresh process: its wall time, its peak RSS in
    bytes and its standard output."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    start = time.perf_counter()
    done = subprocess.run(command, stdout=subprocess.PIPE, check=True, text=True)
    seconds = time.perf_counter() - start
    peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    if peak <= before:
        raise SystemExit("run the measurements in order: a later child must use more memory than the first")
    return seconds, peak * 1024, done.stdout


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program")
    parser.add_argument("--jobs", type=int, default=6)
    args = parser.parse_args()
    mb = 1e6

    # The program first: the smallest child, so that RUSAGE_CHILDREN's
    # maximum is each later child's own peak.
    sweeps = [a for name, values in SWEEP.items() for a in ("--sweep", f"{name}={values}")]
    with open("/dev/null", "w") as null:
        start = time.perf_counter()
        subprocess.run([args.program, *sweeps, "--jobs", str(args.jobs), DECK], stdout=null, check=True)
        program_seconds = time.perf_counter() - start
    program_peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss * 1024

    total, peak, out = peak_of([sys.executable, "-c", CHILD, str(DECK), str(args.jobs), "sweep"])
    seconds, interpreter, size, rows, columns = (float(x) for x in out.split())
    print(f"1,000,000-row sweep, every column ({int(columns)} columns), {args.jobs} threads:")
    print(f"  truv writing the CSV to /dev/null: {program_seconds:.2f} s, peak RSS {program_peak / mb:.0f} MB")
    print(f"  truv.sweep to a DataFrame:         {seconds:.2f} s ({seconds / program_seconds:.2f} x), "
          f"peak RSS {peak / mb:.0f} MB = interpreter {interpreter / mb:.0f} MB + "
          f"{(peak - interpreter) / mb:.0f} MB for a frame of {size / mb:.0f} MB "
          f"({(peak - interpreter) / size:.2f} x)")

    import numpy
    import pandas
    import truv
    deck = truv.read_deck(DECK)
    n = 100_000
    grid = {"SITA": "40:89.5:0.5", "D": "0:9.99:0.01"}  # 100 x 1000
    rng = numpy.random.default_rng(1)
    u = (numpy.arange(n) + rng.random((2, n))) / n
    study = pandas.DataFrame({"SITA": 40 + 50 * rng.permutation(u[0]), "D": 10 * rng.permutation(u[1])})
    best = {}
    for name, call in (("sweep", lambda: truv.sweep(deck, grid, jobs=args.jobs)),
                       ("batch", lambda: truv.run(study, base=deck, jobs=args.jobs))):
        times = []
        for _ in range(3):
            start = time.perf_counter()
            frame = call()
            times.append(time.perf_counter() - start)
        assert len(frame) == n
        best[name] = min(times)
    print(f"100,000 decks, every column, {args.jobs} threads (best of 3):")
    print(f"  sweep of a 100 x 1000 grid:   {n / best['sweep']:,.0f} decks/s")
    print(f"  Latin-hypercube batch (run):  {n / best['batch']:,.0f} decks/s "
          f"({best['sweep'] / best['batch']:.2f} x the sweep)")


if __name__ == "__main__":
    main()
