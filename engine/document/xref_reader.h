#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

class TPDFStructure;
class TPDFDictionary;

// Finds and reads the cross-reference data of a PDF file held whole in
// memory: locates "startxref", reads classic tables and cross-reference
// streams, follows "XRefStm" and "Prev" to older sections, and reports what
// it reads through three events. It keeps no table of its own; the loader
// collects the entries. Created for one load and used once.
//
// Event order for one section: OnSection, its entries in file order, its
// trailer; for a classic table the "XRefStm" section comes after the
// table's trailer and before the "Prev" section. The newest section is
// therefore reported first.
class TPDFXRefReader
{
public:
    // Kinds reported with an entry: 'n' in use at an offset, 'f' free,
    // 'c' stored in an object stream, ' ' an unknown stream entry type.
    // A classic entry whose kind byte is neither 'n' nor 'f' reports that
    // byte as it is, or '\0' when the entry has no kind byte at all.
    static constexpr char KindInUse = 'n';
    static constexpr char KindFree = 'f';
    static constexpr char KindCompressed = 'c';
    static constexpr char KindUnknown = ' ';

    // (object number, value, second value, kind):
    //  'n': byte offset, generation; 'f': the entry's second field,
    //  generation; 'c': object stream number, index within it;
    //  ' ': 0, 0.
    using TEntryEvent = std::function<void(std::int32_t, std::int32_t, std::int32_t, char)>;
    // The trailer dictionary (or cross-reference stream dictionary) of a
    // section, in its text form.
    using TTrailerEvent = std::function<void(const std::string&)>;
    // A section's offset before it is read; the negated offset when it, or
    // any section of its "Prev" chain, could not be read.
    using TSectionEvent = std::function<void(std::int32_t)>;

    // source must outlive the reader.
    explicit TPDFXRefReader(std::string_view source) : Source(source) {}

    // The offset named after the last "startxref" before the end marker;
    // 0 when none can be found.
    std::int32_t LocateStartXRef() const;

    // Reads the section at offset and every section it links to. True only
    // when this section and its whole "Prev" chain were read. Each section
    // is read once: a chain that loops back into itself ends there as
    // complete, one that reaches a section read before takes that
    // section's result. Errors raised while decoding a cross-reference
    // stream pass through.
    bool ReadSection(std::int32_t offset);

    // The bytes [start, start + count) of the source, clipped to it: a
    // negative start counts as 0, a count of 0 or less gives nothing.
    std::string_view ReadBytes(std::int64_t start, std::int64_t count) const;

    TEntryEvent OnEntry;
    TTrailerEvent OnTrailer;
    TSectionEvent OnSection;

private:
    // What reading one section found out. Known: the offset named a
    // section met before, whose chain result (or, while that chain is still
    // being read, success) is KnownOk; nothing was read.
    struct TSectionResult
    {
        bool Read = false;
        bool HasPrev = false;
        std::int32_t Prev = 0;
        std::int64_t Start = 0;
        bool Known = false;
        bool KnownOk = false;
    };

    // A section met during this read: its chain is being read, or was read
    // with success or failure.
    enum class TChainState
    {
        Reading,
        Read,
        Failed
    };

    bool ReadChain(std::int32_t offset, int depth);
    std::optional<bool> KnownChainResult(std::int32_t offset) const;
    TSectionResult KnownSection(std::int64_t start) const;
    TSectionResult ReadOneSection(std::int32_t offset, int depth);
    TSectionResult ReadClassicTable(std::int64_t position, int depth);
    TSectionResult ReadStreamSection(std::int64_t position);
    std::int64_t ReadSubsections(std::int64_t position);
    std::int64_t ReadTableEntries(std::int64_t position, std::int64_t first, std::int64_t count);
    void ReadStreamEntries(std::string_view body, std::int64_t bodyStart, TPDFStructure& store,
                           TPDFDictionary& dict);
    std::string DecodedStreamBytes(std::string_view body, std::int64_t bodyStart,
                                   TPDFStructure& store, TPDFDictionary& dict) const;
    std::int64_t FindBackwards(std::string_view needle, std::int64_t end, std::int64_t step) const;
    std::int64_t LocateEndMarker() const;
    std::size_t StreamWindowLength(std::int64_t position) const;

    void RaiseEntry(std::int64_t number, std::int32_t value, std::int32_t second, char kind);
    void RaiseTrailer(const std::string& text);
    void RaiseSection(std::int32_t offset);

    std::string_view Source;
    // Sections met so far, by the position after their keyword, and the
    // offsets that named them, so that a looping "Prev"/"XRefStm" chain is
    // followed only once.
    std::map<std::int64_t, TChainState> Sections;
    std::map<std::int32_t, std::int64_t> SectionStarts;
};
