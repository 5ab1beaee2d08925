/*
 * Keeps the lab database's groups, specimens, curves and summary_rows in step with one station's
 * output folder, one pass at a time. The constructor loads the live groups' file identities and
 * hashes into mirrored_, and the stored summary identity, so a pass reads only files that are new,
 * changed, unsettled or named by new history entries. Each pass first mirrors the history through
 * HistoryMirror, then sends changed group files through mirrorGroup. mirrorGroup asks the history
 * for a verdict before writeGroup writes the group in one transaction. The pass then marks missing
 * files' groups deleted, prunes the per-file bookkeeping to the files present and mirrors
 * Normal.mdb. reportedDamaged_, refused_ and uncheckedSubjects_ carry their state from pass to
 * pass.
 */
#include "tools/labsync/station_mirror.h"

#include "lab/group_content.h"
#include "platform/platform_error.h"
#include "record_files/method_records.h"
#include "storage/database.h"
#include "storage/query.h"

#include <unordered_set>

namespace vamo::lab {
namespace {

constexpr std::string_view summaryFileName = "Normal.mdb";
constexpr const char* summaryPassword = "zup";

// Produces the text kept in stations.summary_file_identity. For example, size 4096, modified 10,
// changed 11, device 2, inode 77, settled gives "4096:10:11:2:77:1". mirrorSummary compares
// against the settled form, so a text stored with ":0" never matches and the file is read again.
std::string identityText(const platform::FileIdentity& identity, bool settled) {
    return std::to_string(identity.size) + ":" + std::to_string(identity.modifiedNs) + ":"
           + std::to_string(identity.changedNs) + ":" + std::to_string(identity.device) + ":"
           + std::to_string(identity.inode) + ":" + (settled ? "1" : "0");
}

// Device and inode numbers are unsigned 64-bit values, while the columns hold signed integers. The
// cast maps values above 2^63-1 to negatives (2^64-1 becomes "-1"), and the constructor's cast
// back restores the same bits.
std::string signedText(std::uint64_t value) {
    return std::to_string(static_cast<std::int64_t>(value));
}

// An empty text becomes SQL null, so an unparsable date or number is stored as null rather than as
// "".
Parameter orNull(std::string text) {
    if (text.empty()) {
        return std::nullopt;
    }
    return text;
}

// Builds a PostgreSQL array literal, with a comma only after the first element: {"3","5"} gives
// "{3,5}" and no numbers give "{}". Elements go in verbatim, so they must already be integer
// texts.
std::string integerArray(const std::vector<std::string>& numbers) {
    std::string list = "{";
    for (const auto& number : numbers) {
        list += (list.size() > 1 ? "," : "") + number;
    }
    return list + "}";
}

// Splits the pairs into two parallel text arrays in their original order, so index i of the names
// matches index i of the values; duplicate names are kept.
std::pair<std::string, std::string> arrays(const NamedTexts& rows) {
    std::vector<std::string> names;
    std::vector<std::string> values;
    for (const auto& [name, value] : rows) {
        names.push_back(name);
        values.push_back(value);
    }
    return {textArray(names), textArray(values)};
}

} // namespace

StationMirror::StationMirror(PgConnection& connection, long long stationId,
                             std::filesystem::path stationFolder, Report report, std::int64_t settleNs)
    : connection_(connection),
      stationId_(std::to_string(stationId)),
      outputFolder_(std::move(stationFolder) / "output"),
      report_(std::move(report)),
      settleNs_(settleNs),
      history_(connection, stationId, outputFolder_.parent_path(), report_, settleNs) {
    // One row per file name: the live group, else the one deleted last (a name used again after a
    // deletion has a deleted row and a live one).
    auto rows = connection_.exec(
        "select file_name, file_size, file_modified_ns, file_changed_ns, file_device, "
        "file_inode, file_settled, encode(content_hash, 'hex'), id, "
        "coalesce(history_hash, '') from groups where station_id = $1 and deleted_at is null",
        {stationId_});
    for (int row = 0; row < rows.rows(); ++row) {
        Mirrored entry;
        entry.identity.size = static_cast<std::uint64_t>(rows.integer(row, 1));
        entry.identity.modifiedNs = rows.integer(row, 2);
        entry.identity.changedNs = rows.integer(row, 3);
        entry.identity.device = static_cast<std::uint64_t>(rows.integer(row, 4));
        entry.identity.inode = static_cast<std::uint64_t>(rows.integer(row, 5));
        // PostgreSQL renders true as "t".
        entry.settled = rows.text(row, 6) == "t";
        // The hex text gets a "\x" prefix so that an unchanged file's hash can still match the one
        // mirrorGroup computes after a restart.
        entry.hash = "\\x" + rows.text(row, 7);
        entry.groupId = rows.integer(row, 8);
        entry.historyHash = rows.text(row, 9);
        mirrored_.emplace(rows.text(row, 0), std::move(entry));
    }
    // mirrorSummary compares this stored text with the file's present identity; any stored text
    // that differs makes the next pass read the file.
    auto station = connection_.exec("select summary_file_identity from stations where id = $1", {stationId_});
    summaryIdentity_ = station.text(0, 0);
}

bool StationMirror::isGroupFileName(const std::string& name) const {
    // Normal.mdb goes through mirrorSummary, so it is kept out of the group-file walk even if
    // record_files accepts its name.
    if (name == summaryFileName) {
        return false;
    }
    return record_files::isGroupFileName(name);
}

PassReport StationMirror::pass() {
    PassReport report;
    auto folder = platform::OpenFolder::open(outputFolder_);
    if (!folder) {
        // A folder that is not there (an unmounted disk) deletes nothing.
        throw platform::FileError("the station's output folder '" + outputFolder_.string() + "' is missing");
    }
    // HistoryMirror's counters grow without reset; the values taken before the history pass let
    // this report count only this pass's increments.
    const std::size_t entriesBefore = history_.entriesMirrored();
    const std::size_t findingsBefore = history_.findingsRecorded();
    // The history is mirrored first, so entries that name a group file count against that file
    // within the same pass.
    history_.pass();
    for (auto& subject : history_.takeNewSubjects()) {
        uncheckedSubjects_.insert(std::move(subject));
    }
    std::unordered_set<std::string> present;
    for (const std::string& name : folder->entryNames()) {
        if (!isGroupFileName(name)) {
            continue;
        }
        // Entries that are not regular files, or that vanished after the listing, are skipped and
        // left out of present, so their groups count as gone.
        const auto identity = folder->regularFileIdentity(name);
        if (!identity) {
            continue;
        }
        ++report.groupFiles;
        present.insert(name);
        const auto known = mirrored_.find(name);
        const bool namedByNewEntries = uncheckedSubjects_.count(name) != 0;
        // A known file is skipped only when it was settled, keeps the same size, times, device and
        // inode, and no new entry names it. If its modified time changes it is read again; with an
        // unchanged hash it is only touched.
        if (known != mirrored_.end() && known->second.settled && known->second.identity == *identity
            && !namedByNewEntries) {
            continue;
        }
        const auto refused = refused_.find(name);
        // A refused file is read again only once its identity changes or new entries name it, so
        // one refusal is counted once.
        if (refused != refused_.end() && refused->second == *identity && !namedByNewEntries) {
            continue;
        }
        try {
            mirrorGroup(name, *identity, report);
        } catch (const LabDatabaseError& error) {
            // Only errors that refusedForItsRecords accepts become a damaged-file report and the
            // loop goes on; every other database error ends the pass.
            if (!refusedForItsRecords(connection_, error)) {
                throw;
            }
            reportDamaged(name, *identity, error.what());
        }
    }
    // The names are collected first because markDeleted erases entries from mirrored_, which would
    // break the iteration.
    std::vector<std::string> gone;
    for (const auto& entry : mirrored_) {
        if (present.count(entry.first) == 0) {
            gone.push_back(entry.first);
        }
    }
    for (const std::string& name : gone) {
        // A false result keeps the entry in mirrored_, so the deletion is tried again on each
        // later pass until the history allows it.
        if (markDeleted(name)) {
            ++report.deleted;
        }
    }
    // The summary file joins present only after the group walk, so its damage and refusal entries
    // survive the pruning below.
    if (folder->regularFileIdentity(std::string(summaryFileName))) {
        present.insert(std::string(summaryFileName));
    }
    // Entries for files no longer present are dropped, so a file that comes back is treated afresh
    // and its faults are reported again.
    for (auto damaged = reportedDamaged_.begin(); damaged != reportedDamaged_.end();) {
        damaged = present.count(damaged->first) == 0 ? reportedDamaged_.erase(damaged) : std::next(damaged);
    }
    for (auto refused = refused_.begin(); refused != refused_.end();) {
        refused = present.count(refused->first) == 0 ? refused_.erase(refused) : std::next(refused);
    }
    // The files still missing whose groups are not marked deleted yet (waiting for their group-deleted
    // entry).
    history_.forgetRemovalsExcept(
        [&](const std::string& name) { return present.count(name) == 0 && mirrored_.count(name) != 0; });
    for (auto subject = uncheckedSubjects_.begin(); subject != uncheckedSubjects_.end();) {
        subject = present.count(*subject) == 0 ? uncheckedSubjects_.erase(subject) : std::next(subject);
    }
    try {
        // Summary errors pass through the same filter. If the file vanished in the meantime there
        // is no identity to key a report on, so the error propagates.
        mirrorSummary(*folder, report);
    } catch (const LabDatabaseError& error) {
        const auto identity = folder->regularFileIdentity(std::string(summaryFileName));
        if (!identity || !refusedForItsRecords(connection_, error)) {
            throw;
        }
        reportDamaged(std::string(summaryFileName), *identity, error.what());
    }
    // This counts every file still on record as damaged, including those reported in earlier
    // passes.
    report.damaged = reportedDamaged_.size();
    report.historyEntries = history_.entriesMirrored() - entriesBefore;
    report.findings = history_.findingsRecorded() - findingsBefore;
    // The time of the last pass tells the lab that the station's mirror runs: written after a pass that
    // changed anything, else at most every passStampInterval.
    const auto now = std::chrono::steady_clock::now();
    // The first pass always writes the stamp, because no earlier stamp time exists.
    if (report.changedAnything() || !lastPassStamp_ || now - *lastPassStamp_ >= passStampInterval) {
        connection_.exec("update stations set last_pass_at = now() where id = $1", {stationId_});
        lastPassStamp_ = now;
    }
    return report;
}

void StationMirror::reportDamaged(const std::string& name, const platform::FileIdentity& identity,
                                  const std::string& reason) {
    // The same name with the same identity is not reported again; any change to the file's
    // identity reports it anew.
    const auto reported = reportedDamaged_.find(name);
    if (reported != reportedDamaged_.end() && reported->second == identity) {
        return;
    }
    reportedDamaged_[name] = identity;
    report_("cannot mirror the group file '" + (outputFolder_ / name).string() + "': " + reason);
}

void StationMirror::mirrorGroup(const std::string& name, const platform::FileIdentity& identity,
                                PassReport& report) {
    // The clock is read before the file, so identitySettled can judge whether the file changed
    // within settleNs_ of the read. If it did, the group is stored unsettled and read again on the
    // next pass.
    const std::int64_t readStart = platform::fileClockNowNs();
    GroupContent content;
    try {
        content = readGroupContent(outputFolder_ / name);
    } catch (const std::exception& error) {
        reportDamaged(name, identity, error.what());
        return;
    }
    const auto known = mirrored_.find(name);
    // 0 tells checkGroup that the lab holds no group for this name yet.
    const long long labGroupId = known != mirrored_.end() ? known->second.groupId : 0;
    switch (history_.checkGroup(name, content, identity, readStart, labGroupId)) {
    // Nothing is recorded on Wait, so the file is checked again on the next pass.
    case HistoryMirror::Verdict::Wait:
        return;
    case HistoryMirror::Verdict::Refuse:
        // A refusal replaces any damage report; the lab's group stays as it was.
        reportedDamaged_.erase(name);
        refused_[name] = identity;
        uncheckedSubjects_.erase(name);
        ++report.refused;
        return;
    case HistoryMirror::Verdict::Mirror:
        refused_.erase(name);
        uncheckedSubjects_.erase(name);
        break;
    }
    const bool settled = platform::identitySettled(identity, readStart, settleNs_);
    const std::string hash = byteaHex(content.hash);

    // Same content: only the identity, the settled flag and the history hash change; specimens and
    // curves are not touched.
    if (known != mirrored_.end() && known->second.hash == hash) {
        connection_.exec("update groups set file_size = $3, file_modified_ns = $4, file_changed_ns = $5, "
                         "file_device = $6, file_inode = $7, file_settled = $8, history_hash = $9 "
                         "where station_id = $1 and file_name = $2 and deleted_at is null",
                         {stationId_, name, std::to_string(identity.size),
                          std::to_string(identity.modifiedNs), std::to_string(identity.changedNs),
                          signedText(identity.device), signedText(identity.inode), settled ? "true" : "false",
                          content.digest.contentHash});
        known->second.identity = identity;
        known->second.settled = settled;
        known->second.historyHash = content.digest.contentHash;
        reportedDamaged_.erase(name);
        ++report.touched;
        return;
    }
    std::optional<KeptGroup> kept;
    if (known != mirrored_.end()) {
        // If the history says the mirrored group must be kept, writeGroup marks it deleted with
        // the deletion's user, reason and sequence before writing the new content as a row of its
        // own.
        if (auto deletion =
                history_.keptBeforeReplacing(name, known->second.groupId, known->second.historyHash)) {
            kept = KeptGroup{known->second.groupId, std::move(*deletion)};
        }
    }
    const long long groupId = writeGroup(name, identity, settled, content, hash, kept);
    reportedDamaged_.erase(name);
    mirrored_[name] = Mirrored{identity, settled, hash, groupId, content.digest.contentHash};
    ++report.written;
}

long long StationMirror::writeGroup(const std::string& name, const platform::FileIdentity& identity,
                                    bool settled, const GroupContent& content, const std::string& hash,
                                    const std::optional<KeptGroup>& kept) {
    const auto [testSetNames, testSetValues] = arrays(content.testSet);
    // The tested count is kept only as 1 to 8 digits: "12" is kept, while "", "12a" and
    // "123456789" become null.
    const std::string& testedCount = content.testSetValue("已试验块数");
    const std::vector<Parameter> parameters{stationId_,
                                            name,
                                            content.testSetValue("试件类型"),
                                            content.testSetValue("试件编号"),
                                            content.testSetValue("试件日期"),
                                            orNull(isoDate(content.testSetValue("试件日期"))),
                                            testedCount.find_first_not_of("0123456789") == std::string::npos
                                                    && !testedCount.empty() && testedCount.size() < 9
                                                ? Parameter(testedCount)
                                                : std::nullopt,
                                            testSetNames,
                                            testSetValues,
                                            hash,
                                            std::to_string(identity.size),
                                            std::to_string(identity.modifiedNs),
                                            std::to_string(identity.changedNs),
                                            signedText(identity.device),
                                            signedText(identity.inode),
                                            settled ? "true" : "false",
                                            content.digest.contentHash};
    std::vector<std::string> numbers;
    std::vector<std::string> curveNumbers;
    for (const auto& specimen : content.specimens) {
        numbers.push_back(std::to_string(specimen.number));
        if (specimen.hasCurve) {
            curveNumbers.push_back(std::to_string(specimen.number));
        }
    }

    PgTransaction transaction(connection_);
    if (kept) {
        // The group as mirrored stays as it was (changed outside the program, or of an earlier life of
        // the file name): marked deleted with who and why, the new content a row of its own.
        connection_.exec(
            "update groups set deleted_at = now(), deleted_by = $2, deleted_reason = $3, "
            "deleted_seq = $4 where id = $1 and deleted_at is null",
            {std::to_string(kept->groupId),
             kept->deletion.user.empty() ? std::nullopt : Parameter(kept->deletion.user),
             kept->deletion.reason,
             kept->deletion.seq != 0 ? Parameter(std::to_string(kept->deletion.seq)) : std::nullopt});
    } else {
        // A group that lost specimens or curves keeps what it held under a row marked deleted: the new
        // content is a row of its own (no row is ever deleted).
        auto stale = connection_.exec(
            "select count(*) from groups g where g.station_id = $1 and g.file_name = $2 "
            "and g.deleted_at is null "
            "and (exists (select 1 from specimens p where p.group_id = g.id and not (p.number = any "
            "($3::integer[]))) "
            "or exists (select 1 from curves c where c.group_id = g.id and not (c.number = any "
            "($4::integer[]))))",
            {stationId_, name, integerArray(numbers), integerArray(curveNumbers)});
        if (stale.integer(0, 0) != 0) {
            connection_.exec(
                "update groups set deleted_at = now(), deleted_reason = $3 where station_id = $1 "
                "and file_name = $2 and deleted_at is null",
                {stationId_, name,
                 "kept as mirrored before its file lost specimens or curves; the file's "
                 "present content is a group of its own"});
        }
    }
    // If the live row was marked deleted above, the conflict target, limited to rows with no
    // deleted_at, no longer matches and a new id is returned. Otherwise the live row is updated in
    // place and keeps its id.
    auto written = connection_.exec(
        "insert into groups (station_id, file_name, method, group_number, test_date_text, test_date, "
        "tested_count, test_set_names, test_set_values, content_hash, file_size, file_modified_ns, "
        "file_changed_ns, file_device, file_inode, file_settled, history_hash) values ($1, $2, $3, $4, $5, "
        "$6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16, $17) "
        "on conflict (station_id, file_name) where deleted_at is null do update set method = "
        "excluded.method, "
        "group_number = excluded.group_number, test_date_text = excluded.test_date_text, "
        "test_date = excluded.test_date, tested_count = excluded.tested_count, "
        "test_set_names = excluded.test_set_names, test_set_values = excluded.test_set_values, "
        "content_hash = excluded.content_hash, file_size = excluded.file_size, "
        "file_modified_ns = excluded.file_modified_ns, file_changed_ns = excluded.file_changed_ns, "
        "file_device = excluded.file_device, file_inode = excluded.file_inode, "
        "file_settled = excluded.file_settled, history_hash = excluded.history_hash, mirrored_at = now() "
        "returning id",
        parameters);
    const std::string groupId = written.text(0, 0);
    // Upserts by number. Because no live specimen or curve number is missing from the file, the
    // live group ends up holding exactly the file's specimens and curves.
    for (const auto& specimen : content.specimens) {
        const auto [resultNames, resultValues] = arrays(specimen.results);
        // The raw texts are stored as they are, beside a parsed number that is null when
        // numberText yields nothing.
        const std::string& peak = firstValue(specimen.results, "峰值");
        const std::string& strength = firstValue(specimen.results, "强度");
        connection_.exec(
            "insert into specimens (group_id, number, result_names, result_values, peak_text, peak, "
            "strength_text, strength) values ($1, $2, $3, $4, $5, $6, $7, $8) "
            "on conflict (group_id, number) do update set result_names = excluded.result_names, "
            "result_values = excluded.result_values, peak_text = excluded.peak_text, peak = excluded.peak, "
            "strength_text = excluded.strength_text, strength = excluded.strength",
            {groupId, std::to_string(specimen.number), resultNames, resultValues, peak,
             orNull(numberText(peak)), strength, orNull(numberText(strength))});
        if (specimen.hasCurve) {
            connection_.exec(
                "insert into curves (group_id, number, press, run_time, speed) "
                "values ($1, $2, $3, $4, $5) "
                "on conflict (group_id, number) do update set press = excluded.press, "
                "run_time = excluded.run_time, speed = excluded.speed",
                {groupId, std::to_string(specimen.number), specimen.press, specimen.runTime, specimen.speed});
        }
    }
    // All of the group's rows commit together, so a failure before this point leaves nothing of
    // this write committed.
    transaction.commit();
    return written.integer(0, 0);
}

bool StationMirror::markDeleted(const std::string& name) {
    const auto known = mirrored_.find(name);
    // The caller passes only names taken from mirrored_, so known is valid here. The history says
    // whether to wait and, if a group-deleted entry exists, who deleted the group and why.
    const auto removal = history_.groupRemoved(name, known->second.groupId);
    if (removal.wait) {
        return false;
    }
    if (removal.deletion) {
        connection_.exec("update groups set deleted_at = now(), deleted_by = $3, deleted_reason = $4, "
                         "deleted_seq = $5 where station_id = $1 and file_name = $2 and deleted_at is null",
                         {stationId_, name, removal.deletion->user, removal.deletion->reason,
                          std::to_string(removal.deletion->seq)});
    } else {
        connection_.exec("update groups set deleted_at = now() where station_id = $1 and file_name = $2 "
                         "and deleted_at is null",
                         {stationId_, name});
    }
    // Once the entry is erased, a file that reappears under this name is mirrored as a new group.
    mirrored_.erase(known);
    return true;
}

void StationMirror::mirrorSummary(platform::OpenFolder& folder, PassReport& report) {
    const std::string name(summaryFileName);
    const auto identity = folder.regularFileIdentity(name);
    if (!identity) {
        return;
    }
    // Only a stored identity in its settled form can match, so an unsettled summary is read again.
    const bool unchanged = summaryIdentity_ == identityText(*identity, true);
    if (unchanged) {
        return;
    }
    const std::int64_t readStart = platform::fileClockNowNs();
    struct Row {
        std::string id;
        std::vector<std::string> names;
        std::vector<std::string> values;
    };
    std::vector<Row> rows;
    try {
        auto database =
            storage::Database::open((outputFolder_ / name).string(), std::string(summaryPassword));
        if (!database.hasTable("test_result")) {
            // Without a test_result table no identity is stored, so the file is opened again on
            // every pass.
            return;
        }
        for (storage::Query query(database, "Select * from test_result"); !query.eof(); query.next()) {
            Row row;
            row.id = query.field("ID");
            // IDs must be 1 to 9 digits to fit the integer array cast below; "", "12x" and longer
            // IDs are skipped.
            if (row.id.empty() || row.id.size() > 9
                || row.id.find_first_not_of("0123456789") != std::string::npos) {
                continue; // not a row the summary store numbered
            }
            for (const auto& field : query.fieldNames()) {
                if (field != "ID") {
                    row.names.push_back(field);
                    row.values.push_back(query.field(field));
                }
            }
            rows.push_back(std::move(row));
        }
    } catch (const std::exception& error) {
        reportDamaged(name, *identity, error.what());
        return;
    }
    reportedDamaged_.erase(name);
    // If the file changed within settleNs_ of the read, the text ends in ":0" and the next pass
    // reads the file again.
    const std::string stored =
        identityText(*identity, platform::identitySettled(*identity, readStart, settleNs_));

    PgTransaction transaction(connection_);
    std::vector<std::string> ids;
    for (const auto& row : rows) {
        ids.push_back(row.id);
        // The where clause skips rows whose columns are unchanged, so they are not rewritten.
        connection_.exec(
            "insert into summary_rows (station_id, row_id, column_names, column_values) values ($1, $2, $3, "
            "$4) "
            "on conflict (station_id, row_id) where deleted_at is null do update set "
            "column_names = excluded.column_names, column_values = excluded.column_values "
            "where summary_rows.column_names is distinct from excluded.column_names "
            "or summary_rows.column_values is distinct from excluded.column_values",
            {stationId_, row.id, textArray(row.names), textArray(row.values)});
    }
    // Rows missing from the file are marked deleted, not removed; with no ids the array is "{}"
    // and every live row is marked.
    connection_.exec(
        "update summary_rows set deleted_at = now() where station_id = $1 and deleted_at is null "
        "and not (row_id = any ($2::integer[]))",
        {stationId_, integerArray(ids)});
    // The identity is stored in the same transaction as the rows, so a failure leaves both as they
    // were and the next pass reads the file again.
    connection_.exec("update stations set summary_file_identity = $2 where id = $1", {stationId_, stored});
    transaction.commit();
    summaryIdentity_ = stored;
    report.summaryWritten = true;
}

} // namespace vamo::lab
