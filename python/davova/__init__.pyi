from os import PathLike
from typing import Iterable, Mapping, Optional, Union

StrPath = Union[str, PathLike[str]]

LEVELS: Mapping[str, int]
PERMISSIONS: Mapping[str, tuple[str, ...]]

class Result:
    source: str
    output: str
    status: str
    pages: Optional[int]
    @property
    def locked(self) -> bool: ...

class LockError(Exception):
    reason_code: str
    reason: str
    path: Optional[str]
    def __init__(self, reason_code: str, reason: str, path: Optional[str] = ...) -> None: ...

class NotFoundError(LockError, FileNotFoundError): ...
class NotPDFError(LockError): ...
class EncryptedError(LockError): ...
class PasswordRequiredError(LockError): ...
class SignedError(LockError): ...
class OutputClashError(LockError): ...
class WriteError(LockError): ...

def lock(
    src: StrPath,
    dst: Optional[StrPath] = ...,
    *,
    user: Optional[str] = ...,
    owner: Optional[str] = ...,
    level: Union[str, int] = ...,
    allow: Iterable[str] = ...,
    skip_existing: bool = ...,
    allow_signed: bool = ...,
) -> Result: ...
def lock_bytes(
    data: Union[bytes, bytearray, memoryview],
    *,
    user: Optional[str] = ...,
    owner: Optional[str] = ...,
    level: Union[str, int] = ...,
    allow: Iterable[str] = ...,
    allow_signed: bool = ...,
) -> bytes: ...
def info(
    path_or_bytes: Union[StrPath, bytes, bytearray, memoryview], password: Optional[str] = ...
) -> dict[str, object]: ...
