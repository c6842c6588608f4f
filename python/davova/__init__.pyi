from os import PathLike
from typing import Iterable, Literal, Mapping, Optional, TypedDict, Union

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
# What davova.info returns: the keys of davova-lock's "--info --json" record,
# then encrypted (the same as protected) and pdf_version (the header's
# version), which earlier versions returned as encrypted and version.
_Info = TypedDict(
    "_Info",
    {
        "version": int,
        "kind": Literal["info"],
        "file": Optional[str],
        "protected": bool,
        "level": Optional[str],
        "revision": Optional[int],
        "cipher": Optional[str],
        "key_length": Optional[int],
        "allowed": Optional[list[str]],
        "metadata_encrypted": Optional[bool],
        "opened": bool,
        "signed": Optional[bool],
        "pages": Optional[int],
        "producer": Optional[str],
        "code": int,
        "reason_code": Optional[str],
        "reason": Optional[str],
        "encrypted": bool,
        "pdf_version": Optional[str],
    },
)

def info(
    path_or_bytes: Union[StrPath, bytes, bytearray, memoryview], password: Optional[str] = ...
) -> _Info: ...
