#pragma once

#include "tests/support/temp_folder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace vamo::testing {

// A temporary station folder with the folders of a station and the empty template databases the build
// made (VAMO_STATION_DIR names the build's station folder). Removed at the end.
class TempStation {
public:
    TempStation() {
        for (const char* sub : {"db", "dll", "output", "print", "shangchuan", "dev"}) {
            std::filesystem::create_directory(folder() / sub);
        }
        const char* built = std::getenv("VAMO_STATION_DIR");
        if (built != nullptr) {
            for (const char* name :
                 {"temp_mdb1.mdb", "temp_mdb2.mdb", "temp_normal1.mdb", "temp_normal2.mdb"}) {
                const auto source = std::filesystem::path(built) / "db" / name;
                if (std::filesystem::exists(source)) {
                    std::filesystem::copy_file(source, folder() / "db" / name);
                }
            }
        }
    }
    TempStation(const TempStation&) = delete;
    TempStation& operator=(const TempStation&) = delete;

    const std::filesystem::path& folder() const { return folder_.path(); }
    std::filesystem::path operator/(const std::string& name) const { return folder() / name; }
    std::filesystem::path settingsFile() const { return folder() / "sys_set.ini"; }

    // Writes a file of the station (UTF-8 text).
    void write(const std::string& name, const std::string& text) const {
        std::ofstream out(folder() / name, std::ios::binary);
        out << text;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(folder() / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // The report templates of the build's station folder, copied into this station's print folder.
    void copyBuiltReportTemplates() const {
        const char* built = std::getenv("VAMO_STATION_DIR");
        if (built == nullptr) {
            throw std::runtime_error("VAMO_STATION_DIR is not set");
        }
        for (const auto& entry :
             std::filesystem::directory_iterator(std::filesystem::path(built) / "print")) {
            if (entry.path().extension() == ".rav") {
                std::filesystem::copy_file(entry.path(), folder() / "print" / entry.path().filename(),
                                           std::filesystem::copy_options::overwrite_existing);
            }
        }
    }

    // The built plug-ins of the build's station folder, linked into this station's dll folder.
    void linkBuiltPlugins() const {
        const char* built = std::getenv("VAMO_STATION_DIR");
        if (built == nullptr) {
            return;
        }
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(built) / "dll")) {
            std::filesystem::create_symlink(entry.path(), folder() / "dll" / entry.path().filename());
        }
    }

private:
    TempFolder folder_;
};

} // namespace vamo::testing
