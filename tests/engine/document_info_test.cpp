/*
 * Tests the document-information layer: how PDF date strings are built from a local time and an
 * offset, the current date under several TZ settings, and how SetInfo writes Info keys and carries
 * them into the catalog's XMP metadata stream. Each test builds a fresh TPDFDocument through its
 * ObjectStore and AddIndirect, then reads results back through small helpers that follow indirect
 * references. SetInfo is checked for how it replaces an existing entry of each kind and for when
 * it must leave the metadata stream untouched. GetMetadata and SetMetadata are also tested on
 * their own: which streams count as XML metadata, and how new data is stored.
 */
#include "engine/document_info.h"

#include <cstdlib>
#include <ctime>
#include <optional>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "deflated.h"
#include "engine/document/pdf_document.h"
#include "engine/objects/pdf_object.h"
#include "engine/objects/pdf_structure.h"
#include "engine/objects/text_conversions.h"

namespace {

TEST(PdfDate, FormatsDateTimeAndZone)
{
    // One fixed local time is shared by every case, so only the offset suffix differs between
    // rows.
    const PdfLocalTime time{2024, 1, 31, 9, 5, 7};
    const struct
    {
        int OffsetMinutes;
        const char* Expected;
    } cases[] = {
        {-300, "D:20240131090507-05'00'"}, {0, "D:20240131090507Z"},
        {330, "D:20240131090507+05'30'"},  {-210, "D:20240131090507-03'30'"},
        {765, "D:20240131090507+12'45'"},
    };
    // Offsets are minutes from UTC: 330 becomes +05'30', -210 becomes -03'30', and zero is written
    // as Z rather than +00'00'.
    for (const auto& c : cases)
        EXPECT_EQ(FormatPdfDate(time, c.OffsetMinutes), c.Expected) << c.OffsetMinutes;
}

// Sets TZ for the lifetime of the object and restores it afterwards.
class ScopedTimeZone
{
public:
    // Saves the current TZ before overriding it; a null from getenv leaves Previous empty, so the
    // destructor can tell an unset TZ from one that had a value.
    explicit ScopedTimeZone(const char* zone)
    {
        if (const char* old = std::getenv("TZ"))
            Previous = old;
        setenv("TZ", zone, 1);
        // tzset makes the C library reread TZ; without it localtime_r and the code under test
        // could keep using the old zone.
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (Previous)
            setenv("TZ", Previous->c_str(), 1);
        else
            unsetenv("TZ");
        // Reloads the zone after restoring, so later tests see the original setting again.
        tzset();
    }

private:
    std::optional<std::string> Previous;
};

// Renders a time as the 14 digits YYYYMMDDHHMMSS in the current local zone, the same digits a PDF
// date carries after its D: prefix.
std::string LocalDigits(std::time_t at)
{
    std::tm local{};
    localtime_r(&at, &local);
    char digits[32];
    std::strftime(digits, sizeof digits, "%Y%m%d%H%M%S", &local);
    return digits;
}

TEST(PdfDate, NowUsesTheLocalTimeAndTheCLibraryOffset)
{
    const struct
    {
        const char* Zone;
        const char* Suffix;
    } cases[] = {
        {"EST5", "-05'00'"}, {"UTC0", "Z"}, {"IST-5:30", "+05'30'"}, {"NST3:30", "-03'30'"}};
    // Under POSIX TZ rules EST5 lies five hours west of UTC and so yields -05'00', while IST-5:30
    // lies east and yields +05'30'.
    for (const auto& c : cases) {
        ScopedTimeZone zone(c.Zone);
        // The clock is read before and after because the second may tick over during PDFDateNow;
        // the digits must match one of the two readings.
        const std::time_t before = std::time(nullptr);
        const std::string date = PDFDateNow();
        const std::time_t after = std::time(nullptr);
        // Position 16 skips the two-character D: prefix and the 14 date digits, leaving only the
        // zone suffix.
        EXPECT_EQ(date.substr(16), c.Suffix) << c.Zone << ": " << date;
        const std::string digits = date.substr(2, 14);
        EXPECT_TRUE(date.starts_with("D:") &&
                    (digits == LocalDigits(before) || digits == LocalDigits(after)))
            << c.Zone << ": " << date << " vs " << LocalDigits(before);
    }
}

// Passing true follows an indirect reference, as the tests below rely on; a value of any other
// type than a string yields null.
TPDFString* InfoString(TPDFDocument& document, const char* key)
{
    return PDFCast<TPDFString>(document.InfoDictionary()->GetValue(key, true));
}

TEST(DocumentInfo, ValuesAreStoredAsLiteralPdfTextStrings)
{
    const struct
    {
        const char* Key;
        std::u16string Value;
        bool ForceUnicode;
        std::string Bytes;
    } cases[] = {
        {"Title", u"Caf\u00E9", false, "Caf\xE9"},
        {"Author", u"\u2022", false, "\x80"},
        {"Subject", u"\u4E2D", false, "\xFE\xFF\x4E\x2D"},
        {"Keywords", u"A", true, std::string("\xFE\xFF\x00\x41", 4)},
        {"Custom", u"x(y)", false, "x(y)"},
        {"Producer", u"", false, ""},
    };
    // é fits in one byte and so does the bullet, while U+4E2D is written as UTF-16BE behind an FE
    // FF mark; ForceUnicode uses that form even for plain A. Parentheses and the empty value still
    // give literal strings.
    for (const auto& c : cases) {
        TPDFDocument document;
        SetInfo(document, c.Key, c.Value, c.ForceUnicode);
        const TPDFString* value = InfoString(document, c.Key);
        ASSERT_NE(value, nullptr) << c.Key;
        EXPECT_EQ(value->StringBytes(), c.Bytes) << c.Key;
        EXPECT_EQ(value->StringForm(), FormLiteral) << c.Key;
    }
}

TEST(DocumentInfo, ExistingEntriesAreReplacedByKind)
{
    TPDFDocument document;
    TPDFStructure& store = document.ObjectStore;
    TPDFDictionary* info = document.InfoDictionary();
    TPDFString* indirectTitle = store.NewString("old", FormHex);
    TPDFIndRef* titleRef = document.AddIndirect(indirectTitle);
    info->SetValue("Title", titleRef);
    TPDFStream* subjectStream = store.NewStream("compressed");
    subjectStream->StreamDict()->SetValue("Filter", store.NewName("FlateDecode"));
    info->SetValue("Subject", subjectStream);
    // A number cannot carry text, so it is simply replaced by a string.
    info->SetValue("Author", store.NewNumber(7));
    TPDFString* sharedDate = store.NewString("D:20190727181259Z", FormLiteral);
    info->SetValue("CreationDate", document.AddIndirect(sharedDate));
    // ModDate reaches the same object as CreationDate through a separate reference, so overwriting
    // the referenced string in place would change CreationDate too.
    info->SetValue("ModDate", store.NewReference(sharedDate->ObjectNumber(), 0));

    SetInfo(document, "Title", u"New", false);
    SetInfo(document, "Subject", u"S", false);
    SetInfo(document, "Author", u"A", false);
    SetInfo(document, "ModDate", u"D:20240101000000Z", false);

    // An indirect value may be shared, so it is never changed: the key gets
    // a direct string of its own.
    ASSERT_NE(InfoString(document, "Title"), nullptr);
    EXPECT_NE(info->GetValue("Title", false), titleRef);
    EXPECT_EQ(InfoString(document, "Title")->StringBytes(), "New");
    EXPECT_EQ(indirectTitle->StringBytes(), "old");
    EXPECT_EQ(sharedDate->StringBytes(), "D:20190727181259Z") << "CreationDate shares the string";
    ASSERT_NE(InfoString(document, "ModDate"), nullptr);
    EXPECT_EQ(InfoString(document, "ModDate")->StringBytes(), "D:20240101000000Z");
    // A stream is emptied and unfiltered, and a string takes its place.
    EXPECT_EQ(subjectStream->StreamData(), "");
    EXPECT_EQ(subjectStream->StreamDict()->GetValue("Filter", false), nullptr);
    ASSERT_NE(InfoString(document, "Subject"), nullptr);
    EXPECT_EQ(InfoString(document, "Subject")->StringBytes(), "S");
    ASSERT_NE(InfoString(document, "Author"), nullptr);
    EXPECT_EQ(InfoString(document, "Author")->StringBytes(), "A");
}

TPDFStream* MetadataOf(TPDFDocument& document)
{
    return PDFCast<TPDFStream>(document.Catalog()->GetValue("Metadata", true));
}

std::string NameOf(TPDFDictionary* dictionary, const char* key)
{
    const TPDFName* name = PDFCast<TPDFName>(dictionary->GetValue(key, true));
    return name == nullptr ? "(none)" : name->NameText();
}

TEST(DocumentInfo, ModDateGivesAnUnprotectedDocumentAFreshMetadataStream)
{
    TPDFDocument document;
    // The new document has no metadata stream, and setting ModDate must create one.
    SetInfo(document, "ModDate", u"D:20240131120005-05'00'", false);

    EXPECT_NE(PDFCast<TPDFIndRef>(document.Catalog()->GetValue("Metadata", false)), nullptr)
        << "the metadata stream is an indirect object";
    TPDFStream* metadata = MetadataOf(document);
    ASSERT_NE(metadata, nullptr);
    EXPECT_EQ(NameOf(metadata->StreamDict(), "Type"), "Metadata");
    EXPECT_EQ(NameOf(metadata->StreamDict(), "Subtype"), "XML");
    EXPECT_EQ(metadata->StreamDict()->GetValue("Filter", false), nullptr);
    // Length must agree with the stored bytes, since the stream carries no Filter.
    EXPECT_EQ(metadata->StreamDict()->GetInteger("Length", -1),
              static_cast<int>(metadata->StreamData().size()));

    const std::string packet = GetMetadata(document);
    EXPECT_EQ(packet, metadata->StreamData());
    EXPECT_TRUE(packet.starts_with("<?xpacket begin=")) << packet;
    // The PDF date D:20240131120005-05'00' reappears in XMP form as 2024-01-31T12:00:05-05:00.
    EXPECT_NE(packet.find("<xmp:ModifyDate>2024-01-31T12:00:05-05:00</xmp:ModifyDate>"),
              std::string::npos);
    // Each of the three namespaces is declared on its own rdf:Description element.
    for (const char* ns : {"xmlns:dc=", "xmlns:xmp=", "xmlns:pdf="})
        EXPECT_NE(packet.find(std::string("<rdf:Description ") + ns), std::string::npos) << ns;
    // The packet ends with 1023 spaces and a newline before the closing processing instruction.
    EXPECT_NE(packet.find(std::string(1023, ' ') + "\n<?xpacket end=\"w\"?>"), std::string::npos);

    // A second key edits the same stream instead of adding another one.
    SetInfo(document, "Title", u"T", false);
    // Same stream object, and the earlier ModifyDate survives alongside the new title entry.
    EXPECT_EQ(MetadataOf(document), metadata);
    EXPECT_NE(metadata->StreamData().find("2024-01-31T12:00:05-05:00"), std::string::npos);
    EXPECT_NE(metadata->StreamData().find("x-default\">T</rdf:li>"), std::string::npos);
}

// A catalog with an existing metadata stream holding packet.
TPDFStream* AddMetadata(TPDFDocument& document, const std::string& packet)
{
    // The stream is unfiltered and has Type Metadata and Subtype XML, which GetMetadata requires,
    // and the catalog links it by reference.
    TPDFStructure& store = document.ObjectStore;
    TPDFStream* stream = store.NewStream(packet);
    stream->StreamDict()->SetValue("Type", store.NewName("Metadata"));
    stream->StreamDict()->SetValue("Subtype", store.NewName("XML"));
    document.Catalog()->SetValue("Metadata", document.AddIndirect(stream));
    return stream;
}

// A small well-formed packet with one dc:rights property, used to check that a rewrite keeps
// properties SetInfo does not set.
const std::string SmallPacket =
    "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta "
    "xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
    "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:rights>R</dc:rights></rdf:Description></"
    "rdf:RDF>"
    "</x:xmpmeta><?xpacket end=\"w\"?>";

TEST(DocumentInfo, MetadataIsLeftAloneWhenItCannotOrMustNotBeEdited)
{
    const struct
    {
        const char* Name;
        std::string Packet;
        bool Protected;
    } cases[] = {
        {"protected document", SmallPacket, true},
        {"packet that is not well-formed", "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF>",
         false},
    };
    for (const auto& c : cases) {
        TPDFDocument document;
        TPDFStream* metadata = AddMetadata(document, c.Packet);
        // An Encrypt entry in the trailer marks the document protected; an empty dictionary is
        // enough for these tests.
        if (c.Protected)
            document.Trailer->SetValue("Encrypt", document.ObjectStore.NewDictionary());
        // Called before counting slots, so any object the Info dictionary itself needs is already
        // counted and only additions made by SetInfo would show.
        document.InfoDictionary();
        const std::int32_t slots = document.SlotCount();

        SetInfo(document, "ModDate", u"D:20240131120005Z", false);

        // The Info entry is written in both cases; only the metadata is left as it was.
        ASSERT_NE(InfoString(document, "ModDate"), nullptr) << c.Name;
        EXPECT_EQ(InfoString(document, "ModDate")->StringBytes(), "D:20240131120005Z") << c.Name;
        EXPECT_EQ(MetadataOf(document), metadata) << c.Name;
        EXPECT_EQ(metadata->StreamData(), c.Packet) << c.Name;
        EXPECT_EQ(document.SlotCount(), slots) << c.Name << ": no object added";
    }
}

TEST(DocumentInfo, ProtectedDocumentWithoutMetadataGainsNone)
{
    TPDFDocument document;
    // Protected from the start, so SetInfo must not create a metadata stream either.
    document.Trailer->SetValue("Encrypt", document.ObjectStore.NewDictionary());
    SetInfo(document, "ModDate", u"D:20240131120005Z", false);
    EXPECT_NE(InfoString(document, "ModDate"), nullptr);
    EXPECT_EQ(document.Catalog()->GetValue("Metadata", false), nullptr);
}

TEST(DocumentInfo, AnyKeyRewritesTheExistingPacketKeepingItsProperties)
{
    TPDFDocument document;
    TPDFStream* metadata = AddMetadata(document, SmallPacket);
    // Trapped goes into Info, but the test expects no Trapped property in the rewritten packet.
    SetInfo(document, "Trapped", u"False", false);
    const std::string packet(metadata->StreamData());
    EXPECT_NE(packet.find("<dc:rights>R</dc:rights>"), std::string::npos) << packet;
    // A rewritten packet gets the same trailing padding as a freshly created one.
    EXPECT_NE(packet.find(std::string(1023, ' ') + "\n<?xpacket end="), std::string::npos)
        << packet;
    EXPECT_EQ(packet.find("Trapped"), std::string::npos);
}

TEST(DocumentInfo, GetMetadataNeedsAnXmlMetadataStream)
{
    const struct
    {
        const char* Name;
        const char* Type;
        const char* SubtypeKey;
        const char* Subtype;
        bool Compressed;
        std::string Expected;
    } cases[] = {
        {"Subtype", "Metadata", "Subtype", "XML", false, "<packet/>"},
        {"SubType spelling", "Metadata", "SubType", "XML", false, "<packet/>"},
        {"compressed", "Metadata", "Subtype", "XML", true, "<packet/>"},
        {"wrong Type", "XObject", "Subtype", "XML", false, ""},
        {"wrong Subtype", "Metadata", "Subtype", "Text", false, ""},
        {"no Subtype", "Metadata", "Other", "XML", false, ""},
    };
    for (const auto& c : cases) {
        TPDFDocument document;
        TPDFStructure& store = document.ObjectStore;
        // Compressed cases store deflated bytes marked FlateDecode, so GetMetadata must decode
        // them. Both Subtype and SubType spellings are accepted, while a wrong Type, a wrong
        // Subtype or no subtype key yields an empty string.
        TPDFStream* stream = store.NewStream(c.Compressed ? Deflated("<packet/>") : "<packet/>");
        if (c.Compressed)
            stream->StreamDict()->SetValue("Filter", store.NewName("FlateDecode"));
        stream->StreamDict()->SetValue("Type", store.NewName(c.Type));
        stream->StreamDict()->SetValue(c.SubtypeKey, store.NewName(c.Subtype));
        document.Catalog()->SetValue("Metadata", document.AddIndirect(stream));
        EXPECT_EQ(GetMetadata(document), c.Expected) << c.Name;
    }
    TPDFDocument notStream;
    // A Metadata value that is a dictionary rather than a stream also yields an empty string.
    notStream.Catalog()->SetValue("Metadata", notStream.ObjectStore.NewDictionary());
    EXPECT_EQ(GetMetadata(notStream), "");
}

TEST(DocumentInfo, SetMetadataStoresUncompressedDataInTheExistingStream)
{
    TPDFDocument document;
    TPDFStructure& store = document.ObjectStore;
    TPDFStream* stream = store.NewStream(Deflated("<old/>"));
    stream->StreamDict()->SetValue("Filter", store.NewName("FlateDecode"));
    TPDFIndRef* reference = document.AddIndirect(stream);
    document.Catalog()->SetValue("Metadata", reference);

    SetMetadata(document, "<new/>");

    // The catalog keeps the same reference because the data goes into the existing stream. Its
    // Filter is dropped since the new data is stored uncompressed, and Type and Subtype are set
    // although the stream had neither.
    EXPECT_EQ(document.Catalog()->GetValue("Metadata", false), reference);
    EXPECT_EQ(stream->StreamData(), "<new/>");
    EXPECT_EQ(stream->StreamDict()->GetValue("Filter", false), nullptr);
    EXPECT_EQ(NameOf(stream->StreamDict(), "Type"), "Metadata");
    EXPECT_EQ(NameOf(stream->StreamDict(), "Subtype"), "XML");
    EXPECT_EQ(GetMetadata(document), "<new/>");
}

} // namespace
