#pragma once

// What a test checks of a database file after a failed write.

#include "storage/database.h"
#include "storage/query.h"

#include <filesystem>
#include <optional>
#include <string>

namespace vamo::testing {

// SQLite's own check of the file: "ok" for a sound file, else the problems it found, one a line.
inline std::string integrityOf(const std::filesystem::path& file,
                               const std::optional<std::string>& password = std::nullopt) {
    auto database = storage::Database::open(file.string(), password);
    storage::Query check(database, "select integrity_check from pragma_integrity_check");
    std::string problems;
    for (; !check.eof(); check.next()) {
        problems += (problems.empty() ? "" : "\n") + check.field("integrity_check");
    }
    return problems;
}

} // namespace vamo::testing
