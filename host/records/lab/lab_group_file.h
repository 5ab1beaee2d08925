#pragma once

#include "lab/group_content.h"

#include <filesystem>

namespace vamo::records {

// Writes a group's records as read from the lab database into a new group file at `path` (replacing one
// that is there), made from the station's empty template: test_set, result<n> and result_point<n> with the
// rows and texts the station's own file held, so that every reader of group files (查看, the report)
// reads it as it reads the original. A scratch file: its writes are not flushed one by one.
void writeLabGroupFile(const lab::GroupContent& content, const std::filesystem::path& path,
                       const std::filesystem::path& stationFolder);

} // namespace vamo::records
