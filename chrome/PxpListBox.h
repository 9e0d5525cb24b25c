#pragma once
#include "chrome/ControlPainter.h"

#include <QList>
#include <QPointer>
#include <optional>

class QHeaderView;
class QStyleOptionHeader;

namespace pxp {
// What a list's model answers for its header's column groups, column by column: the group
// number (adjacent columns with one number form a group; 0 or nothing: none), the group's
// heading (read at its first column), and whether the column is the last on its line of a
// group whose headings take several lines.
inline constexpr int HeaderGroupRole = Qt::UserRole + 0x5801;
inline constexpr int HeaderGroupTextRole = Qt::UserRole + 0x5802;
inline constexpr int HeaderLineEndRole = Qt::UserRole + 0x5803;
} // namespace pxp

// Lists that do not drop down: a one-pixel "ListView" frame and a header drawn with "Header"
// items: headings in their alignment with the sort marker of their text read off as an arrow,
// group headings over several columns with a rule beneath (a group's column headings on one
// line or on several), and the heading under the mouse lit. Groups come from the list's model
// (the roles above) or from SETGROUP.
class PXPLISTBOXCLASS : public PXPCONTROLCLASS {
    Q_OBJECT
public:
    using PXPCONTROLCLASS::PXPCONTROLCLASS;
    bool INIT(QWidget* control);

    // 1: the heading under the mouse is lit.
    void SETHOVERING(bool on);
    bool BHOVER = true;
    // Line height given by the window painter; a list's own height of 9 or less gives way to it.
    long NDEFAULTLINEHEIGHT = 0;
    // Sets the list's line height: the rows of a table, a list or a tree.
    void SETLINEHEIGHT(long height);
    // A group heading over `count` columns from logical column `first`; the columns listed in
    // `lineEnds` end a line of the group's headings (the next column starts the next line).
    void SETGROUP(int first, int count, const QString& text, const QList<int>& lineEnds = {});
    pxp::HTHEME HTHEMEHDR() const { return extraTheme(0); }
    QHeaderView* header() const { return m_header; }
    // A heading control of its own drawn over the list: a grey box with its text centred on
    // one line in the list's font and text colour. False when it is null or the list has no
    // painter yet.
    bool SETXPLOREHEADER(QWidget* heading);
    QWidget* NXPLOREHEADER() const { return m_xploreHeader; }
    static constexpr pxp::COLORREF XPLORE_FILL = pxp::rgb(128, 128, 128);

    // The rule under a group heading, and the sort arrows.
    static constexpr pxp::COLORREF GROUP_RULE = pxp::rgb(199, 197, 178);
    static constexpr pxp::COLORREF SORT_ARROW = pxp::rgb(170, 170, 170);

    bool styleControl(QStyle::ControlElement element, const QStyleOption* option, QPainter* p,
                      const QWidget* widget, const QStyle* base) override;
    bool stylePrimitive(QStyle::PrimitiveElement element, const QStyleOption* option, QPainter* p,
                        const QWidget* widget, const QStyle* base) override;
    QSize styleSizeFromContents(QStyle::ContentsType type, const QStyleOption* option, const QSize& size,
                                const QWidget* widget) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    long stateFor(const pxp::ControlFlags&) const override { return 1; }

private:
    int m_lineHeight = 0; // rows of a list or tree; 0: their own
    struct Group {
        int first = 0, count = 0;
        QString text;
        QList<int> lineEnds;
        int lines() const;
        int lineOf(int section) const;
    };
    QList<Group> groups() const;
    std::optional<Group> groupOf(int section) const;
    int bandHeight() const;
    int lineHeight() const;
    int extraHeight() const;
    void paintXploreHeader();
    QRect itemRect(const QStyleOptionHeader& option, const QRect& cell) const;
    void drawSectionBack(QPainter& p, const QStyleOptionHeader& option, const QRect& cell);
    void drawSectionLabel(QPainter& p, const QStyleOptionHeader& option, const QRect& cell);

    QHeaderView* m_header = nullptr;
    QPointer<QWidget> m_xploreHeader;
    QList<Group> m_groups;
};
