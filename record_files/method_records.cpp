#include "record_files/method_records.h"

#include "platform/ascii_text.h"

namespace vamo::record_files {
namespace {

constexpr bool inIdOrder() {
    for (std::size_t i = 0; i < everyMethodRecords.size(); ++i) {
        if (static_cast<std::size_t>(everyMethodRecords[i].id) != i) {
            return false;
        }
    }
    return true;
}
static_assert(inIdOrder()
                  && everyMethodRecords.size()
                         == static_cast<std::size_t>(MethodId::SteelBallCompression) + 1,
              "everyMethodRecords holds one row per MethodId, in its order: methodRecords() indexes it");

} // namespace

bool matchesGroupFileName(std::string_view name, std::string_view recordPrefix) {
    // The database engine keeps its rollback journal beside a file while it writes (and after a crash):
    // never a group file of its own.
    for (const std::string_view companion : {"-journal", "-wal", "-shm"}) {
        if (name.ends_with(companion)) {
            return false;
        }
    }
    return name.starts_with(recordPrefix) && platform::containsIgnoringCase(name, ".mdb");
}

bool isGroupFileName(std::string_view name) {
    for (const MethodRecords& method : everyMethodRecords) {
        if (matchesGroupFileName(name, method.recordPrefix)) {
            return true;
        }
    }
    return false;
}

} // namespace vamo::record_files
