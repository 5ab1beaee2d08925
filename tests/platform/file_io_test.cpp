/*
 * Exercises the station's file helpers on real files: a read that may find nothing, a whole-file
 * write that replaces the old content, copies of a template to a free name or over a scratch file,
 * and narrowing modes for the owner. Mode checks run under a chosen umask through the Umask guard,
 * and two root-only tests write as a second account in a forked child through asAccount. Each test
 * works in its own TempFolder and counts its entries to show that no temporary file stays behind.
 */
#include "platform/file_io.h"
#include "platform/platform_error.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vamo::platform {
namespace {

namespace fs = std::filesystem;
using test::readBytes;
using test::TempFolder;
using test::writeBytes;

// Counts the folder's direct entries without descending, so any leftover temporary file or link
// changes the count.
std::size_t entriesIn(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(FileIo, ReadingAMissingFileGivesNothing) {
    TempFolder folder;
    EXPECT_EQ(readFileIfExists(folder / "missing.ini"), std::nullopt);
    // The content holds a NUL byte, so the read must return all three bytes rather than stop at
    // the zero.
    writeBytes(folder / "present.ini", std::string("a\0b", 3));
    EXPECT_EQ(readFileIfExists(folder / "present.ini"), std::string("a\0b", 3));
}

TEST(FileIo, ReadingSomethingThatIsNoFileIsAnError) {
    TempFolder folder;
    // A folder under the file's name exists but is no file; that must throw rather than read as
    // absent.
    fs::create_directory(folder / "folder.ini");
    EXPECT_THROW(readFileIfExists(folder / "folder.ini"), FileError);
}

TEST(FileIo, AtomicWriteReplacesTheContentAndLeavesNoTemporaryFile) {
    TempFolder folder;
    const fs::path file = folder / "sys_set.ini";
    writeFileAtomically(file, "first");
    EXPECT_EQ(readBytes(file), "first");
    // The old content is longer than the new, so a write that failed to truncate would leave its
    // tail.
    writeBytes(file, "a much longer old content that must not leave a tail behind");
    writeFileAtomically(file, "second");
    EXPECT_EQ(readBytes(file), "second");
    EXPECT_EQ(entriesIn(folder.path()), 1u);
}

TEST(FileIo, AtomicWriteKeepsThePermissions) {
    TempFolder folder;
    const fs::path file = folder / "pz_set.ini";
    writeBytes(file, "old");
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    writeFileAtomically(file, "new");
    EXPECT_EQ(fs::status(file).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// Sets the umask for one test and puts the old one back.
class Umask {
public:
    // ::umask installs the new mask and returns the old one, which the destructor puts back, so
    // each case runs under its own mask and later tests are unaffected.
    explicit Umask(mode_t mask) : previous_(::umask(mask)) {}
    ~Umask() { ::umask(previous_); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t previous_;
};

mode_t modeOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the file
    // type; lstat reads a link itself, not its target.
    return status.st_mode & 07777;
}

// Runs `body` in a child process as the account `uid` (root only); returns what the body returned.
template <typename Body>
bool asAccount(uid_t uid, Body body) {
    // The child changes its group before its user, since after setuid drops root it could no
    // longer change the group; the same number serves as both. A failed switch or a thrown
    // exception leaves passed false.
    const pid_t child = ::fork();
    if (child == 0) {
        bool passed = false;
        if (::setgid(uid) == 0 && ::setuid(uid) == 0) {
            try {
                passed = body();
            } catch (...) {
            }
        }
        ::_exit(passed ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // True only when the child ended normally with status 0; a crash or a signal counts as false.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

constexpr uid_t nobody = 65534;

// A link planted where the station writes a file whole: nothing is written through it.
TEST(FileIo, AtomicWriteNeverWritesThroughALink) {
    TempFolder folder;
    const fs::path target = folder / "elsewhere";
    const fs::path link = folder / "sys_set.ini";
    writeBytes(target, "not the station's");
    fs::create_symlink(target, link);
    try {
        writeFileAtomically(link, "new");
        FAIL() << "written through a link";
    } catch (const FileError& error) {
        EXPECT_NE(std::string(error.what()).find("symbolic link"), std::string::npos) << error.what();
    }
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readBytes(target), "not the station's");
    EXPECT_EQ(entriesIn(folder.path()), 2u) << "no temporary file is left";

    fs::remove(link);
    // The link now points at a name that does not exist; writing through it would create that
    // file, which the last check rules out.
    fs::create_symlink(folder / "missing", link);
    EXPECT_THROW(writeFileAtomically(link, "new"), FileError) << "nor through a dangling one";
    EXPECT_FALSE(fs::exists(folder / "missing"));
}

// Who may write what the station writes whole: 0666 minus the umask, never execute, setuid or setgid
// bits, in a sticky folder the owner alone, a secret for the owner alone.
TEST(FileIo, AtomicWriteGivesModesByUmaskFolderAndKind) {
    struct Case {
        const char* what;
        mode_t umask;
        std::optional<mode_t> existing;
        bool stickyFolder;
        FileWriters writers;
        mode_t expected;
    };
    // Worked examples: a new file gets 0666 minus the umask, so 022 gives 0644 and 077 gives 0600;
    // a kept 06775 loses setuid, setgid and execute, leaving 0664; in a sticky folder group write
    // and all of others go, so 0664 becomes 0640.
    const std::vector<Case> cases{
        {"new, umask 022", 022, std::nullopt, false, FileWriters::Shared, 0644},
        {"new, umask 002", 002, std::nullopt, false, FileWriters::Shared, 0664},
        {"new, umask 077", 077, std::nullopt, false, FileWriters::Shared, 0600},
        {"new in a sticky folder", 002, std::nullopt, true, FileWriters::Shared, 0640},
        {"new secret", 002, std::nullopt, false, FileWriters::OwnerOnly, 0600},
        {"kept mode", 022, 0640, false, FileWriters::Shared, 0640},
        {"kept group write", 022, 0664, false, FileWriters::Shared, 0664},
        {"setuid, setgid and execute dropped", 002, 06775, false, FileWriters::Shared, 0664},
        {"group write and others dropped in a sticky folder", 002, 0664, true, FileWriters::Shared, 0640},
        {"a secret loses the group", 002, 0644, false, FileWriters::OwnerOnly, 0600},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        TempFolder folder;
        if (test.stickyFolder) {
            fs::permissions(folder.path(), fs::perms::sticky_bit, fs::perm_options::add);
        }
        const fs::path file = folder / "settings.ini";
        if (test.existing) {
            writeBytes(file, "old");
            ASSERT_EQ(::chmod(file.c_str(), *test.existing), 0);
        }
        // The mask is set only after the old file is prepared, so it affects just the write under
        // test, and it is restored when each iteration ends.
        const Umask mask(test.umask);
        writeFileAtomically(file, "new", test.writers);
        EXPECT_EQ(readBytes(file), "new");
        EXPECT_EQ(modeOf(file), test.expected) << std::oct << modeOf(file);
    }
}

// In a folder with the sticky bit only a file's owner may replace it: the refusal names that owner.
TEST(FileIo, AFileTheFolderKeepsForItsOwnerIsRefusedWithTheOwnersName) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to write as a second account";
    }
    TempFolder folder;
    // 01777 lets every account create files in the folder, while the sticky bit keeps root's file
    // from being replaced by another account.
    ASSERT_EQ(::chmod(folder.path().c_str(), 01777), 0);
    const fs::path file = folder / "sys_set.ini";
    writeBytes(file, "root's");
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
    const bool refused = asAccount(nobody, [&] {
        try {
            writeFileAtomically(file, "nobody's");
            return false;
        } catch (const FileError& error) {
            // True only when the write threw and its message names root as the owner; a write that
            // went through returns false.
            return std::string(error.what()).find("belongs to the account root") != std::string::npos;
        }
    });
    EXPECT_TRUE(refused);
    EXPECT_EQ(readBytes(file), "root's");
    EXPECT_EQ(entriesIn(folder.path()), 1u);
}

// The first start's copy of a template: only where nothing has the name, never through a link, without
// the template's special bits.
TEST(FileIo, ACopyToANewFileTakesOnlyAFreeName) {
    TempFolder folder;
    const fs::path source = folder / "template.mdb";
    writeBytes(source, "template");
    // 06755 carries setuid, setgid and execute bits; under umask 002 the copy must come out as
    // 0664 without any of them.
    ASSERT_EQ(::chmod(source.c_str(), 06755), 0);
    const Umask mask(002);

    EXPECT_TRUE(copyToNewFile(source, folder / "copy.mdb"));
    EXPECT_EQ(readBytes(folder / "copy.mdb"), "template");
    EXPECT_EQ(modeOf(folder / "copy.mdb"), 0664u);

    writeBytes(folder / "own.mdb", "the station's own");
    EXPECT_FALSE(copyToNewFile(source, folder / "own.mdb"));
    EXPECT_EQ(readBytes(folder / "own.mdb"), "the station's own");

    writeBytes(folder / "target", "not the station's");
    fs::create_symlink(folder / "target", folder / "linked.mdb");
    fs::create_symlink(folder / "missing", folder / "dangling.mdb");
    // A link counts as a taken name whether or not its target exists, so neither is followed.
    EXPECT_FALSE(copyToNewFile(source, folder / "linked.mdb"));
    EXPECT_FALSE(copyToNewFile(source, folder / "dangling.mdb"));
    EXPECT_EQ(readBytes(folder / "target"), "not the station's");
    EXPECT_FALSE(fs::exists(folder / "missing"));
    // Six entries: the template, copy, own, target and the two links.
    EXPECT_EQ(entriesIn(folder.path()), 6u) << "no temporary file is left";

    EXPECT_THROW(copyToNewFile(folder / "no-template.mdb", folder / "new.mdb"), FileError);
    EXPECT_FALSE(fs::exists(folder / "new.mdb"));
}

// A scratch file made anew from a template: replaced, or written in place where the folder keeps
// another account's file for it; never through a link.
TEST(FileIo, AScratchCopyReplacesTheFileButNoLink) {
    TempFolder folder;
    const fs::path source = folder / "template.mdb";
    writeBytes(source, "template");
    const fs::path scratch = folder / "temp_mdb.mdb";
    writeBytes(scratch, "the last curve, longer than the template");
    replaceWithCopy(source, scratch);
    EXPECT_EQ(readBytes(scratch), "template");

    fs::remove(scratch);
    writeBytes(folder / "target", "not the station's");
    fs::create_symlink(folder / "target", scratch);
    // Once the scratch name is a link, the copy throws instead of writing through it; three
    // entries remain.
    EXPECT_THROW(replaceWithCopy(source, scratch), FileError);
    EXPECT_EQ(readBytes(folder / "target"), "not the station's");
    EXPECT_EQ(entriesIn(folder.path()), 3u);
}

TEST(FileIo, AScratchCopyOfAnotherAccountIsWrittenInPlaceWhenTheGroupMay) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to write as a second account";
    }
    TempFolder folder;
    ASSERT_EQ(::chmod(folder.path().c_str(), 01777), 0);
    const fs::path source = folder / "template.mdb";
    writeBytes(source, "template");
    ASSERT_EQ(::chmod(source.c_str(), 0644), 0);
    const fs::path shared = folder / "shared.mdb";
    const fs::path own = folder / "own.mdb";
    // shared is writable by all and own only by root; in the sticky folder neither can be replaced
    // by nobody.
    for (const auto& [file, mode] : {std::pair{shared, 0666}, std::pair{own, 0644}}) {
        writeBytes(file, "root's curve");
        ASSERT_EQ(::chmod(file.c_str(), static_cast<mode_t>(mode)), 0);
    }
    EXPECT_TRUE(asAccount(nobody, [&] {
        // Replacing root's file is barred, but its 0666 mode lets the copy be written into it in
        // place.
        replaceWithCopy(source, shared);
        return true;
    }));
    EXPECT_EQ(readBytes(shared), "template");
    // Without write permission the copy throws inside the child, asAccount turns that into false,
    // and root's content stays.
    EXPECT_FALSE(asAccount(nobody, [&] {
        replaceWithCopy(source, own);
        return true;
    }));
    EXPECT_EQ(readBytes(own), "root's curve");
}

TEST(FileIo, OwnFilesAreKeptForTheOwnerButNoLink) {
    TempFolder folder;
    const fs::path settings = folder / "sys_set.ini";
    const fs::path users = folder / "sys_set.mdb";
    const fs::path target = folder / "target";
    const fs::path link = folder / "lab-station-key";
    writeBytes(settings, "");
    writeBytes(users, "");
    writeBytes(target, "");
    const fs::path key = folder / "key";
    writeBytes(key, "");
    ASSERT_EQ(::chmod(settings.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(users.c_str(), 0640), 0);
    ASSERT_EQ(::chmod(key.c_str(), 0600), 0);
    ASSERT_EQ(::chmod(target.c_str(), 0664), 0);
    fs::create_symlink(target, link);

    // Only settings comes back, the one file whose mode changed, from 0666 to 0640; users at 0640
    // and key at 0600 stay as they are, the link is passed over without touching its target, and
    // the missing path is skipped.
    EXPECT_EQ(keepForOwner({settings, users, key, link, folder / "missing"}),
              std::vector<fs::path>{settings});
    EXPECT_EQ(modeOf(settings), 0640u);
    EXPECT_EQ(modeOf(users), 0640u);
    EXPECT_EQ(modeOf(key), 0600u);
    EXPECT_EQ(modeOf(target), 0664u);
}

TEST(FileIo, AtomicWriteIntoAMissingFolderFailsAndCreatesNothing) {
    TempFolder folder;
    EXPECT_THROW(writeFileAtomically(folder / "shangchuan" / "pz_set.ini", "x"), FileError);
    EXPECT_FALSE(fs::exists(folder / "shangchuan"));
}

TEST(FileIo, AFailedReplaceLeavesNoTemporaryFile) {
    TempFolder folder;
    const fs::path occupied = folder / "sys_set.ini";
    fs::create_directory(occupied); // rename cannot put a file over a folder
    writeBytes(occupied / "inside", "kept");
    // Replacing a folder fails; whatever was written first must be removed again, so the folder
    // stays the only entry and its content is kept.
    EXPECT_THROW(writeFileAtomically(occupied, "new"), FileError);
    EXPECT_EQ(entriesIn(folder.path()), 1u);
    EXPECT_EQ(readBytes(occupied / "inside"), "kept");
}

} // namespace
} // namespace vamo::platform
