#include <gtest/gtest.h>

#include "extensions/EditInPlaceView.h"
#include "runtime/DateTime.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WaitFor.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

namespace {

// Edits in place on a fixed day, 6.6.2020.
struct FixedDayEdit : SBRW::EditInPlace {
    using SBRW::EditInPlace::EditInPlace;
    int today() const override { return vrt::dayFromDate(QDate(2020, 6, 6)); }
};

struct Table {
    QStandardItemModel model{3, 4};
    QTableView view;
    FixedDayEdit edit{&view};
    bool refuse = false;
    Table()
    {
        for (int r = 0; r < 3; ++r) {
            model.setItem(r, 0, new QStandardItem(QStringLiteral("n%1").arg(r)));
            model.setItem(r, 1, new QStandardItem(QStringLiteral("15.03.2024")));
            model.setItem(r, 2, new QStandardItem(QStringLiteral("a")));
            model.setItem(r, 3, new QStandardItem(QStringLiteral("x")));
        }
        view.setModel(&model);
        view.resize(500, 200);
        view.show();
        auto column = [this](int c, SBRW::CellKind kind, QStringList choices = {}) {
            edit.addColumn(c, {kind, [this, c](int r) { return model.item(r, c)->text(); },
                               [this, c](int r, const QString& v) {
                                   if (refuse)
                                       return false;
                                   model.item(r, c)->setText(v);
                                   return true;
                               },
                               choices});
        };
        column(0, SBRW::CellKind::Entry);
        column(1, SBRW::CellKind::Date);
        column(2, SBRW::CellKind::DropList, {"a", "b", "c"});
    }
    QLineEdit* entry() { return qobject_cast<QLineEdit*>(edit.control()); }
};

TEST(EditInPlaceView, TabEnterEscAndArrowsEndTheEdit)
{
    Table t;
    ASSERT_TRUE(t.edit.edit(0, 0));
    EXPECT_FALSE(t.edit.edit(0, 3)); // not an editable column
    ASSERT_TRUE(t.edit.edit(0, 0));
    t.entry()->setText("prvi");
    QTest::keyClick(t.entry(), Qt::Key_Tab);
    EXPECT_EQ(t.model.item(0, 0)->text(), "prvi");
    EXPECT_EQ(t.edit.column(), 1);
    QTest::keyClick(t.edit.control(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(t.edit.column(), 0);
    t.entry()->setText("ne");
    QTest::keyClick(t.entry(), Qt::Key_Escape);
    EXPECT_FALSE(t.edit.editing());
    EXPECT_EQ(t.model.item(0, 0)->text(), "prvi"); // Esc keeps the cell

    ASSERT_TRUE(t.edit.edit(0, 0));
    QTest::keyClick(t.entry(), Qt::Key_Down);
    EXPECT_EQ(t.edit.row(), 1);
    QTest::keyClick(t.entry(), Qt::Key_Up);
    EXPECT_EQ(t.edit.row(), 0);
    t.entry()->setText("gotovo");
    QTest::keyClick(t.entry(), Qt::Key_Return);
    EXPECT_FALSE(t.edit.editing());
    EXPECT_EQ(t.edit.lastAction(), SBRW::EDIT_COMPLETE);
    EXPECT_EQ(t.model.item(0, 0)->text(), "gotovo");

    // Tab on the last column goes to the next row's first; a refused value stays in the cell.
    ASSERT_TRUE(t.edit.edit(0, 2));
    QTest::keyClick(t.edit.control(), Qt::Key_Down); // the drop list uses the arrows itself
    EXPECT_EQ(t.edit.row(), 0);
    EXPECT_EQ(qobject_cast<QComboBox*>(t.edit.control())->currentText(), "b");
    QTest::keyClick(t.edit.control(), Qt::Key_Tab);
    EXPECT_EQ(t.model.item(0, 2)->text(), "b");
    EXPECT_EQ(t.edit.row(), 1);
    EXPECT_EQ(t.edit.column(), 0);
    t.refuse = true;
    QTest::keyClick(t.entry(), Qt::Key_Tab);
    EXPECT_TRUE(t.edit.editing());
    EXPECT_EQ(t.edit.column(), 0);
}

TEST(EditInPlaceView, DateCellsTakeTheQuickKeys)
{
    Table t;
    ASSERT_TRUE(t.edit.edit(0, 1));
    QTest::keyClick(t.entry(), Qt::Key_M);
    EXPECT_EQ(t.entry()->text(), "01.03.2024");
    QTest::keyClick(t.entry(), Qt::Key_M);
    EXPECT_EQ(t.entry()->text(), "01.02.2024");
    QTest::keyClick(t.entry(), Qt::Key_H);
    EXPECT_EQ(t.entry()->text(), "29.02.2024");
    QTest::keyClick(t.entry(), Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(t.entry()->text(), "01.03.2024");
    QTest::keyClick(t.entry(), Qt::Key_T);
    EXPECT_EQ(t.entry()->text(), "06.06.2020");
    QTest::keyClick(t.entry(), Qt::Key_Return);
    EXPECT_EQ(t.model.item(0, 1)->text(), "06.06.2020");
}

TEST(EditInPlaceView, EndingAnEditKeepsTheListOnItsRow)
{
    // F2 on a row, then each way out of the last editable column: the list stays on that row.
    struct Case {
        Qt::Key key;
        int row; // the list's row afterwards
    };
    for (const Case& c : {Case{Qt::Key_Escape, 1}, Case{Qt::Key_Return, 1}, Case{Qt::Key_Backtab, 1}}) {
        Table t;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&t.view));
        t.view.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&t.view));
        t.view.setCurrentIndex(t.model.index(1, 0));
        ASSERT_TRUE(t.edit.edit(1, 0));
        QTest::keyClick(t.entry(), Qt::Key_Tab);
        QTest::keyClick(t.entry(), Qt::Key_Tab);
        ASSERT_EQ(t.edit.column(), 2);
        QTest::keyClick(t.edit.control(), c.key, c.key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        if (t.edit.editing())
            QTest::keyClick(t.edit.control(), Qt::Key_Escape);
        EXPECT_FALSE(t.edit.editing()) << c.key;
        EXPECT_EQ(t.view.currentIndex().row(), c.row) << c.key;
        QApplication::processEvents(); // the control goes later; the row stays
        EXPECT_EQ(t.view.currentIndex().row(), c.row) << c.key;
    }
}

TEST(EditInPlaceView, EveryKindOfCellAndTheColumnPicture)
{
    QStandardItemModel model(2, 6);
    QTableView view;
    view.setModel(&model);
    view.resize(700, 200);
    view.show();
    SBRW::EditInPlace edit(&view);
    std::map<int, QString> stored;
    const auto setter = [&](int column) {
        return [&stored, column](int, const QString& v) {
            stored[column] = v;
            return true;
        };
    };
    const int day = vrt::dayFromDate(QDate(2024, 3, 15));
    const auto getter = [day](int column) {
        return [day, column](int) {
            switch (column) {
            case 0: return QString::number(day);
            case 1: return QStringLiteral("Zagreb");
            case 2: return QStringLiteral("stari");
            case 3: return QStringLiteral("Split");
            default: return QStringLiteral("jedan");
            }
        };
    };
    edit.addColumn(0, SBRW::EditColumn(SBRW::CellKind::Date, getter(0), setter(0)).withPicture("@d6."));
    edit.addColumn(1, SBRW::EditColumn(SBRW::CellKind::Lookup, getter(1), setter(1)).onButton([](int row, const QString& v) {
        return std::optional<QString>(v + QStringLiteral(" %1").arg(row));
    }));
    edit.addColumn(2, SBRW::EditColumn(SBRW::CellKind::DropList, getter(2), setter(2), {"a", "b"}));
    edit.addColumn(3, SBRW::EditColumn(SBRW::CellKind::DropCombo, getter(3), setter(3), {"Osijek", "Rijeka"}));
    int selections = 0;
    edit.addColumn(4, SBRW::EditColumn(SBRW::CellKind::FileDrop, getter(4), setter(4))
                          .choicesFrom([](int) { return QStringList{"jedan", "dva"}; })
                          .onNewSelection([&selections](int, const QString& v) {
                              ++selections;
                              return v == QLatin1String("dva") ? int(SBRW::EDIT_COMPLETE) : int(SBRW::EDIT_NONE);
                          }));
    edit.addColumn(5, SBRW::EditColumn(SBRW::CellKind::NoUpDown, getter(4), setter(5)));

    // The date shown by its picture, the quick keys on it, the day number handed back.
    ASSERT_TRUE(edit.edit(0, 0));
    auto* date = qobject_cast<QLineEdit*>(edit.control());
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->text(), "15.03.2024");
    QTest::keyClick(date, Qt::Key_R);
    EXPECT_EQ(date->text(), "31.12.2024");
    QTest::keyClick(date, Qt::Key_Tab);
    EXPECT_EQ(stored[0], QString::number(vrt::dayFromDate(QDate(2024, 12, 31))));
    // A text the picture cannot read is refused and the edit stays.
    ASSERT_TRUE(edit.edit(0, 0));
    qobject_cast<QLineEdit*>(edit.control())->setText("31.02.2024");
    QTest::keyClick(edit.control(), Qt::Key_Return);
    EXPECT_TRUE(edit.editing());
    EXPECT_EQ(edit.column(), 0);

    // The lookup's button puts its choice in the entry; the edit goes on.
    ASSERT_TRUE(edit.edit(1, 1));
    auto* lookup = qobject_cast<QLineEdit*>(edit.control());
    ASSERT_NE(lookup, nullptr);
    auto* button = lookup->findChild<QAction*>("lookup");
    ASSERT_NE(button, nullptr);
    button->trigger();
    EXPECT_EQ(lookup->text(), "Zagreb 1");
    EXPECT_TRUE(edit.editing());
    QTest::keyClick(lookup, Qt::Key_Down); // Up and Down end a lookup's edit
    EXPECT_EQ(stored[1], "Zagreb 1");

    // A drop list keeps a value that is not among its choices.
    ASSERT_TRUE(edit.edit(0, 2));
    EXPECT_EQ(qobject_cast<QComboBox*>(edit.control())->currentText(), "stari");
    QTest::keyClick(edit.control(), Qt::Key_Return);
    EXPECT_EQ(stored[2], "stari");

    // The drop combo takes typed text; Up and Down stay in it.
    ASSERT_TRUE(edit.edit(0, 3));
    auto* combo = qobject_cast<QComboBox*>(edit.control());
    ASSERT_TRUE(combo && combo->isEditable());
    combo->setEditText("Pula");
    QTest::keyClick(combo->lineEdit(), Qt::Key_Down);
    EXPECT_TRUE(edit.editing());
    combo->setEditText("Pula");
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(stored[3], "Pula");

    // The list from a file: a new selection is reported and may end the edit.
    ASSERT_TRUE(edit.edit(0, 4));
    auto* files = qobject_cast<QComboBox*>(edit.control());
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->count(), 2);
    files->setCurrentIndex(1);
    emit files->activated(1);
    EXPECT_EQ(selections, 1);
    EXPECT_FALSE(edit.editing());
    EXPECT_EQ(stored[4], "dva");

    // No Up and Down: they stay in the entry.
    ASSERT_TRUE(edit.edit(0, 5));
    QTest::keyClick(edit.control(), Qt::Key_Up);
    EXPECT_TRUE(edit.editing());
    QTest::keyClick(edit.control(), Qt::Key_Escape);
    EXPECT_FALSE(edit.editing());
    EXPECT_EQ(stored.count(5), 0u);
}

TEST(EditInPlaceView, AButtonCellTakesWhatItsButtonChooses)
{
    QStandardItemModel model(1, 1);
    model.setItem(0, 0, new QStandardItem("bez"));
    QTableView view;
    view.setModel(&model);
    view.show();
    SBRW::EditInPlace edit(&view);
    QString stored;
    edit.addColumn(0, SBRW::EditColumn(SBRW::CellKind::Button, {}, [&](int, const QString& v) {
                          stored = v;
                          return true;
                      }).onButton([](int, const QString&) { return std::optional<QString>("odabrano"); }));
    ASSERT_TRUE(edit.edit(0, 0));
    auto* button = qobject_cast<QPushButton*>(edit.control());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "bez");
    button->click();
    EXPECT_EQ(button->text(), "odabrano");
    QTest::keyClick(button, Qt::Key_Tab);
    EXPECT_EQ(stored, "odabrano");
}

} // namespace

// A value longer than its column stores is refused with a message naming the field, in the
// window's language; the edit stays and the value is never cut. Trailing blanks do not count.
TEST(EditInPlaceView, AValueLongerThanItsColumnIsRefusedAndNamed)
{
    struct Case {
        QString typed;
        bool taken;
    };
    const Case cases[] = {
        {QString(10, QChar(0x17D)), true},                          // Ž: exactly what fits
        {QString(10, QChar(0x17E)) + QStringLiteral("   "), true},  // blanks after it do not count
        {QString(11, QLatin1Char('a')), false},
        {QString(300, QChar(0x10D)), false},
        // A letter outside the first plane is one character, though two UTF-16 units.
        {QString::fromUcs4(std::u32string(10, U'\U0001D49C').c_str(), 10), true},
        {QString::fromUcs4(std::u32string(11, U'\U0001D49C').c_str(), 11), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        testsupport::presenter().clear();
        Table t;
        t.edit.addColumn(3, SBRW::EditColumn(SBRW::CellKind::Entry, {},
                                             [&t](int r, const QString& v) {
                                                 t.model.item(r, 3)->setText(v);
                                                 return true;
                                             })
                                .withLength(10, QStringLiteral("Tvrtka")));
        t.edit.setTranslator([](const QString& text) { return QStringLiteral("[hr] ") + text; });
        ASSERT_TRUE(t.edit.edit(1, 3));
        t.entry()->setText(c.typed);
        QTest::keyClick(t.entry(), Qt::Key_Return);
        const auto said = testsupport::presenter().calls("message");
        if (c.taken) {
            EXPECT_FALSE(t.edit.editing());
            EXPECT_EQ(t.model.item(1, 3)->text(), c.typed);
            EXPECT_TRUE(said.empty());
            continue;
        }
        EXPECT_TRUE(t.edit.editing());
        EXPECT_EQ(t.model.item(1, 3)->text(), "x");
        ASSERT_EQ(said.size(), 1u);
        EXPECT_TRUE(said[0].text.startsWith("[hr] Tvrtka may be at most 10 characters long")) << said[0].text.toStdString();
        EXPECT_TRUE(said[0].text.contains(QStringLiteral("this value has %1.").arg(c.typed.toUcs4().size())));
        QTest::keyClick(t.entry(), Qt::Key_Escape); // the old value stays
        EXPECT_FALSE(t.edit.editing());
        EXPECT_EQ(t.model.item(1, 3)->text(), "x");
    }
    testsupport::presenter().clear();
}

// A column's `set` that finds nothing left to store in (the row is gone) ends the edit from
// inside itself: by Enter or by Tab, the edit ends as Esc ends it, nothing is stored and no
// other cell is edited next.
TEST(EditInPlaceView, ASetThatAbandonsEndsTheEditWherever)
{
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Tab}) {
        SCOPED_TRACE(key);
        Table t;
        SBRW::EditInPlace& edit = t.edit;
        int calls = 0;
        edit.addColumn(0, {SBRW::CellKind::Entry, [&t](int r) { return t.model.item(r, 0)->text(); },
                           [&edit, &calls](int, const QString&) {
                               ++calls;
                               edit.abandon();
                               return false;
                           }});
        QList<int> ended;
        QObject::connect(&edit, &SBRW::EditInPlace::finished, [&ended](int action) { ended << action; });
        ASSERT_TRUE(edit.edit(1, 0));
        t.entry()->setText("novo");
        QTest::keyClick(t.entry(), key);
        EXPECT_EQ(calls, 1);
        EXPECT_FALSE(edit.editing());
        EXPECT_EQ(ended, QList<int>{SBRW::EDIT_CANCEL});
        EXPECT_EQ(t.model.item(1, 0)->text(), "n1");
    }
}

// The rows change under an open edit (a row added above it, the list sorted, its row gone, the
// list read again): the edit follows its row by its key, and Enter stores there; a row no
// longer listed ends the edit with the typed text said and nothing stored anywhere.
TEST(EditInPlaceView, AnOpenEditHoldsItsRowByKeyWhenTheRowsChange)
{
    struct Case {
        const char* what;
        std::function<void(QStandardItemModel&)> change;
        int rowAfter; // -1: the edited row is gone
    };
    const auto row = [](const QString& key) {
        return QList<QStandardItem*>{new QStandardItem("nova"), new QStandardItem("01.01.2024"), new QStandardItem("a"),
                                     new QStandardItem(key)};
    };
    const Case cases[] = {
        {"a row added above", [&](QStandardItemModel& m) { m.insertRow(0, row("k9")); }, 2},
        {"the list sorted", [](QStandardItemModel& m) {
             m.item(1, 2)->setText("c");
             m.sort(2, Qt::DescendingOrder);
         }, 0},
        {"a row above gone", [](QStandardItemModel& m) { m.removeRow(0); }, 0},
        {"its row gone", [](QStandardItemModel& m) { m.removeRow(1); }, -1},
        {"read again without it", [&](QStandardItemModel& m) {
             m.clear();
             m.appendRow(row("k7"));
             m.appendRow(row("k8"));
         }, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::presenter().clear();
        Table t;
        for (int r = 0; r < 3; ++r)
            t.model.item(r, 3)->setText(QStringLiteral("k%1").arg(r));
        t.edit.setRowKey([&t](int r) { return QVariant(t.model.item(r, 3)->text()); });
        ASSERT_TRUE(t.edit.edit(1, 0));
        EXPECT_EQ(t.edit.key().toString(), "k1");
        EXPECT_EQ(t.edit.readValue(), "n1");
        t.entry()->setText("upisano");
        c.change(t.model);
        if (c.rowAfter >= 0) {
            EXPECT_EQ(t.edit.row(), c.rowAfter);
            ASSERT_TRUE(t.entry());
            QTest::keyClick(t.entry(), Qt::Key_Return);
            EXPECT_FALSE(t.edit.editing());
            for (int r = 0; r < t.model.rowCount(); ++r)
                EXPECT_EQ(t.model.item(r, 0)->text() == "upisano", t.model.item(r, 3)->text() == "k1") << r;
            EXPECT_TRUE(testsupport::presenter().calls("message").empty());
            continue;
        }
        EXPECT_FALSE(t.edit.editing());
        EXPECT_TRUE(testsupport::waitFor([] { return !testsupport::presenter().calls("message").empty(); }));
        const auto said = testsupport::presenter().calls("message");
        ASSERT_EQ(said.size(), 1u);
        EXPECT_TRUE(said[0].text.endsWith("The text typed was: upisano")) << said[0].text.toStdString();
        for (int r = 0; r < t.model.rowCount(); ++r)
            EXPECT_NE(t.model.item(r, 0)->text(), "upisano") << r;
    }
    testsupport::presenter().clear();
}

// Without a key a change of the rows ends an open edit; nothing typed, nothing is said.
TEST(EditInPlaceView, WithoutAKeyAChangeOfRowsEndsTheEdit)
{
    testsupport::presenter().clear();
    Table t;
    int ended = 0;
    QObject::connect(&t.edit, &SBRW::EditInPlace::finished, [&ended](int action) { ended += action == SBRW::EDIT_CANCEL; });
    ASSERT_TRUE(t.edit.edit(2, 0));
    t.model.removeRow(0);
    EXPECT_FALSE(t.edit.editing());
    EXPECT_TRUE(testsupport::waitFor([&] { return ended == 1; }));
    EXPECT_TRUE(testsupport::presenter().calls("message").empty());
    EXPECT_EQ(t.model.item(1, 0)->text(), "n2");
}
