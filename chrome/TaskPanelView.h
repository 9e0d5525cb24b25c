#pragma once
#include <QAbstractScrollArea>
#include <QIcon>
#include <QPointer>
#include <map>
#include <memory>

#include "chrome/MirroredButtons.h"
#include "chrome/TaskPanel.h"
#include "chrome/TooltipControl.h"
#include "chrome/WindowParts.h"

class QAbstractButton;
class QTimer;

// The task panel on screen: one layout pass gives what is painted, what the mouse hits and
// the scroll range; headers with a gradient title bar and an arrow, tasks underlined under
// the pointer, tooltips over the tasks, buttons mirrored by their tasks.
class TaskPanelView : public QAbstractScrollArea, public ptp::TaskPanelHost {
    Q_OBJECT
public:
    explicit TaskPanelView(POTASKPANELCLASS& panel, QWidget* parent = nullptr);
    ~TaskPanelView() override;

    // The window's buttons, for mirrored tasks; without them no task mirrors a button.
    void setButtons(std::unique_ptr<ButtonSource> buttons) { m_mirrors.setSource(std::move(buttons)); }
    // Icons by name (a file or a bundled drawing), asked first; without them, or when they
    // have none of a name, icons come from the module APPNAME names, the program, or a file.
    void setIcons(std::unique_ptr<IconSource> icons) { m_icons = std::move(icons); }

    POTASKPANELCLASS& panel() { return m_panel; }
    const ptp::TaskPanelLayout& layout() const { return m_layout; }
    int contentHeight() const { return m_layout.height; }
    // Whether every task has been measured: a layout measures the part in view and the next
    // page, the rest shortly after or as soon as the panel scrolls.
    bool layoutExact() const { return !m_layout.estimated; }

    void refresh() override;
    void scrolled() override;
    void attachMimic(long control) override;
    void detachMimic(long control) override;
    void postAccepted(long control) override;
    // The panel was killed or went: the view lets go of it and shows nothing of it.
    void panelGone() override;
    void tooltipModeChanged() override;
    // The balloon tips of tooltip mode 2 (null in the other modes) and its tools' tasks.
    CFCTOOLTIPSCLASS* balloon() const { return m_balloon.get(); }
    // The pixels the bar moves for one line: the tasks' row height.
    int lineStep() const;

    QFont headerFont() const;
    QFont taskFont(bool bold, bool hovered) const;
    // Where a header's title is written in its band (right of its icon, left of its arrow).
    QRect titleRect(const ptp::HEADERQ& h, const QRect& band) const;
    // The title as drawn in `band`: whole where it fits, else cut with an ellipsis.
    QString shownTitle(const ptp::HEADERQ& h, const QRect& band) const;
    // A task's title as drawn in its row: on one line or wrapped at its spaces, and a line
    // with no room for its word cut with an ellipsis.
    QString shownTaskTitle(const ptp::HEADERQ& h, const ptp::TASKQ& t, const ptp::TaskPanelLayout::Row& row) const;
    // The width the panel asks for shows its widest header title whole (up to a bound), in
    // every language; the user may make it narrower, down to the base's minimum, and a title
    // that no longer fits ends in an ellipsis.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    bool viewportEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // False once a handler of the scroll bar ended this view.
    bool relayout(bool exact = false);
    bool makeExact();
    void readMimics();
    void scrollAction(int action);
    void drawHeader(QPainter& p, const ptp::HEADERQ& h, const QRect& band);
    void drawTask(QPainter& p, const ptp::HEADERQ& h, const ptp::TASKQ& t, const ptp::TaskPanelLayout::Row& row);
    void drawArrow(QPainter& p, const QRect& r, const ptp::HEADERQ& h);
    QIcon icon(const QString& name, int size) const;
    // Tools of the balloon tips follow the tasks in view.
    void syncBalloonTools();
    // The viewport width at which every shown header title is drawn whole.
    int headingsWidth() const;

    POTASKPANELCLASS& m_panel;
    std::unique_ptr<IconSource> m_icons;
    mutable std::map<std::pair<QString, int>, QIcon> m_found;
    ptp::TaskPanelLayout m_layout;
    MirroredButtons m_mirrors{this};
    bool m_laying = false;
    QTimer* m_exact = nullptr;
    bool m_scrolling = false;
    bool m_panelGone = false;
    int m_headingsWidth = 0;
    std::unique_ptr<CFCTOOLTIPSCLASS> m_balloon;
    std::map<std::pair<long, long>, long> m_balloonTools; // (header, task) -> tool id
};
