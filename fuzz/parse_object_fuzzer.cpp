// Parses arbitrary bytes as a PDF value, writes the result back and parses
// that text again: the parser must never fail, and an object's text form
// must read back as the same object. The text is read back followed by a
// line feed, as the writer lays it out in a file (a lone "/" is no name).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/objects/pdf_structure.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TPDFStructure store;
    const ParsedObject parsed = store.ParseObject(text);
    if (parsed.Object == nullptr || parsed.Consumed > size)
        std::abort();

    const std::string written = parsed.Object->WriteText();
    TPDFStructure again;
    const std::string rewritten = again.ParseObject(written + '\n').Object->WriteText();
    if (rewritten != written)
        std::abort();
    return 0;
}
