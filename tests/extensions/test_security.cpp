/*
 * Tests the security class: password scrambling, the previous-logon hand-over, the inactivity
 * timeout, view-only windows, run-time security entry points and message texts. Time is controlled
 * by overriding the class's clock and date hooks, and the user lookup is overridden too, so logon
 * and timeout cases are exact. Shown messages are read back from the test presenter, which is
 * cleared before and after each check so it counts only that step's calls.
 */
#include <gtest/gtest.h>

#include "extensions/Security.h"
#include "runtime/DateTime.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QDialog>
#include <QApplication>
#include <QListWidget>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>
#include <QVBoxLayout>

namespace {

TEST(Security, PasswordObfuscationRoundTripsEveryByte)
{
    HBGT::SECURITYCLASS s;
    // A fixed seed makes every run produce the same passwords, so a failure can be repeated.
    QRandomGenerator rng(38);
    // Each key is checked separately, since the scrambled bytes depend on it.
    for (const QString& key : {QString(), QStringLiteral("k"), QStringLiteral("velmora key")}) {
        s.SET_PASSWORDENCRYPT(key);
        for (int i = 0; i < 200; ++i) {
            QByteArray pw;
            // Lengths run from 0 to 50; bounded's upper limit is exclusive.
            const int n = int(rng.bounded(51));
            for (int j = 0; j < n; ++j)
                pw.append(char(32 + rng.bounded(95)));
            const QByteArray once = s.ENCRYPTPASSWORD(pw);
            EXPECT_EQ(once.size(), n);
            // Unscrambling takes the length explicitly because scrambled bytes may be zero, as the
            // case below shows.
            EXPECT_EQ(s.ENCRYPTPASSWORD(once, n), pw);
        }
    }
    // A character equal to the key's gives a zero byte; a blank key gives blanks: neither
    // ends or shortens the result.
    s.SET_PASSWORDENCRYPT("ab");
    const QByteArray coded = s.ENCRYPTPASSWORD("ab b");
    EXPECT_EQ(coded.size(), 4);
    // 'a' scrambled against the key's 'a' yields the zero byte.
    EXPECT_EQ(coded[0], '\0');
    EXPECT_EQ(s.ENCRYPTPASSWORD(coded, 4), "ab b");

    testsupport::presenter().clear();
    // 60 bytes exceed the 50-character limit: the result is cut to 50 and one programmer-error
    // message is shown.
    EXPECT_EQ(s.ENCRYPTPASSWORD(QByteArray(60, 'x')).size(), 50);
    const auto shown = testsupport::presenter().calls("message");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Programmer Error!");
    EXPECT_EQ(shown[0].text, "The Travik_:Password field is too large!|The maximum is 50 characters.");
    testsupport::presenter().clear();
}

// Security on a clock the test sets.
struct Clocked : HBGT::SECURITYCLASS {
    // Both hooks return these fields. now counts hundredths of a second, so two minutes are 12000.
    int now = 0;
    int date = 0;
    int clock() override { return now; }
    int today() override { return date; }
};

struct Users : Clocked {
    // Only user 7 is found, and finding it sets the name to "ana". Any other number returns 1,
    // which the logon check treats as unknown.
    int FETCHUSER(int userNo) override
    {
        if (userNo != 7)
            return 1;
        SET_USERNAME("ana");
        return 0;
    }
};

TEST(Security, PreviousLogonIsTakenOnceWithinTwoMinutes)
{
    testsupport::TempFolder folder;
    Users s;
    // Logon entries go to a temporary folder rather than the real one.
    s.prevLogonFolder = folder.path();
    int& now = s.now;
    int& date = s.date;
    now = 100000;
    date = vrt::dayFromDate(QDate(2026, 5, 4));
    struct Case {
        int user;
        int ageHundredths;
        int daysAgo;
        int accepted;
    };
    // Two minutes is the limit: 119 s is accepted and 121 s is not. Yesterday's entry is refused,
    // user -1 is taken as the backdoor, and the unknown user 9 is refused.
    for (const Case c : {Case{7, 11900, 0, 1}, Case{7, 12100, 0, 0}, Case{7, 100, 1, 0}, Case{-1, 100, 0, 1}, Case{9, 100, 0, 0}}) {
        s.SET_USERNO(c.user);
        const int then = now;
        // The clock is moved back while the entry is written and then restored, so the check sees
        // the entry with the given age.
        now -= c.ageHundredths;
        date -= c.daysAgo;
        ASSERT_TRUE(s.PREPAREPREVIOUSLOGON());
        now = then;
        date += c.daysAgo;
        // The entry file must not be readable by the group or by others.
        EXPECT_EQ(QFile::permissions(s.previousLogonPath()) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
        // The user is cleared so that only the check can set it again.
        s.SET_USERNO(0);
        EXPECT_EQ(s.CHECKPREVIOUSLOGON(), c.accepted) << c.user << " " << c.ageHundredths;
        EXPECT_EQ(s.GET_USERNO(), c.accepted ? c.user : 0);
        if (c.accepted) {
            EXPECT_EQ(s.GET_USERNAME(), c.user == -1 ? "[Backdoor]" : "ana");
        }
        EXPECT_EQ(s.CHECKPREVIOUSLOGON(), 0); // the entries went with the first read
    }
}

TEST(Security, InactivityTimesOutAcrossMidnightAndNotWhileSuspended)
{
    Clocked s;
    int& now = s.now;
    now = 100;
    s.INACTIVITYPERIOD = 30000;
    int timer = 0;
    s.PREPAREACTIVITYFRAME(timer);
    // For a 30000 period the test expects the frame timer to be set to 6000.
    EXPECT_EQ(timer, 6000);
    now = 8000000;
    EXPECT_FALSE(s.TAKEACTIVITYFRAMEEVENT(true)); // nobody logged on, no activity

    s.SET_USERNO(3);
    // From 23:59 to 00:01 must count as 12000 elapsed, not as a negative span.
    now = vrt::timeFromQTime(QTime(23, 59, 0));
    s.TAKEACTIVITYEVENT();
    now = vrt::timeFromQTime(QTime(0, 1, 0));
    EXPECT_FALSE(s.TAKEACTIVITYFRAMEEVENT(true)); // 12000 elapsed
    // One hundredth under the elapsed time, so the period has now run out.
    s.INACTIVITYPERIOD = 11999;
    EXPECT_TRUE(s.TAKEACTIVITYFRAMEEVENT(true));
    EXPECT_TRUE(s.TAKEACTIVITYFRAMEEVENT(true)); // timer events are no activity

    // This resets the idle time to the current clock.
    s.TAKEACTIVITYFRAMEEVENT(false); // any other event is
    // Suspending twice needs two resumes. After the first resume the check is still off, and the
    // 50000 spent suspended is never counted.
    s.SUSPENDACTIVITYCHECK();
    s.SUSPENDACTIVITYCHECK();
    now += 50000;
    EXPECT_FALSE(s.TAKEACTIVITYFRAMEEVENT(true));
    s.RESUMEACTIVITYCHECK();
    EXPECT_FALSE(s.TAKEACTIVITYFRAMEEVENT(true));
    s.RESUMEACTIVITYCHECK(); // the suspended time does not count
    EXPECT_FALSE(s.TAKEACTIVITYFRAMEEVENT(true));
    // 12000 after the final resume exceeds the 11999 period.
    now += 12000;
    EXPECT_TRUE(s.TAKEACTIVITYFRAMEEVENT(true));
}

TEST(Security, ViewModeKeepsOnlyTheCloseButton)
{
    QDialog window;
    auto* entry = new QLineEdit(&window);
    auto* check = new QCheckBox(&window);
    auto* ok = new QPushButton("OK", &window);
    auto* close = new QPushButton("Zatvori", &window);
    auto* l = new QVBoxLayout(&window);
    for (QWidget* w : {static_cast<QWidget*>(entry), static_cast<QWidget*>(check), static_cast<QWidget*>(ok), static_cast<QWidget*>(close)})
        l->addWidget(w);
    ok->setDefault(true);
    int oks = 0, closes = 0;
    QObject::connect(ok, &QPushButton::clicked, [&] { ++oks; });
    QObject::connect(close, &QPushButton::clicked, [&] { ++closes; });
    window.show();
    HBGT::SECURITYCLASS s;
    // Every control but the close button stops taking input. OK is the default button, so the
    // Return key below would press it if it were still enabled.
    s.PREPAREVIEWWINDOW(&window, true, close);
    EXPECT_TRUE(entry->isReadOnly());
    EXPECT_FALSE(check->isEnabled());
    EXPECT_FALSE(ok->isEnabled());
    QTest::mouseClick(ok, Qt::LeftButton);
    entry->setFocus();
    QTest::keyClick(entry, Qt::Key_Return);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_EQ(oks, 0);
    EXPECT_EQ(closes, 1);
}

// In view mode lists and combo boxes show what they hold on the button face and Tab passes
// them by; a combo box's text stays readable while it picks nothing, a drop list is disabled.
TEST(Security, ViewModeListsAndComboBoxesShowWithoutTakingInput)
{
    QDialog window;
    auto* l = new QVBoxLayout(&window);
    auto* entry = new QLineEdit(QStringLiteral("Šime"), &window);
    auto* list = new QListWidget(&window);
    list->addItems({QStringLiteral("Zagreb"), QStringLiteral("Čakovec")});
    auto* combo = new QComboBox(&window);
    combo->setEditable(true);
    combo->addItems({QStringLiteral("Đakovo"), QStringLiteral("Split")});
    auto* drop = new QComboBox(&window);
    drop->addItems({QStringLiteral("Prvi"), QStringLiteral("Drugi")});
    auto* close = new QPushButton(QStringLiteral("Zatvori"), &window);
    for (QWidget* w : std::initializer_list<QWidget*>{entry, list, combo, drop, close})
        l->addWidget(w);
    window.show();
    // The window must be active, or keyboard focus and Tab handling would not work.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    HBGT::SECURITYCLASS s;
    s.PREPAREVIEWWINDOW(&window, true, close);

    // Each view-only control's base colour is set to the window's button face.
    const QColor face = window.palette().color(QPalette::Button);
    for (QWidget* w : std::initializer_list<QWidget*>{entry, list, combo, drop})
        EXPECT_EQ(w->palette().color(QPalette::Base), face) << w->metaObject()->className();
    EXPECT_TRUE(list->isEnabled());
    EXPECT_TRUE(combo->isEnabled());
    EXPECT_TRUE(combo->lineEdit()->isReadOnly());
    EXPECT_FALSE(drop->isEnabled());

    // Tab goes round the window without stopping on what only shows.
    close->setFocus();
    // Close is the only focus stop, so every Tab comes back to it.
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), close);
    }
    // The combo box's list neither opens nor moves to another entry.
    combo->lineEdit()->setFocus();
    QTest::keyClick(combo->lineEdit(), Qt::Key_Down);
    QTest::keyClick(combo->lineEdit(), Qt::Key_F4);
    // The click lands near the right edge, where the combo box's arrow is drawn.
    QTest::mouseClick(combo, Qt::LeftButton, {}, QPoint(combo->width() - 5, combo->height() / 2));
    EXPECT_FALSE(combo->view()->isVisible());
    EXPECT_EQ(combo->currentText(), QStringLiteral("Đakovo"));
}

TEST(Security, RunTimeSecurityByHotKeyOrEvent)
{
    struct Runtime : HBGT::SECURITYCLASS {
        QStringList opened;
        bool admin = false;
        // Access is granted only to an admin and only for the run-time door.
        bool CHECKACCESS(int door, std::optional<bool>, const QString&, std::optional<bool>) override
        {
            return admin && door == RUNTIMEDOOR;
        }
        void UPDATERUNTIME(const QString& name, const QString&, bool, bool) override { opened << name; }
    } s;
    s.RUNTIMEDOOR = 900;
    QPushButton button;
    // Without access the button is hidden; once access is granted, preparing it again shows it.
    s.PREPARERUNTIMEBUTTON(&button);
    EXPECT_TRUE(button.isHidden());
    s.admin = true;
    s.PREPARERUNTIMEBUTTON(&button);
    EXPECT_FALSE(button.isHidden());

    QDialog window;
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    s.RUNTIMEINVOCATION = 1;
    // The hotkey is stored as a single combined key-and-modifier integer.
    s.RUNTIMEHOTKEY = (Qt::CTRL | Qt::SHIFT | Qt::Key_F12).toCombined();
    s.PREPARERUNTIMEWINDOW(&window, "F_Contact", "Kontakt");
    QTest::keyClick(&window, Qt::Key_F12, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(s.opened, QStringList{"F_Contact"});

    QDialog other;
    s.RUNTIMEINVOCATION = 2;
    // Registering a fresh event type keeps it clear of Qt's own event types.
    s.RUNTIMEEVENT = QEvent::registerEventType();
    // With the final argument true, the event on this window shows only the not-available message
    // and opens nothing.
    s.PREPARERUNTIMEWINDOW(&other, "T_Kontakti", "Kontakti", true);
    testsupport::presenter().clear();
    QEvent ask(QEvent::Type(s.RUNTIMEEVENT)); // sent, not posted: the caller keeps it
    QCoreApplication::sendEvent(&other, &ask);
    EXPECT_EQ(testsupport::presenter().takeTexts(), QStringList{"Run-time security is not available for this window!"});
    EXPECT_EQ(s.opened.size(), 1);
}

TEST(Security, Texts)
{
    HBGT::SECURITYCLASS s;
    // The class's text table has 35 entries.
    EXPECT_EQ(HBGT::SECURITYCLASS::texts().size(), 35u);
    EXPECT_EQ(s.TRANSLATE("HBGT::Inactive:Title"), "Inactivity Timeout!");
    // A key without the HBGT prefix comes back unchanged and shows no message.
    EXPECT_EQ(s.TRANSLATE("Other"), "Other");
    testsupport::presenter().clear();
    // An unknown HBGT key also comes back unchanged, but it reports the missing translation once.
    EXPECT_EQ(s.TRANSLATE("HBGT::Nope"), "HBGT::Nope");
    ASSERT_EQ(testsupport::presenter().calls("message").size(), 1u);
    EXPECT_EQ(testsupport::presenter().calls("message")[0].text, "Missing translation for Halmbrookgate message:|HBGT::Nope");
    testsupport::presenter().clear();
    // The network user name is taken from the running system, so it is only checked for being
    // non-empty.
    EXPECT_FALSE(HBGT::SECURITYCLASS::GETNETUSERNAME().isEmpty());
}

} // namespace
