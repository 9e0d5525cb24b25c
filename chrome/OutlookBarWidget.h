#pragma once
#include <QIcon>
#include <QPointer>
#include <QWidget>
#include <map>
#include <memory>

#include "chrome/MirroredButtons.h"
#include "chrome/OutlookBar.h"
#include "chrome/WindowParts.h"

class QAbstractButton;
class QScrollBar;

// The Outlook-style bar on screen: flat or gradient group buttons, the open group's tasks as
// large icons with the caption below or small ones with it beside, a highlight under the
// pointer, its own scroll bar by task rows, buttons mirrored by their tasks.
class OutlookBarWidget : public QWidget, public pob::OutlookBarHost {
    Q_OBJECT
public:
    explicit OutlookBarWidget(POOUTLOOKBARCLASS& bar, QWidget* parent = nullptr);
    ~OutlookBarWidget() override;

    // Icons by resource name ("MAIL_ICO"); what they lack comes from the module the bar's
    // APPNAME names, else from the program's own icons.
    void setIcons(std::unique_ptr<IconSource> icons) { m_icons = std::move(icons); }
    // The window's buttons, for mirrored tasks; without them no task mirrors a button.
    void setButtons(std::unique_ptr<ButtonSource> buttons) { m_mirrors.setSource(std::move(buttons)); }

    // The bar's host.
    void refresh() override;
    void postAccepted(long control) override;
    void attachMimic(long control) override;
    void barKilled() override;
    const pob::BarLayout& layout() const { return m_layout; }
    QScrollBar* scrollBar() const { return m_scroll; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // False once a handler of the scroll bar ended this widget.
    bool relayout();
    void paintBar();
    void scrollAction(int action);
    QIcon iconOf(const QString& name, QSize size) const;
    void drawHeader(QPainter& p, const pob::HEADERQ& h, const pob::BarLayout::Band& band);
    void drawTask(QPainter& p, const pob::HEADERQ& h, const pob::TASKQ& t, const pob::BarLayout::Row& row);

    POOUTLOOKBARCLASS& m_bar;
    std::unique_ptr<IconSource> m_icons;
    pob::BarLayout m_layout;
    QScrollBar* m_scroll;
    MirroredButtons m_mirrors{this};
    bool m_laying = false;
    bool m_barGone = false;
};
