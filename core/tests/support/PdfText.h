// Reading back what the PDF printer wrote, with the poppler tools: the text of a page, the words with
// their boxes (in points from the page's top-left corner), and a page as pixels.
#pragma once

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <string>
#include <vector>

namespace pdftest {

struct TWord {
    std::string Text;
    double XMin = 0, YMin = 0, XMax = 0, YMax = 0;
};

inline QString Run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline int PageCount(const std::filesystem::path& pdf) {
    const QString info = Run("pdfinfo", {QString::fromStdString(pdf.string())});
    const QRegularExpressionMatch m = QRegularExpression("Pages:\\s+(\\d+)").match(info);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// The text of one page (from 1), in reading order.
inline std::string PageText(const std::filesystem::path& pdf, int page) {
    const QString p = QString::number(page);
    return Run("pdftotext", {"-f", p, "-l", p, "-layout", QString::fromStdString(pdf.string()), "-"})
        .toStdString();
}

inline std::vector<TWord> Words(const std::filesystem::path& pdf, int page) {
    const QString p = QString::number(page);
    const QString html =
        Run("pdftotext", {"-f", p, "-l", p, "-bbox", QString::fromStdString(pdf.string()), "-"});
    static const QRegularExpression word(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>");
    std::vector<TWord> words;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        words.push_back({m.captured(5).toStdString(), m.captured(1).toDouble(), m.captured(2).toDouble(),
                         m.captured(3).toDouble(), m.captured(4).toDouble()});
    }
    return words;
}

inline const TWord* Find(const std::vector<TWord>& words, const std::string& text) {
    for (const TWord& w : words)
        if (w.Text == text) return &w;
    return nullptr;
}

// The page rendered at dpi, grey.
inline QImage PageImage(const std::filesystem::path& pdf, int page, int dpi) {
    const std::filesystem::path out = pdf.parent_path() / ("page" + std::to_string(page));
    const QString p = QString::number(page);
    Run("pdftoppm", {"-f", p, "-l", p, "-r", QString::number(dpi), "-gray", "-png", "-singlefile",
                     QString::fromStdString(pdf.string()), QString::fromStdString(out.string())});
    return QImage(QString::fromStdString(out.string() + ".png"));
}

} // namespace pdftest
