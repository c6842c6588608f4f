"""The exceptions davova raises for a file it cannot lock."""


class LockError(Exception):
    """A document was not locked.

    ``reason_code`` is one word a program can test (the same words as the
    command line's JSON records: ``not_found``, ``not_pdf``, ``encrypted``,
    ...); ``path`` names the file (None for bytes); ``reason`` says why in a
    sentence.
    """

    def __init__(self, reason_code, reason, path=None):
        self.reason_code = reason_code
        self.reason = reason
        self.path = path
        where = f"{path}: " if path is not None else ""
        super().__init__(f"{where}{reason}")


class NotFoundError(LockError, FileNotFoundError):
    """The source does not exist or is a folder."""


class NotPDFError(LockError):
    """The source is not a PDF, or is damaged beyond repair."""


class EncryptedError(LockError):
    """The source carries encryption already."""


class PasswordRequiredError(LockError):
    """The source needs a password to open."""


class SignedError(LockError):
    """The source is digitally signed; locking would invalidate it."""


class OutputClashError(LockError):
    """The output would replace the source or another file of the run."""


class WriteError(LockError):
    """The output could not be written."""


_CLASSES = {
    "not_found": NotFoundError,
    "is_folder": NotFoundError,
    "not_pdf": NotPDFError,
    "damaged": NotPDFError,
    "encrypted": EncryptedError,
    "password_required": PasswordRequiredError,
    "signed": SignedError,
    "output_clash": OutputClashError,
    "write_failed": WriteError,
}


def error_for(reason_code, reason, path=None):
    """The exception for an engine outcome's reason code."""
    return _CLASSES.get(reason_code, LockError)(reason_code, reason, path)
