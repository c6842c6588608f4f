"""davova.info: what davova-lock --info shows, of a file or of bytes."""

import json
import os
import subprocess

import pytest

import davova
from conftest import SAMPLE, signed_pdf

EVERY_SWITCH = ["print-low", "print-high", "modify", "copy", "annotate", "fill-forms",
                "copy-access", "assemble"]
# The command line's info record, then the two keys kept from earlier versions.
KEYS = ["version", "kind", "file", "protected", "level", "revision", "cipher", "key_length",
        "allowed", "metadata_encrypted", "opened", "signed", "pages", "producer", "code",
        "reason_code", "reason", "pdf_version", "encrypted"]

# level: revision, cipher, key length, what allow=("print",) grants (revision 2
# has no bit of its own for high-quality printing).
LEVELS = {
    "rc4-40": (2, "RC4", 40, ["print-low", "print-high"]),
    "rc4-128": (3, "RC4", 128, ["print-low"]),
    "aes-128": (4, "AES", 128, ["print-low"]),
    "aes-256-r5": (5, "AES", 256, ["print-low"]),
    "aes-256": (6, "AES", 256, ["print-low"]),
}


def locked(level):
    return davova.lock_bytes(SAMPLE.read_bytes(), user="u", owner="o", level=level,
                             allow=("print",))


def target(data, as_path, tmp_path):
    """The document as info takes it: its bytes, or the path of a copy."""
    if not as_path:
        return data
    path = tmp_path / "doc.pdf"
    path.write_bytes(data)
    return str(path)


def protection(level):
    if level is None:
        return {"protected": False, "level": None, "revision": None, "cipher": None,
                "key_length": None, "allowed": EVERY_SWITCH, "metadata_encrypted": False}
    revision, cipher, bits, allowed = LEVELS[level]
    return {"protected": True, "level": level, "revision": revision, "cipher": cipher,
            "key_length": bits, "allowed": allowed, "metadata_encrypted": True}


OPENED = {"opened": True, "signed": False, "pages": 1, "producer": "hand-written", "code": 0,
          "reason_code": None, "reason": None}
NOT_OPENED = {"opened": False, "signed": None, "pages": None, "producer": None, "code": 404,
              "reason_code": "password_required", "reason": "password required to open it",
              "pdf_version": None}

# level (None: the sample as it is), password, what info shows beyond the protection.
CASES = [(None, None, OPENED)]
for name in LEVELS:
    CASES += [(name, None, NOT_OPENED), (name, "u", OPENED), (name, "o", OPENED)]


@pytest.mark.parametrize("as_path", [False, True], ids=["bytes", "path"])
@pytest.mark.parametrize("level, password, shown", CASES)
def test_info_shows_the_protection_and_what_opening_shows(level, password, shown, as_path,
                                                          tmp_path):
    data = SAMPLE.read_bytes() if level is None else locked(level)
    facts = davova.info(target(data, as_path, tmp_path), password=password)
    assert list(facts) == KEYS
    expected = {"version": 1, "kind": "info", "file": str(tmp_path / "doc.pdf") if as_path else None,
                "pdf_version": facts["pdf_version"] if shown["opened"] else None,
                **protection(level), **shown}
    expected["encrypted"] = expected["protected"]
    assert facts == expected
    if shown["opened"]:
        assert facts["pdf_version"] == data[5:8].decode()


@pytest.mark.parametrize("as_path", [False, True], ids=["bytes", "path"])
@pytest.mark.parametrize("level", LEVELS)
def test_a_wrong_password_raises(level, as_path, tmp_path):
    with pytest.raises(davova.PasswordRequiredError) as raised:
        davova.info(target(locked(level), as_path, tmp_path), password="wrong")
    assert raised.value.reason_code == "password_required"
    assert raised.value.path == (str(tmp_path / "doc.pdf") if as_path else None)


@pytest.mark.parametrize("level, password", [(None, None), ("rc4-40", None), ("aes-256", None),
                                             ("aes-128", "u")])
def test_info_is_the_command_lines_info_record(level, password, tmp_path):
    program = os.environ.get("DAVOVA_LOCK")
    if not program:
        pytest.skip("DAVOVA_LOCK names no davova-lock to compare with")
    path = target(SAMPLE.read_bytes() if level is None else locked(level), True, tmp_path)
    arguments = [program, "--info", "--json", path]
    if password:
        arguments[1:1] = ["--password", password]
    run = subprocess.run(arguments, capture_output=True, text=True, check=True)
    record = json.loads(run.stdout.splitlines()[0])
    facts = davova.info(path, password=password)
    assert {key: facts[key] for key in record} == record
    assert set(facts) - set(record) == {"encrypted", "pdf_version"}


def test_info_of_a_signed_document():
    assert davova.info(signed_pdf())["signed"] is True


@pytest.mark.parametrize("what, error, reason_code", [
    ("/nonexistent/file.pdf", davova.NotFoundError, "not_found"),
    (b"plain text", davova.NotPDFError, "not_pdf"),
    (b"%PDF-1.7\nnothing else", davova.NotPDFError, "damaged"),
])
def test_info_of_what_does_not_open(what, error, reason_code):
    with pytest.raises(error) as raised:
        davova.info(what)
    assert raised.value.reason_code == reason_code
