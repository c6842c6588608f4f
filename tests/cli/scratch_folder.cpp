/*
 * Builds a path from the prefix, this process's id and the running test's name, then wipes and
 * recreates it empty.
 */
#include "scratch_folder.h"

#include <unistd.h>

#include <gtest/gtest.h>

std::filesystem::path ScratchFolder(const std::string& prefix)
{
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        (prefix + "-" + std::to_string(getpid()) + "-" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}
