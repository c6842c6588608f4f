"""davova.lock, davova.lock_bytes and davova.info."""

import os

from davova import _engine
from davova._chunk import JSON_FORMAT_VERSION
from davova._errors import error_for
from davova._options import request
from davova._result import Result


def output_for(src, dst):
    """Where lock(src, dst) writes, creating a destination folder if needed.

    None: beside the source. An existing folder, or a path that ends with a
    separator: a folder, and the output is named as the command line names it
    (``report.pdf`` gives ``report-Locked.pdf``). Anything else: the file.
    """
    if dst is None:
        folder = os.path.dirname(src) or "."
    else:
        dst = os.fspath(dst)
        ends_as_folder = dst.endswith(os.sep) or (os.altsep and dst.endswith(os.altsep))
        if not ends_as_folder and not os.path.isdir(dst):
            return dst
        os.makedirs(dst, exist_ok=True)
        folder = dst.rstrip(os.sep) or os.sep
    return _engine.output_path_for(folder, src)


def lock(src, dst=None, *, user=None, owner=None, level="aes-256", allow=(),
         skip_existing=False, allow_signed=False):
    """Lock the PDF file src and return a Result.

    At least one of ``user`` (needed to open the file) and ``owner`` (needed
    to change its permissions) is required. ``dst`` is None (beside the
    source), a folder (existing, or ending with a separator; created when
    missing) or the output file. ``level`` is one of davova.LEVELS;
    ``allow`` names what readers may do (davova.PERMISSIONS). The output is
    written atomically and never over the source. With ``skip_existing`` an
    output that exists already is left alone and the Result says "skipped".
    A digitally signed file is refused unless ``allow_signed``.

    Raises LockError (a subclass for the common causes) when the file is not
    locked, ValueError for options that make no sense.
    """
    made = request(user, owner, level, allow, allow_signed)
    src = os.fspath(src)
    output = output_for(src, dst)
    if skip_existing and os.path.lexists(output) and os.path.exists(src):
        return Result(src, output, "skipped")
    outcome = _engine.lock_file(src, output, made)
    if outcome["reason_code"]:
        raise error_for(outcome["reason_code"], outcome["reason"], src)
    return Result(src, output, "locked", outcome["pages"])


def lock_bytes(data, *, user=None, owner=None, level="aes-256", allow=(), allow_signed=False):
    """Lock a PDF held in memory and return the locked PDF; nothing touches a disk.

    The options are those of davova.lock; LockError when it is not locked.
    """
    made = request(user, owner, level, allow, allow_signed)
    outcome, locked = _engine.lock_bytes(bytes(data), made)
    if outcome["reason_code"]:
        raise error_for(outcome["reason_code"], outcome["reason"])
    return locked


def info(path_or_bytes, password=None):
    """What ``davova-lock --info`` shows of a PDF, as a dict.

    ``path_or_bytes`` is a path or the document's bytes. The dict has the
    keys of the command line's info record (``man davova-lock``, "Info
    records"), with the same values: ``version`` (1, the record format),
    ``kind`` ("info"), ``file`` (the path as given; None for bytes),
    ``protected``, ``level``, ``revision``, ``cipher``, ``key_length``,
    ``allowed``, ``metadata_encrypted``, ``opened``, ``signed``, ``pages``,
    ``producer``, ``code``, ``reason_code`` and ``reason``. Two more keys keep
    what earlier versions of this function returned: ``encrypted``, the same
    as ``protected``, and ``pdf_version``, the header's version ("1.7"),
    which earlier versions called ``version``.

    A protected document that does not open without a password is described
    as far as its protection when no ``password`` is given: ``opened`` is
    False, ``reason_code`` "password_required". A ``password`` that does not
    open it raises PasswordRequiredError, and a document that cannot be read
    at all (missing, not a PDF, damaged) raises LockError (a subclass for
    the common causes).
    """
    if isinstance(path_or_bytes, (bytes, bytearray, memoryview)):
        path = None
        facts = _engine.bytes_info(bytes(path_or_bytes), password or "")
    else:
        path = os.fspath(path_or_bytes)
        facts = _engine.file_info(path, password or "")
    described = facts["opened"] or (facts["protected"] and not password)
    if not described:
        raise error_for(facts["reason_code"], facts["reason"], path)
    record = {"version": JSON_FORMAT_VERSION, "kind": "info", "file": path}
    record.update(facts)
    record["encrypted"] = facts["protected"]
    return record
