/*
 * Paints radio buttons and check boxes with the theme's "Button" parts through style hooks that
 * answer only for the painter's own control. Each hook returns false or an empty rectangle to
 * leave the element to the base style. INIT sets BUTTONTYPE, and every hook matches it against the
 * element it is asked for. With ALIGN 1, styleControl draws the box, caption and focus frame
 * itself, in rectangles it takes from styleSubElementRect through a guard. SETDONOTTHEME turns the
 * painting hooks and the rectangle hook off.
 */
#include "chrome/PxpRadio.h"
#include "chrome/PxpRules.h"
#include "chrome/PxpSheet.h"
#include "runtime/CallOut.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QRadioButton>
#include <QStyleOption>

using namespace pxp;

// Refuses anything but a radio button or check box, and any button showing an icon. m_doNotTheme
// is cleared before the base INIT, so a painter initialised again themes once more.
bool PXPRADIOCLASS::INIT(QWidget* control)
{
    auto* button = qobject_cast<QAbstractButton*>(control);
    if (!qobject_cast<QRadioButton*>(control) && !qobject_cast<QCheckBox*>(control))
        return false;
    // Past the check above `button` is never null, since radio buttons and check boxes are both
    // abstract buttons.
    if (!button->icon().isNull())
        return false;
    m_doNotTheme = false;
    if (!PXPCONTROLCLASS::INIT(control, QStringLiteral("Button")))
        return false;
    // BUTTONTYPE picks the theme part drawn and decides which indicator and control elements the
    // hooks below accept.
    BUTTONTYPE = qobject_cast<QCheckBox*>(control) ? BP_CHECKBOX : BP_RADIOBUTTON;
    // The sheet's pane shows through around the box and caption.
    control->setAutoFillBackground(false);
    return true;
}

void PXPRADIOCLASS::SETDONOTTHEME()
{
    // Set before KILL, so every hook declines from here on.
    m_doNotTheme = true;
    KILL();
}

bool PXPRADIOCLASS::stylePrimitive(QStyle::PrimitiveElement element, const QStyleOption* option, QPainter* p,
                                   const QWidget* widget, const QStyle*)
{
    // A radio painter ignores check box elements and the other way round, so each only draws its
    // own kind of box.
    const bool radio = element == QStyle::PE_IndicatorRadioButton && BUTTONTYPE == BP_RADIOBUTTON;
    const bool check = element == QStyle::PE_IndicatorCheckBox && BUTTONTYPE == BP_CHECKBOX;
    if (m_doNotTheme || widget != control() || (!radio && !check))
        return false;
    // State_NoChange counts as checked, so a partly checked box draws as a checked one. For
    // example, enabled, hovered and checked gives radioState 2 + 4 = 6.
    const QStyle::State st = option->state;
    const long state = radioState(st & (QStyle::State_On | QStyle::State_NoChange), st & QStyle::State_Enabled,
                                  st & QStyle::State_Sunken, st & QStyle::State_MouseOver);
    setState(state);
    // The result is drawPart's own: false leaves the indicator to the base style.
    return drawPart(HTHEME(), *p, BUTTONTYPE, state, option->rect);
}

QRect PXPRADIOCLASS::styleSubElementRect(QStyle::SubElement element, const QStyleOption* option,
                                         const QWidget* widget) const
{
    // Only the box-right layout is answered here; an empty rectangle leaves the system's own
    // layout.
    if (ALIGN != 1 || m_doNotTheme || widget != control())
        return {};
    const QRect outer = option->rect;
    switch (element) {
    case QStyle::SE_CheckBoxIndicator:
    case QStyle::SE_RadioButtonIndicator:
        return radioBoxRect(outer, true);
    case QStyle::SE_CheckBoxContents:
    case QStyle::SE_RadioButtonContents:
        return radioCaptionRect(outer, true);
    case QStyle::SE_CheckBoxFocusRect:
    case QStyle::SE_RadioButtonFocusRect: {
        // Around the caption only: from just left of it to its width and 4 more.
        QRect r = radioCaptionRect(outer, true).adjusted(-1, 1, 0, -2);
        const auto* button = qobject_cast<const QAbstractButton*>(widget);
        // Ampersands are removed so mnemonic marks add no width.
        const int captionWidth = button ? option->fontMetrics.horizontalAdvance(QString(button->text()).remove(u'&')) : 0;
        r.setRight(r.left() + captionWidth + 4);
        return r;
    }
    default:
        return {};
    }
}

bool PXPRADIOCLASS::subElementRect(QStyle::SubElement element, const QStyleOption* option, const QWidget* widget,
                                   QRect& rect) const
{
    // The assignment runs inside the guard. The callers stop drawing once it reports false,
    // because the painter or the control is gone by then.
    return CallOut(this, widget).survives([&] { rect = styleSubElementRect(element, option, widget); });
}

bool PXPRADIOCLASS::styleControl(QStyle::ControlElement element, const QStyleOption* option, QPainter* p,
                                 const QWidget* widget, const QStyle* base)
{
    // The system's own layout puts the box on the left: with the box on the right the painter
    // places the box, the caption and the focus frame itself.
    const bool radio = element == QStyle::CE_RadioButton && BUTTONTYPE == BP_RADIOBUTTON;
    const bool check = element == QStyle::CE_CheckBox && BUTTONTYPE == BP_CHECKBOX;
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (ALIGN != 1 || m_doNotTheme || widget != control() || (!radio && !check) || !button)
        return false;
    const QStyle* style = widget->style();
    QStyleOptionButton part = *button;
    // Returning true after a failed guard draws nothing more, and nothing of this painter is
    // touched again.
    if (!subElementRect(radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, option, widget, part.rect))
        return true;
    style->drawPrimitive(radio ? QStyle::PE_IndicatorRadioButton : QStyle::PE_IndicatorCheckBox, &part, p, widget);
    if (!subElementRect(radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, option, widget, part.rect))
        return true;
    base->drawControl(radio ? QStyle::CE_RadioButtonLabel : QStyle::CE_CheckBoxLabel, &part, p, widget);
    if (button->state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        // Only the QStyleOption part is copied: state, rectangle, palette and font metrics. The
        // focus option's own fields keep their defaults.
        focus.QStyleOption::operator=(*button);
        if (!subElementRect(radio ? QStyle::SE_RadioButtonFocusRect : QStyle::SE_CheckBoxFocusRect, option, widget, focus.rect))
            return true;
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, p, widget);
    }
    return true;
}
