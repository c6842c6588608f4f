#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

class TPDFName;

// Name objects found by their text: an open-addressing hash table of
// pointers that reads each name's text from the name itself, so it holds no
// copy of any text and owns nothing. A name whose text changes after it was
// added is simply not found under the new text until the table next grows.
class TPDFNameTable
{
public:
    // A name of the table whose text is text, or nullptr.
    TPDFName* Find(std::string_view text) const;
    // Adds name; its text should not be in the table yet.
    void Add(TPDFName* name);
    // Forgets every name and gives back the table's memory.
    void Clear();

private:
    static constexpr std::size_t FirstCapacity = 64;

    std::size_t SlotOf(std::string_view text) const;
    void Grow();

    std::vector<TPDFName*> slots_; // capacity a power of two, at most half in use
    std::size_t count_ = 0;
};
