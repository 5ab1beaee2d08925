#pragma once

#include <QFont>
#include <QProcess>
#include <QRawFont>
#include <QString>

#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

namespace vamo::testing {

// The text of a PDF file as pdftotext reads it (one page after the other), or "" when it cannot be read.
inline std::string pdfText(const std::filesystem::path& file) {
    QProcess process;
    process.start("pdftotext", {QString::fromStdString(file.string()), "-"});
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput()).toStdString();
}

// A text as a PDF of the report font gives it back. Qt's PDF writer names each glyph by the lowest
// character the font draws with it, so characters that share a glyph with another read back as that
// one (土 as the radical ⼟, 胶 as 㬵): both sides of a comparison are brought to that form.
inline std::string printedForm(const std::string& text) {
    static const std::vector<char16_t> lowest = [] {
        std::vector<char16_t> map(0x10000);
        QString all;
        for (char32_t c = 0; c < 0x10000; ++c) {
            map[c] = static_cast<char16_t>(c);
            all += QChar(c >= 0xD800 && c <= 0xDFFF ? u' ' : static_cast<char16_t>(c));
        }
        const QRawFont font = QRawFont::fromFont(QFont("Noto Sans CJK SC"));
        const QList<quint32> glyphs = font.glyphIndexesForString(all);
        std::unordered_map<quint32, char16_t> first;
        for (qsizetype c = 0; c < glyphs.size() && c < 0x10000; ++c) {
            if (glyphs[c] != 0 && !(c >= 0xD800 && c <= 0xDFFF)) {
                map[static_cast<std::size_t>(c)] =
                    first.emplace(glyphs[c], static_cast<char16_t>(c)).first->second;
            }
        }
        return map;
    }();
    QString result = QString::fromStdString(text);
    for (QChar& c : result) {
        if (!c.isSurrogate()) {
            c = QChar(lowest[c.unicode()]);
        }
    }
    return result.toStdString();
}

// Whether the PDF text holds `part` as printed.
inline bool printedIn(const std::string& pdf, const std::string& part) {
    return printedForm(pdf).find(printedForm(part)) != std::string::npos;
}

// The number of pages of a PDF file (pdfinfo), or 0.
inline int pdfPages(const std::filesystem::path& file) {
    QProcess process;
    process.start("pdfinfo", {QString::fromStdString(file.string())});
    if (!process.waitForFinished(30000)) {
        return 0;
    }
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split('\n')) {
        if (line.startsWith("Pages:")) {
            return line.mid(6).trimmed().toInt();
        }
    }
    return 0;
}

} // namespace vamo::testing
