/*
 * Sorts a window's widgets by their Qt class into the painters' type codes, creates one painter
 * for each control it serves, and records painter, control and code in a list that every lookup
 * scans by control address. Records hold the painter through a QPointer, so a deleted painter
 * drops out of the lookups. With the window colour on, the window gets the theme's fill through
 * its palette and, under an application style sheet, through a rule of its own, and the event
 * filter fills it again on a theme change. The functions at the end set up one painter per window
 * with fixed settings, reusing one the window already has.
 */
#include "chrome/WindowPainter.h"
#include "chrome/PxpDropSpin.h"
#include "chrome/PxpListBox.h"
#include "chrome/PxpRadio.h"
#include "chrome/PxpRules.h"
#include "chrome/PxpSheet.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QAbstractSpinBox>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QPalette>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QWidget>

#include <utility>

using namespace pxp;

namespace {

// Parts of a compound control (a drop list's entry and list, a spin box's entry, a calendar's
// table) belong to that control.
bool insideCompound(const QWidget* control)
{
    // Every ancestor is checked, not only the parent, so a widget nested deeper inside a combo or
    // calendar still counts as its part.
    for (const QWidget* w = control->parentWidget(); w; w = w->parentWidget())
        if (qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w)
            || qobject_cast<const QCalendarWidget*>(w))
            return true;
    return false;
}

} // namespace

PXPWINDOWCLASS::PXPWINDOWCLASS(QWidget* window) : QObject(window), m_window(window) {}

long PXPWINDOWCLASS::controlType(const QWidget* control)
{
    // Zero is what ADDCONTROL reads as no painter, so the parts of a compound control are passed
    // over and the compound is painted once, as a whole.
    if (!control || insideCompound(control))
        return 0;
    if (qobject_cast<const QLineEdit*>(control))
        return TYPE_ENTRY;
    // The order of these tests matters. A QDateTimeEdit is a QAbstractSpinBox, so a date entry
    // with a calendar popup must be caught before the spin-box test, and one without a popup falls
    // through to TYPE_SPIN.
    if (const auto* combo = qobject_cast<const QComboBox*>(control))
        return combo->isEditable() ? TYPE_DROPCOMBO : TYPE_DROPLIST;
    // A date entry with a calendar drops its calendar down like a drop list.
    if (const auto* date = qobject_cast<const QDateTimeEdit*>(control); date && date->calendarPopup())
        return TYPE_DROPCOMBO;
    if (qobject_cast<const QAbstractSpinBox*>(control))
        return TYPE_SPIN;
    // A QHeaderView is itself an item view; without this exclusion a table's header would get a
    // list painter of its own next to the table's.
    if (qobject_cast<const QAbstractItemView*>(control) && !qobject_cast<const QHeaderView*>(control))
        return TYPE_LIST;
    if (qobject_cast<const QTabWidget*>(control))
        return TYPE_SHEET;
    if (qobject_cast<const QTextEdit*>(control) || qobject_cast<const QPlainTextEdit*>(control))
        return TYPE_TEXT;
    if (qobject_cast<const QRadioButton*>(control))
        return TYPE_RADIO;
    if (qobject_cast<const QCheckBox*>(control))
        return TYPE_CHECK;
    return 0;
}

// True for every combo, editable or not, and for a date entry with a calendar popup; ADDCONTROL
// passes it with the type to pick the exclusion type and the painter code.
bool PXPWINDOWCLASS::dropsDown(const QWidget* control)
{
    const auto* date = qobject_cast<const QDateTimeEdit*>(control);
    return qobject_cast<const QComboBox*>(control) || (date && date->calendarPopup());
}

void PXPWINDOWCLASS::INIT(PXPGLOBALCLASS& global, bool)
{
    // Stored before the window check because ADDCONTROL refuses every control while this is null,
    // so INIT must run before any control is added by hand.
    m_global = &global;
    if (!m_window)
        return;
    // True when the widget or any ancestor below the window carries kPlacedLater, so a marked
    // container keeps all of its descendants out of this pass.
    const auto placedLater = [this](const QWidget* w) {
        for (; w && w != m_window; w = w->parentWidget())
            if (w->property(kPlacedLater).toBool())
                return true;
        return false;
    };
    // findChildren searches recursively, so controls at any depth are visited; ADDCONTROL itself
    // refuses compound parts, unserved types and controls that already have a painter.
    for (QWidget* control : m_window->findChildren<QWidget*>())
        if (!placedLater(control))
            ADDCONTROL(control);
    // SETWINDOWCOLOR must come before INIT for the fill and the theme-change filter; ADDCONTROL
    // reads the same flag on every call for the white fill.
    if (m_setWindowColor) {
        fillWindow();
        m_window->installEventFilter(this);
    }
}

bool PXPWINDOWCLASS::ADDCONTROL(QWidget* control, bool autoCleanup, bool isEditInPlace)
{
    // A control with a live painter is refused, so a second INIT or a repeated ADDCONTROL never
    // records one control twice.
    if (!m_global || !control || GETCONTROLCLASS(control))
        return false;
    const long type = controlType(control);
    if (!type)
        return false;
    // Entry-like controls without a fill of their own are white on a coloured window, excluded
    // or not.
    if (m_setWindowColor && takesWhiteFill(type) && !control->palette().isBrushSet(QPalette::Active, QPalette::Base)) {
        QPalette palette = control->palette();
        palette.setColor(QPalette::Base, Qt::white);
        control->setPalette(palette);
    }
    const bool drops = dropsDown(control);
    // An excluded type is skipped unless the control was included by name; a control excluded by
    // name is skipped even if it was also included.
    if ((m_excludedTypes.count(effectiveType(type, drops)) && !m_included.count(control)) || m_excluded.count(control))
        return false;
    const long code = painterCode(type, drops);
    PXPCONTROLCLASS* painter = nullptr;
    bool ok = false;
    // Wires the painter to the global and to this window before its INIT is called, and keeps it
    // in `painter` for the common recording below.
    auto prepare = [&](PXPCONTROLCLASS* p) {
        p->PGLOBAL = m_global;
        p->PWINDOW = this;
        p->AUTOCLEANUP = autoCleanup;
        p->ISEIP = isEditInPlace;
        painter = p;
    };
    switch (code) {
    case TYPE_ENTRY: {
        auto* p = new PXPENTRYCLASS(this);
        prepare(p);
        ok = p->INIT(control);
        break;
    }
    case TYPE_DROPLIST:
    case TYPE_DROPCOMBO: {
        auto* p = new PXPDROPCLASS(this);
        prepare(p);
        ok = p->INIT(control);
        // The drop line height is applied only after a successful INIT and only when a default
        // above zero was set.
        if (ok && m_defaultDropLineHeight > 0)
            p->setDropLineHeight(m_defaultDropLineHeight);
        break;
    }
    case TYPE_SPIN: {
        auto* p = new PXPSPINCLASS(this);
        prepare(p);
        ok = p->INIT(control);
        break;
    }
    case TYPE_LIST: {
        auto* p = new PXPLISTBOXCLASS(this);
        prepare(p);
        // The list gets its default line height before INIT, unlike the drop painter, which gets
        // its height afterwards.
        p->NDEFAULTLINEHEIGHT = m_defaultLineHeight;
        ok = p->INIT(control);
        break;
    }
    case TYPE_SHEET: {
        auto* p = new PXPSHEETCLASS(this);
        prepare(p);
        ok = p->INIT(control);
        // A sheet is recorded first and then the radio and check boxes on its pages get painters;
        // a sheet whose INIT failed goes on to the common path below.
        if (ok) {
            ADDCLASS(p, control, code);
            addSheetRadios(p, control);
            return true;
        }
        break;
    }
    default: return false;
    }
    // A painter whose set-up failed (no theme data for its class) is recorded all the same:
    // it draws nothing of its own, and the control is not offered to another painter. It
    // goes with its control, so a later control at the same address is not taken for it.
    if (!ok)
        connect(control, &QObject::destroyed, painter, [painter] { delete painter; });
    // A painter that set up well is recorded too; who disposes of it is settled in ADDCLASS by
    // AUTOCLEANUP.
    ADDCLASS(painter, control, code);
    return ok;
}

void PXPWINDOWCLASS::ADDCLASS(PXPCONTROLCLASS* painter, const QWidget* control, long typeCode)
{
    if (!painter)
        return;
    if (!painter->parent() && !painter->AUTOCLEANUP)
        painter->setParent(this);
    // Records are only appended; lookups return the first record with a live painter for the
    // control.
    m_painters.append({painter, control, typeCode});
}

void PXPWINDOWCLASS::addSheetRadios(PXPSHEETCLASS* sheet, QWidget* control)
{
    auto* tabs = qobject_cast<QTabWidget*>(control);
    // A null `tabs` ends the loop at once, and an empty page slot is skipped.
    for (int i = 0; tabs && i < tabs->count(); ++i) {
        QWidget* page = tabs->widget(i);
        if (!page)
            continue;
        for (QWidget* c : page->findChildren<QWidget*>()) {
            const long type = controlType(c);
            // Radio and check controls get painters only here: ADDCONTROL's switch has no case for
            // them, so outside sheets they stay unpainted.
            if ((type != TYPE_RADIO && type != TYPE_CHECK) || GETCONTROLCLASS(c))
                continue;
            // Radio painters stay with the window painter, which disposes of them.
            auto* radio = new PXPRADIOCLASS(this);
            radio->PGLOBAL = m_global;
            radio->SETSHEET(sheet);
            // A radio painter that fails is deleted at once instead of being recorded, unlike the
            // failed painters of ADDCONTROL.
            if (!radio->INIT(c)) {
                delete radio;
                continue;
            }
            sheet->ADDRADIO(radio);
            // Recorded under the control's own type, radio or check, as GETCONTROLCODE will report
            // it.
            ADDCLASS(radio, c, type);
        }
    }
}

void PXPWINDOWCLASS::REMOVECONTROL(const QWidget* control)
{
    for (qsizetype i = 0; i < m_painters.size(); ++i) {
        if (m_painters[i].painter && control && m_painters[i].control == control) {
            // Only the first live record for the control is removed, and its painter is deleted
            // with it.
            delete m_painters.takeAt(i).painter.data();
            return;
        }
    }
}

PXPCONTROLCLASS* PXPWINDOWCLASS::GETCONTROLCLASS(const QWidget* control) const
{
    for (const Record& r : m_painters)
        if (r.painter && control && r.control == control)
            return r.painter;
    return nullptr;
}

long PXPWINDOWCLASS::GETCONTROLCODE(const QWidget* control) const
{
    for (const Record& r : m_painters)
        if (r.painter && control && r.control == control)
            return r.code;
    return 0;
}

COLORREF PXPWINDOWCLASS::windowColor() const
{
    // Answers -1 before INIT, while there is no global to ask.
    return m_global ? m_global->GETCOLOR(m_colorStyle == 1 ? 11 : 12) : -1;
}

void PXPWINDOWCLASS::SETLISTBOXHOVERING(const QWidget* list, bool on)
{
    // qobject_cast keeps only list painters, so a null `list` reaches every list painter and no
    // other kind.
    for (const Record& r : m_painters)
        if (auto* p = qobject_cast<PXPLISTBOXCLASS*>(r.painter.data()); p && (!list || p->control() == list))
            p->SETHOVERING(on);
}

void PXPWINDOWCLASS::SETLISTBOXLINEHEIGHT(const QWidget* list, long height)
{
    // The height becomes the painter's default and is applied now; a control with no list painter
    // is left as it is.
    if (auto* p = qobject_cast<PXPLISTBOXCLASS*>(GETCONTROLCLASS(list))) {
        p->NDEFAULTLINEHEIGHT = height;
        p->SETLINEHEIGHT(height);
    }
}

bool PXPWINDOWCLASS::SETXPLOREHEADERFEQ(const QWidget* list, QWidget* heading)
{
    auto* p = qobject_cast<PXPLISTBOXCLASS*>(GETCONTROLCLASS(list));
    return p && p->SETXPLOREHEADER(heading);
}

QList<PXPSHEETCLASS*> PXPWINDOWCLASS::sheets(const QWidget* sheet) const
{
    QList<PXPSHEETCLASS*> out;
    for (const Record& r : m_painters)
        if (auto* p = qobject_cast<PXPSHEETCLASS*>(r.painter.data()); p && (!sheet || p->control() == sheet))
            out.append(p);
    return out;
}

void PXPWINDOWCLASS::SETSHEETDRAWBACKGROUND(const QWidget* sheet, bool on)
{
    for (PXPSHEETCLASS* p : sheets(sheet))
        p->SETDRAWBACKGROUND(on);
}

void PXPWINDOWCLASS::SETSHEETWIZARD(const QWidget* sheet, bool on)
{
    // Unlike SETSHEETDRAWBACKGROUND, a null sheet does nothing here instead of reaching every
    // sheet.
    if (sheet)
        for (PXPSHEETCLASS* p : sheets(sheet))
            p->SETWIZARD(on);
}

bool PXPWINDOWCLASS::ISSHEETWIZARD(const QWidget* sheet) const
{
    // A null sheet, or one with no sheet painter, answers false; otherwise the first matching
    // painter decides.
    const QList<PXPSHEETCLASS*> found = sheet ? sheets(sheet) : QList<PXPSHEETCLASS*>();
    return !found.isEmpty() && found.first()->GETISWIZARD();
}

void PXPWINDOWCLASS::SHEETSELECTIONCHANGED(const QWidget* sheet)
{
    if (sheet)
        for (PXPSHEETCLASS* p : sheets(sheet)) {
            // The painter refreshes its state first, and then its tab strip is repainted with it.
            p->REFRESH();
            if (QWidget* strip = p->stripWidget())
                strip->update();
        }
}

void PXPWINDOWCLASS::REFRESHWINDOW(const QWidget* control)
{
    // Repaints the whole top-level window, not only the control.
    if (control)
        if (QWidget* w = control->window())
            w->update();
}

bool PXPWINDOWCLASS::SETAPPFRAMECOLOR()
{
    if (!m_global || !m_window)
        return false;
    // Set before the colouring so that eventFilter repeats this call on every theme change.
    m_setAppFrameColor = true;
    const COLORREF c = m_global->GETCOLOR(m_colorStyle == 1 ? 14 : 13);
    const QColor colour(redOf(c), greenOf(c), blueOf(c));
    // window() is the top-level, so a painter on a child widget still colours the application
    // frame.
    QWidget* frame = m_window->window();
    QWidget* client = frame;
    if (auto* main = qobject_cast<QMainWindow*>(frame); main && main->centralWidget())
        client = main->centralWidget();
    // An MDI area paints its background from its own brush rather than from the palette, so it is
    // set directly.
    if (auto* mdi = qobject_cast<QMdiArea*>(client)) {
        mdi->setBackground(colour);
        return true;
    }
    QPalette palette = client->palette();
    palette.setColor(QPalette::Window, colour);
    client->setPalette(palette);
    // Without auto-fill the palette's Window colour would not be painted behind the client.
    client->setAutoFillBackground(true);
    return true;
}

void PXPWINDOWCLASS::fillWindow()
{
    const COLORREF c = windowColor();
    const QColor colour(redOf(c), greenOf(c), blueOf(c));
    QPalette palette = m_window->palette();
    palette.setColor(QPalette::Window, colour);
    m_window->setPalette(palette);
    m_window->setAutoFillBackground(true);
    // Under the program's skin (a style sheet) the window's own rule outweighs the skin's; a
    // window of a class of its own paints a style sheet's background only when asked to.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()); app && !app->styleSheet().isEmpty()) {
        m_window->setAttribute(Qt::WA_StyledBackground, true);
        m_window->setProperty("pxpWindowFill", true);
        // The selector matches only widgets with the property set, so the window's children keep
        // their own look from the skin.
        m_window->setStyleSheet(QStringLiteral("*[pxpWindowFill=\"true\"] { background: %1; }").arg(colour.name()));
    }
}

bool PXPWINDOWCLASS::eventFilter(QObject* watched, QEvent* event)
{
    // Only theme changes of the window itself refill; the event goes on to the base filter, which
    // does not consume it.
    if (watched == m_window && event->type() == QEvent::ThemeChange) {
        fillWindow();
        if (m_setAppFrameColor)
            SETAPPFRAMECOLOR();
    }
    return QObject::eventFilter(watched, event);
}

namespace pxp {

namespace {
PXPWINDOWCLASS* themeWindow(QWidget* window, bool library, bool excludeSheets, bool noSubclass)
{
    if (!window || !PXPGlobal.ISTHEMEACTIVE())
        return nullptr;
    // A window run again keeps the painter it has.
    if (auto* painter = window->findChild<PXPWINDOWCLASS*>(QString(), Qt::FindDirectChildrenOnly))
        return painter;
    auto* painter = new PXPWINDOWCLASS(window);
    // Exclusions and colour settings must precede INIT, which reads them as it adds each control.
    if (excludeSheets)
        painter->ADDEXCLUDETYPE(TYPE_SHEET);
    if (library) {
        painter->SETCOLORSTYLE(1);
        painter->SETWINDOWCOLOR(true);
    }
    // Lists get line height 11 in all three kinds of window.
    painter->SETLISTBOXDEFAULTLINEHEIGHT(11);
    painter->INIT(PXPGlobal, noSubclass);
    if (library)
        painter->SETSHEETDRAWBACKGROUND(nullptr, false);
    return painter;
}
} // namespace

namespace {
LibraryWindowOpening& libraryWindowOpening()
{
    // A function-local static, created on first use.
    static LibraryWindowOpening opening;
    return opening;
}
} // namespace

LibraryWindowOpening setLibraryWindowOpening(LibraryWindowOpening opening)
{
    // The stored hook is swapped for the new one and the previous one is handed back.
    return std::exchange(libraryWindowOpening(), std::move(opening));
}

PXPWINDOWCLASS* themeLibraryWindow(QWidget* window)
{
    // An empty std::function tests false, so with no hook set nothing runs.
    if (const LibraryWindowOpening& opening = libraryWindowOpening())
        opening();
    // Library windows: sheets excluded, colour style 1 and the window fill. Frame windows exclude
    // sheets and pass noSubclass; mail windows keep their sheets.
    return themeWindow(window, true, true, false);
}
PXPWINDOWCLASS* themeFrameWindow(QWidget* window) { return themeWindow(window, false, true, true); }
PXPWINDOWCLASS* themeMailWindow(QWidget* window) { return themeWindow(window, false, false, false); }

} // namespace pxp
