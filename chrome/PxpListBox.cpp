/*
 * Themes list, tree and table views: fixed item row heights, a horizontal header drawn with header
 * theme parts, and optional column groups. Groups come from SETGROUP and from runs of the header
 * model's group roles; groups() merges both and groupOf finds a section's group.
 * styleSizeFromContents makes header sections taller by a band plus any extra heading lines,
 * itemRect splits each cell into that band and the heading's strip, and drawSectionBack and
 * drawSectionLabel paint into those same rects, with their own sort arrow. A separate heading set
 * by SETXPLOREHEADER is painted over as a filled box with its text.
 */
#include "chrome/PxpListBox.h"
#include "chrome/PxpRules.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QEvent>
#include <QLabel>
#include <QFontInfo>
#include <QHeaderView>
#include <QPainter>
#include <QStyleOptionHeader>
#include <QTableView>
#include <QTreeView>

using namespace pxp;

namespace {
// Builds an opaque QColor from a COLORREF's red, green and blue parts.
QColor qcolor(COLORREF c) { return QColor(redOf(c), greenOf(c), blueOf(c)); }

// Trees and tables have one horizontal header; other item views get none, so the header hooks do
// nothing for them.
QHeaderView* horizontalHeaderOf(QWidget* list)
{
    if (auto* tree = qobject_cast<QTreeView*>(list))
        return tree->header();
    if (auto* table = qobject_cast<QTableView*>(list))
        return table->horizontalHeader();
    return nullptr;
}
} // namespace

// Returns false with no heading or before INIT gave a control. Filters on a previous heading and
// its viewport are removed first, so only the newest heading is painted over.
bool PXPLISTBOXCLASS::SETXPLOREHEADER(QWidget* heading)
{
    if (!heading || !control())
        return false;
    if (m_xploreHeader) {
        m_xploreHeader->removeEventFilter(this);
        if (auto* area = qobject_cast<QAbstractScrollArea*>(m_xploreHeader.data()))
            area->viewport()->removeEventFilter(this);
    }
    m_xploreHeader = heading;
    // Whichever widget of the control paints it gets the grey box instead.
    heading->installEventFilter(this);
    if (auto* area = qobject_cast<QAbstractScrollArea*>(heading))
        area->viewport()->installEventFilter(this);
    heading->update();
    return true;
}

namespace {
// Takes the text a heading shows: label or button text, a header view's heading for the section at
// visual position 0, else a text property, else the window title.
QString headingText(const QWidget* heading)
{
    if (const auto* label = qobject_cast<const QLabel*>(heading))
        return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(heading))
        return button->text();
    if (const auto* header = qobject_cast<const QHeaderView*>(heading); header && header->model())
        return header->model()->headerData(header->logicalIndex(0), header->orientation()).toString();
    const QVariant text = heading->property("text");
    return text.isValid() ? text.toString() : heading->windowTitle();
}
} // namespace

bool PXPLISTBOXCLASS::eventFilter(QObject* watched, QEvent* event)
{
    // A paint of the heading, or of its viewport when it is a scroll area, is consumed here: the
    // heading's area is mapped into the widget being painted, filled with XPLORE_FILL, and given
    // its text centred on one line, elided to the box width, in the list's font and text colour.
    if (m_xploreHeader && event->type() == QEvent::Paint) {
        auto* area = qobject_cast<QAbstractScrollArea*>(m_xploreHeader.data());
        if (watched == m_xploreHeader.data() || (area && watched == area->viewport())) {
            auto* target = static_cast<QWidget*>(watched);
            QPainter p(target);
            const QRect box(target->mapFrom(m_xploreHeader, QPoint(0, 0)), m_xploreHeader->size());
            p.fillRect(box, qcolor(XPLORE_FILL));
            if (control()) {
                p.setFont(control()->font());
                p.setPen(control()->palette().color(QPalette::Text));
            }
            const QString text = headingText(m_xploreHeader);
            p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, p.fontMetrics().elidedText(text, Qt::ElideRight, box.width()));
            return true;
        }
    }
    return PXPCONTROLCLASS::eventFilter(watched, event);
}

bool PXPLISTBOXCLASS::INIT(QWidget* control)
{
    auto* view = qobject_cast<QAbstractItemView*>(control);
    // Only item views that are not header views are taken, and only if the header theme opens; the
    // base then opens the ListView theme.
    if (!view || qobject_cast<QHeaderView*>(control) || !openExtraTheme(QStringLiteral("Header")))
        return false;
    if (!PXPCONTROLCLASS::INIT(control, QStringLiteral("ListView")))
        return false;
    // Tables start from their vertical header's default row height, passed through listLineHeight
    // with NDEFAULTLINEHEIGHT.
    if (auto* table = qobject_cast<QTableView*>(view))
        SETLINEHEIGHT(listLineHeight(table->verticalHeader()->defaultSectionSize(), NDEFAULTLINEHEIGHT));
    m_header = horizontalHeaderOf(control);
    if (m_header) {
        adopt(m_header);
        // The header follows the mouse through hover events.
        m_header->setAttribute(Qt::WA_Hover);
        m_header->viewport()->setAttribute(Qt::WA_Hover);
    }
    return true;
}

void PXPLISTBOXCLASS::SETHOVERING(bool on)
{
    // drawSectionBack reads this flag; repainting the header's viewport shows the change at once.
    BHOVER = on;
    if (m_header)
        m_header->viewport()->update();
}

void PXPLISTBOXCLASS::SETLINEHEIGHT(long height)
{
    // Heights of zero or less are ignored. Tables take the height as their default row size; other
    // item views keep it in m_lineHeight for styleSizeFromContents and lay out their items again
    // to apply it.
    if (height <= 0)
        return;
    if (auto* table = qobject_cast<QTableView*>(control())) {
        table->verticalHeader()->setDefaultSectionSize(int(height));
        return;
    }
    // Lists and trees size their rows through the style the painter serves them.
    auto* view = qobject_cast<QAbstractItemView*>(control());
    if (!view)
        return;
    m_lineHeight = int(height);
    view->doItemsLayout();
    view->viewport()->update();
}

void PXPLISTBOXCLASS::SETGROUP(int first, int count, const QString& text, const QList<int>& lineEnds)
{
    // Groups with no columns are ignored; others are appended with no check for overlap, and
    // groupOf takes the first match, so an earlier group wins.
    if (count < 1)
        return;
    m_groups.append({first, count, text, lineEnds});
    // The header measures itself again for the band.
    if (m_header)
        m_header->headerDataChanged(Qt::Horizontal, first, first + count - 1);
}

int PXPLISTBOXCLASS::Group::lines() const
{
    // One line, and one more after each column that ends one, unless the group's last does.
    int n = 1;
    // For a group over columns 2 to 5 with line ends {3, 5}, column 3 counts and 5, the group's
    // last, does not, giving 2 lines; ends outside the group are skipped.
    for (int c : lineEnds)
        if (c >= first && c < first + count - 1)
            ++n;
    return n;
}

int PXPLISTBOXCLASS::Group::lineOf(int section) const
{
    int line = 0;
    for (int c : lineEnds)
        if (c >= first && c < section)
            ++line;
    return line;
}

QList<PXPLISTBOXCLASS::Group> PXPLISTBOXCLASS::groups() const
{
    // Explicit groups from SETGROUP come first, then the model's; the list is built anew on each
    // call, so model changes are picked up on the next paint or measure.
    QList<Group> out = m_groups;
    const QAbstractItemModel* model = m_header ? m_header->model() : nullptr;
    if (!model)
        return out;
    // The model's groups: runs of adjacent columns with one group number.
    const int columns = model->columnCount();
    for (int c = 0; c < columns;) {
        const int number = model->headerData(c, Qt::Horizontal, pxp::HeaderGroupRole).toInt();
        // Group number 0 marks a column outside any group.
        if (number == 0) {
            ++c;
            continue;
        }
        Group g;
        g.first = c;
        g.text = model->headerData(c, Qt::Horizontal, pxp::HeaderGroupTextRole).toString();
        // A run lasts while adjacent columns share the number; its text is the first column's, and
        // each column flagged with HeaderLineEndRole is a line end. Two separate runs with one
        // number make two groups.
        while (c < columns && model->headerData(c, Qt::Horizontal, pxp::HeaderGroupRole).toInt() == number) {
            if (model->headerData(c, Qt::Horizontal, pxp::HeaderLineEndRole).toBool())
                g.lineEnds.append(c);
            ++c;
        }
        g.count = c - g.first;
        out.append(g);
    }
    return out;
}

std::optional<PXPLISTBOXCLASS::Group> PXPLISTBOXCLASS::groupOf(int section) const
{
    for (const Group& g : groups())
        if (section >= g.first && section < g.first + g.count)
            return g;
    return std::nullopt;
}

int PXPLISTBOXCLASS::bandHeight() const
{
    if (!m_header)
        return 0;
    return QFontInfo(m_header->font()).pixelSize() + 6;
}

int PXPLISTBOXCLASS::lineHeight() const
{
    return m_header ? QFontInfo(m_header->font()).pixelSize() + 4 : 0;
}

int PXPLISTBOXCLASS::extraHeight() const
{
    // The group band, and a line for every further line of the group with the most.
    const QList<Group> all = groups();
    if (all.isEmpty())
        return 0;
    // For groups of 1 and 3 lines with a 12-pixel font this gives 18 + 2 × 16 = 50 pixels.
    int lines = 1;
    for (const Group& g : all)
        lines = std::max(lines, g.lines());
    return bandHeight() + (lines - 1) * lineHeight();
}

QSize PXPLISTBOXCLASS::styleSizeFromContents(QStyle::ContentsType type, const QStyleOption*, const QSize& size,
                                             const QWidget* widget) const
{
    // Item rows take m_lineHeight once it is set. Header sections all grow by extraHeight once any
    // group exists, grouped or not, so the header keeps one height; an empty size is returned for
    // anything else.
    if (type == QStyle::CT_ItemViewItem && m_lineHeight > 0 && widget && widget == control())
        return QSize(size.width(), m_lineHeight);
    // Group headings take a band above the headings, and the lines of their headings more.
    if (type != QStyle::CT_HeaderSection || widget != m_header)
        return {};
    const int extra = extraHeight();
    if (extra == 0)
        return {};
    return QSize(size.width(), size.height() + extra);
}

bool PXPLISTBOXCLASS::styleControl(QStyle::ControlElement element, const QStyleOption* option, QPainter* p,
                                   const QWidget* widget, const QStyle*)
{
    // Only this list's own header is drawn here; its empty area past the last section gets the
    // plain header face.
    if (!m_header || widget != m_header)
        return false;
    if (element == QStyle::CE_HeaderEmptyArea) {
        drawPart(HTHEMEHDR(), *p, HP_HEADERITEM, 1, option->rect);
        return true;
    }
    const auto* h = qstyleoption_cast<const QStyleOptionHeader*>(option);
    // Vertical headers are left to the base style.
    if (!h || h->orientation != Qt::Horizontal)
        return false;
    // A style sheet's style draws a header's section and label one by one, others the
    // whole header at once: either way the cell is the section's own place.
    const QRect cell(m_header->sectionViewportPosition(h->section), h->rect.top(), m_header->sectionSize(h->section),
                     h->rect.height());
    switch (element) {
    case QStyle::CE_Header:
        drawSectionBack(*p, *h, cell);
        drawSectionLabel(*p, *h, cell);
        return true;
    case QStyle::CE_HeaderSection: drawSectionBack(*p, *h, cell); return true;
    case QStyle::CE_HeaderLabel: drawSectionLabel(*p, *h, cell); return true;
    default: return false;
    }
}

bool PXPLISTBOXCLASS::stylePrimitive(QStyle::PrimitiveElement element, const QStyleOption* option, QPainter* p,
                                     const QWidget* widget, const QStyle* base)
{
    // The sort arrow is drawn with the heading.
    if (widget == m_header && m_header && element == QStyle::PE_IndicatorHeaderArrow)
        return true;
    return PXPCONTROLCLASS::stylePrimitive(element, option, p, widget, base);
}

QRect PXPLISTBOXCLASS::itemRect(const QStyleOptionHeader& option, const QRect& cell) const
{
    QRect item = cell;
    if (const std::optional<Group> group = groupOf(option.section)) {
        item.setTop(cell.top() + bandHeight());
        if (group->lines() > 1) {
            // Each line of the group's headings has its own strip; the last takes the rest.
            const int line = group->lineOf(option.section);
            item.setTop(item.top() + line * lineHeight());
            if (line < group->lines() - 1)
                item.setHeight(lineHeight());
        }
    }
    return item;
}

void PXPLISTBOXCLASS::drawSectionBack(QPainter& p, const QStyleOptionHeader& option, const QRect& cell)
{
    p.save();
    const std::optional<Group> group = groupOf(option.section);
    if (group) {
        // The group's band: one piece over all of its columns, the separators covered.
        const int band = bandHeight();
        // The band is drawn across this column alone; filling all but its last row with the
        // theme's fill colour hides the item's edges, so the group's columns read as one piece.
        drawPart(HTHEMEHDR(), p, HP_HEADERITEM, 1, QRect(cell.left(), cell.top(), cell.width(), band));
        const COLORREF fill = PGLOBAL->GETTHEMECOLOR(HTHEMEHDR(), HP_HEADERITEM, 1, TMT_FILLCOLOR);
        p.fillRect(QRect(cell.left(), cell.top(), cell.width(), band - 1), qcolor(fill));
        if (group->lines() > 1) {
            // Behind the lines: the header's plain face, each line's heading drawn on it.
            const QRect lines(cell.left(), cell.top() + band, cell.width(), cell.height() - band);
            drawPart(HTHEMEHDR(), p, HP_HEADERITEM, 1, lines);
        }
    }
    // Only a heading on a single line is lit under the mouse.
    const bool hovered = BHOVER && (option.state & QStyle::State_MouseOver) && (!group || group->lines() == 1);
    drawPart(HTHEMEHDR(), p, HP_HEADERITEM, hovered ? 2 : 1, itemRect(option, cell));
    p.restore();
}

void PXPLISTBOXCLASS::drawSectionLabel(QPainter& p, const QStyleOptionHeader& option, const QRect& cell)
{
    p.save();
    QFont font = m_header->font();
    // Labels use the header font at normal weight; h, its pixel height, sizes the group heading,
    // the text offset and the sort arrow.
    font.setWeight(QFont::Normal);
    p.setFont(font);
    const int h = QFontInfo(font).pixelSize();
    const QRect item = itemRect(option, cell);
    const std::optional<Group> group = groupOf(option.section);
    if (group) {
        // The group's heading centred over all of its columns (each column draws its share)
        // and a rule beneath.
        const int band = bandHeight();
        // The group's span starts at its first section and adds the widths of its visible
        // sections; the heading is drawn over the whole span but clipped to this cell, so the
        // sections together show one centred heading.
        const int left = m_header->sectionViewportPosition(group->first);
        int right = left;
        for (int s = group->first; s < group->first + group->count; ++s)
            right += m_header->isSectionHidden(s) ? 0 : m_header->sectionSize(s);
        p.setClipRect(cell, Qt::IntersectClip);
        p.setPen(option.palette.color(QPalette::ButtonText));
        p.drawText(QRect(left, cell.top() + 2, right - left - 4, h + 2), Qt::AlignCenter | Qt::TextSingleLine,
                   p.fontMetrics().elidedText(group->text, Qt::ElideRight, right - left - 4));
        // Only a non-empty heading gets the rule, 3 pixels above the band's bottom, inset 3 pixels
        // from the group's left and 2 from its right, kept within this cell.
        if (!group->text.isEmpty()) {
            p.setPen(QPen(qcolor(GROUP_RULE), 0));
            const int y = cell.top() + band - 3;
            p.drawLine(std::max(left + 3, cell.left()), y, std::min(right - 2, cell.right()), y);
        }
        p.setClipping(false);
    }

    // A marker parsed from the heading text wins; only without one does the view's sort indicator
    // count, SortDown giving SORT_ASCENDING and SortUp SORT_DESCENDING.
    SortMarker marker = parseSortMarker(option.text);
    if (marker.direction == SORT_NONE && option.sortIndicator != QStyleOptionHeader::None)
        marker.direction = option.sortIndicator == QStyleOptionHeader::SortDown ? SORT_ASCENDING : SORT_DESCENDING;
    // Right or centred text starts 2 pixels left of the item, other text 3 pixels right; both end
    // 2 pixels short, and text moves down a pixel when the item is at least h + 4 tall.
    const bool aligned = option.textAlignment & (Qt::AlignRight | Qt::AlignHCenter);
    QRect text = item;
    if (text.height() >= h + 2 + 2)
        text.translate(0, 1);
    text.adjust(aligned ? -2 : 3, 0, -2, 0);
    const int side = h + 4;
    if (marker.direction != SORT_NONE) {
        // The arrow's square ends 2 pixels left of the cell's right edge (4 in a group whose
        // headings take several lines); the descending arrow sits 2 pixels higher.
        const int gap = group && group->lines() > 1 ? 4 : 2;
        const int lift = marker.direction == SORT_DESCENDING ? 2 : 0;
        // With a 12-pixel font the square is 16 pixels; for an item ending at x 99 outside
        // multi-line groups it covers x 82 to 97, centred on the item's height.
        const QRect square(item.right() - gap - side + 1, item.top() + (item.height() - side) / 2 - lift, side, side);
        const QPointF c = QRectF(square).center();
        // The triangle is half the square wide, pointing up for ascending and down for descending,
        // its tip one pixel further from the centre than its base.
        const qreal r = side / 4.0;
        QPolygonF tri;
        if (marker.direction == SORT_ASCENDING)
            tri << QPointF(c.x() - r, c.y() + r / 2) << QPointF(c.x() + r, c.y() + r / 2) << QPointF(c.x(), c.y() - r / 2 - 1);
        else
            tri << QPointF(c.x() - r, c.y() - r / 2) << QPointF(c.x() + r, c.y() - r / 2) << QPointF(c.x(), c.y() + r / 2 + 1);
        p.setPen(Qt::NoPen);
        p.setBrush(qcolor(SORT_ARROW));
        p.drawPolygon(tri);
        // Text is cut to end a pixel left of the arrow's square, except right-aligned text that
        // already ends no further than the square's left edge.
        if (!(option.textAlignment & Qt::AlignRight) || text.right() > square.left())
            text.setRight(std::min(text.right(), square.left() - 1));
    }
    if (!marker.text.isEmpty()) {
        p.setPen(option.palette.color(option.state & QStyle::State_Enabled ? QPalette::Active : QPalette::Disabled,
                                      QPalette::ButtonText));
        // Without a horizontal alignment in the option the label is left-aligned; it is always
        // vertically centred on one line and elided to the remaining width, never below zero.
        const Qt::Alignment horizontal = option.textAlignment & Qt::AlignHorizontal_Mask;
        p.drawText(text, int(horizontal ? horizontal : Qt::AlignLeft) | Qt::AlignVCenter | Qt::TextSingleLine,
                   p.fontMetrics().elidedText(marker.text, Qt::ElideRight, std::max(0, text.width())));
    }
    p.restore();
}
