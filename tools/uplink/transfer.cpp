/*
 * Moves finished upload rows from the station's database into a JSON-lines file.
 * transferFinishedRows selects the unread finished rows inside a transaction and turns each into
 * one line with jsonLine. It appends all the lines in one synced write through appendDurably, and
 * only after that marks the rows read and commits. Because the lines reach disk before any
 * read_flag changes, a throw while writing skips both the marking and the commit.
 */
#include "tools/uplink/transfer.h"

#include "platform/upload_link_names.h"
#include "storage/query.h"
#include "storage/transaction.h"
#include "tools/uplink/json_line.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace vamo::uplink {

namespace {

namespace link = platform::upload_link;

// Appends the text and syncs it to disk.
void appendDurably(const std::filesystem::path& path, const std::string& text) {
    // O_APPEND puts each write at the current end of the file, so earlier lines are never
    // overwritten; a missing file is created with mode 0644.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        throw std::runtime_error("cannot open " + path.string() + ": " + std::strerror(errno));
    }
    const char* bytes = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, bytes, left);
        // A write interrupted by a signal, such as the program's stop handlers, is retried; a
        // short write continues from the first unwritten byte.
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            const int error = errno;
            ::close(fd);
            throw std::runtime_error("cannot write " + path.string() + ": " + std::strerror(error));
        }
        bytes += written;
        left -= static_cast<std::size_t>(written);
    }
    const bool synced = ::fsync(fd) == 0;
    // errno is saved before close, which may change it.
    const int error = errno;
    ::close(fd);
    if (!synced) {
        throw std::runtime_error("cannot sync " + path.string() + ": " + std::strerror(error));
    }
}

std::string jsonLine(const storage::Query& row) {
    std::vector<std::pair<std::string, std::string>> members;
    for (const auto& name : row.fieldNames()) {
        const std::string text = row.field(name);
        // ID goes in unquoted as a JSON number; ACSData holds the chart image's bytes, so it is
        // Base64-encoded before quoting.
        if (name == "ID") {
            members.emplace_back(name, text);
        } else if (name == "ACSData") {
            members.emplace_back(name, jsonString(base64(text)));
        } else {
            members.emplace_back(name, jsonString(text));
        }
    }
    return jsonObject(members) + "\n";
}

} // namespace

int transferFinishedRows(const std::filesystem::path& database, const std::filesystem::path& output) {
    std::error_code ignored;
    if (!std::filesystem::exists(database, ignored)) {
        return 0;
    }
    auto uploads = storage::Database::open(database.string(), std::string(link::databasePassword));
    storage::Transaction transaction(uploads);
    // Ordering by ID keeps the output lines in ascending ID order.
    storage::Query rows(uploads, "select * from test_nu where end_flag='yes' and read_flag='no' order by ID");
    if (rows.eof()) {
        return 0;
    }
    std::string lines;
    for (; !rows.eof(); rows.next()) {
        lines += jsonLine(rows);
    }
    appendDurably(output, lines);
    int passed = 0;
    // The query is rewound so that the rows just written out are the ones marked, and passed
    // counts the lines appended.
    for (rows.first(); !rows.eof(); rows.next()) {
        rows.edit();
        rows.set("read_flag", "yes");
        rows.post();
        ++passed;
    }
    transaction.commit();
    return passed;
}

} // namespace vamo::uplink
