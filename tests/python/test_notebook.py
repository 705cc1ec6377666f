"""The first-study notebook runs from start to end on this build's module."""

import os
import pathlib

import pytest

nbclient = pytest.importorskip("nbclient")
nbformat = pytest.importorskip("nbformat")

NOTEBOOK = pathlib.Path(__file__).parents[2] / "docs" / "notebooks" / "first-study.ipynb"


def test_the_first_study_runs(tmp_path):
    notebook = nbformat.read(NOTEBOOK, as_version=4)
    # The kernel is this interpreter with this build's package on its path.
    client = nbclient.NotebookClient(
        notebook, timeout=600, kernel_name="python3", resources={"metadata": {"path": str(tmp_path)}}
    )
    client.execute(env=dict(os.environ, PYDEVD_DISABLE_FILE_VALIDATION="1"))
    errors = [o for c in notebook.cells if c.cell_type == "code" for o in c.get("outputs", [])
              if o.get("output_type") == "error"]
    assert not errors
    assert (tmp_path / "lyapunov.png").stat().st_size > 0
    assert (tmp_path / "run.json").is_file()
