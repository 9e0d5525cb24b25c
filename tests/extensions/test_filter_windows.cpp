/*
 * Drives the windows built on the quick filter and the filter builder through real key presses,
 * clicks and drops on shown views. The quick-filter tests bind QuickFilterWindows to a BrowseView
 * over the fixed Names rows. Keys set through INIT and SETOPTIONS open search, save and load
 * windows, which ScopedDialogRunner hands to drive's actions, and the browse's filter text is then
 * checked. Saved filters go to a temporary folder made the current directory. One test deletes the
 * filter while one of its windows runs. The FilterBuilderView tests edit, drop, delete, save and
 * load conditions, and check them in CFILTERLIST's FILTERQ and GETFILTER.
 */
#include "tests/support/TestSupport.h"

#include "extensions/FilterBuilderView.h"
#include "extensions/QuickFilterWindows.h"
#include "runtime/Browse.h"
#include "runtime/BrowseView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QApplication>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

using namespace ext;

namespace {

// A fixed source with three rows of two cells. load records the id in current and always succeeds;
// primeRecord gives nothing, and deleteRecord always refuses.
class Names : public vrt::BrowseSource {
public:
    QStringList headers() const override { return {"Prezime", "Grad"}; }
    std::vector<vrt::BrowseRow> fetchRows(const vrt::BrowseQuery&) override
    {
        return {{1, {"Horvat", "Zagreb"}}, {2, {"Kovač", "Split"}}, {3, {"Babić", "Rijeka"}}};
    }
    bool load(const QVariant& id) override
    {
        current = id.toInt();
        return true;
    }
    std::optional<QVariant> primeRecord() override { return std::nullopt; }
    bool deleteRecord(const QVariant&) override { return false; }
    int current = 0;
};

// Drives one modal window: `act` fills it in and presses its button.
vrt::DialogRunner drive(std::function<void(QDialog&)> act)
{
    // Returns the result the action's click left on the dialog without calling exec, so the window
    // never runs its own loop.
    return [act](QDialog& d) {
        act(d);
        return d.result();
    };
}

} // namespace

TEST(QuickFilterWindowsTest, KeysAndTheSearchSaveAndLoadWindows)
{
    testsupport::TempFolder folder;
    const QString old = QDir::currentPath();
    // The saved filters are written to the current directory, which is the temporary folder here.
    // OnScopeExit restores the old directory even when an ASSERT ends the test early.
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    testsupport::OnScopeExit back([old] { QDir::setCurrent(old); });

    Names source;
    vrt::Browse browse(source);
    browse.resetFromView();
    vrt::BrowseView view(browse);
    BrowseQuickFilterAdapter adapter(browse);
    struct : XQUICKFILTERCLASS {
        int doubles = 0; // TAKEDOUBLE(1) calls
        // Adds 1 only for a call with 1; other arguments leave the count unchanged.
        void TAKEDOUBLE(int how) override { doubles += how == 1; }
    } qf;
    XQUICKFILTERCLASS::Keys keys;
    // F5 adds an equal level, F6 opens the search, F7 cancels a level and Shift+F7 cancels all
    // levels.
    keys.enable = QuickFilterWindows::keyCode(Qt::Key_F5, Qt::NoModifier);
    keys.enableInstringString = QuickFilterWindows::keyCode(Qt::Key_F6, Qt::NoModifier);
    keys.disable = QuickFilterWindows::keyCode(Qt::Key_F7, Qt::NoModifier);
    keys.disableAll = QuickFilterWindows::keyCode(Qt::Key_F7, Qt::ShiftModifier);
    qf.INIT(1, adapter, keys, "Filtrirano", "", false, false, false, false);
    // Ctrl+L later opens the load window and Ctrl+S the save window.
    qf.SETOPTIONS(0, QuickFilterWindows::keyCode(Qt::Key_L, Qt::ControlModifier),
                  QuickFilterWindows::keyCode(Qt::Key_S, Qt::ControlModifier));
    qf.SETFILTERFILENAME(true, "Imenik", "Imenik", true);
    // Each field reads one cell of the selected row: field 0 reads the first cell and field 1 the
    // second. Grad is given the @n5 picture, and its search is later switched to a range of
    // numbers.
    qf.ADDFIELD([&] { return browse.model().rows()[size_t(browse.selected())].cells[0]; }, 0, "CON:Prezime", "Prezime",
                "@s40");
    qf.ADDFIELD([&] { return browse.model().rows()[size_t(browse.selected())].cells[1]; }, 1, "CON:Grad", "Grad",
                "@n5");
    auto* windows = new QuickFilterWindows(qf, view);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    // Selects the second row, and syncs the view so F5 takes that row's first cell.
    browse.select(1);
    view.syncSelection();
    QTest::keyClick(&view, Qt::Key_F5);
    EXPECT_EQ(browse.filter(), "CON:Prezime = 'Kovač'");

    {
        // The range button turns the search into the low/high form. 10 and 20 become
        // INRANGE(CON:Grad,10,20), joined by AND to the earlier level.
        testsupport::ScopedDialogRunner r(drive([](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), "Search");
            d.findChild<QPushButton*>("range")->click(); // a range of numbers
            EXPECT_EQ(d.windowTitle(), "Numbers");
            d.findChild<QLineEdit*>("low")->setText("10");
            d.findChild<QLineEdit*>("high")->setText("20");
            d.findChild<QPushButton*>("apply")->click();
        }));
        // Column 1 is current, so F6 acts on the Grad field.
        view.setCurrentIndex(browse.model().index(1, 1));
        QTest::keyClick(&view, Qt::Key_F6);
    }
    EXPECT_EQ(browse.filter(), "CON:Prezime = 'Kovač' AND INRANGE(CON:Grad,10,20)");

    {
        testsupport::ScopedDialogRunner r(drive([](QDialog& d) {
            d.findChild<QLineEdit*>("name")->setText("Kovači");
            // Saved with default checked; the load window below then shows this entry in bold.
            d.findChild<QCheckBox*>("default")->setChecked(true);
            d.findChild<QPushButton*>("ok")->click();
        }));
        QTest::keyClick(&view, Qt::Key_S, Qt::ControlModifier);
    }
    ASSERT_EQ(qf.FF.size(), 1u);
    EXPECT_EQ(qf.FF[0].FILTERSTYLE, 2);

    // Clears every level; the saved filter is what brings them back.
    QTest::keyClick(&view, Qt::Key_F7, Qt::ShiftModifier); // cancel all
    EXPECT_EQ(browse.filter(), "");
    {
        testsupport::ScopedDialogRunner r(drive([](QDialog& d) {
            auto* list = d.findChild<QListWidget*>("list");
            ASSERT_EQ(list->count(), 1);
            EXPECT_TRUE(list->item(0)->font().bold());
            d.findChild<QPushButton*>("load")->click();
        }));
        QTest::keyClick(&view, Qt::Key_L, Qt::ControlModifier);
    }
    EXPECT_EQ(browse.filter(), "CON:Prezime = 'Kovač' AND INRANGE(CON:Grad,10,20)");
    EXPECT_EQ(qf.LOADEDFILTERNAME(), "Kovači");

    // The drop list of saved filters: "none" cancels the loaded filter, a name loads it.
    QComboBox quick;
    // Holds "none" plus the one saved filter; index 1 is current because that filter is loaded.
    windows->setQuickList(&quick);
    ASSERT_EQ(quick.count(), 2);
    EXPECT_EQ(quick.itemText(0), "none");
    EXPECT_EQ(quick.currentIndex(), 1);
    emit quick.activated(0);
    EXPECT_FALSE(qf.LOADEDFILTERSTATE());
    EXPECT_EQ(browse.filter(), "");
    emit quick.activated(1);
    EXPECT_EQ(browse.filter(), "CON:Prezime = 'Kovač' AND INRANGE(CON:Grad,10,20)");

    // An entry of the window registered as a field: its keys act on that field.
    QLineEdit city;
    // Field 40 reads a window entry instead of a list cell. addRegion joins the entry to control
    // 40, and the entry gets the pointing hand.
    qf.ADDFIELD([&] { return city.text(); }, 0, "CON:Mjesto", "Mjesto", "@s20", 40);
    windows->addRegion(&city, 40);
    EXPECT_EQ(city.cursor().shape(), Qt::PointingHandCursor);
    // A region registered after ADDCURSOR has that picture for its pointer; one the program
    // cannot find keeps the hand.
    QImage pointer(16, 16, QImage::Format_ARGB32);
    pointer.fill(Qt::red);
    ASSERT_TRUE(pointer.save(folder.file("pointer.png")));
    QLineEdit street, postCode;
    // The cursor set here applies to regions registered after it; street's pixel at (4,4) shows
    // the loaded red picture.
    qf.ADDCURSOR(folder.file("pointer.png"));
    // F9 is given as this field's own key; it is pressed on street and on city below.
    qf.ADDFIELD([&] { return street.text(); }, 0, "CON:Ulica", "Ulica", "@s20", 41, {},
                QuickFilterWindows::keyCode(Qt::Key_F9, Qt::NoModifier));
    windows->addRegion(&street, 41);
    // The field's own key on its region reaches the window's TAKEDOUBLE.
    const int doublesBefore = qf.doubles;
    QTest::keyClick(&street, Qt::Key_F9);
    EXPECT_EQ(qf.doubles, doublesBefore + 1);
    QTest::keyClick(&city, Qt::Key_F9); // not the key of the city's field
    EXPECT_EQ(qf.doubles, doublesBefore + 1);
    EXPECT_EQ(street.cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(street.cursor().pixmap().toImage().pixelColor(4, 4), QColor(Qt::red));
    // A file that cannot be found leaves the next region with the hand.
    qf.ADDCURSOR("nowhere.cur");
    windows->addRegion(&postCode, 42);
    EXPECT_EQ(postCode.cursor().shape(), Qt::PointingHandCursor);
    city.setText("Zadar");
    QTest::keyClick(&city, Qt::Key_F5);
    // The new level comes first, and the levels loaded before are bracketed after "AND(".
    EXPECT_EQ(browse.filter(), "CON:Mjesto = 'Zadar' AND(CON:Prezime = 'Kovač' AND INRANGE(CON:Grad,10,20))");
    qf.SETVORNISET(true); // now a click offers the four ways instead
    QTest::keyClick(&city, Qt::Key_F7);
    EXPECT_EQ(qf.FILTERNUM, 1);

    // "Show Filters" lists the fields with their conditions.
    {
        // One row for each of the four fields added (Prezime, Grad, Mjesto, Ulica), with the
        // condition text in column 8.
        testsupport::ScopedDialogRunner r(drive([](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), "Show Filters");
            auto* table = d.findChild<QTableWidget*>();
            ASSERT_NE(table, nullptr);
            ASSERT_EQ(table->rowCount(), 4);
            EXPECT_EQ(table->horizontalHeaderItem(8)->text(), "FilterToFilter");
            QStringList conditions;
            for (int row = 0; row < 4; ++row)
                conditions << table->item(row, 8)->text();
            EXPECT_TRUE(conditions.contains("CON:Mjesto = 'Zadar'"));
        }));
        windows->showFilters();
    }
}

// The windows belong to the list's view and may outlive their filter: a filter deleted while
// one of its windows is open (by the program's code, a timer, another window) leaves a window
// that reads nothing of it. The next press ends the window, the view's keys reach nothing, and
// the view goes on working.
TEST(QuickFilterWindowsTest, AWindowOpenWhenItsFilterGoesEndsAtItsNextPress)
{
    // Helpers that build window actions. click presses a named button; key presses a key on a
    // named child, or on the dialog itself when the child is null; named fills the name entry.
    const auto click = [](const char* name) {
        return [name](QDialog& d) {
            auto* button = d.findChild<QPushButton*>(QString::fromLatin1(name));
            ASSERT_NE(button, nullptr);
            QTest::mouseClick(button, Qt::LeftButton);
        };
    };
    const auto key = [](const char* child, Qt::Key k) {
        return [child, k](QDialog& d) {
            QWidget* on = child ? d.findChild<QWidget*>(QString::fromLatin1(child)) : &d;
            ASSERT_NE(on, nullptr);
            QTest::keyClick(on, k);
        };
    };
    const auto named = [](const char* name) {
        return [name](QDialog& d) { d.findChild<QLineEdit*>(QStringLiteral("name"))->setText(QString::fromLatin1(name)); };
    };
    // Each case opens one window by its key, deletes the filter while the window runs, then
    // presses one of the window's buttons or keys.
    const struct {
        const char* what;
        Qt::Key open;
        Qt::KeyboardModifiers modifiers;
        std::function<void(QDialog&)> fill, press;
    } cases[] = {
        {"search: the range button", Qt::Key_F6, Qt::NoModifier, {}, click("range")},
        {"search: Apply", Qt::Key_F6, Qt::NoModifier, {}, click("apply")},
        {"search: Enter", Qt::Key_F6, Qt::NoModifier, {}, key("low", Qt::Key_Return)},
        {"search: Esc", Qt::Key_F6, Qt::NoModifier, {}, key(nullptr, Qt::Key_Escape)},
        {"save: OK", Qt::Key_S, Qt::ControlModifier, named("Novi"), click("ok")},
        {"load: Load", Qt::Key_L, Qt::ControlModifier, {}, click("load")},
        {"load: Delete", Qt::Key_L, Qt::ControlModifier, {}, click("delete")},
        {"load: F2", Qt::Key_L, Qt::ControlModifier, {}, key("list", Qt::Key_F2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder and working directory for each case, so a save or delete in one case cannot
        // change the list seen by the next.
        const testsupport::TempFolder folder; // each case's own saved filters
        const testsupport::CwdGuard inFolder(folder.path());
        Names source;
        vrt::Browse browse(source);
        browse.resetFromView();
        vrt::BrowseView view(browse);
        BrowseQuickFilterAdapter adapter(browse);
        // The filter is created on the heap so the window's timer can delete it mid-run.
        auto* filter = new XQUICKFILTERCLASS;
        XQUICKFILTERCLASS::Keys keys;
        keys.enable = QuickFilterWindows::keyCode(Qt::Key_F5, Qt::NoModifier);
        keys.enableInstringString = QuickFilterWindows::keyCode(Qt::Key_F6, Qt::NoModifier);
        filter->INIT(1, adapter, keys, "Filtrirano", "", false, false, false, false);
        filter->SETOPTIONS(0, QuickFilterWindows::keyCode(Qt::Key_L, Qt::ControlModifier),
                           QuickFilterWindows::keyCode(Qt::Key_S, Qt::ControlModifier));
        filter->SETFILTERFILENAME(true, "Imenik", "Imenik", true);
        // std::max clamps a selection below 0 to row 0, so the field's read never indexes before
        // the first row.
        filter->ADDFIELD([&] { return browse.model().rows()[size_t(std::max(0, browse.selected()))].cells[0]; }, 0,
                         "CON:Prezime", "Prezime", "@s40");
        filter->ADDFIELD([&] { return browse.model().rows()[size_t(std::max(0, browse.selected()))].cells[1]; }, 1,
                         "CON:Grad", "Grad", "@n5");
        // A level to save, and a saved filter to load, delete or make the default.
        browse.select(1);
        view.syncSelection();
        // Adds CON:Prezime = 'Kovač' from row 1 and saves it, giving the load window an entry and
        // the drop list its second item.
        ASSERT_TRUE(filter->addEqual(0));
        ASSERT_TRUE(filter->saveCurrent(QStringLiteral("Kovači"), false));
        QComboBox quick;
        auto* windows = new QuickFilterWindows(*filter, view);
        windows->setQuickList(&quick);
        ASSERT_EQ(quick.count(), 2);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.setCurrentIndex(browse.model().index(1, 1));

        // The window runs in its own loop; once it runs, the filter goes and the press comes.
        QString opened;
        bool ended = false;
        int runs = 0;
        {
            // Unlike drive, this runner calls exec, so the window runs its own loop. The
            // zero-delay timer fires inside that loop. std::exchange nulls the pointer as the
            // filter is deleted, so the delete after the block does nothing.
            testsupport::ScopedDialogRunner r([&](QDialog& d) {
                ++runs;
                opened = d.objectName();
                QTimer::singleShot(0, &d, [&] {
                    if (c.fill)
                        c.fill(d);
                    delete std::exchange(filter, nullptr);
                    c.press(d);
                    ended = !d.isVisible();
                    if (!ended)
                        d.reject(); // a window left open fails the case, not the run
                });
                return d.exec();
            });
            QTest::keyClick(&view, c.open, c.modifiers);
            // Exactly one window ran, the filter is gone, and the press closed the window; the
            // window's object name is printed when it did not close.
            EXPECT_EQ(runs, 1);
            EXPECT_EQ(filter, nullptr);
            EXPECT_TRUE(ended) << qPrintable(opened);
        }
        // Frees the filter only when the timer never ran.
        delete filter;
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        // What the filter set stays with the list; its keys and its drop list reach nothing.
        EXPECT_EQ(browse.filter(), "CON:Prezime = 'Kovač'");
        {
            // Counts any further window. F6, Ctrl+L and the drop list must open none, so runs
            // stays 1.
            testsupport::ScopedDialogRunner r([&](QDialog& d) {
                ++runs;
                return d.result();
            });
            QTest::keyClick(&view, Qt::Key_F6);
            QTest::keyClick(&view, Qt::Key_L, Qt::ControlModifier);
            emit quick.activated(0);
        }
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(browse.filter(), "CON:Prezime = 'Kovač'");
        // Down moves from row 1 to row 2, so the view still handles its own keys.
        QTest::keyClick(&view, Qt::Key_Down); // the list itself still moves
        EXPECT_EQ(view.currentIndex().row(), 2);
    }
}

TEST(FilterBuilderViewTest, InsertDropDeleteAndQueryNames)
{
    testsupport::TempFolder folder;
    CFILTERLIST filter;
    filter.INIT();
    filter.ADDCOL("Name", "CON:Prezime", 18, "@s40", false);
    filter.ADDCOL("City", "CON:Grad", 18, "@s40", false);
    filter.APPNAME = "Velmora";
    filter.PROCNAME = "Imenik";
    // The saved queries go to q.ini in the temporary folder.
    filter.INITINI(folder.file("q.ini"));
    FilterBuilderView view(filter);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    // Esc with no condition must leave the model empty, as the count of 0 below shows.
    QTest::keyClick(&view, Qt::Key_Escape); // nothing to edit yet
    auto& model = view.builderModel();
    // Esc while the new condition is being made takes it back out.
    view.insertCondition();
    QWidget* cell = view.indexWidget(view.currentIndex());
    ASSERT_NE(cell, nullptr);
    QTest::keyClick(cell, Qt::Key_Escape);
    ASSERT_TRUE(testsupport::waitFor([&] { return !view.editing(); }));
    ASSERT_EQ(model.rowCount(), 0);
    // Enter goes on cell by cell, as Tab does; in the connector it keeps the condition, whole.
    view.insertCondition();
    // Four Enters walk columns 0 to 3. The final Enter, in the connector, commits the row with the
    // default first column, Equal, an empty value and DONE.
    for (int column = 0; column < 4; ++column) {
        // Enter's commit is queued
        ASSERT_TRUE(testsupport::waitFor([&] { return view.editing() && view.currentIndex() == model.index(0, column); })) << column;
        QTest::keyClick(view.indexWidget(view.currentIndex()), Qt::Key_Return);
    }
    ASSERT_TRUE(testsupport::waitFor([&] { return !view.editing(); }));
    ASSERT_EQ(model.rowCount(), 1);
    const FilterCondition& made = filter.FILTERQ[0];
    EXPECT_EQ(QStringList({made.COLUMN, made.OPERATOR, made.VALUE, made.CONNECTION}).join('|'), "Name|Equal||DONE");
    // setData writes to FILTERQ directly; the connector stays DONE, so no new row opens.
    model.setData(model.index(0, 0), "City", Qt::EditRole);
    model.setData(model.index(0, 1), "Contains", Qt::EditRole);
    model.setData(model.index(0, 2), "greb", Qt::EditRole);
    EXPECT_EQ(filter.FILTERQ[0].CONNECTION, "DONE");

    QMimeData mime;
    // Dropped on the view, this text adds a second condition on Name with the value Horvat.
    mime.setText("Name[+];Horvat");
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &drop);
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.index(1, 2).data().toString(), "Horvat");
    // Contains becomes MATCH against '*GREB*'. Both sides are upper-cased and joined by AND inside
    // one bracket.
    EXPECT_EQ(filter.GETFILTER(), "( MATCH(upper(CON:Grad) , '*GREB*') AND upper(CON:Prezime)  = 'HORVAT')");

    // Changing the first connector to "OR" keeps the query ended by the last one.
    model.setData(model.index(0, 3), "OR", Qt::EditRole);
    EXPECT_EQ(model.rowCount(), 2);

    {
        testsupport::ScopedDialogRunner r(drive([](QDialog& d) {
            d.findChild<QLineEdit*>("name")->setText("Zagrepčani");
            d.findChild<QPushButton*>("ok")->click();
        }));
        // The save window gives the query a name, which queryNames then lists.
        filter.SAVE();
    }
    EXPECT_EQ(filter.queryNames(), QStringList({"Zagrepčani"}));

    view.setCurrentIndex(model.index(1, 0));
    // Deleting row 1 turns row 0's OR back into DONE, so the query still ends.
    QTest::keyClick(&view, Qt::Key_Delete);
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(filter.FILTERQ[0].CONNECTION, "DONE");

    {
        testsupport::ScopedDialogRunner r(drive([](QDialog& d) {
            d.findChild<QPushButton*>("select")->click();
        }));
        // The load window's select button brings back the two saved conditions. LOAD changes
        // FILTERQ, and reload makes the model show them.
        filter.LOAD();
    }
    model.reload();
    EXPECT_EQ(model.rowCount(), 2);
}

// A double click opens a condition's cell for change. Changing the last connector so that the
// query goes on opens the new condition for editing; Esc takes it back out and the query ends
// where it did.
TEST(FilterBuilderViewTest, ADoubleClickChangesAndANewConditionOpens)
{
    CFILTERLIST filter;
    filter.INIT();
    filter.ADDCOL("Name", "CON:Prezime", 18, "@s40", false);
    filter.FILTERQ = {{"Name", "Equal", "Horvat", "DONE"}};
    FilterBuilderView view(filter);
    auto& model = view.builderModel();
    // FILTERQ is set directly, so reload is needed before the view shows the condition.
    model.reload();
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    const QModelIndex value = model.index(0, 2);
    // The double click opens a line edit in the value cell; Enter writes its text to
    // FILTERQ[0].VALUE.
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(value).center());
    ASSERT_TRUE(testsupport::waitFor([&] { return view.editing(); }));
    auto* entry = qobject_cast<QLineEdit*>(view.indexWidget(value));
    ASSERT_NE(entry, nullptr);
    entry->setText("Kovač");
    QTest::keyClick(entry, Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitFor([&] { return !view.editing(); }));
    EXPECT_EQ(filter.FILTERQ[0].VALUE, "Kovač");

    // The connector chosen with Enter, or with Tab on to the next cell.
    for (const auto& [connector, key] : {std::pair{"AND", Qt::Key_Return}, std::pair{"OR", Qt::Key_Tab}}) {
        SCOPED_TRACE(connector);
        const QModelIndex connection = model.index(0, 3);
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(connection).center());
        ASSERT_TRUE(testsupport::waitFor([&] { return view.editing(); }));
        auto* combo = qobject_cast<QComboBox*>(view.indexWidget(connection));
        ASSERT_NE(combo, nullptr);
        combo->setCurrentIndex(combo->findText(connector));
        QTest::keyClick(combo, key);
        // The new condition opens by itself, in its first cell.
        ASSERT_TRUE(testsupport::waitFor([&] { return view.editing() && view.currentIndex() == model.index(1, 0); }));
        ASSERT_EQ(model.rowCount(), 2);
        QWidget* cell = view.indexWidget(view.currentIndex());
        ASSERT_NE(cell, nullptr);
        QTest::keyClick(cell, Qt::Key_Escape);
        ASSERT_TRUE(testsupport::waitFor([&] { return !view.editing(); }));
        ASSERT_EQ(model.rowCount(), 1);
        EXPECT_EQ(filter.FILTERQ[0].CONNECTION, "DONE");
    }
    // Only the changed value remains, upper-cased.
    EXPECT_EQ(filter.GETFILTER(), "( upper(CON:Prezime)  = 'KOVAČ')");
}

// A new condition left by a click elsewhere before it has an operator, on another widget or on
// another condition, goes: it would leave the whole filter empty.
TEST(FilterBuilderViewTest, ANewConditionLeftByAClickElsewhereGoes)
{
    CFILTERLIST filter;
    filter.INIT();
    filter.ADDCOL("Name", "CON:Prezime", 18, "@s40", false);
    filter.FILTERQ = {{"Name", "Equal", "Horvat", "DONE"}};
    // A second widget beside the view, so a click can move focus away from the view.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* view = new FilterBuilderView(filter, &window);
    auto* other = new QLineEdit(&window);
    layout->addWidget(view);
    layout->addWidget(other);
    auto& model = view->builderModel();
    model.reload();
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    const std::vector<std::pair<const char*, std::function<void()>>> clicks = {
        {"another widget", [&] { QTest::mouseClick(other, Qt::LeftButton); }},
        {"another condition", [&] { QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(model.index(0, 2)).center()); }},
    };
    for (const auto& [where, click] : clicks) {
        SCOPED_TRACE(where);
        // The view has focus before insertCondition, so the wait can see focus pass to the new
        // row's editor.
        view->setFocus();
        view->insertCondition();
        ASSERT_TRUE(testsupport::waitFor([&] { return view->editing() && QApplication::focusWidget() != view; }));
        ASSERT_EQ(model.rowCount(), 2);
        click();
        // A click on condition 0 may open that row's editor, so either state ends the wait.
        ASSERT_TRUE(testsupport::waitFor([&] { return !view->editing() || view->currentIndex().row() == 0; }));
        ASSERT_TRUE(testsupport::waitFor([&] { return model.rowCount() == 1; })) << filter.FILTERQ.back().OPERATOR.toStdString();
        EXPECT_EQ(filter.FILTERQ[0].CONNECTION, "DONE");
        EXPECT_EQ(filter.GETFILTER(), "( upper(CON:Prezime)  = 'HORVAT')");
        // Closes an editor opened by the click, so the next round starts with nothing being
        // edited.
        if (view->editing())
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        ASSERT_TRUE(testsupport::waitFor([&] { return !view->editing(); }));
    }
}
