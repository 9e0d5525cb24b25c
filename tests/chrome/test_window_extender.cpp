// A window sent to the tray and back, with a tray icon that can refuse.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QTest>
#include <QSystemTrayIcon>
#include <QWidget>

#include "chrome/GdiClass.h"
#include "chrome/WindowExtender.h"
#include "controls/TrayIcon.h"
#include "tests/support/TestSupport.h"

namespace {

// FakeTray stands in for the tray: add() succeeds only while accepts is true and records that
// result in shown. Clearing accepts therefore makes the tray refuse the icon. The icon and tooltip
// handed over are kept so the test can inspect what the extender passed on.
class FakeTray : public controls::TrayIcon {
public:
    bool accepts = true, shown = false;
    QString tip;
    QIcon icon;
    // Assigning and returning in one expression means a refused add leaves shown false and reports
    // failure.
    bool add() override { return shown = accepts; }
    void setIcon(const QIcon& i) override { icon = i; }
    bool remove() override { shown = false; return true; }
    bool isShown() const override { return shown; }
    void setToolTip(const QString& text) override { tip = text; }
};

// CountingExtender appends the name of each tray click callback to calls in the order it runs. It
// answers PROCESSSHUTDOWN with shutdownAnswer, so a test can choose how a session-end query comes
// out.
class CountingExtender : public WINDOWEXTENDERCLASS {
public:
    QStringList calls;
    // Starts at 1, the value QUERYENDSESSION returns once shutdown is allowed; setting it to 0
    // makes the query refuse.
    int shutdownAnswer = 1;
    void TRAYICONMOUSELEFT() override { calls << "left"; }
    void TRAYICONMOUSERIGHT() override { calls << "right"; }
    void TRAYICONMOUSELEFT2() override { calls << "left2"; }
    int PROCESSSHUTDOWN() override { return shutdownAnswer; }
};

} // namespace

TEST(WindowExtender, SendAndRestore)
{
    QWidget window;
    window.show();
    FakeTray tray;
    CountingExtender ext;
    // With a tray given, SENDTOTRAY drives the fake; the last test shows that a desktop tray icon
    // is made only when no tray is set.
    ext.setTray(&tray);
    ext.INIT(&window, true, true, "Tray.ico", "Velmora");
    // The stored icon name replaces the dot with an underscore, so "Tray.ico" reads back as
    // "Tray_ico".
    EXPECT_EQ(ext.ICONNAME, "Tray_ico");
    // INIT does not pass the tooltip on; the tray only receives it when the window is actually
    // sent there.
    EXPECT_EQ(tray.tip, "");

    EXPECT_TRUE(ext.SENDTOTRAY());
    EXPECT_TRUE(window.isHidden());
    EXPECT_TRUE(tray.shown);
    EXPECT_EQ(tray.tip, "Velmora");
    ext.SETALLOWTRAYICON(false); // not while on the tray
    // The setting still reads true because the change requested while on the tray was dropped
    // rather than stored for later.
    EXPECT_TRUE(ext.GETALLOWTRAYICON());
    // Event code 547, taken while on the tray, shows the window again and removes the icon.
    ext.TAKEEVENT(547);
    EXPECT_FALSE(ext.GETONTRAY());
    EXPECT_FALSE(window.isHidden());
    EXPECT_FALSE(tray.shown);

    // A tray that refuses leaves the window where it is; the request then restores.
    tray.accepts = false;
    // add() now returns false, so SENDTOTRAY reports failure and never hides the window.
    EXPECT_FALSE(ext.SENDTOTRAY());
    EXPECT_FALSE(window.isHidden());
    // Taking event 564 while off the tray leaves the window shown and still off the tray.
    ext.TAKEEVENT(564);
    EXPECT_FALSE(ext.GETONTRAY());
    EXPECT_FALSE(window.isHidden());
}

TEST(WindowExtender, ClicksDeactivationAndShutdown)
{
    QWidget window;
    window.show();
    FakeTray tray;
    CountingExtender ext;
    ext.setTray(&tray);
    // A name with no dot is kept unchanged, and no tooltip argument is given.
    ext.INIT(&window, false, true, "Tray");
    EXPECT_EQ(ext.ICONNAME, "Tray");

    // Not on the tray: a click calls nothing.
    emit tray.rightClicked();
    // Processing queued events first shows that the click was dropped, not merely delayed.
    QCoreApplication::processEvents();
    EXPECT_TRUE(ext.calls.isEmpty());

    // With hiding on loss of focus switched on, TAKEDEACTIVATION sends the window to the tray; the
    // ASSERT stops the test there, because the click checks depend on it.
    ext.SETTOTRAYONLOSEFOCUS(true);
    ext.TAKEDEACTIVATION();
    ASSERT_TRUE(ext.GETONTRAY());
    emit tray.rightClicked();
    emit tray.leftClicked();
    emit tray.doubleClicked();
    // The callbacks are not run inside emit; they are queued and run later, in the order the
    // signals were emitted.
    EXPECT_TRUE(ext.calls.isEmpty()) << "reported after the click in hand";
    EXPECT_TRUE(testsupport::waitFor([&] { return ext.calls.size() == 3; }));
    EXPECT_EQ(ext.calls, (QStringList{"right", "left", "left2"}));

    // Shutdown: refused while not allowed; the answer, once given, holds the setting.
    EXPECT_EQ(ext.QUERYENDSESSION(), 0);
    ext.SETALLOWSHUTDOWN(true);
    EXPECT_EQ(ext.QUERYENDSESSION(), 1);
    ext.SETALLOWSHUTDOWN(false);
    // After a positive answer the setting is held, so the SETALLOWSHUTDOWN(false) just before it
    // had no effect.
    EXPECT_TRUE(ext.GETALLOWSHUTDOWN());
    ext.shutdownAnswer = 0;
    // A refusal from PROCESSSHUTDOWN is passed straight back, and it releases the hold, so the
    // next SETALLOWSHUTDOWN(false) sticks.
    EXPECT_EQ(ext.QUERYENDSESSION(), 0);
    ext.SETALLOWSHUTDOWN(false);
    EXPECT_FALSE(ext.GETALLOWSHUTDOWN());

    // Shown again by the window's own event.
    ext.TAKEEVENT(513);
    EXPECT_FALSE(ext.GETONTRAY());
    EXPECT_FALSE(window.isHidden());
}

TEST(WindowExtender, TheSessionsEndClosesTheWindowOnlyWhenAllowed)
{
    // Each case gives the shutdown setting passed to INIT, whether the window starts on the tray,
    // the expected ENDSESSION result, and whether closingDown should then fire.
    struct Case {
        const char* name;
        bool allowShutdown;
        bool onTray;
        int answer;
        bool closes;
    };
    const Case cases[] = {
        {"allowed: the window closes down", true, false, 1, true},
        {"allowed, on the tray: off the tray and closed", true, true, 1, true},
        {"not allowed: the window stays", false, false, 0, false},
    };
    for (const Case& c : cases) {
        QWidget window;
        window.show();
        FakeTray tray;
        CountingExtender ext;
        ext.setTray(&tray);
        ext.INIT(&window, c.allowShutdown, true, "Tray");
        int closing = 0;
        QObject::connect(&ext, &WINDOWEXTENDERCLASS::closingDown, [&] { ++closing; });
        if (c.onTray) {
            ASSERT_TRUE(ext.SENDTOTRAY()) << c.name;
        }
        EXPECT_EQ(ext.ENDSESSION(), c.answer) << c.name;
        // closingDown is never emitted during ENDSESSION itself; when it comes, it is delivered
        // afterwards through the event loop.
        EXPECT_EQ(closing, 0) << c.name << ": after the call in hand";
        if (c.closes) {
            EXPECT_TRUE(testsupport::waitFor([&] { return closing == 1; })) << c.name;
            // Closing leaves the window hidden, takes it off the tray and removes the icon,
            // including the case that began on the tray.
            EXPECT_FALSE(window.isVisible()) << c.name;
            EXPECT_FALSE(ext.GETONTRAY()) << c.name;
            EXPECT_FALSE(tray.shown) << c.name;
        } else {
            // Queued events are processed so that a close still waiting in the queue would have
            // shown up before the checks.
            QCoreApplication::processEvents();
            EXPECT_EQ(closing, 0) << c.name;
            EXPECT_TRUE(window.isVisible()) << c.name;
        }
    }
}

// The extender watches its window: minimised it goes to the tray, and the icon's own menu
// brings it back or closes it, with nothing forwarded by the caller.
TEST(WindowExtender, MinimisingAndTheIconsOwnMenu)
{
    // ClosingWindow counts closeEvent calls, which shows whether the icon's close choice goes
    // through the window's normal close.
    struct ClosingWindow : QWidget {
        int closes = 0;
        void closeEvent(QCloseEvent* e) override
        {
            ++closes;
            QWidget::closeEvent(e);
        }
    } window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    FakeTray tray;
    CountingExtender ext;
    ext.setTray(&tray);
    ext.INIT(&window, false, true, "Tray");

    window.showMinimized();
    // The extender sees the minimise through the event loop, so the test polls until the window is
    // hidden and the icon is shown.
    EXPECT_TRUE(testsupport::waitFor([&] { return ext.GETONTRAY() && window.isHidden() && tray.shown; }));
    emit tray.restoreChosen();
    EXPECT_TRUE(testsupport::waitFor([&] { return !ext.GETONTRAY() && window.isVisible(); }));
    // Restoring also clears the minimised state, so the window comes back at its normal size.
    EXPECT_FALSE(window.isMinimized());
    EXPECT_FALSE(tray.shown);

    window.showMinimized();
    ASSERT_TRUE(testsupport::waitFor([&] { return ext.GETONTRAY(); }));
    emit tray.closeChosen();
    // Choosing close reaches closeEvent exactly once and also takes the window off the tray.
    EXPECT_TRUE(testsupport::waitFor([&] { return window.closes == 1; }));
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(ext.GETONTRAY());
    EXPECT_FALSE(tray.shown);

    // A tray that refuses the icon leaves the window minimised where it is.
    tray.accepts = false;
    window.showMinimized();
    EXPECT_TRUE(testsupport::waitFor([&] { return window.isMinimized(); }));
    // processEvents gives the extender its chance to react to the minimise before the checks show
    // that it stayed off the tray.
    QCoreApplication::processEvents();
    EXPECT_FALSE(ext.GETONTRAY());
    EXPECT_FALSE(window.isHidden());
}

namespace {

// imageOf renders an icon at 16x16 and converts it to ARGB32, so icons from different sources can
// be compared pixel by pixel.
QImage imageOf(const QIcon& icon) { return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32); }

// OneIcon knows only "Mine_ico", the converted form of "Mine.ico", and returns a red square for
// it. Every other name gets an empty icon, which the test expects to fall through to the program's
// own icons.
class OneIcon : public IconSource {
public:
    QIcon iconOf(const QString& name) override
    {
        if (name != QStringLiteral("Mine_ico"))
            return {};
        QPixmap red(16, 16);
        red.fill(Qt::red);
        return QIcon(red);
    }
};

} // namespace

// The icon comes from the caller's icons, else from the program's own; with no tray of the
// caller's the window goes to the desktop's notification area, when it has one.
TEST(WindowExtender, TheProgramsIconAndTheSystemTrayByDefault)
{
    // The program's own picture for "Save_ico" serves as the reference image for the fallback
    // cases.
    const QImage programs = IconRegistry::loadFromModuleOrProgram({}, QStringLiteral("Save_ico"), 16, 16);
    ASSERT_FALSE(programs.isNull());
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    struct Case {
        const char* name;
        bool ownIcons;
        QImage want; // null: no icon
    };
    // The cases cover: a name found in the caller's icons; a caller source that lacks the name and
    // falls back to the program's icons; no caller source at all; and a name found nowhere, which
    // gives a null icon.
    const Case cases[] = {
        {"Mine.ico", true, red},
        {"Save.ico", true, programs},
        {"Save.ico", false, programs},
        {"Nowhere.ico", false, {}},
    };
    for (const Case& c : cases) {
        QWidget window;
        window.show();
        FakeTray tray;
        CountingExtender ext;
        ext.setTray(&tray);
        if (c.ownIcons)
            ext.setIcons(std::make_unique<OneIcon>());
        ext.INIT(&window, false, true, QString::fromUtf8(c.name));
        ASSERT_TRUE(ext.SENDTOTRAY()) << c.name;
        // The null-ness of the icon must match before any pixels are compared.
        EXPECT_EQ(tray.icon.isNull(), c.want.isNull()) << c.name;
        if (!c.want.isNull()) {
            EXPECT_EQ(imageOf(tray.icon), c.want.convertToFormat(QImage::Format_ARGB32)) << c.name;
        }
    }

    QWidget window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    CountingExtender ext;
    // No tray is set here, so SENDTOTRAY goes through a desktop tray icon that the extender
    // creates as its child.
    ext.INIT(&window, false, true, QStringLiteral("Save.ico"), QStringLiteral("Velmora"));
    const bool desktopTray = QSystemTrayIcon::isSystemTrayAvailable();
    // Sending succeeds, and hides the window, only when the desktop reports a system tray;
    // otherwise the window stays shown.
    EXPECT_EQ(ext.SENDTOTRAY(), desktopTray);
    EXPECT_EQ(window.isHidden(), desktopTray);
    const auto* icon = ext.findChild<QSystemTrayIcon*>();
    // The child icon exists whether or not a desktop tray is available.
    ASSERT_NE(icon, nullptr) << "the desktop's tray icon was asked";
    EXPECT_EQ(imageOf(icon->icon()), programs.convertToFormat(QImage::Format_ARGB32));
    EXPECT_EQ(icon->toolTip(), QStringLiteral("Velmora"));
    // RESTOREFROMTRAY shows the window and hides the desktop icon.
    ext.RESTOREFROMTRAY();
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(icon->isVisible());

    // An icon name found nowhere: the desktop's icon shows no picture, not the program's own.
    QWidget other;
    other.show();
    CountingExtender nowhere;
    nowhere.INIT(&other, false, true, QStringLiteral("Nowhere.ico"));
    EXPECT_EQ(nowhere.SENDTOTRAY(), desktopTray);
    const auto* blank = nowhere.findChild<QSystemTrayIcon*>();
    ASSERT_NE(blank, nullptr);
    // The icon is not null, yet counting pixels with nonzero alpha must give zero, so the picture
    // is fully transparent.
    ASSERT_FALSE(blank->icon().isNull());
    const QImage shown = imageOf(blank->icon());
    int opaque = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            opaque += qAlpha(shown.pixel(x, y)) != 0;
    EXPECT_EQ(opaque, 0);
    nowhere.RESTOREFROMTRAY();
}
