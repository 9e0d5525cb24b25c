#pragma once
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <memory>

#include "chrome/WindowParts.h"

namespace controls { class TrayIcon; }
class QSessionManager;

// A window that hides in the desktop's notification area instead of being minimised, comes
// back from there, may go there when the program loses activation, and says whether the
// session may end while it is open. The icon is the program's tray component
// (`controls::TrayIcon`), the same one the frame uses, with its menu "&Restore", "&Close". Each
// extender serves its own window, which it watches: minimised it goes to the tray.
class WINDOWEXTENDERCLASS : public QObject {
    Q_OBJECT
public:
    explicit WINDOWEXTENDERCLASS(QObject* parent = nullptr);
    ~WINDOWEXTENDERCLASS() override;

    // The tray icon to show; without one the desktop's notification area is used when the
    // window first goes there (a desktop without one refuses, and the window stays).
    void setTray(controls::TrayIcon* tray);
    // Icons by resource name ("TRAY_ICO"), asked first; the program's own icons follow.
    void setIcons(std::unique_ptr<IconSource> icons) { m_icons = std::move(icons); }

    void INIT(QWidget* window, bool allowShutdown, bool allowTrayIcon, const QString& iconName,
              const QString& tooltip = {});
    void SETICONNAME(const QString& name);
    void SETTOOLTIP(const QString& text);
    bool ADDTRAYICON();
    void MODIFYTRAYICON();
    void DELETETRAYICON();
    // True when the window went to the tray; a refused icon leaves the window as it was.
    bool SENDTOTRAY();
    void RESTOREFROMTRAY();

    // The window's own events: 513 shown again, 514 close down (the session ends), 547
    // restore, 564 to the tray (restored when the tray refuses).
    void TAKEEVENT(int event);
    // The session asks to end: 1 it may, 0 it may not.
    int QUERYENDSESSION();
    // The session ends: when that is allowed the window is closed (after the call in hand,
    // as the program's own closing would be) and 1 is answered; otherwise 0 and it stays.
    int ENDSESSION();
    // The program lost activation.
    void TAKEDEACTIVATION();

    virtual void TRAYICONMOUSELEFT() {}
    virtual void TRAYICONMOUSERIGHT() {}
    virtual void TRAYICONMOUSELEFT2() {}
    // No desktop reports a right double click; kept for descendants that call it themselves.
    virtual void TRAYICONMOUSERIGHT2() {}
    virtual int PROCESSSHUTDOWN() { return 1; }

    bool GETONTRAY() const { return ONTRAY; }
    bool GETTOTRAYONLOSEFOCUS() const { return TOTRAYONLOSEFOCUS; }
    bool GETALLOWSHUTDOWN() const { return ALLOWSHUTDOWN; }
    bool GETALLOWTRAYICON() const { return ALLOWTRAYICON; }
    void SETTOTRAYONLOSEFOCUS(bool on) { TOTRAYONLOSEFOCUS = on; }
    void SETALLOWSHUTDOWN(bool on);
    void SETALLOWTRAYICON(bool on);

    // A name with a three-letter extension names its resource with "_" for the dot.
    static QString iconResourceName(const QString& name);

    QString ICONNAME;
    QString TOOLTIP;

signals:
    // The session is ending and the window closes down.
    void closingDown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void trayClicked(int code);
    void commitData(QSessionManager& manager);

    QPointer<QWidget> m_window;
    QPointer<controls::TrayIcon> m_tray;
    QIcon m_icon;
    std::unique_ptr<IconSource> m_icons;
    bool ALLOWTRAYICON = false;
    bool TOTRAYONLOSEFOCUS = false;
    bool ALLOWSHUTDOWN = false;
    bool ONTRAY = false;
    bool ONSHUTDOWN = false;
};
