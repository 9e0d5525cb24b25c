#include "runtime/BrowseLocator.h"

#include <QElapsedTimer>
#include <Qt>

namespace vrt {

namespace {
qint64 steadyHundredths()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed() / 10;
}
} // namespace

LocatorText::LocatorText(Clock clock) { setClock(std::move(clock)); }

void LocatorText::setClock(Clock clock) { m_clock = clock ? std::move(clock) : Clock(steadyHundredths); }

void LocatorText::type(const QString& chars)
{
    for (const QChar c : chars) {
        if (c == QChar(8))
            m_text.chop(1);
        else if (m_text.size() < MaxLength)
            m_text.append(c);
    }
    m_lastLetter = m_clock();
}

bool LocatorText::expired() const { return !m_text.isEmpty() && m_clock() - m_lastLetter >= m_clearTime; }

bool LocatorText::clearsOn(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Down:
    case Qt::Key_Up:
    case Qt::Key_Home:
    case Qt::Key_PageDown:
    case Qt::Key_PageUp:
    case Qt::Key_End:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return true;
    default:
        return false;
    }
}

bool LocatorText::matches(const QString& cell, const QString& text)
{
    const QStringView shown = QStringView(cell).left(MaxLength);
    if (shown.startsWith(text, Qt::CaseInsensitive))
        return true;
    // The same letters written otherwise: "Dž" typed for a stored "ǅ", or a "č" made of c
    // and a combining caron. A normalised character is at most a few of the stored ones, so
    // a short head of the row's text is enough.
    const auto plain = [](QStringView t) {
        for (const QChar c : t)
            if (c.unicode() >= 0x1C4)
                return false;
        return true;
    };
    if (plain(shown.left(text.size() * 2 + 4)) && plain(text))
        return false;
    const QString head = shown.left(text.size() * 2 + 4).toString().normalized(QString::NormalizationForm_KC);
    return head.startsWith(text.normalized(QString::NormalizationForm_KC), Qt::CaseInsensitive);
}

int LocatorText::findRow(int rows, const std::function<QString(int)>& cellAt, const QString& text)
{
    for (int row = 0; row < rows; ++row)
        if (matches(cellAt(row), text))
            return row;
    return -1;
}

} // namespace vrt
