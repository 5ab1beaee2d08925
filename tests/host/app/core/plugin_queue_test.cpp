#include "run_fakes.h"

#include <gtest/gtest.h>

namespace vamo::host::testing {
namespace {

struct QueueFixture {
    FakePlugin plugin;
    std::vector<std::function<void()>> posted;
    PluginQueue queue{plugin, [this](std::function<void()> job) { posted.push_back(std::move(job)); }};
    std::vector<std::string> log;

    // The event loop: runs what was posted, including what the jobs post.
    void runEventLoop() {
        while (!posted.empty()) {
            auto job = std::move(posted.front());
            posted.erase(posted.begin());
            job();
        }
    }
};

// A timer step that submits a job must not wait for the plug-in's boxes: the job never runs inside the
// caller, even when the plug-in is free.
TEST(PluginQueue, AJobRunsFromTheEventLoopNeverInsideTheCallerAndHoldsThePluginMeanwhile) {
    QueueFixture f;
    f.queue.submit([&] { f.log.push_back(f.plugin.busy() ? "busy" : "free"); });
    EXPECT_TRUE(f.log.empty());
    f.runEventLoop();
    EXPECT_EQ(f.log, (std::vector<std::string>{"busy"}));
    EXPECT_FALSE(f.plugin.busy());
}

// 打印报告 and 开始 pressed while the plug-in was busy: the browser's job runs its own event loop, and
// 开始 must not run inside it.
TEST(PluginQueue, QueuedCommandsRunOneAtATimeAndNeverInsideAnEarlierOnesDialog) {
    QueueFixture f;
    f.plugin.hold();
    f.queue.submit([&] {
        f.log.push_back("print begins");
        f.runEventLoop(); // the browser's dialog
        f.log.push_back("print ends");
    });
    f.queue.submit([&] { f.log.push_back("start"); });
    EXPECT_TRUE(f.log.empty()) << "nothing runs while the plug-in is busy";
    f.plugin.release();
    f.queue.pluginFreed();
    f.runEventLoop();
    EXPECT_EQ(f.log, (std::vector<std::string>{"print begins", "print ends", "start"}));
    EXPECT_EQ(f.queue.waiting(), 0u);
}

TEST(PluginQueue, JobsRunInTheOrderTheyCameAndAFailingJobDoesNotStopTheQueue) {
    QueueFixture f;
    f.queue.submit([&] {
        f.queue.submit([&] { f.log.push_back("third"); });
        f.log.push_back("first");
        throw std::runtime_error("the first job failed");
    });
    f.queue.submit([&] { f.log.push_back("second"); });
    f.runEventLoop();
    EXPECT_EQ(f.log, (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_EQ(f.plugin.holds, 0);
}

} // namespace
} // namespace vamo::host::testing
