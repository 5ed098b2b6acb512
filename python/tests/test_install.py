"""The package as cmake --install puts it next to the library."""

from __future__ import annotations

import os
import subprocess
import sys
from pathlib import Path

import pytest

from conftest import REFERENCE, without_source


def test_cmake_install_gives_an_importable_package(tmp_path, program):
    build = os.environ.get("TRUV_BUILD_DIR")
    if not build:
        pytest.skip("TRUV_BUILD_DIR (a configured build tree) is not set; CTest and CI set it")
    prefix = tmp_path / "prefix"
    subprocess.run(["cmake", "--install", build, "--prefix", prefix], check=True, capture_output=True)
    site = prefix / "lib" / f"python{sys.version_info.major}.{sys.version_info.minor}" / "site-packages"
    assert (site / "truv" / "_truv.pyi").is_file() and (site / "truv" / "py.typed").is_file()
    code = ("import sys, truv; assert truv.__file__.startswith(sys.argv[1]), truv.__file__; "
            "print(truv.calculate(truv.read_deck(sys.argv[2])).json(), end='')")
    env = {**os.environ, "PYTHONPATH": str(site)}
    done = subprocess.run([sys.executable, "-c", code, str(site), str(REFERENCE)], env=env,
                          capture_output=True, check=True, cwd=tmp_path)
    assert without_source(done.stdout) == without_source(program("--format", "json", REFERENCE).stdout)
