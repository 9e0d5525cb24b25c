/*
 * Draws combo boxes, date edits with a calendar popup and spin boxes with theme parts in place of
 * the base style. INIT takes a control only if its kind matches and the extra theme opens; the
 * style hooks then answer only for that control. styleSubControlRect places the arrow or spin
 * buttons and the edit field. styleComplex fills the face, draws the frame through a CallOut that
 * may end this object, then draws the buttons from their state fields. The event filters keep
 * BTNSTATE, UPBTNSTATE and DOWNBTNSTATE in step with the mouse and call REFRESH, so painting and
 * events share those states.
 */
#include "chrome/PxpDropSpin.h"
#include "chrome/PxpRules.h"
#include "runtime/CallOut.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStyleOptionSpinBox>
#include <QStyledItemDelegate>

using namespace pxp;

namespace {

// Copies the enabled, hover and focus bits of a style option's state into the flags that frame
// drawing uses; any other flag keeps its default.
ControlFlags flagsOf(const QStyleOption* option)
{
    ControlFlags flags;
    flags.enabled = option->state & QStyle::State_Enabled;
    flags.hovered = option->state & QStyle::State_MouseOver;
    flags.focused = option->state & QStyle::State_HasFocus;
    return flags;
}

// Lines of a dropped list at a fixed height.
class LineHeightDelegate : public QStyledItemDelegate {
public:
    LineHeightDelegate(int height, QObject* parent) : QStyledItemDelegate(parent), m_height(height) {}
    // Keeps the base delegate's width and replaces only the height, so every line of the dropped
    // list is exactly the given number of pixels tall.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setHeight(m_height);
        return s;
    }

private:
    int m_height;
};

} // namespace

// ---- drop lists ----

bool PXPDROPCLASS::INIT(QWidget* control)
{
    auto* combo = qobject_cast<QComboBox*>(control);
    // Date entries with a calendar are drawn as drop combos.
    auto* date = qobject_cast<QDateTimeEdit*>(control);
    // A date edit without a calendar popup, or any other widget, is refused, and so is any control
    // when the extra combo theme cannot be opened.
    if ((!combo && !(date && date->calendarPopup())) || !openExtraTheme(QStringLiteral("Combobox")))
        return false;
    if (!PXPCONTROLCLASS::INIT(control, QStringLiteral("Edit")))
        return false;
    // ISCOMBO is false only for a combo that cannot be edited, a plain drop list, and date edits
    // count as combos. BTNSTATE starts at 1, which styleComplex keeps until the control is first
    // hovered or disabled.
    ISCOMBO = !combo || combo->isEditable();
    BTNWIDTH = buttonWidth(control->rect());
    BTNSTATE = 1;
    return true;
}

long PXPDROPCLASS::buttonWidth(const QRect& outer) const
{
    // A combo's own button is as wide as the base style makes its arrow.
    long comboButton = outer.height();
    // For combos the width starts from the arrow rect the application's style reports for an
    // editable combo of this size; drop lists start from the height, e.g. 21 for a 21-pixel-high
    // list, before dropButtonWidth settles it with ISEIP.
    if (ISCOMBO && control()) {
        QStyleOptionComboBox opt;
        opt.initFrom(control());
        opt.rect = outer;
        opt.editable = true;
        opt.subControls = QStyle::SC_All;
        comboButton = QApplication::style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxArrow, control()).width();
    }
    return dropButtonWidth(ISCOMBO, comboButton, outer.height(), ISEIP);
}

void PXPDROPCLASS::setDropLineHeight(long height)
{
    auto* combo = qobject_cast<QComboBox*>(control());
    // Heights of zero or less are ignored; the delegate is parented to the combo, which owns it.
    if (combo && height > 0)
        combo->setItemDelegate(new LineHeightDelegate(int(height), combo));
}

QRect PXPDROPCLASS::styleSubControlRect(QStyle::ComplexControl cc, const QStyleOptionComplex* option,
                                        QStyle::SubControl sc, const QWidget* widget) const
{
    if (cc != QStyle::CC_ComboBox || widget != control())
        return {};
    const QRect outer = option->rect;
    const QRect button = dropButtonRect(outer, buttonWidth(outer), !ISCOMBO && !ISFLAT);
    switch (sc) {
    case QStyle::SC_ComboBoxArrow: return button;
    case QStyle::SC_ComboBoxFrame: return outer;
    // The field runs from 3 pixels inside the left edge to 3 pixels short of the button, 1 pixel
    // in from top and bottom: with outer x 0 to 99 and the button starting at 80 it spans x 3 to
    // 77.
    case QStyle::SC_ComboBoxEditField:
        return QRect(QPoint(outer.left() + 3, outer.top() + 1), QPoint(button.left() - 3, outer.bottom() - 1));
    default: return {};
    }
}

bool PXPDROPCLASS::styleComplex(QStyle::ComplexControl cc, const QStyleOptionComplex* option, QPainter* p,
                                const QWidget* widget, const QStyle*)
{
    const auto* opt = qstyleoption_cast<const QStyleOptionComboBox*>(option);
    if (cc != QStyle::CC_ComboBox || !opt || widget != control())
        return false;
    const QRect outer = opt->rect;
    const ControlFlags flags = flagsOf(opt);
    // The face is filled one pixel inside the edge, leaving the outer ring to the frame.
    p->fillRect(outer.adjusted(1, 1, -1, -1), opt->palette.brush(QPalette::Base));
    // The frame is a hook: once the painter went, its style draws nothing more for it.
    if (!CallOut(this).survives([&] { drawFrame(*p, outer, flags); }))
        return true;
    // Disabled gives 4 and hover gives 2; otherwise any state but the initial 1 falls back to 0,
    // so 1 lasts until the control is first hovered or disabled.
    if (!flags.enabled)
        BTNSTATE = 4;
    else if (flags.hovered)
        BTNSTATE = 2;
    else if (BTNSTATE != 1)
        BTNSTATE = 0;
    // With ISEIP the button is as wide as the control is high; otherwise its width is measured
    // again for the rect being painted.
    if (ISEIP)
        BTNWIDTH = outer.height();
    else
        BTNWIDTH = buttonWidth(outer);
    const bool strip = !ISCOMBO && !ISFLAT;
    const QRect button = dropButtonRect(outer, BTNWIDTH, strip);
    // A drop list that is not flat gets a one-pixel white line just left of its button.
    if (strip)
        p->fillRect(QRect(button.left() - 1, button.top(), 1, button.height()), Qt::white);
    drawPart(HTHEME2(), *p, CP_DROPDOWNBUTTON, BTNSTATE, button);
    return true;
}

bool PXPDROPCLASS::eventFilter(QObject* watched, QEvent* event)
{
    auto* combo = qobject_cast<QComboBox*>(control());
    if (combo && watched == combo) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            // A drop list opens and closes by its list's own state, whatever closed it last.
            if (!combo->isEditable() && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                combo->setFocus(Qt::MouseFocusReason);
                if (combo->view() && combo->view()->isVisible())
                    combo->hidePopup();
                else
                    combo->showPopup();
                // Returning true consumes the press, so the combo's own mouse handling never sees
                // it.
                return true;
            }
            break;
        case QEvent::Enter:
        case QEvent::HoverMove:
            // Only entering the hover state repaints, not every hover move.
            if (combo->isEnabled() && BTNSTATE != 2) {
                BTNSTATE = 2;
                REFRESH();
            }
            break;
        case QEvent::Leave:
            // Leaving always repaints, back to the normal state, or to 4 if the control is
            // disabled.
            BTNSTATE = combo->isEnabled() ? 0 : 4;
            REFRESH();
            break;
        default: break;
        }
    }
    return PXPCONTROLCLASS::eventFilter(watched, event);
}

// ---- spin boxes ----

bool PXPSPINCLASS::INIT(QWidget* control)
{
    if (!qobject_cast<QAbstractSpinBox*>(control) || !openExtraTheme(QStringLiteral("Spin")))
        return false;
    // Both button states are reset before the base INIT, so the first paint starts from the normal
    // look.
    UPBTNSTATE = DOWNBTNSTATE = 0;
    return PXPCONTROLCLASS::INIT(control, QStringLiteral("Edit"));
}

QRect PXPSPINCLASS::styleSubControlRect(QStyle::ComplexControl cc, const QStyleOptionComplex* option,
                                        QStyle::SubControl sc, const QWidget* widget) const
{
    if (cc != QStyle::CC_SpinBox || widget != control())
        return {};
    const QRect outer = option->rect;
    const QRect up = spinUpRect(outer);
    switch (sc) {
    case QStyle::SC_SpinBoxUp: return up;
    case QStyle::SC_SpinBoxDown: return spinDownRect(outer);
    case QStyle::SC_SpinBoxFrame: return outer;
    case QStyle::SC_SpinBoxEditField:
        // The field ends 2 pixels short of the spin buttons and is inset 3 pixels from the left, 1
        // from top and bottom.
        return QRect(QPoint(outer.left() + 3, outer.top() + 1), QPoint(up.left() - 2, outer.bottom() - 1));
    default: return {};
    }
}

bool PXPSPINCLASS::styleComplex(QStyle::ComplexControl cc, const QStyleOptionComplex* option, QPainter* p,
                                const QWidget* widget, const QStyle*)
{
    const auto* opt = qstyleoption_cast<const QStyleOptionSpinBox*>(option);
    if (cc != QStyle::CC_SpinBox || !opt || widget != control())
        return false;
    const QRect outer = opt->rect;
    ControlFlags flags = flagsOf(opt);
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(widget))
        flags.readOnly = spin->isReadOnly();
    p->fillRect(outer.adjusted(1, 1, -1, -1), opt->palette.brush(QPalette::Base));
    // The frame is a hook: once the painter went, its style draws nothing more for it.
    if (!CallOut(this).survives([&] { drawFrame(*p, outer, flags); }))
        return true;
    // The button under the mouse is the one the style's hit test found.
    const bool hot = flags.hovered;
    // A button is hot only when the style marked exactly that button active, so at most one of the
    // two is hot at a time.
    UPBTNSTATE = spinButtonState(flags.enabled, hot && opt->activeSubControls == QStyle::SC_SpinBoxUp);
    DOWNBTNSTATE = spinButtonState(flags.enabled, hot && opt->activeSubControls == QStyle::SC_SpinBoxDown);
    drawPart(HTHEMESPIN(), *p, SPNP_UP, UPBTNSTATE, spinUpRect(outer));
    drawPart(HTHEMESPIN(), *p, SPNP_DOWN, DOWNBTNSTATE, spinDownRect(outer));
    return true;
}

bool PXPSPINCLASS::eventFilter(QObject* watched, QEvent* event)
{
    // Only a change of the button under the mouse repaints; nothing runs while it is away.
    if (watched == control() && (event->type() == QEvent::Leave || event->type() == QEvent::HoverLeave)
        && (UPBTNSTATE == 2 || DOWNBTNSTATE == 2))
        REFRESH();
    return PXPCONTROLCLASS::eventFilter(watched, event);
}
