"""pendula.read: the collection's CSV and .dat files and the sweep's CSV."""

import numpy as np
import pytest

import pendula


def test_a_dat_file_holds_the_angles_of_whole_lines(cli, tmp_path):
    cli("collect", "--store", "21", "--left", "l.dat", "--right", "r.dat", "--quiet")
    result = pendula.collect(store=21)
    left = pendula.read(tmp_path / "l.dat")
    assert left.kind == "dat"
    # Only whole lines of eight: 16 of the 21 samples, printed to 16 digits.
    assert np.allclose(left["angle"], result.left_angle[:16], rtol=1e-15, atol=0)
    right = pendula.read(tmp_path / "r.dat")["angle"]
    assert np.allclose(right, result.right_angle[:16], rtol=1e-15, atol=0)
    assert not np.array_equal(left["angle"], right)


def test_a_program_dat_file_holds_the_printed_forms(cli, tmp_path):
    cli("collect", "--model", "program", "--store", "16", "--no-left", "--right", "r.dat")
    right = pendula.read(tmp_path / "r.dat")["angle"]
    expected = pendula.collect(model="program", store=16).right_angle
    assert len(right) == 16
    assert np.allclose(right, expected, rtol=1e-6, atol=0)


def test_a_collection_csv_keeps_its_run(cli, tmp_path):
    cli("collect", "--model", "program", "--store", "40", "--coupling", "0.1",
        "--csv", "run.csv", "--no-left", "--no-right")
    table = pendula.read(tmp_path / "run.csv")
    assert table.kind == "collect"
    assert table.model == "program"
    assert table.meta["coupling"] == ".1"
    assert table.step.dtype == np.int64 and table.right_angle.dtype == np.float32
    assert np.array_equal(table.right_angle, pendula.collect(model="program", store=40,
                                                              coupling=0.1).right_angle)


def test_a_sweep_csv_is_shaped_by_its_grid(cli, tmp_path):
    cli("sweep", "--vary", "coupling=0:0.2:3", "--vary", "drive-amplitude=0.5,1,1.5,2",
        "--measure", "lyapunov", "--measure", "range", "--store", "100", "-o", "s.csv", "-q")
    table = pendula.read(tmp_path / "s.csv")
    assert table.kind == "sweep"
    assert table.shape == (3, 4)
    grid = table.gridded("drive_amplitude")
    assert list(grid[0]) == [0.5, 1, 1.5, 2] and list(table.gridded("coupling")[:, 0]) == [0, 0.1, 0.2]
    assert table.gridded("right_motion").shape == (3, 4)


@pytest.mark.parametrize(
    "name,content,problem",
    [
        ("short.csv", b"# model ode\nstep,time\n1,0.02\n2\n", "line 4: 1 fields"),
        ("word.csv", b"step,time\n1,zero\n", "'zero' is not a number"),
        ("empty.csv", b"# model ode\n", "no header row"),
        ("binary.csv", b"\x89PNG\r\n\x1a\n", "not a text file"),
        ("bad.dat", b" 1.5  2..5 \r\n", "line 1: '2..5' is not a number"),
    ],
)
def test_a_bad_file_raises_value_error_naming_it(tmp_path, name, content, problem):
    (tmp_path / name).write_bytes(content)
    with pytest.raises(ValueError, match=name) as raised:
        pendula.read(tmp_path / name)
    assert problem in str(raised.value)


def test_a_missing_file_raises_file_not_found(tmp_path):
    with pytest.raises(FileNotFoundError):
        pendula.read(tmp_path / "none.csv")
