#pragma once

#include <string>
#include <vector>

// The question a locking run asks before its first file when some of its
// files are digitally signed: names them (the first few, then how many
// more) and says what locking does to their signatures. "Yes" locks them,
// "No" cancels the run.
std::u16string SignedFilesQuestion(const std::vector<std::u16string>& names);

inline constexpr char16_t SIGNED_FILES_CAPTION[] = u"Signed documents";
