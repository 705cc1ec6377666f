"""Pendula's lab from Python: the same runs, and the same numbers to the bit, as the
``pendula`` command line, in numpy arrays.

``collect`` runs one pendulum pair and returns its samples; ``sweep`` runs a grid of
runs and returns their measures shaped by the grid; ``read`` reads the files the
command line writes.
"""

import json
import numbers
import os
import re
import tempfile

import numpy as np

from . import _pendula
from ._files import Table, read
from ._progress import ProgressLine

__all__ = ["collect", "sweep", "read", "Table", "Collection", "Sweep", "MODEL_VALUES", "__version__"]

__version__ = _pendula.version

#: The ten values of a run, by the command line's names with ``_`` for ``-``.
MODEL_VALUES = (
    "right_angle",
    "right_velocity",
    "right_friction",
    "drive_amplitude",
    "drive_frequency",
    "left_angle",
    "left_velocity",
    "left_friction",
    "coupling",
    "step_size",
)

_COLUMNS = ("step", "time", "right_angle", "right_velocity", "left_angle", "left_velocity")


def _option(name):
    return name.replace("_", "-")


def _python_names(message):
    """The lab's message with its options named as this module's keywords."""
    message = re.sub(r"--vary ([a-z][a-z-]*)", lambda m: "vary " + m.group(1).replace("-", "_"), message)
    return re.sub(r"--([a-z][a-z0-9-]*)", lambda m: m.group(1).replace("-", "_"), message)


def _text(name, value):
    """A value as the command line would be given it: a number's shortest exact text.

    A float's repr reads back to the same double, so the ode model gets the very number
    given and the program model the float the same typed text gives.
    """
    if isinstance(value, str):
        return value
    if isinstance(value, (bool, np.bool_)):
        raise TypeError(f"{name} takes a number, not {value!r}")
    if isinstance(value, numbers.Integral):
        return str(int(value))
    if isinstance(value, numbers.Real):
        return repr(float(value))
    raise TypeError(f"{name} takes a number, not {value!r}")


def _values(values, function):
    texts = {}
    for name, value in values.items():
        if name not in MODEL_VALUES:
            raise TypeError(f"{function}() got an unexpected keyword argument {name!r}")
        texts[_option(name)] = _text(name, value)
    return texts


def _calling(run, *args):
    try:
        return run(*args)
    except ValueError as error:
        raise ValueError(_python_names(str(error))) from None
    except OverflowError as error:
        raise OverflowError(_python_names(str(error))) from None


def _write_atomically(path, data):
    """Writes `data` to `path` through a temporary file in its directory, renamed into
    place when complete: a failure leaves the old file."""
    path = os.fspath(path)
    directory = os.path.dirname(os.path.abspath(path))
    handle, temporary = tempfile.mkstemp(dir=directory, prefix=".pendula-")
    try:
        with os.fdopen(handle, "wb") as out:
            out.write(data)
            out.flush()
            os.fsync(out.fileno())
        os.replace(temporary, path)
    except BaseException:
        if os.path.exists(temporary):
            os.unlink(temporary)
        raise


class Collection:
    """The samples of one collection run, as the CSV the command line writes holds them.

    ``step``, ``time``, ``right_angle``, ``right_velocity``, ``left_angle`` and
    ``left_velocity`` are numpy arrays (float64 in the ode model, float32 in the program
    model, ``step`` int64); ``params`` holds the run's ten values as the model keeps them.
    """

    def __init__(self, run, command_line):
        self._run = run
        self._command_line = command_line
        arrays = run.columns()
        for name in _COLUMNS:
            array = arrays[name]
            array.flags.writeable = False
            setattr(self, name, array)
        self.model = run.model
        self.params = run.params()
        #: What the run noted of its clock (the program model's float time).
        self.notes = list(run.notes)

    def __len__(self):
        return len(self.step)

    def __repr__(self):
        return f"<pendula.Collection model={self.model} rows={len(self)}>"

    def csv_bytes(self):
        """The bytes of ``pendula collect --csv FILE`` for this run."""
        return self._run.csv_bytes()

    def write_csv(self, path):
        """Writes the command line's CSV of this run to `path` (replaced when complete)."""
        _write_atomically(path, self.csv_bytes())

    def record_text(self, csv_path, record_path):
        """The JSON record ``--record`` would write at `record_path` for the CSV at
        `csv_path`; ``pendula verify`` runs it again and compares the CSV."""
        csv_path, record_path = os.fspath(csv_path), os.fspath(record_path)
        line = self._command_line + ["--csv", csv_path, "--record", record_path]
        return self._run.record_text(csv_path, record_path, line)

    def record(self, csv_path="pendula.csv", record_path="pendula.json"):
        """The record of ``record_text`` as a dict."""
        return json.loads(self.record_text(csv_path, record_path))

    def write(self, csv_path, record_path=None):
        """Writes the CSV and, when `record_path` is given, its record beside it."""
        self.write_csv(csv_path)
        if record_path is not None:
            text = self.record_text(csv_path, record_path)
            _write_atomically(record_path, text.encode())


def collect(
    model="ode",
    store=8000,
    ignore=0,
    every=1,
    section=None,
    integrator="rk4",
    tolerance=None,
    reference_step=False,
    progress=False,
    **values,
):
    """Runs ``pendula collect`` and returns its samples as a :class:`Collection`.

    The values of the run go by the command line's names with ``_`` for ``-``
    (``right_friction=0.5``); numbers or texts in the program's number forms. `section`
    (a drive phase, or True for 0) keeps the drive's section instead of every step;
    `every` keeps every K-th row. A value out of its range raises ValueError naming it;
    a run that leaves the number range raises OverflowError; Ctrl-C stops the run with
    KeyboardInterrupt. With `progress`, a line on stderr shows the steps done and their
    rate as the run goes.
    """
    texts = _values(values, "collect")
    texts["model"] = _text("model", model)
    texts["store"] = _text("store", store)
    texts["ignore"] = _text("ignore", ignore)
    texts["every"] = _text("every", every)
    line = ["pendula", "collect", "--model", texts["model"]]
    if section is not None and section is not False:
        texts["section"] = "" if section is True else _text("section", section)
    if integrator != "rk4":
        texts["integrator"] = _text("integrator", integrator)
    if tolerance is not None:
        texts["tolerance"] = _text("tolerance", tolerance)
    if reference_step:
        texts["reference-step"] = True
    for key, text in texts.items():
        if key in ("model", "reference-step", "section"):
            continue
        line += [f"--{key}", text]
    if "section" in texts:
        line += ["--section", texts["section"]] if texts["section"] else ["--section"]
    if reference_step:
        line.append("--reference-step")
    line += ["--no-left", "--no-right", "--quiet"]
    line_of_progress = ProgressLine("collect", "steps") if progress else None
    run = _calling(_pendula.collect, texts, line_of_progress)
    if line_of_progress is not None:
        line_of_progress.finish(run.steps)
    return Collection(run, line)


class Sweep:
    """The measures of a sweep's grid points, each an array shaped by the grid.

    ``axes`` lists (name, values) of the varied values in grid order, the last varying
    fastest; ``data`` maps a measure column of the sweep's CSV (``lyapunov``,
    ``period``, ``right_angle_min`` ...) to its array, NaN where the run overflowed
    (``overflowed``). A sweep followed both ways has a first axis more, ``pass``, with
    the values ``"up"`` and ``"down"``. With the section measure, ``sections`` holds
    every section point in flat arrays with ``point``, the flat index of its grid point
    (the pass included).
    """

    def __init__(self, result):
        self.model = result["model"]
        self.axes = [(name, values) for name, values in result["axes"]]
        self.coords = dict(self.axes)
        self.data = dict(result["data"])
        self.overflowed = result["overflowed"]
        self.sections = result.get("sections")

    @property
    def shape(self):
        return self.overflowed.shape

    def __getitem__(self, name):
        if name in self.data:
            return self.data[name]
        if name in self.coords:
            return self.coords[name]
        raise KeyError(name)

    def __repr__(self):
        return f"<pendula.Sweep model={self.model} shape={self.shape} measures={list(self.data)}>"

    def to_xarray(self):
        """The measures as an xarray.Dataset with the varied values as coordinates
        (needs xarray)."""
        import xarray

        dims = [name for name, _ in self.axes]
        variables = {name: (dims, values) for name, values in self.data.items()}
        variables["overflowed"] = (dims, self.overflowed)
        return xarray.Dataset(variables, coords=self.coords, attrs={"model": self.model})


def _axis(name, values):
    option = _option(name)
    if name not in MODEL_VALUES:
        raise ValueError(f"vary takes the names {', '.join(MODEL_VALUES)}, not {name!r}")
    if isinstance(values, tuple) and len(values) == 3:
        start, stop, count = values
        return (
            f"{option}={_text(name, start)}:{_text(name, stop)}:{_text(name, count)}"
        )
    if isinstance(values, (list, np.ndarray)):
        return f"{option}=" + ",".join(_text(name, v) for v in values)
    raise TypeError(f"vary[{name!r}] takes (from, to, count) or a list of values")


def sweep(
    vary,
    measure=("lyapunov",),
    threads=None,
    model="ode",
    ignore=0,
    store=None,
    sections=None,
    section=None,
    period_tolerance=None,
    follow=None,
    progress=False,
    **fixed,
):
    """Runs ``pendula sweep`` and returns its measures as a :class:`Sweep`.

    `vary` maps one or two value names to ``(from, to, count)`` or a list of values;
    the grid's last axis varies fastest. `measure` names any of ``lyapunov``,
    ``period``, ``range``, ``section``. The other values are fixed by keyword. The
    runs share `threads` cores (all when None) with the interpreter's lock released;
    Ctrl-C stops them with KeyboardInterrupt. With `progress`, a line on stderr shows
    the points done and their rate as the runs go.

    `follow` (``"up"``, ``"down"`` or ``"both"``) starts each point of the first
    varied value from the final state of its neighbour along that axis, in rising or
    falling order, so that a branch of motion is followed and hysteresis shows; the
    first varied value must then not be a start value. ``"both"`` runs the rising and
    then the falling pass and gives every array a first axis ``pass`` of the two.
    """
    if isinstance(vary, dict):
        vary_texts = [_axis(name, values) for name, values in vary.items()]
    else:
        raise TypeError("vary takes a dict: {name: (from, to, count)}")
    if isinstance(measure, str):
        measure = [measure]
    if follow is not None and not isinstance(follow, str):
        raise TypeError(f"follow takes None, 'up', 'down' or 'both', not {follow!r}")
    texts = _values(fixed, "sweep")
    texts["model"] = _text("model", model)
    texts["ignore"] = _text("ignore", ignore)
    for key, value in (
        ("store", store),
        ("sections", sections),
        ("section", section),
        ("period-tolerance", period_tolerance),
        ("threads", threads),
        ("follow", follow),
    ):
        if value is not None:
            texts[key] = _text(key, value)
    line_of_progress = ProgressLine("sweep", "points") if progress else None
    result = Sweep(_calling(_pendula.sweep, texts, vary_texts, list(measure), line_of_progress))
    if line_of_progress is not None:
        # Counted in grid points, the two passes of a sweep followed both ways in one.
        passes = 2 if result.axes and result.axes[0][0] == "pass" else 1
        line_of_progress.finish(result.overflowed.size // passes)
    return result
