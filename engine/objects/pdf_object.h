#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/objects/arena_list.h"

class TPDFStructure;
class TPDFDictionary;
class TPDFIndRef;
class TPDFName;
struct TPDFObjectStream;

// The concrete class of a PDF object; lets callers branch without dynamic_cast.
enum class TPDFKind : std::uint8_t
{
    Null,
    Boolean,
    Numeric,
    Name,
    String,
    Array,
    Dictionary,
    Stream,
    IndRef,
};

// How a string object is written: in parentheses or as hexadecimal digits.
enum TPDFStringForm : std::uint8_t
{
    FormLiteral = 0,
    FormHex = 1,
};

// Raised while writing an object whose nesting is deeper than
// TPDFObject::MaxTextDepth, which is how a container that (directly or
// through others) contains itself is stopped before it exhausts the stack.
class EPDFNestingTooDeep : public std::runtime_error
{
public:
    EPDFNestingTooDeep() : std::runtime_error("PDF object nesting too deep") {}
};

// Base of every PDF value. Objects are created only through the factories of
// a TPDFStructure, which owns them and frees them in bulk; they point at each
// other without owning anything. Most objects hold plain values and arena
// storage only and need no destructor call; a name, string or stream whose
// bytes live on the heap is noted with its store, which destroys just those.
// Derived classes declare their small fields first: those take the padding at
// the end of this class instead of making the object a granule larger.
class TPDFObject
{
public:
    // Deepest container nesting WriteText follows before it raises
    // EPDFNestingTooDeep.
    static constexpr int MaxTextDepth = 1000;

    TPDFObject(const TPDFObject&) = delete;
    TPDFObject& operator=(const TPDFObject&) = delete;

    TPDFKind Kind() const { return kind_; }
    bool Is(TPDFKind kind) const { return kind_ == kind; }
    // This object as T when it is one, otherwise nullptr.
    template <class T>
    T* As()
    {
        return kind_ == T::StaticKind ? static_cast<T*>(this) : nullptr;
    }
    template <class T>
    const T* As() const
    {
        return kind_ == T::StaticKind ? static_cast<const T*>(this) : nullptr;
    }

    TPDFStructure* Store() const { return store_; }

    // Indirect-object numbers recorded by the loader; informational only.
    bool IsIndirect() const { return isIndirect_; }
    std::int32_t ObjectNumber() const { return objectNumber_; }
    std::int32_t Generation() const { return generation_; }
    void MarkIndirect(std::int32_t number, std::int32_t generation);

    // The PDF text form of this object.
    std::string WriteText() const;
    // Appends the text form to out; the writer's path, which avoids one string
    // per object.
    void AppendText(std::string& out) const { AppendTextAt(out, 0); }
    // Appends the text form at container depth `depth` (0 for a top-level
    // object); containers call it on their children with depth + 1.
    virtual void AppendTextAt(std::string& out, int depth) const = 0;

    // Removes this object from its store when nothing there holds it; may
    // destroy the object, so do not use it afterwards.
    virtual void Release();
    // Adds delta to the object number of every reference inside this object.
    virtual void ShiftReferences(std::int32_t delta);
    // True when object is one of this container's keys, values or elements.
    virtual bool HoldsDirectly(const TPDFObject* object) const;

protected:
    TPDFObject(TPDFStructure* store, TPDFKind kind) : store_(store), kind_(kind) {}
    ~TPDFObject() = default;
    friend class TPDFStructure;
    // Makes the store run this object's destructor when bytes hold heap
    // memory; bytes is a member of this object, or a value about to become one
    // (noted first, so that a failure to note leaves the object unchanged).
    void NoteHeapBytes(const std::string& bytes);
    // Makes the store run this object's destructor in any case.
    void NoteHeapOwner();

private:
    TPDFStructure* store_;
    std::int32_t objectNumber_ = 0;
    std::int32_t generation_ = 0;
    TPDFKind kind_;
    bool isIndirect_ = false;
    bool ownsHeap_ = false;  // noted with the store for its destructor
    bool collected_ = false; // taken up by the store's FreeObjectTree
};

// object as T, or nullptr when object is nullptr or of another class.
template <class T>
T* PDFCast(TPDFObject* object)
{
    return object ? object->As<T>() : nullptr;
}
template <class T>
const T* PDFCast(const TPDFObject* object)
{
    return object ? object->As<T>() : nullptr;
}

class TPDFNull final : public TPDFObject
{
public:
    static constexpr TPDFKind StaticKind = TPDFKind::Null;
    void AppendTextAt(std::string& out, int depth) const override;

private:
    explicit TPDFNull(TPDFStructure* store) : TPDFObject(store, StaticKind) {}
    friend class TPDFStructure;
};

class TPDFBoolean final : public TPDFObject
{
public:
    static constexpr TPDFKind StaticKind = TPDFKind::Boolean;
    bool BoolValue() const { return value_; }
    void SetBoolValue(bool value) { value_ = value; }
    void AppendTextAt(std::string& out, int depth) const override;

private:
    TPDFBoolean(TPDFStructure* store, bool value) : TPDFObject(store, StaticKind), value_(value) {}
    friend class TPDFStructure;
    bool value_;
};

class TPDFNumeric final : public TPDFObject
{
public:
    static constexpr TPDFKind StaticKind = TPDFKind::Numeric;
    double NumberValue() const { return value_; }
    // A value set here is the engine's own and is written with the store's
    // decimals.
    void SetNumberValue(double value)
    {
        value_ = value;
        fromInput_ = false;
    }
    // The value rounded to the nearest integer, ties to even; values outside
    // the 32-bit range saturate, NaN gives 0.
    std::int32_t IntegerValue() const { return RoundToInteger(value_); }
    // value rounded as IntegerValue rounds a number's value.
    static std::int32_t RoundToInteger(double value);
    void AppendTextAt(std::string& out, int depth) const override;

private:
    TPDFNumeric(TPDFStructure* store, double value, bool fromInput)
        : TPDFObject(store, StaticKind), fromInput_(fromInput), value_(value)
    {
    }
    friend class TPDFStructure;
    // Read from a file: written back as the shortest text with the same value,
    // so that content keeps its geometry however many decimals it was given.
    // Ahead of the value, so that it fits the base's padding.
    bool fromInput_;
    double value_;
};

class TPDFName final : public TPDFObject
{
public:
    static constexpr TPDFKind StaticKind = TPDFKind::Name;
    // The name's bytes without the slash, escapes decoded.
    const std::string& NameText() const { return text_; }
    void SetNameText(std::string text);
    // A shared name is used as a key by several dictionaries and is never
    // deleted on its own.
    bool Shared() const { return shared_; }
    void SetShared(bool shared) { shared_ = shared; }
    void AppendTextAt(std::string& out, int depth) const override;

private:
    TPDFName(TPDFStructure* store, std::string_view text)
        : TPDFObject(store, StaticKind), text_(text)
    {
        NoteHeapBytes(text_);
    }
    friend class TPDFStructure;
    bool shared_ = false;
    std::string text_;
};

class TPDFString final : public TPDFObject
{
public:
    static constexpr TPDFKind StaticKind = TPDFKind::String;
    const std::string& StringBytes() const { return bytes_; }
    void SetStringBytes(std::string bytes);
    TPDFStringForm StringForm() const { return form_; }
    void SetStringForm(TPDFStringForm form) { form_ = form; }
    void AppendTextAt(std::string& out, int depth) const override;

private:
    TPDFString(TPDFStructure* store, std::string bytes, TPDFStringForm form)
        : TPDFObject(store, StaticKind), form_(form), bytes_(std::move(bytes))
    {
        NoteHeapBytes(bytes_);
    }
    friend class TPDFStructure;
    TPDFStringForm form_;
    std::string bytes_;
};

class TPDFArray final : public TPDFObject
{
public:
    static constexpr TPDFKind StaticKind = TPDFKind::Array;
    // Adds object at the end, filling a reserved slot when there is one.
    void Append(TPDFObject* object);
    std::int32_t ElementCount() const;
    // Element i, or nullptr when i is out of range.
    TPDFObject* ElementAt(std::int32_t i) const;
    // Makes sure at least n slots are reserved past the last element.
    void ReserveElements(std::int32_t n);
    std::int32_t SpareSlots() const { return spareSlots_; }
    // Puts reference in place of element i (0 <= i < ElementCount); the old
    // element stays in the store.
    void ReplaceWithReference(std::int32_t i, TPDFIndRef* reference);

    void AppendTextAt(std::string& out, int depth) const override;
    void ShiftReferences(std::int32_t delta) override;
    bool HoldsDirectly(const TPDFObject* object) const override;

private:
    explicit TPDFArray(TPDFStructure* store) : TPDFObject(store, StaticKind) {}
    friend class TPDFStructure;
    std::int32_t spareSlots_ = 0;
    TPDFArenaList<TPDFObject*> elements_; // used slots, then spareSlots_ nullptrs
};

// One dictionary entry; both are nullptr for an index out of range.
struct TPDFDictEntry
{
    TPDFName* Key;
    TPDFObject* Value;
};

class TPDFDictionary final : public TPDFObject
{
public:
    static constexpr TPDFKind StaticKind = TPDFKind::Dictionary;
    // Replaces the key and value of the entry with key's text in place, or
    // appends the pair. Replaced objects stay in the store.
    void SetEntry(TPDFName* key, TPDFObject* value);
    // SetEntry with the store's shared name for text; ignored when value is
    // this dictionary itself.
    void SetValue(std::string_view text, TPDFObject* value);
    std::int32_t IndexOfKey(std::string_view text) const;
    // The value for text or nullptr; with resolve, a reference value is
    // replaced by what it resolves to (one level).
    TPDFObject* GetValue(std::string_view text, bool resolve) const;
    // Removes the entry; its key and value objects stay in the store.
    void RemoveEntry(std::string_view text);
    void ClearEntries();
    // Makes the entries exactly these, in order, in a list of their size; the
    // keys' texts must differ from each other.
    void AssignEntries(std::span<const TPDFDictEntry> entries);
    std::int32_t EntryCount() const { return static_cast<std::int32_t>(entries_.Size()); }
    TPDFDictEntry EntryAt(std::int32_t i) const;
    // Takes over other's entries: the same key and value objects when other
    // is of this store, otherwise a parse of other's text in this store.
    void CopyEntriesFrom(const TPDFDictionary* other);
    // The text of the "Type" value when it is a name (not resolved), else "".
    std::string TypeName() const;
    // The integer value for text, resolving a reference; fallback when the
    // value is missing or not a number.
    std::int32_t GetInteger(std::string_view text, std::int32_t fallback) const;

    void AppendTextAt(std::string& out, int depth) const override;
    void ShiftReferences(std::int32_t delta) override;
    bool HoldsDirectly(const TPDFObject* object) const override;

private:
    explicit TPDFDictionary(TPDFStructure* store) : TPDFObject(store, StaticKind) {}
    friend class TPDFStructure;
    void AppendEntryText(std::string& out, const TPDFDictEntry& entry, int depth) const;
    TPDFArenaList<TPDFDictEntry> entries_;
};

class TPDFStream final : public TPDFObject
{
public:
    static constexpr TPDFKind StaticKind = TPDFKind::Stream;
    TPDFDictionary* StreamDict() const { return dict_; }
    // The bytes between "stream" and "endstream", still encoded.
    std::string_view StreamData() const { return view_; }
    // Sets the data and keeps the dictionary's "Length" equal to its size.
    void SetData(std::string bytes);
    // SetData for bytes the stream refers to instead of holding: they must
    // outlive it (the document's file bytes, which stay until the store is
    // reset). In large files stream data are most of the bytes, and a copy
    // would double the memory a lock needs.
    void SetDataView(std::string_view bytes);
    // Sets the dictionary's "Length" to size as SetData does, leaving the data
    // alone (for data written from elsewhere, such as its encrypted form).
    void SetLength(std::size_t size);
    // SetData for unencoded data the engine made itself: also drops "Filter".
    void SetContent(std::string bytes);
    // Deletes the current dictionary from the store and uses dictionary.
    void ReplaceDictionary(TPDFDictionary* dictionary);
    // The data after the stream's filters (defined with the stream filters).
    std::string DecodedData() const;
    // The decoded object stream cached on this stream; not owned. The store
    // does not delete a stream while it has one.
    TPDFObjectStream* Attachment() const { return attachment_; }
    void SetAttachment(TPDFObjectStream* attachment) { attachment_ = attachment; }

    void AppendTextAt(std::string& out, int depth) const override;
    void Release() override;
    void ShiftReferences(std::int32_t delta) override;
    bool HoldsDirectly(const TPDFObject* object) const override;

private:
    TPDFStream(TPDFStructure* store, TPDFDictionary* dict)
        : TPDFObject(store, StaticKind), dict_(dict)
    {
        NoteHeapOwner();
    }
    friend class TPDFStructure;
    TPDFDictionary* dict_;
    std::string data_;
    std::string_view view_;
    TPDFObjectStream* attachment_ = nullptr;
};

class TPDFIndRef final : public TPDFObject
{
public:
    static constexpr TPDFKind StaticKind = TPDFKind::IndRef;
    std::int32_t RefNumber() const { return number_; }
    void SetRefNumber(std::int32_t number) { number_ = number; }
    std::int32_t RefGeneration() const { return generation_; }
    void SetRefGeneration(std::int32_t generation) { generation_ = generation; }
    // The referenced object through the store's ReferenceResolver, or nullptr.
    TPDFObject* Resolve();

    void AppendTextAt(std::string& out, int depth) const override;
    void ShiftReferences(std::int32_t delta) override;

private:
    TPDFIndRef(TPDFStructure* store, std::int32_t number, std::int32_t generation)
        : TPDFObject(store, StaticKind), number_(number), generation_(generation)
    {
    }
    friend class TPDFStructure;
    std::int32_t number_;
    std::int32_t generation_;
};
