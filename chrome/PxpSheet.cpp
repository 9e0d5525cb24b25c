/*
 * Replaces a QTabWidget's own tab bar with a strip widget painted over the sheet's top. The strip
 * hands its painting, mouse and Tab keys to the painter. The painter lays the strip out afresh on
 * each call from the sheet's live tabs, SCROLLPOS, ARROWS and the hovered arrow. Tab changes come
 * back through the sheet's currentChanged signal. Each call that can run outside handlers (tab
 * changes, a sent resize, radio painters' SETDONOTTHEME) goes through a CallOut guard, and the
 * code returns at once when the guard reports false. INIT sets up the takeover and KILL undoes it.
 */
#include "chrome/PxpSheet.h"
#include "chrome/PxpRadio.h"
#include "runtime/CallOut.h"

#include <QCoreApplication>
#include <QEvent>
#include <QResizeEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>

using namespace pxp;

namespace pxp {

// The strip the sheet painter draws its tabs on, over the top of the sheet.
class SheetStripWidget : public QWidget {
public:
    // A child of the sheet, placed by placeStrip. Mouse tracking brings moves with no button held,
    // which the hover needs.
    SheetStripWidget(PXPSHEETCLASS* painter, QWidget* sheet) : QWidget(sheet), m_painter(painter)
    {
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_Hover);
    }

protected:
    bool event(QEvent* event) override
    {
        // Tab and Shift+Tab select the sheet's next and previous tab; the key then moves the
        // focus on as usual, so it never stays caught on the strip.
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const bool back = key->key() == Qt::Key_Backtab
                              || (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
            // Ctrl and Alt combinations pass through untouched.
            if ((key->key() == Qt::Key_Tab || back) && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
                // The check against ACTIVETAB skips the case where the wrapping search finds only
                // the active tab again.
                const long next = back ? m_painter->SELECTPREVTAB() : m_painter->SELECTNEXTTAB();
                // The sheet's tab-change handlers run at once and may close its window.
                if (next && next != m_painter->ACTIVETAB() && !CallOut(this).survives([&] { m_painter->SELECTTAB(next); }))
                    return true;
            }
        }
        // Not swallowing the key lets QWidget move the focus on after the tab change.
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        m_painter->paintStrip(p, rect());
    }
    void mouseMoveEvent(QMouseEvent* e) override { m_painter->TAKEMOUSEMOVE(e->position().toPoint()); }
    // Only the left button selects or scrolls.
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton)
            m_painter->TAKELEFTMOUSE(e->position().toPoint());
    }
    void leaveEvent(QEvent*) override { m_painter->leaveStrip(); }

private:
    PXPSHEETCLASS* m_painter;
};

} // namespace pxp

namespace {
QColor qcolor(COLORREF c) { return QColor(redOf(c), greenOf(c), blueOf(c)); }

// The tab's text as the strip shows it: no mnemonic marks.
QString shownText(QString text)
{
    // Doubled ampersands are parked as character 1 so they survive the removal. "Save && &Quit"
    // becomes "Save & Quit".
    text.replace(QLatin1String("&&"), QString(QChar(1)));
    text.remove(u'&');
    text.replace(QChar(1), u'&');
    return text;
}
} // namespace

PXPSHEETCLASS::PXPSHEETCLASS(QObject* parent) : PXPCONTROLCLASS(parent) {}

// Undoes the takeover: the bar, the focus proxy and the strip.
PXPSHEETCLASS::~PXPSHEETCLASS() { PXPSHEETCLASS::KILL(); }

QTabWidget* PXPSHEETCLASS::sheet() const { return qobject_cast<QTabWidget*>(control()); }

bool PXPSHEETCLASS::INIT(QWidget* control)
{
    auto* tabs = qobject_cast<QTabWidget*>(control);
    // The sheet's own strip goes only once the theme has everything the painted one needs,
    // so a sheet never ends up without tabs.
    if (!tabs || !openExtraTheme(QStringLiteral("Scrollbar")))
        return false;
    if (!PXPCONTROLCLASS::INIT(control, QStringLiteral("Tab")))
        return false;
    // The bar's visibility and the focus proxy are saved before they are changed, for KILL to
    // restore.
    m_barWasHidden = tabs->tabBar()->isHidden();
    m_oldFocusProxy = tabs->focusProxy();
    m_strip = new SheetStripWidget(this, tabs);
    tabs->tabBar()->hide();
    // Focusing the sheet focuses the strip, which takes the Tab keys.
    tabs->setFocusProxy(m_strip);
    placeStrip();
    m_strip->setVisible(!m_wizard);
    // m_selected holds the selection before the next change, so the handler can tell that the tab
    // just left was disabled.
    m_selected = ACTIVETAB();
    connect(tabs, &QTabWidget::currentChanged, this, [this] {
        // Disabling the selected tab has already moved the sheet to the next enabled one; the
        // selection goes instead to the last enabled tab from the one that was selected.
        if (QTabWidget* t = sheet(); t && m_selected >= 1 && m_selected <= t->count()
                                     && !t->isTabEnabled(int(m_selected - 1))) {
            const long was = m_selected;
            const long replacement = replaceDisabledSelection(this->tabs(), was);
            // Cleared before the change, so the call that comes back here skips this branch and
            // only records the new tab. A replacement equal to `was` means no tab qualifies.
            m_selected = 0;
            if (replacement != was && replacement >= 1 && replacement != ACTIVETAB()) {
                // The sheet's change to it comes back here; nothing of this is touched after.
                CallOut(this, t).survives([&] { t->setCurrentIndex(int(replacement - 1)); });
                return;
            }
        }
        m_selected = ACTIVETAB();
        // UPDATESTATESHEET may move the selection and bring this handler back.
        if (!CallOut(this).survives([&] { UPDATESTATESHEET(); }))
            return;
        REFRESH();
        if (m_strip)
            m_strip->update();
    });
    UPDATESTATESHEET();
    return true;
}

void PXPSHEETCLASS::KILL()
{
    if (QTabWidget* tabs = sheet()) {
        // Disconnecting first keeps the restore steps from running the handler.
        disconnect(tabs, &QTabWidget::currentChanged, this, nullptr);
        tabs->setFocusProxy(m_oldFocusProxy);
        tabs->tabBar()->setHidden(m_barWasHidden);
    }
    delete m_strip;
    // Cleared so that later calls, a second KILL included, see no strip.
    m_strip = nullptr;
    PXPCONTROLCLASS::KILL();
}

QWidget* PXPSHEETCLASS::stripWidget() const { return m_strip; }

void PXPSHEETCLASS::placeStrip()
{
    if (QTabWidget* tabs = sheet(); tabs && m_strip) {
        // Full width and LTABHEIGHT + 2 high. It is raised above the pages so the strip stays on
        // top.
        m_strip->setGeometry(0, 0, tabs->width(), int(LTABHEIGHT) + 2);
        m_strip->raise();
    }
}

long PXPSHEETCLASS::ACTIVETAB() const
{
    const QTabWidget* tabs = sheet();
    // A sheet with no tabs has currentIndex -1, which gives 0.
    return tabs ? tabs->currentIndex() + 1 : 0;
}

std::vector<SheetTab> PXPSHEETCLASS::tabs() const
{
    std::vector<SheetTab> out;
    if (const QTabWidget* t = sheet())
        for (int i = 0; i < t->count(); ++i) {
            const QString text = shownText(t->tabText(i)).trimmed();
            // Widths come from the sheet's font over the trimmed shown text. A text 42 wide gives
            // 52; a blank text gives 40.
            out.push_back({t->isTabVisible(i), t->isTabEnabled(i), tabWidth(textWidth(text), text.isEmpty())});
        }
    return out;
}

long PXPSHEETCLASS::textWidth(const QString& text) const
{
    const QTabWidget* t = sheet();
    return t ? t->fontMetrics().horizontalAdvance(text) : 0;
}

long PXPSHEETCLASS::SELECTNEXTTAB() const { return selectNextTab(tabs(), ACTIVETAB()); }
long PXPSHEETCLASS::SELECTPREVTAB() const { return selectPrevTab(tabs(), ACTIVETAB()); }

bool PXPSHEETCLASS::SELECTTAB(long n)
{
    QTabWidget* t = sheet();
    // False only for a refused tab: no sheet, out of range, hidden or disabled. Once the change
    // has been made it returns true, even when the guard fails.
    if (!t || n < 1 || n > t->count() || !t->isTabVisible(int(n - 1)) || !t->isTabEnabled(int(n - 1)))
        return false;
    // The sheet's tab-change handlers run at once: they may end this painter or the sheet.
    if (CallOut(this, t).survives([&] { t->setCurrentIndex(int(n - 1)); }) && m_strip)
        m_strip->update();
    return true;
}

bool PXPSHEETCLASS::UPDATESTATESHEET()
{
    QTabWidget* t = sheet();
    if (!t)
        return false;
    const long selected = ACTIVETAB();
    const long replacement = replaceDisabledSelection(tabs(), selected);
    // Moves off a disabled selection first, then updates the states; false when there is no sheet
    // or the guard reports false.
    if (replacement != selected && replacement >= 1
        && !CallOut(this, t).survives([&] { t->setCurrentIndex(int(replacement - 1)); }))
        return false;
    return UPDATESTATES();
}

SheetStrip PXPSHEETCLASS::strip() const
{
    const QTabWidget* t = sheet();
    // Nothing is cached: each call lays the strip out again from the current tabs and width.
    return layoutSheetStrip(tabs(), t ? t->width() : 0, SCROLLPOS, ACTIVETAB(), ARROWS, m_hoveredArrow);
}

void PXPSHEETCLASS::SETWIZARD(bool on)
{
    m_wizard = on;
    if (m_strip)
        m_strip->setVisible(!on);
    if (QTabWidget* t = sheet()) {
        // The pane's place changes with the strip: the sheet lays its pages out again. The
        // sheet's own filters and handlers hear it, and may let go of the painter or the sheet.
        QResizeEvent resize(t->size(), t->size());
        if (!CallOut(this, t).survives([&] { QCoreApplication::sendEvent(t, &resize); }))
            return;
        t->update();
    }
}

void PXPSHEETCLASS::SETDRAWBACKGROUND(bool on)
{
    DRAWBACKGROUND = on;
    // Each radio painter goes back to its own control's look.
    // A radio painter's KILL may be a caller's own, which may let go of this painter too.
    const QList<QPointer<PXPRADIOCLASS>> radios = m_radios;
    for (const QPointer<PXPRADIOCLASS>& radio : radios)
        if (radio && !CallOut(this).survives([&] { radio->SETDONOTTHEME(); }))
            return;
}

void PXPSHEETCLASS::ADDRADIO(PXPRADIOCLASS* radio)
{
    // A null radio is ignored; the same radio added twice is kept twice.
    if (radio)
        m_radios.append(radio);
}

bool PXPSHEETCLASS::stylePrimitive(QStyle::PrimitiveElement element, const QStyleOption* option, QPainter* p,
                                   const QWidget* widget, const QStyle*)
{
    if (element != QStyle::PE_FrameTabWidget || widget != control())
        return false;
    drawPart(HTHEME(), *p, TABP_PANE, 0, option->rect);
    return true;
}

QRect PXPSHEETCLASS::styleSubElementRect(QStyle::SubElement element, const QStyleOption* option,
                                         const QWidget* widget) const
{
    if (widget != control())
        return {};
    // For a rectangle 300 by 200 with LTABHEIGHT 21: the pane is x 0 to 299 and y 21 to 199, and
    // the contents are x 2 to 296 and y 23 to 196.
    const int top = m_wizard ? 0 : int(LTABHEIGHT);
    const QRect pane = option->rect.adjusted(0, top, 0, 0);
    switch (element) {
    case QStyle::SE_TabWidgetTabPane: return pane;
    case QStyle::SE_TabWidgetTabContents: return pane.adjusted(2, 2, -3, -3);
    default: return {};
    }
}

void PXPSHEETCLASS::paintStrip(QPainter& p, const QRect& rect)
{
    QTabWidget* t = sheet();
    if (!t || m_wizard)
        return;
    if (m_strip && m_strip->width() != t->width())
        placeStrip();
    p.fillRect(rect, t->palette().color(QPalette::Window));
    const SheetStrip s = strip();
    // The scroll position the layout settled on is kept, so clicks and the next layout start from
    // it.
    SCROLLPOS = s.scrollPosition;
    const QColor textColour = t->palette().color(QPalette::WindowText);
    for (size_t i = 0; i < s.tabRects.size(); ++i) {
        const QRect r = s.tabRects[i];
        if (r.isNull())
            continue;
        const long n = long(i) + 1;
        const bool enabled = t->isTabEnabled(int(i));
        // Disabled 4, under the mouse 2, else 0. The raised selected tab always draws with state 3
        // and its own part.
        const long state = !enabled ? 4 : n == HOVEREDTAB ? 2 : 0;
        const bool selected = n == ACTIVETAB() && !s.selectedRect.isNull();
        const QRect shape = selected ? s.selectedRect : r;
        drawPart(HTHEME(), p, selected ? s.selectedPart : TABP_TAB, selected ? 3 : state, shape);
        p.setPen(enabled ? textColour : qcolor(rgb(128, 128, 128)));
        // The text area is widened 2 pixels to the left and 2 down, and long captions are elided
        // on the right.
        const QRect text = shape.adjusted(-2, 0, 0, 2);
        p.drawText(text, Qt::AlignCenter | Qt::TextSingleLine,
                   p.fontMetrics().elidedText(shownText(t->tabText(int(i))), Qt::ElideRight, text.width()));
    }
    if (ARROWS != ARROWS_NONE && s.scrolling) {
        drawPart(extraTheme(0), p, SBP_ARROWBTN, s.leftArrowState, s.leftArrow);
        drawPart(extraTheme(0), p, SBP_ARROWBTN, s.rightArrowState, s.rightArrow);
    }
}

void PXPSHEETCLASS::TAKEMOUSEMOVE(const QPoint& pos)
{
    const SheetStrip s = strip();
    long arrow = 0, hovered = 0;
    // The arrows are tested before the tabs, and only while the strip scrolls.
    if (ARROWS != ARROWS_NONE && s.scrolling && s.leftArrow.contains(pos))
        arrow = 1;
    else if (ARROWS != ARROWS_NONE && s.scrolling && s.rightArrow.contains(pos))
        arrow = 2;
    else
        for (size_t i = 0; i < s.tabRects.size(); ++i)
            if (!s.tabRects[i].isNull() && s.tabRects[i].contains(pos)) {
                hovered = long(i) + 1;
                break;
            }
    // The strip repaints only when the hover changes.
    if (arrow != m_hoveredArrow || hovered != HOVEREDTAB) {
        m_hoveredArrow = arrow;
        HOVEREDTAB = hovered;
        if (m_strip)
            m_strip->update();
    }
}

bool PXPSHEETCLASS::selectSurvives(long n)
{
    // False when the painter is gone after the change; callers then return at once.
    return CallOut(this).survives([&] { SELECTTAB(n); });
}

void PXPSHEETCLASS::TAKELEFTMOUSE(const QPoint& pos)
{
    const SheetStrip s = strip();
    const std::vector<SheetTab> all = tabs();
    const bool arrows = ARROWS != ARROWS_NONE && s.scrolling;
    if (arrows && s.leftArrow.contains(pos)) {
        if (SCROLLPOS > 1)
            --SCROLLPOS;
        // The left arrow scrolls back one place and selects the previous selectable tab. The `prev
        // < ACTIVETAB` test stops it wrapping round to the end.
        if (const long prev = selectPrevTab(all, ACTIVETAB()); prev && prev < ACTIVETAB() && !selectSurvives(prev))
            return;
    } else if (arrows && s.rightArrow.contains(pos)) {
        // It scrolls on only while tabs remain beyond the strip. With 6 visible, 3 drawn and
        // SCROLLPOS 2, the test is 6 - 3 - 1 = 2 ≥ 2, so SCROLLPOS becomes 3.
        if (s.numVisible - s.numMaxVisible - 1 >= SCROLLPOS)
            ++SCROLLPOS;
        // `next > ACTIVETAB` keeps the right arrow from wrapping to the first tab.
        if (const long next = selectNextTab(all, ACTIVETAB()); next > ACTIVETAB() && !selectSurvives(next))
            return;
    } else {
        for (size_t i = 0; i < s.tabRects.size(); ++i)
            if (!s.tabRects[i].isNull() && s.tabRects[i].contains(pos) && long(i) + 1 != ACTIVETAB()) {
                if (!selectSurvives(long(i) + 1))
                    return;
                break;
            }
    }
    // The layout may have moved under the mouse, so the hover is worked out again from a fresh
    // layout.
    TAKEMOUSEMOVE(pos);
    if (m_strip)
        m_strip->update();
}

void PXPSHEETCLASS::leaveStrip()
{
    m_hoveredArrow = 0;
    HOVEREDTAB = 0;
    if (m_strip)
        m_strip->update();
}

bool PXPSHEETCLASS::eventFilter(QObject* watched, QEvent* event)
{
    // Keeps the strip as wide as the sheet whenever the sheet is resized.
    if (watched == control() && event->type() == QEvent::Resize)
        placeStrip();
    return PXPCONTROLCLASS::eventFilter(watched, event);
}
