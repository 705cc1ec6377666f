"""progress=True: a line on stderr rewritten in place as the run goes, a last line with
every unit done."""

import re

import pytest

import pendula

RUNS = [
    (lambda: pendula.sweep(vary={"coupling": (0, 0.2, 40)}, store=500, threads=2,
                           progress=True), "sweep", 40, "points"),
    (lambda: pendula.sweep(vary={"coupling": [0, 0.1]}, model="program", store=300,
                           progress=True), "sweep", 2, "points"),
    (lambda: pendula.collect(store=20000, ignore=500, progress=True), "collect", 20500, "steps"),
    (lambda: pendula.collect(model="program", store=3000, progress=True), "collect", 3000,
     "steps"),
]


@pytest.mark.parametrize("run,what,total,unit", RUNS)
def test_the_line_is_rewritten_in_place_and_ends_done(capsys, run, what, total, unit):
    run()
    err = capsys.readouterr().err
    assert err.startswith("\r") and err.endswith("\n") and err.count("\n") == 1
    lines = [line.rstrip() for line in err[:-1].split("\r")[1:]]
    pattern = re.compile(rf"{what}: (\d+) / {total} {unit}(, [0-9.]+ (M )?{unit}/s)?")
    for line in lines:
        assert pattern.fullmatch(line), line
    # The run's own hook drew at least one line before the final one.
    assert len(lines) >= 2
    done = [int(pattern.fullmatch(line).group(1)) for line in lines]
    assert all(0 <= d <= total for d in done) and done[-1] == total


def test_without_progress_nothing_is_written(capsys):
    pendula.sweep(vary={"coupling": (0, 0.2, 5)}, store=200)
    pendula.collect(store=200)
    assert capsys.readouterr().err == ""


def test_a_failed_run_leaves_no_line(capsys):
    with pytest.raises(ValueError):
        pendula.sweep(vary={"coupling": (0, 1, 0)}, progress=True)
    assert capsys.readouterr().err == ""
