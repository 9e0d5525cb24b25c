/*
 * Themes a single widget by installing a proxy style whose drawing and geometry calls first offer
 * the work to a PXPCONTROLCLASS painter. INIT opens a theme for the control through PGLOBAL,
 * installs XpThemeStyle on it, marks it with a property and watches it for theme changes and
 * destruction; adopt extends the same style to further widgets. Each hook call goes through
 * CallOut, and when the call does not survive, the style returns at once without touching the
 * painter again. KILL gives each widget its previous style back, closes every theme it opened and
 * removes the style; it runs when the control is destroyed and from the destructor.
 */
#include "chrome/ControlPainter.h"
#include "runtime/CallOut.h"

#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOption>
#include <QWidget>

namespace pxp {

XpThemeStyle::XpThemeStyle(PXPCONTROLCLASS* painter) : m_painter(painter) {}

// A widget is served only while a painter is set and that painter claims it, as its control or as
// an adopted widget.
bool XpThemeStyle::serves(const QWidget* widget) const { return widget && m_painter && m_painter->serves(widget); }

// The base style draws only when the hook returns false; a hook that drew, or a call out that did
// not survive, leaves nothing more to do.
void XpThemeStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* p,
                                 const QWidget* widget) const
{
    // The painter's hooks may be a caller's own, which may let go of the painter or the control.
    if (serves(widget)) {
        bool drawn = false;
        if (!CallOut(m_painter, widget).survives([&] { drawn = m_painter->stylePrimitive(element, option, p, widget, baseStyle()); })
            || drawn)
            return;
    }
    QProxyStyle::drawPrimitive(element, option, p, widget);
}

void XpThemeStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* p,
                               const QWidget* widget) const
{
    if (serves(widget)) {
        bool drawn = false;
        if (!CallOut(m_painter, widget).survives([&] { drawn = m_painter->styleControl(element, option, p, widget, baseStyle()); })
            || drawn)
            return;
    }
    QProxyStyle::drawControl(element, option, p, widget);
}

void XpThemeStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* p,
                                      const QWidget* widget) const
{
    if (serves(widget)) {
        bool drawn = false;
        if (!CallOut(m_painter, widget).survives([&] { drawn = m_painter->styleComplex(control, option, p, widget, baseStyle()); })
            || drawn)
            return;
    }
    QProxyStyle::drawComplexControl(control, option, p, widget);
}

// An invalid rectangle from the hook defers to the base style's rectangle; a call out that did not
// survive gives an empty rectangle.
QRect XpThemeStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sc,
                                   const QWidget* widget) const
{
    if (serves(widget)) {
        QRect r;
        if (!CallOut(m_painter, widget).survives([&] { r = m_painter->styleSubControlRect(control, option, sc, widget); }))
            return {};
        if (r.isValid())
            return r;
    }
    return QProxyStyle::subControlRect(control, option, sc, widget);
}

QStyle::SubControl XpThemeStyle::hitTestComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                                       const QPoint& pos, const QWidget* widget) const
{
    // Hit tests follow the painter's own geometry.
    if (serves(widget)) {
        // Only the two spin box arrows and the combo box arrow are tested against the painter's
        // rectangles, in that order; any other part, or a point outside them, goes to the base hit
        // test.
        for (SubControl sc : {SC_SpinBoxUp, SC_SpinBoxDown, SC_ComboBoxArrow}) {
            QRect r;
            if (!CallOut(m_painter, widget).survives([&] { r = m_painter->styleSubControlRect(control, option, sc, widget); }))
                return SC_None;
            if (r.isValid() && r.contains(pos))
                return sc;
        }
    }
    return QProxyStyle::hitTestComplexControl(control, option, pos, widget);
}

// Same rule as subControlRect: a valid rectangle overrides, an invalid one defers, and a call out
// that did not survive gives an empty one.
QRect XpThemeStyle::subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const
{
    if (serves(widget)) {
        QRect r;
        if (!CallOut(m_painter, widget).survives([&] { r = m_painter->styleSubElementRect(element, option, widget); }))
            return {};
        if (r.isValid())
            return r;
    }
    return QProxyStyle::subElementRect(element, option, widget);
}

QSize XpThemeStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                     const QWidget* widget) const
{
    // The painter adjusts the size the control's own style gives.
    const QSize own = QProxyStyle::sizeFromContents(type, option, size, widget);
    // An invalid size from the hook keeps the base size, as does a call out that did not survive.
    if (serves(widget)) {
        QSize s;
        if (!CallOut(m_painter, widget).survives([&] { s = m_painter->styleSizeFromContents(type, option, own, widget); }))
            return own;
        if (s.isValid())
            return s;
    }
    return own;
}

} // namespace pxp

using namespace pxp;

namespace {
// Marks a control that has a painter attached, so a second INIT on it is refused, even from
// another painter object.
const char* const kPainterProperty = "PXPControlClassAddr";
}

PXPCONTROLCLASS::PXPCONTROLCLASS(QObject* parent) : QObject(parent) {}

// Called qualified, so this class's KILL runs and the control, the adopted widgets and the themes
// are released before the object goes.
PXPCONTROLCLASS::~PXPCONTROLCLASS() { PXPCONTROLCLASS::KILL(); }

// Fails without a control, without PGLOBAL or its library, with an all-blank class list, when this
// painter already has a control or the control already has a painter, or when no theme opens; a
// failure changes nothing on the control.
bool PXPCONTROLCLASS::INIT(QWidget* control, const QString& classList)
{
    QString list = classList;
    while (list.endsWith(u' '))
        list.chop(1);
    // One painter per control: a second would stack its style on the first one's.
    if (!control || !PGLOBAL || !PGLOBAL->HASLIB() || list.isEmpty() || m_control
        || control->property(kPainterProperty).isValid())
        return false;
    m_theme = PGLOBAL->OPENTHEME(control, list);
    if (!m_theme)
        return false;
    m_classList = list;
    m_control = control;
    m_state = 1;
    UPDATESTATES();
    // Only a style the control set itself is remembered; otherwise this is null, and KILL hands
    // that back to setStyle.
    m_ownStyle = control->testAttribute(Qt::WA_SetStyle) ? control->style() : nullptr;
    // The style lives with the control: a style sheet set on it later wraps this style.
    m_style = new XpThemeStyle(this);
    m_style->setParent(control);
    // Hover is switched on so option states carry State_MouseOver; m_setHover notes whether INIT
    // did it, so KILL switches off only what INIT switched on.
    m_setHover = !control->testAttribute(Qt::WA_Hover);
    control->setAttribute(Qt::WA_Hover);
    control->setStyle(m_style);
    control->setProperty(kPainterProperty, QVariant::fromValue<QObject*>(this));
    control->installEventFilter(this);
    // KILL's disconnect removes this connection, so a painter already killed is not deleted by the
    // control's later destruction.
    connect(control, &QObject::destroyed, this, [this] {
        // The control's own destruction goes on regardless; the painter only lets go.
        if (CallOut(this).survives([&] { KILL(); }) && AUTOCLEANUP)
            deleteLater();
    });
    return true;
}

// An adopted entry whose widget is gone holds null, so a null widget is refused explicitly.
bool PXPCONTROLCLASS::serves(const QWidget* widget) const
{
    if (widget && widget == m_control)
        return true;
    for (const Adopted& a : m_adopted)
        if (a.widget == widget)
            return widget != nullptr;
    return false;
}

// Needs a successful INIT for m_style. A widget already served is left alone, so its remembered
// style is not replaced by ours.
void PXPCONTROLCLASS::adopt(QWidget* widget)
{
    if (!widget || !m_style || serves(widget))
        return;
    m_adopted.append({widget, widget->testAttribute(Qt::WA_SetStyle) ? widget->style() : nullptr});
    widget->setStyle(m_style);
}

// The extra theme is recorded with its class list so RELOADTHEME reopens it and KILL closes it;
// the result is 0 when it does not open.
HTHEME PXPCONTROLCLASS::openExtraTheme(const QString& classList)
{
    if (!PGLOBAL)
        return 0;
    const pxp::HTHEME theme = PGLOBAL->OPENTHEME(m_control, classList);
    if (theme)
        m_extraThemes.append({theme, classList});
    return theme;
}

// True only when a theme handle is given and the library reports THEME_OK.
bool PXPCONTROLCLASS::drawPart(pxp::HTHEME theme, QPainter& painter, long part, long state, const QRect& rect) const
{
    return theme && PGLOBAL && PGLOBAL->DRAWTHEMECONTROL(theme, painter, part, state, rect) == THEME_OK;
}

// Only the control itself is drawn here; adopted widgets get the base style's primitives. A line
// edit's panel is filled with the Base brush 1 pixel inside its rectangle and then framed; its
// frame element is only framed. For line edits the flags come from the style option alone.
bool PXPCONTROLCLASS::stylePrimitive(QStyle::PrimitiveElement element, const QStyleOption* option, QPainter* p,
                                     const QWidget* widget, const QStyle*)
{
    if (widget != m_control)
        return false;
    const bool lineEdit = qobject_cast<const QLineEdit*>(widget);
    if (lineEdit && (element == QStyle::PE_PanelLineEdit || element == QStyle::PE_FrameLineEdit)) {
        if (element == QStyle::PE_PanelLineEdit)
            p->fillRect(option->rect.adjusted(1, 1, -1, -1), option->palette.brush(QPalette::Base));
        ControlFlags flags;
        flags.enabled = option->state & QStyle::State_Enabled;
        flags.readOnly = option->state & QStyle::State_ReadOnly;
        flags.hovered = option->state & QStyle::State_MouseOver;
        flags.focused = option->state & QStyle::State_HasFocus;
        drawFrame(*p, option->rect, flags);
        return true;
    }
    if (!lineEdit && element == QStyle::PE_Frame) {
        // Boxes and lists: the frame of the whole control, scroll bars inside it.
        UPDATESTATES();
        ControlFlags flags = m_flags;
        flags.enabled = option->state & QStyle::State_Enabled;
        flags.hovered = option->state & QStyle::State_MouseOver;
        drawFrame(*p, option->rect, flags);
        return true;
    }
    return false;
}

// A style sheet set after INIT wraps our style, so such a widget still counts as wearing it and
// gets its own style back.
bool PXPCONTROLCLASS::wearsStyle(const QWidget* widget) const
{
    // Ours, or a style sheet's style wrapped round ours.
    return widget->style() == m_style.data() || (widget->testAttribute(Qt::WA_SetStyle) && widget->style()->inherits("QStyleSheetStyle"));
}

// A second call does nothing, since after the first the lists are empty, the control and style are
// null and the theme is 0. Widgets that have since been given another style keep it.
void PXPCONTROLCLASS::KILL()
{
    for (const Adopted& a : std::as_const(m_adopted))
        if (QWidget* w = a.widget.data(); w && wearsStyle(w)) {
            w->setStyle(a.ownStyle);
            w->update();
        }
    m_adopted.clear();
    for (const ExtraTheme& extra : std::as_const(m_extraThemes))
        if (PGLOBAL)
            PGLOBAL->CLOSETHEME(extra.theme);
    m_extraThemes.clear();
    if (QWidget* control = m_control.data()) {
        control->removeEventFilter(this);
        // Every connection from the control to this object goes, including the destroyed handler.
        disconnect(control, nullptr, this, nullptr);
        control->setProperty(kPainterProperty, QVariant());
        if (wearsStyle(control))
            control->setStyle(m_ownStyle);
        if (m_setHover)
            control->setAttribute(Qt::WA_Hover, false);
        control->update();
    }
    m_control = nullptr;
    if (m_theme && PGLOBAL)
        PGLOBAL->CLOSETHEME(m_theme);
    m_theme = 0;
    // Deleted with deleteLater, so a call still running in the style when KILL happens finishes on
    // a live object.
    if (m_style)
        m_style->deleteLater();
    m_style = nullptr;
}

// Reads enabled, read-only (from the three text editors, false for any other control), hover and
// focus from the control; returns false and changes nothing without a control.
bool PXPCONTROLCLASS::UPDATESTATES()
{
    QWidget* control = m_control.data();
    if (!control)
        return false;
    m_flags.enabled = control->isEnabled();
    if (const auto* edit = qobject_cast<const QLineEdit*>(control))
        m_flags.readOnly = edit->isReadOnly();
    else if (const auto* text = qobject_cast<const QTextEdit*>(control))
        m_flags.readOnly = text->isReadOnly();
    else if (const auto* plain = qobject_cast<const QPlainTextEdit*>(control))
        m_flags.readOnly = plain->isReadOnly();
    else
        m_flags.readOnly = false;
    m_flags.hovered = control->underMouse();
    m_flags.focused = control->hasFocus();
    return true;
}

void PXPCONTROLCLASS::REFRESH()
{
    if (m_control)
        m_control->update();
}

// Each theme is closed and reopened with the class list it was opened with; a reopen that fails
// leaves 0 in its place, which drawPart then refuses.
void PXPCONTROLCLASS::RELOADTHEME()
{
    if (!m_control || !PGLOBAL)
        return;
    if (m_theme)
        PGLOBAL->CLOSETHEME(m_theme);
    m_theme = PGLOBAL->OPENTHEME(m_control, m_classList);
    for (ExtraTheme& extra : m_extraThemes) {
        PGLOBAL->CLOSETHEME(extra.theme);
        extra.theme = PGLOBAL->OPENTHEME(m_control, extra.classList);
    }
    REFRESH();
}

// The state is computed and stored even when nothing can be drawn, so m_state always follows the
// last flags given.
void PXPCONTROLCLASS::drawFrame(QPainter& painter, const QRect& rect, const ControlFlags& flags)
{
    m_flags = flags;
    long state = 0;
    if (!CallOut(this).survives([&] { state = stateFor(flags); }))
        return;
    m_state = state;
    if (!m_theme || !PGLOBAL || rect.width() < 2 || rect.height() < 2)
        return;
    long part = 0;
    if (!CallOut(this).survives([&] { part = framePart(); }))
        return;
    // Clipping to the ring between rect and rect inset by 1 keeps the theme to a 1-pixel border:
    // for a 100-by-20 rect, the inner 98-by-18 area, such as the panel fill, is left as drawn.
    painter.save();
    painter.setClipRegion(QRegion(rect).subtracted(QRegion(rect.adjusted(1, 1, -1, -1))),
                          Qt::IntersectClip);
    PGLOBAL->DRAWTHEMECONTROL(m_theme, painter, part, m_state, rect);
    painter.restore();
}

// Only a theme change on the control is acted on, and no event is ever consumed; if reloading
// ended the painter, the base filter is not called.
bool PXPCONTROLCLASS::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_control && event->type() == QEvent::ThemeChange && !CallOut(this).survives([&] { RELOADTHEME(); }))
        return false;
    return QObject::eventFilter(watched, event);
}

// ISTEXT is set before INIT is tried, so it reflects the control even when INIT fails.
bool PXPBOXCLASS::INIT(QWidget* control)
{
    ISTEXT = qobject_cast<QTextEdit*>(control) || qobject_cast<QPlainTextEdit*>(control);
    return PXPCONTROLCLASS::INIT(control, QStringLiteral("Edit"));
}
