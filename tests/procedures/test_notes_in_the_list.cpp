// The organiser window as velmora assembles it: notes typed into their list with real clicks
// and keys, and the mail list's menu from the keyboard.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>

#include "procedures/common/ReservedRows.h"
#include "runtime/ErrorClass.h"
#include "runtime/PopupMenu.h"
#include "tests/procedures/AssembledFixture.h"
#include "tests/procedures/OtherProgram.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WaitFor.h"

using organiser::OrganiserList;
using organiser::OrganiserListView;
namespace ctl = organiser::ctl;
using testsupport::presenter;
using testsupport::waitFor;

namespace {

class NotesInTheList : public AssembledOrganiserTest {
protected:
    void SetUp() override
    {
        AssembledOrganiserTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        openActiveWindow();
        if (HasFatalFailure())
            return;
        showPage(1);
        view = panes->view(ctl::Notes);
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(waitFor([&] { return notes().rowCount() > 3 && view->isVisible(); }));
        presenter().clear();
        testsupport::clearModalLog();
    }
    OrganiserList& notes() { return list(ctl::Notes); }
    int column(const char* field) { return notes().def().columnOf(QLatin1String(field)); }
    QPoint cellCentre(int row, const char* field)
    {
        const QModelIndex cell = view->model()->index(row, column(field));
        view->scrollTo(cell);
        return view->visualRect(cell).center();
    }
    void click(int row, const char* field) { QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cellCentre(row, field)); }
    QLineEdit* editor()
    {
        for (QLineEdit* e : view->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible())
                return e;
        return nullptr;
    }
    // The editor open on `row` and the column of `field`, the keyboard in it.
    QLineEdit* editing(int row, const char* field)
    {
        const bool open = waitFor([&] {
            return editor() && view->currentIndex().row() == row && view->currentIndex().column() == column(field);
        });
        EXPECT_TRUE(open) << "an editor on row " << row << ", " << field;
        return open ? editor() : nullptr;
    }
    std::string stored(const QString& id, const char* field)
    {
        const auto r = query(std::string("SELECT ") + field + " FROM Notes WHERE ID = " + id.toStdString());
        return r.empty() ? std::string("(none)") : r[0];
    }
    QAbstractButton* button(const char* name) { return window->findChild<QAbstractButton*>(QLatin1String(name)); }
    // F2 on the title of `row`, chosen with a click: the editor open on it.
    QLineEdit* editTitle(int row)
    {
        click(row, "NOTE:NASLOV");
        if (!waitFor([&] { return notes().selected() == row; }))
            return nullptr;
        view->setFocus();
        QTest::keyClick(view, Qt::Key_F2);
        return editing(row, "NOTE:NASLOV");
    }

    OrganiserListView* view = nullptr;
};

} // namespace

// A click on the title of the selected note only selects it: Delete then asks about the
// note, and no title is erased or stored without an edit.
TEST_F(NotesInTheList, AClickOnTheSelectedTitleOnlySelectsIt)
{
    const int row = 1;
    const QString id = notes().cell("NOTE:ID", row);
    const std::string title = stored(id, "NASLOV");
    ASSERT_FALSE(title.empty());
    click(row, "NOTE:NASLOV");
    WAIT_EQ(notes().selected(), row);
    click(row, "NOTE:NASLOV");
    // An editor a click opened would come a double-click interval after it.
    EXPECT_FALSE(waitFor([&] { return editor() != nullptr; }, 3 * QApplication::doubleClickInterval())) << "no editor from a click";
    presenter().queueButton(vrt::BUTTON_NO);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    click(row + 1, "NOTE:NASLOV");
    WAIT_EQ(notes().selected(), row + 1);
    EXPECT_EQ(stored(id, "NASLOV"), title);
    EXPECT_EQ(notes().cell("NOTE:NASLOV", row).toStdString(), title);
    ASSERT_EQ(presenter().calls("message").size(), 1u) << "Delete asked about the note";
}

// Up and Down in an editor write the cell and go on in the same column of the row above or
// below; Tab walks only the columns the user sees, and past the last one the row is written
// and the editing ends, so no typing lands in the remark nobody sees.
TEST_F(NotesInTheList, ArrowsGoOnEditingAndTabSkipsTheHiddenRemark)
{
    const int row = 1;
    const QString first = notes().cell("NOTE:ID", row), second = notes().cell("NOTE:ID", row + 1);
    const std::string remark = stored(first, "NAPOMENA");
    click(row, "NOTE:OPIS");
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cellCentre(row, "NOTE:OPIS"));
    QLineEdit* e = editing(row, "NOTE:OPIS");
    ASSERT_TRUE(e);
    e->selectAll();
    QTest::keyClicks(e, "gore");
    QTest::keyClick(e, Qt::Key_Down);
    e = editing(row + 1, "NOTE:OPIS");
    ASSERT_TRUE(e);
    WAIT_EQ(stored(first, "OPIS"), "gore");
    e->selectAll();
    QTest::keyClicks(e, "dolje");
    QTest::keyClick(e, Qt::Key_Up);
    e = editing(row, "NOTE:OPIS");
    ASSERT_TRUE(e);
    WAIT_EQ(stored(second, "OPIS"), "dolje");

    // Tab from the description, the last column shown: written, and nothing more is edited.
    e->selectAll();
    QTest::keyClicks(e, "opis");
    QTest::keyClick(e, Qt::Key_Tab);
    WAIT_TRUE(!editor());
    WAIT_EQ(stored(first, "OPIS"), "opis");
    QTest::keyClicks(QApplication::focusWidget(), "SKRIVENO");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(stored(first, "NAPOMENA"), remark);
    EXPECT_EQ(query("SELECT COUNT(*) FROM Notes WHERE NAPOMENA = 'SKRIVENO'")[0], "0");

    // A remark shown in the list is edited as any other column.
    view->horizontalHeader()->setSectionHidden(column("NOTE:NAPOMENA"), false);
    view->horizontalHeader()->resizeSection(column("NOTE:NAPOMENA"), 120);
    click(row, "NOTE:OPIS");
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cellCentre(row, "NOTE:OPIS"));
    e = editing(row, "NOTE:OPIS");
    ASSERT_TRUE(e);
    QTest::keyClick(e, Qt::Key_Tab);
    e = editing(row, "NOTE:NAPOMENA");
    ASSERT_TRUE(e);
    e->selectAll();
    QTest::keyClicks(e, "vidljivo");
    QTest::keyClick(e, Qt::Key_Return);
    WAIT_EQ(stored(first, "NAPOMENA"), "vidljivo");
    // The window keeps its layout: the remark goes out of sight again for the tests after.
    view->horizontalHeader()->setSectionHidden(column("NOTE:NAPOMENA"), true);
}

// Shift+Tab from the title, the first column edited, writes it and ends the editing with
// the keyboard still in the list, as Tab past the last column does; Shift+Tab from the
// description goes back to the title.
TEST_F(NotesInTheList, ShiftTabFromTheTitleKeepsTheKeyboardInTheList)
{
    const int row = 1;
    const QString id = notes().cell("NOTE:ID", row);
    click(row, "NOTE:OPIS");
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cellCentre(row, "NOTE:OPIS"));
    QLineEdit* e = editing(row, "NOTE:OPIS");
    ASSERT_TRUE(e);
    QTest::keyClick(e, Qt::Key_Backtab, Qt::ShiftModifier);
    e = editing(row, "NOTE:NASLOV");
    ASSERT_TRUE(e);
    e->selectAll();
    QTest::keyClicks(e, "Sifra ");
    e->insert(QStringLiteral("ŽČĆ"));
    QTest::keyClick(e, Qt::Key_Backtab, Qt::ShiftModifier);
    WAIT_TRUE(!editor());
    WAIT_EQ(stored(id, "NASLOV"), "Sifra ŽČĆ");
    QApplication::processEvents();
    EXPECT_TRUE(view->hasFocus()) << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
    // Keys go on in the list: Delete asks about a note.
    presenter().queueButton(vrt::BUTTON_NO);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    EXPECT_EQ(presenter().calls("message").size(), 1u);
}

// The pane's Unos, Izmjena and Brisanje edit the list itself: a new note stands before the
// selected one with its title in an editor, a change opens the title's editor, a delete asks.
// No form opens.
TEST_F(NotesInTheList, ThePaneButtonsEditInTheList)
{
    const int before = notes().rowCount();
    const int row = 2;
    click(row, "NOTE:NASLOV");
    WAIT_EQ(notes().selected(), row);
    const QString wasThere = notes().cell("NOTE:ID", row);
    ASSERT_TRUE(button("Button16") && button("Button15") && button("Button17"));

    QTest::mouseClick(button("Button16"), Qt::LeftButton);
    QLineEdit* e = editing(row, "NOTE:NASLOV");
    ASSERT_TRUE(e);
    const QString added = notes().cell("NOTE:ID", row);
    EXPECT_NE(added, wasThere);
    EXPECT_EQ(notes().cell("NOTE:ID", row + 1), wasThere) << "the selected note moved one down";
    EXPECT_EQ(notes().rowCount(), before + 1);
    QTest::keyClicks(e, "Nova napomena");
    QTest::keyClick(e, Qt::Key_Return);
    WAIT_EQ(stored(added, "NASLOV"), "Nova napomena");

    QTest::mouseClick(button("Button15"), Qt::LeftButton);
    e = editing(row, "NOTE:NASLOV");
    ASSERT_TRUE(e);
    e->selectAll();
    QTest::keyClicks(e, "Promijenjena");
    QTest::keyClick(e, Qt::Key_Return);
    WAIT_EQ(stored(added, "NASLOV"), "Promijenjena");

    presenter().queueButton(vrt::BUTTON_YES);
    QTest::mouseClick(button("Button17"), Qt::LeftButton);
    WAIT_EQ(stored(added, "NASLOV"), "(none)");
    EXPECT_EQ(presenter().calls("message").size(), 1u);
    EXPECT_TRUE(testsupport::modalLog().isEmpty()) << testsupport::modalLog().join(",").toStdString();

    // Esc in a new note's first editor takes the insert back: no empty note stays.
    const int rows = notes().rowCount();
    const int notesStored = std::stoi(query("SELECT COUNT(*) FROM Notes")[0]);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert);
    e = editing(notes().selected(), "NOTE:NASLOV");
    ASSERT_TRUE(e);
    QTest::keyClicks(e, "ne");
    QTest::keyClick(e, Qt::Key_Escape);
    WAIT_EQ(notes().rowCount(), rows);
    EXPECT_EQ(std::stoi(query("SELECT COUNT(*) FROM Notes")[0]), notesStored);

    // The list's menu offers the same, enabled.
    const vrt::PopupMenu& menu = notes().browse().popup();
    for (const vrt::PopupMenu::Item& item : menu.items())
        EXPECT_TRUE(item.enabled) << item.text.toStdString();
}

// A new note the user leaves without writing to it does not stay, whichever way it is left:
// another row, another page, Unos again, or the session's end (the next start removes it). A
// note written to stays.
TEST_F(NotesInTheList, ANewNoteLeftUntouchedDoesNotStay)
{
    const auto storedNotes = [&] { return std::stoi(query("SELECT COUNT(*) FROM Notes")[0]); };
    enum class Leave { OtherRow, OtherPage, UnosAgainThenEsc, TypedThenOtherRow, TypedThenOtherPage, DeletedElsewhereThenOtherRow, SessionEnds };
    const struct {
        const char* what;
        Leave leave;
    } cases[] = {
        {"another row clicked", Leave::OtherRow},
        {"another page", Leave::OtherPage},
        {"Unos twice, then Esc", Leave::UnosAgainThenEsc},
        {"a title typed, then another row", Leave::TypedThenOtherRow},
        {"a title typed, then another page", Leave::TypedThenOtherPage},
        {"deleted by another program, then another row", Leave::DeletedElsewhereThenOtherRow},
        {"the session ends with it open", Leave::SessionEnds},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        presenter().clear();
        const int before = storedNotes();
        const int rows = notes().rowCount();
        click(2, "NOTE:NASLOV");
        WAIT_EQ(notes().selected(), 2);
        QTest::mouseClick(button("Button16"), Qt::LeftButton);
        QLineEdit* e = editing(2, "NOTE:NASLOV");
        ASSERT_TRUE(e);
        const QString added = notes().cell("NOTE:ID", 2);
        const QString first = notes().cell("NOTE:ID", 0);
        ASSERT_EQ(storedNotes(), before + 1);
        bool kept = false;
        switch (c.leave) {
        case Leave::OtherRow:
            click(0, "NOTE:NASLOV");
            break;
        case Leave::OtherPage:
            showPage(2);
            showPage(1);
            break;
        case Leave::UnosAgainThenEsc:
            QTest::mouseClick(button("Button16"), Qt::LeftButton);
            e = editing(2, "NOTE:NASLOV");
            ASSERT_TRUE(e);
            EXPECT_EQ(notes().cell("NOTE:ID", 2), added) << "the second Unos stays on the new note";
            QTest::keyClick(e, Qt::Key_Escape);
            break;
        case Leave::TypedThenOtherRow:
            e->insert(QString::fromUtf8("Čaj s Đurom"));
            click(0, "NOTE:NASLOV");
            kept = true;
            break;
        case Leave::TypedThenOtherPage:
            e->insert(QString::fromUtf8("Čaj s Đurom"));
            showPage(2);
            showPage(1);
            kept = true;
            break;
        case Leave::DeletedElsewhereThenOtherRow:
            ASSERT_EQ(otherProgramRuns("DELETE FROM Notes WHERE ID = " + added.toStdString()), "");
            click(0, "NOTE:NASLOV");
            break;
        case Leave::SessionEnds:
            // Nothing runs at the end: the next start finds the row noted as never confirmed.
            closeWindow();
            openActiveWindow();
            ASSERT_FALSE(HasFatalFailure());
            showPage(1);
            view = panes->view(ctl::Notes);
            ASSERT_TRUE(waitFor([&] { return view && view->isVisible() && notes().rowCount() > 0; }));
            break;
        }
        WAIT_EQ(storedNotes(), before + (kept ? 1 : 0));
        if (c.leave != Leave::DeletedElsewhereThenOtherRow) {
            EXPECT_TRUE(presenter().calls("message").empty()) << presenter().texts().join('|').toStdString();
        }
        WAIT_EQ(notes().rowCount(), rows + (kept ? 1 : 0));
        EXPECT_EQ(stored(added, "NASLOV"), kept ? "Čaj s Đurom" : "(none)");
        EXPECT_TRUE(waitFor([&] { return !reserved::isNoted(Tbl::Notes, added.toLongLong()); }))
            << "a kept note is never removed at a start, nor a later note given the same id";
        if (c.leave == Leave::OtherRow || c.leave == Leave::TypedThenOtherRow || c.leave == Leave::DeletedElsewhereThenOtherRow) {
            EXPECT_EQ(notes().selectedId().toString(), first) << "on the row clicked";
        }
        if (kept)
            query("DELETE FROM Notes WHERE ID = " + added.toStdString());
        notes().reset();
    }
}

// A new note stands before the note chosen, also when a note inserted earlier stands out of
// date order above it: the notes shown keep their places, Esc takes the new one back to the
// note chosen, and the delete question names the note in the user's language.
TEST_F(NotesInTheList, ANewNoteStandsBeforeTheNoteChosenAcrossReads)
{
    const auto shownIds = [&] {
        QStringList ids;
        for (int r = 0; r < notes().rowCount(); ++r)
            ids << notes().cell("NOTE:ID", r);
        return ids;
    };
    click(3, "NOTE:NASLOV");
    WAIT_EQ(notes().selected(), 3);
    QTest::mouseClick(button("Button16"), Qt::LeftButton);
    QLineEdit* e = editing(3, "NOTE:NASLOV");
    ASSERT_TRUE(e);
    const QString a1 = notes().cell("NOTE:ID", 3);
    QTest::keyClicks(e, "A1");
    QTest::keyClick(e, Qt::Key_Return);
    WAIT_EQ(stored(a1, "NASLOV"), "A1");
    const QStringList shown = shownIds();
    ASSERT_EQ(shown.indexOf(a1), 3);

    click(2, "NOTE:NASLOV");
    WAIT_EQ(notes().selected(), 2);
    const QString chosen = notes().cell("NOTE:ID", 2);
    QTest::mouseClick(button("Button16"), Qt::LeftButton);
    e = editing(2, "NOTE:NASLOV");
    ASSERT_TRUE(e);
    const QString added = notes().cell("NOTE:ID", 2);
    QStringList expected = shown;
    expected.insert(2, added);
    EXPECT_EQ(shownIds(), expected) << "the new note before the chosen one, A1 where it stood";

    QTest::keyClick(e, Qt::Key_Escape);
    WAIT_EQ(notes().rowCount(), int(shown.size()));
    EXPECT_EQ(shownIds(), shown);
    EXPECT_EQ(notes().cell("NOTE:ID").toStdString(), chosen.toStdString());
    EXPECT_EQ(view->currentIndex().row(), 2);

    presenter().queueButton(vrt::BUTTON_NO);
    QTest::mouseClick(button("Button17"), Qt::LeftButton);
    WAIT_EQ(presenter().calls("message").size(), 1u);
    EXPECT_EQ(presenter().calls("message")[0].text.toStdString(),
              "Obrisati bilješku \"" + notes().cell("NOTE:NASLOV").toStdString() + "\"?");
    EXPECT_EQ(stored(chosen, "ID"), chosen.toStdString());
}

// Shift+F10 opens the menu a right click opens, for the mail selected now: "Dodaj u kontakte"
// is offered for a stranger's mail and not for a contact's, whichever mail was pressed last.
TEST_F(AssembledOrganiserTest, ShiftF10OnTheMailListOffersAddingTheSelectedMailsSender)
{
    const std::string address = query("SELECT EMAIL FROM CON_CONTACTS WHERE EMAIL <> '' LIMIT 1")[0];
    const auto ids = query("SELECT ID FROM EMAIL WHERE INBOXID = " + std::to_string(sample.inboxId) + " ORDER BY ID");
    ASSERT_GE(ids.size(), 2u);
    query("UPDATE EMAIL SET REPLYTO = 'nitko@nepoznat.example' WHERE INBOXID = " + std::to_string(sample.inboxId));
    query("UPDATE EMAIL SET REPLYTO = '" + address + "' WHERE ID = " + ids[0]);
    openWindow();
    showPage(2);
    OrganiserList& mails = list(ctl::Email);
    OrganiserListView* view = panes->view(ctl::Email);
    ASSERT_TRUE(waitFor([&] { return mails.rowCount() >= 2; }));
    const auto rowOf = [&](const std::string& id) {
        for (int r = 0; r < mails.rowCount(); ++r)
            if (mails.cell("EM:ID", r).toStdString() == id)
                return r;
        return -1;
    };
    const int contactRow = rowOf(ids[0]), strangerRow = rowOf(ids[1]);
    ASSERT_GE(contactRow, 0);
    ASSERT_GE(strangerRow, 0);

    std::vector<bool> offered; // "Dodaj u kontakte" enabled, for each menu shown
    struct Runner {
        explicit Runner(vrt::PopupMenu::Runner r) : old(vrt::PopupMenu::setRunner(std::move(r))) {}
        ~Runner() { vrt::PopupMenu::setRunner(old); }
        vrt::PopupMenu::Runner old;
    } runner([&](const vrt::PopupMenu& menu, QPoint, QWidget*) {
        for (const vrt::PopupMenu::Item& item : menu.items())
            if (item.name == QLatin1String("DodajUKontakte"))
                offered.push_back(item.enabled);
        return 0;
    });
    const auto rightClick = [&](int row) {
        view->scrollTo(view->model()->index(row, 3));
        const QPoint at = view->visualRect(view->model()->index(row, 3)).center();
        QTest::mousePress(view->viewport(), Qt::RightButton, {}, at);
        QContextMenuEvent menu(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &menu);
        QTest::mouseRelease(view->viewport(), Qt::RightButton, {}, at);
    };
    const auto shiftF10 = [&](int row) {
        view->scrollTo(view->model()->index(row, 3));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(row, 3)).center());
        ASSERT_TRUE(waitFor([&] { return mails.selected() == row; }));
        QTest::keyClick(view, Qt::Key_F10, Qt::ShiftModifier);
    };
    rightClick(contactRow);
    shiftF10(strangerRow);
    rightClick(strangerRow);
    shiftF10(contactRow);
    EXPECT_EQ(offered, (std::vector<bool>{false, true, true, false}));
}

// F2 and Return open a note's editor whichever cell is current: on its title and description
// the editor of that cell, on its date, time or mark (nothing to type there) the title's.
TEST_F(NotesInTheList, F2AndReturnEditFromEveryCell)
{
    for (const Qt::Key k : {Qt::Key_F2, Qt::Key_Return}) {
        for (const char* from : {"NOTE:DATUM", "NOTE:VRIJEME", "NOTE:NASLOV", "NOTE:OPIS"}) {
            SCOPED_TRACE(std::string(from) + (k == Qt::Key_F2 ? " F2" : " Return"));
            click(1, from);
            ASSERT_TRUE(waitFor([&] { return view->currentIndex().row() == 1 && !editor(); }));
            view->setFocus();
            QTest::keyClick(view, k);
            const char* expected = QLatin1String(from) == QLatin1String("NOTE:OPIS") ? "NOTE:OPIS" : "NOTE:NASLOV";
            QLineEdit* e = editing(1, expected);
            ASSERT_NE(e, nullptr);
            QTest::keyClick(e, Qt::Key_Escape);
            ASSERT_TRUE(waitFor([&] { return !editor(); }));
        }
    }
}

// A title edited in the list while another program changes the note: its title changed, the
// edit is refused with the one sentence and the list shows the title as stored; another column
// changed, the title is written and the other program's text stays.
TEST_F(NotesInTheList, ATitleEditLeavesAnotherProgramsChange)
{
    for (const bool titleChanged : {true, false}) {
        SCOPED_TRACE(titleChanged ? "title changed" : "description changed");
        presenter().clear();
        const int row = 1;
        QLineEdit* e = editTitle(row);
        ASSERT_TRUE(e);
        const QString id = notes().cell("NOTE:ID", row);
        ASSERT_EQ(otherProgramRuns(std::string("UPDATE Notes SET ") + (titleChanged ? "NASLOV" : "OPIS") +
                                   " = 'Vanjski' WHERE ID = " + id.toStdString()),
                  "");
        e->selectAll();
        QTest::keyClicks(e, "Moj naslov");
        QTest::keyClick(e, Qt::Key_Return);
        const std::string title = titleChanged ? "Vanjski" : "Moj naslov";
        WAIT_EQ(stored(id, "NASLOV"), title);
        const auto shown = [&] {
            const int at = notes().browse().model().rowOf(QVariant(id.toLongLong()));
            return at < 0 ? std::string("(not listed)") : notes().cell("NOTE:NASLOV", at).toStdString();
        };
        WAIT_EQ(shown(), title);
        EXPECT_EQ(presenter().texts(), titleChanged ? QStringList{vrt::recordChangedText()} : QStringList{});
        if (!titleChanged) {
            EXPECT_EQ(stored(id, "OPIS"), "Vanjski");
        }
        ASSERT_TRUE(waitFor([&] { return !editor(); }));
    }
}

// A title typed into the list and Brisanje pressed before Enter: the title is taken first, so
// the question names the note as it now stands.
TEST_F(NotesInTheList, TheDeleteQuestionNamesTheTitleJustTyped)
{
    const int row = 1;
    QLineEdit* e = editTitle(row);
    ASSERT_TRUE(e);
    const QString id = notes().cell("NOTE:ID", row);
    e->selectAll();
    QTest::keyClicks(e, "Moj naslov");
    presenter().queueButton(vrt::BUTTON_NO);
    QTest::mouseClick(button("Button17"), Qt::LeftButton);
    WAIT_EQ(presenter().calls("message").size(), 1u);
    EXPECT_EQ(presenter().calls("message")[0].text.toStdString(), "Obrisati bilješku \"Moj naslov\"?");
    WAIT_EQ(stored(id, "NASLOV"), "Moj naslov");
}
