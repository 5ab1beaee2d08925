// A stand-in test-method plug-in for the host's window tests: it exports what the host calls, shows a
// small panel, answers with fixed values and appends every call to <program folder>/plugin-calls.log.
#include "plugin_interface/exports.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

void logCall(const std::string& call) {
    const char* folder = std::getenv("VAMODESK_PROGRAM_FOLDER");
    if (folder == nullptr) {
        return;
    }
    std::ofstream(std::string(folder) + "/plugin-calls.log", std::ios::app) << call << "\n";
}

QPointer<QWidget> panel;

} // namespace

void ModalShow(void* parent) noexcept {
    logCall("ModalShow");
    if (panel == nullptr) {
        panel = new QLabel(QStringLiteral("fake panel"), static_cast<QWidget*>(parent));
        panel->setObjectName("concflex_form");
    }
    panel->show();
}

void Modalclose() noexcept {
    logCall("Modalclose");
    delete panel;
    panel = nullptr;
}

float dll_test_getsp(std::int32_t) noexcept {
    logCall("dll_test_getsp");
    return 11.2549f;
}

float dll_test_start(std::int32_t, const char16_t*) noexcept {
    logCall("dll_test_start");
    return 11.25f;
}

void dll_test_stop(std::int32_t) noexcept {
    logCall("dll_test_stop");
}

std::int32_t dll_test_endone(std::int32_t upload, float peak, float, float, float, const char16_t*,
                             const char16_t*) noexcept {
    logCall("dll_test_endone " + std::to_string(upload) + " " + std::to_string(peak));
    return 0;
}

void dll_test_endall(std::int32_t upload) noexcept {
    logCall("dll_test_endall " + std::to_string(upload));
}
