/*
 * Keeps the lab page's users in web_users. Names are checked, and passwords are hashed with
 * libsodium's crypto_pwhash_str and inserted or replaced by name. Users can be removed by name.
 * LogOnCheck checks one log-on at a time under a mutex. When a name is not found, it verifies
 * against a hash made in its constructor, so the cost matches that of a wrong password.
 * checkUserTable runs before serving and reports a missing table or a missing read right.
 */
#include "tools/labweb/web_users.h"

#include <sodium.h>

namespace vamo::labweb {
namespace {

// A length in bytes; both hashing and checking refuse longer passwords.
constexpr std::size_t longestPassword = 1024;

void initSodium() {
    // A negative result is failure; calling it again after success does no harm.
    if (sodium_init() < 0) {
        throw std::runtime_error("libsodium cannot be initialised");
    }
}

// Whether the UTF-8 text holds a control character (C0, DEL).
bool hasControlCharacter(std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            return true;
        }
    }
    return false;
}

std::size_t characters(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text) {
        // Counts each byte that is not a UTF-8 continuation byte (10xxxxxx), so "é" (C3 A9) counts
        // as 1.
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return count;
}

} // namespace

void checkUserName(std::string_view name) {
    if (name.empty() || characters(name) > 64) {
        throw UserError("a user name has 1 to 64 characters");
    }
    if (hasControlCharacter(name) || name.front() == ' ' || name.back() == ' ') {
        throw UserError("a user name has no control characters and no blanks at its ends");
    }
}

std::string hashPassword(std::string_view password) {
    // The length is in bytes, so four two-byte characters (8 bytes) pass the minimum.
    if (password.size() < shortestPassword) {
        throw UserError("a password has at least " + std::to_string(shortestPassword) + " characters");
    }
    if (password.size() > longestPassword) {
        throw UserError("a password has at most " + std::to_string(longestPassword) + " bytes");
    }
    initSodium();
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0) {
        throw std::runtime_error("out of memory while hashing the password");
    }
    return hash;
}

bool passwordMatches(const std::string& hash, std::string_view password) {
    initSodium();
    // Longer passwords are refused before the costly verify.
    if (password.size() > longestPassword) {
        return false;
    }
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

bool saveUser(lab::PgConnection& connection, std::string_view name, std::string_view password) {
    checkUserName(name);
    const std::string hash = hashPassword(password);
    auto result = connection.exec(
        "insert into web_users (name, password_hash) values ($1, $2) on conflict (name) do update set "
        "password_hash = excluded.password_hash, changed_at = now() returning (xmax = 0)",
        {std::string(name), hash});
    // xmax = 0 holds for a freshly inserted row but not for one updated through on conflict, so
    // "t" means the user is new.
    return result.text(0, 0) == "t";
}

bool removeUser(lab::PgConnection& connection, std::string_view name) {
    return connection.exec("delete from web_users where name = $1", {std::string(name)}).affected() > 0;
}

LogOnCheck::LogOnCheck() : unknownUserHash_(hashPassword("no user has this password")) {
}

std::optional<std::string> LogOnCheck::check(lab::PgConnection& connection, std::string_view name,
                                             std::string_view password) {
    std::lock_guard lock(mutex_);
    std::optional<std::string> hash;
    // A name that is empty, longer than 256 bytes or holding control characters is not looked up,
    // but still goes through the hash below.
    if (!name.empty() && name.size() <= 256 && !hasControlCharacter(name)) {
        auto result =
            connection.exec("select password_hash from web_users where name = $1", {std::string(name)});
        if (result.rows() == 1) {
            hash = result.text(0, 0);
        }
    }
    // The hash is verified even for an unknown name, so both cases take about the same time; a
    // match against unknownUserHash_ is never accepted.
    const bool matches = passwordMatches(hash ? *hash : unknownUserHash_, password);
    if (hash && matches) {
        return std::string(name);
    }
    return std::nullopt;
}

void checkUserTable(lab::PgConnection& connection) {
    auto found = connection.exec("select to_regclass('web_users') is not null, "
                                 "to_regclass('web_users') is not null and has_table_privilege('web_users', "
                                 "'select')");
    if (found.text(0, 0) != "t") {
        throw lab::LabDatabaseError("the " + connection.target()
                                    + " has no table web_users of the lab page: the lab's administrator runs "
                                      "labsync --init once more to add it");
    }
    if (found.text(0, 1) != "t") {
        throw lab::LabDatabaseError(
            "the role " + connection.user() + " may not read the lab page's users in the "
            + connection.target()
            + ": the page reads with a role of its own, which the lab's administrator "
              "makes with labweb --add-role NAME");
    }
}

} // namespace vamo::labweb
