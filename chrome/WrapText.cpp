#include "chrome/WrapText.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace MH {

QStringList wrapLines(const QString& text, const std::vector<int>& widths, const TextMeasurer& measure)
{
    const QChar blank(u' ');
    const QChar cr(u'\r');
    const QChar lf(u'\n');
    qsizetype n = text.size();
    while (n > 0 && text[n - 1] == blank)
        --n;
    qsizetype p = 0;
    while (p < n && text[p] == blank)
        ++p;
    // A line ends between characters as the reader sees them, never inside one: an emoji's
    // surrogate pair, a letter with its combining marks, a flag, a joined emoji sequence.
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    const auto characterEnd = [&](qsizetype at) {
        characters.setPosition(at);
        const qsizetype to = characters.toNextBoundary();
        return to < 0 || to > n ? n : to;
    };
    QStringList lines;
    for (const int width : widths) {
        if (p >= n) {
            lines << QString();
            continue;
        }
        qsizetype end = n;      // the line is text[p, end)
        qsizetype next = n;     // where the next line starts
        qsizetype breakAt = -1; // end of the last word that fitted
        const qsizetype first = characterEnd(p);
        for (qsizetype d = p, after = first; d < n; d = after, after = characterEnd(d)) {
            const QChar c = text[d];
            // A carriage return, a line feed or the pair ends the line; a pair is one break.
            if (c == cr || c == lf) {
                end = d;
                next = c == cr && d + 1 < n && text[d + 1] == lf ? d + 2 : d + 1;
                break;
            }
            if (c != blank) {
                if (measure(QStringView(text).mid(p, after - p)) > width) {
                    if (breakAt > p) {
                        end = breakAt;
                        next = breakAt;
                        while (next < n && text[next] == blank)
                            ++next;
                    } else {
                        end = std::max(d, first);
                        next = end;
                        // A column narrower than a letter: the blank after it is no line.
                        while (end == first && next < n && text[next] == blank)
                            ++next;
                    }
                    break;
                }
            } else if (d > p && text[d - 1] != blank) {
                breakAt = d;
            }
        }
        lines << text.mid(p, end - p);
        p = next;
    }
    return lines;
}

} // namespace MH
