#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vamo::platform {

// The operator's message for a failed start of an outside program by its start result code
// (platform/process.h), after `prefix` ("error", "up_Error: "); none for success (above 32) and for
// the codes without a message.
std::optional<std::string> startFailureMessage(int code, std::string_view prefix);

} // namespace vamo::platform
