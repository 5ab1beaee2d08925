/*
 * Holds the test methods as a compile-time table of rows, each completed by withRecords with the
 * record fields defined for its id, and answers lookups by id, record name or library with a
 * linear search over that table. The menu order is the table's own; the browser order is a
 * separate list of ids. Every reference and pointer handed out points into static storage and
 * stays valid for the program's life.
 */
#include "host/methods/method_catalogue.h"

#include <array>
#include <stdexcept>
#include <string>

namespace vamo::methods {
namespace {

// 100 kN in steps of 10 over 20 s in steps of 2, from 0 on both axes: the scale of the blocks' small forces.
constexpr MethodChartAxes aeratedBlockAxes{.forceMinimum = 0,
                                           .forceMaximum = 100,
                                           .forceIncrement = 10,
                                           .timeMinimum = 0,
                                           .timeMaximum = 20,
                                           .timeIncrement = 2,
                                           .forceTitle = "载荷(kN)"};

// A row of the catalogue with the record name, prefix and browser columns of
// record_files::methodRecords(row.id), which the records below the host know the method by.
constexpr TestMethod withRecords(TestMethod row) {
    // The catalogue is constexpr, so this call is evaluated at compile time and methodRecords must
    // be usable in a constant expression.
    const record_files::MethodRecords& records = record_files::methodRecords(row.id);
    // These three fields are always overwritten here, so values given for them in a row's
    // initializer would be lost; every other field is kept as the row wrote it.
    row.recordName = records.recordName;
    row.recordPrefix = records.recordPrefix;
    // recordPrefix and browserColumns come from the same MethodRecords entry as recordName, so the
    // three always agree for a given id.
    row.browserColumns = records.browserColumns;
    return row;
}

// Seventeen rows, in menu order. The first eight set inRadioGroup and the rest do not, five set
// delivered to false, and only AeratedBlockCompression sets ownChartAxes while the others keep
// that field's default. A row whose id is missing from browserOrder appears in menuMethods but not
// in browserMethods.
constexpr std::array catalogue{
    withRecords({.id = MethodId::ConcreteCompression,
                 .menuItem = "test11",
                 .caption = "普通混凝土抗压",
                 .statusName = "普通混凝土抗压",
                 .library = "conccomp",
                 .delivered = true,
                 .inRadioGroup = true,
                 .headingTable = "print_ky",
                 .reportTemplate = "print/hntky.rav",
                 .defaultTitle = "普通混凝土抗压报表",
                 .defaultStandard = "检测依据 GB/T50081-2002"}),
    withRecords({.id = MethodId::ConcreteFlexure,
                 .menuItem = "test21",
                 .caption = "普通混凝土抗折",
                 .statusName = "普通混凝土抗折",
                 .library = "concflex",
                 .delivered = true,
                 .inRadioGroup = true,
                 .headingTable = "print_kz",
                 .reportTemplate = "print/hntkz.rav",
                 .defaultTitle = "普通混凝土抗折报表",
                 .defaultStandard = "检测依据 GB/T50081-2002"}),
    withRecords({.id = MethodId::ConcreteSplitting,
                 .menuItem = "test31",
                 .caption = "普通混凝土劈列抗拉",
                 .statusName = "普通混凝土劈裂抗拉",
                 .library = "concsplit",
                 .delivered = false,
                 .inRadioGroup = true,
                 .headingTable = "print_pl",
                 .reportTemplate = "print/hntpl.rav",
                 .defaultTitle = "普通混凝土劈裂抗拉报表",
                 .defaultStandard = "检测依据 GB/T50081-2002"}),
    withRecords({.id = MethodId::ConcreteAxialCompression,
                 .menuItem = "test41",
                 .caption = "普通混凝土轴心抗压",
                 .statusName = "普通混凝土轴心抗压",
                 .library = "concaxial",
                 .delivered = false,
                 .inRadioGroup = true,
                 .headingTable = "print_zy",
                 .reportTemplate = "print/hntzy.rav",
                 .defaultTitle = "普通混凝土轴心抗压报表",
                 .defaultStandard = "检测依据 GB/T50081-2002"}),
    withRecords({.id = MethodId::CementMortarCompression,
                 .menuItem = "test51",
                 .caption = "水泥胶砂抗压",
                 .statusName = "水泥胶砂抗压",
                 .library = "mortcomp",
                 .delivered = true,
                 .inRadioGroup = true,
                 .headingTable = "print_jy",
                 .reportTemplate = "print/jsky.rav",
                 .defaultTitle = "水泥胶砂抗压报表",
                 .defaultStandard = "检测依据 GB/T17671-1999"}),
    withRecords({.id = MethodId::BuildingMortarCompression,
                 .menuItem = "test61",
                 .caption = "建筑砂浆抗压",
                 .statusName = "建筑砂浆抗压",
                 .library = "bldmortar",
                 .delivered = false,
                 .inRadioGroup = true,
                 .headingTable = "print_sy",
                 .reportTemplate = "print/bldmortar.rav",
                 .defaultTitle = "建筑砂浆抗压报表",
                 .defaultStandard = "检测依据 JGJ70-90"}),
    withRecords({.id = MethodId::ConcreteModulus,
                 .menuItem = "test71",
                 .caption = "普通混凝土弹性模量",
                 .statusName = "普通混凝土弹性模量",
                 .library = "cmodulus",
                 .delivered = true,
                 .inRadioGroup = true,
                 .headingTable = "print_tm",
                 .reportTemplate = "print/cmodulus.rav",
                 .defaultTitle = "普通混凝土弹性模量",
                 .defaultStandard = "检测依据 GB/T50081-2002"}),
    withRecords({.id = MethodId::GeneralTest,
                 .menuItem = "test81",
                 .caption = "通用试验",
                 .statusName = "通用试验",
                 .library = "gnrl",
                 .delivered = true,
                 .inRadioGroup = true,
                 .headingTable = "print_ty",
                 .reportTemplate = "print/gnrl.rav",
                 .defaultTitle = "通用试验",
                 .defaultStandard = "检测依据 GB/T"}),
    withRecords({.id = MethodId::UnconfinedCompression,
                 .menuItem = "N91",
                 .caption = "无侧压试验",
                 .statusName = "无侧限",
                 .library = "unconfcomp",
                 .delivered = true,
                 .inRadioGroup = false,
                 .headingTable = "print_wc",
                 .reportTemplate = "print/wcky.rav",
                 .defaultTitle = "无侧限抗压",
                 .defaultStandard = "检测依据 SL 237-1999"}),
    withRecords({.id = MethodId::RockCompression,
                 .menuItem = "N101",
                 .caption = "公路岩体抗压",
                 .statusName = "公路岩体抗压",
                 .library = "rockcomp",
                 .delivered = false,
                 .inRadioGroup = false,
                 .headingTable = "print_ys",
                 .reportTemplate = "print/ysky.rav",
                 .defaultTitle = "公路岩体抗压",
                 .defaultStandard = "检测依据 GB/T50266-2013"}),
    withRecords({.id = MethodId::WallBrickCompression,
                 .menuItem = "N111",
                 .caption = "砌墙砖试抗压 (多孔砖)",
                 .statusName = "砌墙砖试抗压",
                 .library = "wallcomp",
                 .delivered = true,
                 .inRadioGroup = false,
                 .headingTable = "print_qq",
                 .reportTemplate = "print/wallcomp.rav",
                 .defaultTitle = "砌墙砖试抗压",
                 .defaultStandard = "检测依据 GB/T2542-2012"}),
    withRecords({.id = MethodId::AeratedBlockCompression,
                 .menuItem = "N121",
                 .caption = "蒸压加气砌块抗压",
                 .statusName = "蒸压加气砌块抗压",
                 .library = "aerblock",
                 .delivered = true,
                 .inRadioGroup = false,
                 .ownChartAxes = aeratedBlockAxes,
                 .headingTable = "print_zq",
                 .reportTemplate = "print/zqjq.rav",
                 .defaultTitle = "蒸压加气砌块抗压",
                 .defaultStandard = "检测依据 GB 11968-2006"}),
    withRecords({.id = MethodId::FiredBrickCompression,
                 .menuItem = "test105",
                 .caption = "烧结普通砖抗压",
                 .statusName = "烧结普通砖抗压",
                 .library = "firedcomp",
                 .delivered = true,
                 .inRadioGroup = false,
                 .headingTable = "print_py",
                 .reportTemplate = "print/pzky.rav",
                 .defaultTitle = "烧结普通砖抗压",
                 .defaultStandard = "检测依据 GB 5101-2003"}),
    withRecords({.id = MethodId::FiredBrickFlexure,
                 .menuItem = "test106",
                 .caption = "烧结普通砖抗折",
                 .statusName = "烧结普通砖抗折",
                 .library = "firedflex",
                 .delivered = true,
                 .inRadioGroup = false,
                 .headingTable = "print_pz",
                 .reportTemplate = "print/pzkz.rav",
                 .defaultTitle = "烧结普通砖抗折",
                 .defaultStandard = "检测依据 GB 5101-2003"}),
    withRecords({.id = MethodId::WallBrickFlexure,
                 .menuItem = "test104",
                 .caption = "砌墙砖试抗折",
                 .statusName = "砌墙砖抗折",
                 .library = "wallflex",
                 .delivered = true,
                 .inRadioGroup = false,
                 .headingTable = "print_qz",
                 .reportTemplate = "print/wallflex_y.rav",
                 .defaultTitle = "砌墙砖试抗折",
                 .defaultStandard = "检测依据 GB/T2542-2012"}),
    withRecords({.id = MethodId::CementPasteCompression,
                 .menuItem = "N107",
                 .caption = "水泥净浆抗压",
                 .statusName = "水泥净浆抗压",
                 .library = "pastecomp",
                 .delivered = true,
                 .inRadioGroup = false,
                 .headingTable = "print_jjy",
                 .reportTemplate = "print/jjky.rav",
                 .defaultTitle = "水泥净浆抗压",
                 .defaultStandard = "检测依据 GB/T"}),
    withRecords({.id = MethodId::SteelBallCompression,
                 .menuItem = "blcp1",
                 .caption = "钢珠抗压",
                 .statusName = "钢珠抗压",
                 .library = "blcp",
                 .delivered = false,
                 .inRadioGroup = false,
                 .headingTable = "print_gz",
                 .reportTemplate = "print/blcp.rav",
                 .defaultTitle = "",
                 .defaultStandard = ""}),
};

// The same seventeen ids as the catalogue and in the same order, except that FiredBrickFlexure
// comes before FiredBrickCompression, which the catalogue has the other way round.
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

// Returns the first row the predicate accepts, or nullptr when none does; when two rows match, the
// earlier one wins.
template <typename Matches>
const TestMethod* findMethod(Matches matches) {
    // The range-for visits rows in declaration order, the same order menuMethods exposes.
    for (const TestMethod& method : catalogue) {
        if (matches(method)) {
            // The address is of an element of the static catalogue, so the pointer stays valid for
            // the program's life.
            return &method;
        }
    }
    return nullptr;
}

} // namespace

std::span<const TestMethod> menuMethods() {
    // The span views the whole catalogue in its row order without copying it.
    return catalogue;
}

std::span<const MethodId> browserMethods() {
    // A view of browserOrder holding ids only; testMethod turns each into its row.
    return browserOrder;
}

// Unlike the other lookups this one throws instead of returning nullptr: an id with no row raises
// std::out_of_range, for example "no test method with id 42" for an enum value of 42.
const TestMethod& testMethod(MethodId id) {
    const TestMethod* found = findMethod([id](const TestMethod& method) { return method.id == id; });
    if (found == nullptr) {
        // to_string of the cast gives the enumerator's underlying value, which is all the message
        // can name when no row exists.
        throw std::out_of_range("no test method with id " + std::to_string(static_cast<int>(id)));
    }
    // The reference points into static storage, so callers may keep it as long as they like.
    return *found;
}

const TestMethod* findByRecordName(std::string_view recordName) {
    // The lambda captures the view by value; the text it views only needs to live until this call
    // returns, since findMethod searches at once.
    return findMethod([recordName](const TestMethod& method) { return method.recordName == recordName; });
}

// Matches the rows' short library names, such as "conccomp" for ConcreteCompression; the
// comparison is exact and case-sensitive, and nullptr means no row uses that name.
const TestMethod* findByLibrary(std::string_view library) {
    return findMethod([library](const TestMethod& method) { return method.library == library; });
}

} // namespace vamo::methods
