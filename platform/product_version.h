#pragma once

#include <string_view>

namespace vamo::platform {

// The product and its version as the programs show it: "vamodesk 1.0.0" (vamodesk --version, the login
// dialog). The version is the project's, given by the build.
std::string_view productDesignation();

} // namespace vamo::platform
