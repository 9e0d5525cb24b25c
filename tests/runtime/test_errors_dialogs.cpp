#include "runtime/DesktopHandlers.h"
#include "runtime/Dialogs.h"
#include "runtime/ErrorClass.h"
#include "runtime/MessageBox.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QUrl>

#include <cstdio>
#include <functional>
#include <memory>
#include <thread>
#include <typeinfo>

#include <unistd.h>

using testsupport::presenter;

class RuntimeDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        vrt::resetHooks();
        presenter().clear();
    }
    void TearDown() override { vrt::resetHooks(); }
};

TEST_F(RuntimeDialogs, ErrorMessagesFillEveryPlaceholder)
{
    vrt::ErrorClass errors;
    errors.addErrors({{900, vrt::LEVEL_PROGRAM, "T %File", "%File|%Key|%ErrorText|%ErrorCode|%Message|%Procedure|%Other"}});
    errors.setFile("EMAIL");
    errors.setKey("EM:MessageIDKey");
    errors.setErrorText("UNIQUE constraint failed", 19);
    errors.setProcedure("W_First");
    errors.throwMessage(900, "msg %File"); // a value holding a placeholder is not expanded again
    ASSERT_EQ(presenter().calls().size(), 1u);
    const auto call = presenter().calls().front();
    EXPECT_EQ(call.caption, "T EMAIL");
    EXPECT_EQ(call.text, "EMAIL\nEM:MessageIDKey\nUNIQUE constraint failed\n19\nmsg %File\nW_First\n%Other");
    EXPECT_EQ(errors.lastId(), 900);
}

TEST_F(RuntimeDialogs, QuestionsAnswerBenignOrCancel)
{
    vrt::ErrorClass errors;
    errors.setFile("IDokumenti");
    errors.setKey("ID:PK");
    errors.setErrorText("busy");
    presenter().queueButton(vrt::BUTTON_NO);
    EXPECT_EQ(errors.throwMessage(vrt::Msg_RetryAutoInc), vrt::LEVEL_CANCEL);
    presenter().queueButton(vrt::BUTTON_YES);
    EXPECT_EQ(errors.throwMessage(vrt::Msg_RetryAutoInc), vrt::LEVEL_BENIGN);
    const auto calls = presenter().calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].caption, "Auto Increment Error");
    EXPECT_EQ(calls[0].text, "Attempts to automatically number this record have failed.\nFile: IDokumenti\nKey: ID:PK\nError: busy.\nTry Again?");
    EXPECT_EQ(calls[0].buttons, vrt::BUTTON_YES | vrt::BUTTON_NO);
}

TEST_F(RuntimeDialogs, ProcedureNotDefinedMessage)
{
    vrt::ErrorClass errors;
    errors.throwMessage(vrt::Msg_ProcedureNotDefined, "S_Nothing");
    ASSERT_EQ(presenter().calls().size(), 1u);
    EXPECT_EQ(presenter().calls()[0].caption, "Procedure not defined");
    EXPECT_EQ(presenter().calls()[0].text, "The Procedure S_Nothing has not been defined.");
}

TEST_F(RuntimeDialogs, HooksReplaceTheBuiltInsAndKeepThePrevious)
{
    QStringList seen;
    vrt::HookProc previous;
    ASSERT_TRUE(vrt::installHook(vrt::HOOK_MESSAGE, vrt::MessageFn([&](const vrt::MessageArgs& a) {
        seen << a.text;
        return vrt::builtin::message(a);
    }), &previous));
    EXPECT_FALSE(std::get<vrt::MessageFn>(previous)); // nothing was there before
    // A procedure of the wrong kind for the slot is refused.
    EXPECT_FALSE(vrt::installHook(vrt::HOOK_STOP, vrt::MessageFn([](const vrt::MessageArgs&) { return 0; })));
    EXPECT_FALSE(vrt::installHook(8, vrt::StopFn([](const QString&) {})));

    EXPECT_EQ(vrt::message("hello", "cap", vrt::Icon::None, vrt::BUTTON_YES | vrt::BUTTON_NO, vrt::BUTTON_NO), vrt::BUTTON_NO);
    EXPECT_EQ(seen, QStringList{"hello"});
    ASSERT_EQ(presenter().calls().size(), 1u); // the built-in still asked the presenter
}

TEST_F(RuntimeDialogs, StopGoesOnOrEndsInOrder)
{
    int halted = -1;
    vrt::installHook(vrt::HOOK_HALT, vrt::HaltFn([&](int code, const QString&) { halted = code; }));
    presenter().queueStop(true);
    vrt::stop("go on please");
    EXPECT_EQ(halted, -1);
    presenter().queueStop(false);
    vrt::stop("end it");
    EXPECT_EQ(halted, 0);
    const auto calls = presenter().calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].kind, "stop");
    EXPECT_EQ(calls[1].text, "end it");
}

TEST_F(RuntimeDialogs, EachDialogReachesItsHook)
{
    QStringList order;
    vrt::installHook(1, vrt::ColorDialogFn([&](const QString&, QColor& c) { order << "color"; c = Qt::red; return true; }));
    vrt::installHook(2, vrt::FileDialogFn([&](vrt::FileDialogArgs& a) { order << "file"; a.file = "/tmp/x"; return true; }));
    vrt::installHook(3, vrt::FontDialogFn([&](const QString&, QFont&) { order << "font"; return true; }));
    vrt::installHook(4, vrt::PrinterDialogFn([&](const QString&) { order << "printer"; return false; }));
    QColor c;
    QFont f;
    vrt::FileDialogArgs fa{"Open", "", "Text|*.txt", 0};
    EXPECT_TRUE(vrt::colorDialog("c", c));
    EXPECT_EQ(c, QColor(Qt::red));
    EXPECT_TRUE(vrt::fileDialog(fa));
    EXPECT_EQ(fa.file, "/tmp/x");
    EXPECT_TRUE(vrt::fontDialog("f", f));
    EXPECT_FALSE(vrt::printerDialog("p"));
    EXPECT_EQ(order, (QStringList{"color", "file", "font", "printer"}));
    EXPECT_TRUE(presenter().calls().empty());
}

namespace {
// What the process writes on its error stream while `run` runs.
QString errorStreamOf(const std::function<void()>& run)
{
    QTemporaryFile file;
    if (!file.open())
        return {};
    std::fflush(stderr);
    const int saved = ::dup(2);
    ::dup2(file.handle(), 2);
    run();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    file.seek(0);
    return QString::fromLocal8Bit(file.readAll());
}
} // namespace

// The program's own presenter where no window can be seen (the offscreen platform of this run,
// a worker thread): the text goes to the error stream and the box answers as if closed,
// instead of blocking for ever on a box nobody sees, or crashing.
TEST_F(RuntimeDialogs, NoBoxWhereNobodyCanSeeIt)
{
    const std::unique_ptr<vrt::Presenter> qt = vrt::makeQtPresenter();
    struct Case {
        int buttons, defaultButton, answer;
    };
    const Case cases[] = {
        {vrt::BUTTON_OK, 0, vrt::BUTTON_OK},
        {vrt::BUTTON_YES | vrt::BUTTON_NO, 0, vrt::BUTTON_NO},
        {vrt::BUTTON_YES | vrt::BUTTON_NO, vrt::BUTTON_YES, vrt::BUTTON_YES},
        {vrt::BUTTON_RETRY | vrt::BUTTON_CANCEL, 0, vrt::BUTTON_CANCEL},
    };
    for (const Case& c : cases) {
        for (bool worker : {false, true}) {
            SCOPED_TRACE(std::to_string(c.buttons) + (worker ? " on a worker thread" : ""));
            int answer = -1;
            const QString said = errorStreamOf([&] {
                auto ask = [&] { answer = qt->message({QStringLiteral("Baza|je zauzeta"), QStringLiteral("Velmora"), vrt::Icon::Hand, c.buttons, c.defaultButton, 0}); };
                if (worker)
                    std::thread(ask).join();
                else
                    ask();
            });
            EXPECT_EQ(answer, c.answer);
            EXPECT_EQ(said, QFileInfo(QCoreApplication::applicationFilePath()).fileName() +
                                QStringLiteral(": Baza\nje zauzeta\n"));
        }
    }
    bool goOn = false;
    const QString said = errorStreamOf([&] { std::thread([&] { goOn = qt->stop(QStringLiteral("Kraj?")); }).join(); });
    EXPECT_TRUE(goOn);
    EXPECT_TRUE(said.endsWith(QStringLiteral(": Kraj?\n"))) << said.toStdString();
    vrt::FileDialogArgs file;
    EXPECT_FALSE(qt->fileDialog(file));
}

// The data layer holds the presenter slot; the widget part, once loaded, makes the Qt
// presenter the one used when no other is set.
TEST_F(RuntimeDialogs, TheWidgetPartsPresenterIsTheDefault)
{
    const testsupport::OnScopeExit scripted(&testsupport::installScriptedPresenter);
    vrt::setPresenter(nullptr);
    const std::unique_ptr<vrt::Presenter> qt = vrt::makeQtPresenter();
    vrt::Presenter& used = vrt::presenter();
    EXPECT_EQ(typeid(used), typeid(*qt));
}

// A question whose every answer is a decision ("Text is changed. Do you want to save it?" with
// Yes and No) stays open under Esc and the title bar's close until a button is pressed, so no
// answer the user never gave drops what they typed; other boxes keep Esc as Cancel, the only
// button, or No.
TEST_F(RuntimeDialogs, EscLeavesAnAnswerRequiredQuestionOpen)
{
    struct Case {
        int buttons, defaultButton, style;
        QMessageBox::StandardButton escape; // NoButton: the box stays open
    };
    const int required = vrt::MESSAGE_ANSWER_REQUIRED;
    const Case cases[] = {
        {vrt::BUTTON_YES | vrt::BUTTON_NO, vrt::BUTTON_YES, required, QMessageBox::NoButton},
        {vrt::BUTTON_YES | vrt::BUTTON_NO, vrt::BUTTON_NO, required, QMessageBox::NoButton},
        {vrt::BUTTON_YES | vrt::BUTTON_NO | vrt::BUTTON_CANCEL, vrt::BUTTON_YES, required, QMessageBox::Cancel},
        {vrt::BUTTON_YES | vrt::BUTTON_NO, vrt::BUTTON_YES, 0, QMessageBox::No},
        {vrt::BUTTON_OK | vrt::BUTTON_CANCEL, 0, 0, QMessageBox::Cancel},
        {vrt::BUTTON_OK, 0, 0, QMessageBox::Ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buttons);
        const auto box = vrt::makeMessageBox({QStringLiteral("Text is changed. Do you want to save it?"), QStringLiteral("Text is changed"),
                                              vrt::Icon::Exclamation, c.buttons, c.defaultButton, c.style});
        box->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(box.get()));
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : box.get(), Qt::Key_Escape);
        if (c.escape == QMessageBox::NoButton) {
            box->close();
            EXPECT_TRUE(box->isVisible());
            EXPECT_EQ(box->clickedButton(), nullptr);
            // A button still answers.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
            EXPECT_FALSE(box->isVisible());
            EXPECT_NE(box->clickedButton(), nullptr);
        } else {
            ASSERT_TRUE(testsupport::waitFor([&] { return !box->isVisible(); }));
            EXPECT_EQ(box->standardButton(box->clickedButton()), c.escape);
        }
    }
}

// A change to a row another program deleted meanwhile is told in one sentence the translator
// can look up, without the table's name or the data layer's words; any other failed change
// still names its file and cause.
TEST_F(RuntimeDialogs, AChangeToARowDeletedMeanwhileIsToldWithoutInternalNames)
{
    struct Case {
        int code;
        QString layerText;
        bool gone;
    } cases[] = {
        {33, "The row of CON_Contacts is no longer there.", true},
        {19, "UNIQUE constraint failed", false},
    };
    for (const Case& c : cases) {
        presenter().clear();
        vrt::ErrorClass errors;
        errors.setFile("CON_Contacts");
        errors.setErrorText(c.layerText, c.code);
        errors.throwMessage(vrt::Msg_PutFailed);
        ASSERT_EQ(presenter().calls().size(), 1u) << c.code;
        const QString shown = presenter().calls().front().text + presenter().calls().front().caption;
        if (c.gone) {
            EXPECT_EQ(presenter().calls().front().text, vrt::recordGoneText());
            EXPECT_FALSE(shown.contains("CON_Contacts"));
            EXPECT_FALSE(shown.contains("no longer there"));
        } else {
            EXPECT_TRUE(shown.contains("CON_Contacts")) << shown.toStdString();
        }
    }
}

// Every line of a message can be read: the box stays within the screen, its label is as tall
// as its wrapped text needs, and what does not fit (many lines, a path longer than the screen
// is wide) is in a scrollable area below it that wraps anywhere. A '|' is a break, or a
// character of a text written as it is (a file's name).
TEST_F(RuntimeDialogs, EveryLineOfAMessageCanBeRead)
{
    QStringList files;
    for (int i = 0; i < 80; ++i)
        files << QStringLiteral("/home/korisnik/Velmora/Podaci/Dokumenti/račun-%1.txt").arg(i);
    const QString longPath = QStringLiteral("/home/korisnik/") + QString(400, QLatin1Char('d')) + QStringLiteral("/kraj.txt");
    const QString sentence = QStringLiteral("Nije moguće pročitati datoteku jer je zaključana ili joj nedostaju dozvole za čitanje. ");
    struct Case {
        const char* what;
        QString text;
        int style;
        QStringList lines; // the lines the user must see
    };
    const Case cases[] = {
        {"short", QStringLiteral("Backup je spremljen."), 0, {QStringLiteral("Backup je spremljen.")}},
        {"bars break", QStringLiteral("Prvi red|Drugi red"), 0, {QStringLiteral("Prvi red"), QStringLiteral("Drugi red")}},
        {"a name with a bar", QStringLiteral("Nije arhivirano:\n/tmp/a|b.txt"), vrt::MESSAGE_TEXT_AS_WRITTEN,
         {QStringLiteral("Nije arhivirano:"), QStringLiteral("/tmp/a|b.txt")}},
        {"lines that wrap", sentence.repeated(12), 0, {sentence.repeated(12)}},
        {"many lines", QStringLiteral("Nije moguće pročitati i nije arhivirano:\n") + files.join(QLatin1Char('\n')), 0,
         QStringList{QStringLiteral("Nije moguće pročitati i nije arhivirano:")} + files},
        {"one long unbroken path", QStringLiteral("Nije arhivirano:\n") + longPath, vrt::MESSAGE_TEXT_AS_WRITTEN,
         {QStringLiteral("Nije arhivirano:"), longPath}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto box = vrt::makeMessageBox({c.text, QStringLiteral("Velmora"), vrt::Icon::Exclamation, vrt::BUTTON_OK, 0, c.style});
        box->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
        QApplication::processEvents();
        const QRect screen = box->screen()->availableGeometry();
        EXPECT_LE(box->frameGeometry().width(), screen.width());
        EXPECT_LE(box->frameGeometry().height(), screen.height());
        const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(box->rect().contains(QRect(label->mapTo(box.get(), QPoint()), label->size())));
        const int needed = label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
        EXPECT_LE(needed, label->height()) << label->text().toStdString();
        if (!label->wordWrap()) {
            EXPECT_LE(label->sizeHint().width(), label->width());
        }
        QString seen = label->text();
        if (const auto* more = box->findChild<QPlainTextEdit*>()) {
            EXPECT_TRUE(more->isVisible());
            EXPECT_TRUE(more->isReadOnly());
            EXPECT_TRUE(box->rect().contains(QRect(more->mapTo(box.get(), QPoint()), more->size())));
            EXPECT_NE(more->wordWrapMode(), QTextOption::NoWrap);
            EXPECT_EQ(more->horizontalScrollBar()->maximum(), 0); // nothing hidden sideways
            seen += QLatin1Char('\n') + more->toPlainText();
        }
        EXPECT_EQ(seen.split(QLatin1Char('\n'), Qt::SkipEmptyParts), c.lines);
        box->close();
    }
}

// A file whose type no program of the desktop takes (a workbook where no spreadsheet program is
// installed) is not handed to the desktop's opener, which would answer that it opened it: the
// caller hears that nothing took it. One the desktop's lists name a program for is taken.
TEST_F(RuntimeDialogs, AFileNoProgramTakesIsNotOpened)
{
    testsupport::TempFolder desktop;
    const QByteArray root = QFile::encodeName(desktop.path());
    testsupport::ScopedEnv dataHome("XDG_DATA_HOME", root + "/data");
    // The system's MIME database stays where it is; its applications folder lists none here.
    testsupport::ScopedEnv dataDirs("XDG_DATA_DIRS", root + "/shared:/usr/share");
    testsupport::ScopedEnv configHome("XDG_CONFIG_HOME", root + "/config");
    testsupport::ScopedEnv configDirs("XDG_CONFIG_DIRS", root + "/xdg");
    desktop.write("Excel/Stanje_1.xlsx", "PK");
    const QString workbook = desktop.file("Excel/Stanje_1.xlsx");
    EXPECT_FALSE(vrt::desktopOpensFile(workbook));
    const std::unique_ptr<vrt::Presenter> qt = vrt::makeQtPresenter();
    EXPECT_FALSE(qt->openUrl(QUrl::fromLocalFile(workbook)));

    // A program for the type, or for a type it is a kind of (a workbook is a zip archive).
    for (const char* type : {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", "application/zip"}) {
        SCOPED_TRACE(type);
        // The system's folders: the user's are the tests' own.
        desktop.write("shared/applications/tablice.desktop", "[Desktop Entry]\nType=Application\nName=Tablice\nExec=true %f\n");
        desktop.write("xdg/mimeapps.list", QByteArray("[Default Applications]\n") + type + "=tablice.desktop\n");
        EXPECT_TRUE(vrt::desktopOpensFile(workbook));
        EXPECT_EQ(vrt::desktopDefaultProgram(QString::fromLatin1(type)), QStringLiteral("tablice.desktop"));
    }
}
