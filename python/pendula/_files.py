"""Reading the files the command line writes: a collection's CSV (after its ``#``
lines), a sweep's CSV or HDF5 file, and the ``.dat`` files of eight printed forms a line."""

import os

import numpy as np

from ._hdf5 import read_hdf5

_COLLECT_COLUMNS = ("step", "time", "right_angle", "right_velocity", "left_angle", "left_velocity")
# The columns that hold whole numbers in any model.
_WHOLE = {"step", "section_step", "pass"}
# The sweep columns that are doubles in the program model too, and those that are floats
# in the ode model too (a count and a 0 or 1).
_DOUBLE_IN_PROGRAM = {"lyapunov"}
_FLOAT_IN_ODE = {"period", "right_motion", "left_motion"}
_MOTION_WORDS = {"oscillating": 0.0, "rotating": 1.0}
# The most bytes read from one file: what a run can write, with room.
_MAX_BYTES = 1 << 34


class Table:
    """The columns of one file, each a numpy array, by the names of its header row.

    ``kind`` is ``"collect"``, ``"sweep"`` or ``"dat"``; ``meta`` holds its ``#`` lines
    as ``{key: text}`` (a key given more than once, as ``vary``, keeps a list). Numbers
    read back to the bits the run wrote: float32 where the program model writes a
    float, float64 in the ode model, int64 for steps.
    """

    def __init__(self, kind, meta, columns, shape=None):
        self.kind = kind
        self.meta = meta
        self.columns = columns
        #: A sweep's grid shape (one row per point), else None.
        self.shape = shape

    @property
    def model(self):
        return self.meta.get("model")

    def __getitem__(self, name):
        return self.columns[name]

    def __getattr__(self, name):
        columns = self.__dict__.get("columns", {})
        if name in columns:
            return columns[name]
        raise AttributeError(name)

    def __len__(self):
        return len(next(iter(self.columns.values()))) if self.columns else 0

    def gridded(self, name):
        """A sweep's column shaped by its grid (the last varied value fastest, the pass
        first for a sweep followed both ways)."""
        if self.shape is None:
            raise ValueError("only a sweep's file without section rows has a grid shape")
        return self.columns[name].reshape(self.shape)

    def __repr__(self):
        return f"<pendula.Table {self.kind} rows={len(self)} columns={list(self.columns)}>"


def _text_of(path):
    size = os.path.getsize(path)
    if size > _MAX_BYTES:
        raise ValueError(f"{path!r} is larger than any file of a run ({size} bytes)")
    with open(path, "rb") as file:
        data = file.read()
    try:
        return data.decode("ascii")
    except UnicodeDecodeError:
        raise ValueError(f"{path!r} is not a text file of the lab") from None


def _number(text, path, line):
    try:
        return float(text.replace("D", "E").replace("d", "e"))
    except ValueError:
        raise ValueError(f"{path!r} line {line}: {text!r} is not a number") from None


def _read_dat(path, text):
    values = []
    for number, line in enumerate(text.split("\n"), start=1):
        values.extend(_number(field, path, number) for field in line.split())
    return Table("dat", {}, {"angle": np.array(values, dtype=np.float64)})


def _grid_shape(meta):
    varied = meta.get("vary", [])
    if isinstance(varied, str):
        varied = [varied]
    shape = []
    for text in varied:
        _, _, values = text.partition("=")
        parts = values.split(":")
        if len(parts) == 3 and "," not in values:
            shape.append(int(parts[2]))
        else:
            shape.append(len(values.split(",")))
    return tuple(shape) or None


def _read_csv(path, text):
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    meta = {}
    at = 0
    while at < len(lines) and lines[at].startswith("#"):
        key, _, value = lines[at][1:].strip().partition(" ")
        if key in meta:
            meta[key] = (meta[key] if isinstance(meta[key], list) else [meta[key]]) + [value]
        else:
            meta[key] = value
        at += 1
    if at == len(lines):
        raise ValueError(f"{path!r} has no header row")
    names = lines[at].split(",")
    first = meta.get("pendula", "")
    kind = "sweep" if first.endswith(" sweep") or tuple(names) != _COLLECT_COLUMNS else "collect"
    program = meta.get("model", "program") == "program"
    rows = [line.split(",") for line in lines[at + 1 :]]
    for number, row in enumerate(rows, start=at + 2):
        if len(row) != len(names):
            raise ValueError(
                f"{path!r} line {number}: {len(row)} fields where the header has {len(names)}"
            )
    columns = {}
    for index, name in enumerate(names):
        fields = [row[index] for row in rows]
        if name in _WHOLE:
            columns[name] = np.array([int(f) if f else -1 for f in fields], dtype=np.int64)
            continue
        single = name not in _DOUBLE_IN_PROGRAM if program else name in _FLOAT_IN_ODE
        dtype = np.float32 if single else np.float64
        values = np.empty(len(fields), dtype=dtype)
        for i, field in enumerate(fields):
            if field == "":
                values[i] = np.nan
            elif field in _MOTION_WORDS:
                values[i] = _MOTION_WORDS[field]
            else:
                # Each field is the shortest text of its number: read as the type it
                # was written from, it gives back the same bits.
                try:
                    values[i] = dtype(field)
                except ValueError:
                    raise ValueError(
                        f"{path!r} line {at + 2 + i}: {field!r} is not a number"
                    ) from None
        columns[name] = values
    shape = None
    if kind == "sweep" and "section_step" not in columns:
        shape = _grid_shape(meta)
        # Followed both ways: the grid twice, the up pass first.
        if shape is not None and "pass" in columns:
            shape = (2,) + shape
        if shape is not None and int(np.prod(shape)) != len(rows):
            shape = None
    return Table(kind, meta, columns, shape)


def read(path):
    """Reads a file of the lab: a collection's or a sweep's CSV, a sweep's ``.h5`` or
    ``.hdf5`` file (the same table as its CSV, ``meta`` its root attributes), or a
    ``.dat`` file.

    Returns a :class:`Table`; a file that is none of them raises ValueError naming it.
    """
    path = os.fspath(path)
    if path.lower().endswith((".h5", ".hdf5")):
        return read_hdf5(path, Table)
    text = _text_of(path)
    if path.lower().endswith(".dat"):
        return _read_dat(path, text)
    return _read_csv(path, text)
