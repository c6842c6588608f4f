"""Encryption levels and permissions by the names the command line uses."""

from davova import _engine

# Oldest to newest; "aes-256" (256-bit AES, revision 6) is the default.
LEVELS = {"rc4-40": 0, "rc4-128": 1, "aes-128": 2, "aes-256-r5": 3, "aes-256": 4}

# What a reader may do without the owner password; everything not allowed is
# refused. "print" is low-resolution printing, "print-high" adds full quality.
PERMISSIONS = {
    "print": ("print",),
    "print-high": ("print", "print_high"),
    "copy": ("copy",),
    "copy-access": ("copy_access",),
    "change": ("change",),
    "comment": ("comment",),
    "form-fill": ("form_fill",),
    "assemble": ("assemble",),
}


def request(user, owner, level, allow, allow_signed):
    """The engine request for the options, or ValueError naming the bad one."""
    if not (user or "").strip() and not (owner or "").strip():
        raise ValueError("a password is required to lock PDF files: give user= and/or owner=")
    if isinstance(level, int) and not isinstance(level, bool) and level in LEVELS.values():
        number = level
    elif level in LEVELS:
        number = LEVELS[level]
    else:
        raise ValueError(f"level must be one of {', '.join(LEVELS)} (or 0-4), not {level!r}")
    if isinstance(allow, str):
        allow = (allow,)
    made = _engine.Request()
    made.user = user or ""
    made.owner = owner or ""
    made.settings.level = number
    made.allow_signed = bool(allow_signed)
    for name in allow:
        if name not in PERMISSIONS:
            raise ValueError(f"allow takes {', '.join(PERMISSIONS)}, not {name!r}")
        for switch in PERMISSIONS[name]:
            setattr(made.settings, switch, 1)
    return made
