/*
 * Exercises the operating-system services the program uses: a single-instance lock per folder,
 * named shared-memory regions, detached program starts with their result codes, the failure texts
 * for those codes, and loading of shared libraries. childHolding and killAndReap let one test act
 * as two processes. The child acquires a resource, reports through a pipe and waits until a signal
 * ends it, so the parent sees the resource held by another process and then freed by that
 * process's death.
 */
#include "platform/dynamic_library.h"
#include "platform/process.h"
#include "platform/shared_memory.h"
#include "platform/single_instance.h"
#include "platform/start_failure_message.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vamo::platform {
namespace {

namespace fs = std::filesystem;

using vamo::testing::TempFolder;

// Runs `body` in a child process that holds what it acquired until it is killed; returns its pid once
// it reported that it is ready.
template <typename Body>
pid_t childHolding(Body body) {
    // The pipe is the ready signal: the parent's read blocks until the child has run body and
    // written one byte.
    int ready[2];
    EXPECT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        // held stays alive because the child never leaves the pause loop. A null or false result
        // is reported as '0', which the parent's check turns into a failure.
        auto held = body();
        const char byte = held ? '1' : '0';
        [[maybe_unused]] auto written = ::write(ready[1], &byte, 1);
        // pause returns after any handled signal, so the loop keeps the child waiting until a
        // signal kills it.
        for (;;) {
            ::pause();
        }
    }
    ::close(ready[1]);
    // If the child dies before writing, every write end is closed and read returns 0. That fails
    // this check instead of hanging.
    char byte = 0;
    EXPECT_EQ(::read(ready[0], &byte, 1), 1);
    EXPECT_EQ(byte, '1');
    ::close(ready[0]);
    return child;
}

// waitpid makes sure the child is gone, and what it held is released, before the caller goes on.
// It also leaves no zombie behind.
void killAndReap(pid_t child, int signal) {
    ::kill(child, signal);
    int status = 0;
    ::waitpid(child, &status, 0);
}

TEST(SingleInstanceLock, OneStationPerFolderAndAKilledOneBlocksNothing) {
    TempFolder station;
    const auto marker = stationMarkerFile(station.path());
    EXPECT_EQ(marker.parent_path(), station.path());
    // The lambda runs in the forked child, which works on its own copy of marker.
    const pid_t first = childHolding([&] { return SingleInstanceLock::acquire(marker); });

    // A refusal returns nullptr and does not take the lock, so a third attempt is refused as well.
    EXPECT_EQ(SingleInstanceLock::acquire(marker), nullptr) << "a second start is refused";
    EXPECT_EQ(SingleInstanceLock::acquire(marker), nullptr) << "and a third";
    // Signal 0 only tests that the process still exists.
    EXPECT_EQ(::kill(first, 0), 0) << "the first instance keeps running";
    TempFolder otherStation;
    EXPECT_NE(SingleInstanceLock::acquire(stationMarkerFile(otherStation.path())), nullptr)
        << "a station on another folder runs beside it";

    // SIGKILL gives the child no chance to clean up, so a successful acquire afterwards shows that
    // the lock ends with the process itself.
    killAndReap(first, SIGKILL);
    auto next = SingleInstanceLock::acquire(marker);
    EXPECT_NE(next, nullptr) << "a killed instance leaves no marker behind";
    // After release, the same marker can be acquired again within this process.
    next->release();
    EXPECT_NE(SingleInstanceLock::acquire(marker), nullptr);
}

// The marker lies in the station folder or nowhere: no other folder stands in for a missing one, and a
// link planted in its place is not followed.
TEST(SingleInstanceLock, TheMarkerIsInTheStationFolderOnly) {
    TempFolder folder;
    // A marker in a missing folder throws std::runtime_error, and the folder is not created.
    EXPECT_THROW(SingleInstanceLock::acquire(stationMarkerFile(folder / "missing")), std::runtime_error);
    EXPECT_FALSE(fs::exists(folder / "missing"));
    const auto marker = stationMarkerFile(folder.path());
    // The link points to a name that does not exist, and acquire must throw without creating it.
    fs::create_symlink(folder / "elsewhere", marker);
    EXPECT_THROW(SingleInstanceLock::acquire(marker), std::runtime_error);
    EXPECT_FALSE(fs::exists(folder / "elsewhere"));
}

TEST(SharedMemoryRegion, ZeroFilledWhileItLivesAndRemovedAfterwards) {
    const std::string name = "vamo-test-region";
    {
        // As the shm_open calls show, the region is opened by name under "/" + name. It is removed
        // when the region object is destroyed, so after the block the name no longer opens.
        auto region = SharedMemoryRegion::create(name, 256);
        const auto* bytes = static_cast<const unsigned char*>(region->data());
        EXPECT_EQ(region->size(), 256u);
        EXPECT_TRUE(std::all_of(bytes, bytes + 256, [](unsigned char b) { return b == 0; }));
        const int fd = ::shm_open(("/" + name).c_str(), O_RDONLY, 0);
        EXPECT_GE(fd, 0) << "other programs can open it by name";
        ::close(fd);
    }
    EXPECT_LT(::shm_open(("/" + name).c_str(), O_RDONLY, 0), 0);
}

TEST(SharedMemoryRegion, OurOwnLeftoverIsMadeAnewAndAnotherAccountsRegionIsRefused) {
    const std::string name = "vamo-test-leftover";
    const std::string object = "/" + name;
    // The leftover has mode 0644, 16 bytes and some content, so each of these would show if create
    // reused the object instead of making it anew.
    const int leftover = ::shm_open(object.c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(leftover, 0);
    ASSERT_EQ(::ftruncate(leftover, 16), 0);
    ASSERT_EQ(::write(leftover, "stale", 5), 5);
    ::close(leftover);
    {
        auto region = SharedMemoryRegion::create(name, 256);
        const auto* bytes = static_cast<const unsigned char*>(region->data());
        EXPECT_TRUE(std::all_of(bytes, bytes + 256, [](unsigned char b) { return b == 0; }));
        struct stat status {};
        const int fd = ::shm_open(object.c_str(), O_RDONLY, 0);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::fstat(fd, &status), 0);
        ::close(fd);
        // Only the owner's read and write bits remain: 0600.
        EXPECT_EQ(status.st_mode & 0777, 0600u) << "made anew for this account alone";
        EXPECT_EQ(status.st_size, 256);
    }

    // Changing to another account needs root, so without it the rest of the test is skipped.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to make a region as another account";
    }
    const pid_t child = ::fork();
    if (child == 0) {
        // setgid comes before setuid because the process may no longer change its group once the
        // user id is dropped. O_EXCL makes the child fail if the object still exists.
        const bool made = ::setgid(65534) == 0 && ::setuid(65534) == 0
                          && ::shm_open(object.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666) >= 0;
        ::_exit(made ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // The parent goes on only if the child made the object as the other account.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // create must refuse the other account's object with a runtime_error that names that account's
    // uid. The test removes the object itself afterwards.
    try {
        SharedMemoryRegion::create(name, 256);
        ADD_FAILURE() << "another account's region was taken";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("another account (uid 65534)"), std::string::npos)
            << error.what();
    }
    ::shm_unlink(object.c_str());
}

TEST(StartDetached, ResultCodesOfTheShell) {
    TempFolder folder;
    // A missing file gives fileNotFound, and a missing directory on the way gives pathNotFound.
    EXPECT_EQ(startDetached(folder / "uplink"), start_result::fileNotFound);
    EXPECT_EQ(startDetached(folder / "missing" / "uplink"), start_result::pathNotFound);

    const auto text = folder / "notes";
    std::ofstream(text) << "not a program\n";
    // A text file without the execute bit gives accessDenied. With the bit set but still not a
    // runnable format, it gives badExecutable.
    EXPECT_EQ(startDetached(text), start_result::accessDenied) << "no execute permission";
    fs::permissions(text, fs::perms::owner_exec, fs::perm_options::add);
    EXPECT_EQ(startDetached(text), start_result::badExecutable);

    const auto program = folder / "datasave";
    const auto marker = folder / "started";
    // The shell script touches a marker file, which proves that the program really ran.
    std::ofstream(program) << "#!/bin/sh\ntouch '" << marker.string() << "'\n";
    fs::permissions(program, fs::perms::owner_all);
    // A result above 32 counts as a start, and the call returns without waiting for the script to
    // finish.
    EXPECT_GT(startDetached(program), 32);
    // Polls every 20 ms, for up to about two seconds, until the detached script has created the
    // marker.
    for (int i = 0; i < 100 && !fs::exists(marker); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(fs::exists(marker)) << "the program ran, not waited for";
}

TEST(StartFailureMessage, EachFailureCodeHasItsTextAfterThePrefixAndTheOthersNone) {
    const std::vector<std::pair<int, std::string>> withMessage{
        {start_result::resourcesExhausted, "操作系统资源溢出! "},
        {start_result::fileNotFound, "指定的文件没有找到. "},
        {start_result::pathNotFound, "指定的文件路径没有找到. "},
        {start_result::accessDenied, "操作系统拒绝访问指定的文件. "},
        {start_result::outOfMemory, "没有足够的内存来完成此操作 "},
        {start_result::badExecutable, "指定的.EXE文件非法(不是一个有效的Win32程序) "},
        {32, "指定的动态连接库没有找到 "},
    };
    for (const auto& [code, text] : withMessage) {
        // The prefix is placed directly before the text with no separator, and an empty prefix
        // gives the text alone.
        EXPECT_EQ(startFailureMessage(code, "up_Error: "), "up_Error: " + text) << code;
        EXPECT_EQ(startFailureMessage(code, ""), text) << code;
    }
    // Codes without a text, start_result::started among them, give nullopt whatever the prefix.
    for (int code : {-1, 1, 4, 12, 25, 33, start_result::started}) {
        EXPECT_EQ(startFailureMessage(code, "error"), std::nullopt) << code;
    }
}

TEST(DynamicLibrary, MissingLibraryAndMissingSymbol) {
    std::string error;
    // A failed load returns nullptr and writes a non-empty description into error. The next call
    // shows that the error argument is optional.
    EXPECT_EQ(DynamicLibrary::load("/nonexistent/conccomp.so", &error), nullptr);
    EXPECT_FALSE(error.empty());
    auto math = DynamicLibrary::load("libm.so.6");
    ASSERT_NE(math, nullptr);
    // symbol returns nullptr for a name the library does not export.
    EXPECT_NE(math->symbol("cos"), nullptr);
    EXPECT_EQ(math->symbol("ModalShow"), nullptr);
    EXPECT_EQ(librarySuffix(), ".so");
}

} // namespace
} // namespace vamo::platform
