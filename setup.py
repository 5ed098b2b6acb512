"""Builds the extension module truv._truv with the project's own CMake build
(CMake, Ninja, g++ and pybind11 from Debian), so that the module is compiled
with exactly the program's floating-point flags."""

import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent
VERSION = re.search(r"project\(truv VERSION ([0-9.]+)", (ROOT / "CMakeLists.txt").read_text()).group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = Path(self.build_temp).resolve() / "cmake"
        subprocess.check_call([
            "cmake", "-S", str(ROOT), "-B", str(build), "-G", "Ninja",
            "-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DCMAKE_CXX_COMPILER=g++",
            "-DTRUV_BUILD_TESTS=OFF", f"-DPython_EXECUTABLE={sys.executable}",
        ])
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", "8")
        subprocess.check_call(["cmake", "--build", str(build), "--target", "_truv", "-j", jobs])
        name = Path(self.get_ext_filename(ext.name)).name
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(build / "python" / "truv" / name, target)


setup(
    version=VERSION,
    ext_modules=[Extension("truv._truv", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
)
