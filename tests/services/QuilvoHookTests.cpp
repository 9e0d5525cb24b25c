/*
 * Checks that the translator's hooks sit between the runtime's message, dialog, halt and stop
 * calls and the handlers below them, so that titles and texts arrive translated exactly once. The
 * fixture replaces each runtime handler with a recorder that appends to `seen`, then lays the
 * translator's hooks on top. Each test calls the runtime and inspects what reached the bottom.
 * Stop tests pass a RecordedStop through setStopActions to capture launches and program ends
 * instead of exiting, and ClickingPresenter drives the real stop window from a zero-delay timer.
 * Hooks are global state, so several tests call vrt::resetHooks before installing.
 */
#include "tests/services/QuilvoFixture.h"

#include "runtime/IniFile.h"
#include "controls/Images.h"
#include "services/StopWindow.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

using namespace quilvotest;

namespace {

// What reached the handlers below the translator.
struct Recorded {
    // `extra` carries the file dialog's filter; the other recorders leave it empty.
    QString kind, title, extra{};
    // Only the message recorder fills this, with the arguments exactly as they arrived below the
    // translator.
    vrt::MessageArgs message{};
    // Only the halt recorder sets this.
    int code = 0;
};

// Fixture whose recorders let a test see the arguments after translation and feed answers back up
// to the caller.
class QuilvoHooks : public TranslatorTest {
protected:
    // The runtime's handlers replaced by recorders, then the translator's hooks on top.
    void installRecordersUnder(QUILVO& t)
    {
        // Returning true reports the dialog as accepted; the colour is left as it was.
        vrt::installHook(vrt::HOOK_COLORDIALOG, vrt::ColorDialogFn([this](const QString& title, QColor&) {
            seen.push_back({QStringLiteral("color"), title});
            return true;
        }));
        vrt::installHook(vrt::HOOK_FILEDIALOG, vrt::FileDialogFn([this](vrt::FileDialogArgs& a) {
            seen.push_back({QStringLiteral("file"), a.title, a.filter});
            // A chosen path is written back so the test can see that results travel up through the
            // translator to the caller's arguments.
            a.file = QStringLiteral("/tmp/chosen.txt");
            return true;
        }));
        vrt::installHook(vrt::HOOK_FONTDIALOG, vrt::FontDialogFn([this](const QString& title, QFont&) {
            seen.push_back({QStringLiteral("font"), title});
            return true;
        }));
        vrt::installHook(vrt::HOOK_PRINTERDIALOG, vrt::PrinterDialogFn([this](const QString& title) {
            seen.push_back({QStringLiteral("printer"), title});
            return true;
        }));
        vrt::installHook(vrt::HOOK_HALT, vrt::HaltFn([this](int code, const QString& text) {
            // The halt text goes into the title slot and the exit code into the last field.
            seen.push_back({QStringLiteral("halt"), text, {}, {}, code});
        }));
        vrt::installHook(vrt::HOOK_MESSAGE, vrt::MessageFn([this](const vrt::MessageArgs& a) {
            seen.push_back({QStringLiteral("message"), a.caption, a.text, a});
            // Stores the type name of the callable held in the message slot at the moment of the
            // call. The stacking test compares it with the second translator's hook to show the
            // slot is not handed back to the runtime while a call runs.
            slotDuringCall = std::get<vrt::MessageFn>(vrt::currentHook(vrt::HOOK_MESSAGE)).target_type().name();
            // NO differs from the caller's default of YES, so the test can tell that the
            // recorder's answer came back unchanged.
            return vrt::BUTTON_NO;
        }));
        // Must come after the recorders so the translator's hooks sit above them; in the reverse
        // order the recorders would replace the hooks and receive untranslated input.
        installTranslatorHooks(t);
    }
    std::vector<Recorded> seen;
    std::string slotDuringCall; // the type of what the message slot held while the recorder ran
};

// A known caption is translated, an empty one becomes "Information", and one without a row is
// kept. Each case runs with and without a prior lookup of the same text, which must not disturb
// the outcome.
TEST_F(QuilvoHooks, MessageKeepsCaptionAndShowsOnlyTheTranslatedText)
{
    struct Case {
        QString caption, expectedCaption;
        bool lookupBefore;
    };
    const Case cases[] = {
        {QStringLiteral("Greška"), QStringLiteral("Error"), false},
        {QStringLiteral("Greška"), QStringLiteral("Error"), true},
        {QString(), QStringLiteral("Information"), false},
        {QString(), QStringLiteral("Information"), true},
        {QStringLiteral("Moj naslov"), QStringLiteral("Moj naslov"), true},
    };
    for (const auto& c : cases) {
        seen.clear();
        // Reset on every round so the new recorders sit directly under a fresh translator, not
        // under the previous round's hooks.
        vrt::resetHooks();
        // Language 2 is the one whose table maps these texts to English in these tests.
        auto t = started(2);
        installRecordersUnder(*t);
        if (c.lookupBefore)
            t->QVSTR(QStringLiteral("Zatvori")); // leaves a record position behind
        const int answer = vrt::message(QStringLiteral("Zatvori"), c.caption, vrt::Icon::Exclamation,
                                        vrt::BUTTON_YES | vrt::BUTTON_NO, vrt::BUTTON_YES);
        EXPECT_EQ(answer, vrt::BUTTON_NO);
        ASSERT_EQ(seen.size(), 1u);
        // Only the text and caption change; the following checks show that the icon, buttons and
        // default pass through untouched.
        EXPECT_EQ(seen[0].message.text, QStringLiteral("Close"));
        EXPECT_EQ(seen[0].message.caption, c.expectedCaption);
        EXPECT_EQ(seen[0].message.icon, vrt::Icon::Exclamation);
        EXPECT_EQ(seen[0].message.buttons, vrt::BUTTON_YES | vrt::BUTTON_NO);
        EXPECT_EQ(seen[0].message.defaultButton, vrt::BUTTON_YES);
    }
}

// Each dialog's title is translated, while the file filter is passed through as given. An empty
// font title is replaced by "Choose a font", and the halt text is translated while its code is
// kept.
TEST_F(QuilvoHooks, DialogTitlesAreTranslatedAndExtensionsAreNot)
{
    auto t = started(2);
    installRecordersUnder(*t);
    QColor colour;
    QFont font;
    // Title, an empty file, the filter and 0, in that order.
    vrt::FileDialogArgs file{QStringLiteral("Otvori"), {}, QStringLiteral("Kontakti|*.vcf"), 0};
    EXPECT_TRUE(vrt::colorDialog(QStringLiteral("Zatvori"), colour));
    EXPECT_TRUE(vrt::fileDialog(file));
    EXPECT_TRUE(vrt::fontDialog(QString(), font));
    EXPECT_TRUE(vrt::printerDialog(QStringLiteral("Otvori")));
    vrt::halt(3, QStringLiteral("Greška"));
    EXPECT_EQ(file.file, QStringLiteral("/tmp/chosen.txt"));
    const std::vector<std::pair<QString, QString>> expected = {
        {QStringLiteral("color"), QStringLiteral("Close")}, {QStringLiteral("file"), QStringLiteral("Open")},
        {QStringLiteral("font"), QStringLiteral("Choose a font")}, {QStringLiteral("printer"), QStringLiteral("Open")},
        {QStringLiteral("halt"), QStringLiteral("Error")}};
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(seen[i].kind, expected[i].first);
        EXPECT_EQ(seen[i].title, expected[i].second) << seen[i].kind.toStdString();
    }
    // The filter reached the recorder untranslated.
    EXPECT_EQ(seen[1].extra, QStringLiteral("Kontakti|*.vcf"));
    EXPECT_EQ(seen[4].code, 3);
}

TEST_F(QuilvoHooks, StackedTranslatorsTranslateOnceAndStayInstalled)
{
    // Each library installs its own translator's hooks over the previous ones.
    auto first = started(2);
    auto second = started(2);
    installRecordersUnder(*first);
    // The second translator only lays its hooks over the first's; no new recorders are added.
    installTranslatorHooks(*second);
    for (int round = 0; round < 2; ++round)
        vrt::message(QStringLiteral("Zatvori")); // "Close" would become "Close twice" if translated again
    ASSERT_EQ(seen.size(), 2u);
    // Other threads stay translated meanwhile: the slot is never handed back to the runtime.
    EXPECT_EQ(slotDuringCall, std::get<vrt::MessageFn>(HOOKMESSAGE(*second)).target_type().name());
    EXPECT_EQ(seen[0].message.text, QStringLiteral("Close"));
    EXPECT_EQ(seen[1].message.text, QStringLiteral("Close"));
    // A translator that is gone leaves working hooks behind.
    second.reset();
    first.reset();
    seen.clear();
    // With both translators gone, the call still reaches the fixture's presenter untranslated and
    // answers OK.
    EXPECT_EQ(vrt::message(QStringLiteral("Zatvori")), vrt::BUTTON_OK);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].text, QStringLiteral("Zatvori"));
}

// Records what a stop starts and how it ends the program.
struct RecordedStop : quilvo::StopActions {
    // Records the program and its arguments as one list and returns `starts`, so a test can make
    // the helper fail to start.
    bool launch(const QString& program, const QStringList& args) override
    {
        launched.push_back(QStringList{program} + args);
        return starts;
    }
    // Records the code instead of ending, so the test process keeps running.
    void endProgram(int code) override { ended.push_back(code); }
    std::vector<QStringList> launched;
    std::vector<int> ended;
    bool starts = true;
};

TEST_F(QuilvoHooks, StopAsksThePresenterAndEndsTheProgramOnClose)
{
    // When the presenter answers true, the program goes on and nothing is ended; when it answers
    // false, the program ends with code 1.
    for (bool goOn : {true, false}) {
        testsupport::presenter().clear();
        RecordedStop stop;
        auto t = started(2);
        t->setStopActions(stop);
        installTranslatorHooks(*t);
        // Scripts the presenter's answer to the next stop call.
        testsupport::presenter().queueStop(goOn);
        vrt::stop(QStringLiteral("Greška"));
        const auto calls = testsupport::presenter().calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].kind, QStringLiteral("stop"));
        EXPECT_EQ(calls[0].text, QStringLiteral("Error"));
        EXPECT_EQ(stop.ended, goOn ? std::vector<int>{} : std::vector<int>{1});
    }
}

// A presenter that really runs the stop window and works it like a user.
class ClickingPresenter : public testsupport::ScriptedPresenter {
public:
    QStringList buttonTexts;
    // The zero-delay timer fires only once run() has the modal window's event loop going, so
    // activeModalWidget finds the window.
    bool stopWindow(const QString&, const std::function<bool()>& run) override
    {
        QTimer::singleShot(0, [this] {
            QWidget* w = QApplication::activeModalWidget();
            // A failing ASSERT here returns only from the lambda, leaving the window open.
            ASSERT_NE(w, nullptr);
            for (const char* name : {"CLOSE", "BOTKLONI", "BPRIJAVI"})
                buttonTexts << w->findChild<QPushButton*>(QLatin1String(name))->text();
            // The line break in this text ends up as a space in the stored report.
            w->findChild<QPlainTextEdit*>(QStringLiteral("PRIJAVATEXT"))->setPlainText(QStringLiteral("a\nb"));
            // Escape is pressed first to show that it leaves the window open, then Report is
            // clicked, then Close ends the loop.
            QTest::keyClick(w, Qt::Key_Escape);
            w->findChild<QPushButton*>(QStringLiteral("BPRIJAVI"))->click();
            w->findChild<QPushButton*>(QStringLiteral("CLOSE"))->click();
        });
        return run();
    }
};

TEST_F(QuilvoHooks, StopWindowReportsThroughIniFilesAndTheHelper)
{
    testsupport::TempFolder server;
    // Pointing Standard.ini's Server entry at a temporary folder lets the test check what the
    // window writes there.
    vrt::IniFile(folder.file(QStringLiteral("Standard.ini"))).put(QStringLiteral("Pellorin"), QStringLiteral("Server"), server.path());
    auto clicking = std::make_shared<ClickingPresenter>();
    vrt::setPresenter(clicking);
    // Puts the scripted presenter back when the test ends, even after a failed assertion.
    const testsupport::OnScopeExit scripted(&testsupport::installScriptedPresenter);
    RecordedStop stop;
    stop.starts = false; // the helper is missing: the program ends all the same
    auto t = started(2);
    t->setStopActions(stop);
    // The CRLF is stored as a single space, as the check on Prijava1 shows.
    t->STOP(QStringLiteral("line1\r\nline2"));

    // Close and Report appear translated, while "Otkloni" has no row and stays as it is.
    EXPECT_EQ(clicking->buttonTexts, (QStringList{QStringLiteral("&Close"), QStringLiteral("Otkloni"), QStringLiteral("Report")}));
    const QString kelpart = folder.file(QStringLiteral("Kelpart"));
    // The report launches the helper with "/R", and closing launches it with "/Kill".
    EXPECT_EQ(stop.launched, (std::vector<QStringList>{{kelpart, QStringLiteral("/R")}, {kelpart, QStringLiteral("/Kill")}}));
    EXPECT_EQ(stop.ended, std::vector<int>{1});
    const vrt::IniFile local(folder.file(QStringLiteral("Global.ini")));
    EXPECT_EQ(local.get(QStringLiteral("Pellorin"), QStringLiteral("Prijava1")), QStringLiteral("line1 line2"));
    EXPECT_EQ(local.get(QStringLiteral("Pellorin"), QStringLiteral("Prijava2")), QStringLiteral("a b"));
    // The server folder's Global.ini receives FilesInit set to 3.
    EXPECT_EQ(vrt::IniFile(server.file(QStringLiteral("Global.ini"))).get(QStringLiteral("Pellorin"), QStringLiteral("FilesInit")),
              QStringLiteral("3"));
}

// The window is built directly, with an empty server entry, so nothing is written to a share.
TEST_F(QuilvoHooks, StopWindowIgnoresClosingKeysAndWritesNoShareWithoutServer)
{
    RecordedStop stop;
    quilvo::StopWindowSetup setup{QStringLiteral("Pad"), QStringLiteral("Pad"), folder.path(), QString()};
    quilvo::StopWindow w(setup, stop);
    w.show();
    // Plain, Shift and Control Escape, and Shift or Alt F4: none of them may close the window.
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
        {Qt::Key_Escape, Qt::NoModifier}, {Qt::Key_Escape, Qt::ShiftModifier}, {Qt::Key_Escape, Qt::ControlModifier},
        {Qt::Key_F4, Qt::ShiftModifier}, {Qt::Key_F4, Qt::AltModifier}};
    for (const auto& [key, modifiers] : keys) {
        QTest::keyClick(&w, key, modifiers);
        EXPECT_TRUE(w.isVisible()) << key;
    }
    w.close();
    // A plain close() is refused as well.
    EXPECT_TRUE(w.isVisible());
    // Repair launches the helper with "/UC" and leaves no Global.ini in the folder.
    w.repair();
    EXPECT_EQ(stop.launched, (std::vector<QStringList>{{folder.file(QStringLiteral("Kelpart")), QStringLiteral("/UC")}}));
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("Global.ini"))));
    // Only closeProgram hides the window and marks close as chosen.
    w.closeProgram();
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(w.closeChosen());
}

// The buttons show the program folder's own images, else the built-in drawings of the same
// names, never the desktop's stock icons.
TEST_F(QuilvoHooks, StopWindowButtonsShowTheProgramsImages)
{
    // Only okxp.ico is placed in the folder's Images directory, so only the BOTKLONI button has a
    // folder image to find.
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("Images")));
    QImage green(16, 16, QImage::Format_ARGB32);
    green.fill(Qt::green);
    // PNG data under an .ico name; the check at the end only looks at its centre pixel.
    ASSERT_TRUE(green.save(folder.file(QStringLiteral("Images/okxp.ico")), "PNG"));
    RecordedStop stop;
    quilvo::StopWindow w({QStringLiteral("Pad"), QStringLiteral("Pad"), folder.path(), QString()}, stop);
    const auto shown = [&](const char* button) {
        auto* b = w.findChild<QPushButton*>(QString::fromLatin1(button));
        // A missing button yields a null image, so the comparison fails instead of crashing.
        return b ? b->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32) : QImage();
    };
    // An empty folder makes imageIcon return the built-in drawing of that name.
    const auto drawing = [](const char* file) {
        return controls::imageIcon(QString(), QString::fromUtf8(file)).pixmap(16, 16).toImage().convertToFormat(
            QImage::Format_ARGB32);
    };
    // Guards against comparing two null images further down.
    ASSERT_FALSE(drawing("~Alert Caution.ico").isNull());
    EXPECT_EQ(shown("CLOSE"), drawing("~ok.ico"));
    EXPECT_EQ(shown("BOTKLONI").pixelColor(8, 8), QColor(Qt::green));
    EXPECT_EQ(shown("BPRIJAVI"), drawing("~Alert Caution.ico"));
}

} // namespace

// Installing twice must not leave the hook forwarding to itself. One presenter call arrives, with
// the text unchanged because it has no translation.
TEST_F(QuilvoHooks, InstallingTwiceDoesNotCallItself)
{
    vrt::resetHooks();
    // Built and initialised directly rather than through started().
    QUILVO t;
    t.INIT();
    installTranslatorHooks(t);
    installTranslatorHooks(t); // a library start-up run again
    EXPECT_EQ(vrt::message(QStringLiteral("jednom"), QStringLiteral("Naslov")), vrt::BUTTON_OK);
    const auto calls = testsupport::presenter().calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, QStringLiteral("jednom"));
}
