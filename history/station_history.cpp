/*
 * Keeps a station's history as a hash chain of entries in one database table under output/. Each
 * appended entry takes the next seq after the chain's last row and stores that row's entry hash as
 * its previous hash, then its own hash over all its other fields. Appends and pending appends read
 * the chain end and insert within one transaction. Readers get entries in seq order, by subject,
 * from a seq, or only the last one. The history file is made under a temporary name and linked
 * into place, and HistoryConnection reopens it whenever the file at the path is not the one it
 * opened.
 */
#include "history/station_history.h"

#include "history/field_hash.h"
#include "history/pending_entries.h"
#include "platform/file_identity.h"
#include "platform/local_time.h"
#include "platform/log.h"
#include "platform/station_identity.h"
#include "platform/upload_link_names.h"
#include "storage/prepared_statement.h"
#include "storage/query.h"
#include "storage/transaction.h"

#include <chrono>
#include <system_error>

namespace vamo::history {
namespace {

// The column order matches Entry's field order, which readEntries uses to build entries, and the
// bind positions 1-10 in appendEntry; a change here must be made in all three.
constexpr const char* kEntryColumns =
    "seq,time,user,station,kind,subject,detail,content_hash,previous_hash,entry_hash";

// condition is appended to the SQL as given, so it must begin with a space; its ? placeholders
// take values in order. Rows always come back in seq order.
std::vector<Entry> readEntries(storage::Database& database, const std::string& condition,
                               const std::vector<std::string>& values) {
    storage::Query query(
        database, std::string("select ") + kEntryColumns + " from history" + condition + " order by seq",
        values);
    std::vector<Entry> entries;
    entries.reserve(query.rowCount());
    for (; !query.eof(); query.next()) {
        entries.push_back({query.integerField("seq"), query.field("time"), query.field("user"),
                           query.field("station"), query.field("kind"), query.field("subject"),
                           query.field("detail"), query.field("content_hash"), query.field("previous_hash"),
                           query.field("entry_hash")});
    }
    return entries;
}

// The subject is passed twice because the condition has two placeholders, one for the row and one
// for the max(seq) subquery. No entry for the subject gives nullopt.
std::optional<Entry> lastEntryFor(storage::Database& database, std::string_view subject) {
    auto entries =
        readEntries(database, " where subject=? and seq=(select max(seq) from history where subject=?)",
                    {std::string(subject), std::string(subject)});
    if (entries.empty()) {
        return std::nullopt;
    }
    return std::move(entries.back());
}

// The last entry of the chain: the one a new entry follows.
struct ChainEnd {
    // These defaults describe an empty history: the first entry gets seq 1 and previous hash
    // kNoHash, which is what checkChain expects of a chain with no earlier entry.
    std::int64_t seq = 0;
    std::string entryHash = std::string(kNoHash);
};

// Reads only the highest-seq row; an empty table leaves the defaults.
ChainEnd chainEnd(storage::Database& database) {
    ChainEnd end;
    const storage::Query last(database, "select seq,entry_hash from history order by seq desc limit 1");
    if (!last.eof()) {
        end = {last.integerField("seq"), last.field("entry_hash")};
    }
    return end;
}

// Appends the entry after `end` inside the caller's open transaction; `end` becomes the new entry.
Entry appendEntry(storage::Database& database, const NewEntry& fresh, ChainEnd& end) {
    // An empty time is replaced by the current local time in "%Y-%m-%d %H:%M:%S" form. Example:
    // with end at seq 7, the entry gets seq 8 and entry 7's hash as its previous hash, and end
    // becomes seq 8 with the new hash, so the next call in the same transaction chains on it.
    Entry entry{end.seq + 1,
                fresh.time.empty()
                    ? platform::formatLocalTime(std::chrono::system_clock::now(), "%Y-%m-%d %H:%M:%S")
                    : fresh.time,
                fresh.user,
                fresh.station,
                fresh.kind,
                fresh.subject,
                fresh.detail,
                fresh.contentHash,
                end.entryHash,
                {}};
    // The hash is computed once every other field is set; entryHash does not read the entryHash
    // field itself.
    entry.entryHash = entryHash(entry);
    storage::PreparedStatement insert(database, std::string("insert into history(") + kEntryColumns
                                                    + ") values(?,?,?,?,?,?,?,?,?,?)");
    insert.bindInteger(1, entry.seq)
        .bindText(2, entry.time)
        .bindText(3, entry.user)
        .bindText(4, entry.station)
        .bindText(5, entry.kind)
        .bindText(6, entry.subject)
        .bindText(7, entry.detail)
        .bindText(8, entry.contentHash)
        .bindText(9, entry.previousHash)
        .bindText(10, entry.entryHash)
        .run();
    end = {entry.seq, entry.entryHash};
    return entry;
}

// Makes an empty history at `path` under a temporary name and links it into place, so that no reader
// ever sees a history without its table; when another process made one first, that one stays.
void createHistoryFile(const std::filesystem::path& path) {
    // The temporary name sits in the same folder as path, where linking and renaming can reach it,
    // and starts with "." so groupFileNames ignores it. Leftovers of an earlier attempt and their
    // side files are removed first.
    const auto making = path.parent_path() / ".vamo-history-in-making.mdb";
    std::error_code ignored;
    std::filesystem::remove(making, ignored);
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        std::filesystem::remove(making.string() + suffix, ignored);
    }
    // On any failure the half-made file is removed and the error rethrown. The database object
    // goes out of scope with the try block, before the file is linked.
    try {
        auto database = storage::Database::create(making.string());
        database.useWriteAheadLog();
        storage::Transaction transaction(database);
        database.execute(
            "Create Table history(seq int PRIMARY KEY,time memo,user memo,station memo,kind memo,"
            "subject memo,detail memo,content_hash memo,previous_hash memo,entry_hash memo)");
        database.execute("create index history_subject on history(subject)");
        transaction.commit();
    } catch (...) {
        std::filesystem::remove(making, ignored);
        throw;
    }
    std::error_code linkError;
    // Linking fails when path already exists, as when another process made it first; that history
    // stays and only the temporary name is removed.
    std::filesystem::create_hard_link(making, path, linkError);
    if (linkError && !std::filesystem::exists(path, ignored)) {
        // A file system without hard links: renamed instead.
        std::filesystem::rename(making, path);
        return;
    }
    std::filesystem::remove(making, ignored);
}

} // namespace

std::string entryHash(const Entry& entry) {
    // Hashes every field except entryHash in a fixed order, with seq as a long long. Changing the
    // fields or their order would change every hash and make checkChain report each stored entry
    // as changed.
    FieldHash hash;
    hash.add(static_cast<long long>(entry.seq))
        .add(entry.time)
        .add(entry.user)
        .add(entry.station)
        .add(entry.kind)
        .add(entry.subject)
        .add(entry.detail)
        .add(entry.contentHash)
        .add(entry.previousHash);
    return hash.hex();
}

std::filesystem::path historyFile(const std::filesystem::path& stationFolder) {
    return stationFolder / "output" / "history.mdb";
}

std::optional<HistoryIdentity> historyIdentity(const std::filesystem::path& stationFolder) {
    const auto file = historyFile(stationFolder);
    const auto identity = platform::regularFileIdentity(file);
    if (!identity) {
        return std::nullopt;
    }
    // An empty log (one a reader made) holds no entry: the same state as none.
    auto log = platform::regularFileIdentity(file.string() + "-wal");
    if (log && log->size == 0) {
        log.reset();
    }
    return HistoryIdentity{*identity, log};
}

// Settled only when the file and, if present, its log both are.
bool identitySettled(const HistoryIdentity& identity, std::int64_t readStartNs, std::int64_t settleNs) {
    return platform::identitySettled(identity.file, readStartNs, settleNs)
           && (!identity.log || platform::identitySettled(*identity.log, readStartNs, settleNs));
}

// Joins the non-empty unit name, device name and device number with "/", so a missing device name
// gives "<unit>/<number>". An unreadable identity is logged and gives empty text, not an error.
std::string stationText(const std::filesystem::path& stationFolder) {
    namespace link = platform::upload_link;
    platform::StationIdentity identity;
    try {
        identity = platform::readStationIdentity(stationFolder / link::folder / link::settingsFile, {});
    } catch (const std::exception& error) {
        platform::logWarning(platform::LogArea::Records,
                             std::string("the station identity cannot be read: ") + error.what());
        return {};
    }
    std::string text;
    for (const std::string* part : {&identity.unitName, &identity.deviceName, &identity.deviceNumber}) {
        if (!part->empty()) {
            text += (text.empty() ? "" : "/") + *part;
        }
    }
    return text;
}

// Creates the file when missing, then opens it. A failure to switch to the write-ahead log is only
// logged, so such a history still opens.
StationHistory StationHistory::open(const std::filesystem::path& stationFolder) {
    const auto path = historyFile(stationFolder);
    std::error_code ignored;
    if (!std::filesystem::exists(path, ignored)) {
        createHistoryFile(path);
    }
    auto database = storage::Database::openKeepingLog(path.string());
    try {
        // A history made by an earlier version keeps a rollback journal until it is opened alone.
        database.useWriteAheadLog();
    } catch (const std::exception& error) {
        platform::logWarning(platform::LogArea::Records,
                             std::string("the station history keeps its rollback journal: ") + error.what());
    }
    return StationHistory(std::move(database));
}

// Unlike open, this never creates the file and does not change its log mode; a missing file gives
// nullopt, and a failure to open is thrown.
std::optional<StationHistory> StationHistory::openExisting(const std::filesystem::path& stationFolder) {
    const auto path = historyFile(stationFolder);
    std::error_code ignored;
    if (!std::filesystem::exists(path, ignored)) {
        return std::nullopt;
    }
    return StationHistory(storage::Database::openKeepingLog(path.string()));
}

// The chain end is read inside the transaction that inserts after it. An insert reusing an
// existing seq fails on the seq primary key.
Entry StationHistory::append(const NewEntry& entry) {
    storage::Transaction transaction(database_);
    ChainEnd end = chainEnd(database_);
    Entry appended = appendEntry(database_, entry, end);
    transaction.commit();
    return appended;
}

// All entries chain on one another in a single transaction and are committed together.
std::vector<Entry> StationHistory::append(const std::vector<NewEntry>& entries) {
    storage::Transaction transaction(database_);
    std::vector<Entry> appended;
    appended.reserve(entries.size());
    ChainEnd end = chainEnd(database_);
    for (const auto& entry : entries) {
        appended.push_back(appendEntry(database_, entry, end));
    }
    transaction.commit();
    return appended;
}

// Appends only if the subject's last entry still has the hash the pending entries were made after;
// otherwise nothing is appended and the transaction is not committed. The subject is taken from
// the first pending entry.
std::vector<Entry> StationHistory::appendPending(const PendingEntries& pending) {
    if (pending.entries.empty()) {
        return {};
    }
    storage::Transaction transaction(database_);
    // The chain's end and the subject's last entry, in one query.
    const storage::Query last(
        database_,
        "select seq,entry_hash,(select entry_hash from history where subject=? order by "
        "seq desc limit 1) as subject_hash from history order by seq desc limit 1",
        {pending.entries.front().subject});
    ChainEnd end;
    std::string subjectHash;
    if (!last.eof()) {
        end = {last.integerField("seq"), last.field("entry_hash")};
        subjectHash = last.field("subject_hash");
    }
    // An empty history leaves subjectHash empty for this compare.
    if (subjectHash != pending.afterHash) {
        return {};
    }
    std::vector<Entry> appended;
    appended.reserve(pending.entries.size());
    for (const auto& entry : pending.entries) {
        appended.push_back(appendEntry(database_, entry, end));
    }
    transaction.commit();
    return appended;
}

std::vector<Entry> StationHistory::entriesFor(std::string_view subject) const {
    return readEntries(database_, " where subject=?", {std::string(subject)});
}

std::optional<Entry> StationHistory::lastFor(std::string_view subject) const {
    return lastEntryFor(database_, subject);
}

std::vector<Entry> StationHistory::entriesFrom(std::int64_t seq) const {
    // The seq is bound as text.
    return readEntries(database_, " where seq>=?", {std::to_string(seq)});
}

std::int64_t StationHistory::lastSeq() const {
    // coalesce turns the max of an empty table into 0.
    const storage::Query last(database_, "select coalesce(max(seq),0) as last from history");
    return last.integerField("last");
}

// The open history is reused only while the file at the path has the device and inode recorded
// when it was opened. A replaced file or another station's folder is opened anew, and the old
// history is closed first.
StationHistory& HistoryConnection::at(const std::filesystem::path& stationFolder) {
    const auto file = historyFile(stationFolder);
    const auto identity = platform::regularFileIdentity(file);
    if (history_ && file == file_ && identity && identity->device == device_ && identity->inode == inode_) {
        return *history_;
    }
    history_.reset();
    auto history = StationHistory::open(stationFolder);
    const auto opened = platform::regularFileIdentity(file);
    file_ = file;
    device_ = opened ? opened->device : 0;
    inode_ = opened ? opened->inode : 0;
    return history_.emplace(std::move(history));
}

std::string groupSubject(const std::filesystem::path& groupFile) {
    return groupFile.filename().string();
}

// The present life starts at the last groupCreated or groupAdopted entry, and with neither it is
// all entries. For example, created, changed, deleted, adopted, changed gives the last two.
std::vector<Entry> presentLife(const std::vector<Entry>& entriesOfSubject) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < entriesOfSubject.size(); ++i) {
        const auto& kindOf = entriesOfSubject[i].kind;
        if (kindOf == kind::groupCreated || kindOf == kind::groupAdopted) {
            start = i;
        }
    }
    return {entriesOfSubject.begin() + static_cast<std::ptrdiff_t>(start), entriesOfSubject.end()};
}

} // namespace vamo::history
