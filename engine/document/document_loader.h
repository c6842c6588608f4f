#pragma once

#include <cstdint>
#include <string>

class DErezaZOZStream;
class TPDFDocument;
struct TProtectionFacts;

// Loading a PDF file into a document: the header, the cross-reference data,
// one slot per indirect object, authentication of an encrypted file, the page
// tree with page 1 made current, and a disarmed linearization dictionary.
// Objects themselves are parsed on first use.

// Results of ReadFromStream and ParseFile.
constexpr int LoadOk = 0;
// Encrypted, and neither the empty nor the given password opens it (or the
// security handler is not supported).
constexpr int LoadBadPassword = 1;
// Not loadable: no header, unusable cross-reference data, no page tree, or
// any error while parsing.
constexpr int LoadFailed = 2;
// Loading needed a new object number (page 1's contents made an indirect
// array) and the file names the highest there is already: no output could
// hold the document.
constexpr int LoadNoNumberLeft = 3;

// Reads the whole stream into the document's FileBytes and parses it; a
// file with bytes before its "%PDF-" header is tried once more without them,
// and a file that still fails is loaded from a table rebuilt by scanning its
// bytes (the document is then marked Repaired).
// On LoadBadPassword and LoadFailed the document is cleared. Never throws
// for bad input. headerFound, when given, tells a failed load of data that
// is no PDF at all (no header, even after the retry) from a damaged PDF.
// protection, when given, receives the file's protection on LoadOk and
// LoadBadPassword (before the document is cleared).
int ReadFromStream(TPDFDocument& document, DErezaZOZStream& stream, const std::u16string& password,
                   bool* headerFound = nullptr, TProtectionFacts* protection = nullptr);

// Parses FileBytes; the same results, without clearing.
int ParseFile(TPDFDocument& document, const std::u16string& password);

// Finds "%PDF-" (or "%!PS-Adobe-" ... "PDF-") in the first 1024 bytes and
// sets HeaderVersion.
bool CheckHeader(TPDFDocument& document);
// Reads the cross-reference data into Entries and Trailer, repairs numbering
// that starts one too high, and builds the slots. False when the data are
// unusable.
bool ReadXRef(TPDFDocument& document);

// The cross-reference reader's events. The first definition of an object
// number wins; free and unknown entries are ignored.
void AddXRefEntry(TPDFDocument& document, std::int32_t objectNumber, std::int32_t value,
                  std::int32_t secondValue, char kind);
// The first trailer that parses as a dictionary becomes the document's.
void TakeTrailer(TPDFDocument& document, const std::string& text);
void NoteSection(TPDFDocument& document, std::int32_t offset);

// Turns Entries into slots: each object owns the bytes from its offset up to
// the next offset the file names (another object or a cross-reference
// section).
void BuildObjectTable(TPDFDocument& document);
