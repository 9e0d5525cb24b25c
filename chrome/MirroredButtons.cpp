/*
 * Keeps a map from control numbers to guarded pointers of buttons found through the source. The
 * watcher object is installed as event filter on each listed button and taken off again by unwatch
 * or unwatchAll. clickLater queues the click instead of making it at once.
 */
#include "chrome/MirroredButtons.h"

#include <QAbstractButton>
#include <QMetaObject>

QAbstractButton* MirroredButtons::buttonOf(long control) const
{
    return m_source ? m_source->buttonOf(control) : nullptr;
}

bool MirroredButtons::watch(long control)
{
    QAbstractButton* b = buttonOf(control);
    // A second watch of the same control keeps the first entry and installs no second filter.
    if (!b || watches(control))
        return false;
    m_watched[control] = b;
    b->installEventFilter(m_watcher);
    return true;
}

void MirroredButtons::unwatch(long control)
{
    const auto it = m_watched.find(control);
    if (it == m_watched.end())
        return;
    // The QPointer is null once its button was destroyed; the entry is erased either way.
    if (it->second)
        it->second->removeEventFilter(m_watcher);
    m_watched.erase(it);
}

void MirroredButtons::unwatchAll()
{
    for (const auto& [control, button] : m_watched)
        if (button)
            button->removeEventFilter(m_watcher);
    m_watched.clear();
}

void MirroredButtons::clickLater(long control) const
{
    // A button no longer there (but still listed) is not looked up again.
    const auto it = m_watched.find(control);
    QAbstractButton* b = it != m_watched.end() ? it->second.data() : buttonOf(control);
    if (b)
        QMetaObject::invokeMethod(b, "click", Qt::QueuedConnection);
}
