#include "host/app/shutdown_signals.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace vamo::host {

namespace {

int signalPipe[2] = {-1, -1};

// kill, Ctrl+C, the end of the session or of its terminal, Ctrl+\: each runs the shutdown sequence.
constexpr int handledSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

void onSignal(int) {
    const char byte = 1;
    // Only async-signal-safe calls here: the notifier picks the byte up on the user-interface thread.
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

} // namespace

ShutdownSignals::ShutdownSignals(QObject* parent) : QObject(parent) {
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::runtime_error("cannot create the signal pipe");
    }
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : handledSignals) {
        ::sigaction(signal, &action, nullptr);
    }
    notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
        }
        emit requested();
    });
}

ShutdownSignals::~ShutdownSignals() {
    for (const int signal : handledSignals) {
        std::signal(signal, SIG_DFL);
    }
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

} // namespace vamo::host
