#pragma once

#include <filesystem>
#include <string>

// An empty folder of the running test below the system's temporary folder,
// named by prefix, this process and the test; what an earlier run left there
// is removed.
std::filesystem::path ScratchFolder(const std::string& prefix);
