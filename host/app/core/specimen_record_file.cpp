/*
 * Stores one specimen in a database file of its own: a name/text table of values, a curve table
 * and an image table. writeSpecimenFile and the creating SpecimenJournal constructor share
 * createTables, writeValues, writeImages and bindPoint, so both produce the same layout.
 * readSpecimenFile maps the value names back onto a RecordedSpecimen, and recordDisposal appends
 * disposal rows. A journal keeps one open write-ahead-log database and one prepared point insert:
 * addPoint and saveState open a batch lazily, commit ends it, and close commits and switches the
 * file back to rollback-journal mode.
 */
#include "host/app/core/specimen_record_file.h"

#include "host/app/core/curve_database.h"
#include "platform/local_time.h"
#include "platform/number_text.h"
#include "storage/query.h"

#include <stdexcept>

namespace vamo::host {

namespace {

// Panel fields are stored under this prefix, which readSpecimenFile strips again; a field named
// Edit_bh becomes the row 面板.Edit_bh, so it cannot clash with a fixed value name.
constexpr std::string_view fieldPrefix = "面板.";
constexpr const char* timeFormat = "%Y-%m-%d %H:%M:%S";

constexpr const char* createValues = "Create Table specimen(name Text(50),str Memo)";
constexpr const char* createImages = "Create Table image(name Text(10),data IMAGE)";
constexpr const char* insertValue = "insert into specimen(name,str) values(?,?)";
// ID is not bound; readSpecimenFile orders the points by it.
constexpr const char* insertPointStatement = "insert into temp(press,run_time,speed) values(?,?,?)";

// The fixed values come first in this order, then one row per panel field. The peak force keeps
// three decimals and its time none, and any stage other than Broken is written as loading.
std::vector<std::pair<std::string, std::string>> valuesOf(const RecordedSpecimen& specimen) {
    std::vector<std::pair<std::string, std::string>> values{
        {"试验方法", specimen.library},
        {"试验员", specimen.tester},
        {"开始时间", platform::formatLocalTime(specimen.startedAt, timeFormat)},
        {"上传", std::to_string(specimen.uploadFlag)},
        {"状态", specimen.stage == SpecimenStage::Broken ? "已断裂" : "加载中"},
        {"最大力", platform::formatFixed(specimen.peakForce, 3)},
        {"最大力时间", platform::formatFixed(specimen.peakTimeMs, 0)},
        {"原因", specimen.notStoredReason},
        {"停止", specimen.stopped ? "1" : "0"},
    };
    for (const auto& [name, text] : specimen.fields) {
        values.emplace_back(std::string(fieldPrefix) + name, text);
    }
    return values;
}

void writeValues(storage::Database& database, const RecordedSpecimen& specimen) {
    // Every row is deleted, so disposal rows added by recordDisposal also go whenever the values
    // are rewritten.
    database.execute("delete from specimen");
    storage::PreparedStatement insert(database, insertValue);
    for (const auto& [name, text] : valuesOf(specimen)) {
        insert.bindText(1, name).bindText(2, text).run();
    }
}

void writeImages(storage::Database& database, const ChartImages& images) {
    database.execute("delete from image");
    // When either image exists both rows are written, the absent one from its empty data.
    if (images.bitmap.empty() && images.jpeg.empty()) {
        return;
    }
    storage::PreparedStatement insert(database, "insert into image(name,data) values(?,?)");
    insert.bindText(1, "bmp").bindBlob(2, images.bitmap).run();
    insert.bindText(1, "jpg").bindBlob(2, images.jpeg).run();
}

void bindPoint(storage::PreparedStatement& insert, const CurvePoint& point) {
    insert.bindText(1, point.force).bindInteger(2, point.elapsedMs).bindText(3, point.speed).run();
}

void createTables(storage::Database& database) {
    database.execute(createValues);
    database.execute(CurveDatabase::createStatement);
    database.execute(createImages);
}

// Text that does not parse gives the fallback instead of throwing.
float numberOr(const std::string& text, float fallback) {
    const auto value = platform::parseFloatingPoint(text);
    return value ? static_cast<float>(*value) : fallback;
}

} // namespace

void writeSpecimenFile(const std::filesystem::path& path, const RecordedSpecimen& specimen) {
    auto database = storage::Database::create(path.string());
    storage::Transaction writing(database);
    createTables(database);
    writeValues(database, specimen);
    writeImages(database, specimen.images);
    storage::PreparedStatement insert(database, insertPointStatement);
    for (const auto& point : specimen.points) {
        bindPoint(insert, point);
    }
    writing.commit();
}

SpecimenFile readSpecimenFile(const std::filesystem::path& path) {
    SpecimenFile file;
    file.path = path;
    RecordedSpecimen& specimen = file.specimen;
    specimen.stage = SpecimenStage::Broken; // kept files before the stage was written hold broken specimens
    auto database = storage::Database::open(path.string());
    // A disposal is returned only when the outcome row was seen, even if the user, time or note
    // rows are present.
    SpecimenDisposal disposal;
    bool disposed = false;
    for (storage::Query values(database, "Select name,str from specimen"); !values.eof(); values.next()) {
        const std::string name = values.field("name");
        std::string text = values.field("str");
        // Checked first, so a prefixed field never matches a fixed value name; names that are not
        // recognised are ignored.
        if (name.starts_with(fieldPrefix)) {
            specimen.fields.emplace_back(name.substr(fieldPrefix.size()), std::move(text));
        } else if (name == "试验方法") {
            specimen.library = text;
        } else if (name == "试验员") {
            specimen.tester = text;
        } else if (name == "开始时间") {
            // A start time that does not parse leaves the default startedAt.
            specimen.startedAt = platform::parseLocalDateTime(text).value_or(specimen.startedAt);
        } else if (name == "上传") {
            specimen.uploadFlag = platform::parseInteger(text).value_or(0);
        } else if (name == "状态") {
            // Any stage text other than the loading one reads as broken.
            specimen.stage = text == "加载中" ? SpecimenStage::Loading : SpecimenStage::Broken;
        } else if (name == "最大力") {
            specimen.peakForce = numberOr(text, 0.0f);
        } else if (name == "最大力时间") {
            specimen.peakTimeMs = numberOr(text, 0.0f);
        } else if (name == "原因") {
            specimen.notStoredReason = text;
        } else if (name == "停止") {
            specimen.stopped = text == "1";
        } else if (name == "处理") {
            disposal.outcome = text;
            disposed = true;
        } else if (name == "处理人") {
            disposal.user = text;
        } else if (name == "处理时间") {
            disposal.time = text;
        } else if (name == "处理说明") {
            disposal.note = text;
        }
    }
    if (disposed) {
        file.disposal = disposal;
    }
    for (storage::Query curve(database, "Select press,run_time,speed from temp order by ID"); !curve.eof();
         curve.next()) {
        specimen.points.push_back(
            {curve.field("press"), curve.integerField("run_time"), curve.field("speed")});
    }
    // Files without an image table are still read, just without images.
    if (database.hasTable("image")) {
        for (storage::Query images(database, "Select name,data from image"); !images.eof(); images.next()) {
            (images.field("name") == "bmp" ? specimen.images.bitmap : specimen.images.jpeg) =
                images.field("data");
        }
    }
    return file;
}

void recordDisposal(const std::filesystem::path& path, const SpecimenDisposal& disposal) {
    auto database = storage::Database::open(path.string());
    storage::Transaction writing(database);
    storage::PreparedStatement insert(database, insertValue);
    // Rows are appended without deleting earlier ones, so recording a second disposal adds a
    // second set.
    for (const auto& [name, text] : {std::pair<const char*, const std::string&>{"处理", disposal.outcome},
                                     {"处理人", disposal.user},
                                     {"处理时间", disposal.time},
                                     {"处理说明", disposal.note}}) {
        insert.bindText(1, name).bindText(2, text).run();
    }
    writing.commit();
}

SpecimenJournal::SpecimenJournal(const std::filesystem::path& path, const RecordedSpecimen& specimen) {
    try {
        database_.emplace(storage::Database::create(path.string()));
        // The log mode is set before the first transaction, so the initial commit already goes
        // through the write-ahead log.
        database_->useWriteAheadLog();
        storage::Transaction writing(*database_);
        createTables(*database_);
        writeValues(*database_, specimen);
        writeImages(*database_, specimen.images);
        insertPoint_.emplace(*database_, insertPointStatement);
        for (const auto& point : specimen.points) {
            bindPoint(*insertPoint_, point);
        }
        writing.commit();
    } catch (...) {
        // A journal that could not be made whole is no journal: nothing half-made stays behind.
        insertPoint_.reset();
        database_.reset();
        std::error_code ignored;
        // The database file together with its log and shared-memory companions.
        for (const char* suffix : {"", "-wal", "-shm"}) {
            std::filesystem::remove(path.string() + suffix, ignored);
        }
        throw;
    }
}

SpecimenJournal::SpecimenJournal(const std::filesystem::path& existing) {
    // Opens without creating tables; the file must already have the journal's layout.
    database_.emplace(storage::Database::open(existing.string()));
    database_->useWriteAheadLog();
    insertPoint_.emplace(*database_, insertPointStatement);
}

SpecimenJournal::~SpecimenJournal() {
    // A batch still open is rolled back, dropping the points added since the last commit.
    if (batch_) {
        batch_->rollback();
    }
}

void SpecimenJournal::beginBatch() {
    // At most one batch is open at a time; later points join it.
    if (!batch_) {
        batch_ = std::make_unique<storage::Transaction>(*database_);
    }
}

void SpecimenJournal::addPoint(const CurvePoint& point) {
    beginBatch();
    bindPoint(*insertPoint_, point);
}

// The values are committed together with any points pending in the batch.
void SpecimenJournal::saveState(const RecordedSpecimen& specimen) {
    beginBatch();
    writeValues(*database_, specimen);
    writeImages(*database_, specimen.images);
    commit();
}

void SpecimenJournal::commit() {
    if (batch_) {
        // batch_ is emptied before the commit, so even if the commit throws the destructor does
        // not roll the same transaction back.
        auto batch = std::move(batch_);
        batch->commit();
    }
}

void SpecimenJournal::close() {
    commit();
    // The statement is released so it no longer holds the database before the mode changes.
    insertPoint_.reset();
    database_->useRollbackJournal();
}

} // namespace vamo::host
