"""lock_many with fsspec URLs, and with a chunk that fails on every try.

fsspec's memory:// file system lives in one process, so these tests use a
Dask client with its workers as threads of this process (processes=False):
the workers and the caller see the same memory file system, as workers on a
real cluster see the same object store.
"""

import json
import uuid

import pytest

from conftest import SAMPLE, qpdf_opens

distributed = pytest.importorskip("distributed")
fsspec = pytest.importorskip("fsspec")
from davova import _chunk, _engine, _location, distributed as davova_distributed  # noqa: E402
from davova.distributed import REPORT_NAME, lock_many, main  # noqa: E402


@pytest.fixture
def memory():
    """A fresh folder in the memory file system, as a URL; removed after."""
    fs = fsspec.filesystem("memory")
    root = f"/davova-{uuid.uuid4().hex}"
    fs.makedirs(root)
    yield fs, f"memory://{root}"
    fs.rm(root, recursive=True)


def memory_tree(fs, url, names):
    """Copies of the sample at the given names below url; a .txt.pdf gets text."""
    root = url[len("memory://"):]
    for name in names:
        fs.pipe_file(f"{root}/{name}",
                     b"not a PDF\n" if name.endswith(".txt.pdf") else SAMPLE.read_bytes())


def opens_locked(fs, url, tmp_path, password):
    copy = tmp_path / f"check-{uuid.uuid4().hex}.pdf"
    copy.write_bytes(fs.cat_file(url))
    return qpdf_opens(copy, password)


@pytest.mark.parametrize("atomic_put", [False, True])
def test_memory_urls_in_and_out(tmp_path, client, memory, monkeypatch, atomic_put):
    # Without an atomic put the result is written under a temporary name and
    # moved, and a run starts by removing what a killed writer left; with
    # one (object stores) it is put at its name at once.
    fs, root = memory
    if atomic_put:
        monkeypatch.setattr(_location, "ATOMIC_PUT_PROTOCOLS", frozenset({"memory"}))
    else:
        fs.pipe_file(f"{root[9:]}/out/sub/.davova-1-dead.tmp", b"left by a killed writer")
    memory_tree(fs, f"{root}/in", ["a.pdf", "sub/b.pdf", "bad.txt.pdf"])
    fs.pipe_file(f"{root[9:]}/in/notes.txt", b"not an input")
    out = f"{root}/out"
    report = lock_many([f"{root}/in"], out, client=client, chunk_size=2, user="u")
    assert (report.locked, report.skipped, report.failed) == (2, 0, 1)
    canonical = fs.unstrip_protocol(root[9:])
    assert report.path == f"{canonical}/out/{REPORT_NAME}"
    assert sorted(fs.find(out)) == sorted(f"{root[9:]}/out/{name}" for name in (
        "a-Locked.pdf", "sub/b-Locked.pdf", REPORT_NAME))
    for name in ("a-Locked.pdf", "sub/b-Locked.pdf"):
        assert opens_locked(fs, f"{out}/{name}", tmp_path, "u")
    records = {r["file"]: r for r in report.records()}
    assert {f: (r["status"], r["reason_code"], r["output"]) for f, r in records.items()} == {
        f"{canonical}/in/a.pdf": ("locked", None, f"{canonical}/out/a-Locked.pdf"),
        f"{canonical}/in/sub/b.pdf": ("locked", None, f"{canonical}/out/sub/b-Locked.pdf"),
        f"{canonical}/in/bad.txt.pdf": ("failed", "not_pdf", None),
    }
    assert records[f"{canonical}/in/a.pdf"]["pages"] == 1

    again = lock_many([f"{root}/in/a.pdf"], out, client=client, user="u")
    assert [(r["status"], r["reason"]) for r in again.records()] == [
        ("skipped", f"its output {canonical}/out/a-Locked.pdf exists")]


def test_local_and_memory_mixed(tmp_path, client, memory):
    fs, root = memory
    memory_tree(fs, f"{root}/in", ["m.pdf"])
    local = tmp_path / "l.pdf"
    local.write_bytes(SAMPLE.read_bytes())
    fs.pipe_file(f"{root[9:]}/list.txt", f"{root}/in/m.pdf\n{local}\n".encode())
    # A manifest in the memory file system, locked into a local folder...
    report = lock_many([f"@{root}/list.txt"], tmp_path / "out", client=client, owner="o")
    assert report.locked == 2
    assert qpdf_opens(tmp_path / "out" / "m-Locked.pdf", "o")
    assert qpdf_opens(tmp_path / "out" / "l-Locked.pdf", "o")
    # ... and a local file into a memory folder.
    report = lock_many([local], f"{root}/out", client=client, owner="o")
    assert report.locked == 1
    assert opens_locked(fs, f"{root}/out/l-Locked.pdf", tmp_path, "o")


def test_url_clashes_are_refused_centrally(client, memory):
    fs, root = memory
    memory_tree(fs, f"{root}/in", ["one/x.pdf", "two/x.pdf"])
    # Two spellings of memory URLs; the outputs still clash.
    path = root[len("memory://"):]
    report = lock_many([f"memory://{path}/in/one/x.pdf", f"memory://{path}/in/two/x.pdf"],
                       f"memory://{path}/out", client=client, user="u")
    canonical = fs.unstrip_protocol(path)
    records = {r["file"]: r for r in report.records()}
    clash = records[f"{canonical}/in/two/x.pdf"]
    assert (clash["status"], clash["reason_code"]) == ("failed", "output_clash")
    assert f"{canonical}/in/one/x.pdf" in clash["reason"]
    assert records[f"{canonical}/in/one/x.pdf"]["status"] == "locked"


@pytest.mark.parametrize("inputs, output", [
    (["nosuch://bucket/a.pdf"], None),
    ([str(SAMPLE)], "nosuch://bucket/out"),
])
def test_a_url_without_a_driver_is_a_clear_error(tmp_path, client, capsys, inputs, output):
    output = output or str(tmp_path / "out")
    with pytest.raises(ValueError, match=r"nosuch://bucket/.*: no fsspec driver for nosuch://"):
        lock_many(inputs, output, client=client, user="u")
    assert main(["--scheduler", client.scheduler.address, "--output", output, "--user", "u"]
                + inputs) == 2
    assert "no fsspec driver for nosuch://" in capsys.readouterr().err


POISON_TRIES = []


def poisoned_chunk(pairs, options):
    """lock_chunk, but a chunk holding poison.pdf raises before it writes."""
    if any(source.endswith("poison.pdf") for source, _ in pairs):
        POISON_TRIES.append(len(pairs))
        raise RuntimeError("injected")
    return _chunk.lock_chunk(pairs, options)


def test_a_chunk_that_fails_on_every_try(tmp_path, client, monkeypatch):
    source = tmp_path / "in"
    source.mkdir()
    for name in ("a.pdf", "b.pdf", "c.pdf", "poison.pdf", "z.pdf"):
        (source / name).write_bytes(SAMPLE.read_bytes())
    POISON_TRIES.clear()
    # The workers are threads of this process, so they find the task's
    # function here; one chunk out at a time shows that a failed chunk does
    # not stop the ones after it from being sent.
    monkeypatch.setattr(davova_distributed, "lock_chunk", poisoned_chunk)
    monkeypatch.setattr(davova_distributed, "IN_FLIGHT_AT_LEAST", 1)
    monkeypatch.setattr(davova_distributed, "IN_FLIGHT_PER_THREAD", 0)
    report = lock_many([source], tmp_path / "out", client=client, chunk_size=2, retries=2,
                       user="u")
    assert POISON_TRIES == [2, 2, 2]  # the first try and two retries
    with open(tmp_path / "out" / REPORT_NAME, encoding="utf-8") as lines:
        records = [json.loads(line) for line in lines]
    assert sorted(r["file"].rsplit("/", 1)[1] for r in records) == [
        "a.pdf", "b.pdf", "c.pdf", "poison.pdf", "z.pdf"]
    by_name = {r["file"].rsplit("/", 1)[1]: r for r in records}
    for name in ("c.pdf", "poison.pdf"):  # the failed chunk
        rec = by_name[name]
        assert (rec["status"], rec["reason_code"], rec["output"]) == (
            "failed", "task_failed", None)
        assert rec["reason"] == f"{_engine.FAILURE_TEXTS['task_failed']}: RuntimeError: injected"
    assert [by_name[n]["status"] for n in ("a.pdf", "b.pdf", "z.pdf")] == ["locked"] * 3
    assert (report.locked, report.failed) == (3, 2)
    assert not (tmp_path / "out" / "c-Locked.pdf").exists()
