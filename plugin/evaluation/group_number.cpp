/*
 * Advances a group number by one in its last three characters, keeps the characters before them,
 * and pads the new number to three digits.
 */
#include "plugin/evaluation/group_number.h"

#include "platform/ascii_text.h"
#include "platform/number_text.h"

#include <limits>

namespace vamo::evaluation {

using platform::trimmed;

std::string nextGroupNumber(std::string_view groupNumber) {
    const std::string_view text = trimmed(groupNumber);
    // Blank text comes back untouched, including its spaces.
    if (text.empty()) {
        return std::string(groupNumber);
    }
    // For "2301" the head is "2" and the tail "301", which becomes 302 and gives "2302".
    const std::size_t tail = text.size() < 3 ? text.size() : 3;
    const std::string_view head = text.substr(0, text.size() - tail);
    const auto number = platform::parseInteger(text.substr(text.size() - tail));
    if (!number || *number == std::numeric_limits<int>::max()) {
        return std::string(text);
    }
    const std::string next = std::to_string(*number + 1);
    switch (next.size()) {
    case 1:
        return std::string(head) + "00" + next;
    case 2:
        return std::string(head) + "0" + next;
    case 3:
        return std::string(head) + next;
    // A tail of "999" becomes 1000, which has four digits, so the trimmed number comes back
    // unchanged.
    default:
        return std::string(text);
    }
}

} // namespace vamo::evaluation
