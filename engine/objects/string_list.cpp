#include "engine/objects/string_list.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

int DErezaZOZStringList::Add(const std::string& bytes)
{
    return AddTagged(bytes, 0);
}

int DErezaZOZStringList::AddTagged(const std::string& bytes, std::intptr_t tag)
{
    if (Count() == ItemCapacity) {
        Grow();
    }
    Items.push_back(DErezaZOZStringItem{bytes, tag});
    return Count() - 1;
}

// Small lists grow by 4, middling ones by 16, large ones by a quarter, so
// appending stays amortised constant without overshooting small lists.
void DErezaZOZStringList::Grow()
{
    int delta = 4;
    if (ItemCapacity > 64) {
        delta = ItemCapacity / 4;
    } else if (ItemCapacity > 8) {
        delta = 16;
    }
    ItemCapacity += delta;
    Items.reserve(static_cast<std::size_t>(ItemCapacity));
}

const std::string& DErezaZOZStringList::StringAt(int index) const
{
    if (index < 0) {
        throw std::out_of_range("string list index");
    }
    return Items.at(static_cast<std::size_t>(index)).Bytes;
}

std::intptr_t DErezaZOZStringList::TagAt(int index) const
{
    if (index < 0 || index >= Count()) {
        return 0;
    }
    return Items[static_cast<std::size_t>(index)].Tag;
}

void DErezaZOZStringList::SetTagAt(int index, std::intptr_t tag)
{
    if (index >= 0 && index < Count()) {
        Items[static_cast<std::size_t>(index)].Tag = tag;
    }
}

void DErezaZOZStringList::Clear()
{
    std::vector<DErezaZOZStringItem>().swap(Items);
    ItemCapacity = 0;
}

void DErezaZOZStringList::SetText(const std::string& text)
{
    Clear();
    if (text.empty()) {
        Add(std::string());
        return;
    }
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c != '\r' && c != '\n' && c != '\0') {
            ++i;
            continue;
        }
        Add(text.substr(start, i - start));
        i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
        start = i;
    }
    if (start < text.size()) {
        Add(text.substr(start));
    }
}

namespace {

unsigned char FoldAscii(unsigned char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

} // namespace

int DErezaZOZStringList::CompareItems(const std::string& a, const std::string& b) const
{
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (!CaseSensitive) {
            x = FoldAscii(x);
            y = FoldAscii(y);
        }
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    if (a.size() == b.size()) {
        return 0;
    }
    return a.size() < b.size() ? -1 : 1;
}

void DErezaZOZStringList::Sort()
{
    if (Count() > 1) {
        SortRange(0, Count() - 1);
    }
}

// Hoare partitioning around the middle item. Which side is finished first
// does not change the result (the two sides are disjoint), so the smaller one
// is recursed into and the larger one looped over: the stack stays
// logarithmic however the items are ordered.
void DErezaZOZStringList::SortRange(int left, int right)
{
    while (left < right) {
        int i = left;
        int j = right;
        int p = left + (right - left) / 2;
        do {
            while (CompareItems(Items[i].Bytes, Items[p].Bytes) < 0) {
                ++i;
            }
            while (CompareItems(Items[j].Bytes, Items[p].Bytes) > 0) {
                --j;
            }
            if (i <= j) {
                std::swap(Items[i], Items[j]);
                if (p == i) {
                    p = j;
                } else if (p == j) {
                    p = i;
                }
                ++i;
                --j;
            }
        } while (i <= j);
        if (j - left < right - i) {
            SortRange(left, j);
            left = i;
        } else {
            SortRange(i, right);
            right = j;
        }
    }
}
