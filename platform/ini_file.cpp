/*
 * Keeps an IniDocument together with its path. The constructor loads it, setValue edits it in
 * memory and remembers whether anything changed, and save writes it back only when a change is
 * pending. Each free function builds a new IniFile, so it sees the file as it is on disk at that
 * moment.
 */
#include "platform/ini_file.h"

#include "platform/file_io.h"
#include "platform/file_lock.h"
#include "platform/platform_error.h"

namespace vamo::platform {
namespace {

// A missing file gives an empty document rather than an error. A parse encoding failure is
// rethrown with the path in front, so the message names the file.
IniDocument loadDocument(const std::filesystem::path& path) {
    const auto bytes = readFileIfExists(path);
    if (!bytes) {
        return IniDocument();
    }
    try {
        return IniDocument::parse(*bytes);
    } catch (const EncodingError& error) {
        throw EncodingError(path.string() + ": " + error.what());
    }
}

} // namespace

// path_ is declared before document_ and so is initialised first, which is why loadDocument reads
// path_ here: the parameter `path` has already been moved from.
IniFile::IniFile(std::filesystem::path path) : path_(std::move(path)), document_(loadDocument(path_)) {
}

std::optional<std::string> IniFile::value(std::string_view section, std::string_view key) const {
    return document_.value(section, key);
}

std::string IniFile::valueOr(std::string_view section, std::string_view key,
                             std::string_view fallback) const {
    auto found = document_.value(section, key);
    return found ? std::move(*found) : std::string(fallback);
}

void IniFile::setValue(std::string_view section, std::string_view key, std::string_view value) {
    try {
        // The || keeps unsaved_ true once it is set, so a later call whose document setValue
        // reports no change does not cancel an earlier pending one.
        unsaved_ = document_.setValue(section, key, value) || unsaved_;
    } catch (const IniError& error) {
        throw IniError(path_.string() + ": " + error.what());
    } catch (const EncodingError& error) {
        throw EncodingError(path_.string() + ": [" + std::string(section) + "] " + std::string(key) + ": "
                            + error.what());
    }
}

void IniFile::save() {
    if (!unsaved_) {
        return;
    }
    // unsaved_ is cleared only after the write returns; if writeFileAtomically throws, the change
    // stays pending for a later save.
    writeFileAtomically(path_, document_.serialize());
    unsaved_ = false;
}

std::string readIniValue(const std::filesystem::path& path, std::string_view section, std::string_view key,
                         std::string_view fallback) {
    return IniFile(path).valueOr(section, key, fallback);
}

void writeIniValue(const std::filesystem::path& path, std::string_view section, std::string_view key,
                   std::string_view value) {
    IniFile file(path);
    file.setValue(section, key, value);
    file.save();
}

std::filesystem::path sharedIniLockFile(const std::filesystem::path& path) {
    return path.parent_path() / (path.filename().string() + ".lock");
}

void updateSharedIniFile(const std::filesystem::path& path, const std::function<void(IniFile&)>& edit) {
    const FileLock lock(sharedIniLockFile(path));
    IniFile file(path);
    edit(file);
    file.save();
}

void writeSharedIniValue(const std::filesystem::path& path, std::string_view section, std::string_view key,
                         std::string_view value) {
    updateSharedIniFile(path, [&](IniFile& file) { file.setValue(section, key, value); });
}

} // namespace vamo::platform
