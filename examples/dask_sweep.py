"""A sweep spread over a Dask cluster as parts, checked against the sweep run
in one process.

    python examples/dask_sweep.py [--workers 2] [--parts 8] [--scheduler ADDRESS]

Each task runs one of N contiguous slices of the grid (truv.sweep(...,
part=(k, N))); the gathered parts, concatenated in order, are the whole table.
Without --scheduler a distributed.LocalCluster is started on this machine;
with --scheduler tcp://HOST:8786 the same tasks go to a running cluster
(every worker needs the truv package installed).
"""

from __future__ import annotations

import argparse
from pathlib import Path

import pandas
import truv

DECK = Path(__file__).resolve().parent / "reference.deck"
# Cover and skew, with the wing-wall angle: 13 x 7 x 3 = 273 runs.
AXES = {"D": "0:6:0.5", "SITA": "60:90:5", "WSITA": [45, 60, 75]}
COLUMNS = ["RSH", "EQIVM", "PWAX", "PWBX", "DX", "A0PY"]


def run_part(deck_text: str, axes: dict, columns: list, k: int, n: int) -> pandas.DataFrame:
    """One part of the sweep, on a worker, on one thread (the cluster gives
    the parallelism)."""
    return truv.sweep(truv.read_deck(deck_text), axes, columns, jobs=1, part=(k, n))


def cluster_sweep(client, deck: truv.Deck, axes: dict, columns: list, parts: int) -> pandas.DataFrame:
    futures = client.map(run_part, [deck.text()] * parts, [axes] * parts, [columns] * parts,
                         range(1, parts + 1), [parts] * parts, pure=False)
    return pandas.concat(client.gather(futures), ignore_index=True)


def main(argv=None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--workers", type=int, default=2, help="workers of the local cluster")
    parser.add_argument("--parts", type=int, default=8, help="tasks the grid is cut into")
    parser.add_argument("--scheduler", help="address of a running Dask scheduler")
    parser.add_argument("--small", action="store_true", help="a small grid (for the tests)")
    args = parser.parse_args(argv)

    from distributed import Client, LocalCluster

    deck = truv.read_deck(DECK)
    axes = {"D": "0:6:1.5", "SITA": "60:90:15"} if args.small else AXES
    if args.scheduler:
        client, cluster = Client(args.scheduler), None
    else:
        cluster = LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True,
                               dashboard_address=None)
        client = Client(cluster)
    try:
        gathered = cluster_sweep(client, deck, axes, COLUMNS, args.parts)
    finally:
        client.close()
        if cluster is not None:
            cluster.close()

    whole = truv.sweep(deck, axes, COLUMNS)
    pandas.testing.assert_frame_equal(gathered, whole, check_exact=True)
    print(f"{len(gathered)} runs in {args.parts} parts: the gathered table equals the "
          "single-process sweep")
    return 0


if __name__ == "__main__":
    raise SystemExit(main())
