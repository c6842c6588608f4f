/*
 * Reads and writes named string settings in an INI file, with escaped keys, quoted and escaped
 * values, and "@"-prefixed typed values. Open reads the whole file, and Parse records each name in
 * the unsectioned part or in [General] sections, with its value and the byte span of its line.
 * Read looks at pending writes first and then at that record. Write only stores the value in
 * memory. Close, which the destructor also calls, saves the pending values through EditedText,
 * which rewrites known lines in place and inserts new ones. The file is then replaced by renaming
 * a temporary file over it.
 */
#include "app/ini_settings_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>
#include <vector>

#include "engine/objects/text_conversions.h"

namespace {

// Marks "no position", for example a line without "=" or a file with no general line yet.
constexpr std::size_t None = std::string::npos;
constexpr char HexDigits[] = "0123456789ABCDEF";

bool IsIniSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool IsHexDigit(char16_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    // Setting bit 0x20 lowercases a letter, so 'C' and 'c' both give 12; callers pass only
    // characters already checked as hex digits, octal digits included.
    return (c | 0x20) - 'a' + 10;
}

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && IsIniSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsIniSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

bool IsGeneralSection(std::string_view name)
{
    constexpr std::string_view General = "general";
    // Only the name is lowercased, and it is compared with the lowercase constant, so "GENERAL"
    // and "General" both match.
    return name.size() == General.size() &&
           std::equal(name.begin(), name.end(), General.begin(),
                      [](char a, char b) { return (a | 0x20) == b; });
}

// One logical line of the file: it runs to the next line break outside
// quotes, or to a ";" outside quotes (the rest of such a line, like a line
// starting with ";", is a comment). A backslash keeps the next character,
// line breaks included, in the line.
struct TIniLine
{
    // Byte offsets into the file text: the line's first non-blank character, the line's length,
    // and the position of its first unquoted "=".
    std::size_t Start = 0;
    std::size_t Length = 0;
    std::size_t Equals = None;
};

void SkipComment(const std::string& data, std::size_t& i)
{
    // Runs to the end of the comment line and then past every blank after it, line breaks
    // included.
    while (i < data.size() && data[i] != '\n' && data[i] != '\r')
        ++i;
    while (i < data.size() && IsIniSpace(data[i]))
        ++i;
}

bool NextIniLine(const std::string& data, std::size_t& pos, TIniLine& line)
{
    std::size_t start = pos;
    // Leading blanks, including empty lines, are skipped, so Start is always at a real character.
    while (start < data.size() && IsIniSpace(data[start]))
        ++start;
    bool inQuotes = false;
    line.Equals = None;
    std::size_t i = start;
    while (i < data.size()) {
        const char c = data[i++];
        if (c == '=' && !inQuotes && line.Equals == None) {
            // Only the first unquoted "=" divides name from value; any later one stays in the
            // value.
            line.Equals = i - 1;
        } else if ((c == '\n' || c == '\r') &&
                   !inQuotes) { // NOLINT(bugprone-branch-clone): as ';' below
            // The break is left in place and is skipped as a leading blank on the next call.
            --i;
            break;
        } else if (c == '\\' && i < data.size()) {
            const char escaped = data[i++];
            // A backslash before CR LF or LF CR takes both characters, so a continued line works
            // with either line ending.
            if (i < data.size() &&
                ((escaped == '\n' && data[i] == '\r') || (escaped == '\r' && data[i] == '\n')))
                ++i;
        } else if (c == '"') {
            inQuotes = !inQuotes;
        } else if (c == ';' && i == start + 1) {
            SkipComment(data, i);
            start = i;
        } else if (c == ';' && !inQuotes) {
            // The ";" is left in place, so the next call sees it as a first character and skips
            // the rest of the line as a comment.
            --i;
            break;
        }
    }
    pos = i;
    line.Start = start;
    line.Length = i - start;
    // Length is 0 only when nothing but blanks and comments remains, and that ends Parse's loop.
    return line.Length > 0;
}

void AppendHex(std::string& out, unsigned value, int digits)
{
    // Writes exactly `digits` uppercase digits, highest first; for example, 0xE9 with 2 digits
    // gives "E9".
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        out += HexDigits[(value >> shift) & 0xF];
}

void AppendLowerHex(std::string& out, unsigned value)
{
    constexpr char lower[] = "0123456789abcdef";
    std::string digits;
    // The do-while makes zero give "0". There is no padding, so 0x1B gives "1b".
    do {
        digits.insert(digits.begin(), lower[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    out += digits;
}

// The single-character escapes of a value, both ways.
constexpr std::pair<char, char> CharacterEscapes[] = {
    {'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'}, {'r', '\r'}, {'t', '\t'}, {'v', '\v'}};

// Unescapes a value's text into its pieces: one piece, or several when
// unquoted commas made it a list. Quotes protect commas and blanks; blanks
// around unquoted pieces are dropped.
class TValueReader
{
public:
    // Text is kept by reference, so the string must outlive the reader.
    explicit TValueReader(const std::string& text) : Text(text) {}

    std::vector<std::u16string> Pieces()
    {
        // Blanks before the first piece are dropped.
        SkipBlanks();
        while (I < Text.size()) {
            const char c = Text[I];
            if (c == '\\')
                Escape();
            else if (c == '"')
                Quote();
            else if (c == ',' && !InQuotes)
                NextPiece();
            else
                Plain();
        }
        // Always adds a last piece, so empty text gives one empty piece.
        EndPiece();
        return std::move(Done);
    }

private:
    void SkipBlanks()
    {
        while (I < Text.size() && (Text[I] == ' ' || Text[I] == '\t'))
            ++I;
        // EndPiece never trims blanks at or before ChopLimit, so blanks that were already kept
        // stay kept.
        ChopLimit = Current.size();
    }

    void Plain()
    {
        std::size_t end = I + 1;
        // Takes a run of ordinary bytes in one step. A comma inside quotes stops the run but comes
        // back here through Pieces, because InQuotes is set.
        while (end < Text.size() && Text[end] != '\\' && Text[end] != '"' && Text[end] != ',')
            ++end;
        // The stop characters are ASCII, so a run never splits a multi-byte UTF-8 character.
        Current += Utf8ToText(std::string_view(Text).substr(I, end - I));
        I = end;
    }

    void Quote()
    {
        ++I;
        // Quoted makes EndPiece keep every trailing blank of the piece.
        Quoted = true;
        InQuotes = !InQuotes;
        // Blanks after a closing quote are dropped; for `"a" ,b` the first piece is "a".
        if (!InQuotes)
            SkipBlanks();
    }

    // What an escape gives is never dropped as a trailing blank.
    void Escape()
    {
        EscapedCharacters();
        // An escaped blank such as "\t" in unquoted text is kept even at the end of a piece.
        ChopLimit = Current.size();
    }

    void EscapedCharacters()
    {
        ++I;
        // A backslash at the very end of the text adds nothing.
        if (I >= Text.size())
            return;
        const char c = Text[I++];
        for (const auto& [letter, value] : CharacterEscapes) {
            if (c == letter) {
                Current += static_cast<char16_t>(value);
                return;
            }
        }
        // An escaped character not handled here, such as "\q", adds nothing.
        if (c == '"' || c == '?' || c == '\'' || c == '\\') {
            Current += static_cast<char16_t>(c);
        } else if (c == 'x') {
            // A "\x" with no hex digit after it adds nothing.
            if (I < Text.size() && IsHexDigit(static_cast<char16_t>(Text[I])))
                Number(16, 0);
        } else if (c >= '0' && c <= '7') {
            // The first octal digit is already read, so "\101" gives 65 ('A').
            Number(8, c - '0');
        } else if (c == '\n' || c == '\r') {
            // A backslash before a line break continues the value: the break is dropped, and so
            // are both characters of a CR LF or LF CR pair.
            if (I < Text.size() && (Text[I] == '\n' || Text[I] == '\r') && Text[I] != c)
                ++I;
        }
    }

    // The digits of a hexadecimal or octal escape, as many as follow.
    void Number(int base, unsigned value)
    {
        while (I < Text.size()) {
            const char c = Text[I];
            const bool digit =
                base == 16 ? IsHexDigit(static_cast<char16_t>(c)) : c >= '0' && c <= '7';
            if (!digit)
                break;
            // HexValue also works for octal digits. Every following digit is taken, so "\x41"
            // gives 'A'.
            value = value * static_cast<unsigned>(base) + static_cast<unsigned>(HexValue(c));
            ++I;
        }
        // The result is cut to 16 bits by the cast.
        Current += static_cast<char16_t>(value);
    }

    void NextPiece()
    {
        EndPiece();
        ++I;
        SkipBlanks();
    }

    void EndPiece()
    {
        // An unquoted piece loses its trailing blanks and tabs, but only down to ChopLimit.
        if (!Quoted) {
            std::size_t end = Current.size();
            while (end > ChopLimit && (Current[end - 1] == u' ' || Current[end - 1] == u'\t'))
                --end;
            Current.resize(end);
        }
        Done.push_back(std::move(Current));
        Current.clear();
        Quoted = false;
        ChopLimit = 0;
    }

    const std::string& Text;
    std::size_t I = 0;
    bool InQuotes = false;
    bool Quoted = false;
    std::size_t ChopLimit = 0;
    std::u16string Current;
    std::vector<std::u16string> Done;
};

bool StartsWith(std::u16string_view text, std::u16string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// Byte arrays come back through Latin-1 and are read as UTF-8.
std::u16string ByteArrayText(std::u16string_view inner)
{
    std::string bytes;
    for (const char16_t c : inner)
        bytes += c <= 0xFF ? static_cast<char>(c) : '?';
    return Utf8ToText(bytes);
}

// A value string that starts with "@" may stand for another type; only
// strings and byte arrays read as text.
std::u16string StringOfVariant(const std::u16string& text)
{
    if (!StartsWith(text, u"@"))
        return text;
    // Only text ending in ")" can be a wrapped form; 11 and 8 are the lengths of "@ByteArray(" and
    // "@String(".
    if (text.back() == u')') {
        if (StartsWith(text, u"@ByteArray("))
            return ByteArrayText(std::u16string_view(text).substr(11, text.size() - 12));
        if (StartsWith(text, u"@String("))
            return text.substr(8, text.size() - 9);
        // These other typed values have no text reading and give an empty string.
        for (const std::u16string_view other :
             {u"@Variant(", u"@DateTime(", u"@Rect(", u"@Size(", u"@Point("})
            if (StartsWith(text, other))
                return {};
        if (text == u"@Invalid()")
            return {};
    }
    // "@@" is how a string that really began with "@" is written, so one "@" is removed: "@@x"
    // gives "@x".
    return StartsWith(text, u"@@") ? text.substr(1) : text;
}

// The file's bytes; false when it exists but cannot be read.
bool ReadWholeFile(const std::string& path, std::string& text, bool& exists)
{
    std::error_code error;
    // A missing file gives true with empty text; a failed existence check gives false.
    exists = std::filesystem::exists(path, error);
    if (!exists)
        return !error;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    text.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

bool WriteAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        // A partial write is continued from where it stopped, and a zero or failed write gives
        // false.
        if (written <= 0)
            return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace

std::string IniEscapedKey(const std::u16string& key)
{
    std::string out;
    for (const char16_t c : key) {
        // A "/" is written as a backslash, which IniUnescapedKey turns back into "/".
        if (c == u'/')
            out += '\\';
        else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '_' || c == '-' || c == '.')
            out += static_cast<char>(c);
        else {
            // For example, a blank gives "%20", "é" gives "%E9", and a character above 0xFF gives
            // "%U" with four digits.
            out += c <= 0xFF ? "%" : "%U";
            AppendHex(out, c, c <= 0xFF ? 2 : 4);
        }
    }
    return out;
}

std::u16string IniUnescapedKey(const std::string& key)
{
    std::u16string out;
    std::size_t i = 0;
    while (i < key.size()) {
        const char c = key[i];
        if (c == '\\') {
            out += u'/';
            ++i;
            continue;
        }
        // "%U" followed by four hex digits gives one UTF-16 unit; otherwise "%" needs two hex
        // digits.
        const std::size_t digitsAt = i + 1 < key.size() && key[i + 1] == 'U' ? i + 2 : i + 1;
        const std::size_t digits = digitsAt == i + 2 ? 4 : 2;
        const bool escape =
            c == '%' && digitsAt + digits <= key.size() &&
            std::all_of(key.begin() + static_cast<std::ptrdiff_t>(digitsAt),
                        key.begin() + static_cast<std::ptrdiff_t>(digitsAt + digits),
                        [](char d) { return IsHexDigit(static_cast<char16_t>(d)); });
        // A "%" without enough hex digits after it stays as text, together with everything up to
        // the next "\" or "%".
        if (!escape) {
            std::size_t end = i + 1;
            while (end < key.size() && key[end] != '\\' && key[end] != '%')
                ++end;
            out += Utf8ToText(std::string_view(key).substr(i, end - i));
            i = end;
            continue;
        }
        unsigned value = 0;
        for (std::size_t d = digitsAt; d < digitsAt + digits; ++d)
            value = value * 16 + static_cast<unsigned>(HexValue(key[d]));
        out += static_cast<char16_t>(value);
        i = digitsAt + digits;
    }
    return out;
}

// A string that starts with "@" gets a second one, so that it is not taken
// for another type; one holding a zero character is written as @String(...).
std::string IniEscapedValue(const std::u16string& value)
{
    std::u16string text = value;
    // A zero character forces the @String(...) wrapper, whose inside is then escaped like any
    // other text.
    if (text.find(u'\0') != std::u16string::npos)
        text = u"@String(" + text + u")";
    else if (StartsWith(text, u"@"))
        text.insert(text.begin(), u'@');
    std::string out;
    bool needsQuotes = false;
    bool escapeNextIfDigit = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u';' || c == u',' || c == u'=')
            needsQuotes = true;
        // After "\0" or a "\x" escape, a hex-digit character would be read as more digits of that
        // escape, so it is escaped too. For example, 0x01 then "a" is written as "\x1\x61". The
        // flag stays set through a run of such digits.
        if (escapeNextIfDigit && IsHexDigit(c)) {
            out += "\\x";
            AppendLowerHex(out, c);
            continue;
        }
        escapeNextIfDigit = false;
        const auto escape = std::find_if(
            std::begin(CharacterEscapes), std::end(CharacterEscapes),
            [c](const auto& entry) { return c == static_cast<char16_t>(entry.second); });
        if (c == 0) {
            out += "\\0";
            escapeNextIfDigit = true;
        } else if (escape != std::end(CharacterEscapes)) {
            (out += '\\') += escape->first;
        } else if (c == u'"' || c == u'\\') {
            (out += '\\') += static_cast<char>(c);
        } else if (c <= 0x1F) {
            out += "\\x";
            AppendLowerHex(out, c);
            escapeNextIfDigit = true;
        } else {
            // A surrogate pair is converted as one character; a lone surrogate is converted on its
            // own.
            const bool pair = c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() &&
                              text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
            out += TextToUtf8(std::u16string_view(text).substr(i, pair ? 2 : 1));
            i += pair ? 1 : 0;
        }
    }
    // Quotes protect ";", ",", "=" and blanks at either end, which the reader would otherwise
    // split on or trim.
    if (needsQuotes || (!out.empty() && (out.front() == ' ' || out.back() == ' ')))
        out = '"' + out + '"';
    return out;
}

std::u16string IniUnescapedValue(const std::string& text)
{
    std::vector<std::u16string> pieces = TValueReader(text).Pieces();
    // A value that reads as a list of several pieces gives an empty string.
    return pieces.size() == 1 ? StringOfVariant(pieces.front()) : std::u16string();
}

std::string UserIniSettingsPath()
{
    namespace fs = std::filesystem;
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    fs::path folder;
    // Uses XDG_CONFIG_HOME when it is set and not empty, made absolute. Otherwise it uses
    // $HOME/.config, or /.config when HOME is unset or empty.
    if (configHome != nullptr && *configHome != '\0') {
        std::error_code error;
        folder = fs::absolute(configHome, error);
    } else {
        folder = fs::path(home != nullptr && *home != '\0' ? home : "/") / ".config";
    }
    return (folder / "QorvelPdfLock.ini").lexically_normal().string();
}

TIniSettingsStore::~TIniSettingsStore()
{
    // Any pending writes are saved when the store is destroyed.
    Close();
}

bool TIniSettingsStore::Open()
{
    // Close first saves any writes pending from an earlier Open.
    Close();
    FText.clear();
    FEntries.clear();
    FWrites.clear();
    FGeneralEnd = None;
    bool exists = false;
    // An existing file that cannot be read, or a section header without "]", leaves the store
    // closed.
    if (!ReadWholeFile(FPath, FText, exists) || !Parse())
        return false;
    if (exists) {
        // An existing file opens even when it is read-only; FWritable then stops Close from
        // saving.
        FWritable = ::access(FPath.c_str(), W_OK) == 0;
        FOpen = true;
        return FOpen;
    }
    // For a missing file, the folder is created, and the store opens only if that folder is
    // writable.
    const std::filesystem::path folder = std::filesystem::absolute(FPath).parent_path();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    FOpen = ::access(folder.c_str(), W_OK) == 0;
    FWritable = FOpen;
    return FOpen;
}

// Values before any section and in [General] sections are the store's;
// a later line for the same name wins.
bool TIniSettingsStore::Parse()
{
    // A UTF-8 byte order mark at the start is skipped.
    std::size_t pos = FText.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    bool general = true;
    bool wellFormed = true;
    TIniLine line;
    while (NextIniLine(FText, pos, line)) {
        const std::string_view text = std::string_view(FText).substr(line.Start, line.Length);
        if (text.front() == '[') {
            const std::size_t close = text.find(']');
            wellFormed = wellFormed && close != None;
            // Each header switches the mode, so lines after a non-General section are ignored
            // until the next [General]. A header without "]" still takes the rest of the line as
            // its name.
            general = IsGeneralSection(Trimmed(text.substr(1, close == None ? None : close - 1)));
            if (general)
                FGeneralEnd = line.Start + line.Length;
            continue;
        }
        if (!general || line.Equals == None)
            continue;
        const std::string key(
            Trimmed(std::string_view(FText).substr(line.Start, line.Equals - line.Start)));
        const std::string value =
            FText.substr(line.Equals + 1, line.Start + line.Length - line.Equals - 1);
        // The span of the line is kept so that EditedText can replace that line.
        FEntries[IniUnescapedKey(key)] = {IniUnescapedValue(value), line.Start, line.Length};
        FGeneralEnd = line.Start + line.Length;
    }
    return wellFormed;
}

std::u16string TIniSettingsStore::Read(const std::u16string& name)
{
    // A closed store reads every name as empty.
    if (!FOpen)
        return {};
    // Pending writes take priority, so a value reads back as written before it is saved.
    if (const auto written = FWrites.find(name); written != FWrites.end())
        return written->second;
    const auto found = FEntries.find(name);
    return found != FEntries.end() ? found->second.Value : std::u16string();
}

void TIniSettingsStore::Write(const std::u16string& name, const std::u16string& value)
{
    if (FOpen)
        FWrites[name] = value;
}

void TIniSettingsStore::Close()
{
    // FWrites is cleared in every case, so a failed or skipped save does not carry over to the
    // next Open.
    if (FOpen && FWritable && !FWrites.empty())
        Save();
    FOpen = false;
    FWrites.clear();
}

// The file with the written values: a value the file has gets its line
// rewritten in place, new ones go after the last line of [General] (or into
// a new [General] section at the top).
std::string TIniSettingsStore::EditedText() const
{
    struct TEdit
    {
        std::size_t Start;
        std::size_t Length;
        std::string Line;
    };
    std::vector<TEdit> edits;
    std::string added;
    for (const auto& [name, value] : FWrites) {
        std::string line = IniEscapedKey(name) + "=" + IniEscapedValue(value);
        const auto found = FEntries.find(name);
        // Only the recorded line of a name is replaced; with duplicates, that is the last line,
        // and earlier lines stay in the file.
        if (found != FEntries.end())
            edits.push_back({found->second.LineStart, found->second.LineLength, std::move(line)});
        else
            added += line + "\n";
    }
    std::string text = FText;
    if (!added.empty() && FGeneralEnd == None) {
        // With no general line at all, the new lines go into a new [General] section at the top,
        // followed by a blank line if the file had text.
        text.insert(0, "[General]\n" + added + (text.empty() ? "" : "\n"));
        return text;
    }
    if (!added.empty()) {
        // New lines go after the break that ends the last general line. When that line ends the
        // file without a break, one is added first.
        const std::size_t lineEnd = text.find('\n', FGeneralEnd);
        if (lineEnd == None)
            text += "\n" + added;
        else
            text.insert(lineEnd + 1, added);
    }
    // The added block sits after every recorded span, so inserting it first leaves their offsets
    // valid. The edits then run from the highest offset down, so each replacement leaves the
    // earlier spans where they were.
    std::sort(edits.begin(), edits.end(),
              [](const TEdit& a, const TEdit& b) { return a.Start > b.Start; });
    for (const TEdit& edit : edits)
        text.replace(edit.Start, edit.Length, edit.Line);
    return text;
}

// Written beside the file and renamed over it, so that a reader never sees
// half a file; the file keeps its permissions. A new file is readable and
// writable by its owner only: it holds the default passwords in clear.
void TIniSettingsStore::Save() const
{
    // The process id keeps two processes from sharing a temporary name. A leftover file of that
    // name is removed, and O_EXCL makes the open fail if the name exists again.
    const std::string temporary = FPath + "." + std::to_string(::getpid()) + ".tmp";
    ::unlink(temporary.c_str());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    struct stat existing
    {};
    if (::stat(FPath.c_str(), &existing) == 0)
        ::fchmod(fd, existing.st_mode & 07777);
    // fsync comes before the rename, so the data is on disk before the name points at the new
    // file.
    const bool written = WriteAll(fd, EditedText()) && ::fsync(fd) == 0;
    // On any failure the temporary file is removed and the old file stays as it was; Save reports
    // nothing.
    if (::close(fd) != 0 || !written || ::rename(temporary.c_str(), FPath.c_str()) != 0)
        ::unlink(temporary.c_str());
}
