/*
 * Keeps the page's log-on sessions in a hash map keyed by a random hex token, all behind one
 * mutex. `open` draws 32 random bytes and hex-encodes them. It then drops expired sessions and
 * evicts the least recently used ones until there is room, and only then stores the new session.
 * `user` checks expiry lazily, erasing a stale entry, and otherwise refreshes the session's
 * last-use time. The constructor initialises libsodium before any token is drawn.
 */
#include "tools/labweb/sessions.h"

#include <sodium.h>

#include <stdexcept>

namespace vamo::labweb {

SessionStore::SessionStore(std::chrono::seconds idle, std::chrono::seconds longest, std::size_t largestCount)
    : idle_(idle),
      longest_(longest),
      largestCount_(largestCount) {
    if (sodium_init() < 0) {
        throw std::runtime_error("libsodium cannot be initialised");
    }
}

bool SessionStore::expired(const Session& session, Clock::time_point now) const {
    // Either limit ends a session, and the comparison is `>=`: with idle 30 s, a session last used
    // at t=0 is gone at exactly t=30.
    return now - session.used >= idle_ || now - session.opened >= longest_;
}

void SessionStore::removeExpired(Clock::time_point now) {
    std::erase_if(sessions_, [&](const auto& entry) { return expired(entry.second, now); });
}

std::string SessionStore::open(const std::string& user, Clock::time_point now) {
    // The token is drawn and encoded before the lock is taken, so the mutex is not held during
    // random generation.
    unsigned char random[32];
    randombytes_buf(random, sizeof random);
    char hex[2 * sizeof random + 1];
    sodium_bin2hex(hex, sizeof hex, random, sizeof random);
    std::lock_guard lock(mutex_);
    removeExpired(now);
    // The empty check stops the loop when largestCount is 0, so the map then holds only the new
    // session.
    while (!sessions_.empty() && sessions_.size() >= largestCount_) {
        auto oldest = sessions_.begin();
        // A linear scan for the smallest `used`; among equal times the first one iterated goes.
        for (auto entry = sessions_.begin(); entry != sessions_.end(); ++entry) {
            if (entry->second.used < oldest->second.used) {
                oldest = entry;
            }
        }
        sessions_.erase(oldest);
    }
    // A token already present would be overwritten with the new session.
    sessions_[hex] = Session{user, now, now};
    return hex;
}

std::optional<std::string> SessionStore::user(const std::string& token, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    const auto found = sessions_.find(token);
    if (found == sessions_.end()) {
        return std::nullopt;
    }
    if (expired(found->second, now)) {
        sessions_.erase(found);
        return std::nullopt;
    }
    found->second.used = now;
    return found->second.user;
}

void SessionStore::close(const std::string& token) {
    std::lock_guard lock(mutex_);
    sessions_.erase(token);
}

std::size_t SessionStore::count() const {
    std::lock_guard lock(mutex_);
    return sessions_.size();
}

} // namespace vamo::labweb
