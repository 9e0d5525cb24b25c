#pragma once
// The words of a PDF with the boxes they print in (pdftotext -bbox), for tests that check where
// texts stand: every word there, a line below the one before it, nothing printed over anything.
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <vector>

#include <gtest/gtest.h>

namespace testsupport {

struct PdfWord {
    int page = 0;
    QString text;
    QRectF box; // points, from the page's top left
};

inline std::vector<PdfWord> pdfWords(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000))
        return {};
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression tag(QStringLiteral(
        R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    std::vector<PdfWord> words;
    int page = -1;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            ++page;
            continue;
        }
        QString text = m.captured(5);
        for (const auto& [entity, c] : {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}})
            text.replace(QLatin1String(entity), QLatin1String(c));
        const double x0 = m.captured(1).toDouble(), y0 = m.captured(2).toDouble();
        words.push_back({page, text, QRectF(x0, y0, m.captured(3).toDouble() - x0, m.captured(4).toDouble() - y0)});
    }
    return words;
}

// The words of `phrase`, one after another in reading order (a wrapped text's lines follow each
// other); empty unless it is there.
inline std::vector<PdfWord> findPhrase(const std::vector<PdfWord>& words, const QString& phrase)
{
    const QStringList wanted = phrase.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (size_t start = 0; start + size_t(wanted.size()) <= words.size(); ++start) {
        std::vector<PdfWord> found;
        while (found.size() < size_t(wanted.size()) && words[start + found.size()].text == wanted[qsizetype(found.size())])
            found.push_back(words[start + found.size()]);
        if (found.size() == size_t(wanted.size()) && !found.empty())
            return found;
    }
    return {};
}

// The words that print between `left` and `right` (millimetres from the page's left edge): one
// column, whose wrapped lines then follow each other whatever stands beside them.
inline std::vector<PdfWord> inColumn(const std::vector<PdfWord>& words, double left, double right)
{
    constexpr double pointsPerMm = 72 / 25.4;
    std::vector<PdfWord> out;
    for (const PdfWord& w : words)
        if (w.box.left() >= left * pointsPerMm - 1 && w.box.right() <= right * pointsPerMm + 1)
            out.push_back(w);
    return out;
}

// The box that holds all of `words`.
inline QRectF boxOf(const std::vector<PdfWord>& words)
{
    QRectF box;
    for (const PdfWord& w : words)
        box = box.isNull() ? w.box : box.united(w.box);
    return box;
}

// No two words of a page print over each other.
inline void expectNoWordOverWord(const std::vector<PdfWord>& words)
{
    for (size_t i = 0; i < words.size(); ++i)
        for (size_t j = i + 1; j < words.size(); ++j)
            if (words[i].page == words[j].page) {
                // Letters of neighbouring lines may touch; a word over another overlaps by more.
                const QRectF a = words[i].box.adjusted(0.5, 1, -0.5, -1), b = words[j].box.adjusted(0.5, 1, -0.5, -1);
                EXPECT_FALSE(a.intersects(b)) << words[i].text.toStdString() << " over " << words[j].text.toStdString();
            }
}

} // namespace testsupport
