/*
 * Maps a datasave start code to the optional failure message from the platform.
 */
#include "plugin/evaluation/shell_messages.h"

#include "platform/start_failure_message.h"

namespace vamo::evaluation {

std::optional<std::string> datasaveStartMessage(int code) {
    return platform::startFailureMessage(code, "error");
}

} // namespace vamo::evaluation
