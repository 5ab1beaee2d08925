/*
 * Builds and reads the detail of a history entry as one flat JSON object. DetailJson appends each
 * member to a growing text, with a comma before all but the first, and json() wraps that text in
 * braces. DetailReader walks a single object with one position into the text. It unescapes string
 * values and keeps every other value as the raw text written. parseDetail runs it once per call,
 * and detailValue searches its result for a key.
 */
#include "history/detail_json.h"

#include "platform/json_text.h"

namespace vamo::history {
namespace {

// Writes a code point as UTF-8 in one to four bytes; for example 0xE9 becomes C3 A9, and 0x1F600
// becomes F0 9F 98 80.
void appendUtf8(std::string& out, unsigned long code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// A reader of one flat JSON object.
class DetailReader {
public:
    explicit DetailReader(std::string_view json) : json_(json) {}

    // Members come back in the order written, and repeated keys are all kept. "{}" gives an empty
    // list. A missing colon, a comma just before '}' or any text after the closing brace makes the
    // whole result none.
    std::optional<std::vector<std::pair<std::string, std::string>>> members() {
        std::vector<std::pair<std::string, std::string>> result;
        skipSpace();
        if (!take('{')) {
            return std::nullopt;
        }
        skipSpace();
        if (!take('}')) {
            do {
                skipSpace();
                auto key = string();
                skipSpace();
                if (!key || !take(':')) {
                    return std::nullopt;
                }
                skipSpace();
                // A quoted value is unescaped; any other value is the raw run of characters up to
                // the next delimiter, so true, null and -12 come back exactly as written.
                auto value = peek() == '"' ? string() : scalar();
                if (!value) {
                    return std::nullopt;
                }
                result.emplace_back(std::move(*key), std::move(*value));
                skipSpace();
            } while (take(','));
            if (!take('}')) {
                return std::nullopt;
            }
        }
        skipSpace();
        if (pos_ != json_.size()) {
            return std::nullopt;
        }
        return result;
    }

private:
    // At the end of the text peek gives '\0', which matches none of the characters the reader
    // looks for.
    char peek() const { return pos_ < json_.size() ? json_[pos_] : '\0'; }
    bool take(char c) {
        if (peek() == c && pos_ < json_.size()) {
            ++pos_;
            return true;
        }
        return false;
    }
    void skipSpace() {
        while (pos_ < json_.size()
               && (json_[pos_] == ' ' || json_[pos_] == '\n' || json_[pos_] == '\t' || json_[pos_] == '\r')) {
            ++pos_;
        }
    }

    std::optional<unsigned long> hex4() {
        if (pos_ + 4 > json_.size()) {
            return std::nullopt;
        }
        unsigned long code = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = json_[pos_++];
            code <<= 4;
            if (c >= '0' && c <= '9') {
                code |= static_cast<unsigned long>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                code |= static_cast<unsigned long>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                code |= static_cast<unsigned long>(c - 'A' + 10);
            } else {
                return std::nullopt;
            }
        }
        return code;
    }

    // Starts at the opening quote and leaves the position after the closing one. Any byte other
    // than a backslash is copied unchanged, and a text that ends before the closing quote gives
    // none.
    std::optional<std::string> string() {
        if (!take('"')) {
            return std::nullopt;
        }
        std::string out;
        while (pos_ < json_.size()) {
            const char c = json_[pos_++];
            if (c == '"') {
                return out;
            }
            if (c != '\\') {
                out += c;
                continue;
            }
            if (pos_ >= json_.size()) {
                return std::nullopt;
            }
            const char escaped = json_[pos_++];
            switch (escaped) {
            case '"':
            case '\\':
            case '/':
                out += escaped;
                break;
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'u': {
                auto code = hex4();
                if (!code) {
                    return std::nullopt;
                }
                if (*code >= 0xD800 && *code < 0xDC00 && take('\\') && take('u')) {
                    const auto low = hex4();
                    if (!low || *low < 0xDC00 || *low >= 0xE000) {
                        return std::nullopt;
                    }
                    *code = 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
                }
                appendUtf8(out, *code);
                break;
            }
            default:
                return std::nullopt;
            }
        }
        return std::nullopt;
    }

    // The value ends at a comma, a closing brace or whitespace. A brace, bracket, quote or colon
    // inside it makes it none, so nested objects and arrays are refused; an empty run is also
    // none.
    std::optional<std::string> scalar() {
        const std::size_t start = pos_;
        while (pos_ < json_.size() && json_[pos_] != ',' && json_[pos_] != '}' && json_[pos_] != ' '
               && json_[pos_] != '\n' && json_[pos_] != '\t' && json_[pos_] != '\r') {
            const char c = json_[pos_];
            if (c == '{' || c == '[' || c == '"' || c == ':') {
                return std::nullopt;
            }
            ++pos_;
        }
        if (pos_ == start) {
            return std::nullopt;
        }
        return std::string(json_.substr(start, pos_ - start));
    }

    std::string_view json_;
    std::size_t pos_ = 0;
};

} // namespace

// Keys and text values are escaped by platform::appendJsonString, so parseDetail gives them back
// unchanged.
DetailJson& DetailJson::text(std::string_view key, std::string_view value) {
    if (!members_.empty()) {
        members_ += ',';
    }
    platform::appendJsonString(members_, key);
    members_ += ':';
    platform::appendJsonString(members_, value);
    return *this;
}

// The number is written in decimal without quotes, so parseDetail returns the same digits as a raw
// value.
DetailJson& DetailJson::number(std::string_view key, std::int64_t value) {
    if (!members_.empty()) {
        members_ += ',';
    }
    platform::appendJsonString(members_, key);
    members_ += ':';
    members_ += std::to_string(value);
    return *this;
}

std::string DetailJson::json() const {
    return "{" + members_ + "}";
}

std::optional<std::vector<std::pair<std::string, std::string>>> parseDetail(std::string_view json) {
    return DetailReader(json).members();
}

// When a key appears more than once, the first member wins. A detail that does not parse gives
// none, the same as a missing key.
std::optional<std::string> detailValue(std::string_view json, std::string_view key) {
    const auto members = parseDetail(json);
    if (!members) {
        return std::nullopt;
    }
    for (const auto& [name, value] : *members) {
        if (name == key) {
            return value;
        }
    }
    return std::nullopt;
}

} // namespace vamo::history
