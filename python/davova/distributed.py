"""Lock many PDF files on a Dask cluster.

    from davova.distributed import lock_many
    report = lock_many(["archive/"], "locked/", user="u", owner="o")
    print(report.locked, report.skipped, report.failed)

Inputs are files, folders (their PDF files, subfolders included, recreated
under the output folder) or manifests ("@list.txt", one path a line). Every
worker must see the inputs and the output folder at the same paths (a shared
file system); "file://" URLs name local paths. Other URLs go through fsspec
("s3://bucket/archive/" where its driver, s3fs, is installed): each file is
read whole, locked in memory and written at once, or under a temporary name
and then moved where the store has no atomic put. Outputs whose names would
replace another output or an input are refused centrally, before any work
is sent out. Each chunk of files is one Dask task that locks in-process on
whichever worker runs it. A task lost with its worker is run again; outputs
that exist already are skipped (the default), so that a re-run, or a second
call after an interruption, resumes where the first stopped. Every input
gets exactly one final record in "davova-report.ndjson" in the output
folder, in the command line's JSON format, written as it finishes.

Command line: python3 -m davova.distributed --scheduler tcp://HOST:8786
--output DIR --user U IN...  (python3 -m davova.distributed --help).
"""

import argparse
import itertools
import json
import os
import sys
import tempfile
from dataclasses import dataclass

from davova import _engine
from davova._chunk import failed, lock_chunk
from davova._location import (
    canonical,
    filesystem,
    has_atomic_put,
    is_temporary,
    is_url,
    join,
    local_path,
    parent,
)
from davova._options import LEVELS, PERMISSIONS, request

REPORT_NAME = "davova-report.ndjson"
# Chunks sent out at a time, per worker thread (and at least): enough to
# keep every worker busy, few enough that a run of millions of files does
# not hold millions of futures.
IN_FLIGHT_PER_THREAD = 4
IN_FLIGHT_AT_LEAST = 16


def _open(location, mode):
    if is_url(location):
        fs, path = filesystem(location)
        return fs.open(path, mode, encoding="utf-8")
    return open(local_path(location), mode, encoding="utf-8")


@dataclass(frozen=True)
class Report:
    """What lock_many did: the counts, and the NDJSON report at ``path`` with
    one record per input (the command line's JSON records), which
    ``records()`` and ``failures()`` read back. Besides the command line's
    reason codes, a failed record may say "task_failed": its chunk failed on
    every try, and "reason" holds the error."""

    path: str
    locked: int = 0
    skipped: int = 0
    failed: int = 0

    @property
    def total(self):
        return self.locked + self.skipped + self.failed

    def records(self):
        """The records of the report, in the order they finished."""
        with _open(self.path, "r") as report:
            for line in report:
                yield json.loads(line)

    def failures(self):
        """The records of the inputs that were not locked."""
        return (r for r in self.records() if r["status"] == "failed")


def _is_pdf_name(name):
    return name.lower().endswith(".pdf") and not is_temporary(name)


def _manifest_lines(location):
    with _open(location, "r") as manifest:
        for line in manifest:
            line = line.rstrip("\n")
            if line.strip():
                yield line


def _walk_url(fs, folder):
    """(folder, PDF file names) for a folder and its subfolders, in order."""
    entries = sorted(fs.ls(folder, detail=True), key=lambda e: e["name"])
    names = [e["name"].rstrip("/").rsplit("/", 1)[-1] for e in entries
             if e["type"] != "directory"]
    yield folder, sorted(filter(_is_pdf_name, names))
    for entry in entries:
        if entry["type"] == "directory":
            yield from _walk_url(fs, entry["name"].rstrip("/"))


def _walk(item):
    """(folder, PDF file names, folder relative to item) below a folder, or
    nothing when item is no folder."""
    if is_url(item):
        fs, path = filesystem(item)
        if fs.isdir(path):
            path = path.rstrip("/")
            for folder, names in _walk_url(fs, path):
                yield fs.unstrip_protocol(folder), names, folder[len(path):].strip("/")
        return
    if os.path.isdir(item):
        for folder, subfolders, names in os.walk(item):
            subfolders.sort()
            yield folder, sorted(filter(_is_pdf_name, names)), os.path.relpath(folder, item)


def plan(inputs, output):
    """(source, output) pairs for the inputs, in a stable order, as folders
    and manifests are walked."""
    for item in inputs:
        item = os.fspath(item)
        if item.startswith("@"):
            yield from plan(_manifest_lines(item[1:]), output)
            continue
        item = canonical(item) if is_url(item) else local_path(item)
        is_folder = False
        for folder, names, relative in _walk(item):
            is_folder = True
            target = join(output, relative)
            for name in names:
                source = join(folder, name) if is_url(folder) else os.path.join(folder, name)
                yield source, _engine.output_path_for(target, source)
        if not is_folder:
            yield item, _engine.output_path_for(output, item)


def remove_stale_temporaries(output):
    """Removes the temporary files a killed writer left in the output tree;
    nothing else writes there while the run starts."""
    if is_url(output):
        fs, path = filesystem(output)
        if has_atomic_put(fs) or not fs.exists(path):
            return
        for found in fs.find(path):
            if is_temporary(found.rsplit("/", 1)[-1]):
                fs.rm(found)
        return
    for folder, _, names in os.walk(output):
        for name in filter(is_temporary, names):
            try:
                os.unlink(os.path.join(folder, name))
            except FileNotFoundError:
                pass


def _make_folder(location):
    if is_url(location):
        fs, path = filesystem(location)
        fs.makedirs(path, exist_ok=True)
    else:
        os.makedirs(location or ".", exist_ok=True)


class _Progress:
    """A one-line counter on a terminal; silent elsewhere."""

    def __init__(self, total, stream):
        self.total = total
        self.done = 0
        self.stream = stream if stream is not None and stream.isatty() else None

    def advance(self, count):
        self.done += count
        if self.stream:
            width = 30
            filled = width * self.done // max(self.total, 1)
            self.stream.write(f"\r[{'#' * filled}{'.' * (width - filled)}] "
                              f"{self.done}/{self.total} files")
            self.stream.flush()

    def close(self):
        if self.stream:
            self.stream.write("\n")


class _ReportWriter:
    """Writes each final record as it comes and keeps only the counts."""

    def __init__(self, path, bar):
        self.path = path
        self.bar = bar
        self.counts = {"locked": 0, "skipped": 0, "failed": 0}
        self.stream = _open(path, "w")

    def write(self, rec):
        self.stream.write(json.dumps(rec, ensure_ascii=False) + "\n")
        self.stream.flush()
        self.counts[rec["status"]] += 1
        self.bar.advance(1)

    def close(self):
        self.stream.close()
        self.bar.close()


def _chunks(pairs, size):
    pairs = iter(pairs)
    while chunk := list(itertools.islice(pairs, size)):
        yield chunk


def _run(client, chunks, options, retries, on_record):
    """Sends the chunks out, a bounded number at a time, and hands each
    input's record to on_record as its chunk finishes."""
    from distributed import as_completed

    threads = sum(client.nthreads().values())
    in_flight = max(IN_FLIGHT_AT_LEAST, IN_FLIGHT_PER_THREAD * threads)
    pending = {}
    finished = as_completed()

    def send_next():
        chunk = next(chunks, None)
        if chunk is not None:
            future = client.submit(lock_chunk, chunk, options, retries=retries, pure=False)
            pending[future.key] = chunk
            finished.add(future)

    for _ in range(in_flight):
        send_next()
    for future in finished:
        chunk = pending.pop(future.key)
        try:
            records = future.result()
        except Exception as error:  # the task failed on every try
            detail = f"{type(error).__name__}: {error}"
            records = [failed(source, "task_failed", detail) for source, _ in chunk]
        for rec in records:
            on_record(rec)
        send_next()


def _write_pair(spool, pair):
    spool.write(json.dumps(pair, ensure_ascii=False) + "\n")


def _read_pairs(spool):
    spool.seek(0)
    return (json.loads(line) for line in spool)


def _unclashed(pairs, clashes, report):
    """The pairs whose outputs clash with nothing, their folders made; a
    clash goes straight into the report."""
    made = None
    for source, target in pairs:
        clash = clashes.check(source, target)
        if clash is not None:
            report.write(failed(source, "output_clash", clash))
            continue
        folder = parent(target) if is_url(target) else os.path.dirname(target)
        if folder != made:
            _make_folder(folder)
            made = folder
        yield source, target


def lock_many(inputs, output, *, client=None, chunk_size=50, retries=2, progress=None,
              **options):
    """Lock every input into the output folder on a Dask cluster; a Report.

    ``inputs`` are files, folders or "@manifest" files, as local paths or
    fsspec URLs; ``output`` is a folder or a URL. ``client``: a
    distributed.Client; None starts a local cluster for the call.
    ``options`` are davova.lock's (user, owner, level, allow, allow_signed,
    skip_existing, which defaults to True here). ``progress``: the stream
    for the progress bar (sys.stderr when None; shown only on a terminal).

    Records go to the report as they finish and are not kept. What stays
    in memory grows with the number of inputs only in the clash check,
    which must see every source before the first output and every output
    name before the last (about 450 bytes a file), and which is released before
    the work is sent out; the walked inputs wait in temporary files, and a
    few chunks per worker thread are out at a time.
    """
    options.setdefault("skip_existing", True)
    request(options.get("user"), options.get("owner"), options.get("level", "aes-256"),
            options.get("allow", ()), options.get("allow_signed", False))
    output = os.fspath(output)
    output = canonical(output) if is_url(output) else local_path(output)
    _make_folder(output)
    remove_stale_temporaries(output)
    # The inputs are walked once into a temporary file, while the clash
    # check learns every source; then every output is checked, in order,
    # and the pairs to lock go to a second file before any is sent out.
    clashes = _engine.ClashCheck()
    total = 0
    with tempfile.TemporaryFile("w+", encoding="utf-8") as planned, \
            tempfile.TemporaryFile("w+", encoding="utf-8") as todo:
        for pair in plan(inputs, output):
            clashes.add_source(pair[0])
            _write_pair(planned, pair)
            total += 1
        report = _ReportWriter(join(output, REPORT_NAME) if is_url(output)
                               else os.path.join(output, REPORT_NAME),
                               _Progress(total, sys.stderr if progress is None else progress))
        try:
            for pair in _unclashed(_read_pairs(planned), clashes, report):
                _write_pair(todo, pair)
            del clashes  # what grew with the input count goes before the work starts
            chunks = _chunks(_read_pairs(todo), chunk_size)
            first = next(chunks, None)
            if first is not None:
                _run_on(client, itertools.chain([first], chunks), options, retries, report.write)
        finally:
            report.close()
    return Report(report.path, **report.counts)


def _run_on(client, chunks, options, retries, on_record):
    if client is not None:
        _run(client, chunks, options, retries, on_record)
        return
    from distributed import Client, LocalCluster
    with LocalCluster(threads_per_worker=1, dashboard_address=None) as cluster, \
            Client(cluster) as own:
        _run(own, chunks, options, retries, on_record)


def _arguments(argv):
    parser = argparse.ArgumentParser(
        prog="python3 -m davova.distributed",
        description="Lock PDF files on a Dask cluster; writes davova-report.ndjson "
                    "in the output folder.")
    parser.add_argument("inputs", nargs="+", metavar="IN",
                        help="a PDF file, a folder (with -r) or @manifest (one path a line)")
    parser.add_argument("--scheduler", help="the scheduler's address (default: a local cluster)")
    parser.add_argument("--output", "-o", required=True, help="the output folder")
    parser.add_argument("-r", "--recursive", action="store_true",
                        help="lock the PDF files in folders, subfolders included")
    parser.add_argument("--user", help="the password that opens the files")
    parser.add_argument("--owner", help="the password that lifts the restrictions")
    parser.add_argument("--level", default="aes-256", choices=list(LEVELS))
    parser.add_argument("--allow", action="append", default=[], choices=list(PERMISSIONS),
                        help="what readers may do (repeatable)")
    parser.add_argument("--allow-signed", action="store_true",
                        help="lock digitally signed files too (their signatures then fail)")
    parser.add_argument("--no-skip-existing", action="store_true",
                        help="replace outputs that exist already")
    parser.add_argument("--chunk-size", type=int, default=50)
    parser.add_argument("--retries", type=int, default=2)
    return parser.parse_args(argv)


def _folder_without_r(args):
    """The first input that is a folder when -r was not given, or None."""
    if args.recursive:
        return None
    return next((item for item in args.inputs
                 if not item.startswith("@") and any(_walk(local_path(item)))), None)


def main(argv=None):
    """Exit status: 0 every file locked or skipped, 1 some failed, 2 usage."""
    args = _arguments(argv)
    client = None
    try:
        folder = _folder_without_r(args)
        if folder is not None:
            print(f"davova.distributed: {folder}: is a folder (give -r to lock the PDF files "
                  "in it)", file=sys.stderr)
            return 2
        if args.scheduler:
            from distributed import Client
            client = Client(args.scheduler)
        report = lock_many(args.inputs, args.output, client=client, chunk_size=args.chunk_size,
                           retries=args.retries, user=args.user, owner=args.owner,
                           level=args.level, allow=tuple(args.allow),
                           allow_signed=args.allow_signed,
                           skip_existing=not args.no_skip_existing)
    except ValueError as error:
        print(f"davova.distributed: {error}", file=sys.stderr)
        return 2
    finally:
        if client is not None:
            client.close()
    total = report.total
    print(f"locked {report.locked}, skipped {report.skipped}, failed {report.failed} of {total} "
          f"file{'' if total == 1 else 's'}; report: {report.path}", file=sys.stderr)
    return 1 if report.failed else 0


if __name__ == "__main__":
    sys.exit(main())
