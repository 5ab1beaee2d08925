#include "host/app/core/curve_database.h"

#include "storage/prepared_statement.h"
#include "storage/transaction.h"

#include <string>

namespace vamo::host {

namespace {
const std::string zupPassword = "zup";
}

void CurveDatabase::prepare() {
    close();
    const auto curve = dbFolder_ / "temp_mdb.mdb";
    const auto first = dbFolder_ / "temp_mdb1.mdb";
    const auto second = dbFolder_ / "temp_mdb2.mdb";
    std::filesystem::remove(curve);
    if (std::filesystem::exists(first)) {
        std::filesystem::copy_file(first, curve);
    } else if (std::filesystem::exists(second)) {
        std::filesystem::copy_file(second, curve);
    } else {
        for (const auto& path : {curve, first, second}) {
            storage::Database::create(path.string());
        }
    }
    for (const auto& name : {"temp_normal1.mdb", "temp_normal2.mdb"}) {
        const auto path = dbFolder_ / name;
        if (!std::filesystem::exists(path)) {
            storage::Database::create(path.string(), zupPassword);
        }
    }
    database_.emplace(storage::Database::open(curve.string()));
    // The file is made anew for every specimen from the curve held in memory: it need not survive a
    // power failure.
    database_->markAsScratch();
    database_->execute(createStatement);
}

void CurveDatabase::write(const std::vector<CurvePoint>& points, const history::CurveDigest& digest) {
    prepare();
    storage::Transaction writing(*database_);
    storage::PreparedStatement insert(*database_, "insert into temp(press,run_time,speed) values(?,?,?)");
    // A specimen brought back from its journal or kept file has no digest of its points yet.
    const bool digestWhole = digest.points() == static_cast<std::int64_t>(points.size());
    history::CurveDigest computed;
    for (const auto& point : points) {
        insert.bindText(1, point.force).bindInteger(2, point.elapsedMs).bindText(3, point.speed).run();
        if (!digestWhole) {
            computed.addPoint(point.force, point.elapsedMs, point.speed);
        }
    }
    history::writeHandedCurveDigest(*database_, "temp", digestWhole ? digest : computed);
    writing.commit();
}

void CurveDatabase::close() {
    database_.reset();
}

} // namespace vamo::host
