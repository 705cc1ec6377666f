"""cmake --install puts the package where the interpreter looks under the prefix."""

import os
import subprocess
import sys
import sysconfig

import pytest


def test_install_puts_the_package_into_the_interpreters_packages(tmp_path):
    build = os.environ.get("PENDULA_BUILD_DIR")
    cmake = os.environ.get("PENDULA_CMAKE")
    if not build or not cmake:
        pytest.fail("PENDULA_BUILD_DIR and PENDULA_CMAKE must name the build and cmake")
    prefix = tmp_path / "prefix"
    subprocess.run([cmake, "--install", build, "--prefix", str(prefix)], check=True,
                   capture_output=True)
    # Where this interpreter finds packages under a prefix: the scheme's place with the
    # prefix for its base (Debian: lib/python3.X/dist-packages under /usr/local).
    purelib = sysconfig.get_path("purelib")
    base = "/usr/local" if purelib.startswith("/usr/local/") else sys.prefix
    site = prefix / os.path.relpath(purelib, base)
    assert (site / "pendula" / "__init__.py").is_file()
    assert (site / "pendula" / "__init__.pyi").is_file()
    assert list((site / "pendula").glob("_pendula*.so"))

    environment = dict(os.environ, PYTHONPATH=str(site))
    done = subprocess.run(
        [sys.executable, "-c",
         "import pendula; print(pendula.__file__); print(len(pendula.collect(store=8)))"],
        env=environment, capture_output=True, text=True, check=True, cwd=tmp_path,
    )
    installed, rows = done.stdout.split("\n")[:2]
    assert installed == str(site / "pendula" / "__init__.py")
    assert rows == "8"
