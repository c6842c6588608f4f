#include "engine/objects/pdf_structure.h"

#include <algorithm>
#include <array>
#include <new>
#include <type_traits>
#include <utility>

namespace {

// The names of CommonNames, in order; their positions index the store's
// cache of shared common names.
constexpr std::array<std::string_view, 31> CommonNameList = {"MediaBox",
                                                             "Length",
                                                             "CropBox",
                                                             "Type",
                                                             "Subtype",
                                                             "Name",
                                                             "Pages",
                                                             "Page",
                                                             "Parent",
                                                             "Font",
                                                             "Contents",
                                                             "BaseFont",
                                                             "PDF",
                                                             "Text",
                                                             "ImageB",
                                                             "ImageC",
                                                             "ImageI",
                                                             "Resources",
                                                             "ProcSet",
                                                             "ExtGState",
                                                             "Type1",
                                                             "TrueType",
                                                             "WinAnsiEncoding",
                                                             "Filter",
                                                             "FlateDecode",
                                                             "Annot",
                                                             "URI",
                                                             "Goto",
                                                             "XYZ",
                                                             "iSQP",
                                                             "DuzarAZA"};

int CommonNameIndex(std::string_view text)
{
    for (std::size_t i = 0; i < CommonNameList.size(); ++i) {
        if (CommonNameList[i] == text) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::size_t ObjectSize(TPDFKind kind)
{
    switch (kind) {
    case TPDFKind::Null:
        return sizeof(TPDFNull);
    case TPDFKind::Boolean:
        return sizeof(TPDFBoolean);
    case TPDFKind::Numeric:
        return sizeof(TPDFNumeric);
    case TPDFKind::Name:
        return sizeof(TPDFName);
    case TPDFKind::String:
        return sizeof(TPDFString);
    case TPDFKind::Array:
        return sizeof(TPDFArray);
    case TPDFKind::Dictionary:
        return sizeof(TPDFDictionary);
    case TPDFKind::Stream:
        return sizeof(TPDFStream);
    case TPDFKind::IndRef:
        return sizeof(TPDFIndRef);
    }
    return 0;
}

} // namespace

TPDFStructure::TPDFStructure() : sharedCommonNames_(CommonNameList.size(), nullptr)
{
}

TPDFStructure::~TPDFStructure()
{
    FreeAll();
}

// Make has reserved the room: a constructed object always gets its slot.
void TPDFStructure::AddToStore(TPDFObject* object)
{
    members_.PushBack(object);
    --freeSlots_;
}

template <class T, class... Args>
T* TPDFStructure::Make(Args&&... args)
{
    static_assert(sizeof(T) <= TPDFObjectArena::MaxObjectSize);
    // Room in Members first, so that a constructed object always gets a slot.
    if (freeSlots_ < LowSlots) {
        EnsureFreeSlots(GrowthSlots);
    }
    void* storage = arena_.Allocate(sizeof(T));
    T* object;
    try {
        object = new (storage) T(this, std::forward<Args>(args)...);
    } catch (...) {
        arena_.Recycle(storage, sizeof(T));
        throw;
    }
    AddToStore(object);
    return object;
}

void TPDFStructure::EnsureFreeSlots(std::int32_t n)
{
    if (freeSlots_ < n) {
        members_.Reserve(static_cast<std::size_t>(n));
        freeSlots_ = n;
    }
}

std::int32_t TPDFStructure::MemberCount() const
{
    return static_cast<std::int32_t>(members_.Size());
}

TPDFObject* TPDFStructure::MemberAt(std::int32_t i) const
{
    return i >= 0 && i < MemberCount() ? members_[static_cast<std::size_t>(i)] : nullptr;
}

// Frees one object early: its entry list and its own storage go back to the
// arena for reuse.
void TPDFStructure::Destroy(TPDFObject* object)
{
    if (object->ownsHeap_) {
        std::size_t owner = heapOwners_.Size() - 1;
        while (heapOwners_[owner] != object) {
            --owner;
        }
        heapOwners_.EraseAt(owner);
    }
    Reclaim(object);
}

void TPDFStructure::Reclaim(TPDFObject* object)
{
    const std::size_t size = ObjectSize(object->Kind());
    if (auto* array = object->As<TPDFArray>()) {
        array->elements_.Free(arena_);
    } else if (auto* dictionary = object->As<TPDFDictionary>()) {
        dictionary->entries_.Free(arena_);
    }
    if (object->ownsHeap_) {
        RunDestructor(object);
    }
    arena_.Recycle(object, size);
}

// Only objects holding heap memory need their destructor; the others hold
// plain values and arena storage, which the arena frees in bulk.
void TPDFStructure::RunDestructor(TPDFObject* object)
{
    static_assert(std::is_trivially_destructible_v<TPDFNull> &&
                  std::is_trivially_destructible_v<TPDFBoolean> &&
                  std::is_trivially_destructible_v<TPDFNumeric> &&
                  std::is_trivially_destructible_v<TPDFArray> &&
                  std::is_trivially_destructible_v<TPDFDictionary> &&
                  std::is_trivially_destructible_v<TPDFIndRef>);
    switch (object->Kind()) {
    case TPDFKind::Name:
        static_cast<TPDFName*>(object)->~TPDFName();
        break;
    case TPDFKind::String:
        static_cast<TPDFString*>(object)->~TPDFString();
        break;
    case TPDFKind::Stream:
        static_cast<TPDFStream*>(object)->~TPDFStream();
        break;
    default:
        break;
    }
}

void TPDFStructure::FreeAll()
{
    for (std::size_t i = 0; i < heapOwners_.Size(); ++i) {
        RunDestructor(heapOwners_[i]);
    }
    heapOwners_.Clear();
}

void TPDFStructure::Reset()
{
    numberDecimals_ = 4;
    FreeAll();
    members_.Clear();
    freeSlots_ = 0;
    arena_.ReleaseAll();
    sharedCommonNames_.assign(CommonNameList.size(), nullptr);
    keyNames_.Clear();
}

bool TPDFStructure::IsHeldDirectly(const TPDFObject* object) const
{
    const auto used = static_cast<std::size_t>(MemberCount());
    for (std::size_t i = 0; i < used; ++i) {
        const TPDFObject* member = members_[i];
        if (member->HoldsDirectly(object)) {
            return true;
        }
        const auto* stream = member->As<TPDFStream>();
        if (stream && stream->StreamDict() == object) {
            return true;
        }
    }
    return false;
}

void TPDFStructure::DeleteObject(TPDFObject* object)
{
    std::size_t index = static_cast<std::size_t>(MemberCount());
    do {
        if (index == 0) {
            return;
        }
        --index;
    } while (members_[index] != object);
    const auto* name = object->As<TPDFName>();
    const auto* stream = object->As<TPDFStream>();
    if ((name && name->Shared()) || (stream && stream->Attachment()) || IsHeldDirectly(object)) {
        return;
    }
    Destroy(object);
    members_.EraseAt(index);
    ++freeSlots_;
}

bool TPDFStructure::CollectTree(TPDFObject* root)
{
    collected_.clear();
    pending_.assign(1, root);
    while (!pending_.empty()) {
        TPDFObject* object = pending_.back();
        pending_.pop_back();
        const auto* name = PDFCast<TPDFName>(object);
        if (!object || object->collected_ || (name && name->Shared())) {
            continue;
        }
        const auto* stream = object->As<TPDFStream>();
        if (object->Store() != this || (stream && stream->Attachment())) {
            for (TPDFObject* taken : collected_) {
                taken->collected_ = false;
            }
            collected_.clear();
            return false;
        }
        object->collected_ = true;
        collected_.push_back(object);
        if (stream) {
            pending_.push_back(stream->StreamDict());
        } else if (const auto* array = object->As<TPDFArray>()) {
            for (std::int32_t i = 0; i < array->ElementCount(); ++i) {
                pending_.push_back(array->ElementAt(i));
            }
        } else if (const auto* dictionary = object->As<TPDFDictionary>()) {
            for (const TPDFDictEntry& entry : dictionary->entries_) {
                pending_.push_back(entry.Key);
                pending_.push_back(entry.Value);
            }
        }
    }
    return true;
}

// Searching from the end, so that the members a parse made last are found at
// once.
std::size_t TPDFStructure::PlaceOfLastCollected(const TPDFObjectList& list, std::size_t count)
{
    std::size_t place = list.Size();
    while (count > 0 && place > 0) {
        --place;
        if (list[place]->collected_) {
            --count;
        }
    }
    return count == 0 ? place : std::string_view::npos;
}

bool TPDFStructure::FreeObjectTree(TPDFObject* root)
{
    if (!CollectTree(root)) {
        return false;
    }
    const auto heapCount = static_cast<std::size_t>(
        std::count_if(collected_.begin(), collected_.end(),
                      [](const TPDFObject* object) { return object->ownsHeap_; }));
    const std::size_t firstMember = PlaceOfLastCollected(members_, collected_.size());
    const std::size_t firstOwner = PlaceOfLastCollected(heapOwners_, heapCount);
    if (collected_.empty() || firstMember == std::string_view::npos ||
        firstOwner == std::string_view::npos) {
        for (TPDFObject* object : collected_) {
            object->collected_ = false;
        }
        return false;
    }
    const auto isCollected = [](const TPDFObject* object) { return object->collected_; };
    members_.RemoveFrom(firstMember, isCollected);
    heapOwners_.RemoveFrom(firstOwner, isCollected);
    freeSlots_ += static_cast<std::int32_t>(collected_.size());
    for (TPDFObject* object : collected_) {
        Reclaim(object);
    }
    collected_.clear();
    return true;
}

TPDFName* TPDFStructure::FindNameObject(std::string_view text) const
{
    const auto used = static_cast<std::size_t>(MemberCount());
    for (std::size_t i = 0; i < used; ++i) {
        auto* name = members_[i]->As<TPDFName>();
        if (name && name->NameText() == text) {
            return name;
        }
    }
    return nullptr;
}

// True when "[" + text + "]" occurs in CommonNames.
bool TPDFStructure::IsCommonName(std::string_view text)
{
    for (std::size_t at = CommonNames.find(text, 1); at != std::string_view::npos;
         at = CommonNames.find(text, at + 1)) {
        const std::size_t end = at + text.size();
        if (CommonNames[at - 1] == '[' && end < CommonNames.size() && CommonNames[end] == ']') {
            return true;
        }
    }
    return false;
}

// A common name is looked up in the store once; the shared object found or
// made then stays a member until Reset (shared names are never deleted), so
// later calls take it from the cache while its text is unchanged.
TPDFName* TPDFStructure::SharedName(std::string_view text)
{
    TPDFName* name = nullptr;
    int cacheIndex = -1;
    if (IsCommonName(text)) {
        cacheIndex = CommonNameIndex(text);
        TPDFName* cached =
            cacheIndex >= 0 ? sharedCommonNames_[static_cast<std::size_t>(cacheIndex)] : nullptr;
        name = cached && cached->NameText() == text ? cached : FindNameObject(text);
    }
    if (!name) {
        name = NewName(text);
    }
    name->SetShared(true);
    if (cacheIndex >= 0) {
        sharedCommonNames_[static_cast<std::size_t>(cacheIndex)] = name;
    }
    return name;
}

// Shared names are never deleted on their own, so every name of the table
// stays a member until Reset, which empties the table too.
TPDFName* TPDFStructure::KeyName(std::string_view text)
{
    if (TPDFName* name = keyNames_.Find(text)) {
        return name;
    }
    TPDFName* name = NewName(text);
    name->SetShared(true);
    keyNames_.Add(name);
    return name;
}

TPDFNull* TPDFStructure::NewNull()
{
    return Make<TPDFNull>();
}

TPDFBoolean* TPDFStructure::NewBoolean(bool value)
{
    return Make<TPDFBoolean>(value);
}

TPDFNumeric* TPDFStructure::NewNumber(double value)
{
    return Make<TPDFNumeric>(value, false);
}

TPDFNumeric* TPDFStructure::NewInputNumber(double value)
{
    return Make<TPDFNumeric>(value, true);
}

TPDFName* TPDFStructure::NewName(std::string_view text)
{
    return Make<TPDFName>(text);
}

TPDFString* TPDFStructure::NewString(std::string bytes, TPDFStringForm form)
{
    return Make<TPDFString>(std::move(bytes), form);
}

TPDFIndRef* TPDFStructure::NewReference(std::int32_t number, std::int32_t generation)
{
    return Make<TPDFIndRef>(number, generation);
}

TPDFDictionary* TPDFStructure::NewDictionary()
{
    return Make<TPDFDictionary>();
}

TPDFArray* TPDFStructure::NewArray()
{
    return Make<TPDFArray>();
}

TPDFStream* TPDFStructure::NewStream(std::string data)
{
    TPDFDictionary* dictionary = NewDictionary();
    TPDFStream* stream = Make<TPDFStream>(dictionary);
    stream->SetContent(std::move(data));
    return stream;
}

TPDFStream* TPDFStructure::NewStreamOver(TPDFDictionary* dictionary, std::string data)
{
    TPDFStream* stream = Make<TPDFStream>(dictionary);
    stream->SetData(std::move(data));
    return stream;
}

TPDFStream* TPDFStructure::NewStreamOverView(TPDFDictionary* dictionary, std::string_view data)
{
    TPDFStream* stream = Make<TPDFStream>(dictionary);
    stream->SetDataView(data);
    return stream;
}

TPDFArray* TPDFStructure::NewArrayOf(const std::vector<TPDFObject*>& objects)
{
    TPDFArray* array = NewArray();
    for (TPDFObject* object : objects) {
        array->Append(object);
    }
    return array;
}

TPDFArray* TPDFStructure::NewIntegerArray(const std::vector<std::int32_t>& values)
{
    TPDFArray* array = NewArray();
    for (const std::int32_t value : values) {
        array->Append(NewNumber(value));
    }
    return array;
}

TPDFArray* TPDFStructure::NewRealArray(const std::vector<double>& values)
{
    TPDFArray* array = NewArray();
    for (const double value : values) {
        array->Append(NewNumber(value));
    }
    return array;
}
