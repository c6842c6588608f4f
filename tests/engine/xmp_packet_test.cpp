/*
 * Tests the DErezaZOZXMP metadata editor by saving its packets, parsing them with libxml2 and
 * comparing a compact outline of the element tree with an expected string. Parse gives two views
 * of a packet: the sequence of top-level processing instructions and root, and the Outline of the
 * root. ShortPrefix labels each namespace by its URI, so a prefix bound to an unexpected namespace
 * shows up in the outline. FreshOutline builds the outline a new packet should have, and the
 * setter and skeleton cases reuse it. The cases cover fresh packets, each setter, date conversion,
 * loading existing packets, odd or broken input, and external entities.
 */
#include "engine/xmp_packet.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

namespace {

// Namespace URIs that ShortPrefix maps to the dc, xmp and pdf labels.
const std::string Dc = "http://purl.org/dc/elements/1.1/";
const std::string Xmp = "http://ns.adobe.com/xap/1.0/";
const std::string Pdf = "http://ns.adobe.com/pdf/1.3/";

// Returns a fixed label for each known namespace URI, and the URI in braces for any other, as
// ExistingMM expects for the xmpMM namespace.
std::string ShortPrefix(const xmlNs* ns)
{
    // A node in no namespace has a null ns; "?" marks it, as in the "?:other" element of
    // PacketsWithoutTheUsualSkeleton.
    if (ns == nullptr)
        return "?";
    // libxml2 stores href as unsigned xmlChar bytes, so it is cast to build a std::string.
    const std::string href = reinterpret_cast<const char*>(ns->href);
    if (href == "adobe:ns:meta/")
        return "x";
    if (href == "http://www.w3.org/1999/02/22-rdf-syntax-ns#")
        return "rdf";
    if (href == Dc)
        return "dc";
    if (href == Xmp)
        return "xmp";
    if (href == Pdf)
        return "pdf";
    if (href == "http://www.w3.org/XML/1998/namespace")
        return "xml";
    return "{" + href + "}";
}

// A compact outline of an element tree, naming each element and attribute by
// the namespace it is really in (not by its prefix), so that a wrong
// namespace shows as well as a wrong name, order or text:
// x:xmpmeta(rdf:RDF(rdf:Description[xmlns:dc](dc:format="application/pdf")))
// Pieces are appended one by one: GCC 12 at -O3 reports a false -Wrestrict
// for a string literal + a temporary string.
std::string Outline(const xmlNode* element)
{
    std::string out = ShortPrefix(element->ns) + ":" + reinterpret_cast<const char*>(element->name);
    std::string attributes;
    // Only prefixed declarations are listed, and x and rdf are skipped, so "[xmlns:dc]" marks the
    // Description that declares dc. The label comes from the URI, not the prefix, so xmlns:d bound
    // to the dc URI shows as xmlns:dc.
    for (const xmlNs* ns = element->nsDef; ns != nullptr; ns = ns->next)
        if (ns->prefix != nullptr && ShortPrefix(ns) != "x" && ShortPrefix(ns) != "rdf")
            attributes.append(" xmlns:").append(ShortPrefix(ns));
    for (const xmlAttr* attribute = element->properties; attribute != nullptr;
         attribute = attribute->next) {
        // xmlNodeGetContent returns a newly allocated copy of the attribute value, which is freed
        // once it has been appended. An empty value such as rdf:about="" appears as "rdf:about=".
        xmlChar* value = xmlNodeGetContent(reinterpret_cast<const xmlNode*>(attribute));
        attributes += " ";
        attributes += ShortPrefix(attribute->ns) + ":" +
                      reinterpret_cast<const char*>(attribute->name) + "=" +
                      reinterpret_cast<const char*>(value);
        xmlFree(value);
    }
    if (!attributes.empty())
        out.append("[").append(attributes, 1).append("]");
    std::string children;
    std::string text;
    // Child elements get their own outlines, separated by spaces, and text nodes are joined. Other
    // node kinds, such as comments, are left out.
    for (const xmlNode* child = element->children; child != nullptr; child = child->next) {
        if (child->type == XML_ELEMENT_NODE) {
            if (!children.empty())
                children += " ";
            children += Outline(child);
        } else if (child->type == XML_TEXT_NODE)
            text += reinterpret_cast<const char*>(child->content);
    }
    // When an element holds child elements, its text is not shown.
    if (!children.empty())
        return out + "(" + children + ")";
    // A leaf with text gets ="text". An empty leaf, such as the rdf:li placeholders of a fresh
    // packet, shows its name alone.
    if (!text.empty())
        return out + "=\"" + text + "\"";
    return out;
}

// Both fields stay empty when the packet does not parse, so the comparisons fail without any
// crash.
struct ParsedPacket
{
    std::string RootOutline;
    std::string TopLevel; // the kinds of the document's top-level nodes, in order
};

ParsedPacket Parse(const std::string& packet)
{
    ParsedPacket parsed;
    // XML_PARSE_NOBLANKS drops whitespace-only text, so indentation and padding never appear as
    // element text. XML_PARSE_NONET forbids network fetches, and the encoding is forced to UTF-8.
    xmlDocPtr document = xmlReadMemory(packet.data(), static_cast<int>(packet.size()), nullptr,
                                       "UTF-8", XML_PARSE_NOBLANKS | XML_PARSE_NONET);
    if (document == nullptr)
        return parsed;
    // Top-level nodes are read in document order. A processing instruction is rebuilt from its
    // name and content, and the root adds its outline and the marker "<root>", so the header, root
    // and trailer order can be checked. Comments and a DOCTYPE are ignored.
    for (const xmlNode* node = document->children; node != nullptr; node = node->next) {
        if (node->type == XML_PI_NODE)
            parsed.TopLevel += std::string("<?") + reinterpret_cast<const char*>(node->name) + " " +
                               reinterpret_cast<const char*>(node->content) + "?>";
        else if (node->type == XML_ELEMENT_NODE)
            parsed.RootOutline = Outline(node);
        if (node->type == XML_ELEMENT_NODE)
            parsed.TopLevel += "<root>";
    }
    // The outlines are std::string values, so they stay valid after the tree is freed.
    xmlFreeDoc(document);
    return parsed;
}

// These are the exact header and trailer instructions expected around a packet that has them.
const std::string HeaderPi = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>";
const std::string TrailerPi = "<?xpacket end=\"w\"?>";
// Padding is 1023 spaces and a newline, 1024 bytes, and is expected just before the trailer.
const std::string Padding = std::string(1023, ' ') + "\n";

// Expected outline of a new packet: Descriptions for dc, xmp and pdf with empty placeholder
// properties. A non-empty title or modifyDate fills the x-default title item or xmp:ModifyDate;
// for example, "Report" gives rdf:li[xml:lang=x-default]="Report".
std::string FreshOutline(const std::string& title = "", const std::string& modifyDate = "")
{
    const std::string titleItem = title.empty() ? "rdf:li[xml:lang=x-default]"
                                                : "rdf:li[xml:lang=x-default]=\"" + title + "\"";
    const std::string modify =
        modifyDate.empty() ? "xmp:ModifyDate" : "xmp:ModifyDate=\"" + modifyDate + "\"";
    return "x:xmpmeta(rdf:RDF("
           "rdf:Description[xmlns:dc](dc:format=\"application/pdf\" dc:creator(rdf:Bag(rdf:li)) "
           "dc:description(rdf:Alt(rdf:li[xml:lang=x-default])) dc:title(rdf:Alt(" +
           titleItem +
           "))) "
           "rdf:Description[xmlns:xmp](xmp:CreatorTool xmp:CreateDate " +
           modify +
           ") "
           "rdf:Description[xmlns:pdf](pdf:Keywords pdf:Producer)))";
}

TEST(XmpPacket, FreshPacketHasHeaderThreeDescriptionsPaddingAndTrailer)
{
    DErezaZOZXMP editor;
    ASSERT_FALSE(editor.XmpUnavailable());
    ASSERT_TRUE(editor.HoldsPacket());
    const std::string packet = editor.SavePacket();

    EXPECT_TRUE(packet.starts_with(HeaderPi)) << packet;
    const std::size_t trailer = packet.rfind(TrailerPi);
    ASSERT_NE(trailer, std::string::npos) << packet;
    // The guard keeps the subtraction on the next line from wrapping around when the packet is
    // short.
    ASSERT_GE(trailer, Padding.size());
    EXPECT_EQ(packet.substr(trailer - Padding.size(), Padding.size()), Padding);
    // find returns the first run of 1023 spaces. When that run starts exactly at the padding, no
    // earlier run exists, so the packet holds a single block.
    EXPECT_EQ(packet.find(std::string(1023, ' ')), trailer - Padding.size())
        << "one padding block only";

    const ParsedPacket parsed = Parse(packet);
    EXPECT_EQ(parsed.TopLevel, HeaderPi + "<root>" + TrailerPi);
    EXPECT_EQ(parsed.RootOutline, FreshOutline());
}

TEST(XmpPacket, SavedPacketIsIndentedUtf8WithoutXmlDeclaration)
{
    DErezaZOZXMP editor;
    editor.SetTitle(u"Caf\u00E9 \u4E2D");
    const std::string packet = editor.SavePacket();
    EXPECT_EQ(packet.find("<?xml"), std::string::npos);
    // The UTF-8 bytes of the title appear as they are, not as character references.
    EXPECT_NE(packet.find("Caf\xC3\xA9 \xE4\xB8\xAD"), std::string::npos);
    // The two-space indent before rdf:RDF shows that the serialiser indents its output.
    EXPECT_NE(packet.find("\n  <rdf:RDF"), std::string::npos) << packet;
}

TEST(XmpPacket, SettersFillTheirPropertyInItsFormAndMoveItToTheEnd)
{
    // Setter is a pointer to a member function, so one loop can drive all eight setters.
    struct Case
    {
        const char* Name;
        void (DErezaZOZXMP::*Setter)(const std::u16string&);
        std::u16string Value;
        std::string ExpectedOutline;
    };
    // dcRest keeps the dc properties in their fresh order. xmpAll and pdfAll are the unchanged xmp
    // and pdf Descriptions.
    const std::string dcRest = "dc:format=\"application/pdf\" dc:creator(rdf:Bag(rdf:li)) "
                               "dc:description(rdf:Alt(rdf:li[xml:lang=x-default])) "
                               "dc:title(rdf:Alt(rdf:li[xml:lang=x-default]))";
    const std::string xmpAll =
        "rdf:Description[xmlns:xmp](xmp:CreatorTool xmp:CreateDate xmp:ModifyDate)";
    const std::string pdfAll = "rdf:Description[xmlns:pdf](pdf:Keywords pdf:Producer)";
    // Builds a whole outline from the body of the dc Description and the full xmp and pdf
    // Description outlines.
    auto wrap = [](const std::string& dc, const std::string& xmp, const std::string& pdf) {
        return "x:xmpmeta(rdf:RDF(rdf:Description[xmlns:dc](" + dc + ") " + xmp + " " + pdf + "))";
    };
    // In each expected outline the property that was set moves to the end of its Description.
    // Title is already last, so FreshOutline("Report") fits. Dates change form:
    // D:20240131120005-05'00' becomes 2024-01-31T12:00:05-05:00. "Ann & <Bob>" appears decoded,
    // and "Tool &amp;" stays literal text.
    const Case cases[] = {
        {"title", &DErezaZOZXMP::SetTitle, u"Report", FreshOutline("Report")},
        {"author", &DErezaZOZXMP::SetAuthor, u"Ann & <Bob>",
         wrap("dc:format=\"application/pdf\" dc:description(rdf:Alt(rdf:li[xml:lang=x-default])) "
              "dc:title(rdf:Alt(rdf:li[xml:lang=x-default])) dc:creator(rdf:Bag(rdf:li=\"Ann & "
              "<Bob>\"))",
              xmpAll, pdfAll)},
        {"subject", &DErezaZOZXMP::SetSubject, u"About",
         wrap("dc:format=\"application/pdf\" dc:creator(rdf:Bag(rdf:li)) "
              "dc:title(rdf:Alt(rdf:li[xml:lang=x-default])) "
              "dc:description(rdf:Alt(rdf:li[xml:lang=x-default]=\"About\"))",
              xmpAll, pdfAll)},
        {"keywords", &DErezaZOZXMP::SetKeywords, u"a; b",
         wrap(dcRest, xmpAll, "rdf:Description[xmlns:pdf](pdf:Producer pdf:Keywords=\"a; b\")")},
        {"creator", &DErezaZOZXMP::SetCreator, u"Tool &amp;",
         wrap(dcRest,
              "rdf:Description[xmlns:xmp](xmp:CreateDate xmp:ModifyDate xmp:CreatorTool=\"Tool "
              "&amp;\")",
              pdfAll)},
        {"producer", &DErezaZOZXMP::SetProducer, u"Engine 1",
         wrap(dcRest, xmpAll,
              "rdf:Description[xmlns:pdf](pdf:Keywords pdf:Producer=\"Engine 1\")")},
        {"creation date", &DErezaZOZXMP::SetCreationDate, u"D:20240131120005-05'00'",
         wrap(dcRest,
              "rdf:Description[xmlns:xmp](xmp:CreatorTool xmp:ModifyDate "
              "xmp:CreateDate=\"2024-01-31T12:00:05-05:00\")",
              pdfAll)},
        {"modification date", &DErezaZOZXMP::SetModDate, u"D:20240131120005Z",
         wrap(dcRest,
              "rdf:Description[xmlns:xmp](xmp:CreatorTool xmp:CreateDate "
              "xmp:ModifyDate=\"2024-01-31T12:00:05Z\")",
              pdfAll)},
    };
    // Each case starts a new editor, so the changes of one setter never carry into the next case.
    for (const Case& c : cases) {
        DErezaZOZXMP editor;
        (editor.*c.Setter)(c.Value);
        const std::string packet = editor.SavePacket();
        EXPECT_EQ(Parse(packet).RootOutline, c.ExpectedOutline) << c.Name << "\n" << packet;
        // A reload keeps the value intact: the text was escaped, not interpreted.
        DErezaZOZXMP reloaded;
        reloaded.LoadPacket(packet);
        EXPECT_EQ(Parse(reloaded.SavePacket()).RootOutline, c.ExpectedOutline) << c.Name;
    }
}

TEST(XmpPacket, DateConversion)
{
    const struct
    {
        std::u16string Pdf;
        std::u16string Xmp;
    } cases[] = {
        {u"D:20240131120005+05'30'", u"2024-01-31T12:00:05+05:30"},
        {u"D:20240131120005-05'00'", u"2024-01-31T12:00:05-05:00"},
        {u"D:19991231235959Z", u"1999-12-31T23:59:59Z"},
        {u"2024-01-31T12:00:05Z", u"2024-01-31T12:00:05Z"},
        {u"", u""},
    };
    // A PDF offset +HH'mm' becomes +HH:mm and Z stays Z. A value already in XMP form passes
    // through unchanged, and empty input gives empty output.
    for (const auto& c : cases)
        EXPECT_EQ(XmpDateFromPdfDate(c.Pdf), c.Xmp);
}

// Holds an unfamiliar toolkit attribute, dc rights, a Seq of creators, a Description in the xmpMM
// namespace and 200 spaces of padding. All of these must survive an edit.
const std::string ExistingPacket =
    "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Other 1.0\">\n"
    " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
    "  <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
    "   <dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Old</rdf:li></rdf:Alt></dc:title>\n"
    "   <dc:rights><rdf:Alt><rdf:li xml:lang=\"x-default\">Kept</rdf:li></rdf:Alt></dc:rights>\n"
    "   <dc:creator><rdf:Seq><rdf:li>Ann</rdf:li><rdf:li>Bob</rdf:li></rdf:Seq></dc:creator>\n"
    "  </rdf:Description>\n"
    "  <rdf:Description rdf:about=\"\" xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\">\n"
    "   <xmpMM:DocumentID>uuid:1</xmpMM:DocumentID>\n"
    "  </rdf:Description>\n"
    " </rdf:RDF>\n"
    "</x:xmpmeta>\n" +
    std::string(200, ' ') + "\n<?xpacket end=\"w\"?>";

// These are the expected outline pieces for the untouched parts of ExistingPacket; rdf:about=""
// appears as "rdf:about=".
const std::string ExistingDc = "rdf:Description[xmlns:dc rdf:about=](";
const std::string ExistingRights = "dc:rights(rdf:Alt(rdf:li[xml:lang=x-default]=\"Kept\"))";
const std::string ExistingMM = "rdf:Description[xmlns:{http://ns.adobe.com/xap/1.0/mm/} rdf:about=]"
                               "({http://ns.adobe.com/xap/1.0/mm/}:DocumentID=\"uuid:1\")";

TEST(XmpPacket, LoadedPacketKeepsOtherPropertiesAndReplacesTheOneSet)
{
    DErezaZOZXMP editor;
    editor.LoadPacket(ExistingPacket);
    ASSERT_TRUE(editor.HoldsPacket());
    editor.SetTitle(u"New");
    editor.SetModDate(u"D:20240131120005+05'30'");
    const std::string packet = editor.SavePacket();

    const ParsedPacket parsed = Parse(packet);
    EXPECT_EQ(parsed.TopLevel, HeaderPi + "<root>" + TrailerPi);
    // The title moves to the end of the existing dc Description, and dc:format is not added there.
    // No existing Description declares xmp, so a new one holding only ModifyDate is appended after
    // the xmpMM Description. The x:xmptk attribute is kept.
    EXPECT_EQ(parsed.RootOutline,
              "x:xmpmeta[x:xmptk=Other 1.0](rdf:RDF(" + ExistingDc + ExistingRights +
                  " dc:creator(rdf:Seq(rdf:li=\"Ann\" rdf:li=\"Bob\")) "
                  "dc:title(rdf:Alt(rdf:li[xml:lang=x-default]=\"New\"))) " +
                  ExistingMM +
                  " rdf:Description[xmlns:xmp](xmp:ModifyDate=\"2024-01-31T12:00:05+05:30\")))")
        << packet;
    // The old padding is dropped and fresh padding written once.
    EXPECT_EQ(packet.find(std::string(200, ' ')), packet.rfind(TrailerPi) - Padding.size())
        << packet;
}

TEST(XmpPacket, AuthorEqualToFirstCreatorItemIsNotRebuilt)
{
    const std::string packet =
        "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
        "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
        "<dc:creator><rdf:Bag><rdf:li>Ann</rdf:li><rdf:li>Bob</rdf:li></rdf:Bag></dc:creator>"
        "<dc:format>application/pdf</dc:format>"
        "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
    // When the author equals the first creator item, dc:creator keeps its position and every item,
    // Bob included.
    const std::string kept =
        "x:xmpmeta(rdf:RDF(rdf:Description[xmlns:dc]("
        "dc:creator(rdf:Bag(rdf:li=\"Ann\" rdf:li=\"Bob\")) dc:format=\"application/pdf\")))";
    // A different author replaces the Bag with a single item and moves dc:creator to the end.
    const std::string rebuilt =
        "x:xmpmeta(rdf:RDF(rdf:Description[xmlns:dc]("
        "dc:format=\"application/pdf\" dc:creator(rdf:Bag(rdf:li=\"Cy\")))))";
    const struct
    {
        std::u16string Author;
        std::string Expected;
    } cases[] = {{u"Ann", kept}, {u"Cy", rebuilt}};
    for (const auto& c : cases) {
        DErezaZOZXMP editor;
        editor.LoadPacket(packet);
        editor.SetAuthor(c.Author);
        EXPECT_EQ(Parse(editor.SavePacket()).RootOutline, c.Expected);
    }
}

TEST(XmpPacket, PropertyGoesToTheLastDescriptionDeclaringItsNamespace)
{
    const std::string packet =
        "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
        "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:format>a</dc:format></rdf:Description>"
        "<rdf:Description "
        "xmlns:d=\"http://purl.org/dc/elements/1.1/\"><d:rights>r</d:rights></rdf:Description>"
        "</rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
    DErezaZOZXMP editor;
    editor.LoadPacket(packet);
    editor.SetSubject(u"S");
    // The subject goes into the second Description, the last one that declares the dc URI,
    // although it does so under the prefix d. The new dc:description carries a dc declaration of
    // its own.
    EXPECT_EQ(Parse(editor.SavePacket()).RootOutline,
              "x:xmpmeta(rdf:RDF(rdf:Description[xmlns:dc](dc:format=\"a\") "
              "rdf:Description[xmlns:dc](dc:rights=\"r\" "
              "dc:description[xmlns:dc](rdf:Alt(rdf:li[xml:lang=x-default]=\"S\")))))");
}

TEST(XmpPacket, PacketsWithoutTheUsualSkeleton)
{
    const std::string rdfNs = "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"";
    const struct
    {
        const char* Name;
        std::string Packet;
        std::string Expected;
    } cases[] = {
        {"no x:xmpmeta: replaced by a fresh skeleton",
         "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><rdf:RDF " + rdfNs +
             "><rdf:Description/></rdf:RDF><?xpacket end=\"w\"?>",
         FreshOutline("", "2024-01-31T12:00:05Z")},
        {"x:xmpmeta without rdf:RDF: one is added",
         "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta "
         "xmlns:x=\"adobe:ns:meta/\">"
         "<other/></x:xmpmeta><?xpacket end=\"w\"?>",
         "x:xmpmeta(?:other "
         "rdf:RDF(rdf:Description[xmlns:xmp](xmp:ModifyDate=\"2024-01-31T12:00:05Z\")))"},
    };
    for (const auto& c : cases) {
        DErezaZOZXMP editor;
        editor.LoadPacket(c.Packet);
        editor.SetModDate(u"D:20240131120005Z");
        const std::string packet = editor.SavePacket();
        EXPECT_EQ(Parse(packet).RootOutline, c.Expected) << c.Name << "\n" << packet;
        // Both cases still end with a padding block followed by the trailer.
        EXPECT_NE(packet.find(Padding + TrailerPi), std::string::npos) << c.Name;
    }
}

TEST(XmpPacket, MalformedPacketLeavesTheEditorWithoutPacket)
{
    DErezaZOZXMP editor;
    // The elements are never closed, so the parse fails. The later setter then has no effect, and
    // the save returns an empty string.
    editor.LoadPacket("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF>");
    EXPECT_FALSE(editor.HoldsPacket());
    editor.SetTitle(u"ignored");
    EXPECT_EQ(editor.SavePacket(), "");
}

TEST(XmpPacket, EmptyBytesGiveAFreshPacket)
{
    DErezaZOZXMP editor;
    // Empty input counts as having no packet, so the editor starts from the fresh skeleton.
    editor.LoadPacket("");
    ASSERT_TRUE(editor.HoldsPacket());
    EXPECT_EQ(Parse(editor.SavePacket()).RootOutline, FreshOutline());
}

TEST(XmpPacket, MalformedUtf8IsReplacedRatherThanRejected)
{
    DErezaZOZXMP editor;
    // \xC3 followed by "(" is not valid UTF-8.
    editor.LoadPacket("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                      "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
                      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:rights>a\xC3("
                      "</dc:rights></rdf:Description></rdf:RDF></x:xmpmeta>");
    ASSERT_TRUE(editor.HoldsPacket());
    editor.SetTitle(u"T");
    // The bad byte becomes the UTF-8 form of U+FFFD, while the rest of the text is kept.
    EXPECT_NE(editor.SavePacket().find("<dc:rights>a\xEF\xBF\xBD</dc:rights>"), std::string::npos);
}

// Without an xpacket header the content is kept; only the serialiser's XML
// declaration is dropped.
TEST(XmpPacket, PacketWithoutXpacketHeaderKeepsItsContent)
{
    DErezaZOZXMP editor;
    editor.LoadPacket("<?xml version=\"1.0\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                      "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"/></x:xmpmeta>");
    editor.SetProducer(u"P");
    const std::string packet = editor.SavePacket();
    // No xpacket instructions were loaded, so none are written and the packet starts at the root.
    EXPECT_TRUE(packet.starts_with("<x:xmpmeta")) << packet;
    EXPECT_EQ(Parse(packet).RootOutline,
              "x:xmpmeta(rdf:RDF(rdf:Description[xmlns:pdf](pdf:Producer=\"P\")))");
    EXPECT_EQ(packet.find(std::string(1023, ' ')), std::string::npos) << "no trailer, no padding";
}

TEST(XmpPacket, ExternalEntitiesAreNotLoaded)
{
    const std::filesystem::path secret =
        std::filesystem::temp_directory_path() / "davova_xmp_entity.txt";
    // This file's content must never reach the saved packet.
    std::ofstream(secret) << "SECRET-CONTENT";
    DErezaZOZXMP editor;
    // The DOCTYPE declares an external entity that names the file, and dc:rights refers to it.
    editor.LoadPacket("<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
                      "<!DOCTYPE x:xmpmeta [<!ENTITY e SYSTEM \"file://" +
                      secret.string() +
                      "\">]>"
                      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                      "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
                      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:rights>&e;</dc:rights>"
                      "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>");
    editor.SetTitle(u"T");
    const std::string packet = editor.SavePacket();
    std::filesystem::remove(secret);
    // A non-empty packet shows that the load succeeded and was not rejected. The next check shows
    // the entity's file content was not read into it.
    EXPECT_FALSE(packet.empty());
    EXPECT_EQ(packet.find("SECRET-CONTENT"), std::string::npos) << packet;
}

} // namespace
