#pragma once

#include <sodium.h>

#include <string>
#include <string_view>

namespace vamo::history {

// SHA-256 (libsodium) over a sequence of fields, each written as its length (8 bytes, little-endian)
// followed by its bytes, so that no two sequences of fields hash alike by a shift of a boundary.
class FieldHash {
public:
    FieldHash();

    FieldHash& add(std::string_view field);
    FieldHash& add(long long number);

    // The hash of the fields added so far as 64 lower-case hex digits; more fields may follow.
    std::string hex() const;

private:
    crypto_hash_sha256_state state_;
};

// Whether `text` is 64 lower-case hex digits.
bool isHashHex(std::string_view text);

// 64 zeros: the previous hash of the first entry.
inline constexpr std::string_view kNoHash =
    "0000000000000000000000000000000000000000000000000000000000000000";

} // namespace vamo::history
