#include "host/methods/method_catalogue.h"

#include <array>
#include <stdexcept>
#include <string>

namespace vamo::methods {
namespace {

constexpr bool radio = true;
constexpr bool notRadio = false;
constexpr bool delivered = true;
constexpr bool notDelivered = false;
constexpr bool ownAxes = true;
constexpr bool sharedAxes = false;

// A row of the catalogue; its record name and prefix are those of record_files::methodRecords(id).
constexpr TestMethod row(MethodId id, std::string_view menuItem, std::string_view caption,
                         std::string_view statusName, std::string_view library, bool isDelivered,
                         bool inRadioGroup, bool setsOwnChartAxes, std::string_view headingTable,
                         std::string_view reportTemplate, std::string_view defaultTitle,
                         std::string_view defaultStandard, const BrowserColumns* browserColumns) {
    const record_files::MethodRecords& records = record_files::methodRecords(id);
    return TestMethod{.id = id,
                      .menuItem = menuItem,
                      .caption = caption,
                      .statusName = statusName,
                      .library = library,
                      .delivered = isDelivered,
                      .inRadioGroup = inRadioGroup,
                      .setsOwnChartAxes = setsOwnChartAxes,
                      .recordName = records.recordName,
                      .recordPrefix = records.recordPrefix,
                      .headingTable = headingTable,
                      .reportTemplate = reportTemplate,
                      .defaultTitle = defaultTitle,
                      .defaultStandard = defaultStandard,
                      .browserColumns = browserColumns};
}

constexpr std::array catalogue{
    row(MethodId::ConcreteCompression, "test11", "普通混凝土抗压", "普通混凝土抗压", "conccomp", delivered,
        radio, sharedAxes, "print_ky", "print/hntky.rav", "普通混凝土抗压报表", "检测依据 GB/T50081-2002",
        &columns::common),
    row(MethodId::ConcreteFlexure, "test21", "普通混凝土抗折", "普通混凝土抗折", "concflex", delivered, radio,
        sharedAxes, "print_kz", "print/hntkz.rav", "普通混凝土抗折报表", "检测依据 GB/T50081-2002",
        &columns::common),
    row(MethodId::ConcreteSplitting, "test31", "普通混凝土劈列抗拉", "普通混凝土劈裂抗拉", "concsplit",
        notDelivered, radio, sharedAxes, "print_pl", "print/hntpl.rav", "普通混凝土劈裂抗拉报表",
        "检测依据 GB/T50081-2002", &columns::common),
    row(MethodId::ConcreteAxialCompression, "test41", "普通混凝土轴心抗压", "普通混凝土轴心抗压", "concaxial",
        notDelivered, radio, sharedAxes, "print_zy", "print/hntzy.rav", "普通混凝土轴心抗压报表",
        "检测依据 GB/T50081-2002", &columns::common),
    row(MethodId::CementMortarCompression, "test51", "水泥胶砂抗压", "水泥胶砂抗压", "mortcomp", delivered,
        radio, sharedAxes, "print_jy", "print/jsky.rav", "水泥胶砂抗压报表", "检测依据 GB/T17671-1999",
        &columns::common),
    row(MethodId::BuildingMortarCompression, "test61", "建筑砂浆抗压", "建筑砂浆抗压", "bldmortar",
        notDelivered, radio, sharedAxes, "print_sy", "print/bldmortar.rav", "建筑砂浆抗压报表",
        "检测依据 JGJ70-90", &columns::gradeHeader),
    row(MethodId::ConcreteModulus, "test71", "普通混凝土弹性模量", "普通混凝土弹性模量", "cmodulus",
        delivered, radio, sharedAxes, "print_tm", "print/cmodulus.rav", "普通混凝土弹性模量",
        "检测依据 GB/T50081-2002", &columns::modulus),
    row(MethodId::GeneralTest, "test81", "通用试验", "通用试验", "gnrl", delivered, radio, sharedAxes,
        "print_ty", "print/gnrl.rav", "通用试验", "检测依据 GB/T", &columns::noAgeNoGrade),
    row(MethodId::UnconfinedCompression, "N91", "无侧压试验", "无侧限", "unconfcomp", delivered, notRadio,
        sharedAxes, "print_wc", "print/wcky.rav", "无侧限抗压", "检测依据 SL 237-1999", &columns::common),
    row(MethodId::RockCompression, "N101", "公路岩体抗压", "公路岩体抗压", "rockcomp", notDelivered, notRadio,
        sharedAxes, "print_ys", "print/ysky.rav", "公路岩体抗压", "检测依据 GB/T50266-2013",
        &columns::noAgeNoGrade),
    row(MethodId::WallBrickCompression, "N111", "砌墙砖试抗压 (多孔砖)", "砌墙砖试抗压", "wallcomp",
        delivered, notRadio, sharedAxes, "print_qq", "print/wallcomp.rav", "砌墙砖试抗压",
        "检测依据 GB/T2542-2012", &columns::noGrade),
    row(MethodId::AeratedBlockCompression, "N121", "蒸压加气砌块抗压", "蒸压加气砌块抗压", "aerblock",
        delivered, notRadio, ownAxes, "print_zq", "print/zqjq.rav", "蒸压加气砌块抗压",
        "检测依据 GB 11968-2006", &columns::common),
    row(MethodId::FiredBrickCompression, "test105", "烧结普通砖抗压", "烧结普通砖抗压", "firedcomp",
        delivered, notRadio, sharedAxes, "print_py", "print/pzky.rav", "烧结普通砖抗压",
        "检测依据 GB 5101-2003", &columns::common),
    row(MethodId::FiredBrickFlexure, "test106", "烧结普通砖抗折", "烧结普通砖抗折", "firedflex", delivered,
        notRadio, sharedAxes, "print_pz", "print/pzkz.rav", "烧结普通砖抗折", "检测依据 GB 5101-2003",
        &columns::common),
    row(MethodId::WallBrickFlexure, "test104", "砌墙砖试抗折", "砌墙砖抗折", "wallflex", delivered, notRadio,
        sharedAxes, "print_qz", "print/wallflex_y.rav", "砌墙砖试抗折", "检测依据 GB/T2542-2012",
        &columns::common),
    row(MethodId::CementPasteCompression, "N107", "水泥净浆抗压", "水泥净浆抗压", "pastecomp", delivered,
        notRadio, sharedAxes, "print_jjy", "print/jjky.rav", "水泥净浆抗压", "检测依据 GB/T",
        &columns::common),
    row(MethodId::SteelBallCompression, "blcp1", "钢珠抗压", "钢珠抗压", "blcp", notDelivered, notRadio,
        sharedAxes, "print_gz", "print/blcp.rav", "", "", &columns::steelBalls),
};

constexpr std::array browserOrder{
    MethodId::ConcreteCompression,     MethodId::ConcreteFlexure,
    MethodId::ConcreteSplitting,       MethodId::ConcreteAxialCompression,
    MethodId::CementMortarCompression, MethodId::BuildingMortarCompression,
    MethodId::ConcreteModulus,         MethodId::GeneralTest,
    MethodId::UnconfinedCompression,   MethodId::RockCompression,
    MethodId::WallBrickCompression,    MethodId::AeratedBlockCompression,
    MethodId::FiredBrickFlexure,       MethodId::FiredBrickCompression,
    MethodId::WallBrickFlexure,        MethodId::CementPasteCompression,
    MethodId::SteelBallCompression,
};

template <typename Matches>
const TestMethod* findMethod(Matches matches) {
    for (const TestMethod& method : catalogue) {
        if (matches(method)) {
            return &method;
        }
    }
    return nullptr;
}

} // namespace

std::span<const TestMethod> menuMethods() {
    return catalogue;
}

std::span<const MethodId> browserMethods() {
    return browserOrder;
}

const TestMethod& testMethod(MethodId id) {
    const TestMethod* found = findMethod([id](const TestMethod& method) { return method.id == id; });
    if (found == nullptr) {
        throw std::out_of_range("no test method with id " + std::to_string(static_cast<int>(id)));
    }
    return *found;
}

const TestMethod* findByRecordName(std::string_view recordName) {
    return findMethod([recordName](const TestMethod& method) { return method.recordName == recordName; });
}

const TestMethod* findByLibrary(std::string_view library) {
    return findMethod([library](const TestMethod& method) { return method.library == library; });
}

} // namespace vamo::methods
