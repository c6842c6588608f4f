// ParseObject: turns the first PDF value of a byte string into objects of the
// store. The parser never raises to its caller; what it cannot read is a null.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/objects/number_conversions.h"
#include "engine/objects/pdf_object.h"
#include "engine/objects/pdf_structure.h"

namespace {

enum : std::uint8_t
{
    White = 1,
    Delimiter = 2,
    Digit = 4,
    HexDigit = 8
};

constexpr std::array<std::uint8_t, 256> MakeCharClasses()
{
    std::array<std::uint8_t, 256> classes{};
    for (unsigned char c : std::string_view("\0\t\n\f\r ", 6))
        classes[c] |= White;
    for (unsigned char c : std::string_view("()<>[]{}/%"))
        classes[c] |= Delimiter;
    for (int c = '0'; c <= '9'; ++c)
        classes[c] |= Digit | HexDigit;
    for (int c = 'A'; c <= 'F'; ++c)
        classes[c] |= HexDigit;
    for (int c = 'a'; c <= 'f'; ++c)
        classes[c] |= HexDigit;
    return classes;
}
constexpr std::array<std::uint8_t, 256> CharClasses = MakeCharClasses();

bool HasClass(char c, std::uint8_t mask)
{
    return (CharClasses[static_cast<unsigned char>(c)] & mask) != 0;
}
bool IsWhite(char c)
{
    return HasClass(c, White);
}
bool IsDigit(char c)
{
    return HasClass(c, Digit);
}
bool IsHexDigit(char c)
{
    return HasClass(c, HexDigit);
}
bool IsWhiteOrDelimiter(char c)
{
    return HasClass(c, White | Delimiter);
}

int HexValue(char c)
{
    if (c <= '9')
        return c - '0';
    return (c | 0x20) - 'a' + 10;
}

// Raised when containers nest deeper than the parser follows; ParseObject
// turns it into a null result like any other error.
class EPDFParseTooDeep : public std::runtime_error
{
public:
    EPDFParseTooDeep() : std::runtime_error("PDF object nesting too deep to parse") {}
};

// Deepest array/dictionary nesting parsed; bounds the recursion so hostile
// input cannot exhaust the stack, and stays below what WriteText follows.
constexpr int MaxParseDepth = 500;

// A value outside the 32-bit range has no meaning as an object number or
// generation; it becomes 0 like every other number that does not fit.
std::int32_t TruncateToInt32(double value)
{
    if (!(value >= std::numeric_limits<std::int32_t>::min() &&
          value <= std::numeric_limits<std::int32_t>::max())) {
        return 0;
    }
    return static_cast<std::int32_t>(value);
}

// A run of digits with at most one point, and where that point stands.
struct TNumericToken
{
    std::string_view Text;
    std::size_t Point; // npos without a point
};

// TextToIntDef(token, 0) for a token shorter than nine bytes (an optional
// minus sign and digits), which always fits: the common case, read without
// the general helper's checks.
std::int32_t ShortIntegerValue(std::string_view token)
{
    const bool negative = token.front() == '-';
    if (negative)
        token.remove_prefix(1);
    if (token.empty())
        return 0;
    std::int32_t value = 0;
    for (char c : token)
        value = value * 10 + (c - '0');
    return negative ? -value : value;
}

// Value of a numeric token: integers with TextToIntDef when short (or when
// asked to), otherwise with ParseDecimal, a bare point completed by a zero.
double TokenValue(std::string_view token, std::size_t point, bool intAlways)
{
    if (point == std::string_view::npos) {
        if (token.size() < 9)
            return ShortIntegerValue(token);
        if (intAlways)
            return TextToIntDef(token, 0);
        return ParseDecimal(token);
    }
    // The common case, without re-validating a text whose shape the parser has
    // already checked.
    if (point <= MaxExactWholeDigits)
        return ExactDecimalValue(token).value_or(0.0);
    std::string completed(token);
    if (completed.back() == '.')
        completed += '0';
    return ParseDecimal(completed);
}

// Literal string content with its escapes and line ends decoded.
std::string DecodeLiteral(std::string_view raw)
{
    std::string out;
    out.reserve(raw.size());
    std::size_t i = 0;
    while (i < raw.size()) {
        const char c = raw[i];
        if (c == '\r') {
            out += '\n';
            i += (i + 1 < raw.size() && raw[i + 1] == '\n') ? 2 : 1;
            continue;
        }
        if (c != '\\' || i + 1 == raw.size()) {
            out += c;
            ++i;
            continue;
        }
        const char e = raw[i + 1];
        if (IsDigit(e)) {
            // Up to three digits read as octal; 8 and 9 keep their face value.
            unsigned value = 0;
            std::size_t j = i + 1;
            for (; j < raw.size() && j < i + 4 && IsDigit(raw[j]); ++j)
                value = value * 8 + (raw[j] - '0');
            out += static_cast<char>(value & 0xFF);
            i = j;
            continue;
        }
        i += 2;
        switch (e) {
        case '\n':
            break;
        case '\r':
            if (i < raw.size() && raw[i] == '\n')
                ++i;
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case '(':
        case ')':
        case '\\':
            out += e;
            break;
        default:
            // Unknown escape: the backslash stays and the next byte is read anew.
            out += '\\';
            i -= 1;
            break;
        }
    }
    return out;
}

std::string DecodeHex(std::string_view raw)
{
    std::string out;
    out.reserve(raw.size() / 2 + 1);
    int high = -1;
    for (char c : raw) {
        if (!IsHexDigit(c))
            continue;
        if (high < 0) {
            high = HexValue(c);
        } else {
            out += static_cast<char>(high * 16 + HexValue(c));
            high = -1;
        }
    }
    if (high >= 0)
        out += static_cast<char>(high * 16);
    return out;
}

std::string DecodeName(std::string_view raw)
{
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '#' && i + 2 < raw.size() && IsHexDigit(raw[i + 1]) &&
            IsHexDigit(raw[i + 2])) {
            out += static_cast<char>(HexValue(raw[i + 1]) * 16 + HexValue(raw[i + 2]));
            i += 2;
        } else {
            out += raw[i];
        }
    }
    return out;
}

// The entries of the dictionaries being parsed, innermost last. A dictionary
// takes its entries off the end once it is complete, into a list of exactly
// their number: most dictionaries would otherwise keep room for more.
thread_local std::vector<TPDFDictEntry> PendingEntries;

// Parse state of one ParseObject call: the text and a 0-based position.
class TPDFObjectParser
{
public:
    TPDFObjectParser(TPDFStructure& store, std::string_view text) : store_(store), text_(text) {}

    std::size_t Position() const { return pos_; }

    // Skips whitespace and comments, never beyond the last byte of the text.
    void SkipBlanks()
    {
        for (;;) {
            while (pos_ + 1 < text_.size() && IsWhite(text_[pos_]))
                ++pos_;
            if (pos_ + 1 >= text_.size() || text_[pos_] != '%')
                return;
            while (pos_ + 1 < text_.size() && text_[pos_] != '\r' && text_[pos_] != '\n')
                ++pos_;
        }
    }

    // One value at the position, or nullptr (position unchanged) when none.
    TPDFObject* ParseValue()
    {
        if (pos_ >= text_.size())
            return nullptr;
        const std::size_t left = text_.size() - pos_;
        const char c = text_[pos_];
        // Each kind of value has its own first bytes, so the first byte decides.
        switch (c) {
        case '<':
            if (left >= 4 && text_[pos_ + 1] == '<')
                return ParseDictionary();
            return left >= 2 ? ParseHexString() : nullptr;
        case '[':
            return left >= 2 ? ParseArray() : nullptr;
        case '(':
            return left >= 2 ? ParseLiteralString() : nullptr;
        case '/':
            return left >= 2 ? ParseName(false) : nullptr;
        case 't':
            return AtKeyword("true") ? store_.NewBoolean(true) : nullptr;
        case 'f':
            return AtKeyword("false") ? store_.NewBoolean(false) : nullptr;
        case 'n':
            return AtKeyword("null") ? store_.NewNull() : nullptr;
        case '-':
        case '.':
            return ParseNumberOrReference();
        default:
            return IsDigit(c) ? ParseNumberOrReference() : nullptr;
        }
    }

private:
    // Counts container nesting for the lifetime of one container parse.
    class TDepthGuard
    {
    public:
        explicit TDepthGuard(int& depth) : depth_(depth)
        {
            if (++depth_ > MaxParseDepth)
                throw EPDFParseTooDeep();
        }
        ~TDepthGuard() { --depth_; }
        TDepthGuard(const TDepthGuard&) = delete;
        TDepthGuard& operator=(const TDepthGuard&) = delete;

    private:
        int& depth_;
    };

    // True, moving past it, when word stands at the position and is followed
    // by whitespace, a delimiter or the end of the text.
    bool AtKeyword(std::string_view word)
    {
        const std::size_t left = text_.size() - pos_;
        if (left < word.size() || text_.compare(pos_, word.size(), word) != 0)
            return false;
        if (left > word.size() && !IsWhiteOrDelimiter(text_[pos_ + word.size()]))
            return false;
        pos_ += word.size();
        return true;
    }

    // Drops the entries of one dictionary from PendingEntries when its parse
    // ends, also when it ends in an exception.
    class TPendingEntriesGuard
    {
    public:
        TPendingEntriesGuard() : first_(PendingEntries.size()) {}
        ~TPendingEntriesGuard() { PendingEntries.resize(first_); }
        TPendingEntriesGuard(const TPendingEntriesGuard&) = delete;
        TPendingEntriesGuard& operator=(const TPendingEntriesGuard&) = delete;
        std::size_t First() const { return first_; }

    private:
        std::size_t first_;
    };

    TPDFObject* ParseDictionary()
    {
        TDepthGuard guard(depth_);
        pos_ += 2;
        TPDFDictionary* dictionary = store_.NewDictionary();
        const TPendingEntriesGuard pending;
        for (;;) {
            SkipBlanks();
            TPDFObject* key = ParseKey();
            SkipBlanks();
            TPDFObject* value = ParseValue();
            TPDFName* name = PDFCast<TPDFName>(key);
            if (name == nullptr || value == nullptr)
                break;
            AddPendingEntry(pending.First(), name, value);
        }
        dictionary->AssignEntries(std::span(PendingEntries).subspan(pending.First()));
        if (text_.substr(pos_, 2) == ">>")
            pos_ += 2;
        return dictionary;
    }

    // A key of the same text replaces the earlier entry in place, as SetEntry
    // does. Keys come from the store's KeyName, which gives one object per
    // text, so comparing the objects compares the texts.
    static void AddPendingEntry(std::size_t first, TPDFName* key, TPDFObject* value)
    {
        for (std::size_t i = first; i < PendingEntries.size(); ++i) {
            if (PendingEntries[i].Key == key) {
                PendingEntries[i].Value = value;
                return;
            }
        }
        PendingEntries.push_back({key, value});
    }

    // A dictionary key: a name becomes the store's shared object for its text.
    TPDFObject* ParseKey()
    {
        if (pos_ < text_.size() && text_[pos_] == '/') {
            return text_.size() - pos_ >= 2 ? ParseName(true) : nullptr;
        }
        return ParseValue();
    }

    TPDFObject* ParseArray()
    {
        TDepthGuard guard(depth_);
        ++pos_;
        TPDFArray* array = store_.NewArray();
        bool first = true;
        for (;;) {
            SkipBlanks();
            TPDFObject* element = ParseValue();
            if (element == nullptr)
                break;
            array->Append(element);
            if (first && element->Is(TPDFKind::IndRef))
                ReserveForReferences(*array);
            first = false;
        }
        if (pos_ < text_.size() && text_[pos_] == ']')
            ++pos_;
        return array;
    }

    // An array that starts with a reference usually holds nothing else (page
    // lists, kids): reserve one slot per "R" up to the closing bracket.
    // Counting also stops at an opening bracket, so nested arrays never count
    // the same bytes: what all arrays reserve together stays within the text's
    // length instead of growing with nesting depth times length.
    void ReserveForReferences(TPDFArray& array)
    {
        if (pos_ >= text_.size() || text_[pos_] == ']')
            return;
        std::string_view span = text_.substr(pos_ + 1);
        span = span.substr(0, span.find(']'));
        span = span.substr(0, span.find('['));
        const auto count = std::count(span.begin(), span.end(), 'R');
        array.ReserveElements(static_cast<std::int32_t>(
            std::min<std::ptrdiff_t>(count, std::numeric_limits<std::int32_t>::max())));
    }

    // The numeric token starting at the position.
    TNumericToken ReadNumericToken()
    {
        const std::size_t start = pos_;
        std::size_t point = text_[pos_] == '.' ? 0 : std::string_view::npos;
        ++pos_;
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == '.' && point == std::string_view::npos) {
                point = pos_ - start;
            } else if (!IsDigit(c)) {
                break;
            }
            ++pos_;
        }
        return {text_.substr(start, pos_ - start), point};
    }

    TPDFObject* ParseNumberOrReference()
    {
        const TNumericToken first = ReadNumericToken();
        const double firstValue = TokenValue(first.Text, first.Point, false);
        if (first.Point != std::string_view::npos)
            return store_.NewInputNumber(firstValue);
        const std::size_t afterFirst = pos_;
        SkipBlanks();
        if (pos_ < text_.size() && IsDigit(text_[pos_])) {
            const TNumericToken second = ReadNumericToken();
            const double secondValue = TokenValue(second.Text, second.Point, true);
            SkipBlanks();
            if (pos_ < text_.size() && text_[pos_] == 'R') {
                ++pos_;
                return store_.NewReference(TruncateToInt32(firstValue),
                                           TruncateToInt32(secondValue));
            }
        }
        pos_ = afterFirst;
        return store_.NewInputNumber(firstValue);
    }

    TPDFObject* ParseLiteralString()
    {
        int depth = 1;
        std::size_t i = pos_ + 1;
        for (; i < text_.size(); ++i) {
            const char c = text_[i];
            if (c == '\\') {
                // An escaped parenthesis or backslash does not count, unless it is
                // the last byte of the text.
                if (i + 2 < text_.size() &&
                    (text_[i + 1] == '(' || text_[i + 1] == ')' || text_[i + 1] == '\\'))
                    ++i;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')' && --depth == 0) {
                break;
            }
        }
        if (i >= text_.size())
            return nullptr;
        const std::string_view raw = text_.substr(pos_ + 1, i - pos_ - 1);
        pos_ = i + 1;
        return store_.NewString(DecodeLiteral(raw), FormLiteral);
    }

    // Up to the first ">"; an unterminated string runs to the byte before the
    // last one and leaves the position past the end.
    TPDFObject* ParseHexString()
    {
        const std::size_t start = pos_ + 1;
        const std::size_t last = text_.size() - 1;
        const std::size_t close = text_.substr(0, last).find('>', start);
        std::string_view raw;
        if (close == std::string_view::npos) {
            raw = text_.substr(start, last - start);
            pos_ = text_.size();
        } else {
            raw = text_.substr(start, close - start);
            pos_ = close + 1;
        }
        return store_.NewString(DecodeHex(raw), FormHex);
    }

    TPDFObject* ParseName(bool key)
    {
        const std::size_t start = pos_ + 1;
        std::size_t end = start;
        bool escaped = false;
        for (; end < text_.size() && !IsWhiteOrDelimiter(text_[end]); ++end)
            escaped |= text_[end] == '#';
        pos_ = end;
        const std::string_view raw = text_.substr(start, end - start);
        if (escaped) {
            const std::string decoded = DecodeName(raw);
            return key ? store_.KeyName(decoded) : store_.NewName(decoded);
        }
        return key ? store_.KeyName(raw) : store_.NewName(raw);
    }

    TPDFStructure& store_;
    std::string_view text_;
    std::size_t pos_ = 0;
    int depth_ = 0;
};

} // namespace

ParsedObject TPDFStructure::ParseObject(std::string_view text)
{
    TPDFObject* result = nullptr;
    std::size_t consumed = 0;
    if (!text.empty()) {
        try {
            TPDFObjectParser parser(*this, text);
            parser.SkipBlanks();
            result = parser.ParseValue();
            consumed = parser.Position();
        } catch (const std::exception&) {
            // What cannot be parsed is a null; objects made so far stay in the store.
            result = nullptr;
            consumed = 0;
        }
    }
    if (result == nullptr)
        result = NewNull();
    return {result, consumed};
}
