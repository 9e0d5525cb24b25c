/*
 * Maps a cell editor's keys to edit actions and works out the quick date keys' new day. TAKEKEY
 * turns Tab, Enter, Esc and, with upDown set, the arrows into an action, then lets a derived class
 * copy and accept the value inside a CallOut. newDate turns a key into a calculator code and has a
 * calculator with the caller's today give the new day number.
 */
#include "extensions/EditInPlace.h"

#include "runtime/CallOut.h"
#include "runtime/QuickDate.h"
#include "runtime/DateTime.h"

namespace SBRW {

int EDITCLASS::TAKEKEY(int key, Qt::KeyboardModifiers modifiers)
{
    int action = EDIT_NONE;
    switch (key) {
    case Qt::Key_Tab: action = (modifiers & Qt::ShiftModifier) ? EDIT_BACKWARD : EDIT_FORWARD; break;
    case Qt::Key_Backtab: action = EDIT_BACKWARD; break;
    case Qt::Key_Return:
    case Qt::Key_Enter: action = EDIT_COMPLETE; break;
    case Qt::Key_Escape: action = EDIT_CANCEL; break;
    case Qt::Key_Down: action = upDown ? EDIT_NEXTROW : EDIT_NONE; break;
    case Qt::Key_Up: action = upDown ? EDIT_PREVROW : EDIT_NONE; break;
    default: break;
    }
    // Cancel stores nothing, so only the other actions copy the value. TAKEACCEPTED is not asked
    // when copyValue ended the object.
    if (action != EDIT_NONE && action != EDIT_CANCEL) {
        CallOut call(*this);
        bool accepted = false;
        if (!call.survives([&] { copyValue(); }) || !call.survives([&] { accepted = TAKEACCEPTED(); }))
            return EDIT_NONE;
        if (accepted)
            action = EDIT_NONE;
    }
    return action;
}

} // namespace SBRW

namespace SEIP {

std::optional<int> QUICKENDATECLASS::newDate(int key, Qt::KeyboardModifiers modifiers, int day, int today)
{
    // The cell's keys and their codes; the date arithmetic is the window chrome's quick date
    // keys', with today as the caller has it.
    using Calc = MH::QUICKENDATECALCULATORCLASS;
    const bool keypad = modifiers & Qt::KeypadModifier;
    int32_t code = 0;
    switch (key) {
    // + and - count only on the keypad, so typed ones reach the text as usual.
    case Qt::Key_Plus: code = keypad ? Calc::PlusKey : 0; break;
    case Qt::Key_Minus: code = keypad ? Calc::MinusKey : 0; break;
    case Qt::Key_T: code = Calc::TodayKey; break;
    case Qt::Key_M: code = Calc::MonthStartKey; break;
    case Qt::Key_H: code = Calc::MonthEndKey; break;
    case Qt::Key_Y: code = Calc::YearStartKey; break;
    case Qt::Key_R: code = Calc::YearEndKey; break;
    default: break;
    }
    if (!code)
        return std::nullopt;
    // A local subclass answers today() with the caller's day, so CALCNEWDATE counts from it. A
    // result that is no valid date gives none.
    struct OnDay : Calc {
        int32_t day = 0;
        int32_t today() const override { return day; }
    } calc;
    calc.day = today;
    const int32_t n = calc.CALCNEWDATE(day, code);
    return vrt::dateFromDay(n).isValid() ? std::optional<int>(n) : std::nullopt;
}

} // namespace SEIP
