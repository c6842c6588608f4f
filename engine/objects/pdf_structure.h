#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/objects/name_table.h"
#include "engine/objects/object_arena.h"
#include "engine/objects/object_list.h"
#include "engine/objects/pdf_object.h"

// Number and generation of an indirect object.
struct TPDFObjectId
{
    std::int32_t Number = 0;
    std::int32_t Generation = 0;
};

// The first PDF value of a text and the bytes it took, leading whitespace
// and comments included.
struct ParsedObject
{
    TPDFObject* Object;
    std::size_t Consumed;
};

// The object store: creates every PDF object of a document, owns it and
// frees it, one at a time through DeleteObject or all at once on Reset and
// destruction.
class TPDFStructure
{
public:
    // Key names that are represented once per store (see SharedName).
    static constexpr std::string_view CommonNames =
        "[MediaBox][Length][CropBox][Type][Subtype][Name][Pages][Page][Parent][Font][Contents]"
        "[BaseFont][PDF][Text][ImageB][ImageC][ImageI][Resources][ProcSet][ExtGState][Type1]"
        "[TrueType][WinAnsiEncoding][Filter][FlateDecode][Annot][URI][Goto][XYZ][iSQP][DuzarAZA]";

    // Resolves (reference, number, generation) to an object, or nullptr.
    std::function<TPDFObject*(TPDFIndRef*, std::int32_t, std::int32_t)> ReferenceResolver;
    // Makes object an indirect object of the document and reports its numbers.
    std::function<TPDFObjectId(TPDFObject*)> NumberAssigner;

    TPDFStructure();
    ~TPDFStructure();
    TPDFStructure(const TPDFStructure&) = delete;
    TPDFStructure& operator=(const TPDFStructure&) = delete;

    // Frees every object and empties the store.
    void Reset();
    // Makes sure at least n unused member slots follow the used ones.
    void EnsureFreeSlots(std::int32_t n);
    // Frees object unless it is a shared name, a stream with an Attachment
    // (the attached object points back at it), is held by a member of this
    // store (see IsHeldDirectly), or is not a member of this store.
    void DeleteObject(TPDFObject* object);
    // True when some member holds object directly (HoldsDirectly) or uses it
    // as its stream dictionary.
    bool IsHeldDirectly(const TPDFObject* object) const;
    // Frees root and every object it holds, through containers and stream
    // dictionaries, except shared names: what a parse of one indirect object
    // made, given up at once when that object is to be parsed again when next
    // needed. The freed objects leave the member list; the others keep their
    // order. Frees nothing and returns false when one of them is a stream with
    // an Attachment or is not a member of this store. Cheap when the objects
    // are among the last members made.
    bool FreeObjectTree(TPDFObject* root);
    // The first name member with this text, shared or not, or nullptr.
    TPDFName* FindNameObject(std::string_view text) const;
    // A shared name for text: the store's single object for a common name,
    // otherwise a new one.
    TPDFName* SharedName(std::string_view text);
    static bool IsCommonName(std::string_view text);
    // The store's one shared name for a dictionary key with this text, as the
    // parser uses for the keys it reads: the dictionaries of a document use a
    // few dozen distinct keys, so one object per text instead of one per
    // entry.
    TPDFName* KeyName(std::string_view text);

    // Decimals written for numbers (4).
    std::int32_t NumberDecimals() const { return numberDecimals_; }
    // Number of objects in the store, and the i-th in creation order.
    std::int32_t MemberCount() const;
    TPDFObject* MemberAt(std::int32_t i) const;
    // Unused slots at the end of the member list.
    std::int32_t FreeSlots() const { return freeSlots_; }

    TPDFNull* NewNull();
    TPDFBoolean* NewBoolean(bool value);
    TPDFNumeric* NewNumber(double value);
    // A number as read from a file, written back with its value kept.
    TPDFNumeric* NewInputNumber(double value);
    // A name that is not shared.
    TPDFName* NewName(std::string_view text);
    TPDFString* NewString(std::string bytes, TPDFStringForm form);
    TPDFIndRef* NewReference(std::int32_t number, std::int32_t generation);
    TPDFDictionary* NewDictionary();
    TPDFArray* NewArray();
    // A stream with its own new dictionary and data set by SetContent.
    TPDFStream* NewStream(std::string data);
    // A stream with dictionary (of this store, held by nothing else) as its
    // dictionary and data set by SetData.
    TPDFStream* NewStreamOver(TPDFDictionary* dictionary, std::string data);
    // The same over data the stream refers to (see TPDFStream::SetDataView).
    TPDFStream* NewStreamOverView(TPDFDictionary* dictionary, std::string_view data);
    TPDFArray* NewArrayOf(const std::vector<TPDFObject*>& objects);
    TPDFArray* NewIntegerArray(const std::vector<std::int32_t>& values);
    TPDFArray* NewRealArray(const std::vector<double>& values);

    // Parses the first PDF value of text into this store. Never fails: what
    // cannot be read becomes a null object (with Consumed 0 on an error).
    ParsedObject ParseObject(std::string_view text);

private:
    // Containers keep their entry lists in the store's arena; objects note
    // themselves in heapOwners_.
    friend class TPDFObject;
    friend class TPDFArray;
    friend class TPDFDictionary;

    static constexpr std::int32_t GrowthSlots = 1000;
    static constexpr std::int32_t LowSlots = 100;

    template <class T, class... Args>
    T* Make(Args&&... args);
    void AddToStore(TPDFObject* object);
    void Destroy(TPDFObject* object);
    // Gives back an object's entry list and storage and runs its destructor
    // when it holds heap memory; its member places are the caller's business.
    void Reclaim(TPDFObject* object);
    // Puts every object FreeObjectTree would free into collected_, each once
    // and marked collected; false, with nothing marked, when one of them may
    // not be freed.
    bool CollectTree(TPDFObject* root);
    // The place in list from which on `count` items are marked collected;
    // npos when fewer are.
    static std::size_t PlaceOfLastCollected(const TPDFObjectList& list, std::size_t count);
    void RunDestructor(TPDFObject* object);
    void FreeAll();

    // Every member in creation order, with room reserved for freeSlots_ more.
    TPDFObjectList members_;
    std::int32_t freeSlots_ = 0;
    std::int32_t numberDecimals_ = 4;
    TPDFObjectArena arena_;
    // The members whose destructor must run: those holding heap memory.
    TPDFObjectList heapOwners_;
    // The shared object of each common name once SharedName has settled it.
    std::vector<TPDFName*> sharedCommonNames_;
    // The names KeyName has handed out.
    TPDFNameTable keyNames_;
    // Scratch lists of FreeObjectTree, kept for its next call.
    std::vector<TPDFObject*> collected_;
    std::vector<TPDFObject*> pending_;
};
