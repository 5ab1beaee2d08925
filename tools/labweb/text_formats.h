#pragma once

#include <string>
#include <string_view>
#include <vector>

// The texts the lab page sends: HTML with every value escaped, CSV for a spreadsheet, JSON for a LIMS.
namespace vamo::labweb {

// `text` for an HTML text or attribute value: & < > " ' escaped.
std::string htmlEscaped(std::string_view text);

// `text` for a URL query value: everything but unreserved ASCII percent-encoded (UTF-8 bytes).
std::string urlEncoded(std::string_view text);

// A CSV file as a spreadsheet opens it: UTF-8 with a byte-order mark, rows ended by CRLF, every field in
// double quotes (inner quotes doubled). A field that a spreadsheet would take for a formula (it begins
// with = + @, a tab or a carriage return, or with - that starts no number) gets a leading apostrophe.
class CsvWriter {
public:
    CsvWriter();
    void row(const std::vector<std::string>& fields);
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// A JSON text written in order: objects and arrays opened and closed by the caller, commas placed here.
// Strings are escaped for any context (control characters, quotes, backslash, and < > & as \u escapes).
class JsonWriter {
public:
    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    // The name of the next member of the open object.
    JsonWriter& key(std::string_view name);
    JsonWriter& value(std::string_view text);
    JsonWriter& value(const char* text) { return value(std::string_view(text)); }
    JsonWriter& value(long long number);
    JsonWriter& value(int number) { return value(static_cast<long long>(number)); }
    JsonWriter& value(bool flag);
    // A finite double in its shortest exact form; null for NaN and infinities.
    JsonWriter& number(double value);
    JsonWriter& null();
    const std::string& text() const { return text_; }

private:
    void separate();
    std::string text_;
    std::vector<bool> hasMembers_;
    bool afterKey_ = false;
};

// The JSON string literal of `text`, quotes included.
std::string jsonString(std::string_view text);

} // namespace vamo::labweb
