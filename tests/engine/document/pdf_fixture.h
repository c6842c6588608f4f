#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/document/document_loader.h"
#include "engine/document/pdf_document.h"
#include "engine/objects/memory_stream.h"

// Small hand-made PDF files for loader tests: objects are appended as text,
// their offsets remembered, and cross-reference tables or streams written
// from those offsets, so that a fixture reads like the file it makes.
class TPdfFixture
{
public:
    // One row of a classic table.
    struct TRow
    {
        std::int64_t Offset;
        int Generation;
        char Kind;
    };
    struct TSubsection
    {
        int First;
        std::vector<TRow> Rows;
    };
    // One entry of a cross-reference stream: type 1 (offset, generation) or
    // type 2 (container, index).
    struct TStreamEntry
    {
        int Number;
        int Type;
        std::int64_t Field2;
        int Field3;
    };

    explicit TPdfFixture(std::string_view header = "%PDF-1.4\n") : bytes_(header) {}

    // "n g obj\n" body "\nendobj\n".
    TPdfFixture& Object(int number, std::string_view body, int generation = 0)
    {
        offsets_[number] = Size();
        generations_[number] = generation;
        bytes_ += std::to_string(number) + ' ' + std::to_string(generation) + " obj\n";
        bytes_ += body;
        bytes_ += "\nendobj\n";
        return *this;
    }
    // A stream object whose "Length" is the data's size plus lengthError.
    TPdfFixture& Stream(int number, std::string_view entries, std::string_view data,
                        int lengthError = 0)
    {
        const std::string length =
            std::to_string(static_cast<std::int64_t>(data.size()) + lengthError);
        return Object(number, "<< " + std::string(entries) + " /Length " + length +
                                  " >>\nstream\n" + std::string(data) + "\nendstream");
    }
    // Records the next byte as object number's offset, for an object written
    // with Raw.
    TPdfFixture& At(int number, int generation = 0)
    {
        offsets_[number] = Size();
        generations_[number] = generation;
        return *this;
    }
    TPdfFixture& Raw(std::string_view bytes)
    {
        bytes_ += bytes;
        return *this;
    }

    std::int64_t OffsetOf(int number) const { return offsets_.at(number); }
    TRow Row(int number) const { return {OffsetOf(number), generations_.at(number), 'n'}; }
    static TRow Free() { return {0, 65535, 'f'}; }
    std::int64_t Size() const { return static_cast<std::int64_t>(bytes_.size()); }
    std::int64_t LastXRef() const { return lastXRef_; }
    const std::string& Bytes() const { return bytes_; }

    // One subsection from 0 over every number up to the highest added; numbers
    // never added are free. The trailer gets "/Size" and `entries`.
    TPdfFixture& Table(std::string_view entries)
    {
        TSubsection all{0, {Free()}};
        const int highest = offsets_.empty() ? 0 : offsets_.rbegin()->first;
        for (int n = 1; n <= highest; ++n) {
            all.Rows.push_back(offsets_.contains(n) ? Row(n) : Free());
        }
        return Table({all}, "/Size " + std::to_string(highest + 1) + ' ' + std::string(entries));
    }
    // A table with the given subsections; `entries` is the whole trailer body.
    TPdfFixture& Table(const std::vector<TSubsection>& subsections, std::string_view entries)
    {
        lastXRef_ = Size();
        bytes_ += "xref\n";
        for (const TSubsection& subsection : subsections) {
            bytes_ += std::to_string(subsection.First) + ' ' +
                      std::to_string(subsection.Rows.size()) + '\n';
            for (const TRow& row : subsection.Rows) {
                char line[24];
                std::snprintf(line, sizeof line, "%010lld %05d %c\r\n",
                              static_cast<long long>(row.Offset), row.Generation, row.Kind);
                bytes_ += line;
            }
        }
        bytes_ += "trailer\n<< " + std::string(entries) + " >>\n";
        return End(lastXRef_);
    }
    // An unfiltered cross-reference stream object (W [1 4 2]) listing the
    // entries, with itself as one more type 1 entry; withEnd adds "startxref"
    // pointing at it.
    TPdfFixture& XRefStream(int number, std::vector<TStreamEntry> entries, std::string_view trailer,
                            bool withEnd = true)
    {
        lastXRef_ = Size();
        entries.push_back({number, 1, lastXRef_, 0});
        std::string data;
        std::string index;
        int size = 0;
        for (const TStreamEntry& entry : entries) {
            data += static_cast<char>(entry.Type);
            for (int shift = 24; shift >= 0; shift -= 8)
                data += static_cast<char>((entry.Field2 >> shift) & 0xFF);
            data += static_cast<char>((entry.Field3 >> 8) & 0xFF);
            data += static_cast<char>(entry.Field3 & 0xFF);
            index += std::to_string(entry.Number) + " 1 ";
            size = std::max(size, entry.Number + 1);
        }
        Stream(number,
               "/Type /XRef /W [1 4 2] /Index [" + index + "] /Size " + std::to_string(size) + ' ' +
                   std::string(trailer),
               data);
        return withEnd ? End(lastXRef_) : *this;
    }

    // "startxref", the offset and "%%EOF".
    TPdfFixture& End(std::int64_t xref)
    {
        bytes_ += "startxref\n" + std::to_string(xref) + "\n%%EOF\n";
        return *this;
    }

private:
    std::string bytes_;
    std::map<int, std::int64_t> offsets_;
    std::map<int, int> generations_;
    std::int64_t lastXRef_ = 0;
};

// The dictionary entries and data of an unfiltered object stream holding
// the (number, text) pairs in order.
struct TObjectStreamParts
{
    std::string Entries;
    std::string Data;
};
inline TObjectStreamParts MakeObjectStream(const std::vector<std::pair<int, std::string>>& objects)
{
    std::string header;
    std::string bodies;
    for (const auto& [number, text] : objects) {
        header += std::to_string(number) + ' ' + std::to_string(bodies.size()) + ' ';
        bodies += text + ' ';
    }
    return {"/Type /ObjStm /N " + std::to_string(objects.size()) + " /First " +
                std::to_string(header.size()),
            header + bodies};
}

// Loads bytes into document as the facade does.
inline int LoadBytes(TPDFDocument& document, std::string bytes,
                     const std::u16string& password = u"")
{
    DErezaZOZMemoryStream stream(std::move(bytes));
    return ReadFromStream(document, stream, password);
}

// The catalog and a one-page tree as objects 1 to 3, page 3 without
// contents; tests add their own objects from 4 on.
inline TPdfFixture OnePageFixture(std::string_view header = "%PDF-1.4\n")
{
    TPdfFixture pdf(header);
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
        .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
    return pdf;
}

// The object of slot n fetched, or nullptr when there is no slot.
inline TPDFObject* Fetch(TPDFDocument& document, int number)
{
    TPDFIndObj* slot = document.FindObject(number);
    return slot ? slot->FetchObject() : nullptr;
}

// The bytes of object n when it is a string, else a text saying it is not.
inline std::string StringAt(TPDFDocument& document, int number)
{
    const auto* string = PDFCast<TPDFString>(Fetch(document, number));
    return string ? string->StringBytes() : "<not a string>";
}
