#include "engine/objects/name_table.h"

#include <functional>

#include "engine/objects/pdf_object.h"

// The slot holding a name with this text, or the empty slot where the probe
// for it ends.
std::size_t TPDFNameTable::SlotOf(std::string_view text) const
{
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = std::hash<std::string_view>{}(text)&mask;
    while (slots_[slot] && slots_[slot]->NameText() != text) {
        slot = (slot + 1) & mask;
    }
    return slot;
}

TPDFName* TPDFNameTable::Find(std::string_view text) const
{
    return slots_.empty() ? nullptr : slots_[SlotOf(text)];
}

void TPDFNameTable::Add(TPDFName* name)
{
    if ((count_ + 1) * 2 > slots_.size()) {
        Grow();
    }
    slots_[SlotOf(name->NameText())] = name;
    ++count_;
}

void TPDFNameTable::Grow()
{
    std::vector<TPDFName*> old(slots_.empty() ? FirstCapacity : slots_.size() * 2, nullptr);
    old.swap(slots_);
    for (TPDFName* name : old) {
        if (name) {
            slots_[SlotOf(name->NameText())] = name;
        }
    }
}

void TPDFNameTable::Clear()
{
    std::vector<TPDFName*>().swap(slots_);
    count_ = 0;
}
