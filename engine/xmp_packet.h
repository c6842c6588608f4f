#pragma once

#include <string>

struct _xmlDoc;
struct _xmlNode;

// Small editor for a document's XMP metadata packet: loads a packet, replaces
// the well-known properties that mirror the information dictionary and writes
// the packet back, indented and padded so that it can be edited in place.
class DErezaZOZXMP
{
public:
    // Starts with an empty packet carrying the default properties.
    DErezaZOZXMP();
    ~DErezaZOZXMP();
    DErezaZOZXMP(const DErezaZOZXMP&) = delete;
    DErezaZOZXMP& operator=(const DErezaZOZXMP&) = delete;

    // Empty bytes give a new empty packet; text that is not well-formed XML
    // leaves the editor without a packet (HoldsPacket() false).
    void LoadPacket(const std::string& bytes);
    // UTF-8 packet text, or empty when there is nothing to write.
    std::string SavePacket() const;

    bool XmpUnavailable() const { return Unavailable; }
    bool HoldsPacket() const;

    void SetTitle(const std::u16string& value);
    void SetAuthor(const std::u16string& value);
    void SetSubject(const std::u16string& value);
    void SetKeywords(const std::u16string& value);
    void SetCreator(const std::u16string& value);
    void SetProducer(const std::u16string& value);
    // Dates are PDF date strings ("D:yyyymmddHHmmss" and zone); they are
    // stored in the XMP date form.
    void SetCreationDate(const std::u16string& value);
    void SetModDate(const std::u16string& value);

private:
    enum class PropertyForm
    {
        SimpleText,
        UnorderedList,
        LanguageAlternative
    };

    void Reset();
    void BuildEmptyPacket();
    void SetProperty(std::u16string& cached, const std::u16string& value, const char* prefix,
                     const char* name, PropertyForm form);
    void ReplaceProperty(const char* prefix, const char* name, const std::u16string& value,
                         PropertyForm form);
    _xmlNode* FindDescription(const char* namespaceName) const;
    _xmlNode* AppendElement(_xmlNode* parent, const char* prefix, const char* localName);
    void AppendText(_xmlNode* element, const std::u16string& value);

    _xmlDoc* Document = nullptr;
    bool Unavailable = false;
    _xmlNode* XmpMeta = nullptr;
    _xmlNode* Rdf = nullptr;
    std::u16string Title;
    std::u16string Author;
    std::u16string Subject;
    std::u16string Keywords;
    std::u16string Creator;
    std::u16string Producer;
    std::u16string CreationDate;
    std::u16string ModDate;
};

// XMP form of a PDF date string: "D:20240131120000+05'30'" becomes
// "2024-01-31T12:00:00+05:30"; text without the "D:" prefix is returned as is.
std::u16string XmpDateFromPdfDate(const std::u16string& pdfDate);
