// Where the keys go while modal windows open through runModal, as the program runs them: a
// form that opens a picker at once, a form opened by two quick clicks, a message box over a
// form that is still opening, letters typed while a form opens. The test plays the window
// system: keys go to the window that has the keyboard, a click on a window that does not have
// it hands it the keyboard first (as X11 does), and a window may get the keyboard late.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <deque>

#include "runtime/WindowManager.h"
#include "tests/support/TestSupport.h"

namespace {

constexpr int kRuns = 20;

// A user who waits for what they see and then presses keys, one at each turn of the event
// loop, into whatever window has the keyboard. Steps run in order; a run that gets stuck ends
// after a bound with every modal window closed, so the test fails instead of hanging.
class User : public QObject {
public:
    User()
    {
        m_timer.setInterval(0);
        connect(&m_timer, &QTimer::timeout, this, [this] { turn(); });
    }
    void waitUntil(std::function<bool()> seen) { m_steps.push_back({std::move(seen), {}}); }
    void act(std::function<void()> action) { m_steps.push_back({{}, std::move(action)}); }
    void type(const QString& text)
    {
        for (const QChar c : text)
            act([c] { key(c.toUpper().unicode(), QString(c)); });
    }
    void press(Qt::Key k) { act([k] { key(k, {}); }); }
    void start()
    {
        m_clock.start();
        m_timer.start();
    }
    bool stuck() const { return m_stuck; }
    bool done() const { return m_steps.empty(); }

    // As the window system delivers a key: to the window that has the keyboard.
    static void key(int k, const QString& text)
    {
        QWindow* to = QGuiApplication::focusWindow();
        if (!to)
            return;
        for (const QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease})
            qt_handleKeyEvent(to, t, k, Qt::NoModifier, text);
    }

private:
    struct Step {
        std::function<bool()> seen;
        std::function<void()> action;
    };
    void turn()
    {
        if (m_steps.empty()) {
            m_timer.stop();
            return;
        }
        if (m_clock.elapsed() > 10000) {
            m_stuck = true;
            m_steps.clear();
            // Hidden ones too: a form hidden before its loop ran would wait for ever.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QDialog*>(w))
                    d->reject();
            return;
        }
        Step& s = m_steps.front();
        if (s.seen && !s.seen())
            return;
        if (s.action)
            s.action();
        m_steps.pop_front();
    }
    QTimer m_timer;
    QElapsedTimer m_clock;
    std::deque<Step> m_steps;
    bool m_stuck = false;
};

// A click as X11 delivers it: the window clicked gets the keyboard when it has not.
void clickAsTheWindowSystem(QWidget* button)
{
    QWindow* window = button->window()->windowHandle();
    if (QGuiApplication::focusWindow() != window)
        button->window()->activateWindow();
    QTest::mouseClick(window, Qt::LeftButton, {}, button->mapTo(button->window(), button->rect().center()));
}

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
