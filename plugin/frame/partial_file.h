#pragma once

#include <filesystem>
#include <system_error>

namespace vamo::plugin {

// A database file while it is being made under a temporary name, and the journal SQLite keeps beside
// it; renamed into place once complete, removed on failure.
struct PartialFile {
    std::filesystem::path path;
    std::filesystem::path journal() const { return path.string() + "-journal"; }
    void remove() const {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        std::filesystem::remove(journal(), ignored);
    }
};

} // namespace vamo::plugin
