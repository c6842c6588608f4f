"""Where a distributed run reads and writes: local paths (and file:// URLs)
on the engine's own atomic path, any other URL through fsspec."""

import os
import re
import uuid
from urllib.parse import unquote, urlparse

TEMPORARY_PREFIX = ".davova-"
# A URL names its protocol, or a chain of them ("simplecache::s3://...").
_URL = re.compile(r"^[A-Za-z][A-Za-z0-9+.-]+(://|::)")
# Stores whose put shows an object whole or not at all; on every other
# store a result is written under a temporary name and moved into place.
ATOMIC_PUT_PROTOCOLS = frozenset({"s3", "s3a", "gs", "gcs", "abfs", "abfss", "az"})


def is_url(text):
    """True for a URL that fsspec opens (file:// URLs count as local paths)."""
    return bool(_URL.match(text)) and urlparse(text).scheme != "file"


def local_path(text):
    """A file:// URL as a local path; anything else unchanged."""
    parsed = urlparse(text)
    return unquote(parsed.path) if parsed.scheme == "file" else text


def filesystem(url):
    """The fsspec file system and path of a URL; ValueError naming the URL
    when no fsspec driver for its protocol is installed."""
    try:
        from fsspec.core import url_to_fs
    except ImportError as error:
        raise ValueError(f"{url}: URLs need fsspec (Debian: python3-fsspec)") from error
    try:
        return url_to_fs(url)
    except (ImportError, ValueError) as error:
        protocol = url.split(":", 1)[0]
        raise ValueError(f"{url}: no fsspec driver for {protocol}:// is installed ({error})") \
            from error


def canonical(url):
    """One spelling for each file a URL names, so that clash checks compare
    like with like."""
    fs, path = filesystem(url)
    return fs.unstrip_protocol(path)


def join(folder, relative):
    """A subfolder of a local folder or of a URL."""
    if not relative or relative == os.curdir:
        return folder
    if is_url(folder):
        return folder.rstrip("/") + "/" + relative.replace(os.sep, "/")
    return os.path.normpath(os.path.join(folder, relative))


def _protocols(fs):
    return {fs.protocol} if isinstance(fs.protocol, str) else set(fs.protocol)


def has_atomic_put(fs):
    return bool(_protocols(fs) & ATOMIC_PUT_PROTOCOLS)


def parent(path):
    return path.rstrip("/").rsplit("/", 1)[0] if "/" in path.rstrip("/") else ""


def put(fs, path, data):
    """Writes data at path so that no reader sees a part of it."""
    if has_atomic_put(fs):
        fs.pipe_file(path, data)
        return
    temporary = f"{parent(path)}/{TEMPORARY_PREFIX}{os.getpid()}-{uuid.uuid4().hex}.tmp"
    fs.pipe_file(temporary, data)
    try:
        fs.mv(temporary, path)
    except BaseException:
        try:
            fs.rm(temporary)
        except OSError:
            pass  # the next run removes it
        raise


def is_temporary(name):
    return name.startswith(TEMPORARY_PREFIX) and name.endswith(".tmp")
