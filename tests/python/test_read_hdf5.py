"""pendula.read of a sweep's HDF5 file: the table its CSV gives, to the bit."""

import numpy as np
import pytest

import pendula

pytest.importorskip("h5py")


def bits(array):
    if array.dtype == np.float64:
        return array.view(np.uint64)
    if array.dtype == np.float32:
        return array.view(np.uint32)
    return array


SWEEPS = [
    # Two axes, a list among them, an overflowed point (NaN fields), the program's floats.
    ["--model", "program", "--vary", "step-size=0.02,100", "--vary", "coupling=0:0.2:3",
     "--measure", "lyapunov", "--measure", "range", "--measure", "period", "--store", "300"],
    ["--model", "ode", "--vary", "coupling=0:0.2:3", "--measure", "spectrum", "--measure",
     "period", "--store", "300"],
    # The ode model's doubles, with section rows: several a point, none for an overflow.
    ["--model", "ode", "--vary", "drive-amplitude=0.9:1.1:3", "--measure", "section",
     "--measure", "lyapunov", "--store", "1500"],
    ["--model", "program", "--vary", "step-size=0.02,100", "--measure", "section",
     "--store", "400"],
    # Followed up and down: a pass column and the grid twice.
    ["--model", "ode", "--vary", "drive-amplitude=1:1.2:4", "--follow", "both", "--measure",
     "range", "--store", "300"],
]


@pytest.mark.parametrize("options", SWEEPS, ids=["program", "ode-spectrum", "ode-sections", "program-sections",
                                                 "follow-both"])
def test_the_hdf5_file_reads_as_its_csv(cli, tmp_path, options):
    cli("sweep", *options, "-o", "s.csv", "-q")
    cli("sweep", *options, "-o", "s.h5", "-q")
    csv = pendula.read(tmp_path / "s.csv")
    hdf5 = pendula.read(tmp_path / "s.h5")
    assert hdf5.kind == csv.kind == "sweep"
    assert hdf5.model == csv.model
    assert hdf5.shape == csv.shape
    assert list(hdf5.columns) == list(csv.columns)
    for name, values in csv.columns.items():
        assert hdf5[name].dtype == values.dtype, name
        assert np.array_equal(bits(hdf5[name]), bits(values)), name
    if csv.shape is not None:
        for name in csv.columns:
            assert np.array_equal(bits(hdf5.gridded(name)), bits(csv.gridded(name)), ), name


def test_the_hdf5_file_keeps_its_run_in_meta(cli, tmp_path):
    cli("sweep", "--vary", "coupling=0:0.2:3", "--store", "200", "--measure", "lyapunov",
        "-o", "s.hdf5", "-q")
    table = pendula.read(tmp_path / "s.hdf5")
    assert table.meta["axes"] == ["coupling"]
    assert table.meta["command_line"].startswith("pendula sweep")
    assert table.shape == (3,)
    assert list(table.coupling) == [0, 0.1, 0.2]


@pytest.mark.parametrize(
    "name,content,problem",
    [
        ("text.h5", b"# model ode\nstep,time\n", "cannot be read as an HDF5 file"),
        ("empty.hdf5", b"", "cannot be read as an HDF5 file"),
    ],
)
def test_a_file_that_is_no_hdf5_raises_value_error(tmp_path, name, content, problem):
    (tmp_path / name).write_bytes(content)
    with pytest.raises(ValueError, match=problem):
        pendula.read(tmp_path / name)


def test_an_hdf5_file_of_no_sweep_raises_value_error(tmp_path):
    h5py = pytest.importorskip("h5py")
    with h5py.File(tmp_path / "other.h5", "w") as file:
        file["values"] = np.arange(3)
    with pytest.raises(ValueError, match="not a sweep's HDF5 file"):
        pendula.read(tmp_path / "other.h5")


def test_a_missing_hdf5_file_raises_file_not_found(tmp_path):
    with pytest.raises(FileNotFoundError):
        pendula.read(tmp_path / "none.h5")
