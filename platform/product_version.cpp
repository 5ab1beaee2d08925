/*
 * Appends the build-defined VAMO_VERSION literal by compile-time string concatenation.
 */
#include "platform/product_version.h"

namespace vamo::platform {

std::string_view productDesignation() {
    return "vamodesk " VAMO_VERSION;
}

} // namespace vamo::platform
