#pragma once

// The real PostgreSQL server of the lab database tests: one local cluster per test program, made and
// started by scripts/lab-db.sh in a temporary folder on first use, stopped and removed at the program's
// end. Each test takes a database of its own on it. The superuser reaches it on its socket; every other
// role over TCP with TLS, the server's certificate verified against the script's test CA.

#include "tests/support/command_output.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace vamo::testing {

class LabServer {
public:
    // The server of this test program, started on the first call; null when this machine has no
    // PostgreSQL server binaries (skipReason() says so). Throws when the server cannot be started.
    static LabServer* shared(const std::filesystem::path& script) {
        static std::unique_ptr<LabServer> server = [&] {
            auto made = std::unique_ptr<LabServer>(new LabServer(script));
            return made->available_ ? std::move(made) : nullptr;
        }();
        return server.get();
    }
    static std::string skipReason() {
        return "no PostgreSQL server binaries under /usr/lib/postgresql/*/bin: scripts/install-deps.sh "
               "installs "
               "postgresql";
    }

    ~LabServer() {
        stop();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    LabServer(const LabServer&) = delete;
    LabServer& operator=(const LabServer&) = delete;

    // The superuser's connection string of the server's database "lab".
    const std::string& connectionString() const { return connectionString_; }
    // The superuser's connection string of a database of that name, made empty (dropped first when it
    // exists).
    std::string freshDatabase(const std::string& name) {
        run("psql", "-d lab -qc 'drop database if exists " + name + " with (force)' -c 'create database "
                        + name + "'");
        return "host='" + folder_.string() + "' port=" + port_ + " dbname=" + name + " user=postgres";
    }
    // The TLS connection string of database `name` (no user, no password): sslmode=verify-full with
    // the test CA.
    std::string tlsConnection(const std::string& name) const {
        return "host=127.0.0.1 port=" + port_ + " dbname=" + name + " sslmode=verify-full sslrootcert='"
               + (folder_ / "tls/ca.crt").string() + "'";
    }
    const std::string& port() const { return port_; }
    // Runs one SQL text with psql on database `database` and returns its unaligned output.
    std::string query(const std::string& database, const std::string& sql) {
        std::string quoted = "'";
        for (const char c : sql) {
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        }
        return run("psql", "-d " + database + " -Atqc " + quoted + "'");
    }

    void stop() { script("stop"); }
    void start() { script("start"); }
    const std::filesystem::path& folder() const { return folder_; }

private:
    explicit LabServer(std::filesystem::path script) : script_(std::move(script)) {
        std::string pattern = (std::filesystem::temp_directory_path() / "vamo-lab-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot create a folder for the lab database server");
        }
        folder_ = pattern;
        int status = 0;
        const std::string output =
            capture("'" + script_.string() + "' start '" + folder_.string() + "'", status);
        if (status == 3) {
            available_ = false;
            return;
        }
        if (status != 0) {
            throw std::runtime_error("scripts/lab-db.sh start failed: " + output);
        }
        const auto lastLine = output.find_last_of('\n', output.size() - 2);
        connectionString_ = output.substr(lastLine == std::string::npos ? 0 : lastLine + 1);
        while (!connectionString_.empty() && connectionString_.back() == '\n') {
            connectionString_.pop_back();
        }
        bin_ = capture("ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1", status);
        bin_.pop_back();
        port_ = capture("cat '" + (folder_ / "port").string() + "'", status);
        while (!port_.empty() && port_.back() == '\n') {
            port_.pop_back();
        }
    }

    static std::string capture(const std::string& command, int& status) {
        CommandOutput result = runCommand(command + " 2>&1");
        status = result.status;
        return std::move(result.text);
    }

    void script(const std::string& command) {
        int status = 0;
        const std::string output =
            capture("'" + script_.string() + "' " + command + " '" + folder_.string() + "'", status);
        if (status != 0) {
            throw std::runtime_error("scripts/lab-db.sh " + command + " failed: " + output);
        }
    }

    std::string run(const std::string& program, const std::string& arguments) {
        int status = 0;
        const std::string output = capture("'" + bin_ + "/" + program + "' -h '" + folder_.string() + "' -p "
                                               + port_ + " -U postgres " + arguments,
                                           status);
        if (status != 0) {
            throw std::runtime_error(program + " " + arguments + " failed: " + output);
        }
        return output;
    }

    std::filesystem::path script_;
    std::filesystem::path folder_;
    std::string connectionString_;
    std::string bin_;
    std::string port_;
    bool available_ = true;
};

// A server of the lab database in `folder`/server (scripts/lab-db.sh), started at construction and
// stopped at destruction, for the benchmarks that keep their work folder. `folder` is made reachable
// for the user postgres, as the server runs as that user when this runs as root.
class FolderLabServer {
public:
    FolderLabServer(const std::filesystem::path& script, const std::filesystem::path& folder)
        : stopCommand_("'" + script.string() + "' stop '" + (folder / "server").string() + "'") {
        namespace fs = std::filesystem;
        fs::create_directories(folder);
        fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec
                                    | fs::perms::others_read | fs::perms::others_exec);
        connectionString_ =
            checkedOutput("'" + script.string() + "' start '" + (folder / "server").string() + "'");
        connectionString_.erase(connectionString_.find_last_not_of('\n') + 1);
        connectionString_ = connectionString_.substr(connectionString_.find_last_of('\n') + 1);
    }
    ~FolderLabServer() {
        try {
            checkedOutput(stopCommand_);
        } catch (const std::exception&) {
        }
    }
    FolderLabServer(const FolderLabServer&) = delete;
    FolderLabServer& operator=(const FolderLabServer&) = delete;

    // The superuser's connection string of the server's database "lab".
    const std::string& connectionString() const { return connectionString_; }

private:
    std::string stopCommand_;
    std::string connectionString_;
};

} // namespace vamo::testing
