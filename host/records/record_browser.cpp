#include "host/records/record_browser.h"

#include <algorithm>
#include <system_error>

namespace vamo::records {

std::optional<std::filesystem::path> groupFileIn(const std::filesystem::path& outputFolder,
                                                 const std::string& fileName) {
    const std::filesystem::path name(std::u8string(fileName.begin(), fileName.end()));
    if (fileName.empty() || name != name.filename() || name == "." || name == "..") {
        return std::nullopt;
    }
    return outputFolder / name;
}

bool deleteGroupFile(const std::filesystem::path& outputFolder, const std::string& fileName) {
    const auto path = groupFileIn(outputFolder, fileName);
    if (!path) {
        return false;
    }
    std::error_code error;
    if (!std::filesystem::remove(*path, error) || error) {
        return false;
    }
    // A journal left by an interrupted write would be played back into a new file of the same name.
    std::filesystem::remove(path->string() + "-journal", error);
    return true;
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

std::optional<std::size_t> RecordBrowser::deleteRow(std::size_t row) {
    if (row >= list_.size()) {
        return std::nullopt;
    }
    if (!source_->deletesGroups()) {
        return row;
    }
    deleteGroupFile(outputFolder(), list_.fileName(row));
    list_.remove(row);
    if (list_.empty()) {
        return std::nullopt;
    }
    return std::min(row, list_.size() - 1);
}

void RecordBrowser::deleteAll() {
    if (!source_->deletesGroups()) {
        return;
    }
    for (std::size_t row = 0; row < list_.size(); ++row) {
        deleteGroupFile(outputFolder(), list_.fileName(row));
    }
    list_.clear();
    headers_ = plainGridHeaders();
}

std::optional<std::filesystem::path> RecordBrowser::existingGroupFile(std::optional<std::size_t> row) const {
    if (!row || *row >= list_.size()) {
        return std::nullopt;
    }
    return source_->groupFile(list_.row(*row));
}

} // namespace vamo::records
