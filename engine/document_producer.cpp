#include "engine/document_producer.h"

#include "engine/document/pdf_document.h"
#include "engine/document_info.h"
#include "engine/objects/pdf_object.h"
#include "engine/objects/text_conversions.h"

namespace {

std::u16string Utf16BigEndian(std::string_view bytes)
{
    std::u16string text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        text.push_back(static_cast<char16_t>((static_cast<unsigned char>(bytes[i]) << 8) |
                                             static_cast<unsigned char>(bytes[i + 1])));
    return text;
}

std::string ResolveEntities(std::string_view text)
{
    static constexpr std::pair<std::string_view, char> Entities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    for (size_t i = 0; i < text.size();) {
        bool replaced = false;
        for (const auto& [entity, c] : Entities) {
            if (text.substr(i, entity.size()) == entity) {
                out.push_back(c);
                i += entity.size();
                replaced = true;
                break;
            }
        }
        if (!replaced)
            out.push_back(text[i++]);
    }
    return out;
}

} // namespace

std::u16string DecodeTextString(std::string_view bytes)
{
    if (bytes.substr(0, 2) == "\xFE\xFF")
        return Utf16BigEndian(bytes.substr(2));
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        return Utf8ToText(bytes);
    std::u16string text;
    for (const char byte : bytes)
        text.push_back(PdfDocEncodingTable()[static_cast<unsigned char>(byte)]);
    return text;
}

std::u16string XmpProducer(std::string_view packet)
{
    constexpr std::string_view Element = "<pdf:Producer>";
    constexpr std::string_view Attribute = "pdf:Producer=";
    if (const size_t start = packet.find(Element); start != std::string_view::npos) {
        const size_t from = start + Element.size();
        const size_t end = packet.find('<', from);
        if (end != std::string_view::npos)
            return Utf8ToText(ResolveEntities(packet.substr(from, end - from)));
    }
    if (const size_t start = packet.find(Attribute); start != std::string_view::npos) {
        const size_t quote = start + Attribute.size();
        if (quote < packet.size() && (packet[quote] == '"' || packet[quote] == '\'')) {
            const size_t end = packet.find(packet[quote], quote + 1);
            if (end != std::string_view::npos)
                return Utf8ToText(ResolveEntities(packet.substr(quote + 1, end - quote - 1)));
        }
    }
    return {};
}

std::u16string DocumentProducer(TPDFDocument& document)
{
    if (const auto* info = PDFCast<TPDFDictionary>(document.Trailer->GetValue("Info", true))) {
        if (const auto* producer = PDFCast<TPDFString>(info->GetValue("Producer", true))) {
            std::u16string text = DecodeTextString(producer->StringBytes());
            if (!text.empty())
                return text;
        }
    }
    if (document.Trailer->GetValue("Root", true) == nullptr)
        return {};
    return XmpProducer(GetMetadata(document));
}
