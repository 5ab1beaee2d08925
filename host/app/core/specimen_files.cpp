#include "host/app/core/specimen_files.h"

#include "host/app/core/curve_database.h"
#include "platform/file_io.h"
#include "platform/local_time.h"
#include "platform/number_text.h"
#include "storage/database.h"
#include "storage/transaction.h"

#include <fstream>
#include <stdexcept>
#include <system_error>

namespace vamo::host {

namespace {

// Removes a file that must not outlive a failed write; one that cannot be removed is emptied, so that
// no reader takes it for the new content.
void discard(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::remove(path, error);
    if (error && std::filesystem::exists(path, error)) {
        std::ofstream emptied(path, std::ios::binary | std::ios::trunc);
    }
}

void writeKeptDatabase(const std::filesystem::path& path, const RecordedSpecimen& specimen) {
    auto database = storage::Database::create(path.string());
    storage::Transaction writing(database);
    database.execute("Create Table specimen(name Text(50),str Memo)");
    auto row = [&](std::string_view name, std::string_view value) {
        database.execute("insert into specimen(name,str) values(?,?)",
                         {std::string(name), std::string(value)});
    };
    row("试验方法", specimen.library);
    row("试验员", specimen.tester);
    row("开始时间", platform::formatLocalTime(specimen.startedAt, "%Y-%m-%d %H:%M:%S"));
    row("最大力", platform::formatFixed(specimen.peakForce, 3));
    row("最大力时间", platform::formatFixed(specimen.peakTimeMs, 0));
    row("原因", specimen.notStoredReason);
    for (const auto& [name, value] : specimen.fields) {
        row("面板." + name, value);
    }
    database.execute(CurveDatabase::createStatement);
    for (const auto& point : specimen.points) {
        database.execute("insert into temp(press,run_time,speed) values(?,?,?)",
                         {point.force, std::to_string(point.elapsedMs), point.speed});
    }
    writing.commit();
}

} // namespace

std::string keptFileStem(const RecordedSpecimen& specimen) {
    return platform::formatLocalTime(specimen.startedAt, "%Y%m%d-%H%M%S") + "-"
           + (specimen.library.empty() ? std::string("none") : specimen.library);
}

void StationSpecimenFiles::writeChartImages(const ChartImages& images) {
    const auto folder = station_ / "shangchuan";
    const auto bitmap = folder / "chart_temp.bmp";
    const auto jpeg = folder / "chart_temp.jpg";
    discard(jpeg);
    discard(bitmap);
    if (images.bitmap.empty() || images.jpeg.empty()) {
        throw std::runtime_error("cannot make the chart image " + jpeg.string());
    }
    // A station without its shangchuan folder gets it here, so that the specimen is still completed.
    std::filesystem::create_directories(folder);
    platform::writeFileAtomically(bitmap, images.bitmap);
    platform::writeFileAtomically(jpeg, images.jpeg);
}

std::filesystem::path StationSpecimenFiles::keep(const RecordedSpecimen& specimen) {
    const auto folder = keptFolder();
    std::filesystem::create_directories(folder);
    const std::string stem = keptFileStem(specimen);
    std::filesystem::path target = folder / (stem + ".mdb");
    for (int n = 2; std::filesystem::exists(target); ++n) {
        target = folder / (stem + "-" + std::to_string(n) + ".mdb");
    }
    // Written under a temporary name and renamed when whole: a full disk leaves no half a specimen.
    const auto partial = folder / ("." + target.filename().string() + ".part");
    discard(partial);
    try {
        writeKeptDatabase(partial, specimen);
        std::filesystem::rename(partial, target);
    } catch (const std::exception& error) {
        discard(partial);
        throw std::runtime_error("cannot keep the specimen in '" + target.string() + "': " + error.what());
    }
    return target;
}

} // namespace vamo::host
