"""The examples run as a user runs them."""

from __future__ import annotations

import subprocess
import sys

import pytest

from conftest import ROOT


def test_dask_example_reproduces_the_single_process_sweep():
    pytest.importorskip("distributed", reason="Dask's distributed (Debian: python3-distributed) "
                                              "is not installed")
    done = subprocess.run([sys.executable, ROOT / "examples" / "dask_sweep.py", "--small",
                           "--workers", "2", "--parts", "3"], capture_output=True, text=True,
                          timeout=300)
    assert done.returncode == 0, done.stderr
    assert done.stdout.strip() == "15 runs in 3 parts: the gathered table equals the single-process sweep"


def test_plot_example_draws_the_picture(tmp_path):
    pytest.importorskip("matplotlib", reason="matplotlib (Debian: python3-matplotlib) is not installed")
    picture = tmp_path / "sweep.png"
    done = subprocess.run([sys.executable, ROOT / "examples" / "sweep_plot.py", "--output", picture],
                          capture_output=True, text=True, timeout=300)
    assert done.returncode == 0, done.stderr
    assert picture.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
