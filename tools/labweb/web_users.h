#pragma once

#include "lab/pg.h"

#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// The lab page's users in the lab database (table web_users): names with libsodium password hashes.
namespace vamo::labweb {

// A user name or password that cannot be taken; the message says why.
class UserError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr std::size_t shortestPassword = 8;

// Throws UserError unless `name` is 1 to 64 characters without control characters or blanks at its ends.
void checkUserName(std::string_view name);

// The password's hash (crypto_pwhash_str, argon2id with the interactive limits). Throws UserError for a
// password shorter than shortestPassword or longer than 1024 bytes.
std::string hashPassword(std::string_view password);

// Whether `password` is the one of `hash`.
bool passwordMatches(const std::string& hash, std::string_view password);

// Adds the user or gives an existing one the new password. Returns whether the user was new. Throws
// UserError and LabDatabaseError.
bool saveUser(lab::PgConnection& connection, std::string_view name, std::string_view password);

// Removes the user; false when there was none. Throws LabDatabaseError.
bool removeUser(lab::PgConnection& connection, std::string_view name);

// Checks a log-on against web_users. One check at a time (each takes a fair share of memory and time,
// which is also what slows down guessing); an unknown name costs as much as a wrong password.
class LogOnCheck {
public:
    LogOnCheck();
    // The user's name when `password` is theirs. Throws LabDatabaseError.
    std::optional<std::string> check(lab::PgConnection& connection, std::string_view name,
                                     std::string_view password);

private:
    std::mutex mutex_;
    std::string unknownUserHash_;
};

// Throws LabDatabaseError with what to do when the lab database has no table web_users.
void checkUserTable(lab::PgConnection& connection);

} // namespace vamo::labweb
