/*
 * Keeps user accounts in table 用户组 of a database file, stores passwords only as hashes from
 * hashPassword and checks them through verifyPassword. Each call opens its own connection to the
 * file and drops it on return, so apart from the path no state lives between calls. ensureExists
 * creates the file with the built-in admin account when nothing is at the path; the other calls
 * expect the file to exist.
 */
#include "host/users/user_store.h"

#include "host/users/password_hash.h"
#include "storage/database.h"
#include "storage/prepared_statement.h"
#include "storage/query.h"
#include "storage/transaction.h"

#include <system_error>

namespace vamo::users {

namespace {

constexpr std::string_view createUserTable =
    "Create Table 用户组(ID int IDENTITY(1,1) PRIMARY KEY,用户名 Text(50),密码 string,权限 Text(50))";

// Maps the query's current row by column name, so the column order in 用户组 does not matter.
UserRow rowOf(const storage::Query& query) {
    UserRow row;
    row.id = query.integerField("ID");
    row.name = query.field("用户名");
    row.passwordHash = query.field("密码");
    row.role = query.field("权限");
    return row;
}

} // namespace

void UserStore::ensureExists() {
    std::error_code ignored;
    // An existing file is kept as it is, even one without the table; an error from exists counts
    // as no file.
    if (std::filesystem::exists(path_, ignored)) {
        return;
    }
    // Made under a temporary name and renamed, so that a failure never leaves a user database without admin.
    const auto temporary = std::filesystem::path(path_.string() + ".new");
    // A temporary file left by an earlier failed run is removed first, so create starts from
    // nothing.
    std::filesystem::remove(temporary, ignored);
    {
        auto database = storage::Database::create(temporary.string());
        database.execute(createUserTable);
        database.execute("insert into 用户组(用户名,密码,权限) values(?,?,?)",
                         {std::string(builtInUser), hashPassword(builtInPassword), std::string(adminRole)});
    }
    // The password hashes: written by the account that made the file, read by the group.
    std::filesystem::permissions(temporary, std::filesystem::perms::owner_read
                                                | std::filesystem::perms::owner_write
                                                | std::filesystem::perms::group_read);
    // The rename puts the finished file at the path in one step, so a reader sees either no file
    // or the complete one with admin.
    std::filesystem::rename(temporary, path_);
}

std::vector<UserRow> UserStore::users() const {
    auto database = storage::Database::open(path_.string());
    storage::Query query(database, "Select * from 用户组");
    std::vector<UserRow> rows;
    for (query.first(); !query.eof(); query.next()) {
        rows.push_back(rowOf(query));
    }
    return rows;
}

std::optional<UserRow> UserStore::find(std::string_view name) const {
    auto database = storage::Database::open(path_.string());
    storage::Query query(database, "select * from 用户组 where 用户名 =?", {std::string(name)});
    if (query.eof()) {
        return std::nullopt;
    }
    return rowOf(query);
}

bool UserStore::checkPassword(const UserRow& user, std::string_view password) const {
    return verifyPassword(user.passwordHash, password);
}

void UserStore::add(std::string_view name, std::string_view password, std::string_view role) {
    const std::string hash = hashPassword(password);
    auto database = storage::Database::open(path_.string());
    database.execute("insert into 用户组(用户名,密码,权限) values(?,?,?)",
                     {std::string(name), hash, std::string(role)});
}

void UserStore::remove(std::int64_t id) {
    auto database = storage::Database::open(path_.string());
    storage::PreparedStatement removal(database, "delete from 用户组 where ID=?");
    removal.bindInteger(1, id).run();
}

void UserStore::setPassword(std::int64_t id, std::string_view password) {
    const std::string hash = hashPassword(password);
    auto database = storage::Database::open(path_.string());
    // ID is an integer column: the bound text of the number compares as that number.
    storage::Query query(database, "select * from 用户组 where ID=?", {std::to_string(id)});
    if (query.eof()) {
        // A missing row raises an error instead of quietly changing no password.
        throw storage::DatabaseError("the user was removed in the meantime");
    }
    query.edit();
    query.set("密码", hash);
    query.post();
}

} // namespace vamo::users
