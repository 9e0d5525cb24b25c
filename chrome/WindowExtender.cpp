#include "chrome/WindowExtender.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QSessionManager>
#include <QWidget>

#include "chrome/GdiClass.h"
#include "controls/TrayIcon.h"
#include "runtime/CallOut.h"

WINDOWEXTENDERCLASS::WINDOWEXTENDERCLASS(QObject* parent) : QObject(parent)
{
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
            if (s == Qt::ApplicationInactive)
                TAKEDEACTIVATION();
        });
        connect(app, &QGuiApplication::commitDataRequest, this, &WINDOWEXTENDERCLASS::commitData);
    }
}

WINDOWEXTENDERCLASS::~WINDOWEXTENDERCLASS()
{
    if (ONTRAY)
        DELETETRAYICON();
}

void WINDOWEXTENDERCLASS::setTray(controls::TrayIcon* tray)
{
    if (m_tray)
        disconnect(m_tray, nullptr, this, nullptr);
    m_tray = tray;
    if (!tray)
        return;
    // Reported after the click in hand, as a posted notification would be.
    connect(tray, &controls::TrayIcon::leftClicked, this, [this] { trayClicked(1633); }, Qt::QueuedConnection);
    connect(tray, &controls::TrayIcon::rightClicked, this, [this] { trayClicked(1634); }, Qt::QueuedConnection);
    connect(tray, &controls::TrayIcon::doubleClicked, this, [this] { trayClicked(1635); }, Qt::QueuedConnection);
    // The icon's own menu: back from the tray, or close the window (shown first, so that a
    // window that refuses to close is not left hidden with no icon).
    connect(tray, &controls::TrayIcon::restoreChosen, this, [this] { TAKEEVENT(547); }, Qt::QueuedConnection);
    connect(tray, &controls::TrayIcon::closeChosen, this, [this] {
        // Shown again first; that may end this extender, which leaves the window be.
        if (!m_window || !CallOut(this).survives([&] { TAKEEVENT(513); }) || !m_window)
            return;
        m_window->close();
    }, Qt::QueuedConnection);
}

void WINDOWEXTENDERCLASS::INIT(QWidget* window, bool allowShutdown, bool allowTrayIcon, const QString& iconName,
                               const QString& tooltip)
{
    if (m_window) {
        m_window->removeEventFilter(this);
        disconnect(m_window, &QObject::destroyed, this, nullptr);
    }
    m_window = window;
    // Minimising the window sends it to the tray; it closing, or being deleted (from a tray
    // click's handler, say), takes the icon away.
    if (window) {
        window->installEventFilter(this);
        connect(window, &QObject::destroyed, this, [this] {
            if (ONTRAY) {
                ONTRAY = false;
                DELETETRAYICON();
            }
        });
    }
    ALLOWSHUTDOWN = allowShutdown;
    ALLOWTRAYICON = allowTrayIcon;
    TOTRAYONLOSEFOCUS = false;
    const CallOut life(this); // the tray icon changing may end this extender
    SETICONNAME(iconName);
    if (!tooltip.isNull() && life.alive())
        SETTOOLTIP(tooltip);
}

QString WINDOWEXTENDERCLASS::iconResourceName(const QString& name)
{
    QString n = name.left(127);
    if (n.size() >= 4 && n.at(n.size() - 4) == QLatin1Char('.'))
        n[n.size() - 4] = QLatin1Char('_');
    return n;
}

void WINDOWEXTENDERCLASS::SETICONNAME(const QString& name)
{
    ICONNAME = iconResourceName(name);
    m_icon = m_icons && !ICONNAME.isEmpty() ? m_icons->iconOf(ICONNAME) : QIcon();
    if (m_icon.isNull() && !ICONNAME.isEmpty())
        if (const QImage own = IconRegistry::loadFromModuleOrProgram(QString(), ICONNAME, 16, 16); !own.isNull())
            m_icon = QIcon(QPixmap::fromImage(own));
    if (ONTRAY && ALLOWTRAYICON)
        MODIFYTRAYICON();
}

void WINDOWEXTENDERCLASS::SETTOOLTIP(const QString& text)
{
    TOOLTIP = text.left(63);
    if (ONTRAY && ALLOWTRAYICON)
        MODIFYTRAYICON();
}

bool WINDOWEXTENDERCLASS::ADDTRAYICON()
{
    // Without a tray of the caller's, the desktop's own notification area.
    if (!m_tray)
        setTray(new controls::SystemTrayIcon(this));
    // The tray is the caller's component, which may end this extender or go itself: each
    // step is made only while both are there.
    CallOut life(this, m_tray);
    return life.survives([&] { m_tray->setIcon(m_icon); }) && life.survives([&] { m_tray->setToolTip(TOOLTIP); })
        && life.answerOr(false, [&] { return m_tray->add(); });
}

void WINDOWEXTENDERCLASS::MODIFYTRAYICON()
{
    if (!m_tray)
        return;
    CallOut life(this, m_tray);
    if (life.survives([&] { m_tray->setIcon(m_icon); }))
        life.survives([&] { m_tray->setToolTip(TOOLTIP); });
}

void WINDOWEXTENDERCLASS::DELETETRAYICON()
{
    if (m_tray)
        CallOut(this).survives([&] { m_tray->remove(); });
}

bool WINDOWEXTENDERCLASS::SENDTOTRAY()
{
    if (ALLOWTRAYICON && !ONTRAY && m_window) {
        const CallOut life(this);
        const bool added = ADDTRAYICON();
        if (!life.alive())
            return false;
        if (added && !m_window) {
            // The window went while its icon was put up: no icon stays for it.
            DELETETRAYICON();
            return false;
        }
        if (added) {
            m_window->hide();
            ONTRAY = true;
        } else {
            ONTRAY = false;
        }
    }
    return ONTRAY;
}

void WINDOWEXTENDERCLASS::RESTOREFROMTRAY()
{
    if (!ONTRAY)
        return;
    ONTRAY = false;
    const CallOut life(this);
    DELETETRAYICON();
    if (!life.alive() || !m_window)
        return;
    m_window->showNormal();
    m_window->raise();
    m_window->activateWindow();
}

void WINDOWEXTENDERCLASS::TAKEEVENT(int event)
{
    switch (event) {
    case 513:
        if (ONTRAY) {
            const CallOut life(this);
            DELETETRAYICON();
            if (!life.alive())
                return;
            if (m_window) {
                m_window->show();
                m_window->activateWindow();
            }
            ONTRAY = false;
        }
        break;
    case 514: {
        // Closing down: off the tray first, then the window closes as its own close would. The
        // tray or a handler of closingDown may delete this extender: the window closes all the
        // same.
        const QPointer<QWidget> window = m_window;
        const CallOut life(this);
        if (ONTRAY) {
            ONTRAY = false;
            DELETETRAYICON();
        }
        if (life.alive())
            CallOut(this).survives([&] { emit closingDown(); });
        if (window)
            window->close();
        break;
    }
    case 547:
        RESTOREFROMTRAY();
        break;
    case 564: {
        const CallOut life(this);
        if (!SENDTOTRAY() && life.alive())
            QMetaObject::invokeMethod(this, [this] { TAKEEVENT(547); }, Qt::QueuedConnection);
        break;
    }
    default:
        break;
    }
}

bool WINDOWEXTENDERCLASS::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window)
        return false;
    if (event->type() == QEvent::WindowStateChange && m_window->isMinimized() && !ONTRAY) {
        // After the minimise has finished: hiding the window is the last step of going.
        QMetaObject::invokeMethod(this, [this] {
            if (m_window && m_window->isMinimized() && !ONTRAY)
                TAKEEVENT(564);
        }, Qt::QueuedConnection);
    } else if (event->type() == QEvent::Close && ONTRAY) {
        ONTRAY = false;
        DELETETRAYICON();
    }
    return false;
}

void WINDOWEXTENDERCLASS::trayClicked(int code)
{
    // The icon belongs to this extender's window only: clicks while it is not on the tray
    // (an icon left over from elsewhere) do nothing.
    if (!ONTRAY)
        return;
    switch (code) {
    case 1633: TRAYICONMOUSELEFT(); break;
    case 1634: TRAYICONMOUSERIGHT(); break;
    case 1635: TRAYICONMOUSELEFT2(); break;
    default: break;
    }
}

void WINDOWEXTENDERCLASS::TAKEDEACTIVATION()
{
    if (!ONTRAY && TOTRAYONLOSEFOCUS)
        SENDTOTRAY();
}

int WINDOWEXTENDERCLASS::QUERYENDSESSION()
{
    if (!ALLOWSHUTDOWN)
        return 0;
    // The program's answer may delete this extender: nothing here then objects to the end.
    int answer = 0;
    if (!CallOut(this).survives([&] { answer = PROCESSSHUTDOWN(); }))
        return 1;
    ONSHUTDOWN = answer != 0;
    return ONSHUTDOWN ? 1 : 0;
}

int WINDOWEXTENDERCLASS::ENDSESSION()
{
    if (!ALLOWSHUTDOWN)
        return 0;
    QMetaObject::invokeMethod(this, [this] { TAKEEVENT(514); }, Qt::QueuedConnection);
    return 1;
}

void WINDOWEXTENDERCLASS::commitData(QSessionManager& manager)
{
    if (!m_window)
        return;
    // An extender deleted by its shutdown hook has no window to close down.
    int may = 0;
    if (!CallOut(this).survives([&] { may = QUERYENDSESSION(); }))
        return;
    if (may == 0) {
        if (manager.allowsInteraction())
            manager.cancel();
        return;
    }
    // The session goes on to its end: the window closes down.
    ENDSESSION();
}

void WINDOWEXTENDERCLASS::SETALLOWSHUTDOWN(bool on)
{
    if (!ONSHUTDOWN)
        ALLOWSHUTDOWN = on;
}

void WINDOWEXTENDERCLASS::SETALLOWTRAYICON(bool on)
{
    if (!ONTRAY)
        ALLOWTRAYICON = on;
}
