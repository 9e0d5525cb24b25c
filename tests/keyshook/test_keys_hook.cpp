/*
 * Checks that a keys hook created for a host window changes how keys act in that window's text
 * editor. Each test builds a HookedEditor, which shows the host and asks the component registry
 * for the hook. It then sets text and cursor with type(), sends key clicks through QTest and
 * compares the editor's plain text. The hook lives exactly as long as its HookedEditor.
 */
#include <gtest/gtest.h>

#include "runtime/ComponentRegistry.h"
#include "tests/support/TestSupport.h"

#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>

namespace {

// A host window with one text editor, and a keys hook made for it by its identifier.
struct HookedEditor {
    HookedEditor()
    {
        // The layout is parented to host, and addWidget then reparents edit to host, so host
        // deletes both.
        new QVBoxLayout(&host);
        host.layout()->addWidget(edit);
        host.show();
        // The plugin path is set to the binaries folder only for the constructor's scope, around
        // the registry call that creates the hook.
        testsupport::ScopedEnv path("VELMORA_PLUGIN_PATH", testsupport::binDir().toLocal8Bit());
        hook.reset(vrt::ComponentRegistry::instance().createOrRegister(QStringLiteral("Tessmark.CKeysHook.1"),
                                                                       QStringLiteral("tessmark"), &host));
    }
    void type(const QString& text, int cursorAt)
    {
        // setPlainText also clears the editor's undo history, so a later undo can only take back
        // keys sent after this call.
        edit->setPlainText(text);
        QTextCursor c = edit->textCursor();
        c.setPosition(cursorAt);
        edit->setTextCursor(c);
        edit->setFocus();
    }

    QWidget host;
    // Created without a parent and owned by host once the constructor adds it to the layout, so
    // this pointer must not be deleted.
    QTextEdit* edit = new QTextEdit;
    std::unique_ptr<QObject> hook;
};

struct KeyCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* typedAfter; // typed after the key, to show a selection
    const char* expected;   // from "abc" with the cursor after "a"
};

TEST(KeysHook, EachEditingKeyActsOnceWhateverElseIsHeld)
{
    HookedEditor e;
    ASSERT_TRUE(e.hook) << vrt::ComponentRegistry::instance().errorString().toStdString();
    const KeyCase cases[] = {
        {"Delete", Qt::Key_Delete, Qt::NoModifier, "", "ac"},
        {"Ctrl+Delete (the rest of the word)", Qt::Key_Delete, Qt::ControlModifier, "", "a"},
        {"Shift+Delete", Qt::Key_Delete, Qt::ShiftModifier, "", "ac"},
        {"Ctrl+A", Qt::Key_A, Qt::ControlModifier, "x", "x"},
        {"Ctrl+Shift+A", Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier, "x", "x"},
        {"A without Ctrl", Qt::Key_A, Qt::NoModifier, "", "aabc"},
        {"Ctrl+Q", Qt::Key_Q, Qt::ControlModifier, "", "abc"},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case restarts from "abc" with the cursor at 1, so no case depends on an earlier
        // one. For example, Delete removes "b" to give "ac", while Ctrl+A followed by typing "x"
        // replaces everything with "x".
        e.type(QStringLiteral("abc"), 1);
        QTest::keyClick(e.edit, c.key, c.modifiers);
        QTest::keyClicks(e.edit, QString::fromUtf8(c.typedAfter));
        EXPECT_EQ(e.edit->toPlainText(), QString::fromUtf8(c.expected));
    }
}

TEST(KeysHook, UndoHeldWithShiftUndoes)
{
    HookedEditor e;
    ASSERT_TRUE(e.hook);
    // Clears text and undo history, so the single undo below must take back all of "ab" to leave
    // an empty editor.
    e.type(QString(), 0);
    QTest::keyClicks(e.edit, QStringLiteral("ab"));
    QTest::keyClick(e.edit, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(e.edit->toPlainText(), QString()) << "Ctrl is down, so Z undoes";
    // Shift is held here too, yet Y must redo the typed run to give "ab" again.
    QTest::keyClick(e.edit, Qt::Key_Y, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(e.edit->toPlainText(), QStringLiteral("ab"));
}

TEST(KeysHook, AHookKeepsWorkingWhenAnotherGoes)
{
    HookedEditor first;
    auto second = std::make_unique<HookedEditor>();
    ASSERT_TRUE(first.hook && second->hook);
    // Destroys the second host, editor and hook before the first editor gets a key. Shift+Delete
    // is a case the hook decides, so "ac" shows the first hook still acts.
    second.reset();
    first.type(QStringLiteral("abc"), 1);
    QTest::keyClick(first.edit, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(first.edit->toPlainText(), QStringLiteral("ac"));
}

} // namespace
