#include "app/text_trim.h"

std::u16string Trim(const std::u16string& text)
{
    size_t first = 0;
    size_t last = text.size();
    while (first < last && text[first] <= u' ')
        ++first;
    while (last > first && text[last - 1] <= u' ')
        --last;
    return text.substr(first, last - first);
}
