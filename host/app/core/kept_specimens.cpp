#include "host/app/core/kept_specimens.h"

#include "platform/local_time.h"
#include "platform/log.h"

#include <chrono>
#include <stdexcept>

namespace vamo::host {

namespace {

std::string now() {
    return platform::formatLocalTime(std::chrono::system_clock::now(), "%Y-%m-%d %H:%M:%S");
}

void setGroup(PanelFields& fields, const std::string& group) {
    for (auto& [name, text] : fields) {
        if (name == "Edit_bh") {
            text = group;
            return;
        }
    }
    fields.emplace_back("Edit_bh", group);
}

} // namespace

void KeptSpecimens::store(const std::filesystem::path& kept, const std::string& group,
                          const std::string& user, std::function<void(const Answer&)> done) {
    RecordedSpecimen specimen = readSpecimenFile(kept).specimen;
    specimen.notStoredReason.clear();
    specimen.stopped = false;
    const std::string target = group.empty() ? specimen.field("Edit_bh") : group;
    setGroup(specimen.fields, target);
    run_.bringBack(std::move(specimen), [this, kept, target, user,
                                         done = std::move(done)](BringBackOutcome outcome) {
        if (outcome != BringBackOutcome::Stored && outcome != BringBackOutcome::AlreadyStored) {
            done({"试件未存入组 " + target + ": " + outcomeText(outcome), false});
            return;
        }
        const std::string note =
            "存入组 " + target + (outcome == BringBackOutcome::AlreadyStored ? " (组记录中已有)" : "");
        platform::logInfo(platform::LogArea::Run,
                          "kept specimen " + kept.string() + " stored into group " + target + " by " + user);
        try {
            files_.dispose(kept, {"已存入", user, now(), note});
        } catch (const std::exception& error) {
            // Stored all the same: the next attempt finds it in its group and moves the file then.
            done({"试件已" + note + ", 但文件无法移入 done: " + error.what(), false});
            return;
        }
        done({"试件已" + note, true});
    });
}

void KeptSpecimens::discard(const std::filesystem::path& kept, const std::string& reason,
                            const std::string& user) {
    if (reason.find_first_not_of(" \t") == std::string::npos) {
        throw std::invalid_argument("放弃试件必须说明原因");
    }
    readSpecimenFile(kept); // a file that is no specimen is not moved as one
    files_.dispose(kept, {"已放弃", user, now(), reason});
    platform::logInfo(platform::LogArea::Run,
                      "kept specimen " + kept.string() + " discarded by " + user + ": " + reason);
}

} // namespace vamo::host
