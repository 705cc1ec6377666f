"""What the module's tests share: the command-line program of the same build, run in a
temporary directory."""

import os
import subprocess

import pytest


@pytest.fixture(scope="session")
def program():
    path = os.environ.get("PENDULA_PROGRAM")
    if not path or not os.access(path, os.X_OK):
        pytest.fail("PENDULA_PROGRAM must name the pendula program of this build")
    return path


@pytest.fixture
def cli(program, tmp_path):
    """Runs the program in tmp_path; returns the finished process (text output)."""

    def run(*args, check=True):
        done = subprocess.run(
            [program, *args], cwd=tmp_path, capture_output=True, text=True, stdin=subprocess.DEVNULL
        )
        if check and done.returncode != 0:
            raise AssertionError(f"pendula {' '.join(args)}: {done.returncode}\n{done.stderr}")
        return done

    return run
