/*
 * Wraps QSystemTrayIcon with a fixed resource icon and a two-entry context menu, turning menu
 * choices and activation reasons into TrayIcon's signals. The icon starts hidden; add shows it
 * only when the desktop has a system tray, and remove hides it.
 */
#include "controls/TrayIcon.h"

#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace controls {

SystemTrayIcon::SystemTrayIcon(QObject* parent) : TrayIcon(parent)
{
    m_icon = new QSystemTrayIcon(QIcon(QStringLiteral(":/velmora/icons/dudes.svg")), this);
    m_icon->setToolTip(QStringLiteral("Right-click to restore"));
    // No parent, since the owner is a QObject and not a widget; the destructor deletes it.
    m_menu = new QMenu();
    connect(m_menu->addAction(QStringLiteral("&Restore")), &QAction::triggered, this,
            &TrayIcon::restoreChosen);
    m_menu->addSeparator();
    connect(m_menu->addAction(QStringLiteral("&Close")), &QAction::triggered, this, &TrayIcon::closeChosen);
    m_icon->setContextMenu(m_menu);
    // Other reasons, such as a middle click, emit nothing.
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        if (r == QSystemTrayIcon::DoubleClick)
            emit doubleClicked();
        else if (r == QSystemTrayIcon::Trigger)
            emit leftClicked();
        else if (r == QSystemTrayIcon::Context)
            emit rightClicked();
    });
}

SystemTrayIcon::~SystemTrayIcon()
{
    delete m_menu;
}

bool SystemTrayIcon::add()
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return false;
    m_icon->show();
    // Reports actual visibility after show, not just that show was called.
    return m_icon->isVisible();
}

bool SystemTrayIcon::remove()
{
    m_icon->hide();
    // Hiding is always reported as success.
    return true;
}

void SystemTrayIcon::setIcon(const QIcon& icon)
{
    // A null icon is replaced by a transparent 16×16 pixmap.
    if (!icon.isNull()) {
        m_icon->setIcon(icon);
        return;
    }
    // No picture: the area shows an empty place rather than the program's own picture, and
    // the icon still needs one to be shown at all.
    QPixmap blank(16, 16);
    blank.fill(Qt::transparent);
    m_icon->setIcon(QIcon(blank));
}

void SystemTrayIcon::setToolTip(const QString& text) { m_icon->setToolTip(text); }

bool SystemTrayIcon::isShown() const
{
    return m_icon->isVisible();
}

} // namespace controls
