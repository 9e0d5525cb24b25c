/*
 * Keeps a toolbar's buttons as CFC_TBBUTTON records in the m_layout vector and builds the QToolBar
 * from them: sync() clears it and lays every record out again, placeAt() adds one record in place
 * where its neighbours allow, and syncLater() defers a full rebuild to the event loop, which
 * readers such as HWNDTB and toolOf run first through syncIfDue(). Each CFCTBRBUTTON points at its
 * toolbar and is found by id; actions are kept per id in m_actions across rebuilds, and tool
 * buttons are mapped both ways in m_tools and m_toolIds. Clicks and drop-down fills are run from
 * queued calls, outside Qt's handling of the event, because their handlers may delete the button,
 * the toolbar or the window. A manager can take the toolbar's commands and notifications, and a
 * rebar holds toolbars in bands with a grip.
 */
#include "chrome/Toolbar.h"

#include <algorithm>
#include <utility>
#include <QActionGroup>
#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QGridLayout>
#include <QToolButton>
#include <QWidgetAction>

#include "chrome/ChromeGlobals.h"
#include "chrome/ControlStates.h"
#include "chrome/GdiClass.h"
#include "runtime/WindowManager.h"
#include "runtime/CallOut.h"

using namespace tbstate;

namespace {
// The drop-down menu whose ONDROPDOWN runs now.
QMenu* menuOpening = nullptr;
// The drop-down menu filled before its button opens it: its aboutToShow fills it no more.
QMenu* menuFilled = nullptr;

// Whether a press at `at` opens the button's menu (anywhere on a whole drop-down button, on
// the arrow of a split one).
bool pressOpensMenu(const QToolButton& tool, const QPoint& at)
{
    // A whole drop-down button opens its menu from any point of the button.
    if (tool.popupMode() == QToolButton::InstantPopup)
        return true;
    // Only a split button has a separate arrow; a button with no menu opens nothing.
    if (tool.popupMode() != QToolButton::MenuButtonPopup)
        return false;
    // The option is built the way the style lays out a split button, so subControlRect gives the
    // arrow's area in the button's own coordinates, the same ones as `at`.
    QStyleOptionToolButton option;
    option.initFrom(&tool);
    option.subControls = QStyle::SC_ToolButton | QStyle::SC_ToolButtonMenu;
    option.features = QStyleOptionToolButton::MenuButtonPopup | QStyleOptionToolButton::HasMenu;
    option.toolButtonStyle = tool.toolButtonStyle();
    return tool.style()->subControlRect(QStyle::CC_ToolButton, &option, QStyle::SC_ToolButtonMenu, &tool).contains(at);
}
} // namespace

// ---- button ------------------------------------------------------------------------------

CFCTBRBUTTON::~CFCTBRBUTTON()
{
    // TOOLBAR is set to null by the toolbar's destructor and by forget, so a button that outlives
    // its toolbar makes no call into it; forget drops the button's record, tip, tool button and
    // action.
    if (TOOLBAR)
        TOOLBAR->forget(*this);
    // A button may go while its menu is opening (in its own ONDROPDOWN), shown, or running
    // the entry chosen in it (Qt's handling of the choice goes on using the menu): the menu goes
    // once that is over.
    if (m_menu) {
        // The pointer is cleared so that dropDown never takes a later menu at the same address for
        // the one filled here.
        if (menuFilled == m_menu.get())
            menuFilled = nullptr;
        m_menu->hide();
        // deleteLater frees the menu from the event loop, once the handling that is still using it
        // has returned.
        m_menu.release()->deleteLater();
    }
}

// The place among all records, separators included; -1 when detached or when the record was
// removed (by DELETE or the customize dialog) while the button stays registered.
long CFCTBRBUTTON::GETBUTTONINDEX() const { return TOOLBAR ? TOOLBAR->indexOf(BUTTONID) : -1; }

// Changes the bit in the toolbar's record (not in the button's TBBUTTON copy) and rebuilds the
// toolbar; returns 0 when the button has no record.
long CFCTBRBUTTON::setState(uint8_t bit, bool on)
{
    CFC_TBBUTTON* b = TOOLBAR ? TOOLBAR->record(BUTTONID) : nullptr;
    if (!b)
        return 0;
    // Example: fsState 0x06 with bit 0x02 off gives 0x04; with bit 0x01 on it gives 0x07.
    b->fsState = on ? uint8_t(b->fsState | bit) : uint8_t(b->fsState & ~bit);
    TOOLBAR->sync();
    return 1;
}

// Only the layout record goes: the button stays in TBRB, so the customize dialog still offers it
// and GETBUTTONINDEX gives -1 from now on.
long CFCTBRBUTTON::DELETE()
{
    const long index = GETBUTTONINDEX();
    if (index < 0)
        return 0;
    TOOLBAR->m_layout.erase(TOOLBAR->m_layout.begin() + index);
    TOOLBAR->sync();
    return 1;
}

bool CFCTBRBUTTON::GETRECT(QRect& rect) const
{
    // Emptied first, so a false return never leaves an earlier rectangle behind.
    rect = QRect();
    // HWNDTB runs any pending sync, so toolOf returns the widget of the current layout.
    QWidget* widget = TOOLBAR && TOOLBAR->HWNDTB() ? TOOLBAR->toolOf(BUTTONID) : nullptr;
    if (!widget || GETBUTTONINDEX() < 0 || ISHIDDEN())
        return false;
    // In the toolbar's coordinates, also when the buttons stand in rows.
    rect = QRect(widget->mapTo(TOOLBAR->HWNDTB(), QPoint(0, 0)), widget->size());
    return true;
}

long CFCTBRBUTTON::GETSTATE() const
{
    const CFC_TBBUTTON* b = TOOLBAR ? TOOLBAR->record(BUTTONID) : nullptr;
    return b ? long(b->fsState) : -1;
}

long CFCTBRBUTTON::GETSTYLE() const
{
    const CFC_TBBUTTON* b = TOOLBAR ? TOOLBAR->record(BUTTONID) : nullptr;
    return b ? long(b->fsStyle) : -1;
}

// The width comes from, in order: the button's shown rectangle, a width set by SETCX, the width it
// last had while shown (noted by eventFilter on Resize), and last its size hint bounded by its
// minimum and maximum widths.
long CFCTBRBUTTON::GETCX() const
{
    QWidget* widget = TOOLBAR && TOOLBAR->HWNDTB() ? TOOLBAR->toolOf(BUTTONID) : nullptr;
    if (!widget || GETBUTTONINDEX() < 0)
        return -1;
    if (QRect r; GETRECT(r))
        return long(r.width());
    // A hidden button keeps its width: the one it had when last shown, else the one it takes
    // when shown.
    if (const auto cx = TOOLBAR->m_cx.constFind(BUTTONID); cx != TOOLBAR->m_cx.constEnd())
        return *cx;
    if (const auto cx = TOOLBAR->m_shownCx.constFind(BUTTONID); cx != TOOLBAR->m_shownCx.constEnd())
        return *cx;
    // Example: a hint of 120 with a maximum width of 100 gives 100.
    return long(std::clamp(widget->sizeHint().width(), widget->minimumWidth(), widget->maximumWidth()));
}

long CFCTBRBUTTON::SETCX(long width)
{
    if (!TOOLBAR || GETBUTTONINDEX() < 0)
        return 0;
    // prepareTool makes this the button's fixed width at the rebuild; it stays until the button is
    // forgotten.
    TOOLBAR->m_cx[BUTTONID] = int(width);
    TOOLBAR->sync();
    return 1;
}

// TEXT is stored even for a button with no record, which then returns -1.
long CFCTBRBUTTON::SETTEXT(const QString& text)
{
    TEXT = text;
    CFC_TBBUTTON* b = TOOLBAR ? TOOLBAR->record(BUTTONID) : nullptr;
    if (!b)
        return -1;
    // Trailing spaces are dropped from the shown label only: "Open  " shows "Open" while TEXT
    // keeps the spaces.
    QString t = text;
    while (t.endsWith(QLatin1Char(' ')))
        t.chop(1);
    // The string is appended, never replaced, so m_strings only grows and a record made earlier
    // keeps the label its index named.
    b->iString = int32_t(TOOLBAR->m_strings.size());
    TOOLBAR->m_strings << t;
    // The button's own copy follows the record, as RESTORESTATEFROMFILE and the customize dialog
    // read TBBUTTON.
    TBBUTTON.iString = b->iString;
    TOOLBAR->sync();
    return 0;
}

long CFCTBRBUTTON::SETICON(const QString& name, const QString& module, int width, int height)
{
    if (!TOOLBAR)
        return -1;
    // An image of this name and size already in the pool is reused rather than loaded again.
    long index = TOOLBAR->GETICONFROMIMAGEPOOL(name, width, height);
    if (index < 0)
        index = TOOLBAR->ADDICONTOIMAGEPOOL(name, module, width, height);
    CFC_TBBUTTON* b = TOOLBAR->record(BUTTONID);
    // An image loaded for a button with no record stays in the pool.
    if (index < 0 || !b)
        return -1;
    b->iBitmap = int32_t(index);
    TBBUTTON.iBitmap = int32_t(index);
    TOOLBAR->sync();
    return 0;
}

void CFCTBRBUTTON::SETTOOLTIP(const QString& text)
{
    if (!TOOLBAR)
        return;
    // The tip's area is the button's rectangle now, empty when it is hidden or not shown;
    // REFRESHTOOLTIPS moves it after every rebuild.
    QRect r;
    GETRECT(r);
    if (TOOLID > 0)
        TOOLBAR->TT().DELTOOL(TOOLID); // a new tip replaces the button's earlier one
    // TOOLID above 0 marks a registered tip; forget deletes it with the button.
    TOOLID = TOOLBAR->TT().ADDTOOL(text, r);
}

CFC_TBBUTTON CFCTBRBUTTON::GETTBBUTTON() const
{
    const CFC_TBBUTTON* b = TOOLBAR ? TOOLBAR->record(BUTTONID) : nullptr;
    // A detached button answers an all-zero record.
    return b ? *b : CFC_TBBUTTON{0, 0, 0, 0, {0, 0}, 0, 0};
}

// ---- toolbar -----------------------------------------------------------------------------

CFCTOOLBAR::CFCTOOLBAR() = default;

// Open menus are hidden and the tips ended first; then each button still pointing here is
// detached, so its destructor does not call forget on a toolbar that is going.
CFCTOOLBAR::~CFCTOOLBAR()
{
    closeMenus();
    m_tt.KILL();
    for (auto& [id, button] : TBRB)
        if (button && button->TOOLBAR == this)
            button->TOOLBAR = nullptr;
}

// Returns null when the first layout finds the window gone during a handler; STYLE and PARENTHWND
// are kept either way.
QToolBar* CFCTOOLBAR::CREATETOOLBAR(QWidget* parent, long style, long tooltipStyle)
{
    STYLE = style;
    PARENTHWND = parent;
    m_toolbar = new QToolBar(parent);
    // A drop-down menu open in its own loop while the toolbar or its window goes (a timer of
    // the program's) closes with them.
    connect(m_toolbar, &QObject::destroyed, this, &CFCTOOLBAR::closeMenus);
    if (style & CCS_VERT)
        m_toolbar->setOrientation(Qt::Vertical);
    m_toolbar->setObjectName(QStringLiteral("CfcToolbar"));
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    // The icon size set by SETTBRIMAGESIZE before creation, applied here.
    m_toolbar->setIconSize(QSize(TBRIMAGEWIDTH, TBRIMAGEHEIGHT));
    m_toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    // A wrapping toolbar takes as many rows as its width needs.
    if (style & TBSTYLE_WRAPABLE) {
        // Both the toolbar and its parent are watched: a resize of either queues wrapToWidth.
        m_toolbar->installEventFilter(this);
        if (parent)
            parent->installEventFilter(this);
    }
    // The tips must exist before the first sync, which ends by moving their areas.
    m_tt.INIT(m_toolbar);
    m_tt.CREATETOOLTIP(tooltipStyle);
    if (!sync())
        return nullptr;
    return m_toolbar;
}

// Called from the button's destructor: removes everything the toolbar holds for it, and lays the
// toolbar out again only where the removal changes other buttons.
void CFCTOOLBAR::forget(CFCTBRBUTTON& button)
{
    const long id = button.BUTTONID;
    // The entry is found by address, not id, so only this button's own registration goes.
    if (const auto entry = std::find_if(TBRB.begin(), TBRB.end(), [&](const auto& e) { return e.second == &button; });
        entry != TBRB.end())
        TBRB.erase(entry);
    // Separators are skipped: their idCommand belongs to no button.
    const auto at = std::find_if(m_layout.begin(), m_layout.end(),
                                 [&](const CFC_TBBUTTON& b) { return !(b.fsStyle & BTNS_SEP) && b.idCommand == id; });
    // Radio buttons on both sides of it become neighbours, and one group: that, and buttons in
    // rows, which all move up a place, take a layout afresh. Otherwise only its own place goes,
    // so that removing many buttons costs each no more than its own.
    bool afresh = false;
    if (at != m_layout.end()) {
        const auto index = at - m_layout.begin();
        // Example: radio A, check B, radio C; removing B leaves A and C side by side, and they
        // must become one exclusive group, which only a rebuild gives.
        afresh = !isRadio(*at) && index > 0 && index + 1 < qsizetype(m_layout.size()) && isRadio(m_layout[size_t(index - 1)]) &&
                 isRadio(m_layout[size_t(index + 1)]);
        m_layout.erase(at);
    }
    // Buttons in rows, or a rebuild already pending, always take the full layout.
    afresh = afresh || m_grid || m_syncDue;
    if (button.TOOLID > 0)
        m_tt.DELTOOL(button.TOOLID);
    // Both maps lose the tool, so toolId stops matching its widget.
    if (const auto tool = m_tools.take(id))
        m_toolIds.remove(tool.data());
    if (QAction* action = m_actions.take(id)) {
        action->setMenu(nullptr); // the menu goes with the button
        delete action; // and its place on the toolbar with it
    }
    // Without a rebuild, deleting the action above already took its widget off the toolbar.
    button.TOOLBAR = nullptr;
    if (afresh)
        syncLater();
}

void CFCTOOLBAR::syncLater()
{
    // Many calls before the event loop runs make a single rebuild.
    if (m_syncDue)
        return;
    m_syncDue = true;
    // Queued with the toolbar as context, so the call is dropped if the toolbar is destroyed
    // first.
    QMetaObject::invokeMethod(this, [this] { syncIfDue(); }, Qt::QueuedConnection);
}

// Const so that const readers can run it; it casts the const away to rebuild.
void CFCTOOLBAR::syncIfDue() const
{
    if (m_syncDue) {
        auto* self = const_cast<CFCTOOLBAR*>(this);
        self->sync();
    }
}

long CFCTOOLBAR::toolId(const QObject* widget) const
{
    // Both maps must agree, so a widget whose id has since been given to another tool yields -1.
    const auto it = m_toolIds.constFind(widget);
    return it != m_toolIds.constEnd() && m_tools.value(*it) == widget ? *it : -1;
}

QToolButton* CFCTOOLBAR::toolOf(long id) const
{
    // A pending rebuild runs first, so the widget belongs to the current layout.
    syncIfDue();
    return m_tools.value(id);
}

QToolBar* CFCTOOLBAR::HWNDTB() const
{
    syncIfDue();
    return m_toolbar;
}

void CFCTOOLBAR::SETCOMMANDCNT(CFCCOMMANDCNT& counter)
{
    // The counter supplies ids in insert; without one the global counter does.
    CNT = &counter;
    m_tt.SETCOMMANDCNT(counter);
}

void CFCTOOLBAR::SETTBRIMAGESIZE(short width, short height)
{
    TBRIMAGEWIDTH = width;
    TBRIMAGEHEIGHT = height;
    if (m_toolbar)
        m_toolbar->setIconSize(QSize(width, height));
}

long CFCTOOLBAR::GETICONFROMIMAGEPOOL(const QString& name, int width, int height) const
{
    // Zero or a negative size means the toolbar's image size: width 0 with TBRIMAGEWIDTH 16 looks
    // up 16.
    width = width > 0 ? width : TBRIMAGEWIDTH;
    height = height > 0 ? height : TBRIMAGEHEIGHT;
    for (const PoolImage& p : TBRIPOOL)
        if (p.name == name && p.width == width && p.height == height)
            return p.index;
    return -1;
}

long CFCTOOLBAR::ADDICONTOIMAGEPOOL(const QString& name, const QString& module, int width, int height)
{
    width = width > 0 ? width : TBRIMAGEWIDTH;
    height = height > 0 ? height : TBRIMAGEHEIGHT;
    // The named picture from the module, and failing that a theme icon of that name.
    const QImage loaded = CFCGDICLASS().LOADICONFROMDLL(name, module, width, height);
    QIcon icon = loaded.isNull() ? QIcon::fromTheme(name) : QIcon(QPixmap::fromImage(loaded));
    // An icon with no picture at the asked size is refused with -1, and the pool stays as it was.
    if (icon.isNull() || icon.pixmap(width, height).isNull())
        return -1;
    // One picture of the asked size, so buttons of one size line up whatever the file holds.
    icon = QIcon(icon.pixmap(width, height));
    // The index is the icon's place in m_images; entries are never removed, so an index stays
    // valid for any record holding it.
    const long index = long(m_images.size());
    m_images.push_back(icon);
    TBRIPOOL.push_back({name, width, height, index});
    return index;
}

long CFCTOOLBAR::insert(CFCTBRBUTTON& button, const QString& text, uint8_t style, long position, int imageKind)
{
    // Ids come from the counter, so each button gets a new one; the pair goes into TBRB, whose
    // order GETBUTTONINFO indexes.
    const long id = CNT ? long(CNT->GETNEXTID()) : long(GLO::CFC_Cnt.GETNEXTID());
    TBRB.emplace_back(id, &button);
    CFC_TBBUTTON b;
    b.iBitmap = imageForKind(imageKind);
    b.idCommand = int32_t(id);
    // A nonzero CHECKBUTTONACCESS starts the button disabled.
    b.fsState = button.CHECKBUTTONACCESS() != 0 ? 0 : TBSTATE_ENABLED;
    // BTNS_AUTOSIZE is added to every style.
    b.fsStyle = uint8_t(style | BTNS_AUTOSIZE);
    // -1 means no label of its own: labelOf gives an empty string and prepareAction falls back to
    // TEXT.
    b.iString = -1;
    if (!text.isEmpty()) {
        QString t = text;
        while (t.endsWith(QLatin1Char(' ')))
            t.chop(1);
        button.TEXT = text;
        // For imageKind 2 no string is added and iString stays -1.
        if (imageKind != 2) {
            b.iString = int32_t(m_strings.size());
            m_strings << t;
        }
    }
    button.TOOLBAR = this;
    button.BUTTONID = id;
    button.TBBUTTON = b;
    // A negative position, or one past the end, appends: with five records, position 9 gives 5.
    const size_t at = position < 0 || size_t(position) > m_layout.size() ? m_layout.size() : size_t(position);
    m_layout.insert(m_layout.begin() + qsizetype(at), b);
    // Adds just this record to the shown toolbar when its neighbours allow, else lays the toolbar
    // out again.
    placeAt(at);
    return id;
}

// Each of these adds a button of one style through insert, which returns its new id.
long CFCTOOLBAR::ADDBUTTON(CFCTBRBUTTON& b, const QString& t, long p, int k) { return insert(b, t, BTNS_BUTTON, p, k); }
long CFCTOOLBAR::ADDCHECKBUTTON(CFCTBRBUTTON& b, const QString& t, long p, int k) { return insert(b, t, BTNS_CHECK, p, k); }
long CFCTOOLBAR::ADDRADIOBUTTON(CFCTBRBUTTON& b, const QString& t, long p, int k) { return insert(b, t, BTNS_CHECKGROUP, p, k); }
long CFCTOOLBAR::ADDDROPDOWNBUTTON(CFCTBRBUTTON& b, const QString& t, long p, int k) { return insert(b, t, BTNS_DROPDOWN, p, k); }
long CFCTOOLBAR::ADDWHOLEDROPDOWNBUTTON(CFCTBRBUTTON& b, const QString& t, long p, int k)
{
    return insert(b, t, BTNS_WHOLEDROPDOWN, p, k);
}

// Separators have no button in TBRB and are told apart from buttons only by BTNS_SEP.
long CFCTOOLBAR::ADDSEPARATOR(long position)
{
    CFC_TBBUTTON b;
    b.fsStyle = BTNS_SEP;
    b.iString = 0;
    const size_t at = position < 0 || size_t(position) > m_layout.size() ? m_layout.size() : size_t(position);
    m_layout.insert(m_layout.begin() + qsizetype(at), b);
    placeAt(at);
    // Returns 1 always.
    return 1;
}

void CFCTOOLBAR::DELETESEPARATORBYPOS(long position)
{
    // Nothing happens unless the record at that place is a separator.
    if (position >= 0 && size_t(position) < m_layout.size() && (m_layout[size_t(position)].fsStyle & BTNS_SEP)) {
        m_layout.erase(m_layout.begin() + position);
        sync();
    }
}

CFCTBRBUTTON* CFCTOOLBAR::GETBUTTONBYID(long id) const
{
    // The first registration with this id; null for unknown ids.
    for (const auto& [bid, button] : TBRB)
        if (bid == id)
            return button;
    return nullptr;
}

long CFCTOOLBAR::GETBUTTONIDBYPOS(long position) const
{
    // Positions count separators, so a separator's position gives -1.
    for (const auto& [id, button] : TBRB)
        if (button && button->GETBUTTONINDEX() == position)
            return button->BUTTONID;
    return -1;
}

long CFCTOOLBAR::GETHOTITEM() const
{
    // A pending rebuild runs first, so the tools checked are the ones shown.
    syncIfDue();
    if (!m_toolbar)
        return -1;
    // An enabled button under the mouse comes first.
    for (auto it = m_tools.begin(); it != m_tools.end(); ++it)
        if (QToolButton* w = it.value(); w && w->underMouse() && w->isEnabled())
            return it.key();
    // Anchored, the last hot button stays hot while it can be.
    if (m_anchor && m_lastHot >= 0)
        if (QToolButton* w = m_tools.value(m_lastHot); w && w->isEnabled() && w->isVisible())
            return m_lastHot;
    return -1;
}

void CFCTOOLBAR::GETCOLORSCHEME(unsigned long& highlight, unsigned long& shadow) const
{
    // Both values are -1 when the toolbar has not been created.
    if (!m_toolbar) {
        highlight = shadow = (unsigned long)-1;
        return;
    }
    const QPalette& p = m_toolbar->palette();
    const auto ref = [](const QColor& c) { return (unsigned long)pxp::rgb(c.red(), c.green(), c.blue()); };
    // A colour set by SETCOLORSCHEME wins; a negative one means none set, and the palette's colour
    // is packed by rgb.
    highlight = m_highlight >= 0 ? (unsigned long)m_highlight : ref(p.color(QPalette::Light));
    shadow = m_shadow >= 0 ? (unsigned long)m_shadow : ref(p.color(QPalette::Dark));
}

long CFCTOOLBAR::SETCOLORSCHEME(unsigned long highlight, unsigned long shadow)
{
    // Stored as packed colours; applyScheme uses them from now on and at every rebuild.
    m_highlight = long(pxp::FIXCOLOR(pxp::COLORREF(highlight)));
    m_shadow = long(pxp::FIXCOLOR(pxp::COLORREF(shadow)));
    applyScheme();
    return 0;
}

void CFCTOOLBAR::applyScheme()
{
    // Nothing changes until a scheme is set, so the palette stays the style's own.
    if (!m_toolbar || m_highlight < 0)
        return;
    const auto qc = [](long c) { return QColor(pxp::redOf(pxp::COLORREF(c)), pxp::greenOf(pxp::COLORREF(c)), pxp::blueOf(pxp::COLORREF(c))); };
    QPalette p = m_toolbar->palette();
    // Light and Midlight take the highlight, Dark and Shadow the shadow.
    p.setColor(QPalette::Light, qc(m_highlight));
    p.setColor(QPalette::Midlight, qc(m_highlight));
    p.setColor(QPalette::Dark, qc(m_shadow));
    p.setColor(QPalette::Shadow, qc(m_shadow));
    m_toolbar->setPalette(p);
}

long CFCTOOLBAR::SETROWS(long rows, bool larger, QRect& rect)
{
    // Rows of a whole number of buttons: n buttons in r rows take ceil(n / r) a row; asked
    // for fewer, the rows are as many as that leaves full.
    const long n = long(m_layout.size());
    rows = std::max(1L, rows);
    // Example: 10 records in 3 rows take ceil(10/3) = 4 a row, and 10 / 4 = 2 rows; with `larger`
    // the 3 rows stay. 9 records in 3 rows divide evenly and stay.
    if (n > 0 && !larger && n % rows != 0)
        rows = std::max(1L, n / ((n + rows - 1) / rows));
    // m_rows is what inRows and sync read; the rows actually made may differ.
    m_rows = rows;
    // A false sync means a handler ended the window during the rebuild.
    if (!sync()) {
        rect = QRect();
        return 0;
    }
    if (!m_toolbar) {
        rect = QRect();
        return 0;
    }
    // The rows are placed now; a toolbar no layout holds takes the rows' size itself.
    if (m_grid)
        if (QWidget* grid = m_grid->defaultWidget(); grid && grid->layout())
            grid->layout()->activate();
    QWidget* parent = m_toolbar->parentWidget();
    // A toolbar held by its parent's layout is sized by that layout, else it takes its hint.
    if (!parent || !parent->layout() || parent->layout()->indexOf(m_toolbar) < 0)
        m_toolbar->resize(m_toolbar->sizeHint());
    if (m_toolbar->layout())
        m_toolbar->layout()->activate();
    // The rectangle starts at 0, 0 and has the toolbar's size hint.
    rect = QRect(QPoint(0, 0), m_toolbar->sizeHint());
    // The rows the layout made: 6 records with m_rows 4 take 2 a row and make 3 rows.
    return m_rowsMade;
}

long CFCTOOLBAR::GETROWS() const
{
    syncIfDue();
    // 0 before the toolbar exists.
    return m_toolbar ? m_rowsMade : 0;
}

long CFCTOOLBAR::SETDRAWTEXTFLAGS(long mask, long flags)
{
    const long before = m_textFlags;
    // Only bits in the mask change: flags 0x5 with mask 0x4 over 0x1 give 0x5; the previous flags
    // are returned.
    m_textFlags = (m_textFlags & ~mask) | (flags & mask);
    // The mask only gains bits, so paintButton knows which placements were ever asked for.
    m_textMask |= mask;
    sync();
    return before;
}

long CFCTOOLBAR::SETPADDING(short width, short height)
{
    // Width in the low 16 bits, height in the high: 7 × 6 packs as 0x00060007.
    const long before = long(m_padding.width() & 0xFFFF) | (long(m_padding.height() & 0xFFFF) << 16);
    // Negative padding is taken as 0.
    m_padding = QSize(std::max<short>(0, width), std::max<short>(0, height));
    sync();
    return before;
}

long CFCTOOLBAR::GETPADDING(short& width, short& height) const
{
    width = short(m_padding.width());
    height = short(m_padding.height());
    return long(width & 0xFFFF) | (long(height & 0xFFFF) << 16);
}

long CFCTOOLBAR::SETANCHORHIGHLIGHT(bool on)
{
    // The anchor only affects GETHOTITEM, which keeps the last hot button while it is enabled and
    // visible.
    const long before = m_anchor ? 1 : 0;
    m_anchor = on;
    return before;
}

void CFCTOOLBAR::PRESSBUTTON(CFCTBRBUTTON& button, bool pressed)
{
    // A button of another toolbar, or a detached one, is left alone.
    if (button.TOOLBAR == this)
        button.setState(TBSTATE_PRESSED, pressed);
}

void CFCTOOLBAR::MOVEBUTTON(long from, long to)
{
    // Positions count separators; anything out of range, or no move, does nothing.
    if (from < 0 || to < 0 || size_t(from) >= m_layout.size() || size_t(to) >= m_layout.size() || from == to)
        return;
    const CFC_TBBUTTON b = m_layout[size_t(from)];
    m_layout.erase(m_layout.begin() + from);
    // `to` is the place after removal: moving 0 to 2 in A, B, C gives B, C, A.
    m_layout.insert(m_layout.begin() + to, b);
    sync();
}

void CFCTOOLBAR::AUTOSIZE()
{
    // The size is adjusted to the layout after any pending rebuild.
    syncIfDue();
    if (m_toolbar)
        m_toolbar->adjustSize();
}

// The snapshot that ONRESET, savedLayout and the dialog's reset button return to.
void CFCTOOLBAR::SAVESTATE() { INITSTATEBUFFER = encode(m_layout); }

std::vector<CFC_TBBUTTON> CFCTOOLBAR::savedLayout() const
{
    // Buttons destroyed since the layout was saved are left out.
    std::vector<CFC_TBBUTTON> out = decode(INITSTATEBUFFER);
    // Separators always stay; a button record stays only while a button with its id is registered.
    std::erase_if(out, [this](const CFC_TBBUTTON& b) { return !(b.fsStyle & BTNS_SEP) && !GETBUTTONBYID(b.idCommand); });
    return out;
}

void CFCTOOLBAR::ONRESET()
{
    // Without a saved snapshot, decode's result is what the toolbar shows.
    m_layout = savedLayout();
    if (sync())
        REFRESHTOOLTIPS();
}

void CFCTOOLBAR::ONTOOLBARCHANGE()
{
    REFRESHTOOLTIPS();
    // The signal's handlers may end the toolbar; survives runs the emission so the call is left
    // cleanly if they do.
    CallOut(this).survives([&] { emit layoutChanged(); });
}

// 1 when written, else 0.
long CFCTOOLBAR::SAVESTATETOFILE(const QString& file) { return writeFile(file, m_layout) ? 1 : 0; }

long CFCTOOLBAR::RESTORESTATEFROMFILE(const QString& file)
{
    const auto stored = readFile(file);
    if (!stored)
        return -1;
    // Each stored button is matched to a registered one by id and given that button's image and
    // label; the callback returns false for ids with no button.
    std::vector<CFC_TBBUTTON> restored = reconcile(*stored, [this](int32_t id, int32_t& image, int32_t& string) {
        const CFCTBRBUTTON* button = GETBUTTONBYID(id);
        if (!button)
            return false;
        image = button->TBBUTTON.iBitmap;
        string = button->TBBUTTON.iString;
        return true;
    });
    // A file that names none of this toolbar's buttons is another toolbar's, or no layout at
    // all: the buttons stay.
    const bool anyButton = std::any_of(restored.begin(), restored.end(), [](const CFC_TBBUTTON& b) { return !(b.fsStyle & BTNS_SEP); });
    // A toolbar with no registered buttons takes even a file with none.
    if (!anyButton && !TBRB.empty())
        return -1;
    // The file's layout is kept as stored, before matching to buttons.
    RESTOREDSTATEBUFFER = encode(*stored);
    m_layout = std::move(restored);
    if (sync())
        REFRESHTOOLTIPS();
    // 0 once the layout is taken, even when the rebuild ended the window.
    return 0;
}

void CFCTOOLBAR::REFRESH()
{
    // Setting another count and then the same one rebuilds twice, so every button is laid out
    // afresh while the count stays as it was.
    const long rows = GETTEXTROWS();
    SETMAXTEXTROWS(rows + 1);
    SETMAXTEXTROWS(rows);
}

void CFCTOOLBAR::REFRESHTOOLTIPS()
{
    // Each registered tip's area becomes its button's current rectangle, empty for a hidden one.
    for (const auto& [id, button] : TBRB) {
        if (!button || button->TOOLID <= 0)
            continue;
        QRect r;
        button->GETRECT(r);
        m_tt.SETNEWTOOLRECT(button->TOOLID, r);
    }
}

long CFCTOOLBAR::GETMAXSIZEITEM(long& width, long& height) const
{
    if (!m_toolbar)
        return -1;
    // The size hint of the whole toolbar, not of one button.
    const QSize size = m_toolbar->sizeHint();
    width = size.width();
    height = size.height();
    return 0;
}

long CFCTOOLBAR::SETINDENT(long pixels)
{
    // Before the toolbar exists the indent is not stored and 0 is returned.
    if (!m_toolbar)
        return 0;
    // A negative indent is taken as 0.
    m_indent = int(std::max(0L, pixels));
    sync();
    return 1;
}

long CFCTOOLBAR::SETBUTTONSIZE(short width, short height)
{
    // An invalid size means no least size, as prepareTool uses it only when isValid.
    m_buttonSize = QSize(width, height);
    sync();
    return 1;
}

long CFCTOOLBAR::GETBUTTONSIZE(long& width, long& height) const
{
    // The size is read after a pending rebuild: the first shown button's actual size, else the
    // size set by SETBUTTONSIZE.
    syncIfDue();
    QSize size = m_buttonSize;
    if (m_toolbar)
        for (QAction* a : m_toolbar->actions())
            if (QWidget* w = m_tools.value(m_actions.key(a, -1)); w && !a->isSeparator()) {
                size = w->size();
                break;
            }
    width = size.width();
    height = size.height();
    // Width in the low 16 bits, height from bit 16.
    return long(width | (height << 16));
}

long CFCTOOLBAR::SETBUTTONWIDTH(short minimum, short maximum)
{
    // Zero or a negative value means no bound, as prepareTool tests for values above 0.
    m_minWidth = minimum;
    m_maxWidth = maximum;
    sync();
    return 1;
}

long CFCTOOLBAR::SETMAXTEXTROWS(long rows)
{
    // 0 rows shows no captions: prepareTool gives text only when m_textRows is above 0.
    m_textRows = std::max(0L, rows);
    sync();
    return 1;
}

CFC_TBBUTTON* CFCTOOLBAR::record(long id)
{
    // The pointer is into m_layout and is no longer valid after any insertion or removal there.
    for (CFC_TBBUTTON& b : m_layout)
        if (!(b.fsStyle & BTNS_SEP) && b.idCommand == id)
            return &b;
    return nullptr;
}

const CFC_TBBUTTON* CFCTOOLBAR::record(long id) const { return const_cast<CFCTOOLBAR*>(this)->record(id); }

long CFCTOOLBAR::indexOf(long id) const
{
    for (size_t i = 0; i < m_layout.size(); ++i)
        if (!(m_layout[i].fsStyle & BTNS_SEP) && m_layout[i].idCommand == id)
            return long(i);
    return -1;
}

QString CFCTOOLBAR::labelOf(const CFC_TBBUTTON& b) const
{
    // An index out of range gives an empty label, which prepareAction replaces with TEXT.
    return b.iString >= 0 && b.iString < m_strings.size() ? m_strings[b.iString] : QString();
}

void CFCTOOLBAR::deliver(long id)
{
    // m_clicking is set while a button's release is being handled; the command then runs from the
    // event loop, once the button is done, and clearing it defers only this one command.
    if (m_clicking) {
        m_clicking = nullptr;
        QMetaObject::invokeMethod(this, [this, id] { runCommand(id); }, Qt::QueuedConnection);
        return;
    }
    runCommand(id);
}

void CFCTOOLBAR::runCommand(long id)
{
    // Nothing of the toolbar is touched once the command is done unless the toolbar is still
    // there.
    const CallOut life(this);
    // With a manager, the manager runs the button's ONCOMMAND, and only for a toolbar registered
    // with it.
    if (manager)
        manager->TAKECOMMAND(*this, id);
    else if (CFCTBRBUTTON* button = GETBUTTONBYID(id))
        CallOut(this).survives([&] { button->ONCOMMAND(); });
    // The command signal is sent only while the toolbar is still there after the handler.
    if (life.alive())
        CallOut(this).survives([&] { emit command(id); });
}

void CFCTOOLBAR::closeMenus()
{
    // Only visible menus of buttons still attached here are hidden; each hide ends that menu's own
    // loop.
    for (auto& [id, button] : TBRB)
        if (button && button->TOOLBAR == this && button->m_menu && button->m_menu->isVisible())
            button->m_menu->hide();
}

bool CFCTOOLBAR::isDropDown(long id) const
{
    const CFC_TBBUTTON* r = record(id);
    return r && (r->fsStyle & (BTNS_DROPDOWN | BTNS_WHOLEDROPDOWN));
}

void CFCTOOLBAR::openDropDown(long id)
{
    // Filled first, outside Qt's handling of the press: ONDROPDOWN may delete the button, the
    // toolbar or the window. The menu opens only on what is left.
    const QPointer<CFCTOOLBAR> alive(this);
    // May delete the button, the toolbar or the window, so each is looked up afresh afterwards.
    dropDown(id);
    if (!alive)
        return;
    CFCTBRBUTTON* button = GETBUTTONBYID(id);
    const QPointer<QToolButton> tool = toolOf(id);
    if (!button || !button->m_menu || !tool || !tool->isVisible())
        return;
    // showMenu raises aboutToShow, which calls dropDown again; this mark makes that call skip a
    // second fill.
    menuFilled = button->m_menu.get();
    tool->showMenu();
    // Cleared whether or not aboutToShow took the mark.
    menuFilled = nullptr;
}

void CFCTOOLBAR::dropDown(long id)
{
    // Reached from openDropDown and from the menu's aboutToShow.
    CFCTBRBUTTON* button = GETBUTTONBYID(id);
    // exchange clears the mark on every call; a match means openDropDown has just filled this
    // menu.
    if (button && button->m_menu && std::exchange(menuFilled, nullptr) == button->m_menu.get())
        return;
    // menuOpening names the menu being filled, and the one before comes back afterwards, so fills
    // that nest unwind in order.
    QMenu* const before = std::exchange(menuOpening, button ? button->m_menu.get() : nullptr);
    const bool alive = CallOut(this).survives([&] {
        // With a manager, TBN_DROPDOWN reaches ONDROPDOWN only for a registered toolbar.
        if (manager)
            manager->TAKENOTIFY(*this, CFCTOOLBARMANAGER::TBN_DROPDOWN, id);
        else if (button && button->m_menu)
            button->ONDROPDOWN(*button->m_menu);
    });
    // Nothing is restored once the toolbar has gone.
    if (alive)
        menuOpening = before;
}

bool CFCTOOLBAR::sync()
{
    // m_syncing stops a nested rebuild from a handler run during this one; both cases count as
    // success, also before creation.
    if (!m_toolbar || m_syncing)
        return true;
    const CallOut life(this);
    m_syncing = true;
    // Cleared before building, so a syncLater made during the rebuild queues another.
    m_syncDue = false;
    // The actions leave the toolbar but stay in m_actions and are reused, with their connections,
    // by prepareAction.
    m_toolbar->clear();
    delete m_grid.data(); // its row widget and buttons with it
    // Separator actions are made anew on every pass, so the old ones are deleted.
    for (QAction* s : m_separators)
        delete s;
    m_separators.clear();
    // Radio groups are rebuilt from neighbouring radio records on every pass.
    for (QActionGroup* g : m_groups)
        delete g;
    m_groups.clear();
    // Tool buttons are found again as they are made; until then toolId and toolOf find none.
    m_tools.clear();
    m_toolIds.clear();
    // More than one row: the buttons stand in a grid of their own on the toolbar.
    const long n = long(m_layout.size());
    const bool rows = inRows(n);
    // Example: 7 records in 2 rows take 4 a row; out of rows, every record is on row 0.
    const long perRow = rows ? (n + m_rows - 1) / m_rows : std::max(1L, n);
    QWidget* grid = nullptr;
    QGridLayout* cells = nullptr;
    if (rows) {
        grid = new QWidget;
        grid->setObjectName(QStringLiteral("CfcToolbarRows"));
        cells = new QGridLayout(grid);
        cells->setContentsMargins(0, 0, 0, 0);
        cells->setSpacing(0);
    }
    // Example: 7 records at 4 a row make 2 rows.
    m_rowsMade = rows ? (n + perRow - 1) / perRow : 1;
    // The indent is room before the first button, which the toolbar's layout keeps at every
    // size; the layout's spacing after it counts towards it.
    delete m_indentAction.data();
    if (m_indent > 0) {
        auto* room = new QWidget;
        room->setObjectName(QStringLiteral("CfcToolbarIndent"));
        // Example: an indent of 10 with a layout spacing of 4 gives 6 pixels of room.
        const int extent = std::max(0, m_indent - (m_toolbar->layout() ? m_toolbar->layout()->spacing() : 0));
        if (m_toolbar->orientation() == Qt::Horizontal)
            room->setFixedWidth(extent);
        else
            room->setFixedHeight(extent);
        auto* holder = new QWidgetAction(m_toolbar);
        holder->setDefaultWidget(room);
        m_toolbar->addAction(holder);
        m_indentAction = holder;
    }
    long cell = 0;
    QActionGroup* group = nullptr;
    for (const CFC_TBBUTTON& b : m_layout) {
        // Separators take a grid cell like buttons.
        const int row = int(cell / perRow), column = int(cell % perRow);
        ++cell;
        if (b.fsStyle & BTNS_SEP) {
            if (rows) {
                auto* line = new QFrame(grid);
                line->setFrameShape(QFrame::VLine);
                line->setFrameShadow(QFrame::Sunken);
                cells->addWidget(line, row, column);
            } else {
                m_separators.push_back(m_toolbar->addSeparator());
            }
            // A separator ends a radio group: radio buttons across it are in separate groups.
            group = nullptr;
            continue;
        }
        QAction* action = prepareAction(b);
        if (!action) {
            // The toolbar or its window went while the action was set up; the toolbar is left
            // partly built and m_syncing is reset only if it is still there.
            if (life.alive()) // its window went: nothing is left to lay out
                m_syncing = false;
            return false;
        }
        // Neighbouring radio buttons form one group.
        if (isRadio(b)) {
            if (!group) {
                // The group belongs to the toolbar and is deleted at the next rebuild.
                group = new QActionGroup(this);
                group->setExclusive(true);
                m_groups.push_back(group);
            }
            group->addAction(action);
        } else {
            group = nullptr;
        }
        QToolButton* tool = nullptr;
        if (rows) {
            // Grid buttons are made each pass and belong to the grid widget, so deleting m_grid
            // frees them.
            tool = new QToolButton(grid);
            tool->setDefaultAction(action);
            tool->setIconSize(m_toolbar->iconSize());
            // The toolbar does not manage grid buttons, so each takes its action's visibility
            // here.
            tool->setVisible(action->isVisible());
            cells->addWidget(tool, row, column);
        } else {
            m_toolbar->addAction(action);
            // The toolbar's own button for the action; a null one is skipped by prepareTool.
            tool = qobject_cast<QToolButton*>(m_toolbar->widgetForAction(action));
        }
        prepareTool(tool, b, action);
    }
    if (rows) {
        auto* holder = new QWidgetAction(m_toolbar);
        holder->setDefaultWidget(grid);
        m_toolbar->addAction(holder);
        // m_grid tells forget, placeAt and the next rebuild that rows are shown.
        m_grid = holder;
    }
    // The colour scheme is applied again after each rebuild.
    applyScheme();
    m_syncing = false;
    // Tips follow the buttons' new places.
    REFRESHTOOLTIPS();
    return true;
}

bool CFCTOOLBAR::inRows(long count) const
{
    // Rows need a created horizontal toolbar, more than one row asked and more than one record.
    return m_toolbar && m_rows > 1 && count > 1 && m_toolbar->orientation() == Qt::Horizontal;
}

bool CFCTOOLBAR::isRadio(const CFC_TBBUTTON& b)
{
    // All of BTNS_CHECKGROUP's bits must be set; separators never count.
    return !(b.fsStyle & BTNS_SEP) && (b.fsStyle & BTNS_CHECKGROUP) == BTNS_CHECKGROUP;
}

QAction* CFCTOOLBAR::prepareAction(const CFC_TBBUTTON& b)
{
    const long id = b.idCommand;
    CFCTBRBUTTON* button = GETBUTTONBYID(id);
    // The map entry is made on first use, so each id gets one action, and its connections are made
    // once.
    QAction*& action = m_actions[id];
    if (!action) {
        action = new QAction(this);
        connect(action, &QAction::triggered, this, [this, id] { deliver(id); });
        connect(action, &QAction::toggled, this, [this, id](bool on) {
            // A user toggle writes the checked bit back to the record; during a rebuild the action
            // follows the record instead, so nothing is written.
            if (CFC_TBBUTTON* r = record(id); r && !m_syncing)
                r->fsState = on ? uint8_t(r->fsState | TBSTATE_CHECKED) : uint8_t(r->fsState & ~TBSTATE_CHECKED);
        });
    }
    QString label = labelOf(b);
    // A record with no string of its own shows the button's TEXT.
    if (label.isEmpty() && button)
        label = button->TEXT;
    // Without prefixes an ampersand is shown as written.
    if (m_textFlags & DT_NOPREFIX)
        label.replace(QLatin1Char('&'), QStringLiteral("&&"));
    if ((m_textFlags & DT_END_ELLIPSIS) && m_maxWidth > 0)
        label = m_toolbar->fontMetrics().elidedText(label, Qt::ElideRight, m_maxWidth - m_padding.width());
    const bool image = b.iBitmap >= 0 && size_t(b.iBitmap) < m_images.size();
    action->setText(label);
    // An image index outside the pool shows no icon.
    action->setIcon(image ? m_images[size_t(b.iBitmap)] : QIcon());
    const bool checkable = (b.fsStyle & BTNS_CHECK) != 0;
    action->setCheckable(checkable);
    // The action is anyone's to connect to: a handler of its toggling may end the toolbar or
    // its window.
    const bool checked = checkable && (b.fsState & TBSTATE_CHECKED);
    if (!CallOut(this, m_toolbar).survives([&] { action->setChecked(checked); }))
        return nullptr;
    action->setEnabled(b.fsState & TBSTATE_ENABLED);
    action->setVisible(!(b.fsState & TBSTATE_HIDDEN));
    const bool hasMenu = b.fsStyle & (BTNS_DROPDOWN | BTNS_WHOLEDROPDOWN);
    if (hasMenu && button) {
        // The menu is made once, belongs to the button and is filled by dropDown each time it is
        // about to show.
        if (!button->m_menu) {
            button->m_menu = std::make_unique<QMenu>();
            connect(button->m_menu.get(), &QMenu::aboutToShow, this, [this, id] { dropDown(id); });
        }
        action->setMenu(button->m_menu.get());
    } else {
        action->setMenu(nullptr);
    }
    return action;
}

void CFCTOOLBAR::prepareTool(QToolButton* tool, const CFC_TBBUTTON& b, QAction* action)
{
    if (!tool)
        return;
    // Both maps are filled so toolId and toolOf find the button until the next rebuild.
    m_tools.insert(b.idCommand, tool);
    m_toolIds.insert(tool, b.idCommand);
    // Flat buttons show their edges only under the mouse; the others always.
    tool->setAutoRaise(STYLE & TBSTYLE_FLAT);
    if (b.fsStyle & (BTNS_DROPDOWN | BTNS_WHOLEDROPDOWN))
        tool->setPopupMode((b.fsStyle & BTNS_WHOLEDROPDOWN) ? QToolButton::InstantPopup : QToolButton::MenuButtonPopup);
    const bool image = b.iBitmap >= 0 && size_t(b.iBitmap) < m_images.size();
    const bool text = m_textRows > 0 && !action->text().isEmpty();
    // Icon and caption stand beside each other with TBSTYLE_LIST, else the caption goes under; a
    // button lacking one shows only the other.
    tool->setToolButtonStyle(image && text ? ((STYLE & TBSTYLE_LIST) ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonTextUnderIcon)
                             : text        ? Qt::ToolButtonTextOnly
                                           : Qt::ToolButtonIconOnly);
    // A pressed record shows the button held down.
    tool->setDown(b.fsState & TBSTATE_PRESSED);
    // The button's own tip would cover the toolbar's.
    tool->setToolTip(QStringLiteral(" "));
    // The filter defers clicks and drop-down fills, paints captions and marks, notes hover and
    // widths, and passes tips on.
    tool->installEventFilter(this);
    // Padding beyond the usual 7 × 6 makes the button that much larger.
    const QSize extra(std::max(0, m_padding.width() - 7), std::max(0, m_padding.height() - 6));
    // Example: padding 10 × 6 gives 3 × 0 extra, so the least size is the hint plus 3 pixels of
    // width, or the set button size where that is larger.
    QSize least = m_buttonSize.isValid() ? m_buttonSize : QSize(0, 0);
    if (!extra.isNull())
        least = least.expandedTo(tool->sizeHint() + extra);
    if (!least.isNull())
        tool->setMinimumSize(least);
    // Width bounds set by SETBUTTONWIDTH come after the least size and override its width.
    if (m_minWidth > 0)
        tool->setMinimumWidth(m_minWidth);
    if (m_maxWidth > 0)
        tool->setMaximumWidth(m_maxWidth);
    // A width set by SETCX is applied last, so it wins over the bounds.
    if (const auto cx = m_cx.constFind(b.idCommand); cx != m_cx.constEnd())
        tool->setFixedWidth(*cx);
}

void CFCTOOLBAR::placeAt(size_t at)
{
    // One button or separator joins the toolbar as it stands, so that adding many costs each
    // no more than its own; what changes its neighbours (rows, radio groups joined or split)
    // lays the toolbar out afresh.
    if (!m_toolbar || m_syncing)
        return;
    const long n = long(m_layout.size());
    const QList<QAction*> shown = m_toolbar->actions();
    const qsizetype offset = m_indentAction ? 1 : 0;
    // The shown toolbar matches the layout when it has no rows and one action for each record but
    // the new one, after the indent: with an indent and 4 records now, it shows 4 actions.
    const bool asLaidOut = !m_grid && !inRows(n) && shown.size() == offset + n - 1 && (!m_indentAction || shown.value(0) == m_indentAction);
    const CFC_TBBUTTON& b = m_layout[at];
    const CFC_TBBUTTON* prev = at > 0 ? &m_layout[at - 1] : nullptr;
    const CFC_TBBUTTON* next = at + 1 < m_layout.size() ? &m_layout[at + 1] : nullptr;
    const auto groupOf = [this](const CFC_TBBUTTON* r) {
        const QAction* a = r && isRadio(*r) ? m_actions.value(r->idCommand) : nullptr;
        return a ? a->actionGroup() : nullptr;
    };
    QActionGroup* before = groupOf(prev);
    QActionGroup* after = groupOf(next);
    // A non-radio record between two buttons of one group splits it in two.
    const bool splits = !isRadio(b) && before && before == after;
    // A radio record between two groups joins them into one.
    const bool joins = isRadio(b) && before && after && before != after;
    // Buttons in rows move round the grid with every one added: they are laid out once the
    // adding is over.
    if (m_grid || inRows(n) || m_syncDue) {
        syncLater();
        return;
    }
    // A radio next to a radio that has no group also takes the full layout.
    if (!asLaidOut || splits || joins || (isRadio(b) && ((prev && isRadio(*prev) && !before) || (next && isRadio(*next) && !after)))) {
        sync();
        return;
    }
    // The new record goes before the action now at its place, past the indent: place 2 with an
    // indent is shown[3]; at the end it is appended.
    QAction* place = next ? shown[offset + qsizetype(at)] : nullptr;
    if (b.fsStyle & BTNS_SEP) {
        m_separators.push_back(m_toolbar->insertSeparator(place));
        return;
    }
    QAction* action = prepareAction(b);
    if (!action)
        return; // the toolbar or its window went
    if (isRadio(b)) {
        // The new radio joins the group before it, else the one after, else a new one.
        QActionGroup* group = before ? before : after;
        if (!group) {
            group = new QActionGroup(this);
            group->setExclusive(true);
            m_groups.push_back(group);
        }
        group->addAction(action);
    }
    m_toolbar->insertAction(place, action);
    // The toolbar's button for the action, found among the action's few widgets rather than
    // by a search of the toolbar.
    QToolButton* tool = nullptr;
    // The toolbar's button for the action is the last widget of it with the toolbar as parent and
    // the action as its default.
    for (QObject* o : action->associatedObjects())
        if (auto* t = qobject_cast<QToolButton*>(o); t && t->parentWidget() == m_toolbar && t->defaultAction() == action)
            tool = t;
    prepareTool(tool, b, action);
}

void CFCTOOLBAR::wrapToWidth()
{
    syncIfDue();
    // A pending rebuild runs first; a vertical or empty toolbar never wraps.
    if (!m_toolbar || m_syncing || m_toolbar->orientation() != Qt::Horizontal || m_layout.empty())
        return;
    QWidget* parent = m_toolbar->parentWidget();
    const bool laidOut = parent && parent->layout() && parent->layout()->indexOf(m_toolbar) >= 0;
    // A toolbar held by its parent's layout wraps to its own width, else to its parent's.
    const int available = laidOut ? m_toolbar->width() : (parent ? parent->width() : m_toolbar->width());
    // The widest button sets how many stand in a row.
    int widest = 1;
    for (const QPointer<QToolButton>& tool : std::as_const(m_tools))
        if (tool)
            widest = std::max(widest, tool->sizeHint().width());
    const QMargins m = m_toolbar->contentsMargins();
    // Example: 400 pixels with margins of 2 and 2, no indent and a widest button of 48 leave 8 a
    // row; 20 records take 3 rows.
    const long perRow = std::max(1L, long((available - m.left() - m.right() - m_indent) / widest));
    const long n = long(m_layout.size());
    const long rows = (n + perRow - 1) / perRow;
    // The same count leaves the toolbar as it is, so the resizes a rebuild causes do not rebuild
    // it again.
    if (rows == m_rows)
        return;
    QRect size;
    // `larger` keeps the count as computed, with a short last row.
    SETROWS(rows, true, size);
    if (!laidOut && parent)
        m_toolbar->resize(std::min(m_toolbar->sizeHint().width(), parent->width()), m_toolbar->sizeHint().height());
}

bool CFCTOOLBAR::paintButton(QToolButton* tool) const
{
    const bool placed = m_textMask & (DT_CENTER | DT_RIGHT);
    const bool lines = m_textMask & DT_SINGLELINE;
    // The button paints itself unless a text placement or single-line flag was ever set and it has
    // a caption that is shown.
    if ((!placed && !lines) || tool->text().isEmpty() || tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
        return false;
    QStyleOptionToolButton opt;
    opt.initFrom(tool);
    opt.subControls = QStyle::SC_ToolButton;
    opt.iconSize = tool->iconSize();
    opt.toolButtonStyle = tool->toolButtonStyle();
    opt.arrowType = tool->arrowType();
    opt.font = tool->font();
    // A menu gives the option the features that make the style draw the arrow.
    if (tool->menu() || (tool->defaultAction() && tool->defaultAction()->menu())) {
        opt.features |= QStyleOptionToolButton::HasMenu;
        if (tool->popupMode() == QToolButton::MenuButtonPopup) {
            opt.features |= QStyleOptionToolButton::MenuButtonPopup;
            opt.subControls |= QStyle::SC_ToolButtonMenu;
        }
    }
    if (tool->autoRaise())
        opt.state |= QStyle::State_AutoRaise;
    if (tool->isDown())
        opt.state |= QStyle::State_Sunken;
    if (tool->isChecked())
        opt.state |= QStyle::State_On;
    // A button neither down nor checked is drawn raised.
    if (!tool->isDown() && !tool->isChecked())
        opt.state |= QStyle::State_Raised;
    QStyle* style = tool->style();
    QPainter p(tool);
    // The button's panel (and its menu arrow) as the style draws it, without picture or caption.
    style->drawComplexControl(QStyle::CC_ToolButton, &opt, &p, tool);

    // Example: a button margin of 6 keeps the content 4 pixels in from each edge.
    const int margin = style->pixelMetric(QStyle::PM_ButtonMargin, &opt, tool) / 2 + 1;
    QRect area = style->subControlRect(QStyle::CC_ToolButton, &opt, QStyle::SC_ToolButton, tool)
                     .adjusted(margin, margin, -margin, -margin);
    // A sunken button's content moves by the style's press shift.
    if (opt.state & QStyle::State_Sunken)
        area.translate(style->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &opt, tool),
                       style->pixelMetric(QStyle::PM_ButtonShiftVertical, &opt, tool));
    const QIcon icon = tool->icon();
    const QSize iconSize = opt.iconSize;
    QRect text = area;
    if (!icon.isNull() && opt.toolButtonStyle != Qt::ToolButtonTextOnly) {
        // A disabled button's icon is drawn disabled, a checked one in its on state.
        const QPixmap pixmap = icon.pixmap(iconSize, tool->isEnabled() ? QIcon::Normal : QIcon::Disabled,
                                           tool->isChecked() ? QIcon::On : QIcon::Off);
        QRect picture;
        // Under the icon, the picture is a strip across the top and the caption goes below; beside
        // it, a strip at the left with the caption to its right.
        if (opt.toolButtonStyle == Qt::ToolButtonTextUnderIcon) {
            picture = QRect(area.x(), area.y(), area.width(), iconSize.height());
            text.setTop(picture.bottom() + 1 + margin);
        } else {
            picture = QRect(area.x(), area.y(), iconSize.width(), area.height());
            text.setLeft(picture.right() + 1 + margin);
        }
        style->drawItemPixmap(&p, picture, Qt::AlignCenter, pixmap);
    }
    Qt::Alignment across = Qt::AlignHCenter;
    // Right wins over centre; a placement asked for with neither set is left-aligned, and with
    // none asked the caption is centred.
    if (placed)
        across = (m_textFlags & DT_RIGHT) ? Qt::AlignRight : (m_textFlags & DT_CENTER) ? Qt::AlignHCenter : Qt::AlignLeft;
    QString caption = tool->text();
    int flags = int(across | Qt::AlignVCenter) | Qt::TextShowMnemonic;
    // Newlines become spaces only when single lines were asked for and the flag is set; otherwise
    // the caption wraps.
    if (lines && (m_textFlags & DT_SINGLELINE)) {
        caption.replace(QLatin1Char('\n'), QLatin1Char(' '));
        flags |= Qt::TextSingleLine;
    } else {
        flags |= Qt::TextWordWrap;
    }
    style->drawItemText(&p, text, flags, tool->palette(), tool->isEnabled(), caption, QPalette::ButtonText);
    // True tells the filter the button is painted.
    return true;
}

bool CFCTOOLBAR::eventFilter(QObject* watched, QEvent* event)
{
    // A button clicked (by the mouse or the space key) runs its command once the button's own
    // handling of the click is over: the command may delete the window, and the button with it.
    if ((event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::KeyRelease) && watched != m_toolbar)
        if (auto* w = qobject_cast<QToolButton*>(watched); w && toolId(w) != -1) {
            // A queued reset clears the mark after this release, so a triggered signal during it
            // sends its command through deliver to the event loop.
            m_clicking = w;
            QMetaObject::invokeMethod(this, [this] { m_clicking = nullptr; }, Qt::QueuedConnection);
        }
    // A press that opens a drop-down menu (the mouse on its arrow, or Space on a whole drop-down
    // button) fills it once Qt's handling of the press is over, then opens it: its ONDROPDOWN
    // may delete the window, while the button opening its menu goes on using itself.
    if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick || event->type() == QEvent::KeyPress)
        && watched != m_toolbar)
        if (auto* w = qobject_cast<QToolButton*>(watched); w && w->isEnabled() && m_tools.key(w, -1) != -1
                                                          && isDropDown(m_tools.key(w))) {
            // The id of the button under the press, found in m_tools.
            const long id = m_tools.key(w);
            bool opens = false;
            if (event->type() == QEvent::KeyPress) {
                const auto* key = static_cast<QKeyEvent*>(event);
                // Space opens only a whole drop-down, and not on auto-repeat.
                opens = key->key() == Qt::Key_Space && !key->isAutoRepeat() && w->popupMode() == QToolButton::InstantPopup;
            } else {
                const auto* mouse = static_cast<QMouseEvent*>(event);
                // The left button on the menu area: the whole button for a whole drop-down, the
                // arrow for a split one.
                opens = mouse->button() == Qt::LeftButton && pressOpensMenu(*w, mouse->position().toPoint());
            }
            if (opens) {
                QMetaObject::invokeMethod(this, [this, id] { openDropDown(id); }, Qt::QueuedConnection);
                // The press is taken from the button, so Qt does not open the menu during it;
                // openDropDown fills and opens it from the event loop.
                return true;
            }
        }
    // The flag lets the paint event sent to the button itself below pass through untouched.
    if (event->type() == QEvent::Paint && !m_paintingMarked)
        if (auto* w = qobject_cast<QToolButton*>(watched); w && toolId(w) != -1) {
            const CFC_TBBUTTON* r = record(toolId(w));
            // An unmarked button is painted here when paintButton draws it; otherwise false lets
            // it paint itself.
            if (!r || !(r->fsState & TBSTATE_MARKED))
                return paintButton(w);
            // A marked button is drawn highlighted: the desktop's highlight laid half over it.
            m_paintingMarked = true;
            if (!paintButton(w))
                QCoreApplication::sendEvent(w, event);
            m_paintingMarked = false;
            QPainter p(w);
            QColor highlight = w->palette().color(QPalette::Highlight);
            // Half-transparent, so the button shows through its highlight.
            highlight.setAlpha(128);
            p.fillRect(w->rect(), highlight);
            // The marked button is fully painted here.
            return true;
        }
    // The width each button was last laid out at: a hidden one answers it.
    if (event->type() == QEvent::Resize && watched->isWidgetType() && static_cast<QWidget*>(watched)->isVisible())
        if (auto* w = qobject_cast<QToolButton*>(watched))
            if (const long id = toolId(w); id != -1)
                m_shownCx[id] = w->width();
    if (event->type() == QEvent::Resize && (STYLE & TBSTYLE_WRAPABLE) && m_toolbar &&
        (watched == m_toolbar || watched == m_toolbar->parentWidget())) {
        // Queued, so the resize is over before the rows are counted; the event goes on as usual.
        QMetaObject::invokeMethod(this, &CFCTOOLBAR::wrapToWidth, Qt::QueuedConnection);
        return false;
    }
    if (event->type() == QEvent::Enter)
        if (auto* w = qobject_cast<QToolButton*>(watched); w && w->isEnabled())
            if (const long id = toolId(w); id != -1)
                m_lastHot = id;
    // A button's help event goes to the toolbar's tooltips, at the toolbar's coordinates.
    if (event->type() == QEvent::ToolTip && m_toolbar) {
        if (auto* w = qobject_cast<QToolButton*>(watched); w && toolId(w) != -1) {
            auto* help = static_cast<QHelpEvent*>(event);
            // The tips' areas are brought up to date before the toolbar picks one.
            REFRESHTOOLTIPS();
            // Tips are registered in the toolbar's coordinates, so the position is mapped there.
            QHelpEvent mapped(QEvent::ToolTip, w->mapTo(m_toolbar, help->pos()), help->globalPos());
            QCoreApplication::sendEvent(m_toolbar, &mapped);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

bool CFCTOOLBAR::CUSTOMIZEDIALOG()
{
    // No dialog before the toolbar exists.
    if (!m_toolbar)
        return false;
    const auto tr = [this](const char* text) {
        const QString t = QString::fromUtf8(text);
        return translate(t);
    };
    // The dialog edits `current`; the toolbar takes it only when accepted and changed.
    const std::vector<CFC_TBBUTTON> before = m_layout;
    std::vector<CFC_TBBUTTON> current = m_layout;
    // The dialog belongs to the window, which may go while it is open (the program's timers run
    // in its loop), and so may the toolbar: either ends it, and nothing of them is touched after.
    const QPointer<CFCTOOLBAR> alive(this);
    // QPointer turns null if the window deletes the dialog while it is open.
    const QPointer<QDialog> owned = new QDialog(m_toolbar->window());
    QDialog& dialog = *owned;
    // The toolbar's destruction cancels the dialog.
    connect(this, &QObject::destroyed, &dialog, &QDialog::reject);
    dialog.setWindowTitle(tr("Prilagodba alatne trake"));
    auto* box = new QVBoxLayout(&dialog);
    auto* lists = new QHBoxLayout;
    auto* availableBox = new QVBoxLayout;
    availableBox->addWidget(new QLabel(tr("Dostupni gumbi:"), &dialog));
    auto* available = new QListWidget(&dialog);
    available->setObjectName(QStringLiteral("available"));
    availableBox->addWidget(available);
    auto* middle = new QVBoxLayout;
    auto* add = new QPushButton(tr("Dodaj ->"), &dialog);
    add->setObjectName(QStringLiteral("add"));
    auto* remove = new QPushButton(tr("<- Ukloni"), &dialog);
    remove->setObjectName(QStringLiteral("remove"));
    middle->addStretch();
    middle->addWidget(add);
    middle->addWidget(remove);
    middle->addStretch();
    auto* currentBox = new QVBoxLayout;
    currentBox->addWidget(new QLabel(tr("Gumbi na traci:"), &dialog));
    auto* shown = new QListWidget(&dialog);
    shown->setObjectName(QStringLiteral("shown"));
    currentBox->addWidget(shown);
    auto* side = new QVBoxLayout;
    auto* up = new QPushButton(tr("Gore"), &dialog);
    up->setObjectName(QStringLiteral("up"));
    auto* down = new QPushButton(tr("Dolje"), &dialog);
    down->setObjectName(QStringLiteral("down"));
    auto* reset = new QPushButton(tr("Vrati"), &dialog);
    reset->setObjectName(QStringLiteral("reset"));
    side->addWidget(up);
    side->addWidget(down);
    side->addStretch();
    side->addWidget(reset);
    lists->addLayout(availableBox, 1);
    lists->addLayout(middle);
    lists->addLayout(currentBox, 1);
    lists->addLayout(side);
    box->addLayout(lists);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("Prekid"));
    box->addWidget(buttons);

    const QString separator = tr("Razdjelnik");
    // A separator's name, else the record's label, else the button's TEXT.
    const auto nameOf = [&](const CFC_TBBUTTON& b) {
        if (b.fsStyle & BTNS_SEP)
            return separator;
        const CFCTBRBUTTON* button = GETBUTTONBYID(b.idCommand);
        const QString label = labelOf(b);
        return label.isEmpty() && button ? button->TEXT : label;
    };
    // Both lists are filled afresh after each edit: one separator entry (id 0) and every
    // registered button not in `current`, then `current` in order.
    const auto fill = [&] {
        available->clear();
        shown->clear();
        auto* sep = new QListWidgetItem(separator, available);
        sep->setData(Qt::UserRole, 0);
        for (const auto& [id, button] : TBRB) {
            bool onBar = false;
            for (const CFC_TBBUTTON& b : current)
                onBar = onBar || (!(b.fsStyle & BTNS_SEP) && b.idCommand == id);
            if (!onBar && button) {
                auto* item = new QListWidgetItem(button->TEXT, available);
                item->setData(Qt::UserRole, qlonglong(id));
            }
        }
        for (const CFC_TBBUTTON& b : current)
            new QListWidgetItem(nameOf(b), shown);
    };
    fill();
    connect(add, &QPushButton::clicked, &dialog, [&] {
        const QListWidgetItem* item = available->currentItem();
        if (!item)
            return;
        // Id 0 marks the separator entry.
        const long id = long(item->data(Qt::UserRole).toLongLong());
        CFC_TBBUTTON b;
        if (id == 0) {
            b.fsStyle = BTNS_SEP;
            b.iString = 0;
        } else if (const CFCTBRBUTTON* button = GETBUTTONBYID(id)) {
            // The button's own copy, so its state is the one it was inserted with: setState
            // changes only layout records.
            b = button->TBBUTTON;
        }
        // Inserted before the selected row, else appended.
        const int at = shown->currentRow() < 0 ? int(current.size()) : shown->currentRow();
        current.insert(current.begin() + at, b);
        fill();
        shown->setCurrentRow(at);
    });
    connect(remove, &QPushButton::clicked, &dialog, [&] {
        const int row = shown->currentRow();
        if (row < 0)
            return;
        current.erase(current.begin() + row);
        fill();
        // The selection stays on the same row, or moves to the new last one; an emptied list
        // selects nothing.
        shown->setCurrentRow(std::min(row, int(current.size()) - 1));
    });
    const auto move = [&](int by) {
        const int row = shown->currentRow();
        // A move past either end does nothing.
        if (row < 0 || row + by < 0 || row + by >= int(current.size()))
            return;
        std::swap(current[size_t(row)], current[size_t(row + by)]);
        fill();
        shown->setCurrentRow(row + by);
    };
    connect(up, &QPushButton::clicked, &dialog, [&] { move(-1); });
    connect(down, &QPushButton::clicked, &dialog, [&] { move(1); });
    connect(reset, &QPushButton::clicked, &dialog, [&] {
        // Without a snapshot from SAVESTATE, reset goes back to the layout at the dialog's
        // opening.
        current = INITSTATEBUFFER.isEmpty() ? before : savedLayout();
        fill();
    });
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    const int answer = vrt::runModal(dialog);
    // Takes the dialog, if the window did not delete it, and frees it on return.
    const std::unique_ptr<QDialog> done(owned.data());
    // False when the toolbar or dialog went, the user cancelled, or nothing changed.
    if (!alive || !done || answer != QDialog::Accepted || current == before)
        return false;
    m_layout = current;
    // A rebuild that ended the window still reports the change as made, without notifying.
    if (!sync())
        return true;
    if (manager)
        manager->TAKENOTIFY(*this, CFCTOOLBARMANAGER::TBN_TOOLBARCHANGE);
    else
        CallOut(this).survives([&] { ONTOOLBARCHANGE(); });
    return true;
}

// ---- manager -----------------------------------------------------------------------------

void CFCTOOLBARMANAGER::ADDTOOLBAR(CFCTOOLBAR& toolbar)
{
    // The manager takes this toolbar's commands and notifications from now on.
    TBRQ.emplace_back(&toolbar);
    toolbar.manager = this;
}

void CFCTOOLBARMANAGER::TAKECOMMAND(CFCTOOLBAR& toolbar, long id)
{
    // Only a registered toolbar has its command run.
    for (const auto& t : TBRQ)
        if (t == &toolbar) {
            if (CFCTBRBUTTON* button = toolbar.GETBUTTONBYID(id))
                CallOut(this, &toolbar).survives([&] { button->ONCOMMAND(); });
            return;
        }
}

long CFCTOOLBARMANAGER::TAKENOTIFY(CFCTOOLBAR& toolbar, long code, long item, CFC_TBBUTTON* info, QString* text)
{
    // These answers are given for any toolbar, registered or not.
    switch (code) {
    case TBN_INITCUSTOMIZE: return 1; // no help button
    case TBN_TOOLBARCHANGE: CallOut(this, &toolbar).survives([&] { toolbar.ONTOOLBARCHANGE(); }); return 0;
    case TBN_RESET: CallOut(this, &toolbar).survives([&] { toolbar.ONRESET(); }); return 0;
    default: break;
    }
    bool registered = false;
    for (const auto& t : TBRQ)
        registered = registered || t == &toolbar;
    if (!registered)
        return 0;
    switch (code) {
    case TBN_DROPDOWN: {
        CFCTBRBUTTON* button = toolbar.GETBUTTONBYID(item);
        if (!button || !button->menu())
            return 0;
        CallOut(this, &toolbar).survives([&] { button->ONDROPDOWN(*button->menu()); });
        return 0;
    }
    case TBN_QUERYDELETE:
    // Every insertion and removal is allowed.
    case TBN_QUERYINSERT: return 1;
    case TBN_GETBUTTONINFO: {
        // `item` indexes TBRB in registration order, not the layout.
        if (item < 0 || size_t(item) >= toolbar.TBRB.size())
            return 0;
        CFCTBRBUTTON* button = toolbar.TBRB[size_t(item)].second;
        if (!button)
            return 0;
        if (info)
            *info = button->TBBUTTON;
        if (text && !button->TEXT.isEmpty())
            *text = button->TEXT;
        return 1;
    }
    default: return 0;
    }
}

// ---- rebar -------------------------------------------------------------------------------

namespace {
// A band's grip: shows that the band is one, and refuses to be dragged.
class BandGrip : public QWidget {
public:
    // A fixed 8 pixels wide.
    explicit BandGrip(QWidget* parent) : QWidget(parent) { setFixedWidth(8); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QColor light = palette().color(QPalette::Light);
        const QColor dark = palette().color(QPalette::Dark);
        // A dot pair every 4 pixels from the top: a height of 20 gives dots at 4, 8 and 12.
        for (int y = 4; y + 3 < height() - 2; y += 4) {
            p.fillRect(2, y, 2, 2, dark);
            // The light square sits one pixel down and right of the dark one.
            p.fillRect(3, y + 1, 2, 2, light);
        }
    }
};
} // namespace

QWidget* CFCREBAR::CREATEREBAR(QWidget* parent)
{
    PARENTHWND = parent;
    // A framed strip whose bands stand side by side.
    m_rebar = new QFrame(parent);
    m_rebar->setObjectName(QStringLiteral("CfcRebar"));
    static_cast<QFrame*>(m_rebar.data())->setFrameShape(QFrame::StyledPanel);
    m_bands = new QHBoxLayout(m_rebar);
    m_bands->setContentsMargins(1, 1, 1, 1);
    m_bands->setSpacing(2);
    // The stretch stays last, so bands pack to the left.
    m_bands->addStretch(1);
    // The parent is watched so the strip follows its resizes.
    if (parent)
        parent->installEventFilter(this);
    return m_rebar;
}

void CFCREBAR::ADDTOOLBAR(CFCTOOLBAR& toolbar)
{
    // Nothing happens before CREATEREBAR, or for a toolbar not yet created.
    if (!m_bands || !toolbar.HWNDTB())
        return;
    long w = 0, h = 0;
    toolbar.GETMAXSIZEITEM(w, h);
    auto* band = new QWidget(m_rebar);
    band->setObjectName(QStringLiteral("CfcRebarBand"));
    auto* row = new QHBoxLayout(band);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(new BandGrip(band));
    // The band takes the toolbar from its former parent.
    toolbar.HWNDTB()->setParent(band);
    // The toolbar is kept at least at its whole size hint, 2 pixels taller.
    toolbar.HWNDTB()->setMinimumSize(int(w), int(h) + 2);
    row->addWidget(toolbar.HWNDTB());
    toolbar.HWNDTB()->show();
    // Before the stretch, so the band follows the others.
    m_bands->insertWidget(m_bands->count() - 1, band);
    band->show();
}

bool CFCREBAR::eventFilter(QObject* watched, QEvent* event)
{
    // The bar spans the top of its window as the window is resized.
    if (watched == PARENTHWND && event->type() == QEvent::Resize && m_rebar && !PARENTHWND->layout()) {
        const QSize size = static_cast<QResizeEvent*>(event)->size();
        m_rebar->setGeometry(0, 0, size.width(), m_rebar->sizeHint().height());
    }
    return QObject::eventFilter(watched, event);
}
