from os import PathLike
from typing import Any, Iterable, Iterator, Optional, TextIO, Union

StrPath = Union[str, PathLike[str]]

REPORT_NAME: str

class Report:
    path: str
    locked: int
    skipped: int
    failed: int
    @property
    def total(self) -> int: ...
    def records(self) -> Iterator[dict[str, Any]]: ...
    def failures(self) -> Iterator[dict[str, Any]]: ...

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
