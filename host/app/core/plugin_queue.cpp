#include "host/app/core/plugin_queue.h"

#include "platform/log.h"

#include <exception>

namespace vamo::host {

void PluginQueue::submit(Job job) {
    // Never at once: the caller may be a timer step, which must not wait for the plug-in's boxes.
    jobs_.push_back(std::move(job));
    schedule();
}

void PluginQueue::pluginFreed() {
    schedule();
}

void PluginQueue::schedule() {
    if (posted_ || jobs_.empty() || !canRun()) {
        return;
    }
    posted_ = true;
    post_([this] {
        posted_ = false;
        runNext();
    });
}

void PluginQueue::runNext() {
    if (jobs_.empty() || !canRun()) {
        return;
    }
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    running_ = true;
    try {
        const PluginHold holding(plugin_);
        job();
    } catch (const std::exception& error) {
        // Jobs show their own errors; one that escapes must not stop the queue.
        platform::logWarning(platform::LogArea::Plugin, error.what());
    }
    running_ = false;
    schedule();
}

} // namespace vamo::host
