#include "engine/writer/object_block.h"

#include <cstddef>
#include <utility>

#include "engine/document/indirect_objects.h"
#include "engine/document/pdf_document.h"

namespace {

void AppendDecimal(std::string& out, std::int64_t value)
{
    out += std::to_string(value);
}

// "n g obj", the object's text form and, for a stream, "stream": the block's
// head. A stream's own data are noted, to be written as they are unless its
// encrypted form is given.
void MakeHead(TOutgoingBlock& block, const TPDFIndObj& slot)
{
    std::string& text = block.Head;
    AppendDecimal(text, slot.ObjectNumber);
    text += ' ';
    AppendDecimal(text, slot.Generation);
    text += " obj\n";
    if (const auto* stream = PDFCast<TPDFStream>(slot.Object)) {
        // The stream's text form: its dictionary one level down, then the data.
        stream->StreamDict()->AppendTextAt(text, 1);
        text += "stream\n";
        block.IsStream = true;
        block.PlainData = stream->StreamData();
        return;
    }
    if (slot.Object) {
        slot.Object->AppendText(text);
    } else {
        text += "null";
    }
    if (text.back() != '\n') {
        text += '\n';
    }
    text += "endobj\n";
}

// The block of a slot of a protected document, encrypted: its strings and
// the stream's "Length" while the head is made, and afterwards its plain
// bytes again whatever happened, put back from a copy rather than decrypted.
// A stream's data are never replaced: they are encrypted aside, by the
// caller, with the IV drawn now, in the order of the file.
void MakeEncryptedBlock(TOutgoingBlock& block, TPDFIndObj& slot)
{
    struct TRestorePlain
    {
        TPDFIndObj& Slot;
        TPlainBytes Plain;
        ~TRestorePlain() { RestorePlain(Slot, Plain); }
    };
    TRestorePlain restore{slot, {}};
    EncryptForWritingDataAside(slot, restore.Plain);
    MakeHead(block, slot);
    if (restore.Plain.Stream != nullptr) {
        block.Cipher = std::move(restore.Plain.DataCipher);
    }
}

} // namespace

TOutgoingBlock MakeBlock(TPDFDocument& document, TPDFIndObj& slot, bool encrypting)
{
    TOutgoingBlock block;
    if (encrypting) {
        slot.FetchObject();
        if (slot.ObjectNumber == document.EncryptObjectNumber) {
            MakeHead(block, slot);
        } else {
            MakeEncryptedBlock(block, slot);
        }
        return block;
    }
    if (!slot.Loaded) {
        LoadObject(slot);
    }
    MakeHead(block, slot);
    return block;
}
