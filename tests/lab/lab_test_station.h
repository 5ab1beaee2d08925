#pragma once

// A station folder with group files, and a lab database of its own to mirror it into, for the tests of the
// lab database, of labsync and of the record browser's lab source.

#include "lab/lab_roles.h"
#include "lab/lab_schema.h"
#include "tests/support/group_file_fixture.h"
#include "tests/support/lab_server.h"
#include "tests/support/temp_station.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace vamo::lab::testing {

using vamo::testing::KeyRows;

// The shared server, or a skip of the test when this machine has none.
#define LAB_SERVER_OR_SKIP(server)                                                                           \
    vamo::testing::LabServer* server = vamo::testing::LabServer::shared(LAB_DB_SCRIPT);                      \
    if (server == nullptr) {                                                                                 \
        GTEST_SKIP() << vamo::testing::LabServer::skipReason();                                              \
    }

// A database of its own on the shared server, with the lab tables.
inline std::string freshLabDatabase(vamo::testing::LabServer& server, const std::string& name) {
    const std::string connection = server.freshDatabase(name);
    PgConnection pg(connection);
    initLabSchema(pg);
    return connection;
}

// Adds a password the tests were issued to the list (VAMO_LAB_PASSWORD_LIST) that the test
// lab_test_logs_hold_no_password looks for in the logs of the run.
inline void rememberIssuedPassword(const std::string& password) {
    const char* list = std::getenv("VAMO_LAB_PASSWORD_LIST");
    if (list != nullptr && *list != '\0' && !password.empty()) {
        std::ofstream(list, std::ios::app) << password << "\n";
    }
}

// The TLS connection string of an issued role on database `database`, its password in a passfile of its
// own in `folder` (mode 0600), as a station or reader is told to connect.
inline std::string roleConnection(const vamo::testing::LabServer& server, const std::string& database,
                                  const IssuedRole& issued, const std::filesystem::path& folder) {
    const auto passfile = folder / (issued.role + ".pgpass");
    std::ofstream(passfile) << "*:*:" << database << ":" << issued.role << ":" << issued.password << "\n";
    std::filesystem::permissions(passfile,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    rememberIssuedPassword(issued.password);
    return server.tlsConnection(database) + " user=" + issued.role + " passfile='" + passfile.string() + "'";
}

// A conccomp group file "SNKY-<number>$28.mdb" with `specimens` specimens of curves of `points` points.
inline void writeConcreteGroup(const vamo::testing::TempStation& station, const std::string& number,
                               int specimens, const std::string& date = "20240315", int points = 60) {
    auto keys = vamo::testing::groupKeys("普通混凝土抗压", number);
    for (auto& [name, value] : keys) {
        if (name == "试件日期") {
            value = date;
        } else if (name == "已试验块数") {
            value = std::to_string(specimens);
        }
    }
    auto stored = vamo::testing::specimensWithPeaks(specimens);
    for (auto& specimen : stored) {
        specimen.points.resize(static_cast<std::size_t>(points), {1.5, 100});
    }
    vamo::testing::writeGroupFile(station / ("output/SNKY-" + number + "$28.mdb"), keys, stored);
}

} // namespace vamo::lab::testing
