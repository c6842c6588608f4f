#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// Set of 32-bit unsigned values kept as pages of 65,536 one-byte flags; a
// page exists once any of its values has been added or asked for, so memory
// follows the pages touched rather than the number of values.
class TQPLSortedUniqueIntegerList
{
public:
    // True when value was absent (it is present now), false when it was there.
    bool AddUnique(std::uint32_t value);
    bool Contains(std::uint32_t value);
    // Drops every page.
    void Clear();
    // Length of the page list: the highest page touched + 1.
    std::size_t PageCount() const { return Pages.size(); }

private:
    using TPage = std::array<std::uint8_t, 65536>;
    std::uint8_t& Flag(std::uint32_t value);

    std::vector<std::unique_ptr<TPage>> Pages;
};
