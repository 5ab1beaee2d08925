/*
 * Checks that runShowingError runs its action once and returns true when nothing is thrown, and
 * otherwise shows the exception's text in exactly one error dialog and returns false.
 */
#include "platform/dialogs.h"
#include "tests/support/scripted_dialogs.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace vamo::platform {
namespace {

TEST(RunShowingError, AFailedActionShowsItsTextOnceAndAnActionThatRanThroughNothing) {
    testing::ScriptedDialogs dialogs;
    int runs = 0;
    EXPECT_TRUE(runShowingError(dialogs, [&] { ++runs; }));
    EXPECT_TRUE(dialogs.shown.empty());

    EXPECT_FALSE(runShowingError(dialogs, [&] {
        ++runs;
        throw std::runtime_error("磁盘已满: output/Normal.mdb");
    }));
    // Each call ran the body exactly once; the throwing one is not retried.
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(dialogs.errors(), std::vector<std::string>{"磁盘已满: output/Normal.mdb"});
    EXPECT_EQ(dialogs.shown.size(), 1u) << "the error dialog only";
}

} // namespace
} // namespace vamo::platform
