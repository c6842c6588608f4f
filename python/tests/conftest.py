"""Fixtures for the davova package's tests: small PDFs made here, the shared
corpus where a real producer's file shows more, and qpdf as the independent
reader of what davova writes."""

import os
import pathlib
import shutil
import subprocess

import pytest

SOURCE_DIR = pathlib.Path(os.environ.get("DAVOVA_SOURCE_DIR", pathlib.Path(__file__).parents[2]))
SAMPLE = SOURCE_DIR / "samples" / "sample.pdf"
CORPUS = SOURCE_DIR.parent / "shared" / "acceptance" / "corpus"
if not CORPUS.is_dir():
    CORPUS = pathlib.Path("/work/shared/acceptance/corpus")


def pdf_bytes(objects, trailer="/Root 1 0 R"):
    """A classic PDF with the given objects (numbered from 1) and a correct
    cross-reference table."""
    out = bytearray(b"%PDF-1.7\n")
    offsets = []
    for number, body in enumerate(objects, start=1):
        offsets.append(len(out))
        out += f"{number} 0 obj\n{body}\nendobj\n".encode()
    start = len(out)
    out += f"xref\n0 {len(objects) + 1}\n0000000000 65535 f \n".encode()
    for offset in offsets:
        out += f"{offset:010d} 00000 n \n".encode()
    out += f"trailer\n<< /Size {len(objects) + 1} {trailer} >>\nstartxref\n{start}\n%%EOF\n".encode()
    return bytes(out)


def pdf_naming(number, entry="Info"):
    """One page, and a dictionary numbered ``number`` that the trailer names
    under ``entry``: a locked copy's table runs from 0 past number, whatever
    the file holds. Under another entry than Info the file has no
    information dictionary, so that saving adds one, with a number of its own."""
    out = bytearray(b"%PDF-1.7\n")
    bodies = {1: "<< /Type /Catalog /Pages 2 0 R >>",
              2: "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
              3: "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
              number: "<< /Title (far away) >>"}
    offsets = {}
    for at, body in bodies.items():
        offsets[at] = len(out)
        out += f"{at} 0 obj\n{body}\nendobj\n".encode()
    start = len(out)
    out += b"xref\n0 4\n0000000000 65535 f \n"
    out += b"".join(f"{offsets[at]:010d} 00000 n \n".encode() for at in (1, 2, 3))
    out += f"{number} 1\n{offsets[number]:010d} 00000 n \n".encode()
    out += (f"trailer\n<< /Size {number + 1} /Root 1 0 R /{entry} {number} 0 R >>\n"
            f"startxref\n{start}\n%%EOF\n").encode()
    return bytes(out)


def signed_pdf():
    """One page with a signature field whose value has ByteRange and Contents."""
    return pdf_bytes([
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] /SigFlags 3 >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] >>",
        "<< /Type /Annot /Subtype /Widget /Rect [0 0 0 0] /P 3 0 R /F 132 "
        "/FT /Sig /T (Signature1) /V 5 0 R >>",
        "<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached "
        "/ByteRange [0 10 20 30] /Contents <3082> >>",
    ])


def qpdf_opens(path, password):
    """True when qpdf reads the whole file with password (warnings allowed)."""
    run = subprocess.run(["qpdf", f"--password={password}", "--check", str(path)],
                         capture_output=True, text=True)
    return run.returncode in (0, 3)


def qpdf_encryption(path, password):
    run = subprocess.run(["qpdf", f"--password={password}", "--show-encryption", str(path)],
                         capture_output=True, text=True, check=True)
    return run.stdout


@pytest.fixture
def sample(tmp_path):
    """A copy of the sample PDF in a fresh folder."""
    path = tmp_path / "sample.pdf"
    shutil.copyfile(SAMPLE, path)
    return path


def corpus_file(name):
    path = CORPUS / name
    if not path.exists():
        pytest.skip(f"the shared corpus has no {name}")
    return path


@pytest.fixture(scope="module")
def client():
    """A Dask client whose two workers are threads of this process."""
    distributed = pytest.importorskip("distributed")
    with distributed.Client(processes=False, n_workers=2, threads_per_worker=1,
                            dashboard_address=None) as made:
        yield made
