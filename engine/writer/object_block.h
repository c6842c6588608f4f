#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/security/object_encryption.h"

class TPDFDocument;
class TPDFIndObj;

// One indirect object on its way out: its text up to the stream data (the
// whole block when it is no stream), then a stream's data and "endstream".
// The data are written from where they lie in memory, plain or encrypted,
// instead of through a copy of the object's text: in scans they are most of
// the file.
struct TOutgoingBlock
{
    // "n g obj", the object's text and "endobj"; for a stream, its
    // dictionary and "stream".
    std::string Head;
    bool IsStream = false;
    // A stream's data, plain. They belong to the stream: valid while its slot
    // stays loaded.
    std::string_view PlainData;
    // How a stream's data are to be encrypted; none: they are written plain.
    std::optional<TDataCipher> Cipher;
};

// The block for a slot, fetched first; encrypted when encrypting (except the
// encryption dictionary itself), with every random IV drawn now, in the order
// blocks are made, and the slot's objects plain again afterwards. A stream's
// data are left for the caller to encrypt with the block's Cipher.
TOutgoingBlock MakeBlock(TPDFDocument& document, TPDFIndObj& slot, bool encrypting);
