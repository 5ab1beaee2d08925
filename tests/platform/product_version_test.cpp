// The product designation that vamodesk --version and the login dialog show.
#include "platform/product_version.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace vamo::platform {
namespace {

TEST(ProductVersion, IsTheProductAndTheProjectsVersion) {
    const std::string designation(productDesignation());
    EXPECT_EQ(designation, "vamodesk " VAMO_PROJECT_VERSION);
    EXPECT_TRUE(std::regex_match(designation, std::regex(R"(vamodesk \d+\.\d+\.\d+)"))) << designation;
}

} // namespace
} // namespace vamo::platform
