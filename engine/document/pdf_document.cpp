#include "engine/document/pdf_document.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "engine/objects/number_conversions.h"

namespace {

// The number formed by the first and third bytes of a version text ("1.6"
// gives 16); 0 when they do not form one.
std::int32_t VersionValue(std::string_view version)
{
    if (version.size() < 3) {
        return 0;
    }
    const char digits[2] = {version[0], version[2]};
    return TextToIntDef(std::string_view(digits, 2), 0);
}

// Slots added one by one go into blocks as large as all slots before them
// within these bounds, so that blocks stay few and a small document small.
constexpr std::size_t MinSlotBlock = 64;
constexpr std::size_t MaxSlotBlock = 4096;

} // namespace

TPDFDocument::TPDFDocument()
{
    ObjectStore.ReferenceResolver = [this](TPDFIndRef* reference, std::int32_t number,
                                           std::int32_t generation) {
        return ResolveReference(reference, number, generation);
    };
    ObjectStore.NumberAssigner = [this](TPDFObject* object) { return AssignObjectNumber(object); };
    Clear();
}

TPDFDocument::~TPDFDocument() = default;

TPDFIndObj* TPDFDocument::FindObject(std::int32_t objectNumber) const
{
    const auto found = std::lower_bound(
        slotIndex_.begin(), slotIndex_.end(), objectNumber,
        [](const IndexEntry& entry, std::int32_t number) { return entry.ObjectNumber < number; });
    if (found == slotIndex_.end() || found->ObjectNumber != objectNumber) {
        return nullptr;
    }
    return Slots[static_cast<std::size_t>(found->Position)];
}

TPDFObject* TPDFDocument::ResolveReference(TPDFIndRef*, std::int32_t objectNumber, std::int32_t)
{
    TPDFIndObj* slot = FindObject(objectNumber);
    return slot ? slot->FetchObject() : nullptr;
}

// Numbers below the highest are never reused, so a number that any part of
// the document (or a copy written earlier) knew keeps its meaning.
TPDFIndObj* TPDFDocument::CreateIndirectSlot(TPDFObject* object)
{
    auto* size = PDFCast<TPDFNumeric>(Trailer->GetValue("Size", false));
    if (!size) {
        size = ObjectStore.NewNumber(1);
        Trailer->SetValue("Size", size);
    }
    std::int32_t highest = 0;
    for (const auto& slot : Slots) {
        highest = std::max(highest, slot->ObjectNumber);
    }
    if (highest == std::numeric_limits<std::int32_t>::max()) {
        throw EPDFNoObjectNumberLeft();
    }
    const std::int32_t number = highest + 1;
    TPDFIndObj* slot = AddSlot(number, 0);
    slot->Object = object;
    slot->Loaded = true;
    slot->Plain = true;
    if (object) {
        object->MarkIndirect(number, 0);
    }
    if (slotIndex_.size() + 1 == Slots.size()) {
        // The new number is above every other, so the index stays sorted.
        slotIndex_.push_back({number, static_cast<std::int32_t>(Slots.size() - 1)});
    } else {
        RebuildIndex();
    }
    size->SetNumberValue(static_cast<double>(number) + 1);
    return slot;
}

TPDFIndObj* TPDFDocument::AddSlot(std::int32_t objectNumber, std::int32_t generation)
{
    if (slotBlocks_.empty() || slotBlocks_.back().size() == slotBlocks_.back().capacity()) {
        slotBlocks_.emplace_back().reserve(std::clamp(Slots.size(), MinSlotBlock, MaxSlotBlock));
    }
    TPDFIndObj* slot = &slotBlocks_.back().emplace_back(this, objectNumber, generation);
    Slots.push_back(slot);
    return slot;
}

void TPDFDocument::RemoveSlots()
{
    Slots.clear();
    slotBlocks_.clear();
}

// The room also takes the few objects a save adds to a loaded document
// (encryption dictionary, information dictionary), so that they need
// neither a block of their own nor a larger copy of Slots.
void TPDFDocument::ReserveSlots(std::size_t count)
{
    count += MinSlotBlock;
    if (!slotBlocks_.empty() &&
        slotBlocks_.back().capacity() - slotBlocks_.back().size() >= count) {
        return;
    }
    slotBlocks_.emplace_back().reserve(count);
    Slots.reserve(Slots.size() + count);
}

TPDFIndRef* TPDFDocument::AddIndirect(TPDFObject* object)
{
    const TPDFIndObj* slot = CreateIndirectSlot(object);
    return ObjectStore.NewReference(slot->ObjectNumber, 0);
}

TPDFObjectId TPDFDocument::AssignObjectNumber(TPDFObject* object)
{
    const TPDFIndObj* slot = CreateIndirectSlot(object);
    return {slot->ObjectNumber, 0};
}

TPDFDictionary* TPDFDocument::TrailerDictionary(std::string_view key)
{
    if (auto* dictionary = PDFCast<TPDFDictionary>(Trailer->GetValue(key, true))) {
        return dictionary;
    }
    TPDFDictionary* dictionary = ObjectStore.NewDictionary();
    Trailer->SetValue(key, AddIndirect(dictionary));
    return dictionary;
}

TPDFDictionary* TPDFDocument::Catalog()
{
    return TrailerDictionary("Root");
}

TPDFDictionary* TPDFDocument::InfoDictionary()
{
    return TrailerDictionary("Info");
}

TPDFDictionary* TPDFDocument::PagesRoot()
{
    return PDFCast<TPDFDictionary>(Catalog()->GetValue("Pages", true));
}

void TPDFDocument::SetVersion(std::string_view text)
{
    if (text.size() != 3 || text[1] != '.') {
        return;
    }
    const std::int32_t value = VersionValue(text);
    if (value > 0 && value > VersionValue(HeaderVersion)) {
        HeaderVersion = std::string(text);
    }
}

bool TPDFDocument::UnloadObject(TPDFIndObj& slot)
{
    if (!slot.Loaded || !slot.Object || !ObjectFetcher ||
        !ObjectStore.FreeObjectTree(slot.Object)) {
        return false;
    }
    slot.Object = nullptr;
    slot.Loaded = false;
    return true;
}

// Object streams go too: their headers lived in the store just reset.
void TPDFDocument::Clear()
{
    ObjectStreams.clear();
    ObjectStore.Reset();
    Trailer = ObjectStore.NewDictionary();
    RemoveSlots();
    slotIndex_.clear();
    SeenNumbers.Clear();
    FileBytes = std::string();
    PageTree = std::make_unique<TPDFPageTree>();
    Repaired = false;
    UserAuthenticated = false;
    OwnerAuthenticated = false;
    Encrypted = false;
    SecurityRead = false;
    KeyLength = 0;
    Revision = 0;
    HandlerVersion = 0;
    EncryptObjectNumber = 0;
    StoredO.clear();
    StoredU.clear();
}

void TPDFDocument::RebuildIndex()
{
    slotIndex_.clear();
    // As much room as Slots has, so that the objects a save adds do not
    // copy the index to twice its size.
    slotIndex_.reserve(Slots.capacity());
    for (std::size_t i = 0; i < Slots.size(); ++i) {
        slotIndex_.push_back({Slots[i]->ObjectNumber, static_cast<std::int32_t>(i)});
    }
    std::stable_sort(
        slotIndex_.begin(), slotIndex_.end(),
        [](const IndexEntry& a, const IndexEntry& b) { return a.ObjectNumber < b.ObjectNumber; });
}
