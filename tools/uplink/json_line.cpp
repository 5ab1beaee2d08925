/*
 * Builds the pieces of one JSON output line: string literals escaped by the platform's encoder,
 * padded Base64 of raw bytes, and an object that joins escaped names with values the caller has
 * already encoded.
 */
#include "tools/uplink/json_line.h"

#include "platform/json_text.h"

#include <array>
#include <cstdint>

namespace vamo::uplink {

std::string jsonString(std::string_view text) {
    return platform::jsonString(text);
}

std::string base64(std::string_view bytes) {
    static constexpr std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string encoded;
    // Four output characters for each started group of three bytes; for example, 5 bytes reserve
    // (5 + 2) / 3 * 4 = 8.
    encoded.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // Three bytes form one 24-bit number, read as unsigned char so bytes above 0x7F don't
        // sign-extend; each 6-bit slice, high to low, picks one character.
        const std::uint32_t group =
            (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16)
            | (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8)
            | static_cast<unsigned char>(bytes[i + 2]);
        encoded += alphabet[(group >> 18) & 0x3F];
        encoded += alphabet[(group >> 12) & 0x3F];
        encoded += alphabet[(group >> 6) & 0x3F];
        encoded += alphabet[group & 0x3F];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        // With one or two bytes left, the missing low bits stay zero and '=' fills the unused
        // places; for example, one byte 'M' (0x4D) gives 0x4D0000, slices 19 and 16, so "TQ==".
        std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
        if (rest == 2) {
            group |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        }
        encoded += alphabet[(group >> 18) & 0x3F];
        encoded += alphabet[(group >> 12) & 0x3F];
        encoded += rest == 2 ? alphabet[(group >> 6) & 0x3F] : '=';
        encoded += '=';
    }
    return encoded;
}

std::string jsonObject(const std::vector<std::pair<std::string, std::string>>& encodedMembers) {
    std::string object = "{";
    for (const auto& [name, value] : encodedMembers) {
        // A size of 1 means only the opening brace so far, so the first member gets no comma;
        // names are escaped here, but values are inserted unchanged.
        if (object.size() > 1) {
            object += ",";
        }
        object += jsonString(name) + ":" + value;
    }
    return object + "}";
}

} // namespace vamo::uplink
