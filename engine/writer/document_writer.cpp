#include "engine/writer/document_writer.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <future>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/document/pdf_document.h"
#include "engine/objects/number_conversions.h"
#include "engine/objects/wide_file_stream.h"
#include "engine/security/opening.h"
#include "engine/writer/background_work.h"
#include "engine/writer/buffered_output.h"
#include "engine/writer/object_block.h"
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

// The blocks of slots in file order, written in that order. The data of a
// large encrypted stream are encrypted in the background, and the blocks
// after it wait here (up to a bound), made in turn, so that the second
// thread has the next streams to work on while this one writes.
class TBlockSequence
{
public:
    TBlockSequence(TPDFDocument& document, TBufferedOutput& out,
                   std::vector<TWrittenObject>& written)
        : document_(document), out_(out), written_(written)
    {
    }

    void Add(TPDFIndObj& slot, TSlotState before, TOutgoingBlock block)
    {
        TWaiting waiting{&slot, before, std::move(block), {}, {}};
        const bool inBackground = StartEncrypting(waiting);
        if (waiting_.empty() && !inBackground) {
            Write(waiting);
            return;
        }
        waiting_.push_back(std::move(waiting));
        while (!waiting_.empty() && (IsDone(waiting_.front()) || TooMuchWaiting())) {
            Write(waiting_.front());
            waiting_.pop_front();
        }
    }

    void Finish()
    {
        for (; !waiting_.empty(); waiting_.pop_front()) {
            Write(waiting_.front());
        }
    }

private:
    // Streams at least this large are encrypted on the second thread: below
    // it, handing the work over costs about as much as doing it. The thread
    // itself costs about a millisecond to start, so it starts only once the
    // large streams of a document have passed LargeDataBeforeBackground.
    static constexpr std::size_t BackgroundDataSize = std::size_t{128} << 10;
    static constexpr std::size_t LargeDataBeforeBackground = std::size_t{2} << 20;
    // At most this many blocks, or streams of this many bytes being
    // encrypted, wait: with 2 MB images, four are in hand at a time.
    static constexpr std::size_t MaxWaitingBlocks = 64;
    static constexpr std::size_t MaxPendingBytes = std::size_t{8} << 20;

    struct TWaiting
    {
        TPDFIndObj* Slot;
        TSlotState Before;
        TOutgoingBlock Block;
        std::string Encrypted;
        std::future<std::string> Pending;
    };

    // Encrypts a small stream's data at once; a large one's are handed to the
    // second thread, into a buffer used before, whose pages are already
    // mapped: fresh memory for each would cost more than the cipher.
    bool StartEncrypting(TWaiting& waiting)
    {
        if (!waiting.Block.Cipher) {
            return false;
        }
        const std::string_view data = waiting.Block.PlainData;
        if (data.size() >= BackgroundDataSize) {
            largeData_ += data.size();
        }
        if (data.size() < BackgroundDataSize || largeData_ <= LargeDataBeforeBackground) {
            waiting.Block.Cipher->Apply(data, waiting.Encrypted);
            return false;
        }
        std::string buffer;
        if (!spare_.empty()) {
            buffer = std::move(spare_.back());
            spare_.pop_back();
        }
        waiting.Pending = work_.Add(
            [cipher = std::move(*waiting.Block.Cipher), data, out = std::move(buffer)]() mutable {
                cipher.Apply(data, out);
                return std::move(out);
            });
        pendingBytes_ += data.size();
        return true;
    }

    static bool IsDone(TWaiting& waiting)
    {
        return !waiting.Pending.valid() ||
               waiting.Pending.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }

    bool TooMuchWaiting() const
    {
        return waiting_.size() > MaxWaitingBlocks || pendingBytes_ > MaxPendingBytes;
    }

    void Write(TWaiting& waiting)
    {
        const bool fromBackground = waiting.Pending.valid();
        if (fromBackground) {
            waiting.Encrypted = work_.Collect(waiting.Pending);
            pendingBytes_ -= waiting.Block.PlainData.size();
        }
        const TOutgoingBlock& block = waiting.Block;
        const std::int32_t offset = CheckedOffset(out_.Position());
        out_.Write(block.Head);
        if (block.IsStream) {
            out_.Write(block.Cipher ? std::string_view(waiting.Encrypted) : block.PlainData);
            out_.Write("\nendstream\nendobj\n");
        }
        written_.push_back(
            {waiting.Slot->ObjectNumber, std::max(waiting.Slot->Generation, 0), offset});
        ReleaseIfFetchedForWriting(document_, *waiting.Slot, waiting.Before);
        if (fromBackground) {
            spare_.push_back(std::move(waiting.Encrypted));
        }
    }

    TPDFDocument& document_;
    TBufferedOutput& out_;
    std::vector<TWrittenObject>& written_;
    std::deque<TWaiting> waiting_;
    std::size_t pendingBytes_ = 0;
    std::size_t largeData_ = 0;
    std::vector<std::string> spare_;
    // Last, so that it is gone, its thread done with the data it reads,
    // before the blocks are.
    TBackgroundWork work_;
};

void WriteObjects(TPDFDocument& document, TBufferedOutput& out,
                  const std::vector<std::int32_t>& containers, std::vector<TWrittenObject>& written)
{
    const bool encrypting = IsProtected(document) == 1;
    TBlockSequence sequence(document, out, written);
    for (const auto& slot : document.Slots) {
        const TSlotState before{slot->Loaded, slot->Plain};
        // Object streams are not written; their objects are, each on its own.
        if (std::binary_search(containers.begin(), containers.end(), slot->ObjectNumber) &&
            HoldsObjectStream(*slot)) {
            continue;
        }
        TOutgoingBlock block = MakeBlock(document, *slot, encrypting);
        // Written without its data, such an object would lose content (a page's
        // text, an image) while the file still looked complete.
        if (document.UndelimitedStream != 0) {
            throw EPDFStreamDataLost();
        }
        sequence.Add(*slot, before, std::move(block));
    }
    sequence.Finish();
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
