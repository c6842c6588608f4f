#include "engine/writer/document_writer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/document/indirect_objects.h"
#include "engine/document/pdf_document.h"
#include "engine/objects/number_conversions.h"
#include "engine/objects/wide_file_stream.h"
#include "engine/security/object_encryption.h"
#include "engine/security/opening.h"
#include "engine/writer/buffered_output.h"
#include "engine/writer/replacement_file.h"

namespace {

// Offsets in the table are 32-bit signed: nothing may start beyond this.
constexpr std::int64_t MaxOffset = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t EntrySize = 20;
// A percent sign and four bytes above 127, so that transfer programs treat
// the file as binary.
constexpr std::string_view BinaryComment = "%\xE2\xE3\xCF\xD3\n";

class EPDFOutputTooLarge : public std::runtime_error
{
public:
    EPDFOutputTooLarge() : std::runtime_error("Output beyond 2 GiB") {}
};

class EPDFStreamDataLost : public std::runtime_error
{
public:
    EPDFStreamDataLost() : std::runtime_error("Stream data cannot be delimited") {}
};

std::int32_t TableSize(const TPDFDocument& document)
{
    std::int32_t highest = 0;
    for (const auto& slot : document.Slots) {
        highest = std::max(highest, slot->ObjectNumber);
    }
    // Refused before the entries are allocated: a table this long could not
    // be addressed anyway.
    if (!TableFitsOutputLimit(highest)) {
        throw EPDFOutputTooLarge();
    }
    return highest + 1;
}

// Every object stream some object was read from, sorted; they are not
// written. A sorted vector rather than a paged set: asking a paged set about
// every slot number would allocate a page for each region of numbers.
std::vector<std::int32_t> CollectContainers(const TPDFDocument& document)
{
    std::vector<std::int32_t> containers;
    for (const auto& slot : document.Slots) {
        if (slot->Compressed) {
            containers.push_back(slot->Container);
        }
    }
    std::sort(containers.begin(), containers.end());
    containers.erase(std::unique(containers.begin(), containers.end()), containers.end());
    return containers;
}

void AppendDecimal(std::string& out, std::int64_t value)
{
    out += std::to_string(value);
}

// "n g obj", the object's text form and "endobj", each on its own line. A
// stream's data goes to the output where it lies instead of through a copy
// of the object's text: in scans that data is most of the file. data, when
// given, is written in place of a stream's own data. text is scratch space.
void WriteObjectBlock(TBufferedOutput& out, std::string& text, const TPDFIndObj& slot,
                      const std::string* data = nullptr)
{
    text.clear();
    AppendDecimal(text, slot.ObjectNumber);
    text += ' ';
    AppendDecimal(text, slot.Generation);
    text += " obj\n";
    if (const auto* stream = PDFCast<TPDFStream>(slot.Object)) {
        // The stream's text form: its dictionary one level down, then the data.
        stream->StreamDict()->AppendTextAt(text, 1);
        text += "stream\n";
        out.Write(text);
        out.Write(data ? *data : stream->StreamData());
        out.Write("\nendstream\nendobj\n");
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
    out.Write(text);
}

// Writes a slot of a protected document encrypted; afterwards its strings
// and streams hold their plain bytes again whatever happened, put back from
// a copy rather than decrypted. A stream's data is never replaced: it is
// encrypted aside and written from there.
void WriteEncryptedBlock(TBufferedOutput& out, std::string& text, TPDFIndObj& slot)
{
    struct TRestorePlain
    {
        TPDFIndObj& Slot;
        TPlainBytes Plain;
        ~TRestorePlain() { RestorePlain(Slot, Plain); }
    };
    TRestorePlain restore{slot, {}};
    EncryptForWritingDataAside(slot, restore.Plain);
    WriteObjectBlock(out, text, slot, restore.Plain.Stream ? &restore.Plain.StreamData : nullptr);
}

void WriteSlotBlock(TBufferedOutput& out, std::string& text, TPDFDocument& document,
                    TPDFIndObj& slot, bool encrypting)
{
    if (encrypting) {
        slot.FetchObject();
        if (slot.ObjectNumber == document.EncryptObjectNumber) {
            WriteObjectBlock(out, text, slot);
        } else {
            WriteEncryptedBlock(out, text, slot);
        }
        return;
    }
    if (!slot.Loaded) {
        LoadObject(slot);
    }
    WriteObjectBlock(out, text, slot);
}

// Only a slot that holds an object stream stands for the objects read from
// it. A number named as a container can belong to something else: when the
// file lacks that object stream, the next new object (the encryption
// dictionary, a page's content stream) takes its number and must be written.
bool HoldsObjectStream(TPDFIndObj& slot)
{
    const auto* stream = PDFCast<TPDFStream>(slot.FetchObject());
    return stream && stream->StreamDict()->TypeName() == "ObjStm";
}

struct TSlotState
{
    bool Loaded;
    bool Plain;
};

// A slot that only writing brought into memory is freed again once written,
// so that a large document is never held in memory as a whole; its next
// fetch parses it again, as the one for writing did, from the same state.
// Slots loaded earlier stay: they may have been changed, and others may hold
// pointers into them.
void ReleaseIfFetchedForWriting(TPDFDocument& document, TPDFIndObj& slot, TSlotState before)
{
    if (!before.Loaded && document.UnloadObject(slot)) {
        slot.Plain = before.Plain;
    }
}

std::int32_t CheckedOffset(std::int64_t position)
{
    if (position > MaxOffset) {
        throw EPDFOutputTooLarge();
    }
    return static_cast<std::int32_t>(position);
}

// Where an object went: the table's line for its number. Half the size of a
// cross-reference entry, which matters with hundreds of thousands of objects.
struct TWrittenObject
{
    std::int32_t ObjectNumber;
    std::int32_t Generation;
    std::int32_t Offset;
};

void WriteObjects(TPDFDocument& document, TBufferedOutput& out,
                  const std::vector<std::int32_t>& containers, std::vector<TWrittenObject>& written)
{
    const bool encrypting = IsProtected(document) == 1;
    std::string text;
    for (const auto& slot : document.Slots) {
        const TSlotState before{slot->Loaded, slot->Plain};
        // Object streams are not written; their objects are, each on its own.
        if (std::binary_search(containers.begin(), containers.end(), slot->ObjectNumber) &&
            HoldsObjectStream(*slot)) {
            continue;
        }
        const std::int32_t offset = CheckedOffset(out.Position());
        WriteSlotBlock(out, text, document, *slot, encrypting);
        // Written without its data, such an object would lose content (a page's
        // text, an image) while the file still looked complete.
        if (document.UndelimitedStream != 0) {
            throw EPDFStreamDataLost();
        }
        written.push_back({slot->ObjectNumber, std::max(slot->Generation, 0), offset});
        ReleaseIfFetchedForWriting(document, *slot, before);
    }
}

// Puts value zero-padded to width digits just before end; value must have
// at most width digits.
void PutZeroPadded(char* end, std::int64_t value, int width)
{
    for (int i = 0; i < width; ++i) {
        *--end = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

void WriteEntry(TBufferedOutput& out, const TWrittenObject& entry, bool inUse)
{
    const char* kind = inUse ? " n \n" : " f \n";
    if (entry.Offset < 0 || entry.Generation < 0 || entry.Generation > 99999) {
        out.Write(FormatZeroPadded(entry.Offset, 10) + ' ' + FormatZeroPadded(entry.Generation, 5) +
                  kind);
        return;
    }
    char line[EntrySize];
    PutZeroPadded(line + 10, entry.Offset, 10);
    line[10] = ' ';
    PutZeroPadded(line + 16, entry.Generation, 5);
    std::memcpy(line + 16, kind, 4);
    out.Write(std::string_view(line, sizeof line));
}

// One subsection from 0 to count - 1, one line per number, formatted in
// place: offset in 10 digits, generation in 5, the kind and a two-byte line
// end. Offsets stay below 2^31, so only a generation beyond five digits
// (from a damaged cross-reference stream) takes the general formatting.
// The table is written from the written objects, sorted by number:
// the numbers between them are written free as they come (offset 0, next
// free 0: the free entries are not chained), entry 0 with generation 65535,
// so that a file naming a huge number never holds its whole table. Of two
// objects written with one number, the later one's entry counts.
void WriteTable(std::vector<TWrittenObject>& written, std::int32_t count, TBufferedOutput& out)
{
    // Slots are nearly always in number order already; sorting would take a
    // buffer as large as the list.
    const auto byNumber = [](const TWrittenObject& a, const TWrittenObject& b) {
        return a.ObjectNumber < b.ObjectNumber;
    };
    if (!std::is_sorted(written.begin(), written.end(), byNumber))
        std::stable_sort(written.begin(), written.end(), byNumber);
    out.Write("xref\n0 " + std::to_string(count) + "\n");
    TWrittenObject free{0, 65535, 0};
    auto next = written.begin();
    for (std::int32_t number = 0; number < count; ++number) {
        const TWrittenObject* entry = &free;
        for (; next != written.end() && next->ObjectNumber <= number; ++next) {
            if (next->ObjectNumber == number) {
                entry = &*next;
            }
        }
        WriteEntry(out, *entry, entry != &free);
        free.Generation = 0;
    }
}

void WriteDocument(TPDFDocument& document, TBufferedOutput& out)
{
    std::vector<TPDFXRefEntry>().swap(document.Entries);
    out.Write("%PDF-" + document.HeaderVersion + "\n");
    out.Write(BinaryComment);
    const std::vector<std::int32_t> containers = CollectContainers(document);
    const std::int32_t count = TableSize(document);
    std::vector<TWrittenObject> written;
    written.reserve(document.Slots.size());
    WriteObjects(document, out, containers, written);
    const std::int64_t table = CheckedOffset(out.Position());
    WriteTable(written, count, out);
    document.Trailer->RemoveEntry("XRefStm");
    out.Write("trailer\n" + document.Trailer->WriteText());
    out.Write("startxref\n" + std::to_string(table) + "\n%%EOF\n");
    out.Flush();
}

void SelectPage(TPDFDocument& document, std::int32_t page)
{
    if (page < 1 || !document.PageTree) {
        return;
    }
    try {
        document.PageTree->SetCurrentPage(page);
    } catch (const std::exception&) {
        // The page stays as writing left it; the file is written either way.
    }
}

} // namespace

bool WriteToStream(TPDFDocument& document, DErezaZOZStream& stream)
{
    const std::int32_t page = document.PageTree ? document.PageTree->CurrentPage() : 0;
    bool written = true;
    document.OutputTooLarge = false;
    try {
        TBufferedOutput out(stream);
        WriteDocument(document, out);
    } catch (const EPDFOutputTooLarge&) {
        document.OutputTooLarge = true;
        written = false;
    } catch (const std::exception&) {
        written = false;
    }
    SelectPage(document, page);
    return written;
}

bool WriteToFile(TPDFDocument& document, const std::u16string& fileName)
{
    try {
        TReplacementFile file(fileName, document.FileName);
        return WriteToStream(document, file.Stream()) && file.Commit();
    } catch (const std::exception&) {
        return false;
    }
}

bool TableFitsOutputLimit(std::int64_t highestNumber)
{
    return (highestNumber + 1) * EntrySize <= MaxOffset;
}
