#include "procedures/organiser/window/Heartbeat.h"

namespace organiser {

int Heartbeat::intervalFromCheck(std::optional<long long> check)
{
    if (!check || *check == 0)
        return DefaultInterval;
    if (*check < MinimumInterval)
        return MinimumInterval;
    return *check > 0x7fffffff ? 0x7fffffff : int(*check);
}

void Heartbeat::firstDisplay(std::optional<long long> check)
{
    m_receiveInterval = intervalFromCheck(check);
    m_receiveTicks = m_receiveInterval - MinimumInterval;
    m_readMarkTicks = 0;
    // Counting the mail table reads all of it: with a change stamp the count waits for the
    // first cycle, which takes it as the start's when nothing was written meanwhile.
    m_emailStamp = m_side.emailChangeStamp();
    m_countKnown = !m_emailStamp;
    if (m_countKnown)
        m_emailRowCount = m_side.emailCount();
    m_started = true;
}

void Heartbeat::readMarkCycle()
{
    // A refused mark skips the rest of its cycle only: new mail is noticed at the next one.
    if (m_keptUnread == 0 && !m_markRefused && !m_side.markShownRead()) {
        m_markRefused = true;
        return;
    }
    // The stamp is read before the count: a write between the two moves the next stamp.
    const auto stamp = m_side.emailChangeStamp();
    const bool unchanged = stamp && m_emailStamp && *stamp == *m_emailStamp;
    if (unchanged && m_countKnown)
        return; // nothing written since the last count: the count is the same
    m_emailStamp = stamp;
    const long long count = m_side.emailCount();
    // Before the start's count was taken, a write since the start reloads to be sure.
    const bool changed = m_countKnown ? count != m_emailRowCount : !unchanged;
    m_emailRowCount = count;
    m_countKnown = true;
    if (changed)
        m_side.emailsChanged();
}

void Heartbeat::receiveDue()
{
    m_receiveTicks = 0;
    // One receive at a time: two would write the same mailbox and the same flag.
    if (m_side.readStartFlag() == 1 || m_side.receiveRunning() || m_side.databaseDamaged())
        return;
    if (m_side.startReceive()) {
        m_startFailing = false;
    } else if (!m_startFailing) {
        m_startFailing = true;
        m_side.receiveStartFailed();
    }
}

void Heartbeat::advance(int ticks)
{
    if (!m_started || ticks <= 0)
        return;
    // Counted one event at a time, so a late timer that reports several events at once keeps
    // the same cadence as one that never missed.
    for (int i = 0; i < ticks; ++i) {
        if (++m_readMarkTicks >= ReadMarkCycle) {
            m_readMarkTicks = 0;
            readMarkCycle();
        }
        if (++m_receiveTicks >= m_receiveInterval)
            receiveDue();
    }
    const int flag = m_side.readStartFlag();
    if (flag != 2) {
        m_finishRefused = false;
    } else if (!m_finishRefused) {
        m_side.notifyFrame(1, 2);
        m_finishRefused = !m_side.writeStartFlag(0);
        m_side.normalCursor();
    }
}

} // namespace organiser
