/*
 * Holds the seventeen record methods of the browser list in one compile-time table, in list order,
 * and looks entries up by position or by exact name; a method's position in this table is what the
 * browser passes around as its index.
 */
#include "host/methods/record_methods.h"

namespace vamo::records {

// The table is a function-local static constexpr, so it is ready on first call and the returned
// reference stays valid for the whole program; its length is fixed by recordMethodCount, so a new
// row needs that count raised.
const std::array<RecordMethod, recordMethodCount>& recordMethods() {
    // The aerated-block plug-in names its group files "ZYJQ-", and stored files rely on it: the browser
    // looks for the same prefix so that those groups are listed.
    static constexpr std::array<RecordMethod, recordMethodCount> table{{
        {"普通混凝土抗压", "SNKY-", "print_ky", "print/hntky.rav", "普通混凝土抗压报表",
         "检测依据 GB/T50081-2002"},
        {"普通混凝土抗折", "SNKZ-", "print_kz", "print/hntkz.rav", "普通混凝土抗折报表",
         "检测依据 GB/T50081-2002"},
        {"普通混凝土劈裂抗拉", "HTPL-", "print_pl", "print/hntpl.rav", "普通混凝土劈裂抗拉报表",
         "检测依据 GB/T50081-2002"},
        {"普通混凝土轴心抗压", "HTZX-", "print_zy", "print/hntzy.rav", "普通混凝土轴心抗压报表",
         "检测依据 GB/T50081-2002"},
        {"水泥胶砂抗压", "SNJS-", "print_jy", "print/jsky.rav", "水泥胶砂抗压报表",
         "检测依据 GB/T17671-1999"},
        {"建筑砂浆抗压", "JZSJ-", "print_sy", "print/bldmortar.rav", "建筑砂浆抗压报表", "检测依据 JGJ70-90"},
        {"普通混凝土弹性模量", "TXML-", "print_tm", "print/cmodulus.rav", "普通混凝土弹性模量",
         "检测依据 GB/T50081-2002"},
        {"通用试验", "GNRL-", "print_ty", "print/gnrl.rav", "通用试验", "检测依据 GB/T"},
        {"无侧限抗压", "WCKY-", "print_wc", "print/wcky.rav", "无侧限抗压", "检测依据 SL 237-1999"},
        {"公路岩体抗压", "YSKY-", "print_ys", "print/ysky.rav", "公路岩体抗压", "检测依据 GB/T50266-2013"},
        {"砌墙砖抗压", "QZKY-", "print_qq", "print/wallcomp.rav", "砌墙砖试抗压", "检测依据 GB/T2542-2012"},
        {"蒸压加气砌块抗压", "ZYJQ-", "print_zq", "print/zqjq.rav", "蒸压加气砌块抗压",
         "检测依据 GB 11968-2006"},
        {"烧结普通砖抗折", "PZKZ-", "print_pz", "print/pzkz.rav", "烧结普通砖抗折", "检测依据 GB 5101-2003"},
        {"烧结普通砖抗压", "PZKY-", "print_py", "print/pzky.rav", "烧结普通砖抗压", "检测依据 GB 5101-2003"},
        {"砌墙砖抗折", "QZKZ-", "print_qz", "print/wallflex_y.rav", "砌墙砖试抗折", "检测依据 GB/T2542-2012"},
        {"水泥净浆抗压", "JJKY-", "print_jjy", "print/jjky.rav", "水泥净浆抗压", "检测依据 GB/T"},
        {"钢珠抗压", "BLCP-", "print_gz", "print/blcp.rav", "", ""},
    }};
    return table;
}

const RecordMethod& recordMethod(int index) {
    const auto& table = recordMethods();
    // Out-of-range input does not fail: both -1 and 17 return the 普通混凝土抗压 row at index 0.
    if (index < 0 || index >= recordMethodCount) {
        return table.front();
    }
    return table[static_cast<std::size_t>(index)];
}

int recordMethodIndex(std::string_view name) {
    const auto& table = recordMethods();
    // Linear scan with exact byte comparison, first match winning: 烧结普通砖抗折 gives 12, while an
    // unknown name or one with extra spaces gives -1.
    for (int i = 0; i < recordMethodCount; ++i) {
        if (table[static_cast<std::size_t>(i)].name == name) {
            return i;
        }
    }
    return -1;
}

} // namespace vamo::records
