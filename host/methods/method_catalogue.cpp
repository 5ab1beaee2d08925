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

// The aerated-block plug-in names its group files "ZYJQ-", and stored files rely on it: the browser looks
// for the same prefix so that those groups are listed.
constexpr std::array catalogue{
    TestMethod{MethodId::ConcreteCompression, "test11", "普通混凝土抗压", "普通混凝土抗压", "conccomp",
               delivered, radio, sharedAxes, "普通混凝土抗压", "SNKY-", "print_ky", "print/hntky.rav",
               "普通混凝土抗压报表", "检测依据 GB/T50081-2002", &columns::common},
    TestMethod{MethodId::ConcreteFlexure, "test21", "普通混凝土抗折", "普通混凝土抗折", "concflex", delivered,
               radio, sharedAxes, "普通混凝土抗折", "SNKZ-", "print_kz", "print/hntkz.rav",
               "普通混凝土抗折报表", "检测依据 GB/T50081-2002", &columns::common},
    TestMethod{MethodId::ConcreteSplitting, "test31", "普通混凝土劈列抗拉", "普通混凝土劈裂抗拉", "concsplit",
               notDelivered, radio, sharedAxes, "普通混凝土劈裂抗拉", "HTPL-", "print_pl", "print/hntpl.rav",
               "普通混凝土劈裂抗拉报表", "检测依据 GB/T50081-2002", &columns::common},
    TestMethod{MethodId::ConcreteAxialCompression, "test41", "普通混凝土轴心抗压", "普通混凝土轴心抗压",
               "concaxial", notDelivered, radio, sharedAxes, "普通混凝土轴心抗压", "HTZX-", "print_zy",
               "print/hntzy.rav", "普通混凝土轴心抗压报表", "检测依据 GB/T50081-2002", &columns::common},
    TestMethod{MethodId::CementMortarCompression, "test51", "水泥胶砂抗压", "水泥胶砂抗压", "mortcomp",
               delivered, radio, sharedAxes, "水泥胶砂抗压", "SNJS-", "print_jy", "print/jsky.rav",
               "水泥胶砂抗压报表", "检测依据 GB/T17671-1999", &columns::common},
    TestMethod{MethodId::BuildingMortarCompression, "test61", "建筑砂浆抗压", "建筑砂浆抗压", "bldmortar",
               notDelivered, radio, sharedAxes, "建筑砂浆抗压", "JZSJ-", "print_sy", "print/bldmortar.rav",
               "建筑砂浆抗压报表", "检测依据 JGJ70-90", &columns::gradeHeader},
    TestMethod{MethodId::ConcreteModulus, "test71", "普通混凝土弹性模量", "普通混凝土弹性模量", "cmodulus",
               delivered, radio, sharedAxes, "普通混凝土弹性模量", "TXML-", "print_tm", "print/cmodulus.rav",
               "普通混凝土弹性模量", "检测依据 GB/T50081-2002", &columns::modulus},
    TestMethod{MethodId::GeneralTest, "test81", "通用试验", "通用试验", "gnrl", delivered, radio, sharedAxes,
               "通用试验", "GNRL-", "print_ty", "print/gnrl.rav", "通用试验", "检测依据 GB/T",
               &columns::noAgeNoGrade},
    TestMethod{MethodId::UnconfinedCompression, "N91", "无侧压试验", "无侧限", "unconfcomp", delivered,
               notRadio, sharedAxes, "无侧限抗压", "WCKY-", "print_wc", "print/wcky.rav", "无侧限抗压",
               "检测依据 SL 237-1999", &columns::common},
    TestMethod{MethodId::RockCompression, "N101", "公路岩体抗压", "公路岩体抗压", "rockcomp", notDelivered,
               notRadio, sharedAxes, "公路岩体抗压", "YSKY-", "print_ys", "print/ysky.rav", "公路岩体抗压",
               "检测依据 GB/T50266-2013", &columns::noAgeNoGrade},
    TestMethod{MethodId::WallBrickCompression, "N111", "砌墙砖试抗压 (多孔砖)", "砌墙砖试抗压", "wallcomp",
               delivered, notRadio, sharedAxes, "砌墙砖抗压", "QZKY-", "print_qq", "print/wallcomp.rav",
               "砌墙砖试抗压", "检测依据 GB/T2542-2012", &columns::noGrade},
    TestMethod{MethodId::AeratedBlockCompression, "N121", "蒸压加气砌块抗压", "蒸压加气砌块抗压", "aerblock",
               delivered, notRadio, ownAxes, "蒸压加气砌块抗压", "ZYJQ-", "print_zq", "print/zqjq.rav",
               "蒸压加气砌块抗压", "检测依据 GB 11968-2006", &columns::common},
    TestMethod{MethodId::FiredBrickCompression, "test105", "烧结普通砖抗压", "烧结普通砖抗压", "firedcomp",
               delivered, notRadio, sharedAxes, "烧结普通砖抗压", "PZKY-", "print_py", "print/pzky.rav",
               "烧结普通砖抗压", "检测依据 GB 5101-2003", &columns::common},
    TestMethod{MethodId::FiredBrickFlexure, "test106", "烧结普通砖抗折", "烧结普通砖抗折", "firedflex",
               delivered, notRadio, sharedAxes, "烧结普通砖抗折", "PZKZ-", "print_pz", "print/pzkz.rav",
               "烧结普通砖抗折", "检测依据 GB 5101-2003", &columns::common},
    TestMethod{MethodId::WallBrickFlexure, "test104", "砌墙砖试抗折", "砌墙砖抗折", "wallflex", delivered,
               notRadio, sharedAxes, "砌墙砖抗折", "QZKZ-", "print_qz", "print/wallflex_y.rav",
               "砌墙砖试抗折", "检测依据 GB/T2542-2012", &columns::common},
    TestMethod{MethodId::CementPasteCompression, "N107", "水泥净浆抗压", "水泥净浆抗压", "pastecomp",
               delivered, notRadio, sharedAxes, "水泥净浆抗压", "JJKY-", "print_jjy", "print/jjky.rav",
               "水泥净浆抗压", "检测依据 GB/T", &columns::common},
    TestMethod{MethodId::SteelBallCompression, "blcp1", "钢珠抗压", "钢珠抗压", "blcp", notDelivered,
               notRadio, sharedAxes, "钢珠抗压", "BLCP-", "print_gz", "print/blcp.rav", "", "",
               &columns::steelBalls},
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
