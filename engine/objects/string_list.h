#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One list entry: a byte string and a pointer-sized tag. The tag either
// refers to an object the list never owns, or holds a small integer (-1 is a
// valid tag). Items added without a tag carry 0.
struct DErezaZOZStringItem
{
    std::string Bytes;
    std::intptr_t Tag = 0;
};

// Ordered list of byte strings with tags: filter chains, sortable file
// offsets, lines of a text.
class DErezaZOZStringList
{
public:
    DErezaZOZStringList() = default;
    virtual ~DErezaZOZStringList() = default;

    int Add(const std::string& bytes);
    int AddTagged(const std::string& bytes, std::intptr_t tag);
    int Count() const { return static_cast<int>(Items.size()); }
    int Capacity() const { return ItemCapacity; }

    // The index must lie in 0 .. Count() - 1; outside it std::out_of_range is
    // thrown.
    const std::string& StringAt(int index) const;
    // 0 outside 0 .. Count() - 1.
    std::intptr_t TagAt(int index) const;
    // Ignored outside 0 .. Count() - 1.
    void SetTagAt(int index, std::intptr_t tag);

    // Removes every item and releases the storage (capacity back to 0).
    void Clear();
    // In-place quicksort with a middle pivot; not stable.
    void Sort();
    // Replaces the content by the lines of text: lines end at CR LF, CR, LF or
    // NUL; an empty text gives one empty line.
    void SetText(const std::string& text);
    // Negative, 0 or positive; bytewise, ASCII letters folded unless
    // CaseSensitive.
    int CompareItems(const std::string& a, const std::string& b) const;

    bool CaseSensitive = false;

private:
    void Grow();
    void SortRange(int left, int right);

    std::vector<DErezaZOZStringItem> Items;
    int ItemCapacity = 0;
};

class DErezaZOZCaseSensitiveStringList : public DErezaZOZStringList
{
public:
    DErezaZOZCaseSensitiveStringList() { CaseSensitive = true; }
};
