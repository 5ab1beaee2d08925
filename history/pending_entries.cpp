/*
 * Keeps the entries of a group file change in the file's history_pending table and decides whether
 * they still need appending to the history. writePendingEntries replaces the table's rows inside
 * the caller's transaction, and readPendingEntries reads them back in position order. pendingWaits
 * compares them with the subject's entries in the history and with the file's current content
 * hash.
 */
#include "history/pending_entries.h"

#include "storage/prepared_statement.h"
#include "storage/query.h"

namespace vamo::history {

void writePendingEntries(storage::Database& groupFile, const PendingEntries& pending) {
    const std::string table(kPendingTable);
    // The table is made on first use; after that its old rows are deleted, so only the entries of
    // the latest change remain.
    if (!groupFile.hasTable(table)) {
        groupFile.execute("Create Table " + table
                          + "(position int,after_hash memo,time memo,user memo,station memo,kind memo,"
                            "subject memo,detail memo,content_hash memo)");
    } else {
        groupFile.execute("delete from " + table);
    }
    storage::PreparedStatement insert(groupFile, "insert into " + table
                                                     + "(position,after_hash,time,user,station,kind,subject,"
                                                       "detail,content_hash) values(?,?,?,?,?,?,?,?,?)");
    // Positions start at 1, and every row carries the same afterHash.
    std::int64_t position = 0;
    for (const auto& entry : pending.entries) {
        insert.bindInteger(1, ++position)
            .bindText(2, pending.afterHash)
            .bindText(3, entry.time)
            .bindText(4, entry.user)
            .bindText(5, entry.station)
            .bindText(6, entry.kind)
            .bindText(7, entry.subject)
            .bindText(8, entry.detail)
            .bindText(9, entry.contentHash)
            .run();
    }
}

std::optional<PendingEntries> readPendingEntries(storage::Database& groupFile) {
    const std::string table(kPendingTable);
    if (!groupFile.hasTable(table)) {
        return std::nullopt;
    }
    PendingEntries pending;
    for (storage::Query rows(groupFile, "select * from " + table + " order by position"); !rows.eof();
         rows.next()) {
        // Each row holds the same afterHash, so the value read from the last row is the one kept.
        pending.afterHash = rows.field("after_hash");
        pending.entries.push_back({rows.field("user"), rows.field("station"), rows.field("kind"),
                                   rows.field("subject"), rows.field("detail"), rows.field("content_hash"),
                                   rows.field("time")});
    }
    // A table with no rows counts as having no pending entries.
    if (pending.entries.empty()) {
        return std::nullopt;
    }
    return pending;
}

bool pendingWaits(const PendingEntries& pending, std::string_view subject,
                  const std::vector<Entry>& entriesOfSubject, std::string_view contentHash) {
    // The entries wait only if the last one records the content as it is now.
    if (pending.entries.empty() || pending.entries.back().contentHash != contentHash) {
        return false;
    }
    for (const auto& entry : pending.entries) {
        if (entry.subject != subject) {
            return false;
        }
    }
    // With no entries in the history, both sides are "", matching the afterHash written for a
    // subject that had none.
    const std::string last = entriesOfSubject.empty() ? std::string() : entriesOfSubject.back().entryHash;
    return last == pending.afterHash;
}

} // namespace vamo::history
