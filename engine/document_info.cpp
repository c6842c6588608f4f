#include "engine/document_info.h"

#include <cstdlib>
#include <ctime>
#include <exception>
#include <string_view>

#include "engine/document/pdf_document.h"
#include "engine/objects/number_conversions.h"
#include "engine/objects/pdf_object.h"
#include "engine/objects/text_conversions.h"
#include "engine/security/opening.h"
#include "engine/xmp_packet.h"

std::string FormatPdfDate(const PdfLocalTime& local, int offsetMinutes)
{
    std::string date = "D:" + FormatZeroPadded(local.Year, 4) + FormatZeroPadded(local.Month, 2) +
                       FormatZeroPadded(local.Day, 2) + FormatZeroPadded(local.Hour, 2) +
                       FormatZeroPadded(local.Minute, 2) + FormatZeroPadded(local.Second, 2);
    if (offsetMinutes == 0)
        return date + "Z";
    const int minutes = std::abs(offsetMinutes);
    return date + (offsetMinutes > 0 ? "+" : "-") + FormatZeroPadded(minutes / 60, 2) + "'" +
           FormatZeroPadded(minutes % 60, 2) + "'";
}

// Date, time and offset come from one reading of the clock, so that a call
// at midnight cannot pair one day's date with the next day's time.
std::string PDFDateNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // Without local time information the time is given in UTC.
    if (localtime_r(&now, &local) == nullptr && gmtime_r(&now, &local) == nullptr)
        return FormatPdfDate({1970, 1, 1, 0, 0, 0}, 0);
    const PdfLocalTime time{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                            local.tm_hour,        local.tm_min,     local.tm_sec};
    return FormatPdfDate(time, static_cast<int>(local.tm_gmtoff / 60));
}

namespace {

struct InfoSetter
{
    const char* Key;
    void (DErezaZOZXMP::*Setter)(const std::u16string&);
};

// The information keys that have a counterpart in the XMP packet.
constexpr InfoSetter InfoSetters[] = {
    {"Title", &DErezaZOZXMP::SetTitle},
    {"Author", &DErezaZOZXMP::SetAuthor},
    {"Subject", &DErezaZOZXMP::SetSubject},
    {"Keywords", &DErezaZOZXMP::SetKeywords},
    {"Creator", &DErezaZOZXMP::SetCreator},
    {"Producer", &DErezaZOZXMP::SetProducer},
    {"CreationDate", &DErezaZOZXMP::SetCreationDate},
    {"ModDate", &DErezaZOZXMP::SetModDate},
};

bool HasName(const TPDFDictionary* dictionary, std::string_view key, std::string_view name)
{
    const TPDFName* value = PDFCast<TPDFName>(dictionary->GetValue(key, true));
    return value != nullptr && value->NameText() == name;
}

TPDFStream* MetadataStream(TPDFDocument& document)
{
    return PDFCast<TPDFStream>(document.Catalog()->GetValue("Metadata", true));
}

// Every key re-serialises the packet, so the metadata always carries the
// editor's layout and fresh padding after a change of the information.
void MirrorIntoMetadata(TPDFDocument& document, const std::string& key, const std::u16string& value)
{
    DErezaZOZXMP editor;
    editor.LoadPacket(GetMetadata(document));
    for (const InfoSetter& entry : InfoSetters)
        if (key == entry.Key)
            (editor.*entry.Setter)(value);
    if (!editor.HoldsPacket())
        return;
    // An empty result means the packet could not be written: keep the old one.
    std::string packet = editor.SavePacket();
    if (!packet.empty())
        SetMetadata(document, packet);
}

} // namespace

void SetInfo(TPDFDocument& document, const std::string& key, const std::u16string& value,
             bool forceUnicode)
{
    try {
        SetInfoEntry(document, key, EncodeTextString(value, forceUnicode));
        // A protected document keeps the metadata it was loaded with.
        if (IsProtected(document) == 0)
            MirrorIntoMetadata(document, key, value);
    } catch (const std::exception&) {
        // The information entry is set first; metadata that cannot be
        // rewritten stays as it was.
    }
}

void SetInfoEntry(TPDFDocument& document, const std::string& key, const std::string& bytes)
{
    TPDFDictionary* info = document.InfoDictionary();
    // A value reached through a reference is left alone: other entries may
    // name the same object (files often let "CreationDate" and "ModDate"
    // share one string), so the key gets a string of its own instead.
    TPDFObject* current = info->GetValue(key, false);
    if (TPDFString* text = PDFCast<TPDFString>(current)) {
        text->SetStringBytes(bytes);
        return;
    }
    if (TPDFStream* stream = PDFCast<TPDFStream>(current))
        stream->SetContent("");
    info->SetValue(key, document.ObjectStore.NewString(bytes, FormLiteral));
}

std::string GetMetadata(TPDFDocument& document)
{
    const TPDFStream* stream = MetadataStream(document);
    if (stream == nullptr)
        return {};
    const TPDFDictionary* dictionary = stream->StreamDict();
    if (!HasName(dictionary, "Type", "Metadata") ||
        (!HasName(dictionary, "Subtype", "XML") && !HasName(dictionary, "SubType", "XML")))
        return {};
    return stream->DecodedData();
}

void SetMetadata(TPDFDocument& document, const std::string& bytes)
{
    if (IsProtected(document) != 0)
        return;
    TPDFStructure& store = document.ObjectStore;
    TPDFStream* stream = MetadataStream(document);
    if (stream == nullptr) {
        stream = store.NewStream("");
        document.Catalog()->SetValue("Metadata", document.AddIndirect(stream));
    }
    stream->StreamDict()->SetValue("Type", store.NewName("Metadata"));
    stream->StreamDict()->SetValue("Subtype", store.NewName("XML"));
    stream->SetContent(bytes);
}
