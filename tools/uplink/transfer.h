#pragma once

#include <filesystem>

namespace vamo::uplink {

// Takes the finished rows of table test_nu in `database` that are not read yet (end_flag "yes",
// read_flag "no"), appends each to `output` as one JSON line, synced to disk, and then sets their
// read_flag "yes". All of it runs in one write transaction that lasts a few milliseconds: the station
// waits for it rather than failing, and a row is never marked read without being passed on. A missing
// database takes nothing. Returns the number of rows passed on. Throws on errors (the database busy
// beyond its timeout, the output not writable); no row is marked read then.
int transferFinishedRows(const std::filesystem::path& database, const std::filesystem::path& output);

} // namespace vamo::uplink
