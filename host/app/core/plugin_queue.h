#pragma once

#include "host/app/core/run_interfaces.h"

#include <deque>
#include <functional>
#include <string>

namespace vamo::host {

// Everything that enters the plug-in goes through this queue: operator commands (开始, 停止, 结束一组,
// the method menu, 打印报告) and the work of recorded specimens (their start, then their completion).
// One job at a time, in order, always from the event loop: never inside the caller (a timer step must
// not wait for a plug-in's box), never while another job runs or an export is on the stack, and the next
// one only after the previous has returned, never inside its dialogs.
class PluginQueue {
public:
    // Schedules a call from the event loop (QTimer::singleShot(0) in the program).
    using Post = std::function<void(std::function<void()>)>;
    using Job = std::function<void()>;

    PluginQueue(RunPlugin& plugin, Post post) : plugin_(plugin), post_(std::move(post)) {}

    // Queues `job`; it runs from the event loop once the plug-in is free and the jobs before it are done.
    void submit(Job job);
    // The plug-in became free: the next waiting job is scheduled.
    void pluginFreed();

    std::size_t waiting() const { return jobs_.size(); }

private:
    bool canRun() const { return !running_ && !plugin_.busy(); }
    void schedule();
    void runNext();

    RunPlugin& plugin_;
    Post post_;
    std::deque<Job> jobs_;
    bool running_ = false;
    bool posted_ = false;
};

} // namespace vamo::host
