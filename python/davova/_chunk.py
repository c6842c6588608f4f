"""One chunk of a distributed run, locked in-process on a Dask worker.

Kept apart from davova.distributed so that Dask sends the function by
reference: a worker needs only the davova package installed.
"""

import os

import davova
from davova._errors import LockError

JSON_FORMAT_VERSION = 1
STATUS_TEXTS = {"locked": "Locked!", "skipped": "Skipped:", "failed": "Failed!"}


def record(file, status, output=None, pages=None, reason_code=None, reason=None):
    """A final record of one input, in the command line's JSON format."""
    return {
        "version": JSON_FORMAT_VERSION,
        "kind": "file",
        "status": status,
        "status_text": STATUS_TEXTS[status],
        "file": file,
        "output": output,
        "pages": pages,
        "reason_code": reason_code,
        "reason": reason,
    }


def lock_one(source, output, options):
    """The record of locking source into output, which may exist already: a
    chunk that runs again after its worker died finds the outputs it
    committed the first time, and reports them skipped."""
    if options.get("skip_existing", True) and os.path.lexists(output):
        return record(source, "skipped", output, None, None, f"its output {output} exists")
    try:
        result = davova.lock(source, output, user=options.get("user"),
                             owner=options.get("owner"), level=options.get("level", "aes-256"),
                             allow=options.get("allow", ()),
                             allow_signed=options.get("allow_signed", False))
    except LockError as error:
        return record(source, "failed", None, None, error.reason_code, error.reason)
    return record(source, "locked", result.output, result.pages)


def lock_chunk(pairs, options):
    """Locks each (source, output) pair; returns their records in order."""
    return [lock_one(source, output, options) for source, output in pairs]
