#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vamo::platform {

// The whole content of a file; nullopt when the file does not exist. Throws FileError when it exists
// but cannot be read.
std::optional<std::string> readFileIfExists(const std::filesystem::path& path);

// Who may write a file that the station writes whole.
enum class FileWriters {
    // A new file gets 0666 minus the umask; a replaced file keeps its read and write bits (never execute,
    // setuid or setgid bits). In a folder with the sticky bit, where members of the group cannot replace
    // each other's files, the group only reads it and others nothing.
    Shared,
    // Only the owner reads and writes it (a secret such as the lab station key).
    OwnerOnly,
};

// Replaces the file's content so that a crash leaves either the old or the new content, never a mix:
// the bytes go to a new temporary file in the same folder, are synced to disk, and the temporary file is
// renamed over the original; every step works on the folder opened once. A symbolic link at `path` is
// never written through: it is refused. Throws FileError on any failure, FileOfAnotherAccountError
// (naming the owner) when the folder keeps the file for another account; the original stays untouched.
void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         FileWriters writers = FileWriters::Shared);

// Copies `source` to `target` when nothing (no file, folder or link) has that name yet: the copy is made
// under a temporary name in the target's folder and given the name only if it is still free, so an
// interrupted copy never passes for the file. The copy gets 0666 minus the umask. Returns false, changing
// nothing, when `target` exists. Throws FileError naming `target` on any failure.
bool copyToNewFile(const std::filesystem::path& source, const std::filesystem::path& target);

// Puts a copy of `source` in place of `target` (a scratch file that the station makes anew): a new file
// renamed over `target`, or, where the folder keeps `target` for the account that made it (sticky bit),
// written into `target` itself when its mode lets the group write it. Never through a link at `target`.
// A new file gets 0666 minus the umask. Throws FileError naming `target` on any failure.
void replaceWithCopy(const std::filesystem::path& source, const std::filesystem::path& target);

// Puts a file that another writer has finished under a temporary name in the target's folder in place
// of `target`: syncs it to disk, renames it over `target` and syncs the folder, so that a crash leaves
// either the old or the new file. Throws FileError naming `target` on any failure; the finished file
// is then left for the caller to remove.
void replaceWithFinishedFile(const std::filesystem::path& finished, const std::filesystem::path& target);

// Leaves each of `files` that exists, is a regular file (a link is left alone) and belongs to the running
// account to its owner: the group may read it at most, others nothing. Returns the files it changed.
std::vector<std::filesystem::path> keepForOwner(const std::vector<std::filesystem::path>& files);

} // namespace vamo::platform
