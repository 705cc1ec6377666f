"""Reading a sweep's HDF5 file into the table its CSV gives: the same columns, one row
per grid point (one per section point with the section measure), the same numbers."""

import numpy as np

# The measure datasets in the order the CSV's columns take.
_MEASURES = (
    "lyapunov",
    "right_angle_min",
    "right_angle_max",
    "right_motion",
    "left_angle_min",
    "left_angle_max",
    "left_motion",
    "period",
    "lyapunov1",
    "lyapunov2",
    "lyapunov3",
    "lyapunov4",
    "kaplan_yorke",
)
_SECTION_COLUMNS = (
    "section_step",
    "section_time",
    "section_right_angle",
    "section_right_velocity",
    "section_left_angle",
    "section_left_velocity",
)


def _attribute(value):
    if isinstance(value, bytes):
        return value.decode("utf-8", "replace")
    if isinstance(value, np.ndarray):
        items = [_attribute(v) for v in value.tolist()]
        return items[0] if len(items) == 1 else items
    if isinstance(value, np.generic):
        return value.item()
    return value


def _meta(attributes):
    """The root attributes by name, texts as str; ``model`` as the CSV names it."""
    meta = {name: _attribute(attributes[name]) for name in attributes}
    meta.setdefault("model", "program")
    axes = meta.get("axes", [])
    meta["axes"] = [axes] if isinstance(axes, str) else list(axes)
    return meta


def read_hdf5(path, table_class):
    """The table of the sweep's HDF5 file at `path`; ValueError when it is not one."""
    try:
        import h5py
    except ImportError:
        raise ValueError(f"{path!r}: reading an HDF5 file needs h5py (python3-h5py)") from None
    try:
        file = h5py.File(path, "r")
    except OSError as error:
        if not isinstance(error, FileNotFoundError) and "No such file" not in str(error):
            raise ValueError(f"{path!r} cannot be read as an HDF5 file") from None
        raise FileNotFoundError(path) from None
    with file:
        meta = _meta(file.attrs)
        if "axes" not in file.attrs or "point_overflowed" not in file:
            raise ValueError(f"{path!r} is not a sweep's HDF5 file")
        try:
            return _table(path, file, meta, table_class)
        except (KeyError, ValueError, TypeError) as error:
            raise ValueError(f"{path!r} is not a whole sweep's file: {error}") from None


def _table(path, file, meta, table_class):
    names = meta["axes"]
    axes = [np.asarray(file[name][()]) for name in names]
    overflowed = np.asarray(file["point_overflowed"][()])
    grid_shape = tuple(len(a) for a in axes)
    passes = 2 if "pass" in file else 1
    expected = ((2,) if passes == 2 else ()) + grid_shape
    if overflowed.shape != expected:
        raise ValueError(f"its datasets are of shape {overflowed.shape}, not {expected}")
    points = int(np.prod(grid_shape))
    # One value per point and pass, flattened in the CSV's row order.
    positions = np.meshgrid(*axes, indexing="ij") if axes else []
    columns = {}
    if passes == 2:
        columns["pass"] = np.repeat(np.arange(2, dtype=np.int64), points)
    for name, position in zip(names, positions):
        columns[name] = np.tile(position.ravel(), passes)
    for name in _MEASURES:
        if name in file:
            values = np.asarray(file[name][()])
            if values.shape != expected:
                raise ValueError(f"its dataset {name!r} is not over the grid")
            columns[name] = values.ravel()
    shape = expected if names else None
    if "section_count" in file:
        counts = np.asarray(file["section_count"][()]).ravel().astype(np.int64)
        rows = np.maximum(counts, 1)
        for name in list(columns):
            columns[name] = np.repeat(columns[name], rows)
        # A point without section points keeps one row with its section fields empty.
        empty = np.repeat(counts == 0, rows)
        for name in _SECTION_COLUMNS:
            values = np.asarray(file[name][()])
            if len(values) != int(counts.sum()):
                raise ValueError(f"its dataset {name!r} does not hold the counted rows")
            filled = np.full(len(empty), -1 if name == "section_step" else np.nan, dtype=values.dtype)
            filled[~empty] = values
            columns[name] = filled
        shape = None
    return table_class("sweep", meta, columns, shape)
