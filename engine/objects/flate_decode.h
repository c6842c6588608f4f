#pragma once

#include <string>
#include <string_view>

// Inflates zlib data (zlib header, default window). Damaged data yield what
// was inflated before the damage, a truncated stream everything it yielded,
// and bytes after the end of the compressed stream are ignored. A stream
// that needs a preset dictionary ends there like damaged data. Other zlib
// failures (memory, stream state, version) yield empty data. Output past
// DecodedSizeLimit() raises EPDFDecodeError.
std::string FlateInflate(std::string_view data);
