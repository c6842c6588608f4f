"""davova.lock and davova.lock_bytes: the command line's rules through Python."""

import os
import shutil
import threading

import pytest

import davova
from conftest import (SAMPLE, corpus_file, pdf_bytes, pdf_naming, qpdf_encryption, qpdf_opens,
                      signed_pdf)


def files_in(folder):
    return sorted(str(p.relative_to(folder)) for p in folder.rglob("*"))


def put_source(tmp_path, kind):
    """The source file of a refusal case, by kind."""
    path = tmp_path / "in.pdf"
    if kind == "missing":
        return path
    if kind == "folder":
        path.mkdir()
    elif kind == "text":
        path.write_text("just some words, no PDF here\n")
    elif kind == "damaged":
        path.write_bytes(b"%PDF-1.4\n1 0 obj << /Type /Catalog")
    elif kind == "signed":
        path.write_bytes(signed_pdf())
    else:
        shutil.copyfile(corpus_file(kind), path)
    return path


# Files the command line refuses, with the word its JSON gives and the
# exception class Python raises. Nothing is written for any of them.
REFUSED = [
    ("missing", "not_found", davova.NotFoundError),
    ("folder", "is_folder", davova.NotFoundError),
    ("text", "not_pdf", davova.NotPDFError),
    ("damaged", "damaged", davova.NotPDFError),
    ("enc-r3-owner.pdf", "encrypted", davova.EncryptedError),
    ("enc-r6-user.pdf", "password_required", davova.PasswordRequiredError),
    ("signed", "signed", davova.SignedError),
]


@pytest.mark.parametrize("kind, code, error", REFUSED)
def test_refused_sources_raise_their_reason_and_write_nothing(tmp_path, kind, code, error):
    source = put_source(tmp_path, kind)
    before = files_in(tmp_path)
    with pytest.raises(error) as raised:
        davova.lock(source, os.path.join(tmp_path, "out", ""), user="u")
    assert raised.value.reason_code == code
    assert raised.value.path == str(source)
    assert str(source) in str(raised.value)
    assert files_in(tmp_path) == sorted(before + ["out"])


# Where lock(src, dst) writes, relative to the source's folder.
DESTINATIONS = [
    (None, "sample-Locked.pdf"),
    ("out/", "out/sample-Locked.pdf"),
    ("deep/er/", "deep/er/sample-Locked.pdf"),
    ("existing", "existing/sample-Locked.pdf"),
    ("named.pdf", "named.pdf"),
    ("no-extension", "no-extension"),
]


@pytest.mark.parametrize("dst, expected", DESTINATIONS)
def test_output_goes_where_dst_says(sample, dst, expected):
    folder = sample.parent
    (folder / "existing").mkdir()
    original = sample.read_bytes()
    result = davova.lock(sample, None if dst is None else os.path.join(folder, dst), user="u",
                         owner="o")
    assert result.locked and result.pages == 1
    assert os.path.samefile(result.output, folder / expected)
    assert qpdf_opens(folder / expected, "u")
    assert sample.read_bytes() == original
    assert not [name for name in files_in(folder) if ".davova-" in name]


def test_never_writes_over_its_source(sample):
    original = sample.read_bytes()
    for dst in (sample, sample.parent / "." / "sample.pdf"):
        with pytest.raises(davova.OutputClashError) as raised:
            davova.lock(sample, dst, user="u")
        assert raised.value.reason_code == "output_clash"
    assert sample.read_bytes() == original
    assert files_in(sample.parent) == ["sample.pdf"]


def test_output_that_cannot_be_written_is_a_write_error(sample):
    with pytest.raises(davova.WriteError) as raised:
        davova.lock(sample, sample.parent / "sample.pdf" / "x.pdf", user="u")
    assert raised.value.reason_code == "write_failed"


def test_skip_existing_leaves_an_existing_output_alone(sample):
    output = sample.parent / "sample-Locked.pdf"
    output.write_bytes(b"already here")
    result = davova.lock(sample, user="u", skip_existing=True)
    assert (result.status, result.pages) == ("skipped", None)
    assert output.read_bytes() == b"already here"
    assert davova.lock(sample, user="u").locked
    assert qpdf_opens(output, "u")


def test_signed_file_is_locked_when_allowed(tmp_path):
    source = put_source(tmp_path, "signed")
    result = davova.lock(source, user="u", allow_signed=True)
    assert qpdf_opens(result.output, "u")


# Options that make no sense are the caller's mistake, not the file's.
@pytest.mark.parametrize("options", [
    {},
    {"user": "", "owner": "  "},
    {"user": "u", "level": "aes-512"},
    {"user": "u", "level": 7},
    {"user": "u", "allow": ("print", "fly")},
])
def test_bad_options_raise_value_error_and_write_nothing(sample, options):
    with pytest.raises(ValueError):
        davova.lock(sample, **options)
    assert files_in(sample.parent) == ["sample.pdf"]


def test_password_a_level_cannot_store_is_refused(sample):
    with pytest.raises(davova.LockError) as raised:
        davova.lock(sample, user="密码", level="rc4-128")
    assert raised.value.reason_code == "password_not_encodable"
    assert files_in(sample.parent) == ["sample.pdf"]
    assert qpdf_opens(davova.lock(sample, user="密码").output, "密码")


# Each level as qpdf reports it, and permissions named in allow.
@pytest.mark.parametrize("level, shown", [
    ("rc4-40", "R = 2"),
    ("rc4-128", "R = 3"),
    ("aes-128", "R = 4"),
    ("aes-256-r5", "R = 5"),
    ("aes-256", "R = 6"),
    (4, "R = 6"),
])
def test_levels_are_what_qpdf_reads(sample, level, shown):
    result = davova.lock(sample, user="u", owner="o", level=level)
    assert shown in qpdf_encryption(result.output, "u")


@pytest.mark.parametrize("allow, allowed, refused", [
    ((), [], ["print low resolution", "extract for any purpose"]),
    (("print",), ["print low resolution"], ["print high resolution"]),
    (("print-high", "copy"), ["print high resolution", "extract for any purpose"],
     ["modify annotations"]),
    ("comment", ["modify annotations"], ["print low resolution"]),
])
def test_allow_sets_the_permissions(sample, allow, allowed, refused):
    shown = qpdf_encryption(davova.lock(sample, user="u", owner="o", allow=allow).output, "u")
    for name in allowed:
        assert f"{name}: allowed" in shown
    for name in refused:
        assert f"{name}: not allowed" in shown


def test_locked_bytes_open_in_qpdf(tmp_path):
    locked = davova.lock_bytes(SAMPLE.read_bytes(), user="u", owner="o", allow=["print"])
    path = tmp_path / "locked.pdf"
    path.write_bytes(locked)
    assert qpdf_opens(path, "u") and qpdf_opens(path, "o")
    assert not qpdf_opens(path, "wrong")
    assert "print low resolution: allowed" in qpdf_encryption(path, "u")
    assert davova.info(locked, password="u")["encrypted"] is True


@pytest.mark.parametrize("data, error, code", [
    (b"not a pdf", davova.NotPDFError, "not_pdf"),
    (b"", davova.NotPDFError, "not_pdf"),
    (b"%PDF-1.4\n1 0 obj <<", davova.NotPDFError, "damaged"),
    (signed_pdf(), davova.SignedError, "signed"),
    # The table of a copy would pass 2 GiB (20 bytes an entry): found while
    # loading when no number is left for the page's empty contents, when
    # protecting (the encryption dictionary's number), or while writing. In
    # the last, the contents take 107374180 and the encryption dictionary
    # 107374181, which still fit; the information dictionary that saving
    # adds takes 107374182, whose table does not.
    (pdf_naming(2**31 - 1), davova.LockError, "output_too_large"),
    (pdf_naming(200_000_000), davova.LockError, "output_too_large"),
    (pdf_naming(107_374_179, entry="Extra"), davova.LockError, "output_too_large"),
])
def test_lock_bytes_refusals(data, error, code):
    with pytest.raises(error) as raised:
        davova.lock_bytes(data, user="u")
    assert raised.value.reason_code == code and raised.value.path is None


def test_lock_bytes_refuses_what_it_locked():
    locked = davova.lock_bytes(pdf_bytes_sample(), user="u")
    with pytest.raises(davova.PasswordRequiredError):
        davova.lock_bytes(locked, user="u")


def pdf_bytes_sample():
    return pdf_bytes(["<< /Type /Catalog /Pages 2 0 R >>",
                      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"])


def test_threads_lock_files_at_the_same_time(tmp_path):
    sources = []
    for i in range(8):
        path = tmp_path / f"f{i}.pdf"
        shutil.copyfile(SAMPLE, path)
        sources.append(path)
    results = {}

    def work(path):
        results[path] = davova.lock(path, os.path.join(tmp_path, "out", ""),
                                    user=f"pw-{path.stem}")

    threads = [threading.Thread(target=work, args=(p,)) for p in sources]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert sorted(p.name for p in (tmp_path / "out").iterdir()) == sorted(
        f"{p.stem}-Locked.pdf" for p in sources)
    for path in sources:
        assert qpdf_opens(results[path].output, f"pw-{path.stem}")
