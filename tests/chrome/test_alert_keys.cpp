// Alerted key sets: set semantics, which events reach the handler, and key presses in a window.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include <functional>
#include <QWidget>

#include "chrome/AlertKeys.h"

namespace {
// Records each key PROCESSALERTKEYS is handed, in order, so a test can see which alerts reached
// the set's handler and how often.
struct RecordingKeys : CFCALERTKEYSCLASS {
    std::vector<int32_t> processed;
    void PROCESSALERTKEYS(int32_t key) override { processed.push_back(key); }
};
} // namespace

// ADDKEY of a key already in the set keeps one entry: 84 twice and 107 once give a size of 2.
// DELETEKEY of a key that is absent (99) leaves the size unchanged.
TEST(AlertKeys, ASetOfUniqueKeys)
{
    RecordingKeys keys;
    keys.ADDKEY(84);
    keys.ADDKEY(84);
    keys.ADDKEY(107);
    EXPECT_EQ(keys.keys().size(), 2u);
    keys.DELETEKEY(99);
    EXPECT_EQ(keys.keys().size(), 2u);
    keys.DELETEKEY(84);
    EXPECT_FALSE(keys.ISKEYEXISTS(84));
    EXPECT_TRUE(keys.ISKEYEXISTS(107));
}

TEST(AlertKeys, OnlyAlertEventsOfKeysInTheSetAreProcessed)
{
    RecordingKeys keys;
    keys.ADDKEY(84);
    struct Case {
        int event;
        int32_t key;
        bool processed;
    };
    // Only an alert event for a key in the set reaches the handler. Key 85 is not in the set and
    // event 1 is another kind. 84 with ShiftBit is a different code from 84, so a modifier bit
    // must match exactly.
    const Case cases[] = {
        {cfckeys::AlertKeyEvent, 84, true},
        {cfckeys::AlertKeyEvent, 85, false},
        {1, 84, false},
        {cfckeys::AlertKeyEvent, 84 | cfckeys::ShiftBit, false},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so each case's count is its own.
        keys.processed.clear();
        keys.TRANSLATEALERT(c.event, c.key);
        EXPECT_EQ(keys.processed.size(), c.processed ? 1u : 0u) << c.event << " " << c.key;
    }
    // Through a window's attachment, and with no set attached.
    CFCALERTKEYSWINDOWCLASS window;
    window.INIT(&keys);
    keys.processed.clear();
    window.TRANSLATEALERT(cfckeys::AlertKeyEvent, 84);
    // 86 is not in the set, so only 84 is recorded through the window's attachment.
    window.TRANSLATEALERT(cfckeys::AlertKeyEvent, 86);
    EXPECT_EQ(keys.processed, std::vector<int32_t>{84});
    CFCALERTKEYSWINDOWCLASS empty;
    // A window with no set attached must take TRANSLATEALERT without calling anything; the test
    // passes by reaching its end.
    empty.INIT(nullptr);
    empty.TRANSLATEALERT(cfckeys::AlertKeyEvent, 84); // nothing to call
}

// keyCode ORs modifier bits onto a base code, as the cases show: Shift is 0x100, Control 0x200,
// Alt 0x400, so Ctrl+Shift+_ gives 189 | 0x300. Keypad plus gives 107 but Shift+plus gives 187. A
// key with no code gives 0, as Eacute and an unshifted Exclam show.
TEST(AlertKeys, QtKeysMapToKeyCodes)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        int32_t code;
        quint32 scanCode = 0; // where the key sits, 0 unknown
    };
    const Case cases[] = {
        {Qt::Key_T, Qt::NoModifier, 84},
        {Qt::Key_T, Qt::ShiftModifier, 84 | 0x100},
        {Qt::Key_T, Qt::ControlModifier, 84 | 0x200},
        {Qt::Key_Plus, Qt::KeypadModifier, 107},
        {Qt::Key_Minus, Qt::KeypadModifier, 109},
        {Qt::Key_Plus, Qt::ShiftModifier, 187},
        {Qt::Key_5, Qt::KeypadModifier, 101},
        {Qt::Key_F2, Qt::AltModifier, 113 | 0x400},
        {Qt::Key_Down, Qt::NoModifier, 40},
        {Qt::Key_Return, Qt::NoModifier, 13},
        {Qt::Key_Enter, Qt::KeypadModifier, 13},
        {Qt::Key_Eacute, Qt::NoModifier, 0},
        {Qt::Key_Comma, Qt::NoModifier, 188},
        {Qt::Key_Period, Qt::KeypadModifier, 110},
        {Qt::Key_Pause, Qt::NoModifier, 19},
        {0x160, Qt::NoModifier, 219}, // Š
        {0x10C, Qt::ShiftModifier, 186 | 0x100}, // Č
        {0x17D, Qt::NoModifier, 220}, // Ž
        {0x110, Qt::NoModifier, 221}, // Đ
        {0x106, Qt::NoModifier, 222}, // Ć
        // Shifted digits and punctuation: the key they are on, by its place when known.
        {Qt::Key_Exclam, Qt::ShiftModifier, 49 | 0x100},
        {Qt::Key_ParenRight, Qt::ShiftModifier, 48 | 0x100},
        {Qt::Key_Question, Qt::ShiftModifier, 191 | 0x100},
        {Qt::Key_Underscore, Qt::ShiftModifier | Qt::ControlModifier, 189 | 0x300},
        {Qt::Key_QuoteDbl, Qt::ShiftModifier, 50 | 0x100, 11}, // Shift+2 on a Croatian keyboard
        {Qt::Key_Asterisk, Qt::ShiftModifier, 187 | 0x100, 21}, // Shift+ + on a Croatian keyboard
        {Qt::Key_Asterisk, Qt::KeypadModifier, 106, 63},
        {Qt::Key_Exclam, Qt::NoModifier, 0},
    };
    // Cases that give no scan code pass 0 here, so the key's position is unknown to keyCode.
    for (const Case& c : cases)
        EXPECT_EQ(cfckeys::keyCode(c.key, c.modifiers, c.scanCode), c.code) << c.key;
}

TEST(AlertKeys, AlertedKeysOfAWindowGoToTheSetNotTheControl)
{
    QWidget window;
    auto* entry = new QLineEdit(&window);
    RecordingKeys keys;
    // With no modifier, F2 gives its bare code, 113, the value the first expectation below checks.
    keys.ADDKEY(cfckeys::keyCode(Qt::Key_F2, Qt::NoModifier));
    CFCALERTKEYSWINDOWCLASS attach;
    attach.INIT(&keys, entry);
    // Added after INIT, yet still alerted: the attachment looks keys up in the set when they are
    // pressed, not when it is made.
    keys.ADDKEY(49 | cfckeys::ShiftBit);
    QTest::keyClick(entry, Qt::Key_F2);
    QTest::keyClick(entry, Qt::Key_A);
    // With no scan code, Shift+! maps to 49 | ShiftBit, which is the code added to the set just
    // above.
    QTest::keyClick(entry, Qt::Key_Exclam, Qt::ShiftModifier);
    EXPECT_EQ(keys.processed, (std::vector<int32_t>{113, 49 | cfckeys::ShiftBit}));
    // F2 and Shift+! were taken by the set, so only A reached the line edit.
    EXPECT_EQ(entry->text(), QStringLiteral("a"));

    RecordingKeys letters;
    letters.ADDKEY(cfckeys::keyCode(Qt::Key_B, Qt::NoModifier));
    // A second set attached straight to the same entry takes B, while C still reaches the control,
    // giving "ac".
    letters.SETKEYS(entry);
    QTest::keyClick(entry, Qt::Key_B);
    QTest::keyClick(entry, Qt::Key_C);
    EXPECT_EQ(letters.processed, std::vector<int32_t>{66});
    EXPECT_EQ(entry->text(), QStringLiteral("ac"));
}

// Keys alerted on a window reach the set wherever the focus is in it; a window of its own (a
// dialog) keeps its keys; without a window the active one is alerted.
TEST(AlertKeys, AWindowAlertsTheKeysItsControlsTake)
{
    QWidget window;
    auto* entry = new QLineEdit(&window);
    auto* other = new QLineEdit(&window);
    other->move(0, 40);
    // Made with Qt::Dialog, this is a window of its own: its entry's B is typed as "b" and not
    // alerted to the set.
    QWidget dialog(&window, Qt::Dialog);
    auto* dialogEntry = new QLineEdit(&dialog);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The INIT without a window case alerts the active window, so this window must be active
    // before the cases run.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    entry->setFocus();

    struct Case {
        const char* what;
        std::function<void(RecordingKeys&, CFCALERTKEYSWINDOWCLASS&)> alert;
    };
    const Case cases[] = {
        {"INIT with the window", [&](RecordingKeys& k, CFCALERTKEYSWINDOWCLASS& a) { a.INIT(&k, &window); }},
        {"INIT without a window", [&](RecordingKeys& k, CFCALERTKEYSWINDOWCLASS& a) { a.INIT(&k); }},
        {"SETKEYS on the window", [&](RecordingKeys& k, CFCALERTKEYSWINDOWCLASS&) { k.SETKEYS(&window); }},
    };
    // Each case makes a fresh set and attachment and clears all three entries, so the expectations
    // see only that case's clicks.
    for (const Case& c : cases) {
        entry->clear();
        other->clear();
        dialogEntry->clear();
        RecordingKeys keys;
        keys.ADDKEY(cfckeys::keyCode(Qt::Key_F2, Qt::NoModifier));
        keys.ADDKEY(cfckeys::keyCode(Qt::Key_B, Qt::NoModifier));
        // Declared in the loop body, the set and its attachment are destroyed at the end of each
        // case.
        CFCALERTKEYSWINDOWCLASS attach;
        c.alert(keys, attach);
        // A key added after the window was alerted is alerted too.
        keys.ADDKEY(cfckeys::keyCode(Qt::Key_Plus, Qt::KeypadModifier));
        QTest::keyClick(entry, Qt::Key_F2);
        QTest::keyClick(entry, Qt::Key_B);
        QTest::keyClick(other, Qt::Key_Plus, Qt::KeypadModifier);
        QTest::keyClick(other, Qt::Key_A);
        QTest::keyClick(dialogEntry, Qt::Key_B);
        // F2 gives 113, B in entry gives 66 and keypad plus in other gives 107. A in other and B
        // in the dialog are not recorded.
        EXPECT_EQ(keys.processed, (std::vector<int32_t>{113, 66, 107})) << c.what;
        EXPECT_EQ(entry->text(), QString()) << c.what;
        EXPECT_EQ(other->text(), QStringLiteral("a")) << c.what;
        EXPECT_EQ(dialogEntry->text(), QStringLiteral("b")) << c.what;
    }
    // The set alerts nothing once it is gone.
    QTest::keyClick(entry, Qt::Key_B);
    // Entry was last cleared at the start of the final case and received nothing after that, so
    // "b" comes from this click alone.
    EXPECT_EQ(entry->text(), QStringLiteral("b"));
}
