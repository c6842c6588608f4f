"""Damaged copies of intact PDF files with a classic cross-reference table, one
for each way repair is reached: the damage readers meet in files from the
field. Each function takes the intact bytes and returns the damaged bytes."""

import re


def _last_table(data):
    """The offset of the table the final startxref names."""
    found = list(re.finditer(rb"startxref\s+(\d+)", data))
    if not found:
        raise ValueError("no startxref")
    offset = int(found[-1].group(1))
    if not data.startswith(b"xref", offset):
        raise ValueError("startxref does not name a classic table")
    return offset


def misnumbered(data):
    """First subsection numbered 1 instead of 0, and trailer /Size raised by 1
    to match the table as misread."""
    table = _last_table(data)
    match = re.compile(rb"xref\s+(0) \d+").match(data, table)
    if not match:
        raise ValueError("first subsection does not start at 0")
    data = data[:match.start(1)] + b"1" + data[match.end(1):]
    trailer = data.index(b"trailer", table)
    size = re.compile(rb"/Size\s+(\d+)").search(data, trailer)
    raised = b"/Size " + str(int(size.group(1)) + 1).encode()
    return data[:size.start()] + raised + data[size.end():]


def startxref_in_stream(data):
    """startxref pointing into the middle of the largest stream's data."""
    streams = [(m.end(), data.index(b"endstream", m.end()))
               for m in re.finditer(rb"stream\r?\n", data) if data[m.start() - 3:m.start()] != b"end"]
    begin, end = max(streams, key=lambda s: s[1] - s[0])
    middle = (begin + end) // 2
    last = list(re.finditer(rb"startxref\s+(\d+)", data))[-1]
    return data[:last.start(1)] + str(middle).encode() + data[last.end(1):]


def table_missing(data):
    """The cross-reference table removed; trailer and startxref kept."""
    table = _last_table(data)
    trailer = data.index(b"trailer", table)
    return data[:table] + data[trailer:]


def cut_before_trailer(data):
    """The file cut off just before its (last) trailer."""
    return data[:data.rindex(b"trailer")]


DAMAGES = {
    "misnumbered": misnumbered,
    "sx-in-stream": startxref_in_stream,
    "no-table": table_missing,
    "cut-trailer": cut_before_trailer,
}
