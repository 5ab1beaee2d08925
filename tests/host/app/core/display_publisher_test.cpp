// The live displays in shared memory, read back as an outside program reads them: through their names.

#include "host/app/core/display_publisher.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace vamo::host {
namespace {

// The zero-terminated text in the named region, or no value when the name does not exist.
std::optional<std::string> readRegion(const std::string& name) {
    const int fd = ::shm_open(("/" + name).c_str(), O_RDONLY, 0);
    if (fd < 0) {
        return std::nullopt;
    }
    void* data = ::mmap(nullptr, DisplayPublisher::regionSize, PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    if (data == MAP_FAILED) {
        return std::nullopt;
    }
    const auto* bytes = static_cast<const char*>(data);
    std::string text(bytes, ::strnlen(bytes, DisplayPublisher::regionSize));
    ::munmap(data, DisplayPublisher::regionSize);
    return text;
}

std::vector<std::optional<std::string>> readAll() {
    std::vector<std::optional<std::string>> texts;
    for (const char* name : DisplayPublisher::regionNames) {
        texts.push_back(readRegion(name));
    }
    return texts;
}

TEST(DisplayPublisher, EachDisplayGoesIntoItsOwnRegionWholeOrCutToTheRegion) {
    DisplayPublisher publisher;
    controller::DisplayTexts texts;
    texts.press_display_windows = "123.45";
    texts.intensity_dislay_windows = "30.12";
    texts.speed_display_windows = "0.50";
    texts.max_press_windows = "987.65";
    texts.run_time_windows = "12.3";
    texts.intensity_max_windows = "not published";
    publisher.publish(texts, "系统状态：加载");
    EXPECT_EQ(readAll(), std::vector<std::optional<std::string>>(6)) << "nothing exists before open";

    publisher.open();
    ASSERT_TRUE(publisher.isOpen());
    EXPECT_EQ(readAll(), std::vector<std::optional<std::string>>(6, "")) << "zero-filled at first";
    publisher.publish(texts, "系统状态：加载");
    EXPECT_EQ(readAll(), (std::vector<std::optional<std::string>>{"123.45", "30.12", "0.50", "987.65",
                                                                  "系统状态：加载", "12.3"}));

    // A shorter text leaves nothing of the longer one; a text longer than the region is cut to it.
    texts.press_display_windows = "1.5";
    texts.run_time_windows = std::string(400, '9');
    publisher.publish(texts, "系统状态：停止");
    EXPECT_EQ(readRegion("Vyx_300_MapString_press"), "1.5");
    EXPECT_EQ(readRegion("Vyx_300_MapString_zt"), "系统状态：停止");
    EXPECT_EQ(readRegion("Vyx_300_MapString_time"), std::string(DisplayPublisher::regionSize - 1, '9'));

    publisher.close();
    EXPECT_FALSE(publisher.isOpen());
    EXPECT_EQ(readAll(), std::vector<std::optional<std::string>>(6)) << "the names are removed";
    publisher.publish(texts, "系统状态：停止"); // nothing to write into
}

} // namespace
} // namespace vamo::host
