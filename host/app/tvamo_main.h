#pragma once

#include "platform/station_folder.h"

#include <QMainWindow>

#include <functional>
#include <memory>
#include <string>

namespace vamo::platform {
class Dialogs;
}
namespace vamo::controller {
class LiveMeasurement;
class StationLine;
} // namespace vamo::controller
namespace vamo::record_files {
enum class MethodId;
}
namespace vamo::methods {
using record_files::MethodId;
}
namespace vamo::users {
struct LoginState;
}
namespace vamo::host {
class HostForms;
class LoadChart;
class PluginBinding;
class RunControl;
class RunTimers;
} // namespace vamo::host

// The station's main window (the plug-ins find it by its class name): the live values and the load-time
// curve, the chosen method's panel with the run buttons, the tool bar, the menus and the status bar. It
// owns the station's parts (serial line, run control and its timers, plug-in binding and queue, specimen
// files), hands them to one another and turns the operator's commands into their calls; the logic lives
// in the display-free core.
class Tvamo_main : public QMainWindow {
    Q_OBJECT
public:
    struct Environment {
        // dll/ from the program folder; sys_set.ini, db/, shangchuan/ and dev/ from the station folder.
        vamo::platform::StationFolders folders;
        vamo::platform::Dialogs& dialogs;
        vamo::host::HostForms& forms;
        // Gives up the single-instance marker.
        std::function<void()> releaseInstanceLock;
        // Ends the process at once, after the shutdown sequence or a cancelled start.
        std::function<void()> endProcess;
    };

    explicit Tvamo_main(Environment environment);
    ~Tvamo_main() override;

    // The start-up sequence, the login first. False when the program ended during it.
    bool startUp();
    // The one shutdown sequence of every way out.
    void shutdown();
    // The test-method menu's choice of `method`.
    void chooseMethod(vamo::methods::MethodId method);
    // Chooses the method whose plug-in is `library`; true when its panel is shown.
    bool chooseMethodOf(const std::string& library);

    // The parts, for the program's entry and the tests.
    vamo::controller::LiveMeasurement& live();
    vamo::host::RunControl& run();
    vamo::host::PluginBinding& binding();
    vamo::host::LoadChart& chart();
    const vamo::users::LoginState& loginState() const;
    QWidget* panelArea() const;
    QMenu* methodMenu() const;
    vamo::controller::StationLine& line();
    vamo::host::RunTimers& timers();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Station;
    std::unique_ptr<Station> station_;
};
