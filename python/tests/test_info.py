"""davova.info: what the engine sees in a file or in bytes."""

import pytest

import davova
from conftest import SAMPLE, corpus_file, signed_pdf


def header_version(data):
    return data[5:8].decode()


@pytest.mark.parametrize("as_bytes", [False, True])
def test_info_of_a_plain_document(as_bytes):
    data = SAMPLE.read_bytes()
    facts = davova.info(data if as_bytes else SAMPLE)
    assert facts == {"pages": 1, "version": header_version(data), "encrypted": False,
                     "signed": False}


def test_info_of_a_signed_document():
    assert davova.info(signed_pdf())["signed"] is True


def test_info_opens_encrypted_documents_with_their_password():
    path = corpus_file("enc-r6-user.pdf")
    with pytest.raises(davova.PasswordRequiredError):
        davova.info(path)
    facts = davova.info(path, password="Secr3t")
    assert facts["encrypted"] is True and facts["pages"] == 2


@pytest.mark.parametrize("target, error", [
    ("/nonexistent/file.pdf", davova.NotFoundError),
    (b"plain text", davova.NotPDFError),
])
def test_info_of_what_does_not_open(target, error):
    with pytest.raises(error):
        davova.info(target)
