/*
 * Feeds length-prefixed fields into one libsodium SHA-256 state and reads the hash as hex without
 * ending the state. Each add updates that shared state, so fields must be added in the order the
 * hash definition fixes.
 */
#include "history/field_hash.h"

#include <array>
#include <stdexcept>

namespace vamo::history {

FieldHash::FieldHash() {
    // A negative result means libsodium cannot be used, so no hash object is made.
    if (sodium_init() < 0) {
        throw std::runtime_error("libsodium cannot be initialised");
    }
    crypto_hash_sha256_init(&state_);
}

FieldHash& FieldHash::add(std::string_view field) {
    // The length goes first as 8 bytes, lowest byte first: a 5-byte field is preceded by 05 00 00
    // 00 00 00 00 00.
    std::array<unsigned char, 8> length{};
    auto size = static_cast<unsigned long long>(field.size());
    for (auto& byte : length) {
        byte = static_cast<unsigned char>(size & 0xffu);
        size >>= 8;
    }
    crypto_hash_sha256_update(&state_, length.data(), length.size());
    crypto_hash_sha256_update(&state_, reinterpret_cast<const unsigned char*>(field.data()), field.size());
    return *this;
}

FieldHash& FieldHash::add(long long number) {
    // Numbers are hashed as their decimal text, so add(42) and add("42") give the same field.
    return add(std::to_string(number));
}

std::string FieldHash::hex() const {
    // Only a copy is finalised, so state_ stays open and later add calls continue the same
    // sequence.
    crypto_hash_sha256_state copy = state_;
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256_final(&copy, digest.data());
    std::array<char, crypto_hash_sha256_BYTES * 2 + 1> text{};
    sodium_bin2hex(text.data(), text.size(), digest.data(), digest.size());
    return std::string(text.data(), crypto_hash_sha256_BYTES * 2);
}

// The required length is taken from kNoHash, 64; upper-case hex digits are refused.
bool isHashHex(std::string_view text) {
    if (text.size() != kNoHash.size()) {
        return false;
    }
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

} // namespace vamo::history
