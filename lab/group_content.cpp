/*
 * Reads one group record file into a GroupContent and converts its texts to and from PostgreSQL
 * literals. readGroupContent reads test_set first, then each specimen's result table and its
 * optional point table, in one fixed order. Every name and value goes into a single BLAKE2b state.
 * At the same time it builds the curve array literals and a per-curve digest, which
 * history::digestGroup receives. textArray and parseTextArray are a pair: parseTextArray undoes
 * the quoting and backslash escapes that textArray writes. isoDate and numberText normalise stored
 * texts and return "" for anything they reject.
 */
#include "lab/group_content.h"

#include "history/curve_digest.h"
#include "platform/number_text.h"
#include "record_files/group_tables.h"
#include "storage/database.h"
#include "storage/query.h"

#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>

namespace vamo::lab {
namespace {

// Feeds length-prefixed texts to BLAKE2b, so that no two different contents hash the same bytes.
class ContentHash {
public:
    // sodium_init must succeed before any other libsodium call. The state is then set up unkeyed,
    // with an output of crypto_generichash_BYTES, which finish writes out.
    ContentHash() {
        if (sodium_init() < 0) {
            throw std::runtime_error("libsodium cannot be initialised");
        }
        crypto_generichash_init(&state_, nullptr, 0, crypto_generichash_BYTES);
    }
    void add(std::string_view text) {
        // The length goes in as 8 little-endian bytes before the text, so split points stay
        // distinct. For example, "ab","c" feeds 2,ab,1,c while "a","bc" feeds 1,a,2,bc.
        const std::uint64_t size = text.size();
        unsigned char length[8];
        for (int i = 0; i < 8; ++i) {
            length[i] = static_cast<unsigned char>((size >> (8 * i)) & 0xff);
        }
        crypto_generichash_update(&state_, length, sizeof length);
        crypto_generichash_update(&state_, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    }
    std::string finish() {
        // out is sized to the digest length before final writes into it, and the result is raw
        // bytes, not hex.
        std::string out(crypto_generichash_BYTES, '\0');
        crypto_generichash_final(&state_, reinterpret_cast<unsigned char*>(out.data()), out.size());
        return out;
    }

private:
    crypto_generichash_state state_{};
};

// A number column read as text: "" (null) becomes NULL in the array literal.
void appendArrayElement(std::string& array, const std::string& value) {
    // array starts as "{", so a size above 1 means an element is already in it and a comma is
    // needed. For example, "{" plus "1.5" gives "{1.5", and then "" gives "{1.5,NULL".
    if (array.size() > 1) {
        array += ',';
    }
    array += value.empty() ? std::string("NULL") : value;
}

// Collects every row of `statement` as (name, value) pairs, in the order the query yields them.
NamedTexts readPairs(storage::Database& database, const std::string& statement, const char* nameField,
                     const char* valueField) {
    NamedTexts pairs;
    for (storage::Query rows(database, statement); !rows.eof(); rows.next()) {
        pairs.emplace_back(rows.field(nameField), rows.field(valueField));
    }
    return pairs;
}

} // namespace

// A linear scan, so with duplicate names only the first counts. The miss case returns a
// function-local static, so the returned reference stays valid after the call.
const std::string& firstValue(const NamedTexts& rows, std::string_view name) {
    static const std::string none;
    for (const auto& [rowName, value] : rows) {
        if (rowName == name) {
            return value;
        }
    }
    return none;
}

const std::string& GroupContent::testSetValue(std::string_view key) const {
    return firstValue(testSet, key);
}

// The feeding order is part of the hash: test_set pairs, then per specimen a "result<n>" marker
// and its pairs, then, when present, a "result_point<n>" marker and each point's three columns.
// Changing the order or the markers changes the hash of every group.
GroupContent readGroupContent(const std::filesystem::path& path) {
    auto database = storage::Database::open(path.string());
    if (!database.hasTable("test_set")) {
        throw GroupFileDamaged("'" + path.string() + "' has no table test_set");
    }
    GroupContent content;
    ContentHash hash;
    // The curves' digests as they are read here, so that the history's hash need not read them again.
    std::map<int, history::KnownCurve> curveDigests;
    content.testSet = readPairs(database, "Select name,str from test_set", "name", "str");
    for (const auto& [name, value] : content.testSet) {
        hash.add(name);
        hash.add(value);
    }
    for (const int number : record_files::specimenNumbers(database)) {
        SpecimenContent specimen;
        specimen.number = number;
        // The specimen number is spliced into table names because table names cannot be bound
        // parameters. It is an int, so only digits and a minus sign reach the SQL.
        const std::string n = std::to_string(number);
        specimen.results =
            readPairs(database, "Select result_name,str from result" + n, "result_name", "str");
        hash.add("result" + n);
        for (const auto& [name, value] : specimen.results) {
            hash.add(name);
            hash.add(value);
        }
        // A specimen without a point table keeps hasCurve false and the "{}" literals, and gets no
        // entry in curveDigests.
        if (database.hasTable("result_point" + n)) {
            specimen.hasCurve = true;
            std::string press = "{";
            std::string runTime = "{";
            std::string speed = "{";
            hash.add("result_point" + n);
            history::CurveDigest curveDigest;
            // Points are read by ID, so the arrays, the hash and the curve digest all see them in
            // the same order.
            for (storage::Query points(database,
                                       "Select press,run_time,speed from result_point" + n + " order by ID");
                 !points.eof(); points.next()) {
                const std::string p = points.field("press");
                const std::string t = points.field("run_time");
                const std::string s = points.field("speed");
                hash.add(p);
                hash.add(t);
                hash.add(s);
                curveDigest.addStoredPoint(p, t, s);
                appendArrayElement(press, p);
                appendArrayElement(runTime, t);
                appendArrayElement(speed, s);
            }
            specimen.press = press + "}";
            specimen.runTime = runTime + "}";
            specimen.speed = speed + "}";
            // curveDigests gets one entry per specimen that has a curve, keyed by its number.
            curveDigests[number] = {curveDigest.points(), curveDigest.hex()};
        }
        content.specimens.push_back(std::move(specimen));
    }
    content.hash = hash.finish();
    content.digest = history::digestGroup(database, curveDigests);
    return content;
}

std::string isoDate(std::string_view stored) {
    if (stored.size() != 8
        || !std::all_of(stored.begin(), stored.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return "";
    }
    const int year = platform::parseInteger(stored.substr(0, 4)).value_or(0);
    const auto month = static_cast<unsigned>(platform::parseInteger(stored.substr(4, 2)).value_or(0));
    const auto day = static_cast<unsigned>(platform::parseInteger(stored.substr(6, 2)).value_or(0));
    // Year 0000 passes the digit test and exists in std::chrono's calendar, so it is refused here
    // explicitly.
    if (year < 1) {
        return "";
    }
    const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(month),
                                           std::chrono::day(day)};
    // ok() rejects impossible days, so "20230229" gives "" while "20240229" gives "2024-02-29".
    if (!date.ok()) {
        return "";
    }
    // The output is built from the stored digits, which keeps their leading zeros: "20240312"
    // becomes "2024-03-12".
    return std::string(stored.substr(0, 4)) + "-" + std::string(stored.substr(4, 2)) + "-"
           + std::string(stored.substr(6, 2));
}

// Only spaces are trimmed, not tabs or other whitespace. The trimmed text is kept verbatim when
// platform::parseFloatingPoint accepts it, so " 30 " gives "30".
std::string numberText(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    return platform::parseFloatingPoint(text) ? std::string(text) : std::string();
}

// The result is always braced and every element quoted. An empty vector gives "{}", and an empty
// string gives {""}, never NULL.
std::string textArray(const std::vector<std::string>& values) {
    std::string array = "{";
    for (const auto& value : values) {
        if (array.size() > 1) {
            array += ',';
        }
        array += '"';
        for (const char c : value) {
            if (c == '"' || c == '\\') {
                array += '\\';
            }
            array += c;
        }
        array += '"';
    }
    return array + "}";
}

// Input not wrapped in braces, and "{}", give no elements. For example, {a,"b,c",NULL} yields a,
// then b,c, then "": the quoted element keeps its comma, and the unquoted NULL becomes "".
std::vector<std::string> parseTextArray(std::string_view array) {
    std::vector<std::string> elements;
    if (array.size() < 2 || array.front() != '{' || array.back() != '}') {
        return elements;
    }
    array = array.substr(1, array.size() - 2);
    std::size_t i = 0;
    while (i < array.size()) {
        std::string element;
        if (array[i] == '"') {
            for (++i; i < array.size() && array[i] != '"'; ++i) {
                // A backslash is dropped and the next character taken literally. A backslash that
                // is the last character is kept, since nothing follows it.
                if (array[i] == '\\' && i + 1 < array.size()) {
                    ++i;
                }
                element += array[i];
            }
            ++i; // the closing quote
        } else {
            const std::size_t end = std::min(array.find(',', i), array.size());
            element = std::string(array.substr(i, end - i));
            if (element == "NULL") {
                element.clear();
            }
            i = end;
        }
        elements.push_back(std::move(element));
        ++i; // the comma
    }
    return elements;
}

// Each byte becomes two lower-case hex digits after the \x prefix. The cast to unsigned char keeps
// bytes above 0x7f from indexing digits with a negative value.
std::string byteaHex(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text = "\\x";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        text += digits[byte >> 4];
        text += digits[byte & 0xf];
    }
    return text;
}

} // namespace vamo::lab
