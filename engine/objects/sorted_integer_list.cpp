#include "engine/objects/sorted_integer_list.h"

std::uint8_t& TQPLSortedUniqueIntegerList::Flag(std::uint32_t value)
{
    const std::size_t page = value >> 16;
    if (Pages.size() <= page) {
        Pages.resize(page + 1);
    }
    if (!Pages[page]) {
        Pages[page] = std::make_unique<TPage>();
        Pages[page]->fill(0);
    }
    return (*Pages[page])[value & 0xFFFF];
}

bool TQPLSortedUniqueIntegerList::AddUnique(std::uint32_t value)
{
    std::uint8_t& flag = Flag(value);
    const bool absent = flag == 0;
    flag = 1;
    return absent;
}

bool TQPLSortedUniqueIntegerList::Contains(std::uint32_t value)
{
    return Flag(value) != 0;
}

void TQPLSortedUniqueIntegerList::Clear()
{
    std::vector<std::unique_ptr<TPage>>().swap(Pages);
}
