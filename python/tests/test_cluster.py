"""A real Dask cluster on 127.0.0.1: a scheduler and two workers without a
nanny (so that SIGKILL really ends one), 1,000 copies of the shared corpus
in different folders, one worker killed mid-run. Every process the test
starts is stopped, and the whole test is bounded in time."""

import csv
import json
import os
import shutil
import signal
import subprocess
import threading
import time
from concurrent.futures import ThreadPoolExecutor

import pytest

from conftest import CORPUS, qpdf_opens

distributed = pytest.importorskip("distributed")
from davova.distributed import REPORT_NAME, lock_many  # noqa: E402

FILES = 1000
# The corpus's largest file (10 MB, 513 pages) would make the tree several
# times slower to lock without showing anything the others do not.
LARGEST_KEPT = 2_000_000
REFUSAL_CODES = {
    "refuse_password": {"password_required"},
    "refuse_encrypted": {"encrypted"},
    "refuse_damaged": {"damaged", "not_pdf"},
}
DEADLINE = 240
# The manifest lists afl-small.pdf (three sound objects and a trailer, with
# neither a cross-reference table nor startxref) as refused; the locker now
# rebuilds its table from the objects and locks it, as the acceptance run
# does too.
MANIFEST_CORRECTIONS = {"afl-small.pdf": "tolerate_damage"}


def corpus_rows():
    manifest = CORPUS / "corpus.tsv"
    if not manifest.exists():
        pytest.skip("the shared corpus is not there")
    with open(manifest, encoding="utf-8") as rows:
        return [row for row in csv.DictReader(rows, delimiter="\t")
                if (CORPUS / row["file"]).stat().st_size <= LARGEST_KEPT]


def make_tree(root):
    """FILES copies of the corpus files, a folder per pass; the expected
    outcome of each copy by its path."""
    rows = corpus_rows()
    expected = {}
    folder_number = 0
    while len(expected) < FILES:
        folder = root / f"box{folder_number:02d}" / ("inner" if folder_number % 2 else "")
        folder.mkdir(parents=True, exist_ok=True)
        for row in rows[:FILES - len(expected)]:
            path = folder / row["file"]
            shutil.copyfile(CORPUS / row["file"], path)
            expected[str(path)] = MANIFEST_CORRECTIONS.get(row["file"], row["expected"])
        folder_number += 1
    return expected


class Processes:
    """The processes a test starts, each ended by its own id at the end."""

    def __init__(self, env, logs):
        self.env = env
        self.logs = logs
        self.started = []

    def start(self, name, args):
        log = open(self.logs / f"{name}.log", "w")
        process = subprocess.Popen(args, env=self.env, stdout=log, stderr=subprocess.STDOUT)
        self.started.append((process, log))
        return process

    def stop_all(self):
        for process, _ in self.started:
            if process.poll() is None:
                process.terminate()
        for process, log in self.started:
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
            log.close()


def wait_for(condition, seconds, what):
    end = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > end:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(0.1)


def report_lines(path):
    if not path.exists():
        return []
    with open(path, encoding="utf-8") as report:
        return [line for line in report if line.endswith("\n")]


@pytest.fixture
def cluster(tmp_path):
    # The workers find the package as this process does (PYTHONPATH).
    env = dict(os.environ)
    logs = tmp_path / "logs"
    logs.mkdir()
    processes = Processes(env, logs)
    scheduler_file = tmp_path / "scheduler.json"
    try:
        processes.start("scheduler", [
            "/usr/bin/python3", "/usr/bin/dask-scheduler", "--host", "127.0.0.1",
            "--port", "0", "--no-dashboard", "--scheduler-file", str(scheduler_file)])
        wait_for(scheduler_file.exists, 60, "the scheduler")
        workers = [processes.start(f"worker{i}", [
            "/usr/bin/python3", "/usr/bin/dask-worker", "--no-nanny",
            "--nthreads", "1", "--host", "127.0.0.1", "--no-dashboard", "--name", f"w{i}",
            "--scheduler-file", str(scheduler_file)]) for i in range(2)]
        with distributed.Client(scheduler_file=str(scheduler_file), timeout=60) as client:
            client.wait_for_workers(2, timeout=60)
            yield client, workers
    finally:
        processes.stop_all()


def test_a_worker_killed_mid_run(tmp_path, cluster):
    client, workers = cluster
    expected = make_tree(tmp_path / "in")
    output = tmp_path / "out"
    report_path = output / REPORT_NAME
    outcome = {}

    def run():
        try:
            outcome["report"] = lock_many([tmp_path / "in"], output, client=client,
                                          chunk_size=10, user="u", owner="o")
        except BaseException as error:  # shown by the assertion below
            outcome["error"] = error

    runner = threading.Thread(target=run, daemon=True)
    started = time.monotonic()
    runner.start()
    wait_for(lambda: len(report_lines(report_path)) >= FILES // 4 or not runner.is_alive(),
             DEADLINE, "a quarter of the records")
    victim = workers[0]
    os.kill(victim.pid, signal.SIGKILL)
    victim.wait(timeout=10)
    runner.join(timeout=max(1, DEADLINE - (time.monotonic() - started)))
    assert not runner.is_alive(), "lock_many did not finish in time"
    assert "error" not in outcome, outcome.get("error")
    assert victim.returncode == -signal.SIGKILL

    records = [json.loads(line) for line in report_lines(report_path)]
    # One final record per input.
    assert sorted(r["file"] for r in records) == sorted(expected)
    by_file = {r["file"]: r for r in records}
    to_open = []
    for path, want in expected.items():
        rec = by_file[path]
        if want in REFUSAL_CODES:
            assert rec["status"] == "failed" and rec["reason_code"] in REFUSAL_CODES[want], rec
            assert rec["reason"], rec
        elif want in ("lock_ok", "tolerate_damage"):
            # Locked once: by this run, or by a chunk lost with its worker,
            # whose output the re-run found.
            assert rec["status"] == "locked" or (
                rec["status"] == "skipped" and rec["reason"].endswith(" exists")), rec
            to_open.append(rec["output"])
    # Nothing else was written, and no temporary file is left.
    written = {str(p) for p in output.rglob("*") if p.is_file()}
    outputs = {r["output"] for r in records if r["status"] in ("locked", "skipped")}
    assert written == outputs | {str(report_path)}
    assert not [p for p in written if os.path.basename(p).startswith(".davova-")]
    with ThreadPoolExecutor(max_workers=2) as pool:
        unopened = [p for p, ok in zip(to_open, pool.map(lambda p: qpdf_opens(p, "u"), to_open))
                    if not ok]
    assert unopened == []
