/*
 * Deals with kept specimen files. store() reads the file, clears its not-stored marks, sets its
 * group field and hands it to RunControl::bringBack. When the outcome arrives, the callback finds
 * the group file the plug-in wrote from the station history, records a history entry and moves the
 * file with dispose. discard() requires a reason, reads the file, moves it and records the entry.
 * record() builds the entry's detail and turns a write failure into text for the operator.
 */
#include "host/app/core/kept_specimens.h"

#include "host/methods/method_catalogue.h"
#include "platform/local_time.h"
#include "platform/log.h"
#include "platform/number_text.h"

#include <chrono>
#include <stdexcept>

namespace vamo::host {

namespace {

std::string now() {
    return platform::formatLocalTime(std::chrono::system_clock::now(), "%Y-%m-%d %H:%M:%S");
}

// The first Edit_bh field is replaced, or one is appended when none exists, so the specimen always
// carries the group afterwards.
void setGroup(PanelFields& fields, const std::string& group) {
    for (auto& [name, text] : fields) {
        if (name == "Edit_bh") {
            text = group;
            return;
        }
    }
    fields.emplace_back("Edit_bh", group);
}

// A library that is not in the catalogue is named by the library text itself.
std::string methodNameOf(const RecordedSpecimen& specimen) {
    const methods::TestMethod* method = methods::findByLibrary(specimen.library);
    return method != nullptr ? std::string(method->recordName) : specimen.library;
}

// The result is 0 when there are no events, no history yet, or the history cannot be opened (which
// is logged); storedGroupFile then searches from the first entry.
std::int64_t lastHistorySeq(const events::StationEvents* events) {
    if (events == nullptr) {
        return 0;
    }
    try {
        if (const auto history = history::StationHistory::openExisting(events->stationFolder())) {
            return history->lastSeq();
        }
    } catch (const std::exception& error) {
        platform::logWarning(platform::LogArea::Run, error.what());
    }
    return 0;
}

// The group file the plug-in stored a kept specimen into: the subject of the last specimen-stored entry
// after `afterSeq` whose file is of the specimen's method and group ("" when none).
std::string storedGroupFile(const events::StationEvents& events, std::int64_t afterSeq,
                            const RecordedSpecimen& specimen, const std::string& group) {
    const methods::TestMethod* method = methods::findByLibrary(specimen.library);
    if (method == nullptr) {
        return {};
    }
    // For record prefix P and group "A1", the prefix is "PA1": "PA1.mdb" and "PA1$…" match, while
    // "PA12.mdb" does not, because its rest is "2.mdb".
    const std::string prefix = std::string(method->recordPrefix) + group;
    try {
        const auto history = history::StationHistory::openExisting(events.stationFolder());
        if (!history) {
            return {};
        }
        std::string subject;
        for (const history::Entry& entry : history->entriesFrom(afterSeq + 1)) {
            // Taking the minimum keeps substr from throwing on a subject shorter than the prefix;
            // such a subject fails starts_with anyway.
            const std::string_view rest =
                std::string_view(entry.subject).substr(std::min(prefix.size(), entry.subject.size()));
            if (entry.kind == history::kind::specimenStored && entry.subject.starts_with(prefix)
                && (rest.starts_with("$") || rest == ".mdb")) {
                // There is no break, so a later match overwrites an earlier one and the last one
                // wins.
                subject = entry.subject;
            }
        }
        return subject;
    } catch (const std::exception& error) {
        platform::logWarning(platform::LogArea::Run, error.what());
        return {};
    }
}

} // namespace

std::string KeptSpecimens::record(std::string_view kind, const RecordedSpecimen& specimen,
                                  const std::filesystem::path& kept, std::string_view subject,
                                  std::initializer_list<std::pair<std::string_view, std::string>> more) {
    // Without events nothing is recorded, and there is nothing to tell the operator.
    if (events_ == nullptr) {
        return {};
    }
    history::DetailJson detail;
    // The caller's pairs are written first, then the fixed keys.
    for (const auto& [key, value] : more) {
        detail.text(key, value);
    }
    detail.text("file", "unassigned/" + kept.filename().string())
        .text("method", methodNameOf(specimen))
        .text("group", specimen.field("Edit_bh"))
        .text("peak", platform::formatFixed(specimen.peakForce, 3));
    if (const auto error = events_->record(kind, detail, subject)) {
        return events::notRecordedText(*error);
    }
    return {};
}

void KeptSpecimens::store(const std::filesystem::path& kept, const std::string& group,
                          const std::string& user, std::function<void(const Answer&)> done) {
    RecordedSpecimen specimen = readSpecimenFile(kept).specimen;
    specimen.notStoredReason.clear();
    specimen.stopped = false;
    // An empty group keeps the group the file already carries.
    const std::string target = group.empty() ? specimen.field("Edit_bh") : group;
    setGroup(specimen.fields, target);
    // The sequence number is read before bringBack, so only entries written after this point are
    // searched for the stored file.
    const std::int64_t seqBefore = lastHistorySeq(events_);
    // The lambda holds copies of everything it needs because it can run after store() returns. It
    // also captures this, so this object must outlive the bring-back.
    run_.bringBack(specimen, [this, kept, target, user, specimen, seqBefore,
                              done = std::move(done)](BringBackOutcome outcome) {
        // For any other outcome the file stays where it is and the answer reports disposed as
        // false.
        if (outcome != BringBackOutcome::Stored && outcome != BringBackOutcome::AlreadyStored) {
            done({"试件未存入组 " + target + ": " + outcomeText(outcome), false});
            return;
        }
        const std::string note =
            "存入组 " + target + (outcome == BringBackOutcome::AlreadyStored ? " (组记录中已有)" : "");
        platform::logInfo(platform::LogArea::Run,
                          "kept specimen " + kept.string() + " stored into group " + target + " by " + user);
        const std::string subject =
            events_ != nullptr ? storedGroupFile(*events_, seqBefore, specimen, target) : std::string();
        const std::string notRecorded = record(history::kind::keptSpecimenStored, specimen, kept, subject,
                                               {{"outcome", outcomeText(outcome)}});
        // A history entry that could not be written is added to the message but never stops the
        // file from being moved.
        const std::string besides = notRecorded.empty() ? "" : "\n" + notRecorded;
        try {
            files_.dispose(kept, {"已存入", user, now(), note});
        } catch (const std::exception& error) {
            // Stored all the same: the next attempt finds it in its group and moves the file then.
            done({"试件已" + note + ", 但文件无法移入 done: " + error.what() + besides, false});
            return;
        }
        done({"试件已" + note + besides, true});
    });
}

std::string KeptSpecimens::discard(const std::filesystem::path& kept, const std::string& reason,
                                   const std::string& user) {
    // An empty reason, or one made only of spaces and tabs, is refused before anything is read or
    // moved.
    if (reason.find_first_not_of(" \t") == std::string::npos) {
        throw std::invalid_argument("放弃试件必须说明原因");
    }
    const RecordedSpecimen specimen =
        readSpecimenFile(kept).specimen; // a file that is no specimen is not moved as one
    // The file is moved before the entry is recorded; a failed entry only adds text to the answer.
    files_.dispose(kept, {"已放弃", user, now(), reason});
    platform::logInfo(platform::LogArea::Run,
                      "kept specimen " + kept.string() + " discarded by " + user + ": " + reason);
    return record(history::kind::keptSpecimenDiscarded, specimen, kept, "", {{"reason", reason}});
}

} // namespace vamo::host
