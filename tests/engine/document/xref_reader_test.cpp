#include "engine/document/xref_reader.h"

#include "deflated.h"
#include "engine/objects/decode_limit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// Every event of a reader as one line of text, in the order raised.
class EventLog
{
public:
    explicit EventLog(TPDFXRefReader& reader)
    {
        reader.OnSection = [this](std::int32_t offset) {
            Lines.push_back("S " + std::to_string(offset));
        };
        reader.OnEntry = [this](std::int32_t number, std::int32_t value, std::int32_t second,
                                char kind) {
            Lines.push_back("E " + std::to_string(number) + " " + std::to_string(value) + " " +
                            std::to_string(second) + " " + std::string(1, kind));
        };
        reader.OnTrailer = [this](const std::string& text) {
            std::string flat = text;
            for (char& c : flat)
                if (c == '\n')
                    c = ' ';
            Lines.push_back("T " + flat);
        };
    }

    std::vector<std::string> Lines;
};

std::string S(std::int64_t offset)
{
    return "S " + std::to_string(offset);
}

std::string E(std::int64_t number, std::int64_t value, std::int64_t second, char kind)
{
    return "E " + std::to_string(number) + " " + std::to_string(value) + " " +
           std::to_string(second) + " " + std::string(1, kind);
}

// Trailer text as written back: "<< /Size 3 >>" for entries "/Size 3".
std::string T(const std::string& entries)
{
    return "T << " + entries + " >> ";
}

std::string Entry(int offset, int generation, char kind, const std::string& ending)
{
    char line[32];
    std::snprintf(line, sizeof line, "%010d %05d %c", offset, generation, kind);
    return line + ending;
}

std::string Tail(std::size_t startxref)
{
    return "startxref\n" + std::to_string(startxref) + "\n%%EOF\n";
}

// ----------------------------------------------------------- ReadBytes

TEST(XRefReaderTest, ReadBytesClipsToTheSource)
{
    const std::string source = "0123456789";
    TPDFXRefReader reader(source);
    struct Case
    {
        std::int64_t Start;
        std::int64_t Count;
        std::string Expected;
    };
    for (const Case& c : std::vector<Case>{{2, 3, "234"},
                                           {-5, 3, "012"},
                                           {8, 10, "89"},
                                           {10, 1, ""},
                                           {40, 5, ""},
                                           {3, 0, ""},
                                           {3, -2, ""}})
        EXPECT_EQ(reader.ReadBytes(c.Start, c.Count), c.Expected) << c.Start << " " << c.Count;
}

// ------------------------------------------------------ LocateStartXRef

TEST(XRefReaderTest, LocateStartXRefToleratesTails)
{
    const std::string body = "%PDF-1.4\n" + std::string(3000, 'x') + "\n";
    // "%%EOF" starting two bytes before the last 1024-byte window.
    const std::string straddle = body + Tail(123);
    const std::string straddling = straddle.substr(0, straddle.size() - 1) + std::string(1021, 'g');
    ASSERT_EQ(straddling.rfind("%%EOF"), straddling.size() - 1026);
    // "startxref" straddling the first window that ends at "%%EOF".
    const std::string farNumber = body + "startxref" + std::string(1016, '\n') + "77\n%%EOF";
    struct Case
    {
        const char* Name;
        std::string Source;
        std::int32_t Expected;
    };
    const std::vector<Case> cases = {
        {"plain", body + Tail(123), 123},
        {"kilobytes of garbage after %%EOF", body + Tail(123) + std::string(5000, 'g'), 123},
        {"%%EOF straddling a window boundary", straddling, 123},
        {"startxref straddling a window boundary", farNumber, 77},
        {"truncated end marker", body + "startxref\n99\n%%EO", 99},
        {"truncated marker after a full one", body + "startxref\n98\n%%EOF\n%%E", 98},
        {"comment and blank line before the number", body + "startxref\n% note\n\n  456 % c\n%%EOF",
         456},
        {"last positive number wins", body + "startxref\n12\n34\n0\n%%EOF", 34},
        {"CR line ends", body + "startxref\r321\r%%EOF\r", 321},
        {"startxref after %%EOF is not used", "startxref\n12\n%%EOF\nstartxref\n34\n", 12},
        {"number zero", body + Tail(0), 0},
        {"no number", body + "startxref\n%%EOF", 0},
        {"no startxref", body + "%%EOF\n", 0},
        {"no end marker", body + "startxref\n123\n", 0},
        {"empty file", "", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TPDFXRefReader(c.Source).LocateStartXRef(), c.Expected) << c.Name;
}

// --------------------------------------------------------- Classic tables

TEST(XRefReaderTest, ClassicTableLineEndings)
{
    for (const std::string& ending : {"\r\n"s, "\n"s, " \n"s, " \r"s, " \r\n"s}) {
        const std::string head = "%PDF-1.4\n";
        const std::string source = head + "xref\n0 3\n" + Entry(0, 65535, 'f', ending) +
                                   Entry(17, 0, 'n', ending) + Entry(81, 2, 'n', ending) +
                                   "trailer\n<< /Size 3 /Root 1 0 R >>\n" + Tail(head.size());
        TPDFXRefReader reader(source);
        EventLog log(reader);
        EXPECT_TRUE(reader.ReadSection(reader.LocateStartXRef()));
        const std::vector<std::string> expected = {S(9), E(0, 0, 65535, 'f'), E(1, 17, 0, 'n'),
                                                   E(2, 81, 2, 'n'), T("/Size 3 /Root 1 0 R")};
        EXPECT_EQ(log.Lines, expected) << "line ending of " << ending.size() << " bytes";
    }
}

TEST(XRefReaderTest, ClassicTableSubsectionsAndOddEntries)
{
    struct Case
    {
        const char* Name;
        std::string Table;
        bool Ok;
        std::vector<std::string> Events;
    };
    const std::string trailer = "trailer\n<< /Size 5 >>\n";
    const std::vector<Case> cases = {
        {"two subsections",
         "xref\n0 1\n" + Entry(0, 65535, 'f', "\r\n") + "3 2\n" + Entry(40, 0, 'n', "\r\n") +
             Entry(50, 1, 'n', "\r\n") + trailer,
         true,
         {E(0, 0, 65535, 'f'), E(3, 40, 0, 'n'), E(4, 50, 1, 'n'), T("/Size 5")}},
        {"0 0 header", "xref\n0 0\n" + trailer, true, {T("/Size 5")}},
        {"0 0 header with blank lines before the trailer",
         "xref\n0 0\n" + std::string(30, '\n') + trailer,
         true,
         {T("/Size 5")}},
        {"header with extra spaces",
         "xref\r\n 1   1 \r\n" + Entry(40, 0, 'n', "\r\n") + trailer,
         true,
         {E(1, 40, 0, 'n'), T("/Size 5")}},
        {"other kind byte",
         "xref\n0 1\n" + Entry(40, 3, 'x', "\r\n") + trailer,
         true,
         {E(0, 40, 3, 'x'), T("/Size 5")}},
        {"comment instead of subsections", "xref\n%x\n" + trailer, true, {T("/Size 5")}},
        {"no trailer",
         "xref\n0 1\n" + Entry(40, 0, 'n', "\r\n") + "startxref\n9\n",
         false,
         {E(0, 40, 0, 'n')}},
        {"trailer without dictionary",
         "xref\n0 1\n" + Entry(40, 0, 'n', "\r\n") + "trailer\n(x)\n",
         false,
         {E(0, 40, 0, 'n')}},
        {"trailer that is not a dictionary", "xref\n0 0\ntrailer\n[ << >> ]\n", false, {}},
    };
    for (const Case& c : cases) {
        const std::string source = "%PDF-1.4\n" + c.Table + "%%EOF\n";
        TPDFXRefReader reader(source);
        EventLog log(reader);
        EXPECT_EQ(reader.ReadSection(9), c.Ok) << c.Name;
        std::vector<std::string> expected = {S(9)};
        expected.insert(expected.end(), c.Events.begin(), c.Events.end());
        if (!c.Ok)
            expected.push_back(S(-9));
        EXPECT_EQ(log.Lines, expected) << c.Name;
    }
}

TEST(XRefReaderTest, SectionOffsetsSomewhatOff)
{
    const std::string head = "%PDF-1.4\n" + std::string(40, ' ') + "\n";
    const std::string source = head + "xref\n0 1\n" + Entry(7, 0, 'n', "\r\n") +
                               "trailer\n<< /Size 1 >>\n" + std::string(40, ' ') + "startxref\n" +
                               std::to_string(head.size()) + "\n%%EOF\n";
    const auto x = static_cast<std::int32_t>(head.size());
    const auto startxref = static_cast<std::int32_t>(source.find("startxref"));
    struct Case
    {
        std::int32_t Offset;
        bool Ok;
    };
    for (const Case& c : std::vector<Case>{{x, true},
                                           {x + 7, true},
                                           {x + 10, true},
                                           {x - 26, true},
                                           {x + 11, false},
                                           {x - 27, false},
                                           {startxref + 2, false}}) {
        TPDFXRefReader reader(source);
        EventLog log(reader);
        EXPECT_EQ(reader.ReadSection(c.Offset), c.Ok) << c.Offset - x;
        if (c.Ok)
            EXPECT_EQ(log.Lines.size(), 3u) << c.Offset - x;
        else
            EXPECT_EQ(log.Lines, (std::vector<std::string>{S(c.Offset), S(-c.Offset)}))
                << c.Offset - x;
    }
}

TEST(XRefReaderTest, HugeSubsectionCountStaysBounded)
{
    const std::string source = "%PDF-1.4\nxref\n0 2000000000\n" + Entry(7, 0, 'n', "\r\n") +
                               "trailer\n<< /Size 1 >>\n%%EOF\n";
    TPDFXRefReader reader(source);
    EventLog log(reader);
    EXPECT_FALSE(reader.ReadSection(9));
    ASSERT_GE(log.Lines.size(), 2u);
    EXPECT_EQ(log.Lines[1], E(0, 7, 0, 'n'));
    EXPECT_LT(log.Lines.size(), 10u);
}

// ----------------------------------------------------- Chains and loops

// A file of sections laid out one after the other. Section texts may name
// other sections' offsets as "@name " or "@name+k " (k bytes further on);
// offsets are written with six digits so that filling them in moves
// nothing.
class ChainFile
{
public:
    void Add(const std::string& name, const std::string& text)
    {
        Sections.emplace_back(name, text);
    }

    std::string Build()
    {
        std::string out = "%PDF-1.5\n";
        for (const auto& [name, text] : Sections) {
            Offsets[name] = static_cast<std::int32_t>(out.size());
            out += text;
        }
        for (std::size_t at; (at = out.find('@')) != std::string::npos;) {
            const std::size_t end = out.find(' ', at);
            const std::string ref = out.substr(at + 1, end - at - 1);
            const std::size_t plus = ref.find('+');
            std::int32_t offset = Offsets.at(ref.substr(0, plus));
            if (plus != std::string::npos)
                offset += std::stoi(ref.substr(plus + 1));
            char digits[16];
            std::snprintf(digits, sizeof digits, "%06d", offset);
            out.replace(at, end - at, digits);
        }
        return out;
    }

    std::int32_t At(const std::string& name) const { return Offsets.at(name); }
    std::string Text(const std::string& name) const { return std::to_string(At(name)); }

private:
    std::vector<std::pair<std::string, std::string>> Sections;
    std::map<std::string, std::int32_t> Offsets;
};

std::string Table(int object, int offset, const std::string& trailerEntries)
{
    return "xref\n" + std::to_string(object) + " 1\n" + Entry(offset, 0, 'n', "\r\n") +
           "trailer\n<< " + trailerEntries + " >>\n";
}

// A cross-reference stream object with the given data and dictionary
// entries besides /Type and /Length.
std::string XRefStream(const std::string& dictEntries, const std::string& data)
{
    return "8 0 obj\n<< /Type /XRef /Length " + std::to_string(data.size()) + " " + dictEntries +
           " >>\nstream\r\n" + data + "\r\nendstream\nendobj\n";
}

TEST(XRefReaderTest, PrevChainReportsNewestFirst)
{
    ChainFile file;
    file.Add("old", Table(1, 100, "/Size 3"));
    file.Add("new", Table(2, 200, "/Size 4 /Prev @old "));
    const std::string source = file.Build();
    TPDFXRefReader reader(source);
    EventLog log(reader);
    EXPECT_TRUE(reader.ReadSection(file.At("new")));
    const std::vector<std::string> expected = {
        S(file.At("new")), E(2, 200, 0, 'n'), T("/Size 4 /Prev " + file.Text("old")),
        S(file.At("old")), E(1, 100, 0, 'n'), T("/Size 3")};
    EXPECT_EQ(log.Lines, expected);
}

TEST(XRefReaderTest, BrokenPrevFailsTheWholeChain)
{
    ChainFile file;
    file.Add("mid", Table(1, 100, "/Size 3 /Prev 999999"));
    file.Add("new", Table(2, 200, "/Size 4 /Prev @mid "));
    const std::string source = file.Build();
    TPDFXRefReader reader(source);
    EventLog log(reader);
    EXPECT_FALSE(reader.ReadSection(file.At("new")));
    const std::int32_t mid = file.At("mid");
    const std::int32_t newest = file.At("new");
    const std::vector<std::string> expected = {
        S(newest), E(2, 200, 0, 'n'), T("/Size 4 /Prev " + file.Text("mid")),
        S(mid),    E(1, 100, 0, 'n'), T("/Size 3 /Prev 999999"),
        S(999999), S(-999999),        S(-mid),
        S(-newest)};
    EXPECT_EQ(log.Lines, expected);
}

TEST(XRefReaderTest, LoopingChainsStopAsComplete)
{
    struct Case
    {
        const char* Name;
        std::string PrevOfB;
        std::string XRefStmOfA;
    };
    const std::vector<Case> cases = {
        {"B names A again", "/Prev @A ", ""},
        {"B names itself", "/Prev @B ", ""},
        {"B names A a few bytes into its keyword", "/Prev @A+3 ", ""},
        {"the XRefStm stream names the table", "/Prev @B ", "/XRefStm @S "},
    };
    for (const Case& c : cases) {
        ChainFile file;
        file.Add("S", XRefStream("/Size 9 /W [1 2 1] /Index [5 1] /Prev @A ", "\x01\x01\x2C\x00"s));
        file.Add("B", Table(2, 200, "/Size 4 " + c.PrevOfB));
        file.Add("A", Table(1, 100, "/Size 3 /Prev @B " + c.XRefStmOfA));
        const std::string source = file.Build();
        TPDFXRefReader reader(source);
        EventLog log(reader);
        EXPECT_TRUE(reader.ReadSection(file.At("A"))) << c.Name;
        for (const std::string& entry : {E(1, 100, 0, 'n'), E(2, 200, 0, 'n')})
            EXPECT_EQ(std::count(log.Lines.begin(), log.Lines.end(), entry), 1)
                << c.Name << ": " << entry;
        EXPECT_EQ(std::count(log.Lines.begin(), log.Lines.end(), E(5, 300, 0, 'n')),
                  c.XRefStmOfA.empty() ? 0 : 1)
            << c.Name;
    }
}

TEST(XRefReaderTest, HybridFileReportsTableThenXRefStmThenPrev)
{
    ChainFile file;
    file.Add("old", Table(1, 100, "/Size 9"));
    file.Add("stm",
             XRefStream("/Size 9 /W [1 2 1] /Index [5 2]", "\x02\x00\x07\x00\x02\x00\x07\x01"s));
    file.Add("new", Table(3, 300, "/Size 9 /XRefStm @stm /Prev @old "));
    const std::string source = file.Build();
    TPDFXRefReader reader(source);
    EventLog log(reader);
    EXPECT_TRUE(reader.ReadSection(file.At("new")));
    const std::vector<std::string> expected = {
        S(file.At("new")),
        E(3, 300, 0, 'n'),
        T("/Size 9 /XRefStm " + file.Text("stm") + " /Prev " + file.Text("old")),
        S(file.At("stm")),
        E(5, 7, 0, 'c'),
        E(6, 7, 1, 'c'),
        T("/Type /XRef /Length 8 /Size 9 /W [ 1 2 1 ] /Index [ 5 2 ]"),
        S(file.At("old")),
        E(1, 100, 0, 'n'),
        T("/Size 9")};
    EXPECT_EQ(log.Lines, expected);
}

TEST(XRefReaderTest, FailedXRefStmDoesNotFailTheTable)
{
    ChainFile file;
    file.Add("new", Table(3, 300, "/Size 9 /XRefStm 999999"));
    const std::string source = file.Build();
    TPDFXRefReader reader(source);
    EventLog log(reader);
    EXPECT_TRUE(reader.ReadSection(file.At("new")));
    const std::vector<std::string> expected = {S(file.At("new")), E(3, 300, 0, 'n'),
                                               T("/Size 9 /XRefStm 999999"), S(999999), S(-999999)};
    EXPECT_EQ(log.Lines, expected);
}

TEST(XRefReaderTest, ReachingAFailedChainAgainFails)
{
    ChainFile file;
    file.Add("stm",
             XRefStream("/Size 9 /W [1 2 1] /Index [5 1] /Prev 999999", "\x01\x01\x2C\x00"s));
    file.Add("new", Table(3, 300, "/Size 9 /XRefStm @stm /Prev @stm "));
    const std::string source = file.Build();
    TPDFXRefReader reader(source);
    EventLog log(reader);
    EXPECT_FALSE(reader.ReadSection(file.At("new")));
    const std::int32_t stm = file.At("stm");
    const std::vector<std::string> expected = {
        S(file.At("new")),
        E(3, 300, 0, 'n'),
        T("/Size 9 /XRefStm " + file.Text("stm") + " /Prev " + file.Text("stm")),
        S(stm),
        E(5, 300, 0, 'n'),
        T("/Type /XRef /Length 4 /Size 9 /W [ 1 2 1 ] /Index [ 5 1 ] /Prev 999999"),
        S(999999),
        S(-999999),
        S(-stm),
        S(-file.At("new"))};
    EXPECT_EQ(log.Lines, expected);
}

TEST(XRefReaderTest, ExtremeOffsetsFailSafely)
{
    // Offsets below 10 read the window at the start of the file; the table
    // stands well after it.
    for (const std::string prev : {"-2147483648", "99999999999999999999", "2147483647", "-7"}) {
        ChainFile file;
        file.Add("pad", "%" + std::string(100, ' ') + "\n");
        file.Add("new", Table(3, 300, "/Size 9 /XRefStm " + prev + " /Prev " + prev));
        const std::string source = file.Build();
        TPDFXRefReader reader(source);
        EventLog log(reader);
        EXPECT_FALSE(reader.ReadSection(file.At("new"))) << prev;
        EXPECT_EQ(log.Lines.back(), S(-file.At("new"))) << prev;
    }
    const std::string source = "%PDF-1.4\n";
    TPDFXRefReader reader(source);
    EventLog log(reader);
    EXPECT_FALSE(reader.ReadSection(std::numeric_limits<std::int32_t>::min()));
    EXPECT_EQ(log.Lines, (std::vector<std::string>{S(std::numeric_limits<std::int32_t>::min()),
                                                   S(-std::numeric_limits<std::int32_t>::max())}));
}

// --------------------------------------------- Cross-reference streams

TEST(XRefReaderTest, CrossReferenceStreamEntries)
{
    // Types 0, 1, 2, 1 and 7 for objects 0, 1, 2, 10 and 11.
    const std::string w121 = "\x00\x00\x00\xFF"
                             "\x01\x00\x0F\x00"
                             "\x02\x00\x09\x03"
                             "\x01\x01\x00\x02"
                             "\x07\x12\x34\x56"s;
    const std::vector<std::string> w121Entries = {
        E(0, 0, 255, 'f'), E(1, 15, 0, 'n'), E(2, 9, 3, 'c'), E(10, 256, 2, 'n'), E(11, 0, 0, ' ')};
    // PNG "Up" rows of 1 + 4 bytes holding the W [1 2 1] rows above.
    std::string pngRows;
    std::string above(4, '\0');
    for (std::size_t row = 0; row < 5; ++row) {
        pngRows += '\x02';
        for (std::size_t i = 0; i < 4; ++i)
            pngRows += static_cast<char>(w121[row * 4 + i] - above[i]);
        above = w121.substr(row * 4, 4);
    }
    struct Case
    {
        const char* Name;
        std::string Dict;
        std::string Data;
        std::vector<std::string> Entries;
    };
    const std::vector<Case> cases = {
        {"W [1 2 1] Index [0 3 10 2]", "/Size 12 /W [1 2 1] /Index [0 3 10 2]", w121, w121Entries},
        {"flate with PNG predictor",
         "/Size 12 /W [1 2 1] /Index [0 3 10 2] /Filter /FlateDecode "
         "/DecodeParms << /Predictor 12 /Columns 4 >>",
         Deflated(pngRows), w121Entries},
        {"W [0 3 0]: type 1 and generation 0",
         "/Size 2 /W [0 3 0]",
         "\x00\x00\x11\x01\x00\x00"s,
         {E(0, 17, 0, 'n'), E(1, 65536, 0, 'n')}},
        {"no Index: one subsection from 0 to Size",
         "/Size 2 /W [1 1 1]",
         "\x01\x05\x00\x01\x06\x00"s,
         {E(0, 5, 0, 'n'), E(1, 6, 0, 'n')}},
        {"odd Index element ignored",
         "/Size 9 /W [1 1 1] /Index [4 1 7]",
         "\x01\x05\x00\x01\x06\x00"s,
         {E(4, 5, 0, 'n')}},
        {"width 5 keeps the low 32 bits",
         "/Size 1 /W [1 5 1]",
         "\x01\x01\x00\x00\x00\x2A\x04"s,
         {E(0, 42, 4, 'n')}},
        {"width above 8 reads nothing",
         "/Size 2 /W [1 9 1]",
         "\x01\x03\x01\x04"s,
         {E(0, 0, 3, 'n'), E(1, 0, 4, 'n')}},
        {"entries end with the data",
         "/Size 9 /W [1 1 1] /Index [0 2000000000]",
         "\x01\x05\x00\x01\x06"s,
         {E(0, 5, 0, 'n'), E(1, 6, 0, 'n')}},
        {"no W: no entries", "/Size 2", "\x01\x05\x00"s, {}},
        {"Length a reference: no entries", "/Size 2 /W [1 1 1] /Length 5 0 R", "\x01\x05\x00"s, {}},
    };
    for (const Case& c : cases) {
        const std::string head = "%PDF-1.5\n";
        const std::string object = "8 0 obj\n<< /Type /XRef /Length " +
                                   std::to_string(c.Data.size()) + " " + c.Dict + " >>\nstream\n" +
                                   c.Data + "\nendstream\nendobj\n";
        const std::string source = head + object + Tail(head.size());
        TPDFXRefReader reader(source);
        EventLog log(reader);
        EXPECT_EQ(reader.LocateStartXRef(), 9) << c.Name;
        EXPECT_TRUE(reader.ReadSection(9)) << c.Name;
        ASSERT_GE(log.Lines.size(), 2u) << c.Name;
        EXPECT_EQ(log.Lines.front(), S(9)) << c.Name;
        EXPECT_EQ(log.Lines.back().substr(0, 19), "T << /Type /XRef /L") << c.Name;
        const std::vector<std::string> entries(log.Lines.begin() + 1, log.Lines.end() - 1);
        EXPECT_EQ(entries, c.Entries) << c.Name;
    }
}

TEST(XRefReaderTest, CrossReferenceStreamFailuresAndPrev)
{
    struct Case
    {
        const char* Name;
        std::string Object;
        bool Ok;
    };
    const std::vector<Case> cases = {
        {"not an XRef dictionary", "8 0 obj\n<< /Type /ObjStm /Size 1 >>\nstream\n\nendstream\n",
         false},
        {"no Size", "8 0 obj\n<< /Type /XRef /W [1 1 1] >>\nstream\n\nendstream\n", false},
        {"Size not a number", "8 0 obj\n<< /Type /XRef /Size (1) >>\nstream\n\nendstream\n", false},
        {"not a dictionary", "8 0 obj\n[ /Type /XRef ]\nendobj\n", false},
        {"Prev 0 is not followed",
         "8 0 obj\n<< /Type /XRef /Size 1 /Prev 0 >>\nstream\n\nendstream\n", true},
        {"Prev nowhere fails",
         "8 0 obj\n<< /Type /XRef /Size 1 /Prev 99999 >>\nstream\n\nendstream\n", false},
        {"no line end after stream: no entries",
         "8 0 obj\n<< /Type /XRef /Size 1 /W [1 1 1] /Length 3 >>\n"
         "stream\x01\x05\x00\nendstream\n"s,
         true},
    };
    for (const Case& c : cases) {
        const std::string source = "%PDF-1.5\n" + c.Object;
        TPDFXRefReader reader(source);
        EventLog log(reader);
        EXPECT_EQ(reader.ReadSection(9), c.Ok) << c.Name;
        for (const std::string& line : log.Lines)
            EXPECT_NE(line[0], 'E') << c.Name;
        EXPECT_EQ(log.Lines.back(), c.Ok ? log.Lines.back() : S(-9)) << c.Name;
    }
}

TEST(XRefReaderTest, StreamDataStartAfterKeyword)
{
    for (const std::string& gap : {"\r\n"s, "\n"s, "\r"s, " \t\r\n"s, "\0\n"s}) {
        const std::string source =
            "%PDF-1.5\n8 0 obj\n<< /Type /XRef /Size 1 /W [1 1 1] /Length 3 >>\nstream" + gap +
            "\x01\x05\x00"s + "\nendstream\n";
        TPDFXRefReader reader(source);
        EventLog log(reader);
        EXPECT_TRUE(reader.ReadSection(9));
        ASSERT_EQ(log.Lines.size(), 3u) << gap.size();
        EXPECT_EQ(log.Lines[1], E(0, 5, 0, 'n')) << gap.size();
    }
}

TEST(XRefReaderTest, WindowGrowsForLargeStreamDictionaries)
{
    // An Index array beyond the first 20480 bytes, and a stream without
    // Index whose window runs to the end of the file.
    const std::string padding = "/Pad (" + std::string(30000, 'p') + ") ";
    for (const std::string& index : {"/Index [3 1]"s, ""s}) {
        const std::string source =
            "%PDF-1.5\n8 0 obj\n<< /Type /XRef /Size 4 /W [1 1 1] /Length 3 " + padding + index +
            " >>\nstream\n\x01\x05\x00\nendstream\nendobj\n"s + std::string(50000, '%');
        TPDFXRefReader reader(source);
        EventLog log(reader);
        EXPECT_TRUE(reader.ReadSection(9));
        ASSERT_EQ(log.Lines.size(), 3u);
        EXPECT_EQ(log.Lines[1], E(index.empty() ? 0 : 3, 5, 0, 'n'));
    }
}

TEST(XRefReaderTest, DecodingErrorsPassThrough)
{
    const std::string source =
        "%PDF-1.5\n8 0 obj\n<< /Type /XRef /Size 1 /W [1 1 1] /Length 3 /Filter /FlateDecode "
        "/DecodeParms << /Predictor 2 /Columns 0 >> >>\nstream\n" +
        Deflated("\x01\x05\x00"s) + "\nendstream\n";
    const std::string fixed = [&] {
        std::string out = source;
        const std::string packed = Deflated("\x01\x05\x00"s);
        out.replace(out.find("/Length 3"), 9, "/Length " + std::to_string(packed.size()));
        return out;
    }();
    TPDFXRefReader reader(fixed);
    EXPECT_THROW(reader.ReadSection(9), EPDFDecodeError);
}

} // namespace
