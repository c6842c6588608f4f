"""Lock many PDF files on a Dask cluster.

    from davova.distributed import lock_many
    report = lock_many(["archive/"], "locked/", user="u", owner="o")
    print(report.locked, report.skipped, report.failed)

Inputs are files, folders (their PDF files, subfolders included, recreated
under the output folder) or manifests ("@list.txt", one path a line). Every
worker must see the inputs and the output folder at the same paths (a shared
file system); "file://" URLs name local paths. Outputs whose names would
replace another output or an input are refused centrally, before any work
is sent out. Each chunk of files is one Dask task that locks in-process on
whichever worker runs it. A task lost with its worker is run again; outputs
that exist already are skipped (the default), so that a re-run, or a second
call after an interruption, resumes where the first stopped. Every input
gets exactly one final record in "davova-report.ndjson" in the output
folder, in the command line's JSON format.

Command line: python3 -m davova.distributed --scheduler tcp://HOST:8786
--output DIR --user U IN...  (python3 -m davova.distributed --help).
"""

import argparse
import json
import os
import sys
from dataclasses import dataclass, field
from urllib.parse import unquote, urlparse

from davova import _engine
from davova._chunk import lock_chunk, record
from davova._options import LEVELS, PERMISSIONS, request

REPORT_NAME = "davova-report.ndjson"
TEMPORARY_PREFIX = ".davova-"


@dataclass
class Report:
    """What lock_many did: one record per input (the command line's JSON
    records), the counts, and where the NDJSON report was written. Besides
    the command line's reason codes, a failed record may say "task_failed"
    (its chunk failed on every try; the error is in "reason")."""

    records: list = field(default_factory=list)
    path: str = ""

    def _count(self, status):
        return sum(1 for r in self.records if r["status"] == status)

    @property
    def locked(self):
        return self._count("locked")

    @property
    def skipped(self):
        return self._count("skipped")

    @property
    def failed(self):
        return self._count("failed")


def local_path(path):
    """A path or file:// URL as a local path; ValueError for other schemes."""
    path = os.fspath(path)
    parsed = urlparse(path)
    if parsed.scheme == "file":
        return unquote(parsed.path)
    if parsed.scheme and len(parsed.scheme) > 1:
        raise ValueError(f"{path}: only local paths and file:// URLs are supported")
    return path


def _is_pdf_name(name):
    return name.lower().endswith(".pdf") and not name.startswith(TEMPORARY_PREFIX)


def plan(inputs, output):
    """(source, output) pairs for the inputs, in a stable order."""
    pairs = []
    for item in inputs:
        item = os.fspath(item)
        if item.startswith("@"):
            with open(local_path(item[1:]), encoding="utf-8") as manifest:
                listed = [line.rstrip("\n") for line in manifest if line.strip()]
            pairs.extend(plan(listed, output))
            continue
        path = local_path(item)
        if os.path.isdir(path):
            for folder, subfolders, names in os.walk(path):
                subfolders.sort()
                relative = os.path.relpath(folder, path)
                target = os.path.normpath(os.path.join(output, relative))
                for name in sorted(filter(_is_pdf_name, names)):
                    source = os.path.join(folder, name)
                    pairs.append((source, _engine.output_path_for(target, source)))
        else:
            pairs.append((path, _engine.output_path_for(output, path)))
    return pairs


def remove_stale_temporaries(output):
    """Removes the temporary files a killed writer left in the output tree;
    nothing else writes there while the run starts."""
    for folder, _, names in os.walk(output):
        for name in names:
            if name.startswith(TEMPORARY_PREFIX) and name.endswith(".tmp"):
                try:
                    os.unlink(os.path.join(folder, name))
                except FileNotFoundError:
                    pass


def _chunks(items, size):
    return [items[i:i + size] for i in range(0, len(items), size)]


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


def _run(client, todo, options, chunk_size, retries, on_record):
    """Sends the chunks out and hands each input's record to on_record as
    its chunk finishes."""
    from distributed import as_completed

    chunks = _chunks(todo, chunk_size)
    futures = client.map(lock_chunk, [[pair for _, pair in chunk] for chunk in chunks],
                         options=options, retries=retries, pure=False)
    by_key = {future.key: chunk for future, chunk in zip(futures, chunks)}
    for future in as_completed(futures):
        chunk = by_key[future.key]
        try:
            records = future.result()
        except Exception as error:  # the task failed on every try
            records = [record(source, "failed", None, None, "task_failed", str(error))
                       for _, (source, _) in chunk]
        for (index, _), rec in zip(chunk, records):
            on_record(index, rec)


def lock_many(inputs, output, *, client=None, chunk_size=50, retries=2, progress=None,
              **options):
    """Lock every input into the output folder on a Dask cluster; a Report.

    ``client``: a distributed.Client; None starts a local cluster for the
    call. ``options`` are davova.lock's (user, owner, level, allow,
    allow_signed, skip_existing, which defaults to True here). ``progress``:
    the stream for the progress bar (sys.stderr when None; shown only on a
    terminal).
    """
    options.setdefault("skip_existing", True)
    request(options.get("user"), options.get("owner"), options.get("level", "aes-256"),
            options.get("allow", ()), options.get("allow_signed", False))
    output = local_path(output)
    os.makedirs(output, exist_ok=True)
    remove_stale_temporaries(output)
    pairs = plan(inputs, output)
    clashes = _engine.output_clashes(pairs)
    records = [None] * len(pairs)
    todo = []
    for index, ((source, target), clash) in enumerate(zip(pairs, clashes)):
        if clash is not None:
            records[index] = record(source, "failed", None, None, "output_clash", clash)
        else:
            os.makedirs(os.path.dirname(target) or ".", exist_ok=True)
            todo.append((index, (source, target)))
    report_path = os.path.join(output, REPORT_NAME)
    bar = _Progress(len(pairs), sys.stderr if progress is None else progress)
    with open(report_path, "w", encoding="utf-8") as report:
        def on_record(index, rec):
            records[index] = rec
            report.write(json.dumps(rec, ensure_ascii=False) + "\n")
            report.flush()
            bar.advance(1)

        for index, rec in enumerate(records):
            if rec is not None:
                on_record(index, rec)
        if todo:
            own = client is None
            if own:
                from distributed import Client, LocalCluster
                cluster = LocalCluster(threads_per_worker=1, dashboard_address=None)
                client = Client(cluster)
            try:
                _run(client, todo, options, chunk_size, retries, on_record)
            finally:
                if own:
                    client.close()
                    cluster.close()
    bar.close()
    return Report(records, report_path)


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


def main(argv=None):
    """Exit status: 0 every file locked or skipped, 1 some failed, 2 usage."""
    args = _arguments(argv)
    for item in args.inputs:
        if not args.recursive and not item.startswith("@") and os.path.isdir(local_path(item)):
            print(f"davova.distributed: {item}: is a folder (give -r to lock the PDF files in it)",
                  file=sys.stderr)
            return 2
    client = None
    if args.scheduler:
        from distributed import Client
        client = Client(args.scheduler)
    try:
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
    total = len(report.records)
    print(f"locked {report.locked}, skipped {report.skipped}, failed {report.failed} of {total} "
          f"file{'' if total == 1 else 's'}; report: {report.path}", file=sys.stderr)
    return 1 if report.failed else 0


if __name__ == "__main__":
    sys.exit(main())
