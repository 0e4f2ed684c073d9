from typing import Any, Literal, Optional, Protocol, Sequence, Tuple, TypeVar, Union, overload

import numpy as np
import numpy.typing as npt

__version__: str
DESNUMBER5_MAX: int
DESNUMBER3_MAX: int

# A pandas Series or Index, told apart by what they have and a str, a
# bytes, a sequence, a numpy array or a DataFrame has not. Written as a
# protocol, not as pandas' own classes: where pandas ships no stubs (as on
# Debian) those are Any, which would match every call and hide wrong ones.
class _Column(Protocol):
    @property
    def name(self) -> Any: ...
    @property
    def dtype(self) -> Any: ...
    def to_numpy(self, *args: Any, **kwargs: Any) -> Any: ...
    def isna(self) -> Any: ...

_C = TypeVar("_C", bound=_Column)

_BytesLike = Union[bytes, bytearray, memoryview]
_Code = Union[int, float, np.integer[Any], np.floating[Any]]
_Codes = Union[npt.NDArray[np.integer[Any]], npt.NDArray[np.floating[Any]], npt.NDArray[np.object_], Sequence[_Code]]
_Offsets = Union[npt.NDArray[np.integer[Any]], Sequence[int]]
_Int64s = npt.NDArray[np.int64]
# What an encoder does with a text too long for a code. "null" gives None
# for one text and NA in a column; an int64 array has no place for it.
_Errors = Literal["raise", "zero", "null"]
_NotNull = Literal["raise", "zero"]

@overload
def number5(text: _BytesLike, *, errors: _NotNull = ...) -> int: ...
@overload
def number5(text: _BytesLike, *, errors: Literal["null"]) -> Optional[int]: ...
@overload
def number5(
    text: Union[npt.NDArray[np.bytes_], npt.NDArray[np.object_], Sequence[_BytesLike]],
    *,
    errors: _NotNull = ...,
) -> _Int64s: ...
@overload
def number5(text: _C, *, errors: _Errors = ...) -> _C: ...
# A str is a sequence of str too: the first overload that matches wins.
@overload
def number3(text: str, *, errors: _NotNull = ...) -> int: ...  # type: ignore[misc]
@overload
def number3(text: str, *, errors: Literal["null"]) -> Optional[int]: ...  # type: ignore[misc]
@overload
def number3(
    text: Union[npt.NDArray[np.str_], npt.NDArray[np.object_], Sequence[str]],
    *,
    errors: _NotNull = ...,
) -> _Int64s: ...
@overload
def number3(text: _C, *, errors: _Errors = ...) -> _C: ...
@overload
def desnumber5(code: _Code) -> bytes: ...
@overload
def desnumber5(code: _Codes) -> npt.NDArray[np.object_]: ...
@overload
def desnumber5(code: _C) -> _C: ...
@overload
def desnumber3(code: _Code) -> str: ...
@overload
def desnumber3(code: _Codes) -> npt.NDArray[np.object_]: ...
@overload
def desnumber3(code: _C) -> _C: ...
def desnumber5_buffers(
    codes: Union[_Codes, _Column],
    *,
    out: Optional[Tuple[_Int64s, npt.NDArray[np.uint8]]] = ...,
) -> Tuple[_Int64s, npt.NDArray[np.uint8]]: ...
def desnumber3_buffers(
    codes: Union[_Codes, _Column],
    *,
    out: Optional[Tuple[_Int64s, npt.NDArray[np.uint16]]] = ...,
) -> Tuple[_Int64s, npt.NDArray[np.uint16]]: ...
def number5_buffers(
    offsets: _Offsets,
    data: Union[_BytesLike, npt.NDArray[np.uint8]],
    *,
    out: Optional[_Int64s] = ...,
    errors: _NotNull = ...,
) -> _Int64s: ...
def number3_buffers(
    offsets: _Offsets,
    units: Union[npt.NDArray[np.uint16], Sequence[int]],
    *,
    out: Optional[_Int64s] = ...,
    errors: _NotNull = ...,
) -> _Int64s: ...
