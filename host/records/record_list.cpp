/*
 * Keeps rows in the order they were added and the grid order as indices into them, so inserting in
 * the middle shifts only four-byte numbers. append() and insertByDate() both end in insertAt().
 * datesInOrder_ and datedRows_ let insertByDate() search by halving while the dated rows form an
 * ascending prefix.
 */
#include "host/records/record_list.h"

#include "host/records/group_filter.h"

namespace vamo::records {

std::size_t RecordList::insertAt(std::size_t position, GroupRow row, std::optional<std::int64_t> date) {
    entries_.push_back(Entry{std::move(row), date});
    order_.insert(order_.begin() + static_cast<std::ptrdiff_t>(position),
                  static_cast<std::uint32_t>(entries_.size() - 1));
    return position;
}

std::size_t RecordList::append(GroupRow row) {
    auto date = gridDateNumber(row[gridDateColumn]);
    if (datesInOrder_ && date) {
        // The prefix stays valid only while every row so far is dated and not earlier than the
        // last: dates 5, 7 then 6 turn the halving off.
        if (datedRows_ == order_.size() && (datedRows_ == 0 || dateAt(datedRows_ - 1) <= *date)) {
            ++datedRows_;
        } else {
            datesInOrder_ = false;
        }
    }
    return insertAt(order_.size(), std::move(row), date);
}

std::size_t RecordList::insertByDate(GroupRow row) {
    const auto date = gridDateNumber(row[gridDateColumn]);
    if (!date) {
        return insertAt(order_.size(), std::move(row), date);
    }
    if (datesInOrder_) {
        // Below the last dated row that is not later: the same place the scan from the bottom finds.
        std::size_t low = 0;
        std::size_t high = datedRows_;
        // Finds the first dated row later than the date: for dates 3, 5, 5, 8, a new 5 lands at
        // index 3, after both fives.
        while (low < high) {
            const std::size_t middle = low + (high - low) / 2;
            if (dateAt(middle) <= *date) {
                low = middle + 1;
            } else {
                high = middle;
            }
        }
        ++datedRows_;
        return insertAt(low, std::move(row), date);
    }
    for (std::size_t i = order_.size(); i > 0; --i) {
        const auto& other = entries_[order_[i - 1]].date;
        if (other && *other <= *date) {
            return insertAt(i, std::move(row), date);
        }
    }
    return insertAt(0, std::move(row), date);
}

void RecordList::remove(std::size_t index) {
    if (index >= order_.size()) {
        return;
    }
    if (entries_[order_[index]].date && datedRows_ > 0 && index < datedRows_) {
        --datedRows_;
    }
    order_.erase(order_.begin() + static_cast<std::ptrdiff_t>(index));
    // Clearing when the last row goes drops the stored rows and turns the halving back on.
    if (order_.empty()) {
        clear();
    }
}

void RecordList::clear() {
    entries_.clear();
    order_.clear();
    datesInOrder_ = true;
    datedRows_ = 0;
}

} // namespace vamo::records
