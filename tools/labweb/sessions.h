#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

// The lab page's log-on sessions, in memory: a random token in an HttpOnly cookie names one. They end
// when the user logs off, after `idle` without a request, after `longest` in all, and with the program.
namespace vamo::labweb {

class SessionStore {
public:
    using Clock = std::chrono::steady_clock;

    SessionStore(std::chrono::seconds idle, std::chrono::seconds longest, std::size_t largestCount);

    // A new session of `user`; returns its token (64 hex digits from the system's random source). The
    // oldest sessions go when there are largestCount.
    std::string open(const std::string& user, Clock::time_point now = Clock::now());
    // The user of the session `token` when it is open, and marks it used.
    std::optional<std::string> user(const std::string& token, Clock::time_point now = Clock::now());
    void close(const std::string& token);
    std::size_t count() const;

private:
    struct Session {
        std::string user;
        Clock::time_point opened;
        Clock::time_point used;
    };
    bool expired(const Session& session, Clock::time_point now) const;
    void removeExpired(Clock::time_point now);

    std::chrono::seconds idle_;
    std::chrono::seconds longest_;
    std::size_t largestCount_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Session> sessions_;
};

} // namespace vamo::labweb
