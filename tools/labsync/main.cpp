// labsync: mirrors one station's records into the lab's PostgreSQL database, once or on and on.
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

// Only the signal handler sets this flag; the loop and the sleep read it, and it is atomic so they
// see the handler's store.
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
    // The mirror is built from this connection. Members are destroyed in reverse order, so the
    // connection outlives the mirror.
    vamo::lab::PgConnection connection;
    std::optional<vamo::lab::StationMirror> mirror;
};

std::unique_ptr<Session> openSession(const std::string& connectionString,
                                     const std::filesystem::path& station) {
    // Holding the Session through a pointer keeps the connection at one address for as long as the
    // mirror is built on it.
    auto session =
        std::unique_ptr<Session>(new Session{vamo::lab::PgConnection(connectionString), std::nullopt});
    // The schema is checked and the station claimed before the mirror exists. A throw at any step
    // discards the half-built session, and the next loop turn starts over.
    vamo::lab::checkLabSchema(session->connection);
    const auto identity = vamo::lab::readStationIdentity(station);
    // A StationConflict thrown here is not retried: run ends with status 3.
    const long long id = vamo::lab::claimStation(session->connection, identity);
    session->mirror.emplace(session->connection, id, station, complain, vamo::platform::defaultSettleNs);
    say("mirroring " + station.string() + " into the " + session->connection.target() + " as station "
        + identity.key);
    return session;
}

// Waking every 20 ms lets a stop signal end the wait within about 20 ms rather than after the
// whole interval.
void sleepUnlessStopped(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!stopRequested && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Returns the exit status: 0 after --init, after a completed --once pass, or on stop; 1 when a
// --once pass fails; 3 on a station conflict.
int run(const vamo::lab::Options& options) {
    const auto station = vamo::lab::stationFolder(options);
    const std::string connectionString = vamo::lab::labConnectionString(station, options.database);
    // The setting is saved before --init is handled, so --init --db X --save-db both stores X and
    // creates the tables.
    if (options.saveDatabase) {
        vamo::lab::saveLabDatabaseSetting(station, connectionString);
    }
    if (options.init) {
        vamo::lab::PgConnection connection(connectionString);
        vamo::lab::initLabSchema(connection);
        say("the lab tables are in the " + connection.target());
        return 0;
    }
    std::unique_ptr<Session> session;
    std::string lastFailure;
    while (!stopRequested) {
        try {
            if (!session) {
                session = openSession(connectionString, station);
            }
            const auto report = session->mirror->pass();
            // A non-empty lastFailure means an earlier turn failed, so the recovery is announced
            // once and the next outage is reported afresh.
            if (!lastFailure.empty()) {
                say("the lab database answers again");
                lastFailure.clear();
            }
            // When running on, a pass is reported only if it changed something; with --once it is
            // always reported.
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
        } catch (const std::exception& error) {
            // The lab database is away (or the folder cannot be read): try again after the interval.
            // One message per outage: its texts change as the server goes down and comes up again.
            session.reset();
            // Only the first failure of an outage is printed. Later failures, whatever their text,
            // stay silent until a pass succeeds and clears lastFailure.
            if (lastFailure.empty()) {
                complain(std::string(error.what()) + (options.once ? "" : "; trying again"));
                lastFailure = error.what();
            }
            if (options.once) {
                return 1;
            }
        }
        // The sleep also follows a failure, so an unreachable server is retried once per interval.
        sleepUnlessStopped(options.intervalMs);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // The handlers only set the flag, so the loop stops after the current pass or sleep. SIGPIPE
    // is ignored so a write to a closed connection fails with an error instead of ending the
    // process.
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
    } catch (const std::exception& error) {
        complain(error.what());
        return 1;
    }
}
