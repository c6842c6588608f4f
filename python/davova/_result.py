"""What davova.lock returns."""

from dataclasses import dataclass
from typing import Optional


@dataclass(frozen=True)
class Result:
    """One locked (or skipped) file.

    ``status`` is ``"locked"``, or ``"skipped"`` when ``skip_existing`` found
    the output there already; ``pages`` is None for a skipped file.
    """

    source: str
    output: str
    status: str
    pages: Optional[int] = None

    @property
    def locked(self):
        return self.status == "locked"
