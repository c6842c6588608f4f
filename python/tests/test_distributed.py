"""davova.distributed.lock_many on an in-process Dask cluster, and its
command line."""

import json
import os
import shutil

import pytest

from conftest import SAMPLE, qpdf_opens

distributed = pytest.importorskip("distributed")
from davova.distributed import REPORT_NAME, lock_many, main  # noqa: E402


def tree(root, names):
    """Copies of the sample at the given relative paths; a name ending in
    .txt gets text instead."""
    for name in names:
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        if name.endswith(".txt.pdf"):
            path.write_text("not a PDF\n")
        else:
            shutil.copyfile(SAMPLE, path)
    return root


def report_lines(output):
    with open(output / REPORT_NAME, encoding="utf-8") as report:
        return [json.loads(line) for line in report]


def files_in(folder):
    return sorted(str(p.relative_to(folder)) for p in folder.rglob("*") if p.is_file())


def test_folders_are_recreated_and_every_input_has_one_record(tmp_path, client):
    source = tree(tmp_path / "in", ["a.pdf", "sub/b.pdf", "sub/deeper/c.PDF", "bad.txt.pdf",
                                    "notes.txt"])
    (tmp_path / "in" / "notes.txt").write_text("not a PDF input")
    output = tmp_path / "out"
    report = lock_many([source], output, client=client, chunk_size=2, user="u")
    assert (report.locked, report.skipped, report.failed) == (3, 0, 1)
    assert files_in(output) == sorted([REPORT_NAME, "a-Locked.pdf", "sub/b-Locked.pdf",
                                       "sub/deeper/c-Locked.pdf"])
    for name in ("a-Locked.pdf", "sub/b-Locked.pdf", "sub/deeper/c-Locked.pdf"):
        assert qpdf_opens(output / name, "u")
    lines = report_lines(output)
    assert lines == list(report.records())
    assert len(lines) == report.total == 4
    failed = [r for r in lines if r["status"] == "failed"]
    assert [(r["reason_code"], r["status_text"]) for r in failed] == [("not_pdf", "Failed!")]
    assert list(report.failures()) == failed


def test_a_second_run_skips_what_the_first_locked(tmp_path, client):
    source = tree(tmp_path / "in", ["a.pdf", "b.pdf"])
    output = tmp_path / "out"
    lock_many([source / "a.pdf"], output, client=client, user="u")
    before = (output / "a-Locked.pdf").read_bytes()
    report = lock_many([source], output, client=client, user="u")
    records = list(report.records())
    assert {r["file"].rsplit("/", 1)[1]: (r["status"], r["status_text"])
            for r in records} == {"a.pdf": ("skipped", "Skipped:"),
                                  "b.pdf": ("locked", "Locked!")}
    skipped = records[0] if records[0]["status"] == "skipped" else records[1]
    assert skipped["reason"] == f"its output {output / 'a-Locked.pdf'} exists"
    assert (output / "a-Locked.pdf").read_bytes() == before
    report = lock_many([source], output, client=client, user="u", skip_existing=False)
    assert report.locked == 2


def test_clashes_are_refused_before_anything_is_sent_out(tmp_path, client):
    source = tree(tmp_path / "in", ["one/x.pdf", "two/x.pdf"])
    output = tmp_path / "out"
    report = lock_many([source / "one" / "x.pdf", source / "two" / "x.pdf"], output,
                       client=client, user="u")
    by_file = {r["file"]: r for r in report.records()}
    assert [(by_file[str(source / name / "x.pdf")]["status"],
             by_file[str(source / name / "x.pdf")]["reason_code"]) for name in ("one", "two")] == [
        ("locked", None), ("failed", "output_clash")]
    assert str(source / "one" / "x.pdf") in by_file[str(source / "two" / "x.pdf")]["reason"]
    # The clash is decided before any chunk is sent out, so its record comes first.
    assert next(report.records())["reason_code"] == "output_clash"
    # An output folder that is an input folder would write over the inputs.
    into_itself = lock_many([source / "one"], source / "one", client=client, user="u")
    assert into_itself.locked == 1 and (source / "one" / "x.pdf").read_bytes() == SAMPLE.read_bytes()


def test_manifests_and_file_urls(tmp_path, client):
    source = tree(tmp_path / "in", ["a.pdf", "b.pdf"])
    manifest = tmp_path / "list.txt"
    manifest.write_text(f"{source / 'a.pdf'}\nfile://{source / 'b.pdf'}\n\n")
    report = lock_many([f"@{manifest}"], f"file://{tmp_path / 'out'}", client=client, owner="o")
    assert report.locked == 2
    with pytest.raises(ValueError):
        lock_many(["s3://bucket/a.pdf"], tmp_path / "out2", client=client, user="u")


def test_stale_temporary_files_are_removed_when_a_run_starts(tmp_path, client):
    source = tree(tmp_path / "in", ["a.pdf"])
    output = tmp_path / "out" / "sub"
    output.mkdir(parents=True)
    (output / ".davova-1234-abcd-0.tmp").write_bytes(b"half a file")
    (output / "keep.txt").write_text("mine")
    lock_many([source], tmp_path / "out", client=client, user="u")
    assert files_in(tmp_path / "out") == sorted([REPORT_NAME, "a-Locked.pdf", "sub/keep.txt"])


def test_options_are_checked_before_anything_runs(tmp_path, client):
    tree(tmp_path / "in", ["a.pdf"])
    with pytest.raises(ValueError):
        lock_many([tmp_path / "in"], tmp_path / "out", client=client)
    assert not (tmp_path / "out").exists()


@pytest.mark.parametrize("extra, status", [
    (["--user", "u"], 0),
    (["--user", "u", "--no-skip-existing", "--allow", "print"], 0),
    ([], 2),
    (["--user", "u", "--level", "des"], 2),
])
def test_command_line(tmp_path, client, capsys, extra, status):
    source = tree(tmp_path / "in", ["a.pdf"])
    argv = ["--scheduler", client.scheduler.address, "--output", str(tmp_path / "out"), "-r",
            str(source)] + extra
    if status == 2 and "--level" in extra:
        with pytest.raises(SystemExit) as exited:
            main(argv)
        assert exited.value.code == 2
        return
    assert main(argv) == status
    if status == 0:
        assert qpdf_opens(tmp_path / "out" / "a-Locked.pdf", "u")
        assert "locked 1, skipped 0, failed 0 of 1 file" in capsys.readouterr().err


def test_command_line_wants_r_for_folders(tmp_path, capsys):
    source = tree(tmp_path / "in", ["a.pdf"])
    assert main(["--output", str(tmp_path / "out"), "--user", "u", str(source)]) == 2
    assert "give -r" in capsys.readouterr().err
