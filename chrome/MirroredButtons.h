#pragma once
#include <QPointer>
#include <map>
#include <memory>

#include "chrome/WindowParts.h"

class QAbstractButton;
class QObject;

// The window's buttons that tasks mirror: found through the window's ButtonSource, and
// watched by one widget's event filter so that the widget follows their changes.
class MirroredButtons {
public:
    explicit MirroredButtons(QObject* watcher) : m_watcher(watcher) {}
    MirroredButtons(const MirroredButtons&) = delete;
    MirroredButtons& operator=(const MirroredButtons&) = delete;

    void setSource(std::unique_ptr<ButtonSource> source) { m_source = std::move(source); }
    // Null without a source or when no button has that number.
    QAbstractButton* buttonOf(long control) const;

    bool watches(long control) const { return m_watched.count(control) != 0; }
    // False when there is no such button or it is watched already.
    bool watch(long control);
    void unwatch(long control);
    void unwatchAll();
    // Watched buttons by control number; a button that went is null.
    const std::map<long, QPointer<QAbstractButton>>& watched() const { return m_watched; }

    // Clicks the button after the event in hand is done, as a posted event would.
    void clickLater(long control) const;

private:
    QObject* m_watcher;
    std::unique_ptr<ButtonSource> m_source;
    std::map<long, QPointer<QAbstractButton>> m_watched;
};
