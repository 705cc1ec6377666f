# The types of `import pendula`.
from os import PathLike
from typing import Any, Literal, Mapping, Sequence, Union

import numpy as np
import numpy.typing as npt

_Number = Union[float, int, str]
_Path = Union[str, PathLike[str]]
_Model = Literal["ode", "program"]

__version__: str
MODEL_VALUES: tuple[str, ...]

class Collection:
    model: _Model
    params: dict[str, float]
    notes: list[str]
    step: npt.NDArray[np.int64]
    time: npt.NDArray[np.floating[Any]]
    right_angle: npt.NDArray[np.floating[Any]]
    right_velocity: npt.NDArray[np.floating[Any]]
    left_angle: npt.NDArray[np.floating[Any]]
    left_velocity: npt.NDArray[np.floating[Any]]
    def __len__(self) -> int: ...
    def csv_bytes(self) -> bytes: ...
    def write_csv(self, path: _Path) -> None: ...
    def record_text(self, csv_path: _Path, record_path: _Path) -> str: ...
    def record(self, csv_path: _Path = ..., record_path: _Path = ...) -> dict[str, Any]: ...
    def write(self, csv_path: _Path, record_path: _Path | None = ...) -> None: ...

def collect(
    model: _Model = ...,
    store: int = ...,
    ignore: int = ...,
    every: int = ...,
    section: _Number | bool | None = ...,
    integrator: Literal["rk4", "rkf78", "dopri5", "bulirsch-stoer"] = ...,
    tolerance: _Number | None = ...,
    reference_step: bool = ...,
    progress: bool = ...,
    **values: _Number,
) -> Collection: ...

class Sweep:
    model: _Model
    # A varied value's values, or the pass ("up", "down") of a sweep followed both ways.
    axes: list[tuple[str, npt.NDArray[Any]]]
    coords: dict[str, npt.NDArray[Any]]
    data: dict[str, npt.NDArray[np.floating[Any]]]
    overflowed: npt.NDArray[np.bool_]
    sections: dict[str, npt.NDArray[Any]] | None
    @property
    def shape(self) -> tuple[int, ...]: ...
    def __getitem__(self, name: str) -> npt.NDArray[Any]: ...
    def to_xarray(self) -> Any: ...

def sweep(
    vary: Mapping[str, tuple[_Number, _Number, int] | Sequence[_Number] | npt.NDArray[Any]],
    measure: str | Sequence[str] = ...,
    threads: int | None = ...,
    model: _Model = ...,
    ignore: int = ...,
    store: int | None = ...,
    sections: int | None = ...,
    section: _Number | None = ...,
    period_tolerance: _Number | None = ...,
    follow: Literal["up", "down", "both"] | None = ...,
    progress: bool = ...,
    **fixed: _Number,
) -> Sweep: ...

class Table:
    kind: Literal["collect", "sweep", "dat"]
    meta: dict[str, Any]
    columns: dict[str, npt.NDArray[Any]]
    shape: tuple[int, ...] | None
    @property
    def model(self) -> str | None: ...
    def __getitem__(self, name: str) -> npt.NDArray[Any]: ...
    def __getattr__(self, name: str) -> npt.NDArray[Any]: ...
    def __len__(self) -> int: ...
    def gridded(self, name: str) -> npt.NDArray[Any]: ...

def read(path: _Path) -> Table: ...
