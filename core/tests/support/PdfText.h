// Reading back what the PDF printer wrote, with the poppler tools: the text of a page, the words with
// their boxes (in points from the page's top-left corner), and a page as pixels.
#pragma once

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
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

// Whether a word of the text layer can be seen on the page rendered at dpi. A word painted over by a
// filled box keeps its place in the text layer but leaves no ink: here every slice of the word's box,
// about a character wide, must hold ink of its own - ruled lines through the slice (a row dark across
// it, a column dark from the box's top to its bottom) are not the word's - and the box must not be dark
// all over.
inline bool WordShows(const QImage& page, const TWord& w, int dpi) {
    const double s = dpi / 72.0;
    const int x0 = std::max(0, int(std::floor(w.XMin * s)));
    const int x1 = std::min(page.width(), int(std::ceil(w.XMax * s)));
    const int y0 = std::max(0, int(std::floor(w.YMin * s)));
    const int y1 = std::min(page.height(), int(std::ceil(w.YMax * s)));
    if (x1 <= x0 || y1 <= y0) return false;
    const auto dark = [&](int x, int y) { return qGray(page.pixel(x, y)) < 160; };
    int inkAll = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            inkAll += dark(x, y);
    if (inkAll > 0.6 * (x1 - x0) * (y1 - y0)) return false;
    std::vector<bool> ruleColumn(size_t(x1 - x0));
    for (int x = x0; x < x1; ++x) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            n += dark(x, y);
        ruleColumn[size_t(x - x0)] = n == y1 - y0;
    }
    const int slices = std::max(1, (x1 - x0) / std::max(3, (y1 - y0) / 2));
    for (int i = 0; i < slices; ++i) {
        const int a = x0 + (x1 - x0) * i / slices, b = x0 + (x1 - x0) * (i + 1) / slices;
        int ink = 0;
        for (int y = y0; y < y1; ++y) {
            int row = 0, across = 0;
            for (int x = a; x < b; ++x) {
                across += dark(x, y);
                if (!ruleColumn[size_t(x - x0)]) row += dark(x, y);
            }
            if (across < b - a) ink += row;
        }
        if (ink == 0) return false;
    }
    return true;
}

} // namespace pdftest
