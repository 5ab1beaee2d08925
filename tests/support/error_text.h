#pragma once

#include <exception>
#include <string>

namespace vamo::testing {

// The message of the exception `action` throws, or "(no error)".
template <typename Action>
std::string errorOf(Action&& action) {
    try {
        action();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "(no error)";
}

} // namespace vamo::testing
