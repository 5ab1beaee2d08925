#pragma once

#include "host/records/browser_columns.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vamo::records {

// One listed group: the texts of the grid's columns, the group file's name last.
using GroupRow = std::array<std::string, gridColumns>;

// The listed groups of the browser in grid order, without the header row.
class RecordList {
public:
    std::size_t size() const { return order_.size(); }
    bool empty() const { return order_.empty(); }
    const GroupRow& row(std::size_t index) const { return entries_[order_.at(index)].row; }
    const std::string& fileName(std::size_t index) const { return row(index)[gridFileNameColumn]; }

    // Adds the row at the end; returns its index.
    std::size_t append(GroupRow row);
    // Adds the row so that the dates stay in ascending order: below the last row whose date is not later,
    // or at the top when there is none; after rows of the same date. A row whose date cannot be read goes
    // to the end; rows whose dates cannot be read are passed over when looking for the place. Returns the
    // row's index.
    std::size_t insertByDate(GroupRow row);
    void remove(std::size_t index);
    void clear();

private:
    struct Entry {
        GroupRow row;
        std::optional<std::int64_t> date;
    };
    std::size_t insertAt(std::size_t position, GroupRow row, std::optional<std::int64_t> date);

    std::int64_t dateAt(std::size_t index) const { return *entries_[order_[index]].date; }

    // Rows are kept where they were added; the grid order is a list of their places, so that a row added
    // in the middle moves only small numbers.
    std::vector<Entry> entries_;
    std::vector<std::uint32_t> order_;
    // While the rows with a date come first, in ascending order, followed by those without (as adding by
    // date keeps them), the place of a new row is found by halving: the first `datedRows_` rows are dated.
    bool datesInOrder_ = true;
    std::size_t datedRows_ = 0;
};

} // namespace vamo::records
