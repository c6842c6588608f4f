#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class TPDFDictionary;
class TPDFDocument;
class TPDFIndObj;

// Producing a loaded document's indirect objects on first use: cutting a
// slot's text out of the file (or out of its decoded object stream),
// checking the object header, parsing the body and locating stream data.

// The source text of a slot: its bytes of the file, or for an object kept in
// an object stream "n g obj\r" followed by its bytes of the decoded stream.
// A compressed slot whose container cannot supply it gives a text that
// parses as null.
std::string ObjectSource(TPDFDocument& document, const TPDFIndObj& slot);

// Parses the slot's source text into its object (null when the header does
// not name the slot or the keyword is not "obj") and marks the slot loaded.
void LoadObject(TPDFIndObj& slot);

// The document's ObjectFetcher for a loaded file: loads the slot on first use
// and hands it to decryption while it is not plain. A fetch nested too deeply
// inside other fetches (stream lengths and object streams referring onwards)
// leaves the slot alone, so its object reads as missing.
void CompleteFetch(TPDFIndObj& slot);

// Takes a number token (digits and ".") from the front of text and removes
// it together with anything before it; never takes the last byte.
std::string_view ReadNumberToken(std::string_view& text);
// Takes the keyword after an object's numbers ("obj") from the front of
// text and removes it with the whitespace around it.
std::string_view ReadKeyword(std::string_view& text);

// Where a stream's data lie in the text following an object's "obj":
// Start is the 1-based position of the first data byte.
struct TStreamDataLocation
{
    bool Found = false;
    std::int32_t Start = 0;
    std::int32_t Length = 0;
};

// Parses the dictionary at the front of text in a scratch store, then
// LocateStreamDataAfter.
TStreamDataLocation LocateStreamData(TPDFDocument& document, std::string_view text);
// The same for a dictionary already parsed from text, which took `consumed`
// bytes. A "Length" that stops short of "endstream" is stretched to reach it.
TStreamDataLocation LocateStreamDataAfter(TPDFDocument& document, std::string_view text,
                                          const TPDFDictionary& dictionary, std::size_t consumed);
