"""pendula.collect: the command line's CSV bytes and numbers, its record, its errors."""

import json

import numpy as np
import pytest

import pendula

# (keywords of collect, the same run's command-line options)
RUNS = [
    ({"store": 300}, ["--store", "300"]),
    ({"model": "program", "store": 300}, ["--model", "program", "--store", "300"]),
    (
        {"store": 2000, "every": 3, "right_friction": 0.5, "drive_amplitude": 1.15, "coupling": 0.05},
        ["--store", "2000", "--every", "3", "--right-friction", "0.5", "--drive-amplitude",
         "1.15", "--coupling", "0.05"],
    ),
    (
        {"model": "program", "store": 4000, "ignore": 100, "section": True, "left_velocity": -1.5},
        ["--model", "program", "--store", "4000", "--ignore", "100", "--section",
         "--left-velocity", "-1.5"],
    ),
    (
        {"store": 4000, "section": 1.25, "every": 2, "drive_frequency": 0.6666666666666666},
        ["--store", "4000", "--section", "1.25", "--every", "2", "--drive-frequency",
         "0.6666666666666666"],
    ),
    # Enough rows for their pages to be made present beside the run.
    ({"model": "program", "store": 70000}, ["--model", "program", "--store", "70000"]),
    # More section rows than the columns first make room for: they grow on the way.
    (
        {"store": 300000, "section": True, "step_size": 0.1},
        ["--store", "300000", "--section", "--step-size", "0.1"],
    ),
    # No row at all.
    ({"model": "program", "store": 300, "every": 500},
     ["--model", "program", "--store", "300", "--every", "500"]),
    (
        {"store": 200, "integrator": "dopri5", "tolerance": 1e-12},
        ["--store", "200", "--integrator", "dopri5", "--tolerance", "1e-12"],
    ),
    (
        {"model": "program", "store": 100, "reference_step": True, "right_friction": "&H0"},
        ["--model", "program", "--store", "100", "--reference-step", "--right-friction", "&H0"],
    ),
]


def bits(array):
    """The array's numbers as their bit patterns, so that == compares bits, not values."""
    return array.view(np.uint64 if array.dtype == np.float64 else np.uint32)


@pytest.mark.parametrize("keywords,options", RUNS)
def test_the_csv_and_the_arrays_are_the_command_lines(cli, tmp_path, keywords, options):
    cli("collect", *options, "--csv", "cli.csv", "--no-left", "--no-right", "--quiet")
    expected = (tmp_path / "cli.csv").read_bytes()
    result = pendula.collect(**keywords)
    assert result.csv_bytes() == expected
    result.write_csv(tmp_path / "py.csv")
    assert (tmp_path / "py.csv").read_bytes() == expected

    table = pendula.read(tmp_path / "cli.csv")
    single = keywords.get("model") == "program"
    assert len(result) == len(table)
    assert len(table) > 0 or keywords.get("every", 1) > keywords["store"]
    for name in ("time", "right_angle", "right_velocity", "left_angle", "left_velocity"):
        array = getattr(result, name)
        assert array.dtype == (np.float32 if single else np.float64)
        assert np.array_equal(bits(array), bits(table[name])), name
    assert np.array_equal(result.step, table["step"])


def test_rows_follow_every_and_the_section():
    every = pendula.collect(store=100, every=7)
    assert list(every.step) == list(range(7, 101, 7))
    section = pendula.collect(store=3000, section=0)
    # One crossing a drive period 2 pi / 1 at step 0.02: about 314 steps apart.
    assert 8 <= len(section) <= 10
    assert np.all(np.diff(section.step) > 300)


def test_params_are_the_values_as_the_model_keeps_them():
    ode = pendula.collect(store=1, coupling=0.1)
    assert ode.params["coupling"] == 0.1
    program = pendula.collect(model="program", store=1, coupling=0.1)
    assert program.params["coupling"] == float(np.float32(0.1)) != 0.1
    assert program.params["step_size"] == float(np.float32(0.02))


@pytest.mark.parametrize("model", ["ode", "program"])
def test_verify_accepts_the_record_and_the_csv(cli, tmp_path, model):
    result = pendula.collect(model=model, store=500, section=True, drive_amplitude=1.5)
    result.write(tmp_path / "run.csv", tmp_path / "run.json")
    record = json.loads((tmp_path / "run.json").read_text())
    assert record["model"] == model
    assert record["outputs"][0]["path"] == "run.csv"
    assert cli("verify", "run.json").returncode == 0

    # The record pins the bytes down: one changed digit fails the verification.
    text = (tmp_path / "run.csv").read_bytes()
    last = text.rstrip(b"\n").rsplit(b"\n", 1)[1]
    changed = last[:-1] + (b"1" if last[-1:] != b"1" else b"2")
    (tmp_path / "run.csv").write_bytes(text.replace(last, changed))
    assert cli("verify", "run.json", check=False).returncode != 0


def test_the_record_names_the_csv_where_it_lies():
    record = pendula.collect(store=10).record("data/run.csv", "run.json")
    assert [o["role"] for o in record["outputs"]] == ["csv"]
    assert record["outputs"][0]["path"] == "data/run.csv"
    assert record["inputs"]["store"] == 10


ERRORS = [
    ({"right_friction": 2}, ["--right-friction", "2"]),
    ({"store": 0}, ["--store", "0"]),
    ({"ignore": -1}, ["--ignore", "-1"]),
    ({"every": "x"}, ["--every", "x"]),
    ({"model": "euler"}, ["--model", "euler"]),
    ({"integrator": "euler"}, ["--integrator", "euler"]),
    ({"tolerance": 1e-6}, ["--tolerance", "1e-06"]),
    ({"integrator": "dopri5", "tolerance": 1}, ["--integrator", "dopri5", "--tolerance", "1"]),
    ({"model": "program", "integrator": "rkf78"}, ["--model", "program", "--integrator", "rkf78"]),
    ({"reference_step": True}, ["--reference-step"]),
    ({"section": True, "drive_frequency": 0}, ["--section", "--drive-frequency", "0"]),
    ({"right_velocity": "1e30"}, ["--right-velocity", "1e30"]),
    ({"coupling": "0.2.3"}, ["--coupling", "0.2.3"]),
]


@pytest.mark.parametrize("keywords,options", ERRORS)
def test_bad_values_raise_the_command_lines_message(cli, keywords, options):
    done = cli("collect", *options, "--csv", "x.csv", "--no-left", "--no-right", check=False)
    assert done.returncode == 2
    message = done.stderr.strip().removeprefix("Pendula: ")
    with pytest.raises(ValueError) as raised:
        pendula.collect(**keywords)
    assert str(raised.value) == pendula._python_names(message)
    assert "--" not in str(raised.value)


@pytest.mark.parametrize(
    "keywords", [{"right_frction": 0.5}, {"right_friction": True}, {"coupling": [0.1]}]
)
def test_unknown_keywords_and_non_numbers_raise_type_error(keywords):
    with pytest.raises(TypeError, match="right_frction|right_friction|coupling"):
        pendula.collect(**keywords)


def test_an_overflow_raises_overflow_error_naming_the_step():
    with pytest.raises(OverflowError, match="overflow in step 1 at time 0: right_angle"):
        pendula.collect(model="program", step_size=1e30, store=100)


def test_the_arrays_stay_valid_after_the_result_goes():
    angles = pendula.collect(store=50).right_angle
    again = pendula.collect(store=50).right_angle
    assert np.array_equal(angles, again)
    with pytest.raises(ValueError):
        angles[0] = 1.0
