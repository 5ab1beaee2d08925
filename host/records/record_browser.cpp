/*
 * Holds the listed rows of one record source and routes queries, deletes, group files and
 * histories to it, falling back to the built-in station folder source whenever no other is set.
 * clear() must come before query() or addListed(), since only clear() empties the list and takes
 * the method's headers. Deletes refuse a blank reason before moving anything. They move each group
 * through GroupDeletion and remove only the rows whose move succeeded or whose file is not found.
 */
#include "host/records/record_browser.h"

#include <algorithm>
#include <system_error>

namespace vamo::records {

std::optional<std::filesystem::path> groupFileIn(const std::filesystem::path& outputFolder,
                                                 const std::string& fileName) {
    // The name's bytes are taken as UTF-8 whatever the locale. A name with a folder part differs
    // from its own filename(), so "a/b" is refused.
    const std::filesystem::path name(std::u8string(fileName.begin(), fileName.end()));
    if (fileName.empty() || name != name.filename() || name == "." || name == "..") {
        return std::nullopt;
    }
    return outputFolder / name;
}

RecordBrowser::RecordBrowser(std::filesystem::path outputFolder)
    : local_(std::move(outputFolder)),
      headers_(plainGridHeaders()) {
}

void RecordBrowser::setSource(RecordSource* source) {
    source_ = source != nullptr ? source : &local_;
    list_.clear();
    headers_ = plainGridHeaders();
}

void RecordBrowser::clear(methods::MethodId method) {
    list_.clear();
    method_ = method;
    headers_ = methods::testMethod(method).browserColumns->headers;
}

QueryOutcome RecordBrowser::query(const GroupFilter& filter, QueryEvents& events) {
    return source_->query(method_, filter, list_, events);
}

std::size_t RecordBrowser::addListed(GroupRow row, GroupFilter::Kind kind) {
    return addInQueryOrder(list_, std::move(row), kind);
}

namespace {

void refuseBlankReason(std::string_view reason) {
    if (reason.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        throw GroupMoveRefused("必须填写删除的原因, 记录未删除");
    }
}

} // namespace

bool RecordBrowser::deleteListed(std::size_t row, GroupDeletion& deletion, std::string_view reason,
                                 DeleteOutcome& outcome) {
    const std::string fileName = list_.fileName(row);
    const auto file = groupFileIn(outputFolder(), fileName);
    std::error_code error;
    if (!file || !std::filesystem::exists(*file, error)) {
        return true; // gone already: nothing to move, the row goes
    }
    try {
        deletion.remove(fileName, reason);
        ++outcome.deleted;
        return true;
    } catch (const std::exception& failure) {
        outcome.errors.push_back(fileName + ": " + failure.what());
        return false;
    }
}

RecordBrowser::DeleteOutcome RecordBrowser::deleteRow(std::size_t row, GroupDeletion& deletion,
                                                      std::string_view reason) {
    DeleteOutcome outcome;
    if (row >= list_.size()) {
        return outcome;
    }
    // This is set before the source check, so a source that keeps its groups leaves the same row
    // selected.
    outcome.select = row;
    if (!source_->deletesGroups()) {
        return outcome;
    }
    refuseBlankReason(reason);
    if (!deleteListed(row, deletion, reason, outcome)) {
        return outcome;
    }
    list_.remove(row);
    // With three rows, removing row 2 selects min(2, 1) = 1, the new last row. Removing row 0
    // selects 0, the row that moved up.
    outcome.select = list_.empty() ? std::nullopt : std::optional(std::min(row, list_.size() - 1));
    return outcome;
}

RecordBrowser::DeleteOutcome RecordBrowser::deleteAll(GroupDeletion& deletion, std::string_view reason) {
    DeleteOutcome outcome;
    if (!source_->deletesGroups() || list_.empty()) {
        return outcome;
    }
    refuseBlankReason(reason);
    // Rows are removed only after the loop, from the highest index down, so the collected indices
    // still name the right rows. For gone = {0, 2}, row 2 goes first, then row 0.
    std::vector<std::size_t> gone;
    for (std::size_t row = 0; row < list_.size(); ++row) {
        if (deleteListed(row, deletion, reason, outcome)) {
            gone.push_back(row);
        }
    }
    for (auto row = gone.rbegin(); row != gone.rend(); ++row) {
        list_.remove(*row);
    }
    if (list_.empty()) {
        headers_ = plainGridHeaders();
    }
    return outcome;
}

std::optional<std::filesystem::path> RecordBrowser::existingGroupFile(std::optional<std::size_t> row) const {
    if (!row || *row >= list_.size()) {
        return std::nullopt;
    }
    return source_->groupFile(list_.row(*row));
}

std::optional<GroupHistory> RecordBrowser::groupHistory(std::optional<std::size_t> row) const {
    if (!row || *row >= list_.size()) {
        return std::nullopt;
    }
    return source_->groupHistory(list_.row(*row));
}

} // namespace vamo::records
