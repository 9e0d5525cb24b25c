/*
 * Drives a record-processing run on a window's timer. RUN counts the records and OPEN sets the
 * bar's range and starts the timer. Each timer event reaching TAKEEVENT calls ASK, which takes up
 * to RECORDSPERCYCLE records through NEXT, VALIDATERECORD and TAKERECORD and then redraws the
 * percentage. Cancel and pause presses also come through TAKEEVENT. Hooks and calls into the
 * controls go through CallOut, and a method returns as soon as a call did not survive, so nothing
 * of an ended manager is touched. The end of the records, or a cancel, calls a TAKE… hook and then
 * CLOSE.
 */
#include "extensions/ProcessManager.h"

#include "runtime/CallOut.h"

#include <utility>

namespace ext {

// exchange clears the pointer before processGone runs, so the controls' code finds this manager
// already detached.
QPROCESSMANAGERCLASS::~QPROCESSMANAGERCLASS()
{
    if (m_controls)
        std::exchange(m_controls, nullptr)->processGone();
}

void QPROCESSMANAGERCLASS::INIT()
{
    PROGRESSPAUSED = false;
    PROGRESSCANCELLED = false;
}

// Only settings still at zero are filled in, so values set earlier survive (RECORDSPERCYCLE 5
// stays 5). Zeros become RECORDSPERCYCLE 1, LOW 1, HIGH 100 and TIMER 10 hundredths.
void QPROCESSMANAGERCLASS::defaults()
{
    if (RECORDSPERCYCLE == 0)
        RECORDSPERCYCLE = 1;
    if (LOW == 0)
        LOW = 1;
    if (HIGH == 0)
        HIGH = 100;
    if (TIMER == 0)
        TIMER = 10;
}

// Unlike RESET, this also zeroes RECORDSTOPROCESS and turns CLOSEWINDOWATEND back on, and it shows
// nothing.
void QPROCESSMANAGERCLASS::SETDEFAULT()
{
    defaults();
    PROGRESSCANCELLED = false;
    RECORDSPROCESSED = 0;
    RECORDSTOPROCESS = 0;
    CLOSEWINDOWATEND = true;
}

// Keeps RECORDSTOPROCESS and redraws, so the window shows 0 % right after the reset.
void QPROCESSMANAGERCLASS::RESET()
{
    defaults();
    PROGRESSCANCELLED = false;
    RECORDSPROCESSED = 0;
    showProgress();
}

void QPROCESSMANAGERCLASS::RUN()
{
    // The count goes through a local and is stored only when both hooks survived, because
    // SETDEFAULT has just zeroed RECORDSTOPROCESS.
    int records = 0;
    if (!CallOut(*this).survives([&] { SETDEFAULT(); }) || !CallOut(*this).survives([&] { records = GETRECORDSTOPROCESS(); }))
        return;
    RECORDSTOPROCESS = records;
    showProgress();
}

void QPROCESSMANAGERCLASS::OPEN()
{
    // The controls are the window's: either call may end it or this manager.
    if (m_controls && CONTROLPROGRESS && !CallOut(*this).survives([&] { m_controls->range(1, 100); }))
        return;
    // The range of 1 to 100 matches GETPORCENTILE's scale. The timer starts only for a run that is
    // neither cancelled nor paused.
    if (m_controls && !PROGRESSCANCELLED && !PROGRESSPAUSED)
        CallOut(*this).survives([&] { m_controls->setTimer(TIMER); });
}

void QPROCESSMANAGERCLASS::SETCONTROLS(const QString& completedText, int progress, int cancel, int text, int pause)
{
    // Each setter may be overridden, and an override may end this manager: the rest is left.
    static_cast<void>(CallOut(*this).survives([&] { SETCONTROLPROGRESS(progress); }) && CallOut(*this).survives([&] { SETCONTROLCANCEL(cancel); })
        && CallOut(*this).survives([&] { SETCONTROLTEXT(text); }) && CallOut(*this).survives([&] { SETCONTROLPAUSE(pause); })
        && CallOut(*this).survives([&] { SETCOMPLETEDTEXT(completedText); }));
}

int QPROCESSMANAGERCLASS::GETPORCENTILE() const
{
    // Nothing to process is 0 %, not a division by zero.
    if (RECORDSTOPROCESS <= 0)
        return 0;
    // Widened to qint64 so that RECORDSPROCESSED * 100 cannot overflow int. For example, 3 of 8
    // gives 300 / 8 = 37, truncated.
    return int(qint64(RECORDSPROCESSED) * 100 / RECORDSTOPROCESS);
}

bool QPROCESSMANAGERCLASS::showProgress()
{
    // Without controls there is nothing to show, and the manager is still alive, so the answer is
    // true.
    if (!m_controls)
        return true;
    int percent = 0;
    if (!CallOut(*this).survives([&] { percent = GETPORCENTILE(); }))
        return false;
    // A window that goes lets go of its controls: they are read afresh after each call.
    if (m_controls && CONTROLPTEXT) {
        QString completed = COMPLETEDTEXT;
        // Trailing blanks are cut: with COMPLETEDTEXT "done   " and 37 %, the text reads "37%
        // done".
        while (completed.endsWith(QLatin1Char(' ')))
            completed.chop(1);
        if (!CallOut(*this).survives([&] { m_controls->text(QString::number(percent) + QStringLiteral("% ") + completed); }))
            return false;
    }
    // m_controls is tested again because the text call may have released it. Missing controls, or
    // no progress control, count as survived.
    return !m_controls || !CONTROLPROGRESS || CallOut(*this).survives([&] { m_controls->progress(percent); });
}

void QPROCESSMANAGERCLASS::endWindow()
{
    // The timer stops first so that no further ticks arrive; the window closes only with
    // CLOSEWINDOWATEND.
    if (m_controls && !CallOut(*this).survives([&] { m_controls->setTimer(0); }))
        return;
    if (m_controls && CLOSEWINDOWATEND)
        CallOut(*this).survives([&] { m_controls->closeWindow(); });
}

void QPROCESSMANAGERCLASS::ASK()
{
    // A cancelled or paused run takes no records, even if a tick still arrives.
    if (PROGRESSCANCELLED || PROGRESSPAUSED)
        return;
    // Each hook may delete this manager (or end its window); nothing of it is touched after.
    for (int i = 0; i < RECORDSPERCYCLE; ++i) {
        bool more = false;
        if (!CallOut(*this).survives([&] { more = NEXT(); }))
            return;
        if (!more) {
            bool eof = false;
            if (!CallOut(*this).survives([&] { eof = GETEOF(); }))
                return;
            // When GETEOF reports the end, no record processed picks TAKENORECORDS and otherwise
            // TAKECOMPLETED. When it does not, TAKECANCELLED is chosen.
            const bool none = RECORDSPROCESSED == 0;
            if (!CallOut(*this).survives([&] { eof ? (none ? TAKENORECORDS() : TAKECOMPLETED()) : TAKECANCELLED(); })
                || !CallOut(*this).survives([&] { CLOSE(); }))
                return;
            // Marks the run as over, so later ticks and presses do nothing.
            PROGRESSCANCELLED = true;
            return;
        }
        // Counted before validation, so a refused record still advances the percentage and the
        // queue's index.
        ++RECORDSPROCESSED;
        int refused = 0;
        // Only a record that VALIDATERECORD answers 0 for reaches TAKERECORD, and a failed redraw
        // ends the cycle.
        if (!CallOut(*this).survives([&] { refused = VALIDATERECORD(); })
            || (refused == 0 && !CallOut(*this).survives([&] { TAKERECORD(); })) || !showProgress())
            return;
    }
}

bool QPROCESSMANAGERCLASS::TAKEEVENT(int event, int control)
{
    // A cancel is taken only when a cancel control is set and the run is not already cancelled.
    // The flag is set before TAKECANCELLED and CLOSE are called.
    if (event == EVENT_ACCEPTED && CONTROLCANCEL && control == CONTROLCANCEL && !PROGRESSCANCELLED) {
        PROGRESSCANCELLED = true;
        if (!CallOut(*this).survives([&] { TAKECANCELLED(); }) || !CallOut(*this).survives([&] { CLOSE(); }))
            return false;
    } else if (event == EVENT_ACCEPTED && CONTROLPAUSE && control == CONTROLPAUSE && !PROGRESSCANCELLED) {
        // The first press pauses the run and stops the timer before TAKEPAUSED. The second press
        // only clears the pause, and the restart below brings the ticks back.
        if (!PROGRESSPAUSED) {
            if (!CallOut(*this).survives([&] { SETPAUSE(true); }))
                return false;
            if (m_controls && !CallOut(*this).survives([&] { m_controls->setTimer(0); })) // no ticks while paused
                return false;
            if (!CallOut(*this).survives([&] { TAKEPAUSED(); }))
                return false;
        } else if (!CallOut(*this).survives([&] { SETPAUSE(false); })) { // a second press goes on
            return false;
        }
    } else if (event == EVENT_TIMER && !PROGRESSCANCELLED && !PROGRESSPAUSED) {
        if (!CallOut(*this).survives([&] { ASK(); }))
            return false;
    }
    // After any event, a stopped timer is started again if the run goes on; this is how a run
    // resumed from pause gets its ticks.
    int running = 1;
    if (m_controls && !CallOut(*this).survives([&] { running = m_controls->timer(); }))
        return false;
    if (m_controls && running == 0 && !PROGRESSCANCELLED && !PROGRESSPAUSED)
        CallOut(*this).survives([&] { m_controls->setTimer(TIMER); });
    return false;
}

} // namespace ext
