#pragma once

#include <cstdint>
#include <string>

class DErezaZOZStream;
class TPDFDocument;

// Writing a document as a complete new PDF file: the header, every indirect
// object in slot order (a protected document's objects encrypted one at a
// time on their way out), one classic cross-reference table covering every
// number from 0, the trailer, "startxref" and "%%EOF". Objects that lived in
// object streams are written as ordinary objects; the object streams
// themselves become free entries.

// Writes the document at the stream's current position (the document's
// Entries, the load's cross-reference data, are let go). False when writing or
// serialising failed part-way (what was written stays in the stream) or an
// offset would not fit the table's 32-bit signed field, or when the data of a
// stream could not be found (the document's UndelimitedStream). Never throws.
// Objects that only writing brought into memory are freed again once
// written; they are read from the file again when next needed.
// The document's OutputTooLarge tells the offset failure from the others.
bool WriteToStream(TPDFDocument& document, DErezaZOZStream& stream);

// Writes the document into a new temporary file beside fileName and, only
// once it is complete and flushed to disk, renames it over fileName. On any
// failure the temporary file is removed and whatever was at fileName is left
// untouched. Never throws.
bool WriteToFile(TPDFDocument& document, const std::u16string& fileName);

// Whether a table with entries for the numbers 0 to highestNumber ends below
// 2 GiB, where the table's offsets, read as 32-bit signed numbers, end: a file
// naming a higher number cannot be written, whatever else it holds.
bool TableFitsOutputLimit(std::int64_t highestNumber);
