#pragma once

#include "record_files/method_columns.h"

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

// The test methods and what their group record files carry, as every reader of a station's records
// knows them: the host (its method catalogue, record browser and reports) and the lab database's mirror.
namespace vamo::record_files {

// The test methods of the station's 试验选择 menu and of the record browser.
enum class MethodId {
    ConcreteCompression,
    ConcreteFlexure,
    ConcreteSplitting,
    ConcreteAxialCompression,
    CementMortarCompression,
    BuildingMortarCompression,
    ConcreteModulus,
    GeneralTest,
    UnconfinedCompression,
    RockCompression,
    WallBrickCompression,
    AeratedBlockCompression,
    FiredBrickCompression,
    FiredBrickFlexure,
    WallBrickFlexure,
    CementPasteCompression,
    SteelBallCompression,
};

// What the group files of one method carry: the name stored as 试件类型 in their test_set, and the
// prefix of their file names; and what a record browser shows of its groups. Texts are kept exactly as
// stations and stored files have them.
struct MethodRecords {
    MethodId id;
    std::string_view recordName;
    std::string_view recordPrefix;
    const BrowserColumns* browserColumns;
};

// Every method's records, in the order of MethodId. The aerated-block plug-in names its group files
// "ZYJQ-", and stored files rely on it.
inline constexpr std::array everyMethodRecords{
    MethodRecords{MethodId::ConcreteCompression, "普通混凝土抗压", "SNKY-", &columns::common},
    MethodRecords{MethodId::ConcreteFlexure, "普通混凝土抗折", "SNKZ-", &columns::common},
    MethodRecords{MethodId::ConcreteSplitting, "普通混凝土劈裂抗拉", "HTPL-", &columns::common},
    MethodRecords{MethodId::ConcreteAxialCompression, "普通混凝土轴心抗压", "HTZX-", &columns::common},
    MethodRecords{MethodId::CementMortarCompression, "水泥胶砂抗压", "SNJS-", &columns::common},
    MethodRecords{MethodId::BuildingMortarCompression, "建筑砂浆抗压", "JZSJ-", &columns::gradeHeader},
    MethodRecords{MethodId::ConcreteModulus, "普通混凝土弹性模量", "TXML-", &columns::modulus},
    MethodRecords{MethodId::GeneralTest, "通用试验", "GNRL-", &columns::noAgeNoGrade},
    MethodRecords{MethodId::UnconfinedCompression, "无侧限抗压", "WCKY-", &columns::common},
    MethodRecords{MethodId::RockCompression, "公路岩体抗压", "YSKY-", &columns::noAgeNoGrade},
    MethodRecords{MethodId::WallBrickCompression, "砌墙砖抗压", "QZKY-", &columns::noGrade},
    MethodRecords{MethodId::AeratedBlockCompression, "蒸压加气砌块抗压", "ZYJQ-", &columns::common},
    MethodRecords{MethodId::FiredBrickCompression, "烧结普通砖抗压", "PZKY-", &columns::common},
    MethodRecords{MethodId::FiredBrickFlexure, "烧结普通砖抗折", "PZKZ-", &columns::common},
    MethodRecords{MethodId::WallBrickFlexure, "砌墙砖抗折", "QZKZ-", &columns::common},
    MethodRecords{MethodId::CementPasteCompression, "水泥净浆抗压", "JJKY-", &columns::common},
    MethodRecords{MethodId::SteelBallCompression, "钢珠抗压", "BLCP-", &columns::steelBalls},
};

constexpr const MethodRecords& methodRecords(MethodId id) {
    return everyMethodRecords[static_cast<std::size_t>(id)];
}

// Whether a folder entry's name is one of the method's group file names: ".mdb" anywhere in the name
// without regard to case, and the record prefix at its start as written; the database engine's journal
// files beside a group file are not.
bool matchesGroupFileName(std::string_view name, std::string_view recordPrefix);

// Whether it is a group file name of any method.
bool isGroupFileName(std::string_view name);

} // namespace vamo::record_files
