"""Lock PDF files with passwords and permissions.

The same engine and the same rules as the davova-lock command line::

    import davova
    result = davova.lock("report.pdf", "out/", user="reader", owner="admin")
    print(result.output)                      # out/report-Locked.pdf

    locked = davova.lock_bytes(data, owner="admin", allow=("print",))
    davova.info(locked, password="admin")     # {'protected': True, 'pages': 1, ...}

Failures raise LockError (or one of its subclasses) whose ``reason_code`` is
the word the command line's JSON records use. The engine releases the GIL
while it works, so threads lock files in parallel.
"""

from davova._api import info, lock, lock_bytes
from davova._errors import (
    EncryptedError,
    LockError,
    NotFoundError,
    NotPDFError,
    OutputClashError,
    PasswordRequiredError,
    SignedError,
    WriteError,
)
from davova._options import LEVELS, PERMISSIONS
from davova._result import Result

__all__ = [
    "LEVELS",
    "PERMISSIONS",
    "EncryptedError",
    "LockError",
    "NotFoundError",
    "NotPDFError",
    "OutputClashError",
    "PasswordRequiredError",
    "Result",
    "SignedError",
    "WriteError",
    "info",
    "lock",
    "lock_bytes",
]
