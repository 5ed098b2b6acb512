"""Cover and skew swept: the residual horizontal force RSH against the earth
cover D, one line per skew angle, and the wing-wall thrusts PWAX and PWBX
(the horizontal earth thrust on the wing walls of sides A and B) against the
cover.  The wing walls stand at their own angle WSITA, so their thrust is the
same for every skew; the example checks that it is before it draws one line.

    python examples/sweep_plot.py [--output docs/sweep_plot.png]

Runs of the skew stop (too small a skew for the culvert length) and results
that are not finite numbers leave gaps in the lines.
"""

from __future__ import annotations

import argparse
from pathlib import Path

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

import truv  # noqa: E402

HERE = Path(__file__).resolve().parent
SKEWS = [50, 60, 70, 80, 90]


def main(argv=None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--deck", default=HERE / "reference.deck", help="the deck to vary")
    parser.add_argument("--output", default=HERE.parent / "docs" / "sweep_plot.png", help="the picture")
    args = parser.parse_args(argv)

    deck = truv.read_deck(args.deck)
    table = truv.sweep(deck, {"SITA": SKEWS, "D": "0:6:0.25"}, columns=["RSH", "PWAX", "PWBX"])
    units = truv.calculate(deck).units

    figure, (left, right) = plt.subplots(1, 2, figsize=(11, 4.5), constrained_layout=True)
    for sita, rows in table.groupby("SITA"):
        ok = rows["status"] == "ok"
        label = f"SITA = {sita:g}°" + ("" if ok.any() else " (skew stop)")
        left.plot(rows["D"], np.where(ok, rows["RSH"], np.nan), marker=".", label=label)
    walls = table[table["status"] == "ok"]
    for key, side in (("PWAX", "side A"), ("PWBX", "side B")):
        by_skew = walls.pivot(index="D", columns="SITA", values=key)
        if not all(np.array_equal(by_skew[s], by_skew.iloc[:, 0]) for s in by_skew):
            raise SystemExit(f"{key} differs between the skew angles")
        right.plot(by_skew.index, by_skew.iloc[:, 0], marker=".", label=f"{key} ({side})")
    left.set_title("Residual horizontal force RSH")
    left.set_ylabel(f"RSH ({units['RSH']})")
    right.set_title("Wing-wall thrust (the same for every skew)")
    right.set_ylabel(f"thrust ({units['PWAX']})")
    right.legend()
    for axis in (left, right):
        axis.set_xlabel(f"earth cover D ({units['D']})")
        axis.grid(True, alpha=0.3)
    left.legend()
    figure.suptitle(f"{deck.title}: cover and skew swept (truv {truv.__version__})")
    figure.savefig(args.output, dpi=110)
    print(f"wrote {args.output}")
    return 0


if __name__ == "__main__":
    raise SystemExit(main())
