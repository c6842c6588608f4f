#include "engine/objects/pdf_object.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>

#include "engine/objects/number_conversions.h"
#include "engine/objects/pdf_structure.h"

namespace {

constexpr char UpperHexDigits[] = "0123456789ABCDEF";

void AppendHexByte(std::string& out, unsigned char byte)
{
    out += UpperHexDigits[byte >> 4];
    out += UpperHexDigits[byte & 0x0F];
}

// The largest magnitude whose digits read back as the same number: the
// number reader takes at most a 64-bit integer, and 2^63 itself is beyond it.
constexpr double LargestReadableNumber = 9223372036854774784.0;

// Containers call this on entry, so that a container holding itself
// (directly or through others) ends in an exception, not a stack overflow.
void CheckDepth(int depth)
{
    if (depth > TPDFObject::MaxTextDepth) {
        throw EPDFNestingTooDeep();
    }
}

constexpr std::array<bool, 256> MakeNameEscapes()
{
    std::array<bool, 256> escapes{};
    for (int byte = 0; byte < 256; ++byte) {
        escapes[byte] = byte <= 0x20 || byte >= 0x7F;
    }
    for (const unsigned char byte : std::string_view("/()#%[]{}<>")) {
        escapes[byte] = true;
    }
    return escapes;
}
// The name bytes written as "#" and two hexadecimal digits.
constexpr std::array<bool, 256> NameEscapes = MakeNameEscapes();

// The letter written after a backslash for a byte of a literal string, or 0
// when the byte is written as itself.
char LiteralEscape(unsigned char byte)
{
    switch (byte) {
    case 0x08:
        return 'b';
    case 0x09:
        return 't';
    case 0x0A:
        return 'n';
    case 0x0C:
        return 'f';
    case 0x0D:
        return 'r';
    case '(':
        return '(';
    case ')':
        return ')';
    case '\\':
        return '\\';
    default:
        return 0;
    }
}

// True when the string's bytes are not stored inside the string object
// itself (in its short-string buffer) but on the heap.
bool UsesHeap(const std::string& bytes)
{
    const char* data = bytes.data();
    const char* self = reinterpret_cast<const char*>(&bytes);
    const std::less<const char*> before;
    // NOLINTNEXTLINE(bugprone-sizeof-container): the extent of the string object itself.
    return before(data, self) || !before(data, self + sizeof bytes);
}

} // namespace

// --- TPDFObject ---

void TPDFObject::NoteHeapBytes(const std::string& bytes)
{
    if (!ownsHeap_ && UsesHeap(bytes)) {
        NoteHeapOwner();
    }
}

void TPDFObject::NoteHeapOwner()
{
    if (!ownsHeap_) {
        store_->heapOwners_.PushBack(this);
        ownsHeap_ = true;
    }
}

void TPDFObject::MarkIndirect(std::int32_t number, std::int32_t generation)
{
    isIndirect_ = true;
    objectNumber_ = number;
    generation_ = generation;
}

std::string TPDFObject::WriteText() const
{
    std::string text;
    AppendText(text);
    return text;
}

void TPDFObject::Release()
{
    store_->DeleteObject(this);
}

void TPDFObject::ShiftReferences(std::int32_t)
{
}

bool TPDFObject::HoldsDirectly(const TPDFObject*) const
{
    return false;
}

// --- leaves ---

void TPDFNull::AppendTextAt(std::string& out, int) const
{
    out += "null";
}

void TPDFBoolean::AppendTextAt(std::string& out, int) const
{
    out += value_ ? "true" : "false";
}

std::int32_t TPDFNumeric::RoundToInteger(double value)
{
    if (std::isnan(value)) {
        return 0;
    }
    // nearbyint rounds to the nearest integer, ties to even, in the default
    // rounding mode.
    const double rounded = std::nearbyint(value);
    if (rounded >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (rounded <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(rounded);
}

void TPDFNumeric::AppendTextAt(std::string& out, int) const
{
    // PDF syntax has no exponent: a value too large for the fixed format
    // ("1E19") would split into a number and a stray token that ends the
    // enclosing array or dictionary when read back, so it is written as its
    // whole digits.
    if (std::isfinite(value_) && std::fabs(value_) >= PdfNumberGeneralFormFrom) {
        // Beyond what the number reader takes, digits would read back as 0: the
        // nearest number that reads back is written instead.
        const double writable = std::clamp(value_, -LargestReadableNumber, LargestReadableNumber);
        char digits[32];
        const auto result =
            std::to_chars(digits, digits + sizeof digits, writable, std::chars_format::fixed, 0);
        out.append(digits, result.ptr);
        return;
    }
    if (fromInput_) {
        AppendShortestPdfNumber(out, value_);
    } else {
        AppendPdfNumber(out, Store()->NumberDecimals(), value_);
    }
}

// The new text is noted before it is taken over, so that a failure to note
// it leaves the name unchanged.
void TPDFName::SetNameText(std::string text)
{
    NoteHeapBytes(text);
    text_ = std::move(text);
    NoteHeapBytes(text_);
}

// Runs of plain bytes are appended whole.
void TPDFName::AppendTextAt(std::string& out, int) const
{
    out += '/';
    const char* next = text_.data();
    const char* const end = next + text_.size();
    while (next != end) {
        const char* const run = next;
        while (next != end && !NameEscapes[static_cast<unsigned char>(*next)]) {
            ++next;
        }
        out.append(run, next);
        if (next != end) {
            out += '#';
            AppendHexByte(out, static_cast<unsigned char>(*next++));
        }
    }
}

void TPDFString::SetStringBytes(std::string bytes)
{
    NoteHeapBytes(bytes);
    bytes_ = std::move(bytes);
    NoteHeapBytes(bytes_);
}

void TPDFString::AppendTextAt(std::string& out, int) const
{
    if (form_ == FormHex) {
        out += '<';
        for (const char c : bytes_) {
            AppendHexByte(out, static_cast<unsigned char>(c));
        }
        out += '>';
        return;
    }
    out += '(';
    for (const char c : bytes_) {
        if (const char escape = LiteralEscape(static_cast<unsigned char>(c))) {
            out += '\\';
            out += escape;
        } else {
            out += c;
        }
    }
    out += ')';
}

void TPDFIndRef::AppendTextAt(std::string& out, int) const
{
    char text[32]; // two int32 values of at most 11 bytes, and " ", " R"
    char* end = std::to_chars(text, text + 11, number_).ptr;
    *end++ = ' ';
    end = std::to_chars(end, end + 11, generation_).ptr;
    *end++ = ' ';
    *end++ = 'R';
    out.append(text, end);
}

void TPDFIndRef::ShiftReferences(std::int32_t delta)
{
    number_ += delta;
}

TPDFObject* TPDFIndRef::Resolve()
{
    const auto& resolver = Store()->ReferenceResolver;
    return resolver ? resolver(this, number_, generation_) : nullptr;
}

// --- TPDFArray ---

void TPDFArray::Append(TPDFObject* object)
{
    if (spareSlots_ > 0) {
        elements_[elements_.Size() - static_cast<std::size_t>(spareSlots_)] = object;
        --spareSlots_;
    } else {
        elements_.PushBack(Store()->arena_, object);
    }
}

std::int32_t TPDFArray::ElementCount() const
{
    return static_cast<std::int32_t>(elements_.Size()) - spareSlots_;
}

TPDFObject* TPDFArray::ElementAt(std::int32_t i) const
{
    return i >= 0 && i < ElementCount() ? elements_[static_cast<std::size_t>(i)] : nullptr;
}

void TPDFArray::ReserveElements(std::int32_t n)
{
    if (spareSlots_ < n) {
        elements_.Append(Store()->arena_, static_cast<std::size_t>(n - spareSlots_), nullptr);
        spareSlots_ = n;
    }
}

void TPDFArray::ReplaceWithReference(std::int32_t i, TPDFIndRef* reference)
{
    if (i >= 0 && i < ElementCount()) {
        elements_[static_cast<std::size_t>(i)] = reference;
    }
}

// Elements are separated by spaces; a line feed follows the element that
// takes the current line past 80 bytes.
void TPDFArray::AppendTextAt(std::string& out, int depth) const
{
    CheckDepth(depth);
    std::size_t lineStart = out.size();
    out += "[ ";
    const auto count = static_cast<std::size_t>(ElementCount());
    for (std::size_t i = 0; i < count; ++i) {
        if (elements_[i]) {
            elements_[i]->AppendTextAt(out, depth + 1);
        }
        if (out.back() != '\n') {
            out += ' ';
        }
        if (out.size() - lineStart > 80) {
            out += '\n';
            lineStart = out.size();
        }
    }
    out += ']';
}

void TPDFArray::ShiftReferences(std::int32_t delta)
{
    const auto count = static_cast<std::size_t>(ElementCount());
    for (std::size_t i = 0; i < count; ++i) {
        if (elements_[i]) {
            elements_[i]->ShiftReferences(delta);
        }
    }
}

bool TPDFArray::HoldsDirectly(const TPDFObject* object) const
{
    const auto* used = elements_.begin() + ElementCount();
    return std::find(elements_.begin(), used, object) != used;
}

// --- TPDFDictionary ---

void TPDFDictionary::SetEntry(TPDFName* key, TPDFObject* value)
{
    const std::int32_t index = IndexOfKey(key->NameText());
    if (index >= 0) {
        entries_[static_cast<std::size_t>(index)] = {key, value};
    } else {
        entries_.PushBack(Store()->arena_, {key, value});
    }
}

void TPDFDictionary::SetValue(std::string_view text, TPDFObject* value)
{
    if (value != this) {
        SetEntry(Store()->SharedName(text), value);
    }
}

std::int32_t TPDFDictionary::IndexOfKey(std::string_view text) const
{
    for (std::size_t i = 0; i < entries_.Size(); ++i) {
        if (entries_[i].Key && entries_[i].Key->NameText() == text) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

TPDFObject* TPDFDictionary::GetValue(std::string_view text, bool resolve) const
{
    const std::int32_t index = IndexOfKey(text);
    if (index < 0) {
        return nullptr;
    }
    TPDFObject* value = entries_[static_cast<std::size_t>(index)].Value;
    if (resolve) {
        if (auto* reference = PDFCast<TPDFIndRef>(value)) {
            return reference->Resolve();
        }
    }
    return value;
}

void TPDFDictionary::RemoveEntry(std::string_view text)
{
    const std::int32_t index = IndexOfKey(text);
    if (index >= 0) {
        entries_.Erase(static_cast<std::size_t>(index));
    }
}

void TPDFDictionary::ClearEntries()
{
    entries_.Clear();
}

void TPDFDictionary::AssignEntries(std::span<const TPDFDictEntry> entries)
{
    entries_.AssignExact(Store()->arena_, entries.data(), entries.size());
}

TPDFDictEntry TPDFDictionary::EntryAt(std::int32_t i) const
{
    if (i < 0 || i >= EntryCount()) {
        return {nullptr, nullptr};
    }
    return entries_[static_cast<std::size_t>(i)];
}

void TPDFDictionary::CopyEntriesFrom(const TPDFDictionary* other)
{
    if (!other || other == this) {
        return;
    }
    if (other->Store() == Store()) {
        entries_.Assign(Store()->arena_, other->entries_);
        return;
    }
    const ParsedObject parsed = Store()->ParseObject(other->WriteText());
    if (const auto* copy = PDFCast<TPDFDictionary>(parsed.Object)) {
        entries_.Assign(Store()->arena_, copy->entries_);
    }
}

std::string TPDFDictionary::TypeName() const
{
    const auto* name = PDFCast<TPDFName>(GetValue("Type", false));
    return name ? name->NameText() : std::string();
}

std::int32_t TPDFDictionary::GetInteger(std::string_view text, std::int32_t fallback) const
{
    const auto* number = PDFCast<TPDFNumeric>(GetValue(text, true));
    return number ? number->IntegerValue() : fallback;
}

// An entry that cannot be written is replaced by a comment line, so that one
// bad value does not cost the whole dictionary.
void TPDFDictionary::AppendTextAt(std::string& out, int depth) const
{
    CheckDepth(depth);
    out += "<<\n";
    for (const TPDFDictEntry& entry : entries_) {
        const std::size_t entryStart = out.size();
        try {
            AppendEntryText(out, entry, depth);
        } catch (const std::exception&) {
            out.resize(entryStart);
            out += "% bug \n";
        }
    }
    out += ">>\n";
}

void TPDFDictionary::AppendEntryText(std::string& out, const TPDFDictEntry& entry, int depth) const
{
    if (entry.Key) {
        entry.Key->AppendTextAt(out, depth + 1);
    }
    out += ' ';
    if (entry.Value) {
        entry.Value->AppendTextAt(out, depth + 1);
    }
    if (out.back() != '\n') {
        out += '\n';
    }
}

void TPDFDictionary::ShiftReferences(std::int32_t delta)
{
    for (const TPDFDictEntry& entry : entries_) {
        if (entry.Value) {
            entry.Value->ShiftReferences(delta);
        }
    }
}

bool TPDFDictionary::HoldsDirectly(const TPDFObject* object) const
{
    for (const TPDFDictEntry& entry : entries_) {
        if (entry.Key == object || entry.Value == object) {
            return true;
        }
    }
    return false;
}

// --- TPDFStream ---

void TPDFStream::SetData(std::string bytes)
{
    data_ = std::move(bytes);
    view_ = data_;
    SetLength(data_.size());
}

void TPDFStream::SetDataView(std::string_view bytes)
{
    std::string().swap(data_);
    view_ = bytes;
    SetLength(view_.size());
}

void TPDFStream::SetLength(std::size_t size)
{
    const auto value = static_cast<double>(size);
    if (auto* length = PDFCast<TPDFNumeric>(dict_->GetValue("Length", false))) {
        length->SetNumberValue(value);
    } else {
        dict_->SetValue("Length", Store()->NewNumber(value));
    }
}

void TPDFStream::SetContent(std::string bytes)
{
    SetData(std::move(bytes));
    dict_->RemoveEntry("Filter");
}

void TPDFStream::ReplaceDictionary(TPDFDictionary* dictionary)
{
    if (!dictionary || dictionary == dict_) {
        return;
    }
    TPDFDictionary* old = dict_;
    dict_ = dictionary;
    Store()->DeleteObject(old);
}

void TPDFStream::AppendTextAt(std::string& out, int depth) const
{
    CheckDepth(depth);
    dict_->AppendTextAt(out, depth + 1);
    out += "stream\n";
    out += view_;
    out += "\nendstream";
}

// A stream still held by a container stays, and so does its dictionary. The
// stream goes first: the store keeps any dictionary that a stream uses.
void TPDFStream::Release()
{
    TPDFStructure* store = Store();
    if (store->IsHeldDirectly(this)) {
        return;
    }
    TPDFDictionary* dictionary = dict_;
    store->DeleteObject(this);
    store->DeleteObject(dictionary);
}

void TPDFStream::ShiftReferences(std::int32_t delta)
{
    dict_->ShiftReferences(delta);
}

bool TPDFStream::HoldsDirectly(const TPDFObject* object) const
{
    return dict_->HoldsDirectly(object);
}
