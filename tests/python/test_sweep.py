"""pendula.sweep: the command line's sweep numbers shaped by the grid."""

import numpy as np
import pytest

import pendula


def bits(array):
    return array.view(np.uint64 if array.dtype == np.float64 else np.uint32)


SWEEPS = [
    (
        {"vary": {"drive_amplitude": (0, 1.5, 7)}, "measure": ["lyapunov", "period", "range"],
         "store": 3000, "ignore": 500},
        ["--vary", "drive-amplitude=0:1.5:7", "--measure", "lyapunov", "--measure", "period",
         "--measure", "range", "--store", "3000", "--ignore", "500"],
    ),
    (
        {"vary": {"coupling": (0, 0.3, 3), "right_friction": [0.1, 0.25]}, "model": "program",
         "measure": ["lyapunov", "range", "period"], "store": 1000, "drive_amplitude": 1.2},
        ["--model", "program", "--vary", "coupling=0:0.3:3", "--vary", "right-friction=0.1,0.25",
         "--measure", "lyapunov", "--measure", "range", "--measure", "period", "--store", "1000",
         "--drive-amplitude", "1.2"],
    ),
]


@pytest.mark.parametrize("keywords,options", SWEEPS)
def test_the_measures_are_the_command_lines(cli, tmp_path, keywords, options):
    cli("sweep", *options, "-o", "cli.csv", "-q")
    table = pendula.read(tmp_path / "cli.csv")
    result = pendula.sweep(**keywords)
    assert result.shape == table.shape
    for name, values in result.axes:
        assert np.array_equal(bits(values), bits(np.unique(table[name]))), name
    for name, values in result.data.items():
        assert values.shape == result.shape
        expected = table.gridded(name)
        assert values.dtype == expected.dtype, name
        assert np.array_equal(bits(values), bits(expected)), name
    assert not result.overflowed.any()


def test_any_number_of_threads_gives_the_same_numbers():
    grid = {"vary": {"drive_amplitude": (0.5, 1.5, 40)}, "measure": ["lyapunov"], "store": 500}
    one = pendula.sweep(threads=1, **grid)["lyapunov"]
    three = pendula.sweep(threads=3, **grid)["lyapunov"]
    assert np.array_equal(bits(one), bits(three))


def test_the_section_points_are_the_command_lines(cli, tmp_path):
    cli("sweep", "--vary", "drive-amplitude=0.9:1.1:3", "--measure", "section", "--store",
        "2000", "-o", "cli.csv", "-q")
    table = pendula.read(tmp_path / "cli.csv")
    rows = pendula.sweep(vary={"drive_amplitude": (0.9, 1.1, 3)}, measure="section",
                         store=2000).sections
    assert list(rows["point"]) == [int(i) for i in np.searchsorted([0.9, 1.0, 1.1],
                                                                 table["drive_amplitude"])]
    for name in ("step", "time", "right_angle", "right_velocity", "left_angle", "left_velocity"):
        assert np.array_equal(rows[name], table["section_" + name]), name


def test_an_overflowed_point_holds_nan():
    result = pendula.sweep(vary={"step_size": [0.02, 1e30]}, model="program",
                           measure=["lyapunov", "range"], store=100)
    assert list(result.overflowed) == [False, True]
    assert np.isnan(result["lyapunov"][1]) and not np.isnan(result["lyapunov"][0])


@pytest.mark.parametrize(
    "keywords,problem",
    [
        ({"vary": {"drive_amplitude": (0, 1, 0)}}, "COUNT"),
        ({"vary": {"drive_amplitude": (0, 1, 5)}, "measure": ["colour"]}, "colour"),
        ({"vary": {"right_friction": (0, 2, 5)}}, "right_friction"),
        ({"vary": {"coupling": (0, 0.1, 2)}, "coupling": 0.1}, "also varied"),
        ({"vary": {"coupling": (0, 0.1, 2)}, "threads": 0}, "threads"),
        ({"vary": {"hue": (0, 1, 2)}}, "hue"),
    ],
)
def test_bad_sweeps_raise_value_error(keywords, problem):
    keywords.setdefault("measure", ["lyapunov"])
    with pytest.raises(ValueError, match=problem):
        pendula.sweep(**keywords)


def test_to_xarray_labels_the_grid():
    xarray = pytest.importorskip("xarray")
    result = pendula.sweep(vary={"coupling": (0, 0.2, 3), "drive_amplitude": (1, 1.5, 2)},
                           measure="lyapunov", store=200)
    dataset = result.to_xarray()
    assert isinstance(dataset, xarray.Dataset)
    assert dataset["lyapunov"].dims == ("coupling", "drive_amplitude")
    assert list(dataset["coupling"].values) == [0, 0.1, 0.2]
    assert dataset["lyapunov"].sel(coupling=0.1, drive_amplitude=1.5) == result["lyapunov"][1, 1]


FOLLOWED = [
    # A branch followed up the drive in the ode model, over a second axis.
    ({"vary": {"drive_amplitude": (0.6, 1.4, 6), "coupling": [0.05, 0.2]}, "follow": "up",
      "measure": ["range", "lyapunov"], "store": 1500},
     ["--vary", "drive-amplitude=0.6:1.4:6", "--vary", "coupling=0.05,0.2", "--follow", "up",
      "--measure", "range", "--measure", "lyapunov", "--store", "1500"]),
    # Down in the program model.
    ({"vary": {"drive_amplitude": (0.6, 1.4, 6)}, "model": "program", "follow": "down",
      "measure": ["range", "period"], "store": 1500},
     ["--model", "program", "--vary", "drive-amplitude=0.6:1.4:6", "--follow", "down",
      "--measure", "range", "--measure", "period", "--store", "1500"]),
    # Both ways, in either model: the pass first.
    ({"vary": {"drive_amplitude": (0.6, 1.4, 6), "coupling": [0.05, 0.2]}, "follow": "both",
      "measure": ["range"], "store": 1500},
     ["--vary", "drive-amplitude=0.6:1.4:6", "--vary", "coupling=0.05,0.2", "--follow", "both",
      "--measure", "range", "--store", "1500"]),
    ({"vary": {"drive_amplitude": (0.6, 1.4, 6)}, "model": "program", "follow": "both",
      "measure": ["range", "lyapunov"], "store": 1500},
     ["--model", "program", "--vary", "drive-amplitude=0.6:1.4:6", "--follow", "both",
      "--measure", "range", "--measure", "lyapunov", "--store", "1500"]),
]


@pytest.mark.parametrize("keywords,options", FOLLOWED,
                         ids=["ode-up", "program-down", "ode-both", "program-both"])
def test_a_followed_sweep_is_the_command_lines(cli, tmp_path, keywords, options):
    cli("sweep", *options, "-o", "cli.csv", "-q")
    table = pendula.read(tmp_path / "cli.csv")
    result = pendula.sweep(**keywords)
    both = keywords["follow"] == "both"
    grid = tuple(len(values) for name, values in result.axes if name != "pass")
    assert result.shape == table.shape == ((2,) if both else ()) + grid
    assert [name for name, _ in result.axes] == (["pass"] if both else []) + list(keywords["vary"])
    if both:
        assert list(result["pass"]) == ["up", "down"]
    for name, values in result.data.items():
        expected = table.gridded(name)
        assert values.dtype == expected.dtype, name
        assert np.array_equal(bits(values), bits(expected), equal_nan=True), name
    # The chains carry their states: the numbers differ from each point's own start.
    unfollowed = pendula.sweep(**{k: v for k, v in keywords.items() if k != "follow"})
    range_name = "right_angle_max"
    assert not np.array_equal(result[range_name][-1] if both else result[range_name],
                              unfollowed[range_name])


def test_a_followed_sweeps_section_points_count_the_pass(cli, tmp_path):
    cli("sweep", "--vary", "drive-amplitude=0.9:1.1:3", "--follow", "both", "--measure",
        "section", "--store", "2000", "-o", "cli.csv", "-q")
    table = pendula.read(tmp_path / "cli.csv")
    rows = pendula.sweep(vary={"drive_amplitude": (0.9, 1.1, 3)}, follow="both",
                         measure="section", store=2000).sections
    place = np.searchsorted([0.9, 1.0, 1.1], table["drive_amplitude"])
    assert np.array_equal(rows["point"], table["pass"] * 3 + place)
    for name in ("step", "time", "right_angle", "right_velocity", "left_angle", "left_velocity"):
        assert np.array_equal(rows[name], table["section_" + name]), name


@pytest.mark.parametrize(
    "keywords,problem",
    [
        ({"follow": "sideways"}, 'follow takes up, down or both, not "sideways"'),
        ({"vary": {"right_angle": (0, 1, 3)}, "follow": "up"}, "must not be a start value"),
    ],
)
def test_a_refused_follow_raises_the_command_lines_message(keywords, problem):
    keywords.setdefault("vary", {"drive_amplitude": (0.6, 1.4, 3)})
    with pytest.raises(ValueError, match=problem):
        pendula.sweep(measure="range", store=100, **keywords)


def test_follow_takes_a_word():
    with pytest.raises(TypeError, match="follow"):
        pendula.sweep(vary={"drive_amplitude": (0.6, 1.4, 3)}, follow=True)


def test_to_xarray_names_the_pass():
    pytest.importorskip("xarray")
    result = pendula.sweep(vary={"drive_amplitude": (0.6, 1.4, 4)}, follow="both",
                           measure="range", store=300)
    dataset = result.to_xarray()
    assert dataset["right_angle_max"].dims == ("pass", "drive_amplitude")
    assert list(dataset["pass"].values) == ["up", "down"]
    down = dataset["right_angle_max"].sel({"pass": "down", "drive_amplitude": 1.4})
    assert down == result["right_angle_max"][1, 3]
