// labsync: mirrors one station's records into the lab's PostgreSQL database, once or on and on.
#include "lab/lab_roles.h"
#include "lab/lab_schema.h"
#include "lab/lab_setting.h"
#include "platform/file_identity.h"
#include "tools/labsync/options.h"
#include "tools/labsync/station_identity.h"
#include "tools/labsync/station_mirror.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <iostream>
#include <memory>
#include <optional>
#include <thread>

namespace {

std::atomic<bool> stopRequested{false};

void requestStop(int) {
    stopRequested = true;
}

void say(const std::string& text) {
    std::cout << "labsync: " << text << std::endl;
}

void complain(const std::string& text) {
    std::cerr << "labsync: " << text << std::endl;
}

// A connection to the lab database with the station claimed and its mirror ready.
struct Session {
    vamo::lab::PgConnection connection;
    std::optional<vamo::lab::StationMirror> mirror;
};

std::unique_ptr<Session> openSession(const std::string& connectionString,
                                     const std::filesystem::path& station) {
    auto session =
        std::unique_ptr<Session>(new Session{vamo::lab::PgConnection(connectionString), std::nullopt});
    vamo::lab::checkLabSchema(session->connection);
    const auto identity = vamo::lab::readStationIdentity(station);
    const long long id = vamo::lab::claimStation(session->connection, identity);
    session->mirror.emplace(session->connection, id, station, complain, vamo::platform::defaultSettleNs);
    say("mirroring " + station.string() + " into the " + session->connection.target() + " as station "
        + identity.key);
    return session;
}

void sleepUnlessStopped(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!stopRequested && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// The host the lab's stations and readers reach the server by: the administrator's, unless that is a
// local socket.
std::string serverHost(const vamo::lab::PgConnection& administrator) {
    const std::string host = administrator.host();
    return host.empty() || host.front() == '/' ? std::string("LABSERVER") : host;
}

// How a new role connects, for the administrator to pass on; the password is shown here only.
void printConnection(const vamo::lab::PgConnection& administrator, const vamo::lab::IssuedRole& issued,
                     const std::string& savingOption) {
    const std::string setting = "host=" + serverHost(administrator) + " port=" + administrator.port()
                                + " dbname=" + administrator.database() + " user=" + issued.role
                                + " sslmode=verify-full sslrootcert=/etc/vamodesk/lab-ca.crt";
    std::cout
        << "On the station PC, as the user that connects (the one that runs labsync for a station; each\n"
           "operator for a record browser):\n";
    if (issued.password.empty()) {
        std::cout << "  1. give that user the client certificate of CN=" << issued.role
                  << " signed by the lab's CA (~/.postgresql/postgresql.crt and postgresql.key, mode 0600)\n";
    } else {
        std::cout
            << "  1. put this line into ~/.pgpass (mode 0600) or into a file that passfile=PATH names:\n"
            << "     *:*:" << administrator.database() << ":" << issued.role << ":" << issued.password
            << "\n";
    }
    std::cout << "  2. copy the lab's CA certificate to /etc/vamodesk/lab-ca.crt and name the database:\n"
              << "     labsync --station DIR " << savingOption << " \"" << setting << "\"\n";
    if (!issued.password.empty()) {
        std::cout << "The password is shown this once and stored nowhere but the server (as its verifier).\n";
    }
}

int administer(const vamo::lab::Options& options) {
    vamo::lab::PgConnection administrator(*options.database);
    if (options.init) {
        vamo::lab::initLabSchema(administrator);
        say("the lab's roles and tables are in the " + administrator.target()
            + ": add each station with --add-station NAME and the record browsers' role with --add-reader "
              "NAME");
    } else if (options.addStation) {
        const auto issued = vamo::lab::addLabStation(administrator, *options.addStation, options.certificate,
                                                     options.stationKey.value_or(""));
        say("station " + issued.role + " is registered in the " + administrator.target() + "; its role "
            + issued.role + " writes only this station's rows");
        printConnection(administrator, issued, "--save-db --db");
    } else {
        const auto issued = vamo::lab::addLabReader(administrator, *options.addReader, options.certificate);
        say("the reader " + issued.role + " may read every station's records in the " + administrator.target()
            + " and write nothing");
        printConnection(administrator, issued, "--save-reader");
    }
    return 0;
}

int run(const vamo::lab::Options& options) {
    if (options.database) {
        vamo::lab::checkConnectionSetting(*options.database);
    }
    if (options.administers()) {
        return administer(options);
    }
    const auto station = vamo::lab::stationFolder(options);
    if (options.saveReader) {
        vamo::lab::saveLabReaderSetting(station, *options.saveReader);
        say("the record browser reads the " + vamo::lab::describeTarget(*options.saveReader));
        if (!options.saveDatabase) {
            return 0;
        }
    }
    const std::string connectionString = vamo::lab::labConnectionString(station, options.database);
    if (options.saveDatabase) {
        vamo::lab::saveLabDatabaseSetting(station, connectionString);
        if (options.saveReader) {
            return 0;
        }
    }
    std::unique_ptr<Session> session;
    std::string lastFailure;
    while (!stopRequested) {
        try {
            if (!session) {
                session = openSession(connectionString, station);
            }
            const auto report = session->mirror->pass();
            if (!lastFailure.empty()) {
                say("the lab database answers again");
                lastFailure.clear();
            }
            if (report.changedAnything() || options.once) {
                say("pass: " + std::to_string(report.groupFiles) + " group files, "
                    + std::to_string(report.written) + " written, " + std::to_string(report.touched)
                    + " unchanged in content, " + std::to_string(report.deleted) + " marked deleted, "
                    + std::to_string(report.damaged) + " unreadable"
                    + (report.summaryWritten ? ", Normal.mdb mirrored" : "")
                    + (report.historyEntries + report.findings + report.refused > 0
                           ? ", " + std::to_string(report.historyEntries) + " history entries mirrored, "
                                 + std::to_string(report.findings) + " findings recorded, "
                                 + std::to_string(report.refused) + " groups not vouched for by the history"
                           : ""));
            }
            if (options.once) {
                return 0;
            }
        } catch (const vamo::lab::StationConflict& conflict) {
            complain(conflict.what());
            return 3;
        } catch (const vamo::lab::LabSettingRefused& refused) {
            complain(refused.what());
            return 2;
        } catch (const std::exception& error) {
            // The lab database is away (or the folder cannot be read): try again after the interval.
            // One message per outage: its texts change as the server goes down and comes up again.
            session.reset();
            if (lastFailure.empty()) {
                complain(std::string(error.what()) + (options.once ? "" : "; trying again"));
                lastFailure = error.what();
            }
            if (options.once) {
                return 1;
            }
        }
        sleepUnlessStopped(options.intervalMs);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::signal(SIGTERM, requestStop);
    std::signal(SIGINT, requestStop);
    std::signal(SIGPIPE, SIG_IGN);
    try {
        const std::vector<std::string_view> arguments(argv + 1, argv + argc);
        const auto options = vamo::lab::parseOptions(arguments);
        if (options.help) {
            std::cout << vamo::lab::usageText();
            return 0;
        }
        return run(options);
    } catch (const vamo::lab::UsageError& error) {
        complain(error.what());
        return 2;
    } catch (const vamo::lab::LabSettingRefused& error) {
        complain(error.what());
        return 2;
    } catch (const std::exception& error) {
        complain(error.what());
        return 1;
    }
}
