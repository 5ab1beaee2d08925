#pragma once

#include <QString>
#include <QStringList>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The one way from our UTF-8 texts to Qt's and back. A QString made here always owns a copy of its
// characters: a plug-in library may be unloaded while Qt still holds a string it was given (a font's
// family in the font cache, an object name), so no Qt text may point at a library's static data
// (QStringLiteral does).
namespace vamo::platform {

inline QString qt(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A file path as Qt takes it (from the path's own characters, not a narrow string of the locale).
inline QString qtPath(const std::filesystem::path& path) {
    return QString::fromStdU16String(path.u16string());
}

inline std::string utf8(const QString& text) {
    return text.toStdString();
}

inline QStringList qtList(const std::vector<std::string>& items) {
    QStringList list;
    for (const auto& item : items) {
        list << qt(item);
    }
    return list;
}

} // namespace vamo::platform
