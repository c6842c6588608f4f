from os import PathLike
from typing import Any, Iterable, Optional, TextIO, Union

StrPath = Union[str, PathLike[str]]

REPORT_NAME: str

class Report:
    records: list[dict[str, Any]]
    path: str
    @property
    def locked(self) -> int: ...
    @property
    def skipped(self) -> int: ...
    @property
    def failed(self) -> int: ...

def lock_many(
    inputs: Iterable[StrPath],
    output: StrPath,
    *,
    client: Any = ...,
    chunk_size: int = ...,
    retries: int = ...,
    progress: Optional[TextIO] = ...,
    user: Optional[str] = ...,
    owner: Optional[str] = ...,
    level: Union[str, int] = ...,
    allow: Iterable[str] = ...,
    allow_signed: bool = ...,
    skip_existing: bool = ...,
) -> Report: ...
def main(argv: Optional[list[str]] = ...) -> int: ...
