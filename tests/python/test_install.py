"""cmake --install puts the package where the interpreter looks under the prefix: the
user's site-packages under the user's base (~/.local), the interpreter's place for
packages under any other prefix."""

import os
import pathlib
import subprocess
import sys
import sysconfig

import pytest


def interpreters_site(prefix):
    """Where this interpreter finds packages under a prefix that is not the user's base:
    the scheme's place with the prefix for its base (Debian: lib/python3.X/dist-packages
    under /usr/local); found there only on PYTHONPATH."""
    purelib = sysconfig.get_path("purelib")
    base = "/usr/local" if purelib.startswith("/usr/local/") else sys.prefix
    return prefix / os.path.relpath(purelib, base)


def users_site(home):
    """The user's site-packages with HOME at `home`, as a fresh interpreter names it."""
    done = subprocess.run(
        [sys.executable, "-c", "import site; print(site.getusersitepackages())"],
        env=dict(clean_environment(), HOME=str(home)), capture_output=True, text=True,
        check=True,
    )
    return done.stdout.strip()


def clean_environment():
    """This environment without what points an interpreter at other packages."""
    drop = ("PYTHONPATH", "PYTHONUSERBASE", "PYTHONNOUSERSITE", "PYTHONHOME")
    return {k: v for k, v in os.environ.items() if k not in drop}


@pytest.mark.parametrize("under", ["another-prefix", "users-base"])
def test_install_puts_the_package_where_the_interpreter_finds_it(tmp_path, under):
    build = os.environ.get("PENDULA_BUILD_DIR")
    cmake = os.environ.get("PENDULA_CMAKE")
    if not build or not cmake:
        pytest.fail("PENDULA_BUILD_DIR and PENDULA_CMAKE must name the build and cmake")
    home = tmp_path / "home"
    home.mkdir()
    environment = dict(clean_environment(), HOME=str(home))
    if under == "users-base":
        prefix = home / ".local"
        site = users_site(home)
        assert site.startswith(str(prefix) + os.sep)
    else:
        prefix = tmp_path / "prefix"
        site = interpreters_site(prefix)
        # Not searched by itself: the user names it.
        environment["PYTHONPATH"] = str(site)
    subprocess.run([cmake, "--install", build, "--prefix", str(prefix)], check=True,
                   capture_output=True, env=environment)
    package = pathlib.Path(site) / "pendula"
    assert (package / "__init__.py").is_file()
    assert (package / "__init__.pyi").is_file()
    assert list(package.glob("_pendula*.so"))

    done = subprocess.run(
        [sys.executable, "-c",
         "import pendula; print(pendula.__file__); print(len(pendula.collect(store=8)))"],
        env=environment, capture_output=True, text=True, check=True, cwd=tmp_path,
    )
    installed, rows = done.stdout.split("\n")[:2]
    assert installed == str(package / "__init__.py")
    assert rows == "8"
