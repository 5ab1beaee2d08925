/*
 * Builds a private station folder in a temporary directory, with db/ holding two empty group-file
 * templates and an empty output/, and reads or writes its sys_set.ini as raw bytes. ModuleHarness
 * wires a PluginModule to that folder through service callbacks: the station root, the scripted
 * dialogs, a recorder of handed-over divisors, and a fixed date. The free helpers read back a
 * group file's test_set rows and work out which group file a panel uses, so the tests can inspect
 * what the module created.
 */
#include "tests/plugin/frame/station_fixture.h"

#include "storage/database.h"
#include "storage/query.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vamo::plugin::test {

// Both templates are created up front. Tests then delete or alter them to steer which one a start
// copies.
StationFolder::StationFolder() {
    std::filesystem::create_directories(root() / "db");
    std::filesystem::create_directories(root() / "output");
    for (int number : {1, 2}) {
        storage::Database::create(templatePath(number).string());
    }
}

std::filesystem::path StationFolder::templatePath(int number) const {
    return root() / "db" / ("temp_mdb" + std::to_string(number) + ".mdb");
}

void StationFolder::writeSysSet(const std::string& content) const {
    // Binary mode writes "\r\n" and other bytes unchanged. The temporary stream truncates any old
    // file and is flushed and closed when the statement ends.
    std::ofstream(sysSetIni(), std::ios::binary) << content;
}

// A missing file opens nothing, so no characters are copied and the result is an empty string.
std::string StationFolder::readSysSet() const {
    std::ifstream file(sysSetIni(), std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The callbacks capture this and read station, divisors and today when they are called. These
// members are declared before module, so they are built before the module that uses them.
ModuleHarness::ModuleHarness(const MethodDescriptor& method)
    : module(method, ModuleServices{.stationFolder = [this] { return station.root(); },
                                    .dialogs = dialogs,
                                    .handOver = [this](float divisor) { divisors.push_back(divisor); },
                                    .today = [this] { return today; }}) {
}

// The panel reference belongs to the module and is valid until Modalclose removes the panel.
PanelModel& ModuleHarness::showPanel() {
    PanelModel& panel = module.openPanel();
    module.showPanel();
    return panel;
}

std::vector<std::string> testSetOf(const std::filesystem::path& groupFile) {
    auto database = storage::Database::open(groupFile.string());
    storage::Query query(database, "Select * from test_set");
    std::vector<std::string> rows;
    // Rows come in the order the query returns them, each as "name=str".
    for (; !query.eof(); query.next()) {
        rows.push_back(query.field("name") + "=" + query.field("str"));
    }
    return rows;
}

std::filesystem::path groupFileFor(const ModuleHarness& harness, const MethodDescriptor& method,
                                   const std::string& groupNumber, const std::string& age) {
    // With method.ageInFileName set, group kGroup at age 7 gives prefix + kGroup + "$7.mdb" under
    // output/. Without that flag, the age is left out.
    std::string name = method.prefix + groupNumber;
    if (method.ageInFileName) {
        name += "$" + age;
    }
    return harness.station.output() / (name + ".mdb");
}

} // namespace vamo::plugin::test
