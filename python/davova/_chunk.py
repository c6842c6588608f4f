"""One chunk of a distributed run, locked in-process on a Dask worker.

Kept apart from davova.distributed so that Dask sends the function by
reference: a worker needs only the davova package installed.
"""

import os

import davova
from davova import _engine
from davova._errors import LockError
from davova._location import filesystem, is_url, put
from davova._options import request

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


def failed(source, reason_code, detail=None):
    """A failed record with the reason's usual text, and detail if any."""
    text = _engine.FAILURE_TEXTS[reason_code]
    return record(source, "failed", None, None, reason_code,
                  f"{text}: {detail}" if detail else text)


def _exists_record(source, output):
    return record(source, "skipped", output, None, None, f"its output {output} exists")


def _lock_through_fsspec(source, output, options):
    """Reads the source whole, locks it in memory and puts the result."""
    out_fs, out_path = filesystem(output)
    if options.get("skip_existing", True) and out_fs.exists(out_path):
        return _exists_record(source, output)
    in_fs, in_path = filesystem(source)
    try:
        data = in_fs.cat_file(in_path)
    except FileNotFoundError:
        return failed(source, "not_found")
    except IsADirectoryError:
        return failed(source, "is_folder")
    except OSError as error:
        return failed(source, "unreadable", error)
    outcome, locked = _engine.lock_bytes(data, request(
        options.get("user"), options.get("owner"), options.get("level", "aes-256"),
        options.get("allow", ()), options.get("allow_signed", False)))
    if outcome["reason_code"]:
        return record(source, "failed", None, None, outcome["reason_code"], outcome["reason"])
    try:
        put(out_fs, out_path, locked)
    except OSError as error:
        return failed(source, "write_failed", error)
    return record(source, "locked", output, outcome["pages"])


def lock_one(source, output, options):
    """The record of locking source into output, which may exist already: a
    chunk that runs again after its worker died finds the outputs it
    committed the first time, and reports them skipped. Local paths take the
    engine's own path (written in place, atomically); URLs go through
    fsspec."""
    if is_url(source) or is_url(output):
        return _lock_through_fsspec(source, output, options)
    if options.get("skip_existing", True) and os.path.lexists(output):
        return _exists_record(source, output)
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
