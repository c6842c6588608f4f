#pragma once

#include <cstdint>

class TPDFDocument;
class TPDFObject;

// The slot of one indirect object of a document: where its text lies in the
// file and, once parsed, its object (owned by the document's object store).
class TPDFIndObj
{
public:
    TPDFIndObj(TPDFDocument* document, std::int32_t objectNumber, std::int32_t generation)
        : Document(document), ObjectNumber(objectNumber), Generation(generation)
    {
    }

    // The slot's object, brought into usable form first: a slot that is not
    // loaded yet (or not plain yet) goes through the document's ObjectFetcher.
    // nullptr only for a slot that was never loaded and has no fetcher.
    TPDFObject* FetchObject();

    // Pointers first and the flags last keep a slot at 48 bytes; a document
    // may have hundreds of thousands.
    TPDFDocument* Document; // the owner; not owned
    TPDFObject* Object = nullptr;
    std::int32_t ObjectNumber;
    std::int32_t Generation;
    // Where the object's text starts in the file bytes; 0 for compressed and
    // new objects.
    std::int32_t Offset = 0;
    // Bytes from Offset to the next known boundary.
    std::int32_t Length = 0;
    // Stored in the object stream Container at StreamIndex.
    std::int32_t Container = 0;
    std::int32_t StreamIndex = 0;
    // The slot's source text has been parsed into Object.
    bool Loaded = false;
    // Object is held in plain (decrypted) form and is encrypted when written.
    bool Plain = false;
    bool Compressed = false;
};
