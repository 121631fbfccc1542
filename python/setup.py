"""Builds zolf._zolf against an installed libzolf, found through pkg-config:

    python3 -m pip install --no-build-isolation ./python

libzolf comes from the libzolf-dev package or `cmake --install BUILD
--prefix PREFIX` (then PKG_CONFIG_PATH=PREFIX/lib/<multiarch>/pkgconfig).
A libzolf outside the system's library folders is found at run time
through the extension's RUNPATH.
"""

import shlex
import subprocess
import sys

from pybind11.setup_helpers import Pybind11Extension, build_ext
from setuptools import setup


def pkg_config(*options: str) -> list:
    try:
        done = subprocess.run(["pkg-config", *options, "zolf"], check=True, capture_output=True, text=True)
    except FileNotFoundError:
        sys.exit("zolf: pkg-config is missing (Debian package pkgconf)")
    except subprocess.CalledProcessError as failure:
        sys.exit("zolf: pkg-config does not find libzolf: install libzolf-dev, or `cmake --install` a build "
                 "and point PKG_CONFIG_PATH at its lib/<multiarch>/pkgconfig\n" + failure.stderr.strip())
    return shlex.split(done.stdout)


def stripped(flags: list, prefix: str) -> list:
    return [flag[len(prefix):] for flag in flags if flag.startswith(prefix)]


libdir = pkg_config("--variable=libdir")[0]
# The loader searches /usr and /lib itself; a private prefix needs a RUNPATH.
runtime_dirs = [] if libdir.startswith(("/usr/", "/lib")) else [libdir]

extension = Pybind11Extension(
    "zolf._zolf",
    ["src/_zolf.cpp"],
    include_dirs=stripped(pkg_config("--cflags-only-I"), "-I"),
    library_dirs=stripped(pkg_config("--libs-only-L"), "-L"),
    libraries=stripped(pkg_config("--libs-only-l"), "-l"),
    runtime_library_dirs=runtime_dirs,
    # The project's own flags: conversions to and from float round the
    # same way on every build.
    extra_compile_args=["-Wall", "-Wextra", "-ffp-contract=off"],
    cxx_std=20,
)

setup(ext_modules=[extension], cmdclass={"build_ext": build_ext})
