#pragma once

#include <string_view>

// The lab page's own files, built into the program (assets/): nothing is fetched at build or run time.
namespace vamo::labweb {

std::string_view styleSheet(); // assets/labweb.css
std::string_view stationsScript(); // assets/stations.js

} // namespace vamo::labweb
