/*
 * Builds and checks the name of a group record file, finds the template it is copied from, and
 * creates the file so that it appears at its final path only once it is filled. It also reads and
 * rewrites the tested-count row of the file's test_set table. groupFileName validates each name
 * part before joining them, and createGroupFile fills a copy under a temporary name before
 * renaming it into place. The three tested-count functions share one query on the row named
 * kTestedCountKey, and each throws GroupFileError when that row is missing.
 */
#include "plugin/frame/group_file.h"

#include "platform/ascii_text.h"
#include "plugin/frame/number_fields.h"
#include "plugin/frame/partial_file.h"
#include "plugin/frame/plugin_error.h"
#include "storage/query.h"
#include "storage/transaction.h"

#include <system_error>

namespace vamo::plugin {
namespace {

// Counts UTF-8 characters by counting every byte that is not a continuation byte (10xxxxxx). For
// example, "a强" is 4 bytes, of which 2 are lead bytes, so it counts as 2.
std::size_t characterCount(std::string_view utf8) {
    std::size_t count = 0;
    for (const char c : utf8) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++count;
        }
    }
    return count;
}

// The checks run in this order, and only the first one that fails is reported; `what` names the
// part in the message. The ".." check matches anywhere in the text, so "A..B" is rejected too.
void checkNamePart(std::string_view text, std::string_view what) {
    std::string reason;
    if (text.empty()) {
        reason = "为空";
    } else if (text.find('/') != std::string_view::npos) {
        reason = "含有\"/\"";
    } else if (text.find('\\') != std::string_view::npos) {
        reason = "含有\"\\\"";
    } else if (text.find("..") != std::string_view::npos) {
        reason = "含有\"..\"";
    } else if (platform::hasControlCharacter(text)) {
        reason = "含有控制字符";
    } else {
        return;
    }
    throw GroupFileError(std::string(what) + "\"" + std::string(text) + "\"不能用作组记录文件名: " + reason);
}

storage::Query selectTestedCount(storage::Database& groupFile) {
    return storage::Query(groupFile, "Select * from test_set where name=?", {std::string(kTestedCountKey)});
}

} // namespace

// Joins prefix + number, then "$" + age when the method uses the age, then ".mdb". The age is
// checked only when it is used, so an empty age passes otherwise. For example, "SNKY-" + "A" +
// "$28" + ".mdb" gives a 13-byte name.
std::string groupFileName(const MethodDescriptor& method, std::string_view groupNumber,
                          std::string_view age) {
    checkNamePart(groupNumber, "试件编号");
    std::string name = method.prefix + std::string(groupNumber);
    if (method.ageInFileName) {
        checkNamePart(age, "试件龄期");
        name += "$" + std::string(age);
    }
    name += ".mdb";
    // size() counts bytes, not characters, unlike checkTestSetTexts, and the limit applies to the
    // name with its extension.
    if (name.size() > kMaxFileNameBytes) {
        throw GroupFileError("组记录文件名\"" + name + "\"超过" + std::to_string(kMaxFileNameBytes)
                             + "字节, 请缩短试件编号");
    }
    return name;
}

std::filesystem::path groupFilePath(const std::filesystem::path& stationFolder,
                                    const MethodDescriptor& method, std::string_view groupNumber,
                                    std::string_view age) {
    return stationFolder / "output" / groupFileName(method, groupNumber, age);
}

// The first candidate that exists wins, so temp_mdb1.mdb is preferred whenever both are present.
std::optional<std::filesystem::path> groupFileTemplate(const std::filesystem::path& stationFolder) {
    for (const char* name : {"temp_mdb1.mdb", "temp_mdb2.mdb"}) {
        const auto candidate = stationFolder / "db" / name;
        if (std::filesystem::exists(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

// The limit is in characters, not bytes, so multi-byte text counts one per character.
void checkTestSetTexts(const std::vector<TestSetRow>& rows) {
    for (const TestSetRow& row : rows) {
        if (characterCount(row.str) > kTestSetTextLimit) {
            throw GroupFileError(row.name + "\"" + row.str + "\"超过" + std::to_string(kTestSetTextLimit)
                                 + "个字符, 无法建立组记录文件");
        }
    }
}

storage::Database createGroupFile(const std::filesystem::path& path,
                                  const std::filesystem::path& templatePath,
                                  const std::vector<TestSetRow>& rows) {
    // The temporary file sits in the same folder as `path`, so the final rename stays within one
    // directory.
    const PartialFile partial{path.parent_path() / ".vamo-group-in-making.mdb"};
    partial.remove(); // a leftover of an interrupted creation, with its journal
    try {
        std::filesystem::copy_file(templatePath, partial.path,
                                   std::filesystem::copy_options::overwrite_existing);
        {
            auto database = storage::Database::open(partial.path.string());
            // The table and all its rows are written under one transaction. Anything thrown before
            // commit reaches the handlers below, which remove the partial copy.
            storage::Transaction transaction(database);
            database.execute("Create Table test_set(name Text(50),str Text(50))");
            storage::Query query(database, "Select * from test_set");
            for (const TestSetRow& row : rows) {
                query.append();
                query.set("name", row.name);
                query.set("str", row.str);
            }
            query.post();
            transaction.commit();
        }
        std::filesystem::rename(partial.path, path);
    } catch (const std::filesystem::filesystem_error& error) {
        partial.remove();
        throw GroupFileError("无法建立组记录文件 " + path.string() + ": " + error.code().message());
    } catch (...) {
        partial.remove();
        throw;
    }
    // The file is reopened under its final name, so the returned database refers to `path` and not
    // to the temporary file.
    return storage::Database::open(path.string());
}

int readTestedCount(storage::Database& groupFile) {
    const storage::Query query = selectTestedCount(groupFile);
    if (query.eof()) {
        throw GroupFileError("组记录文件 " + groupFile.path() + " 中没有" + std::string(kTestedCountKey));
    }
    // integerIn converts the stored text and is given the key for its error.
    return integerIn(query.field("str"), kTestedCountKey);
}

std::string readTestedCountText(storage::Database& groupFile) {
    const storage::Query query = selectTestedCount(groupFile);
    if (query.eof()) {
        throw GroupFileError("组记录文件 " + groupFile.path() + " 中没有" + std::string(kTestedCountKey));
    }
    return query.field("str");
}

// Only edits an existing row: a file without the row gets none inserted and raises instead.
void writeTestedCount(storage::Database& groupFile, std::string_view count) {
    storage::Query query = selectTestedCount(groupFile);
    if (query.eof()) {
        throw GroupFileError("组记录文件 " + groupFile.path() + " 中没有" + std::string(kTestedCountKey));
    }
    query.edit();
    query.set("str", count);
    query.post();
}

} // namespace vamo::plugin
