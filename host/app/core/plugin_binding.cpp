#include "host/app/core/plugin_binding.h"

#include "platform/text_encoding.h"
#include "plugin_interface/exports.h"

#include <bit>
#include <cstdint>
#include <stdexcept>

namespace vamo::host {

namespace {

constexpr std::string_view unavailableText = "功能无效";

} // namespace

float PluginBinding::lowerYieldConstant() {
    return std::bit_cast<float>(std::uint32_t{0x44BA63F0});
}

PluginBinding::~PluginBinding() = default;

class PluginBinding::ExportCall {
public:
    ExportCall(PluginBinding& binding, const char* name) : binding_(binding), hold_(binding) {
        if (binding_.exportRunning_) {
            throw std::logic_error(std::string("the plug-in export ") + name
                                   + " was called while another export is running");
        }
        binding_.exportRunning_ = true;
    }
    ~ExportCall() { binding_.exportRunning_ = false; }
    ExportCall(const ExportCall&) = delete;
    ExportCall& operator=(const ExportCall&) = delete;

private:
    PluginBinding& binding_;
    PluginHold hold_;
};

void PluginBinding::release() {
    if (holds_ > 0 && --holds_ == 0 && idle_) {
        idle_();
    }
}

void PluginBinding::refuseWhileBusy(const char* what) const {
    if (busy()) {
        throw std::logic_error(std::string("cannot ") + what + " while a plug-in export is running");
    }
}

void PluginBinding::reportUnavailable() {
    dialogs_.message(unavailableText, unavailableText);
}

void* PluginBinding::resolveAddress(const char* name) {
    void* address = library_ ? library_->symbol(name) : nullptr;
    if (address == nullptr) {
        reportUnavailable();
    }
    return address;
}

void PluginBinding::unload(bool callModalclose) {
    if (!library_) {
        return;
    }
    refuseWhileBusy("unload the plug-in");
    if (callModalclose) {
        if (auto* modalclose = library_->function<decltype(::Modalclose)>("Modalclose")) {
            const ExportCall running(*this, "Modalclose");
            modalclose();
        }
    }
    if (panelCleanup_) {
        panelCleanup_();
    }
    library_.reset();
    panelShown_ = false;
}

bool PluginBinding::bind(const std::string& pluginName, void* panelParent) {
    refuseWhileBusy("bind a plug-in");
    unload(true);
    library_ = platform::DynamicLibrary::load(dllFolder_ / (pluginName + platform::librarySuffix()));
    decltype(&::ModalShow) modalShow = nullptr;
    if (library_) {
        modalShow = library_->function<decltype(::ModalShow)>("ModalShow");
    } else {
        reportUnavailable();
    }
    if (modalShow == nullptr) {
        reportUnavailable();
        return false;
    }
    {
        const ExportCall running(*this, "ModalShow");
        modalShow(panelParent);
    }
    panelShown_ = true;
    return true;
}

void PluginBinding::unloadWithoutClose() {
    unload(false);
}

void PluginBinding::closeAndUnload() {
    unload(true);
}

std::optional<float> PluginBinding::speed() {
    auto* getsp = resolve<decltype(::dll_test_getsp)>("dll_test_getsp");
    if (getsp == nullptr) {
        return std::nullopt;
    }
    const ExportCall running(*this, "dll_test_getsp");
    return getsp(0);
}

std::optional<float> PluginBinding::start(std::string_view tester) {
    auto* startExport = resolve<decltype(::dll_test_start)>("dll_test_start");
    if (startExport == nullptr) {
        return std::nullopt;
    }
    const std::u16string name = platform::utf8ToUtf16(tester);
    const ExportCall running(*this, "dll_test_start");
    return startExport(0, name.c_str());
}

bool PluginBinding::stop() {
    auto* stopExport = resolve<decltype(::dll_test_stop)>("dll_test_stop");
    if (stopExport == nullptr) {
        return false;
    }
    const ExportCall running(*this, "dll_test_stop");
    stopExport(0);
    return true;
}

std::optional<int> PluginBinding::endOne(int uploadFlag, float peakForce) {
    auto* endOneExport = resolve<decltype(::dll_test_endone)>("dll_test_endone");
    if (endOneExport == nullptr) {
        return std::nullopt;
    }
    const ExportCall running(*this, "dll_test_endone");
    return endOneExport(uploadFlag, peakForce, testTime, lowerYieldConstant(), gaugeConstant, curveFileName,
                        curveTableName);
}

bool PluginBinding::endAll(int uploadFlag) {
    auto* endAllExport = resolve<decltype(::dll_test_endall)>("dll_test_endall");
    if (endAllExport == nullptr) {
        return false;
    }
    {
        const ExportCall running(*this, "dll_test_endall");
        endAllExport(uploadFlag);
    }
    return true;
}

void PluginBinding::rebind() {
    if (rebind_) {
        rebind_();
    }
}

} // namespace vamo::host
