// Where the keys go while modal windows open through runModal, as the program runs them: a
// form that opens a picker at once, a form opened by two quick clicks, a message box over a
// form that is still opening, letters typed while a form opens. The test plays the window
// system: keys go to the window that has the keyboard, a click on a window that does not have
// it hands it the keyboard first (as X11 does), and a window may get the keyboard late.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include "runtime/Dialogs.h"
#include "runtime/FileDialog.h"
#include "runtime/MessageBox.h"
#include "runtime/Process.h"
#include "runtime/WindowManager.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowSystemUser.h"

namespace {

constexpr int kRuns = 20;
using testsupport::User;
using testsupport::clickAsTheWindowSystem;

struct Form {
    QDialog dialog;
    QLineEdit* edit = new QLineEdit(&dialog);
    QPushButton* lookup = new QPushButton(QStringLiteral("v"), &dialog);
    explicit Form(QWidget* parent, const QString& name) : dialog(parent)
    {
        dialog.setObjectName(name);
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(edit);
        layout->addWidget(lookup);
        edit->setFocus();
    }
};

bool shown(const QString& name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible())
            return true;
    return false;
}

class ModalKeyboard : public ::testing::Test {
protected:
    void SetUp() override
    {
        main.setObjectName(QStringLiteral("main"));
        auto* layout = new QVBoxLayout(&main);
        layout->addWidget(unos);
        main.show();
        main.activateWindow();
        mainHasTheKeyboard();
    }
    // Also once each form has closed: the keyboard comes back to the window below.
    void mainHasTheKeyboard()
    {
        ASSERT_TRUE(testsupport::waitFor([&] { return QGuiApplication::focusWindow() == main.windowHandle(); }));
    }
    testsupport::ScopedDialogRunner real{{}}; // runModal as the program runs it
    QWidget main;
    QPushButton* unos = new QPushButton(QStringLiteral("Unos"), &main);
};

} // namespace

// A form that opens its picker as it opens (a new item its product, a new document its
// customer): the picker has the keyboard, even when the window system hands the form the
// keyboard after the picker has shown, and the form has it again once the picker closes.
TEST_F(ModalKeyboard, APickerAFormOpensAtOnceGetsTheKeysAndTheFormGetsThemBack)
{
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE(run);
        mainHasTheKeyboard();
        Form form(&main, QStringLiteral("form"));
        QString picked;
        bool formFocusedLate = false;
        QObject::connect(form.lookup, &QPushButton::clicked, [&] {
            Form picker(&form.dialog, QStringLiteral("picker"));
            // The window system focuses the form once the picker has the keyboard.
            QMetaObject::Connection late = QObject::connect(qApp, &QGuiApplication::focusWindowChanged, [&](QWindow* w) {
                if (!formFocusedLate && w == picker.dialog.windowHandle()) {
                    formFocusedLate = true;
                    form.dialog.activateWindow();
                }
            });
            vrt::runModal(picker.dialog);
            QObject::disconnect(late);
            picked = picker.edit->text();
        });
        QMetaObject::invokeMethod(form.lookup, "click", Qt::QueuedConnection); // as the form does
        User user;
        user.waitUntil([&] { return formFocusedLate; });
        user.type(QStringLiteral("Čaša"));
        user.press(Qt::Key_Escape);
        user.waitUntil([] { return !shown(QStringLiteral("picker")); });
        user.type(QStringLiteral("dž"));
        user.press(Qt::Key_Escape);
        user.start();
        const int result = vrt::runModal(form.dialog);
        ASSERT_FALSE(user.stuck()) << "the keys went nowhere";
        EXPECT_EQ(picked, QStringLiteral("Čaša"));
        EXPECT_EQ(form.edit->text(), QStringLiteral("dž"));
        EXPECT_EQ(result, QDialog::Rejected);
    }
}

// "Unos" clicked twice 20–40 ms apart: the second click lands on the window below while the
// form opens and takes the keyboard there; the form gets it back, so Esc closes it.
TEST_F(ModalKeyboard, ASecondQuickClickLeavesTheKeyboardWithTheForm)
{
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE(run);
        mainHasTheKeyboard();
        std::unique_ptr<Form> form;
        int opened = 0;
        QString typed;
        const QMetaObject::Connection open = QObject::connect(unos, &QPushButton::clicked, [&] {
            ++opened;
            form = std::make_unique<Form>(&main, QStringLiteral("contact"));
            vrt::runModal(form->dialog);
            typed = form->edit->text();
        });
        User user;
        user.waitUntil([&] { return shown(QStringLiteral("contact")) && QGuiApplication::focusWindow() == form->dialog.windowHandle(); });
        user.act([&] { clickAsTheWindowSystem(unos); });
        user.type(QStringLiteral("Šime"));
        user.press(Qt::Key_Escape);
        user.start();
        clickAsTheWindowSystem(unos);
        ASSERT_TRUE(testsupport::waitFor([&] { return user.done(); }));
        QObject::disconnect(open);
        ASSERT_FALSE(user.stuck()) << "the keys went nowhere";
        EXPECT_EQ(opened, 1);
        EXPECT_EQ(typed, QStringLiteral("Šime"));
        EXPECT_FALSE(shown(QStringLiteral("contact")));
    }
}

// A message box that comes up over a form that has not yet got the keyboard answers its own
// keys; the form's keys come after it.
TEST_F(ModalKeyboard, AMessageBoxOverAnOpeningFormGetsItsKeys)
{
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE(run);
        mainHasTheKeyboard();
        Form form(&main, QStringLiteral("form"));
        int answer = -1;
        // Asked before the form has the keyboard, as a form's own set-up may ask.
        class Asking : public QObject {
        public:
            std::function<void()> ask;
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (e->type() == QEvent::Show && ask)
                    std::exchange(ask, {})();
                return false;
            }
        } asking;
        asking.ask = [&] {
            QMessageBox box(QMessageBox::Question, QStringLiteral("Velmora"), QStringLiteral("Nastaviti?"), QMessageBox::Yes | QMessageBox::No);
            box.setObjectName(QStringLiteral("box"));
            answer = box.exec();
        };
        form.dialog.installEventFilter(&asking);
        User user;
        user.waitUntil([] { return shown(QStringLiteral("box")); });
        user.press(Qt::Key_Escape);
        user.waitUntil([] { return !shown(QStringLiteral("box")) && shown(QStringLiteral("form")); });
        user.type(QStringLiteral("ljubičasto"));
        user.press(Qt::Key_Escape);
        user.start();
        vrt::runModal(form.dialog);
        ASSERT_FALSE(user.stuck()) << "the keys went nowhere";
        EXPECT_EQ(answer, int(QMessageBox::No));
        EXPECT_EQ(form.edit->text(), QStringLiteral("ljubičasto"));
    }
}

// Letters typed while a form opens, before the window system hands it the keyboard, reach it
// in order.
TEST_F(ModalKeyboard, LettersTypedWhileAFormOpensReachItInOrder)
{
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE(run);
        mainHasTheKeyboard();
        Form form(&main, QStringLiteral("form"));
        User user;
        user.type(QStringLiteral("Đurđa"));
        user.waitUntil([&] { return form.edit->text().size() == 5; });
        user.press(Qt::Key_Escape);
        user.start();
        vrt::runModal(form.dialog);
        ASSERT_FALSE(user.stuck());
        EXPECT_EQ(form.edit->text(), QStringLiteral("Đurđa"));
    }
}

// A message box and a file dialog of the runtime, closed with Esc: the keyboard goes back to
// the window below and to the field that had it there, so the next keys are typed into it.
TEST_F(ModalKeyboard, AMessageBoxAndAFileDialogGiveTheKeyboardBack)
{
    auto* field = new QLineEdit(&main);
    main.layout()->addWidget(field);
    field->setFocus();
    ASSERT_TRUE(testsupport::waitFor([&] { return QApplication::focusWidget() == field; }));
    const std::pair<const char*, std::function<void()>> windows[] = {
        {"message box", [] { vrt::runMessageBox({QStringLiteral("Nastaviti?"), QStringLiteral("Velmora"), vrt::Icon::Question,
                                                vrt::BUTTON_YES | vrt::BUTTON_NO}); }},
        {"file dialog", [] {
             vrt::FileDialogArgs args{QStringLiteral("Open"), QString(), QStringLiteral("XML|*.xml"), 0};
             vrt::runFileDialog(args);
         }},
    };
    for (const auto& [what, open] : windows) {
        SCOPED_TRACE(what);
        field->clear();
        User user;
        user.waitUntil([] { return QApplication::activeModalWidget() && QGuiApplication::focusWindow() == QApplication::activeModalWidget()->windowHandle(); });
        user.press(Qt::Key_Escape);
        user.waitUntil([] { return !QApplication::activeModalWidget(); });
        user.type(QStringLiteral("dalje"));
        user.start();
        open();
        ASSERT_TRUE(testsupport::waitFor([&] { return user.done() || user.stuck(); }));
        ASSERT_FALSE(user.stuck()) << "the keys went nowhere";
        EXPECT_EQ(QApplication::focusWidget(), field);
        EXPECT_EQ(field->text(), QStringLiteral("dalje"));
    }
}

// The progress window of a report's work: once it closes the keyboard is where it was, so the
// preview that follows gives it back there too and the next keys are typed into the field.
TEST_F(ModalKeyboard, TheProgressWindowGivesTheKeyboardBack)
{
    auto* field = new QLineEdit(&main);
    main.layout()->addWidget(field);
    field->setFocus();
    ASSERT_TRUE(testsupport::waitFor([&] { return QApplication::focusWidget() == field; }));
    const std::unique_ptr<vrt::ProgressSink> progress = vrt::makeProgressWindow(QStringLiteral("Ispis"), QStringLiteral("Prekid"));
    progress->start(QStringLiteral("progress"));
    QWidget* shown = QApplication::activeModalWidget();
    ASSERT_NE(shown, nullptr);
    shown->activateWindow();
    ASSERT_TRUE(testsupport::waitFor([&] { return QGuiApplication::focusWindow() == shown->windowHandle(); }));
    progress->progress(100, 1);
    progress->finish();
    mainHasTheKeyboard();
    EXPECT_EQ(QApplication::focusWidget(), field);
    User user;
    user.type(QStringLiteral("dalje"));
    user.start();
    ASSERT_TRUE(testsupport::waitFor([&] { return user.done() || user.stuck(); }));
    EXPECT_EQ(field->text(), QStringLiteral("dalje"));
}
