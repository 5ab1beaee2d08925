// dll_test_endone, dll_test_stored and dll_test_endall: the exports of specimen completion and group
// evaluation. Each body runs inside guardedCall, so no exception crosses the C boundary.
#include "platform/text_encoding.h"
#include "plugin/evaluation/specimen_completion.h"
#include "plugin/frame/loaded_plugin.h"
#include "plugin_interface/exports.h"

#include <QCoreApplication>
#include <QThread>

using vamo::plugin::LoadedPlugin;
using vamo::plugin::pluginExport;

namespace {

// The services handed to each call: the local date-time source, and a host turn that processes
// pending Qt events and then sleeps 10 ms. writeExchangeRow repeats that turn before starting
// datasave.
vamo::evaluation::EvaluationServices services() {
    return {vamo::evaluation::localDateTime, [] {
                QCoreApplication::processEvents();
                QThread::msleep(10);
            }};
}

} // namespace

extern "C" {

std::int32_t dll_test_endone(std::int32_t uploadFlag, float peakForce, float testTime, float lowerYield,
                             float gaugeLength, const char16_t* curveFile,
                             const char16_t* curveTable) noexcept {
    return pluginExport(std::int32_t{0}, [&](LoadedPlugin& plugin) {
        // The UTF-16 curve file and table names are converted to UTF-8 before the arguments are
        // built.
        const vamo::evaluation::EndOneArguments arguments{uploadFlag,
                                                          peakForce,
                                                          testTime,
                                                          lowerYield,
                                                          gaugeLength,
                                                          vamo::platform::utf16ToUtf8(curveFile),
                                                          vamo::platform::utf16ToUtf8(curveTable)};
        return vamo::evaluation::completeSpecimen(plugin.module, arguments, services());
    });
}

// Reports 1 only after completeSpecimen has committed the specimen. From the start of
// dll_test_endone until then it reports 0, so the host can tell whether storing succeeded.
std::int32_t dll_test_stored(std::int32_t /*unused*/) noexcept {
    return pluginExport(std::int32_t{0}, [](LoadedPlugin& plugin) {
        return std::int32_t{plugin.module.specimenStored() ? 1 : 0};
    });
}

void dll_test_endall(std::int32_t uploadFlag) noexcept {
    // Returns nothing to the host. The group is evaluated over the specimens stored so far, with
    // the host's upload flag.
    pluginExport([&](LoadedPlugin& plugin) {
        vamo::evaluation::endGroupEarly(plugin.module, uploadFlag, services());
    });
}

} // extern "C"
