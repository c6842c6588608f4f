/*
 * Edits an XMP packet held as a libxml2 document, reaching libxml2 only through XmlLibrary(). The
 * editor keeps the document, pointers to its x:xmpmeta and rdf:RDF elements, and a cache of the
 * last value given to each property; Reset discards all three together. LoadPacket or
 * BuildEmptyPacket fills them. Each setter compares its argument with the cache and, when it
 * differs, ReplaceProperty rewrites the element under the rdf:Description that declares its
 * namespace. SavePacket serialises the tree, drops the XML declaration and pads before the closing
 * xpacket instruction.
 */
#include "engine/xmp_packet.h"

#include <climits>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/objects/text_conversions.h"
#include "engine/xml_library.h"

namespace {

// A prefix and the namespace name it is bound to, both in XPath selections and in written
// elements.
struct XmpNamespace
{
    const char* Prefix;
    const char* Name;
};

// The prefixes that selections may use, in the order they are declared.
constexpr XmpNamespace XmpNamespaces[] = {
    {"x", "adobe:ns:meta/"},
    {"rdf", "http://www.w3.org/1999/02/22-rdf-syntax-ns#"},
    {"xmp", "http://ns.adobe.com/xap/1.0/"},
    {"dc", "http://purl.org/dc/elements/1.1/"},
    {"pdf", "http://ns.adobe.com/pdf/1.3/"},
    {"pdfaid", "http://www.aiim.org/pdfa/ns/id/"},
};

// The begin attribute holds U+FEFF, written here in UTF-8.
constexpr const char* PacketHeader = "begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"";
constexpr const char* PacketTrailer = "end=\"w\"";
// Start of the closing instruction as serialised; InsertPadding looks for its last occurrence.
constexpr std::string_view PacketEndMarker = "<?xpacket end=";
// Bytes added by each save: 1023 spaces and a newline.
constexpr std::size_t PaddingSize = 1024;

// Only reached once a packet document exists, so libxml2 is loaded.
const TXmlLibrary& Xml2()
{
    return *XmlLibrary();
}

const xmlChar* Xml(const char* text)
{
    return reinterpret_cast<const xmlChar*>(text);
}

// Exact, case-sensitive search over the six known prefixes.
const char* NamespaceName(std::string_view prefix)
{
    for (const XmpNamespace& ns : XmpNamespaces)
        if (prefix == ns.Prefix)
            return ns.Name;
    return "";
}

// A null libxml2 string never matches, so callers can pass ns->href without checking it.
bool SameText(const xmlChar* a, const char* b)
{
    return a != nullptr && std::strcmp(reinterpret_cast<const char*>(a), b) == 0;
}

// Nodes selected by an XPath expression in which the prefixes of XmpNamespaces
// are declared; a relative path is taken from context. An expression that
// fails selects nothing.
std::vector<xmlNodePtr> SelectNodes(xmlDocPtr document, xmlNodePtr context, const char* path)
{
    std::vector<xmlNodePtr> nodes;
    // A fresh context per call, freed before returning, so no XPath state outlives one selection.
    xmlXPathContextPtr xpath = Xml2().XPathNewContext(document);
    if (xpath == nullptr)
        return nodes;
    for (const XmpNamespace& ns : XmpNamespaces)
        Xml2().XPathRegisterNs(xpath, Xml(ns.Prefix), Xml(ns.Name));
    // A relative path such as dc:title is resolved against context; this is how ReplaceProperty
    // finds a property inside one description.
    if (context != nullptr)
        xpath->node = context;
    xmlXPathObjectPtr result = Xml2().XPathEvalExpression(Xml(path), xpath);
    // Only a node-set result yields nodes; any other result type, or a failed evaluation, gives an
    // empty list. The pointers are copied out before the result is freed because the nodes belong
    // to the document, not to the result.
    if (result != nullptr && result->type == XPATH_NODESET && result->nodesetval != nullptr)
        for (int i = 0; i < result->nodesetval->nodeNr; ++i)
            nodes.push_back(result->nodesetval->nodeTab[i]);
    Xml2().XPathFreeObject(result);
    Xml2().XPathFreeContext(xpath);
    return nodes;
}

xmlNodePtr SelectSingleNode(xmlDocPtr document, xmlNodePtr context, const char* path)
{
    std::vector<xmlNodePtr> nodes = SelectNodes(document, context, path);
    return nodes.empty() ? nullptr : nodes.front();
}

std::u16string NodeValue(xmlNodePtr node)
{
    // Only text and CDATA nodes carry a value; an element child reads as empty text.
    if (node->type != XML_TEXT_NODE && node->type != XML_CDATA_SECTION_NODE)
        return {};
    const char* content = reinterpret_cast<const char*>(node->content);
    // libxml2 holds content in UTF-8; it is converted here to the engine's UTF-16 text.
    return content == nullptr ? std::u16string() : Utf8ToText(content);
}

void AppendProcessingInstruction(xmlDocPtr document, const char* data)
{
    // The instruction is appended at document level, so call order decides whether it lands before
    // or after x:xmpmeta.
    Xml2().AddChild(reinterpret_cast<xmlNodePtr>(document),
                    Xml2().NewDocPI(document, Xml("xpacket"), Xml(data)));
}

// Characters 1-based from position, clipped to the text.
std::u16string CopyText(const std::u16string& text, std::size_t position, std::size_t count)
{
    // Position 1 is the first character: CopyText(u"D:2024", 3, 4) gives "2024". A start past the
    // end gives empty text, and a tail shorter than count is clipped.
    if (position > text.size())
        return {};
    return text.substr(position - 1, count);
}

// The serialiser starts with an XML declaration, which a packet does not
// carry: the packet starts at its xpacket header.
std::string WithoutXmlDeclaration(std::string text)
{
    if (!text.starts_with("<?xml"))
        return text;
    std::size_t start = text.find("<?xpacket");
    if (start == std::string::npos) {
        // A packet without header keeps its content; only the declaration goes.
        start = text.find("?>");
        // Without a closing "?>" everything is dropped. Otherwise the cut also skips the line
        // break that the serialiser writes after the declaration.
        start = start == std::string::npos ? text.size() : start + 2;
        while (start < text.size() &&
               (text[start] == '\n' || text[start] == '\r' || text[start] == ' '))
            ++start;
    }
    return text.substr(start);
}

// Fresh padding before the trailer lets later editors grow the packet in place.
void InsertPadding(std::string& packet)
{
    // rfind picks the trailer, which comes after any earlier text holding the same characters.
    std::size_t end = packet.rfind(PacketEndMarker);
    // A packet with no trailer, or with nothing before it, gets no padding.
    if (end == std::string::npos || end == 0)
        return;
    // Whitespace outside the root element is not kept when a packet is parsed, so padding does not
    // pile up over load and save cycles; each save adds exactly 1024 bytes.
    std::string padding(PaddingSize - 1, ' ');
    padding += '\n';
    packet.insert(end, padding);
}

} // namespace

std::u16string XmpDateFromPdfDate(const std::u16string& pdfDate)
{
    // Text without the prefix, including a date already in XMP form, passes through unchanged.
    if (!pdfDate.starts_with(u"D:"))
        return pdfDate;
    // Fixed 1-based offsets after "D:": year at 3, month at 7, day at 9, hour at 11, minute at 13
    // and second at 15. A shorter date yields empty fields because CopyText clips.
    std::u16string date = CopyText(pdfDate, 3, 4) + u"-" + CopyText(pdfDate, 7, 2) + u"-" +
                          CopyText(pdfDate, 9, 2) + u"T" + CopyText(pdfDate, 11, 2) + u":" +
                          CopyText(pdfDate, 13, 2) + u":" + CopyText(pdfDate, 15, 2);
    // Offset 17 holds either the zone sign or Z: "D:20240131120000Z" becomes
    // "2024-01-31T12:00:00Z".
    if (CopyText(pdfDate, 17, 1) == u"Z")
        return date + u"Z";
    // Otherwise the sign and hours are characters 17 to 19 and the minutes 21 to 22, skipping the
    // apostrophe at 20.
    return date + CopyText(pdfDate, 17, 3) + u":" + CopyText(pdfDate, 21, 2);
}

DErezaZOZXMP::DErezaZOZXMP()
{
    // Reset loads libxml2 and creates the document. The packet is built only when that worked, so
    // without the library XmpUnavailable() is true and HoldsPacket() false.
    Reset();
    if (!Unavailable)
        BuildEmptyPacket();
}

DErezaZOZXMP::~DErezaZOZXMP()
{
    // A non-null Document implies libxml2 was loaded, which Xml2() requires.
    if (Document != nullptr)
        Xml2().FreeDoc(Document);
}

bool DErezaZOZXMP::HoldsPacket() const
{
    // A failed parse leaves Document null, and XmpMeta stays null until a root has been found or
    // built.
    return !Unavailable && Document != nullptr && XmpMeta != nullptr;
}

void DErezaZOZXMP::Reset()
{
    for (std::u16string* cached :
         {&Title, &Author, &Subject, &Keywords, &Creator, &Producer, &CreationDate, &ModDate})
        cached->clear();
    // Both pointers point into the document freed below, so they are cleared first.
    XmpMeta = nullptr;
    Rdf = nullptr;
    const TXmlLibrary* library = XmlLibrary();
    // Without libxml2 the editor stays unavailable for good, and Document is never set.
    if (library == nullptr) {
        Unavailable = true;
        return;
    }
    library->FreeDoc(Document);
    Document = library->NewDoc(Xml("1.0"));
    // A failed allocation also marks the editor unavailable.
    Unavailable = Document == nullptr;
}

void DErezaZOZXMP::BuildEmptyPacket()
{
    // Reset also clears the cached values, so every property except dc:format is written as an
    // empty element until a setter fills it.
    Reset();
    if (Unavailable)
        return;
    // The header, xmpmeta and trailer are appended in document order, which puts the trailer after
    // the root element.
    AppendProcessingInstruction(Document, PacketHeader);
    XmpMeta = AppendElement(reinterpret_cast<xmlNodePtr>(Document), "x", "xmpmeta");
    Rdf = AppendElement(XmpMeta, "rdf", "RDF");
    AppendProcessingInstruction(Document, PacketTrailer);
    // Each call creates the description for its namespace on first use, so the packet ends with
    // three descriptions: one each for dc, xmp and pdf.
    ReplaceProperty("dc", "format", u"application/pdf", PropertyForm::SimpleText);
    ReplaceProperty("dc", "creator", Author, PropertyForm::UnorderedList);
    ReplaceProperty("dc", "description", Subject, PropertyForm::LanguageAlternative);
    ReplaceProperty("dc", "title", Title, PropertyForm::LanguageAlternative);
    ReplaceProperty("xmp", "CreatorTool", Creator, PropertyForm::SimpleText);
    ReplaceProperty("xmp", "CreateDate", XmpDateFromPdfDate(CreationDate),
                    PropertyForm::SimpleText);
    ReplaceProperty("xmp", "ModifyDate", XmpDateFromPdfDate(ModDate), PropertyForm::SimpleText);
    ReplaceProperty("pdf", "Keywords", Keywords, PropertyForm::SimpleText);
    ReplaceProperty("pdf", "Producer", Producer, PropertyForm::SimpleText);
}

void DErezaZOZXMP::LoadPacket(const std::string& bytes)
{
    Reset();
    if (Unavailable)
        return;
    // Empty input means no packet at all and is replaced by a fresh one.
    if (bytes.empty()) {
        BuildEmptyPacket();
        return;
    }
    // Decoding replaces malformed UTF-8 instead of rejecting the packet.
    std::string text = TextToUtf8(Utf8ToText(bytes));
    xmlDocPtr parsed = nullptr;
    // ReadMemory takes an int length, so longer text is not parsed and leaves no packet. NONET
    // keeps the parser off the network, NOBLANKS drops whitespace-only text so the indented save
    // lays the tree out afresh, and the last two options silence libxml2's diagnostics.
    if (text.size() <= INT_MAX)
        parsed = Xml2().ReadMemory(text.data(), static_cast<int>(text.size()), nullptr, "UTF-8",
                                   XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR |
                                       XML_PARSE_NOWARNING);
    // The previous document is freed whether or not parsing worked; on failure the editor holds no
    // packet but stays available.
    Xml2().FreeDoc(Document);
    Document = parsed;
    if (Document == nullptr)
        return;
    // The root must be xmpmeta in the x namespace; any other well-formed XML is discarded for a
    // new empty packet.
    XmpMeta = SelectSingleNode(Document, nullptr, "/x:xmpmeta");
    if (XmpMeta == nullptr) {
        BuildEmptyPacket();
        return;
    }
    Rdf = SelectSingleNode(Document, nullptr, "/x:xmpmeta/rdf:RDF");
    // A missing rdf:RDF is added so that ReplaceProperty always has a parent for new descriptions.
    if (Rdf == nullptr)
        Rdf = AppendElement(XmpMeta, "rdf", "RDF");
    // Only the author is read back, from the first rdf:li of dc:creator. The other cached values
    // stay empty after Reset, so a setter given empty text leaves the loaded property as it is.
    xmlNodePtr author = SelectSingleNode(
        Document, nullptr, "/x:xmpmeta/rdf:RDF/rdf:Description/dc:creator/rdf:Bag/rdf:li");
    if (author != nullptr && author->children != nullptr)
        Author = NodeValue(author->children);
}

std::string DErezaZOZXMP::SavePacket() const
{
    if (Unavailable || Document == nullptr)
        return {};
    xmlChar* memory = nullptr;
    int size = 0;
    // Format 1 makes libxml2 indent the output. The buffer is allocated by libxml2 and goes back
    // through its own deallocator.
    Xml2().DocDumpFormatMemoryEnc(Document, &memory, &size, "UTF-8", 1);
    if (memory == nullptr)
        return {};
    std::string text(reinterpret_cast<const char*>(memory),
                     size > 0 ? static_cast<std::size_t>(size) : 0);
    Xml2().Free(memory);
    std::string packet = WithoutXmlDeclaration(std::move(text));
    InsertPadding(packet);
    return packet;
}

void DErezaZOZXMP::SetTitle(const std::u16string& value)
{
    SetProperty(Title, value, "dc", "title", PropertyForm::LanguageAlternative);
}

void DErezaZOZXMP::SetAuthor(const std::u16string& value)
{
    SetProperty(Author, value, "dc", "creator", PropertyForm::UnorderedList);
}

void DErezaZOZXMP::SetSubject(const std::u16string& value)
{
    SetProperty(Subject, value, "dc", "description", PropertyForm::LanguageAlternative);
}

void DErezaZOZXMP::SetKeywords(const std::u16string& value)
{
    SetProperty(Keywords, value, "pdf", "Keywords", PropertyForm::SimpleText);
}

void DErezaZOZXMP::SetCreator(const std::u16string& value)
{
    SetProperty(Creator, value, "xmp", "CreatorTool", PropertyForm::SimpleText);
}

void DErezaZOZXMP::SetProducer(const std::u16string& value)
{
    SetProperty(Producer, value, "pdf", "Producer", PropertyForm::SimpleText);
}

void DErezaZOZXMP::SetCreationDate(const std::u16string& value)
{
    // The cache holds the PDF form, so the comparison is with what the caller last passed, while
    // the property receives the XMP form.
    if (HoldsPacket() && value != CreationDate) {
        CreationDate = value;
        ReplaceProperty("xmp", "CreateDate", XmpDateFromPdfDate(value), PropertyForm::SimpleText);
    }
}

void DErezaZOZXMP::SetModDate(const std::u16string& value)
{
    if (HoldsPacket() && value != ModDate) {
        ModDate = value;
        ReplaceProperty("xmp", "ModifyDate", XmpDateFromPdfDate(value), PropertyForm::SimpleText);
    }
}

void DErezaZOZXMP::SetProperty(std::u16string& cached, const std::u16string& value,
                               const char* prefix, const char* name, PropertyForm form)
{
    // An unchanged value skips the rewrite, which would otherwise move the property to the end of
    // its description.
    if (!HoldsPacket() || value == cached)
        return;
    cached = value;
    ReplaceProperty(prefix, name, value, form);
}

// The property moves to the end of the description of its namespace, which
// is created when the packet has none.
void DErezaZOZXMP::ReplaceProperty(const char* prefix, const char* name,
                                   const std::u16string& value, PropertyForm form)
{
    const char* namespaceName = NamespaceName(prefix);
    // The description is matched by namespace name, not by prefix, so a loaded packet that binds
    // the namespace to another prefix still has its description reused.
    xmlNodePtr description = FindDescription(namespaceName);
    if (description == nullptr) {
        description = AppendElement(Rdf, "rdf", "Description");
        // The new description declares the namespace itself, so FindDescription finds it on later
        // calls.
        Xml2().NewNs(description, Xml(namespaceName), Xml(prefix));
    }
    std::string qualifiedName = std::string(prefix) + ":" + name;
    // Relative to description, so only a direct child of that description matches, and only the
    // first match is removed.
    if (xmlNodePtr old = SelectSingleNode(Document, description, qualifiedName.c_str())) {
        Xml2().UnlinkNode(old);
        Xml2().FreeNode(old);
    }
    // Appended last, so a replaced property moves to the end of its description.
    xmlNodePtr property = AppendElement(description, prefix, name);
    switch (form) {
    case PropertyForm::SimpleText:
        AppendText(property, value);
        break;
    case PropertyForm::UnorderedList:
        // An unordered list is property/rdf:Bag/rdf:li holding the single value, the shape
        // LoadPacket reads the author from.
        AppendText(AppendElement(AppendElement(property, "rdf", "Bag"), "rdf", "li"), value);
        break;
    case PropertyForm::LanguageAlternative: {
        // A language alternative has one item marked xml:lang="x-default". libxml2 resolves the
        // reserved xml prefix without any declaration.
        xmlNodePtr item = AppendElement(AppendElement(property, "rdf", "Alt"), "rdf", "li");
        Xml2().SetNsProp(item, Xml2().SearchNs(Document, item, Xml("xml")), Xml("lang"),
                         Xml("x-default"));
        AppendText(item, value);
        break;
    }
    }
}

// The last rdf:Description that declares a prefix for namespaceName.
xmlNodePtr DErezaZOZXMP::FindDescription(const char* namespaceName) const
{
    xmlNodePtr found = nullptr;
    // Later matches overwrite found, so when several descriptions declare the namespace the last
    // one in document order wins. The declaration must sit on the description itself; one
    // inherited from rdf:RDF does not count.
    for (xmlNodePtr node : SelectNodes(Document, nullptr, "/x:xmpmeta/rdf:RDF/rdf:Description"))
        for (xmlNsPtr ns = node->nsDef; ns != nullptr; ns = ns->next)
            if (ns->prefix != nullptr && SameText(ns->href, namespaceName))
                found = node;
    return found;
}

// Appends the element prefix:localName in the namespace of prefix, declaring
// the prefix on the element unless it is already bound to that namespace.
xmlNodePtr DErezaZOZXMP::AppendElement(xmlNodePtr parent, const char* prefix, const char* localName)
{
    // The element is created without a namespace and linked first, so SearchNs can see the
    // declarations of its ancestors.
    xmlNodePtr element = Xml2().NewDocNode(Document, nullptr, Xml(localName), nullptr);
    Xml2().AddChild(parent, element);
    const char* namespaceName = NamespaceName(prefix);
    xmlNsPtr ns = Xml2().SearchNs(Document, element, Xml(prefix));
    // A prefix that an ancestor binds to another namespace is shadowed by a fresh declaration on
    // this element.
    if (ns == nullptr || !SameText(ns->href, namespaceName))
        ns = Xml2().NewNs(element, Xml(namespaceName), Xml(prefix));
    Xml2().SetNs(element, ns);
    return element;
}

void DErezaZOZXMP::AppendText(xmlNodePtr element, const std::u16string& value)
{
    // Empty text adds no node, leaving an empty element such as <xmp:CreatorTool/>.
    if (value.empty())
        return;
    std::string utf8 = TextToUtf8(value);
    Xml2().AddChild(
        element, Xml2().NewDocTextLen(Document, Xml(utf8.c_str()), static_cast<int>(utf8.size())));
}
