#include "engine/document/xref_reader.h"

#include "engine/objects/number_conversions.h"
#include "engine/objects/pdf_object.h"
#include "engine/objects/pdf_structure.h"
#include "engine/objects/string_list.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace {

constexpr std::int64_t SearchWindow = 1024;
constexpr std::int64_t EndMarkerStep = 1020; // overlap 4: "%%EOF" is 5 bytes
constexpr std::int64_t StartXRefStep = 1016; // overlap 8: "startxref" is 9 bytes
constexpr std::int64_t SectionLead = 10;
constexpr std::int64_t SectionWindow = 40;
constexpr std::int64_t HeaderWindow = 20;
constexpr std::int64_t EntryStride = 20;
constexpr std::int64_t TrailerWindow = 2048;
constexpr std::int64_t StreamWindowStep = 20480;
constexpr std::string_view TrailerKeyword = "trailer";
constexpr std::string_view StreamKeyword = "stream";
constexpr std::int64_t MaxObjectNumber = std::numeric_limits<std::int32_t>::max();
// Nesting of "XRefStm" sections reached through the "Prev" chain of
// another "XRefStm" section; real files nest once.
constexpr int MaxXRefStmDepth = 32;

constexpr std::size_t npos = std::string_view::npos;

// The offset reported for a section that failed; the most negative offset
// has no positive counterpart and is reported as the most positive one's
// negation.
std::int32_t FailedOffset(std::int32_t offset)
{
    return offset == std::numeric_limits<std::int32_t>::min()
               ? -std::numeric_limits<std::int32_t>::max()
               : -offset;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsLineBlank(char c)
{
    return c == ' ' || c == '\n' || c == '\r';
}

std::int32_t StartXRefValue(std::string_view text)
{
    DErezaZOZStringList lines;
    lines.SetText(std::string(text));
    std::int32_t result = 0;
    for (int i = 0; i < lines.Count(); ++i) {
        std::string line = TrimControls(lines.StringAt(i));
        line = TrimControls(line.substr(0, line.find('%')));
        const std::int32_t value = TextToIntDef(line, 0);
        if (value > 0)
            result = value;
    }
    return result;
}

// A number of a parsed dictionary, taken as it stands (not resolved).
const TPDFNumeric* DirectNumber(const TPDFDictionary& dict, std::string_view key)
{
    return PDFCast<TPDFNumeric>(dict.GetValue(key, false));
}

std::int32_t ElementInteger(const TPDFArray& array, std::int32_t i)
{
    const auto* number = PDFCast<TPDFNumeric>(array.ElementAt(i));
    return number ? number->IntegerValue() : 0;
}

// Big-endian field of a cross-reference stream entry; widths above 4 keep
// only the low 32 bits, widths of 0 or above 8 read nothing.
class TFieldReader
{
public:
    explicit TFieldReader(std::string_view data) : Data(data) {}

    std::uint32_t Field(std::int32_t width)
    {
        if (width <= 0 || width > 8)
            return 0;
        std::uint32_t value = 0;
        for (std::int32_t i = 0; i < width; ++i, ++Position)
            value = (value << 8) |
                    (Position < Data.size() ? static_cast<unsigned char>(Data[Position]) : 0u);
        return value;
    }

    bool AtEnd() const { return Position >= Data.size(); }

private:
    std::string_view Data;
    std::size_t Position = 0;
};

// Where the data of a stream start in body (the text after its parsed
// dictionary): past any further ">>" before "stream", past "stream" and
// NUL, TAB, FF and spaces, then past CR LF, CR or LF. npos when there is
// no "stream" or no line end after it.
std::size_t StreamDataStart(std::string_view body)
{
    const std::size_t keyword = body.find(StreamKeyword);
    if (keyword == npos)
        return npos;
    std::size_t at = keyword + StreamKeyword.size();
    while (at < body.size() &&
           (body[at] == '\0' || body[at] == '\t' || body[at] == '\f' || body[at] == ' '))
        ++at;
    if (at < body.size() && body[at] == '\r') {
        ++at;
        if (at < body.size() && body[at] == '\n')
            ++at;
        return at;
    }
    if (at < body.size() && body[at] == '\n')
        return at + 1;
    return npos;
}

// The (first object number, count) pairs of a cross-reference stream.
std::vector<std::pair<std::int64_t, std::int64_t>> SubsectionPairs(const TPDFDictionary& dict)
{
    std::vector<std::pair<std::int64_t, std::int64_t>> pairs;
    if (const auto* index = PDFCast<TPDFArray>(dict.GetValue("Index", false))) {
        for (std::int32_t i = 0; i + 1 < index->ElementCount(); i += 2)
            pairs.emplace_back(ElementInteger(*index, i), ElementInteger(*index, i + 1));
    } else {
        pairs.emplace_back(0, DirectNumber(dict, "Size")->IntegerValue());
    }
    return pairs;
}

} // namespace

std::string_view TPDFXRefReader::ReadBytes(std::int64_t start, std::int64_t count) const
{
    const auto size = static_cast<std::int64_t>(Source.size());
    start = std::clamp<std::int64_t>(start, 0, size);
    count = std::min(count, size - start);
    if (count <= 0)
        return {};
    return Source.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(count));
}

// Searches windows of 1024 bytes backwards from end, each starting `step`
// bytes before the previous one so that consecutive windows overlap; the
// last occurrence in the first window that has one, or -1.
std::int64_t TPDFXRefReader::FindBackwards(std::string_view needle, std::int64_t end,
                                           std::int64_t step) const
{
    std::int64_t start = end - SearchWindow;
    for (;;) {
        const std::int64_t from = std::max<std::int64_t>(start, 0);
        const std::string_view window = ReadBytes(from, end - from);
        const std::size_t found = window.rfind(needle);
        if (found != npos)
            return from + static_cast<std::int64_t>(found);
        if (from == 0)
            return -1;
        start -= step;
        end = start + SearchWindow;
    }
}

// The position the "startxref" search ends at: one byte before a
// truncated "%%E" marker at the very end, else the last "%%EOF"; -1 when
// there is neither.
std::int64_t TPDFXRefReader::LocateEndMarker() const
{
    const auto size = static_cast<std::int64_t>(Source.size());
    const std::string_view tail = ReadBytes(size - 10, 10);
    const std::size_t truncated = tail.rfind("%%E");
    if (truncated != npos && tail.substr(truncated, 5) != "%%EOF")
        return size - static_cast<std::int64_t>(tail.size()) +
               static_cast<std::int64_t>(truncated) - 1;
    return FindBackwards("%%EOF", size, EndMarkerStep);
}

std::int32_t TPDFXRefReader::LocateStartXRef() const
{
    const std::int64_t end = LocateEndMarker();
    if (end < 0)
        return 0;
    const std::int64_t keyword = FindBackwards("startxref", end, StartXRefStep);
    if (keyword < 0)
        return 0;
    const std::int64_t numberStart = keyword + 9;
    return StartXRefValue(ReadBytes(numberStart, end - numberStart));
}

bool TPDFXRefReader::ReadSection(std::int32_t offset)
{
    return ReadChain(offset, 0);
}

// Reads a section and its "Prev" chain one section after the other, so a
// long chain costs no stack. A chain that reaches a section met before
// ends there with that section's result; one that loops back into itself
// ends as complete, since every section on the loop has been reported.
// On failure every section raised by this chain is reported again,
// negated, the oldest first.
bool TPDFXRefReader::ReadChain(std::int32_t offset, int depth)
{
    std::vector<std::int32_t> raised;
    std::vector<std::int64_t> started;
    bool ok = true;
    for (std::int32_t next = offset;;) {
        if (const std::optional<bool> known = KnownChainResult(next)) {
            ok = *known;
            break;
        }
        RaiseSection(next);
        raised.push_back(next);
        const TSectionResult section = ReadOneSection(next, depth);
        if (section.Known) {
            ok = section.KnownOk;
            break;
        }
        if (!section.Read) {
            ok = false;
            break;
        }
        started.push_back(section.Start);
        if (!section.HasPrev)
            break;
        next = section.Prev;
    }
    for (const std::int64_t start : started)
        Sections[start] = ok ? TChainState::Read : TChainState::Failed;
    if (!ok)
        for (auto it = raised.rbegin(); it != raised.rend(); ++it)
            RaiseSection(FailedOffset(*it));
    return ok;
}

std::optional<bool> TPDFXRefReader::KnownChainResult(std::int32_t offset) const
{
    const auto named = SectionStarts.find(offset);
    if (named == SectionStarts.end())
        return std::nullopt;
    return KnownSection(named->second).KnownOk;
}

TPDFXRefReader::TSectionResult TPDFXRefReader::KnownSection(std::int64_t start) const
{
    TSectionResult result;
    result.Known = true;
    result.KnownOk = Sections.at(start) != TChainState::Failed;
    return result;
}

TPDFXRefReader::TSectionResult TPDFXRefReader::ReadOneSection(std::int32_t offset, int depth)
{
    const std::int64_t windowStart = std::max<std::int64_t>(std::int64_t{offset} - SectionLead, 0);
    const std::string_view window = ReadBytes(windowStart, SectionWindow);
    const std::size_t t = window.find("txref");
    std::size_t x = window.find("xref");
    const std::size_t o = window.find(" obj");
    // An "xref" that is the tail of "startxref" names no table.
    if (t != npos && x != npos && x == t + 1)
        x = npos;
    std::int64_t start = 0;
    bool stream = false;
    if (x == npos && o != npos) {
        start = windowStart + static_cast<std::int64_t>(o) + 4;
        stream = true;
    } else if (x != npos && (o == npos || o > x)) {
        start = windowStart + static_cast<std::int64_t>(x) + 4;
    } else {
        return {};
    }
    SectionStarts[offset] = start;
    if (Sections.count(start))
        return KnownSection(start);
    Sections[start] = TChainState::Reading;
    TSectionResult result = stream ? ReadStreamSection(start) : ReadClassicTable(start, depth);
    result.Start = start;
    if (!result.Read)
        Sections[start] = TChainState::Failed;
    return result;
}

TPDFXRefReader::TSectionResult TPDFXRefReader::ReadClassicTable(std::int64_t position, int depth)
{
    position = ReadSubsections(position);
    const std::size_t found =
        Source.find(TrailerKeyword, static_cast<std::size_t>(std::min<std::int64_t>(
                                        position, static_cast<std::int64_t>(Source.size()))));
    if (found == npos)
        return {};
    std::string_view rest = ReadBytes(static_cast<std::int64_t>(found), TrailerWindow);
    rest.remove_prefix(TrailerKeyword.size());
    if (rest.find("<<") == npos || rest.find(">>") == npos)
        return {};
    TPDFStructure scratch;
    const auto* trailer = PDFCast<TPDFDictionary>(scratch.ParseObject(rest).Object);
    if (!trailer)
        return {};
    RaiseTrailer(trailer->WriteText());
    if (const TPDFNumeric* xrefStm = DirectNumber(*trailer, "XRefStm");
        xrefStm && depth < MaxXRefStmDepth)
        ReadChain(xrefStm->IntegerValue(), depth + 1);
    TSectionResult result;
    result.Read = true;
    if (const TPDFNumeric* prev = DirectNumber(*trailer, "Prev")) {
        result.HasPrev = true;
        result.Prev = prev->IntegerValue();
    }
    return result;
}

// Reads subsection headers and their entries from position; returns the
// position the trailer search starts from.
std::int64_t TPDFXRefReader::ReadSubsections(std::int64_t position)
{
    for (;;) {
        const std::string_view header = ReadBytes(position, HeaderWindow);
        if (header.substr(0, 3).find('%') != npos || header.find(TrailerKeyword) != npos)
            return position;
        std::size_t k = 0;
        while (k < header.size() && !IsDigit(header[k]))
            ++k;
        const std::size_t firstStart = k;
        while (k < header.size() && IsDigit(header[k]))
            ++k;
        const std::string_view firstText = header.substr(firstStart, k - firstStart);
        ++k;
        while (k < header.size() && !IsDigit(header[k]))
            ++k;
        if (k >= header.size())
            return position;
        const std::size_t countStart = k;
        while (k < header.size() && IsDigit(header[k]))
            ++k;
        const std::int32_t first = TextToIntDef(firstText, -1);
        const std::int32_t count = TextToIntDef(header.substr(countStart, k - countStart), 0);
        // An unusable header ("0 0" among them) ends the table; the trailer
        // search starts right after it.
        if (first < 0 || count <= 0)
            return position + static_cast<std::int64_t>(k);
        ++k;
        while (k < header.size() && !IsDigit(header[k]))
            ++k;
        position = ReadTableEntries(
            position + static_cast<std::int64_t>(std::min(k, header.size())), first, count);
    }
}

// Reads count entries of a classic table, each taken as a 10-byte offset,
// a 5-byte generation and the kind byte, separated by any mix of spaces,
// CR and LF; returns the position after the last entry.
std::int64_t TPDFXRefReader::ReadTableEntries(std::int64_t position, std::int64_t first,
                                              std::int64_t count)
{
    const std::string_view data = ReadBytes(position, count * EntryStride);
    std::string bytes(data);
    bytes += TrailerKeyword;
    const auto field = [&bytes](std::size_t at, std::size_t length) {
        return at < bytes.size() ? std::string_view(bytes).substr(at, length) : std::string_view();
    };
    std::int64_t i = 0; // 0-based position of the current entry
    std::int64_t number = first;
    for (; number < first + count && number <= MaxObjectNumber; ++number) {
        // Past the bytes read every field is empty: no further entry has
        // anything to report, only the position still moves on.
        if (i >= static_cast<std::int64_t>(data.size()))
            break;
        const auto at = static_cast<std::size_t>(i);
        const std::int32_t offset = TextToIntDef(field(at, 10), 0);
        const std::int32_t generation = TextToIntDef(field(at + 11, 5), 0);
        const char kind = at + 17 < bytes.size() ? bytes[at + 17] : '\0';
        RaiseEntry(number, offset, generation, kind);
        i += 18;
        while (i < static_cast<std::int64_t>(bytes.size()) &&
               IsLineBlank(bytes[static_cast<std::size_t>(i)]))
            ++i;
    }
    i += 18 * (first + count - number);
    return position + i;
}

// How much of the file after " obj" is parsed for a cross-reference stream:
// 20480-byte steps until the window holds "<<", "/Index", "[", "]" and
// "stream" in that order, else everything to the end of the file.
std::size_t TPDFXRefReader::StreamWindowLength(std::int64_t position) const
{
    const auto start = static_cast<std::size_t>(position);
    const std::size_t rest = Source.size() - start;
    const std::size_t open = Source.find("<<", start);
    const std::size_t index = Source.find("/Index", start);
    const std::size_t bracket = index == npos ? npos : Source.find('[', index);
    const std::size_t close = bracket == npos ? npos : Source.find(']', bracket);
    const std::size_t stream = Source.find(StreamKeyword, start);
    const bool ordered = open != npos && index != npos && bracket != npos && close != npos &&
                         stream != npos && open < index && index < bracket && close < stream;
    if (!ordered)
        return rest;
    const std::size_t needed = stream + StreamKeyword.size() - start;
    const auto step = static_cast<std::size_t>(StreamWindowStep);
    return std::min(rest, std::max<std::size_t>(1, (needed + step - 1) / step) * step);
}

TPDFXRefReader::TSectionResult TPDFXRefReader::ReadStreamSection(std::int64_t position)
{
    position = std::min<std::int64_t>(position, static_cast<std::int64_t>(Source.size()));
    const std::string_view window =
        ReadBytes(position, static_cast<std::int64_t>(StreamWindowLength(position)));
    TPDFStructure scratch;
    const ParsedObject parsed = scratch.ParseObject(window);
    auto* dict = PDFCast<TPDFDictionary>(parsed.Object);
    if (!dict || dict->TypeName() != "XRef" || !DirectNumber(*dict, "Size"))
        return {};
    ReadStreamEntries(window.substr(parsed.Consumed),
                      position + static_cast<std::int64_t>(parsed.Consumed), scratch, *dict);
    RaiseTrailer(dict->WriteText());
    const TPDFNumeric* prev = DirectNumber(*dict, "Prev");
    const std::int32_t prevOffset = prev ? prev->IntegerValue() : 0;
    TSectionResult result;
    result.Read = true;
    result.HasPrev = prevOffset > 0;
    result.Prev = prevOffset;
    return result;
}

std::string TPDFXRefReader::DecodedStreamBytes(std::string_view body, std::int64_t bodyStart,
                                               TPDFStructure& store, TPDFDictionary& dict) const
{
    const std::size_t dataStart = StreamDataStart(body);
    const TPDFNumeric* length = DirectNumber(dict, "Length");
    if (dataStart == npos || !length)
        return {};
    const std::string_view bytes =
        ReadBytes(bodyStart + static_cast<std::int64_t>(dataStart), length->IntegerValue());
    if (bytes.empty())
        return {};
    TPDFStream* stream = store.NewStream(std::string(bytes));
    stream->ReplaceDictionary(&dict);
    return stream->DecodedData();
}

// Walks the decoded entries: a type field (1 when its width is 0) and two
// value fields per entry. The walk ends with the decoded data: entries
// past them would carry no data, only zeros.
void TPDFXRefReader::ReadStreamEntries(std::string_view body, std::int64_t bodyStart,
                                       TPDFStructure& store, TPDFDictionary& dict)
{
    const auto* widths = PDFCast<TPDFArray>(dict.GetValue("W", false));
    if (!widths || widths->ElementCount() < 3)
        return;
    const std::int32_t w1 = ElementInteger(*widths, 0);
    const std::int32_t w2 = ElementInteger(*widths, 1);
    const std::int32_t w3 = ElementInteger(*widths, 2);
    const auto usable = [](std::int32_t w) { return w > 0 && w <= 8 ? w : 0; };
    if (usable(w1) + usable(w2) + usable(w3) == 0)
        return;
    const std::vector<std::pair<std::int64_t, std::int64_t>> pairs = SubsectionPairs(dict);
    const std::string decoded = DecodedStreamBytes(body, bodyStart, store, dict);
    TFieldReader reader(decoded);
    for (const auto& [first, count] : pairs) {
        for (std::int64_t number = first; number < first + count && number <= MaxObjectNumber;
             ++number) {
            if (reader.AtEnd())
                return;
            const std::uint32_t type = w1 > 0 ? reader.Field(w1) : 1;
            const auto value = static_cast<std::int32_t>(reader.Field(w2));
            const auto second = static_cast<std::int32_t>(reader.Field(w3));
            switch (type) {
            case 0:
                RaiseEntry(number, value, second, KindFree);
                break;
            case 1:
                RaiseEntry(number, value, second, KindInUse);
                break;
            case 2:
                RaiseEntry(number, value, second, KindCompressed);
                break;
            default:
                RaiseEntry(number, 0, 0, KindUnknown);
                break;
            }
        }
    }
}

void TPDFXRefReader::RaiseEntry(std::int64_t number, std::int32_t value, std::int32_t second,
                                char kind)
{
    if (OnEntry)
        OnEntry(static_cast<std::int32_t>(number), value, second, kind);
}

void TPDFXRefReader::RaiseTrailer(const std::string& text)
{
    if (OnTrailer)
        OnTrailer(text);
}

void TPDFXRefReader::RaiseSection(std::int32_t offset)
{
    if (OnSection)
        OnSection(offset);
}
