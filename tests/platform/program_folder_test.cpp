/*
 * Checks that executablePath and programFolder answer from the running test binary,
 * platform_tests, even after the working directory has been moved to an unrelated temporary
 * folder.
 */
#include "platform/program_folder.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vamo::platform {
namespace {

namespace fs = std::filesystem;

TEST(ProgramFolder, IsTheFolderOfTheExecutableNotTheWorkingDirectory) {
    test::TempFolder elsewhere;
    const fs::path previous = fs::current_path();
    fs::current_path(elsewhere.path());
    const fs::path executable = executablePath();
    const fs::path folder = programFolder();
    // The old directory is restored before the checks, so later tests run where they started.
    fs::current_path(previous);

    EXPECT_TRUE(executable.is_absolute());
    EXPECT_EQ(executable.filename(), "platform_tests");
    EXPECT_EQ(folder, executable.parent_path());
    EXPECT_TRUE(fs::is_regular_file(folder / "platform_tests"));
    EXPECT_NE(folder, elsewhere.path());
}

} // namespace
} // namespace vamo::platform
