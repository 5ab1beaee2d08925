/*
 * Keeps an INI file as its lines, each holding its own raw bytes and line ending, so a parsed
 * document serializes back byte for byte and an edit changes only the lines it touches. parse
 * splits the bytes into lines and classifies each one through parsedLine. value and setValue find
 * a section by its first header whose name matches, case ignored, and look at its keys up to the
 * next header. setValue rewrites a matching key line, adds the key at the end of its section, or
 * appends a new section. Every new line is built through newLine in the file's encoding and with
 * the file's prevailing line ending.
 */
#include "platform/ini_document.h"

#include "platform/ascii_text.h"
#include "platform/platform_error.h"

namespace vamo::platform {
namespace {

#ifdef _WIN32
// The ending for new lines when the parsed bytes hold no line break at all, as in a new document
// or a one-line file.
constexpr std::string_view kPlatformLineEnding = "\r\n";
#else
constexpr std::string_view kPlatformLineEnding = "\n";
#endif

std::string_view unquoted(std::string_view value) {
    // Only a pair of quotes around the whole value is removed: "80" in quotes gives 80, while a
    // value with a quote at one end only stays as it is.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

void requireOneLine(std::string_view text, std::string_view what, std::string_view section,
                    std::string_view key) {
    // The view of length three includes the NUL. A line break would split the written line in two
    // on the next parse, so the value could not be read back as written.
    if (text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) {
        throw IniError(std::string(what) + " of [" + std::string(section) + "] " + std::string(key)
                       + " holds a line break or NUL and cannot be written");
    }
}

} // namespace

IniDocument::IniDocument() : newLineEnding_(kPlatformLineEnding) {
}

IniDocument::Line IniDocument::parsedLine(std::string raw, std::string ending, TextEncoding encoding) {
    Line line;
    line.raw = std::move(raw);
    line.ending = std::move(ending);
    const std::string text = decodeText(line.raw, encoding);
    // Classification goes by the trimmed, decoded text, while raw keeps the bytes that serialize
    // writes back. A line of none of the kinds below keeps the kind Line starts with.
    const std::string_view content = trimmed(text);
    if (content.empty()) {
        line.kind = LineKind::Blank;
    } else if (content.front() == ';') {
        line.kind = LineKind::Comment;
    } else if (content.front() == '[') {
        // A header without its closing bracket still starts a section, so that the keys below it
        // are not taken for keys of the section before.
        line.kind = LineKind::Section;
        const auto close = content.find(']');
        // In "[net]" the bracket is at 4, so the three characters from index 1 give net; without a
        // closing bracket the rest of the line is the name.
        line.name = trimmed(content.substr(1, close == std::string_view::npos ? close : close - 1));
    } else if (const auto equals = content.find('='); equals != std::string_view::npos) {
        line.kind = LineKind::Key;
        line.name = trimmed(content.substr(0, equals));
        // For port = "80" the name is port and the value is 80, with the spaces and quotes gone.
        line.value = unquoted(trimmed(content.substr(equals + 1)));
    }
    return line;
}

IniDocument IniDocument::parse(std::string_view bytes) {
    IniDocument document;
    document.encoding_ = detectEncoding(bytes);
    if (document.encoding_ == TextEncoding::Utf8WithBom) {
        bytes.remove_prefix(kUtf8Bom.size());
    }
    std::size_t crlfCount = 0;
    std::size_t lfCount = 0;
    while (!bytes.empty()) {
        // A last line without a newline keeps an empty ending, so serialize adds none after it.
        const auto newline = bytes.find('\n');
        std::string_view raw = bytes.substr(0, newline);
        std::string ending;
        if (newline != std::string_view::npos) {
            if (raw.ends_with('\r')) {
                raw.remove_suffix(1);
                ending = "\r\n";
                ++crlfCount;
            } else {
                ending = "\n";
                ++lfCount;
            }
        }
        document.lines_.push_back(parsedLine(std::string(raw), std::move(ending), document.encoding_));
        bytes.remove_prefix(newline == std::string_view::npos ? bytes.size() : newline + 1);
    }
    // A tie goes to CRLF: two CRLF lines and two LF lines give CRLF. With no break at all the
    // platform default stays.
    if (crlfCount > 0 && crlfCount >= lfCount) {
        document.newLineEnding_ = "\r\n";
    } else if (lfCount > 0) {
        document.newLineEnding_ = "\n";
    }
    return document;
}

std::string IniDocument::serialize() const {
    std::string bytes;
    if (encoding_ == TextEncoding::Utf8WithBom) {
        bytes += kUtf8Bom;
    }
    for (const Line& line : lines_) {
        bytes += line.raw;
        bytes += line.ending;
    }
    return bytes;
}

// Only the first header with the name counts; a repeated section further down is never read or
// edited.
std::optional<std::size_t> IniDocument::findSection(std::string_view section) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind == LineKind::Section && equalsIgnoringCase(lines_[i].name, section)) {
            return i;
        }
    }
    return std::nullopt;
}

// The end is the index of the next header or the line count, so a section's keys are the lines
// between.
std::size_t IniDocument::sectionEnd(std::size_t header) const {
    std::size_t end = header + 1;
    while (end < lines_.size() && lines_[end].kind != LineKind::Section) {
        ++end;
    }
    return end;
}

bool IniDocument::hasSection(std::string_view section) const {
    return findSection(trimmed(section)).has_value();
}

std::optional<std::string> IniDocument::value(std::string_view section, std::string_view key) const {
    const auto header = findSection(trimmed(section));
    if (!header) {
        return std::nullopt;
    }
    const std::string_view wantedKey = trimmed(key);
    for (std::size_t i = *header + 1, end = sectionEnd(*header); i < end; ++i) {
        if (lines_[i].kind == LineKind::Key && equalsIgnoringCase(lines_[i].name, wantedKey)) {
            return lines_[i].value;
        }
    }
    return std::nullopt;
}

// Parsing the encoded text gives a new line the same kind, name and value a parsed one would have.
IniDocument::Line IniDocument::newLine(std::string_view utf8Text) const {
    return parsedLine(encodeText(utf8Text, encoding_), newLineEnding_, encoding_);
}

// The file's last line may lack an ending; without one, the line added after it would be joined
// onto it.
void IniDocument::terminateLastLineBefore(std::size_t position) {
    if (position > 0 && lines_[position - 1].ending.empty()) {
        lines_[position - 1].ending = newLineEnding_;
    }
}

bool IniDocument::setValue(std::string_view section, std::string_view key, std::string_view value) {
    section = trimmed(section);
    key = trimmed(key);
    requireOneLine(section, "section name", section, key);
    requireOneLine(key, "key name", section, key);
    requireOneLine(value, "value", section, key);
    // A ']' would end the header early and an '=' would split the key on the next parse; a key
    // starting with '[' or ';' would be read as a header or a comment.
    if (section.empty() || section.find(']') != std::string_view::npos) {
        throw IniError("invalid section name [" + std::string(section) + "]");
    }
    if (key.empty() || key.find('=') != std::string_view::npos || key.front() == '[' || key.front() == ';') {
        throw IniError("invalid key name \"" + std::string(key) + "\" in [" + std::string(section) + "]");
    }
    const std::string keyLine = std::string(key) + "=" + std::string(value);

    const auto header = findSection(section);
    if (!header) {
        Line headerLine = newLine("[" + std::string(section) + "]");
        Line entry = newLine(keyLine);
        terminateLastLineBefore(lines_.size());
        lines_.push_back(std::move(headerLine));
        lines_.push_back(std::move(entry));
        return true;
    }

    const std::size_t end = sectionEnd(*header);
    for (std::size_t i = *header + 1; i < end; ++i) {
        Line& line = lines_[i];
        if (line.kind != LineKind::Key || !equalsIgnoringCase(line.name, key)) {
            continue;
        }
        // The comparison is with the unquoted value: a line port="80" set to 80 is left alone and
        // false is returned.
        if (line.value == value) {
            return false;
        }
        // Keep the key's own bytes (its spelling in the file); only the value is new.
        const std::string_view rawKey = trimmed(std::string_view(line.raw).substr(0, line.raw.find('=')));
        std::string raw = std::string(rawKey) + "=" + encodeText(value, encoding_);
        line = parsedLine(std::move(raw), line.ending, encoding_);
        return true;
    }

    std::size_t insertAt = end;
    // Inserting above the section's trailing blank lines keeps them as the gap before the next
    // header.
    while (insertAt > *header + 1 && lines_[insertAt - 1].kind == LineKind::Blank) {
        --insertAt;
    }
    Line entry = newLine(keyLine);
    terminateLastLineBefore(insertAt);
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(entry));
    return true;
}

} // namespace vamo::platform
