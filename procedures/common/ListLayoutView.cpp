#include "procedures/common/ListLayoutView.h"

#include "procedures/common/ListLayout.h"
#include "procedures/common/VelmoraDll.h"

#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QTreeView>
#include <QPointer>
#include <QWidget>
#include <algorithm>

namespace VelmoraDll {

namespace {

// Keeps the last column with a width reaching the right edge of the list, never narrower than
// its header text, so no strip of the list stays empty. A list too narrow for its columns can
// have one column give way (a text that ends in an ellipsis anyway), down to its header, so
// the columns after it show their headers and whole values; it has its own width back as soon
// as there is room.
class LastColumnFill : public QObject {
public:
    explicit LastColumnFill(QHeaderView* header) : QObject(header), m_header(header)
    {
        header->installEventFilter(this);
        connect(header, &QHeaderView::sectionResized, this, [this](int section, int, int size) {
            // The user's (or a restored layout's) width is the one the column gives way from.
            if (section == m_yield && !m_filling)
                m_yieldWidth = size;
            if (section != m_last)
                fill();
        });
    }
    void setColumns(int last, int yield)
    {
        m_last = last;
        m_yield = yield;
        m_yieldWidth = yield >= 0 && yield < m_header->count() ? m_header->sectionSize(yield) : 0;
        m_lastWidth = last >= 0 && last < m_header->count() ? m_header->sectionSize(last) : 0;
        fill();
    }
    // The width a column has of its own, not what it gave way to.
    int ownWidth(int section) const { return section == m_yield ? m_yieldWidth : m_header->sectionSize(section); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The header's own width: its viewport follows only after the header took the event.
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
            fill();
        return false;
    }

private:
    void fill()
    {
        if (m_filling || m_last < 0 || m_last >= m_header->count())
            return;
        m_filling = true;
        const auto shownWidth = [this](int except1, int except2) {
            int sum = 0;
            for (int i = 0; i < m_header->count(); ++i)
                if (i != except1 && i != except2 && !m_header->isSectionHidden(i))
                    sum += m_header->sectionSize(i);
            return sum;
        };
        if (m_yield >= 0 && m_yield < m_header->count() && m_yield != m_last && !m_header->isSectionHidden(m_yield)
            && m_header->width() > 0) {
            // The last column keeps room for its own width, which its values need.
            const int room = m_header->width() - shownWidth(m_yield, m_last)
                             - std::max(m_header->sectionSizeHint(m_last), m_lastWidth);
            const int least = std::min(m_yieldWidth, m_header->sectionSizeHint(m_yield));
            m_header->resizeSection(m_yield, std::clamp(room, least, std::max(least, m_yieldWidth)));
        }
        const int want = std::max(m_header->sectionSizeHint(m_last), m_header->width() - shownWidth(m_last, -1));
        m_header->resizeSection(m_last, want);
        m_filling = false;
    }

    QPointer<QHeaderView> m_header;
    int m_last = -1;
    int m_yield = -1;
    int m_yieldWidth = 0;
    int m_lastWidth = 0;
    bool m_filling = false;
};

const LastColumnFill* fillOf(const QHeaderView* header)
{
    for (QObject* child : header->children())
        if (auto* fill = dynamic_cast<LastColumnFill*>(child))
            return fill;
    return nullptr;
}

} // namespace

QString S_GetListFormat(const QHeaderView* header)
{
    std::vector<int> widths;
    const LastColumnFill* fill = header ? fillOf(header) : nullptr;
    for (int i = 0; header && i < header->count(); ++i)
        widths.push_back(fill ? fill->ownWidth(i) : header->sectionSize(i));
    return encodeWidths(widths);
}

void S_SetListFormat(QHeaderView* header, const QString& layout)
{
    if (!header)
        return;
    const auto widths = decodeWidths(layout, header->count());
    for (size_t i = 0; i < widths.size(); ++i)
        if (widths[i])
            header->resizeSection(static_cast<int>(i), *widths[i]);
}

int dialogUnitsToPixels(const QHeaderView* header, int units)
{
    return (units * header->fontMetrics().averageCharWidth() + 2) / 4;
}

void setDesignWidths(QHeaderView* header, const std::vector<int>& units, int givesWay)
{
    int last = -1;
    for (size_t c = 0; c < units.size(); ++c) {
        header->resizeSection(int(c), dialogUnitsToPixels(header, units[c]));
        // Hidden, not only narrow: the border of the column before it would otherwise be the
        // border of this one, and a drag there would open it; and no width is kept for it.
        header->setSectionHidden(int(c), units[c] == 0);
        if (units[c] > 0)
            last = int(c);
    }
    auto* fillLast = const_cast<LastColumnFill*>(fillOf(header));
    if (!fillLast)
        fillLast = new LastColumnFill(header);
    fillLast->setColumns(last, givesWay);
}

void restoreListLayout(QHeaderView* header, const QString& procedure, const QString& listName)
{
    S_SetListFormat(header, readListLayout(procedure, listName));
}

bool saveListLayout(const QHeaderView* header, const QString& procedure, const QString& listName)
{
    return writeListLayout(procedure, listName, S_GetListFormat(header));
}

QHeaderView* dropListColumns(QComboBox* combo)
{
    auto* list = qobject_cast<QTreeView*>(combo->view());
    if (!list) {
        list = new QTreeView(combo);
        list->setHeaderHidden(true);
        list->setRootIsDecorated(false);
        list->setUniformRowHeights(true);
        list->header()->setStretchLastSection(false);
        combo->setView(list);
        list->resizeColumnToContents(0);
    }
    return list->header();
}

void restoreWindowPlace(QWidget& window, const QString& name)
{
    if (vrt::IniClass* settings = LibrarySettings(); settings && settings->isInitialised()) {
        const QByteArray saved = QByteArray::fromBase64(settings->fetch(name, QStringLiteral("Geometry")).toLatin1());
        if (!saved.isEmpty())
            window.restoreGeometry(saved);
    }
}

void saveWindowPlace(const QWidget& window, const QString& name)
{
    if (vrt::IniClass* settings = LibrarySettings(); settings && settings->isInitialised())
        settings->update(name, QStringLiteral("Geometry"), QString::fromLatin1(window.saveGeometry().toBase64()));
}

} // namespace VelmoraDll
