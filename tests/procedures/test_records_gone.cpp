// The organiser window as velmora assembles it, while another program deletes or changes the
// record the user is finding or editing: one message in the user's words, no form on another
// record, nothing written, and the list shows what is stored.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include "data/Globals.h"
#include "extensions/EditInPlaceView.h"
#include "procedures/common/TranslationRefresh.h"
#include "procedures/common/TreeLists.h"
#include "procedures/common/TreeQueueModel.h"
#include "procedures/organiser/window/Commands.h"
#include "procedures/common/VelmoraDll.h"
#include "procedures/contacts/Contacts.h"
#include "procedures/contacts/ContactsBrowse.h"
#include "runtime/BrowseView.h"
#include "runtime/Dialogs.h"
#include "runtime/ErrorClass.h"
#include "runtime/UpdateDialog.h"
#include "procedures/organiser/window/ProcedureTables.h"
#include "tests/procedures/AssembledFixture.h"
#include "tests/procedures/OtherProgram.h"
#include "tests/procedures/RibbonClicks.h"
#include "tests/support/LanguageChange.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WaitFor.h"

using organiser::OrganiserList;
using organiser::OrganiserListView;
namespace ctl = organiser::ctl;
using testsupport::presenter;
using testsupport::waitFor;

namespace {

const QString kGone = QStringLiteral("Drugi program ili korisnik je u međuvremenu obrisao ovaj zapis, pa promjena nije spremljena.");

class RecordsGone : public AssembledOrganiserTest {
protected:
    void SetUp() override
    {
        AssembledOrganiserTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        openActiveWindow();
        presenter().clear();
        testsupport::clearModalLog();
    }
    std::string one(const std::string& sql)
    {
        const auto r = query(sql);
        return r.empty() ? std::string("(none)") : r[0];
    }
    // A row of a contact browse chosen with the mouse; its contact's id.
    static long chooseRow(mailpeople::ContactsBrowse& w, int row)
    {
        vrt::BrowseView* view = w.list();
        const QModelIndex at = view->model()->index(row, 1);
        view->scrollTo(at);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(at).center());
        EXPECT_TRUE(waitFor([&] { return view->browse().selected() == row; }));
        return long(view->browse().selectedId().toLongLong());
    }
    // The contact picker a form opened, shown once it lists `rows` rows; null for another window.
    static mailpeople::ContactsBrowse* shownPicker(QDialog& d, int rows)
    {
        auto* browse = qobject_cast<mailpeople::ContactsBrowse*>(&d);
        EXPECT_TRUE(browse);
        if (!browse)
            return nullptr;
        browse->show();
        browse->activateWindow();
        EXPECT_TRUE(waitFor([&] { return browse->list()->model()->rowCount() >= rows; }));
        return browse;
    }
    static QPushButton* buttonShowing(QWidget& w, const QString& text)
    {
        for (QPushButton* b : w.findChildren<QPushButton*>())
            if (b->text().remove(QLatin1Char('&')) == text)
                return b;
        return nullptr;
    }
};

} // namespace

// The customer picker's search finds a contact; another program deletes it while it is shown;
// "Izmijeni ovaj" says so and opens no form, least of all on the contact chosen in the list.
TEST_F(RecordsGone, EditThisOnAContactDeletedMeanwhileOpensNoForm)
{
    long chosen = 0, found = 0;
    std::string chosenRow;
    int searches = 0, changeForms = 0;
    testsupport::ScopedDialogRunner runner([&](QDialog& d) -> int {
        if (auto* browse = qobject_cast<mailpeople::ContactsBrowse*>(&d)) {
            browse->show();
            EXPECT_TRUE(waitFor([&] { return browse->list()->model()->rowCount() > 1; }));
            chosen = chooseRow(*browse, 0);
            chosenRow = one("SELECT PREZIME || '|' || IME || '|' || EMAIL FROM CON_Contacts WHERE ID = " + std::to_string(chosen));
            const auto listed = [&] {
                QStringList ids;
                const vrt::BrowseModel& model = browse->list()->browse().model();
                for (int r = 0; r < model.rowCount(); ++r)
                    ids << model.idAt(r).toString();
                return ids.join(',').toStdString();
            };
            // A listed contact of another surname than the chosen one's, found by its surname
            // (typed letters, so plain ones).
            found = std::stol(one("SELECT ID FROM CON_Contacts WHERE ID <> " + std::to_string(chosen) + " AND ID IN (" + listed() +
                                  ") AND PREZIME <> '' AND PREZIME NOT GLOB '*[^A-Za-z]*' AND PREZIME NOT IN "
                                  "(SELECT PREZIME FROM CON_Contacts WHERE ID = " + std::to_string(chosen) + ") ORDER BY ID LIMIT 1"));
            QTest::mouseClick(browse->button(QStringLiteral("?FIND")), Qt::LeftButton);
            // The list no longer offers the contacts that went.
            EXPECT_TRUE(waitFor([&] { return one("SELECT COUNT(*) FROM CON_Contacts WHERE ID IN (" + listed() + ")") ==
                                             std::to_string(browse->list()->model()->rowCount()); }))
                << listed();
            EXPECT_EQ(browse->list()->browse().selectedId().toLongLong(), chosen) << "the chosen contact stays chosen";
            QTest::keyClick(browse, Qt::Key_Escape);
            return QDialog::Rejected;
        }
        auto* form = qobject_cast<mailpeople::ContactForm*>(&d);
        EXPECT_TRUE(form) << d.metaObject()->className();
        if (!form)
            return QDialog::Rejected;
        if (searches++ > 0) { // a form opened for a change
            ++changeForms;
            form->cancelButton()->click();
            return d.result();
        }
        form->show();
        QPushButton* search = buttonShowing(*form, QStringLiteral("Traži"));
        QPushButton* help = buttonShowing(*form, QStringLiteral("Usporedba"));
        EXPECT_TRUE(search && help);
        if (!search || !help)
            return QDialog::Rejected;
        QLineEdit* surname = form->entry(QStringLiteral("PREZIME"));
        surname->setFocus();
        QTest::keyClicks(surname, QString::fromStdString(one("SELECT PREZIME FROM CON_Contacts WHERE ID = " + std::to_string(found))));
        QTest::mouseClick(search, Qt::LeftButton);
        EXPECT_TRUE(waitFor([&] { return help->text().remove(QLatin1Char('&')) == QStringLiteral("Izmijeni ovaj"); }));
        // Whichever contact of that surname the preview shows goes.
        EXPECT_EQ(otherProgramRuns("DELETE FROM CON_Contacts WHERE PREZIME = (SELECT PREZIME FROM CON_Contacts WHERE ID = " +
                                   std::to_string(found) + ")"),
                  "");
        QTest::mouseClick(help, Qt::LeftButton); // Izmijeni ovaj
        return d.result();
    });
    mailpeople::pickContact(window.get(), 0);
    EXPECT_EQ(searches, 1);
    EXPECT_EQ(changeForms, 0) << "no form opened on the contact chosen in the list";
    EXPECT_EQ(presenter().texts(),
              QStringList{QStringLiteral("Pronađeni kontakt više ne postoji: u međuvremenu ga je obrisao drugi program ili korisnik.")});
    EXPECT_EQ(one("SELECT PREZIME || '|' || IME || '|' || EMAIL FROM CON_Contacts WHERE ID = " + std::to_string(chosen)), chosenRow);
}

// F2 in the contact browse, another program deletes or changes the contact, Enter: said once,
// the edit ends, nothing is written over the other program's work, and the list shows it.
TEST_F(RecordsGone, AContactEditedInTheListAndDeletedOrChangedMeanwhileIsLeftAsStored)
{
    for (const bool deleted : {true, false}) {
        SCOPED_TRACE(deleted ? "deleted" : "changed");
        presenter().clear();
        long edited = 0;
        bool editing = true, shown = false;
        testsupport::ScopedDialogRunner runner([&](QDialog& d) -> int {
            auto* browse = shownPicker(d, 2);
            if (!browse)
                return QDialog::Rejected;
            edited = chooseRow(*browse, 1);
            browse->list()->setFocus();
            QTest::keyClick(browse->list(), Qt::Key_F2);
            EXPECT_TRUE(browse->cells().editing());
            if (!browse->cells().editing())
                return QDialog::Rejected;
            const std::string where = " WHERE ID = " + std::to_string(edited);
            EXPECT_EQ(otherProgramRuns(deleted ? "DELETE FROM CON_Contacts" + where
                                               : "UPDATE CON_Contacts SET TVRTKA = 'Vanjska tvrtka'" + where),
                      "");
            QTest::keyClicks(browse->cells().control(), QStringLiteral("Nova tvrtka"));
            QTest::keyClick(browse->cells().control(), Qt::Key_Return);
            editing = browse->cells().editing();
            const auto& model = browse->list()->browse().model();
            shown = waitFor([&] {
                const int row = model.rowOf(QVariant(qlonglong(edited)));
                return deleted ? row < 0 : row >= 0 && model.data(model.index(row, 0)).toString() == QStringLiteral("Vanjska tvrtka");
            });
            browse->reject();
            return d.result();
        });
        mailpeople::T_Kontakti(0, window.get());
        EXPECT_FALSE(editing) << "Enter ended the edit";
        EXPECT_TRUE(shown) << "the list shows the contact as stored";
        EXPECT_EQ(presenter().texts(), QStringList{deleted ? kGone : vrt::recordChangedText()});
        EXPECT_EQ(one("SELECT COUNT(*) FROM CON_Contacts WHERE ID = " + std::to_string(edited)), deleted ? "0" : "1");
        EXPECT_EQ(one("SELECT COUNT(*) FROM CON_Contacts WHERE TVRTKA = 'Nova tvrtka'"), "0");
    }
}

// A message box as the window system shows one: it has the keyboard while it is open, and the
// window it came over gets it back only after the call that told it has gone on and returned.
namespace {
struct KeyboardTakingBox : testsupport::ScriptedPresenter {
    int message(const vrt::MessageArgs& a) override
    {
        QPointer<QWidget> was = QApplication::activeWindow();
        QWidget box;
        auto* ok = new QPushButton(QStringLiteral("OK"), &box);
        box.show();
        box.activateWindow();
        ok->setFocus();
        EXPECT_TRUE(waitFor([&] { return QApplication::focusWidget() == ok; }));
        box.hide();
        QTimer::singleShot(0, qApp, [was] {
            if (was)
                was->activateWindow();
        });
        return ScriptedPresenter::message(a);
    }
};
} // namespace

// A note edited in its list while another program deletes or changes it: said once in the
// program's language, nothing written over it, and the list reads the notes again as stored.
// Enter ends the edit; the box saying why has the keyboard meanwhile, and after it the list.
TEST_F(RecordsGone, ANoteEditedInTheListAndDeletedOrChangedMeanwhileIsLeftAsStored)
{
    const auto box = std::make_shared<KeyboardTakingBox>();
    vrt::setPresenter(box);
    const auto restore = qScopeGuard([] { testsupport::installScriptedPresenter(); });
    showPage(1);
    OrganiserList& notes = list(ctl::Notes);
    OrganiserListView* view = panes->view(ctl::Notes);
    ASSERT_TRUE(view);
    ASSERT_TRUE(waitFor([&] { return notes.rowCount() > 3 && view->isVisible(); }));
    const struct {
        int language;
        bool deleted;
        QString said;
    } cases[] = {
        {1, true, kGone},
        {2, true, QStringLiteral("Another program or user deleted this record meanwhile, so the change was not saved.")},
        {1, false, vrt::recordChangedText()},
        {2, false, QStringLiteral("Another program or user changed this record meanwhile, so the change was not saved. "
                                  "The record is now shown as it stands.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        SCOPED_TRACE(c.deleted ? "deleted" : "changed");
        testsupport::ScopedShippedLanguage language(c.language);
        box->clear();
        const int row = 1, column = notes.def().columnOf(QStringLiteral("NOTE:OPIS"));
        const QModelIndex cell = view->model()->index(row, column);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
        WAIT_EQ(notes.selected(), row);
        const QVariant id = notes.selectedId();
        const std::string where = " WHERE ID = " + std::to_string(id.toLongLong());
        const std::string other = "vanjski " + std::to_string(c.language); // what the other program writes
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
        QLineEdit* editor = nullptr;
        ASSERT_TRUE(waitFor([&] {
            for (QLineEdit* e : view->viewport()->findChildren<QLineEdit*>())
                if (e->isVisible())
                    editor = e;
            return editor != nullptr;
        }));
        ASSERT_EQ(otherProgramRuns(c.deleted ? "DELETE FROM Notes" + where : "UPDATE Notes SET OPIS = '" + other + "'" + where), "");
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("izmjena"));
        QTest::keyClick(editor, Qt::Key_Return);
        if (c.deleted) {
            WAIT_EQ(notes.browse().model().rowOf(id), -1);
            EXPECT_EQ(one("SELECT COUNT(*) FROM Notes" + where), "0");
        } else {
            WAIT_EQ(notes.cell(QStringLiteral("NOTE:OPIS"), notes.browse().model().rowOf(id)), QString::fromStdString(other));
            EXPECT_EQ(one("SELECT OPIS FROM Notes" + where), other);
        }
        EXPECT_EQ(box->texts(), QStringList{c.said});
        EXPECT_EQ(one("SELECT COUNT(*) FROM Notes WHERE OPIS = 'izmjena'"), "0");
        // The keys go to the list again: Down moves on, F2 edits the note there.
        ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == view && window->isActiveWindow(); }))
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
        const int at = notes.selected();
        ASSERT_LT(at + 1, notes.rowCount());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        WAIT_EQ(notes.selected(), at + 1);
        const auto editing = [&] {
            const QList<QLineEdit*> editors = view->viewport()->findChildren<QLineEdit*>();
            return std::any_of(editors.begin(), editors.end(), [](QLineEdit* e) { return e->isVisible() && e->hasFocus(); });
        };
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
        ASSERT_TRUE(waitFor(editing));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        ASSERT_TRUE(waitFor([&] { return !editing(); }));
    }
}

// A contact group, finance category or document category another program deleted meanwhile:
// a new record under it (Adresar > Unos, a new income, a new outgoing document) is refused with
// the one sentence, no form and nothing stored, and the tree or list it was chosen in is read
// again without it. A tree also drops such a row at the next switch to its page.
TEST_F(RecordsGone, ANewRecordUnderAGroupOrCategoryDeletedMeanwhileIsRefused)
{
    const auto shownIds = [&](int tree, int parents) {
        QList<qlonglong> ids;
        if (tree != 0) {
            for (const VelmoraDll::TreeRow& r : static_cast<VelmoraDll::TreeQueueModel*>(panes->tree(tree)->model())->queue())
                ids << r.ID;
        } else {
            for (int r = 0; r < list(parents).rowCount(); ++r)
                ids << list(parents).browse().model().idAt(r).toLongLong();
        }
        return ids;
    };
    const struct {
        const char* what;
        int page, subPage, tree, parents;
        const char* parentTable;
        const char* childTable;
        std::function<bool()> insert;
    } cases[] = {
        {"Adresar > Unos", 8, 0, organiser::tree::ContactGroups, 0, "CON_Group", "CON_Contacts",
         [&] { return testsupport::clickRibbon(*frame, organiser::cmd::ContactInsert); }},
        {"a new income or expense", 6, 0, organiser::tree::Categories, 0, "PrihodiRashodiKategorija", "PrihodiRashodi",
         [&] { return panes->lists().ask(ctl::Pr, vrt::INSERT_RECORD) == vrt::REQUEST_CANCELLED; }},
        {"a new outgoing document", 6, organiser::cmd::FinanceOutgoing, 0, ctl::IDK, "IDKategorija", "IDokumenti",
         [&] { return panes->lists().ask(ctl::ID, vrt::INSERT_RECORD) == vrt::REQUEST_CANCELLED; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        showPage(c.page);
        if (c.subPage) {
            ASSERT_TRUE(testsupport::clickRibbon(*frame, c.subPage));
        }
        if (c.parents) {
            ASSERT_TRUE(waitFor([&] { return list(c.parents).rowCount() > 1; }));
        }
        // The last of the user's own rows shown (not a standard finance root, not the balance row).
        const auto chosenOnes = [&] {
            QList<qlonglong> ids;
            for (qlonglong id : shownIds(c.tree, c.parents))
                if (id > (c.tree == organiser::tree::Categories ? 2 : 0) && id < 1000000)
                    ids << id;
            return ids;
        };
        ASSERT_GE(chosenOnes().size(), c.tree ? 2 : 1);
        const qlonglong gone = chosenOnes().back();
        if (c.tree) {
            panes->selectTreeRow(c.tree, int(shownIds(c.tree, 0).indexOf(gone)) + 1);
            ASSERT_TRUE(waitFor([&] { return panes->treeRowId(c.tree) == gone; }));
        } else {
            ASSERT_TRUE(list(c.parents).selectId(gone));
        }
        QApplication::processEvents();
        ASSERT_EQ(otherProgramRuns(std::string("DELETE FROM ") + c.parentTable + " WHERE ID = " + std::to_string(gone)), "");
        const std::string children = one(std::string("SELECT COUNT(*) FROM ") + c.childTable);
        int forms = 0;
        testsupport::ScopedDialogRunner runner([&](QDialog&) {
            ++forms;
            return int(QDialog::Rejected);
        });
        presenter().clear();
        EXPECT_TRUE(c.insert());
        EXPECT_EQ(presenter().texts(), QStringList{kGone});
        EXPECT_EQ(forms, 0);
        EXPECT_EQ(one(std::string("SELECT COUNT(*) FROM ") + c.childTable), children);
        EXPECT_TRUE(waitFor([&] { return !shownIds(c.tree, c.parents).contains(gone); }));

        if (!c.tree)
            continue;
        // Deleted while another page shows: gone from the tree when its page shows again.
        const qlonglong meanwhile = chosenOnes().front();
        showPage(1);
        ASSERT_EQ(otherProgramRuns(std::string("DELETE FROM ") + c.parentTable + " WHERE ID = " + std::to_string(meanwhile)), "");
        presenter().clear();
        showPage(c.page);
        EXPECT_TRUE(waitFor([&] { return !shownIds(c.tree, 0).contains(meanwhile); }));
        EXPECT_TRUE(presenter().texts().isEmpty());
    }
}

// The contact picker (the task form's "…", the mail editor's Prima/CC/BCC) on a contact another
// program deleted meanwhile: Enter, OK and Prima each say so once, the window stays and its list
// shows the contacts as stored; nothing is taken.
TEST_F(RecordsGone, TheContactPickerOnAContactDeletedMeanwhileSaysSoAndShowsTheListAsStored)
{
    const QString gone = QStringLiteral("Drugi program ili korisnik je u međuvremenu obrisao ovaj zapis.");
    const struct {
        const char* what;
        int pick;
        std::function<void(mailpeople::ContactsBrowse&)> take;
    } cases[] = {
        {"Enter in the picker", 1, [](mailpeople::ContactsBrowse& w) { QTest::keyClick(w.list(), Qt::Key_Return); }},
        {"Odaberi in the picker", 1, [](mailpeople::ContactsBrowse& w) { QTest::mouseClick(w.button(QStringLiteral("?SELECT")), Qt::LeftButton); }},
        {"Prima in the mail editor's picker", 0,
         [](mailpeople::ContactsBrowse& w) { QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("?BPRIMA")), Qt::LeftButton); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        presenter().clear();
        mailpeople::RecipientBuffer::instance().clear();
        long chosen = 0;
        bool stays = false, listed = true;
        testsupport::ScopedDialogRunner runner([&](QDialog& d) -> int {
            auto* browse = shownPicker(d, 1);
            if (!browse)
                return QDialog::Rejected;
            chosen = chooseRow(*browse, 0);
            browse->list()->setFocus();
            EXPECT_EQ(otherProgramRuns("DELETE FROM CON_Contacts WHERE ID = " + std::to_string(chosen)), "");
            c.take(*browse);
            stays = browse->isVisible() && browse->result() == 0;
            const auto& model = browse->list()->browse().model();
            listed = !waitFor([&] { return model.rowOf(QVariant(qlonglong(chosen))) < 0; });
            browse->reject();
            return d.result();
        });
        const bool picked = c.pick == 1 ? mailpeople::pickContact(window.get(), 0).has_value()
                                        : mailpeople::T_Kontakti(c.pick, window.get()) == vrt::REQUEST_COMPLETED;
        EXPECT_FALSE(picked);
        EXPECT_TRUE(stays) << "the window stays for another contact";
        EXPECT_FALSE(listed) << "the list shows the contacts as stored";
        EXPECT_EQ(presenter().texts(), QStringList{gone});
        EXPECT_TRUE(mailpeople::RecipientBuffer::instance().allEmpty());
    }
}

// A change or a delete asked of a list on a row another program deleted meanwhile (Izmjena
// beside the tasks, Delete on a note) says so once in the user's language, opens no form,
// deletes nothing, and the list is read again without the row; before, the row only vanished,
// as if the button did nothing.
TEST_F(RecordsGone, AListRequestOnARowDeletedMeanwhileSaysSoOnceAndReadsTheListAgain)
{
    int forms = 0;
    testsupport::ScopedDialogRunner runner([&](QDialog&) -> int {
        ++forms;
        return QDialog::Rejected;
    });
    const struct {
        const char* what;
        int page, control;
        std::string table, key;
        std::function<void(RecordsGone&)> ask;
    } cases[] = {
        {"Izmjena beside the tasks", 3, ctl::Zadaci, "CAL_CalendarEvents", "EVENTID",
         [](RecordsGone& t) {
             QTest::mouseClick(t.window->findChild<QAbstractButton*>(QStringLiteral("Button%1").arg(ctl::TaskChangeButton)),
                               Qt::LeftButton);
         }},
        {"Delete on a note", 1, ctl::Notes, "Notes", "ID",
         [](RecordsGone& t) {
             OrganiserListView* view = t.panes->view(ctl::Notes);
             view->setFocus();
             QTest::keyClick(view, Qt::Key_Delete);
         }},
    };
    for (const auto& c : cases)
        for (const auto& [language, said] : {std::pair{1, QStringLiteral("Drugi program ili korisnik je u međuvremenu obrisao ovaj zapis.")},
                                             std::pair{2, QStringLiteral("Another program or user deleted this record meanwhile.")}}) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(language);
            testsupport::ScopedShippedLanguage shipped(language);
            showPage(c.page);
            OrganiserList& rows = list(c.control);
            ASSERT_TRUE(waitFor([&] { return rows.rowCount() > 3; }));
            rows.browse().select(1);
            WAIT_EQ(rows.selected(), 1);
            const QVariant id = rows.selectedId();
            const std::string count = "SELECT COUNT(*) FROM " + c.table;
            ASSERT_EQ(otherProgramRuns("DELETE FROM " + c.table + " WHERE " + c.key + " = " + std::to_string(id.toLongLong())), "");
            const std::string stored = one(count);
            presenter().clear();
            forms = 0;
            c.ask(*this);
            WAIT_EQ(rows.browse().model().rowOf(id), -1);
            EXPECT_EQ(presenter().texts(), QStringList{said});
            EXPECT_EQ(forms, 0);
            EXPECT_EQ(one(count), stored);
        }
}

// A tree command (Izmjena, Unos podgrupe or poddirektorija, Brisanje) on a contact group or a
// finance category another program deleted meanwhile says so once, opens no form, stores
// nothing, and the tree is read again without the row; before, the commands did nothing.
TEST_F(RecordsGone, ATreeCommandOnAGroupOrCategoryDeletedMeanwhileSaysSoOnceAndReadsTheTreeAgain)
{
    const QString read = QStringLiteral("Drugi program ili korisnik je u međuvremenu obrisao ovaj zapis.");
    const auto shownIds = [&](int tree) {
        QList<qlonglong> ids;
        for (const VelmoraDll::TreeRow& r : static_cast<VelmoraDll::TreeQueueModel*>(panes->tree(tree)->model())->queue())
            ids << r.ID;
        return ids;
    };
    const auto ribbon = [this](int command) { return [this, command] { testsupport::clickRibbon(*frame, command); }; };
    const auto routine = [this](organiser::Routine r) { return [this, r] { window->routineTable()->run(r); }; };
    const struct {
        const char* what;
        int page, tree;
        const char* table;
        std::function<void()> command;
        QString said;
    } cases[] = {
        {"a contact group's Izmjena", 8, organiser::tree::ContactGroups, "CON_Group", ribbon(organiser::cmd::ContactGroupChange), read},
        {"a contact group's Unos podgrupe", 8, organiser::tree::ContactGroups, "CON_Group",
         ribbon(organiser::cmd::ContactSubgroupInsert), kGone},
        {"a contact group's Brisanje", 8, organiser::tree::ContactGroups, "CON_Group", ribbon(organiser::cmd::ContactGroupDelete), read},
        {"a finance category's Izmjena", 6, organiser::tree::Categories, "PrihodiRashodiKategorija",
         routine(organiser::Routine::ChangeFinanceCategory), read},
        {"a finance category's Unos poddirektorija", 6, organiser::tree::Categories, "PrihodiRashodiKategorija",
         routine(organiser::Routine::InsertFinanceCategory), kGone},
        {"a finance category's Brisanje", 6, organiser::tree::Categories, "PrihodiRashodiKategorija",
         routine(organiser::Routine::DeleteFinanceCategory), read},
    };
    int forms = 0;
    testsupport::ScopedDialogRunner runner([&](QDialog&) {
        ++forms;
        return int(QDialog::Rejected);
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        showPage(c.page);
        // The last of the user's own rows shown (not a standard finance root, not the balance row).
        QList<qlonglong> own;
        for (qlonglong id : shownIds(c.tree))
            if (id > (c.tree == organiser::tree::Categories ? 2 : 0) && id < 1000000)
                own << id;
        ASSERT_FALSE(own.isEmpty());
        const qlonglong gone = own.back();
        panes->selectTreeRow(c.tree, int(shownIds(c.tree).indexOf(gone)) + 1);
        ASSERT_TRUE(waitFor([&] { return panes->treeRowId(c.tree) == gone; }));
        QApplication::processEvents();
        ASSERT_EQ(otherProgramRuns(std::string("DELETE FROM ") + c.table + " WHERE ID = " + std::to_string(gone)), "");
        const std::string rows = one(std::string("SELECT COUNT(*) FROM ") + c.table);
        presenter().clear();
        forms = 0;
        c.command();
        EXPECT_TRUE(waitFor([&] { return !presenter().texts().isEmpty(); }));
        EXPECT_EQ(presenter().texts(), QStringList{c.said});
        EXPECT_EQ(forms, 0);
        EXPECT_EQ(one(std::string("SELECT COUNT(*) FROM ") + c.table), rows);
        EXPECT_TRUE(waitFor([&] { return !shownIds(c.tree).contains(gone); }));
    }
}

// A finance category added or renamed while another program deletes its parent or renames it:
// the new one is refused in the one sentence and never stored under no parent; after a rename
// lost to another program's, the tree shows the stored name.
TEST_F(RecordsGone, ACategoryFormOverAParentOrCategoryChangedMeanwhileLeavesTheTreeAsStored)
{
    showPage(6);
    const auto names = [&] {
        QStringList out;
        for (const VelmoraDll::TreeRow& r :
             static_cast<VelmoraDll::TreeQueueModel*>(panes->tree(organiser::tree::Categories)->model())->queue())
            out << r.NAZIV;
        return out;
    };
    const auto choose = [&](qlonglong id) {
        const auto& queue =
            static_cast<VelmoraDll::TreeQueueModel*>(panes->tree(organiser::tree::Categories)->model())->queue();
        for (size_t i = 0; i < queue.size(); ++i)
            if (queue[i].ID == id)
                panes->selectTreeRow(organiser::tree::Categories, int(i) + 1);
        return waitFor([&] { return panes->treeRowId(organiser::tree::Categories) == id; });
    };
    const qlonglong parent = std::stoll(one("SELECT MAX(ID) FROM PrihodiRashodiKategorija WHERE ID > 2"));
    ASSERT_TRUE(choose(parent));
    const std::string before = one("SELECT COUNT(*) FROM PrihodiRashodiKategorija");
    // The parent goes while the new category's form is open.
    {
        testsupport::ScopedDialogRunner runner([&](QDialog& d) {
            auto& form = dynamic_cast<vrt::UpdateDialog&>(d);
            form.entry(QStringLiteral("NAZIV"))->setText(QStringLiteral("Siroče"));
            EXPECT_EQ(otherProgramRuns("DELETE FROM PrihodiRashodiKategorija WHERE ID = " + std::to_string(parent)), "");
            QTest::mouseClick(form.okButton(), Qt::LeftButton);
            return d.result();
        });
        presenter().clear();
        window->routineTable()->run(organiser::Routine::InsertFinanceCategory);
    }
    EXPECT_EQ(presenter().texts(), QStringList{kGone});
    EXPECT_EQ(one("SELECT COUNT(*) FROM PrihodiRashodiKategorija WHERE NAZIV = 'Siroče'"), "0");
    EXPECT_EQ(std::stoi(one("SELECT COUNT(*) FROM PrihodiRashodiKategorija")), std::stoi(before) - 1);
    EXPECT_TRUE(waitFor([&] { return !names().contains(QStringLiteral("Siroče")); }));

    // Renamed by another program while its form is open: the one sentence, and the tree shows
    // the other program's name.
    const qlonglong renamed = std::stoll(one("SELECT MAX(ID) FROM PrihodiRashodiKategorija WHERE ID > 2"));
    ASSERT_TRUE(choose(renamed));
    {
        testsupport::ScopedDialogRunner runner([&](QDialog& d) {
            auto& form = dynamic_cast<vrt::UpdateDialog&>(d);
            form.entry(QStringLiteral("NAZIV"))->setText(QStringLiteral("Moje ime"));
            EXPECT_EQ(otherProgramRuns("UPDATE PrihodiRashodiKategorija SET NAZIV = 'Drugo ime' WHERE ID = " +
                                       std::to_string(renamed)),
                      "");
            QTest::mouseClick(form.okButton(), Qt::LeftButton);
            return d.result();
        });
        presenter().clear();
        window->routineTable()->run(organiser::Routine::ChangeFinanceCategory);
    }
    EXPECT_EQ(presenter().texts(), QStringList{QString(vrt::recordChangedText())});
    EXPECT_EQ(one("SELECT NAZIV FROM PrihodiRashodiKategorija WHERE ID = " + std::to_string(renamed)), "Drugo ime");
    EXPECT_TRUE(waitFor([&] { return names().contains(QStringLiteral("Drugo ime")); }));
}

// A mail or a document another program deleted while it was chosen: "Označi kao nepročitano",
// the mail's Ispis and a document's Ispis say so once and the list is read again without it.
TEST_F(RecordsGone, AMailOrDocumentDeletedMeanwhileIsSaidOnceAndLeavesItsList)
{
    const QString read = QStringLiteral("Drugi program ili korisnik je u međuvremenu obrisao ovaj zapis.");
    int previews = 0;
    testsupport::ScopedDialogRunner runner([&](QDialog&) {
        ++previews;
        return int(QDialog::Rejected);
    });
    const struct {
        const char* what;
        int page, subPage, control;
        const char* table;
        std::function<void(RecordsGone&)> step;
        QString said;
    } cases[] = {
        {"Označi kao nepročitano", 2, 0, ctl::Email, "EMAIL",
         [](RecordsGone& t) { t.window->routineTable()->run(organiser::Routine::MarkUnread); }, kGone},
        {"the mail's Ispis", 2, 0, ctl::Email, "EMAIL",
         [](RecordsGone& t) { testsupport::clickRibbon(*t.frame, organiser::cmd::MailPrint); }, read},
        {"an outgoing document's Ispis", 6, organiser::cmd::FinanceOutgoing, ctl::ID, "IDokumenti",
         [](RecordsGone& t) { t.window->routineTable()->run(organiser::Routine::PrintInvoice); }, read},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        showPage(c.page);
        if (c.subPage) {
            ASSERT_TRUE(testsupport::clickRibbon(*frame, c.subPage));
        }
        OrganiserList& rows = list(c.control);
        ASSERT_TRUE(waitFor([&] { return rows.rowCount() > 1; }));
        rows.browse().select(1);
        WAIT_EQ(rows.selected(), 1);
        const QVariant id = rows.selectedId();
        ASSERT_EQ(otherProgramRuns(std::string("DELETE FROM ") + c.table + " WHERE ID = " + std::to_string(id.toLongLong())), "");
        presenter().clear();
        previews = 0;
        c.step(*this);
        EXPECT_TRUE(waitFor([&] { return !presenter().texts().isEmpty(); }));
        EXPECT_EQ(presenter().texts(), QStringList{c.said});
        EXPECT_EQ(previews, 0);
        WAIT_EQ(rows.browse().model().rowOf(id), -1);
    }
}

// An item's form over a document another program deleted while the form was open: the save
// fails on the gone document, and the document list is read again without it.
TEST_F(RecordsGone, AnItemFormOverADocumentDeletedMeanwhileLeavesTheDocumentListAsStored)
{
    showPage(6);
    ASSERT_TRUE(testsupport::clickRibbon(*frame, organiser::cmd::FinanceOutgoing));
    OrganiserList& documents = list(ctl::ID);
    OrganiserList& items = list(ctl::Stavke);
    ASSERT_TRUE(waitFor([&] { return documents.rowCount() > 1; }));
    // A document with items.
    int row = 0;
    for (; row < documents.rowCount(); ++row) {
        documents.browse().select(row);
        if (waitFor([&] { return items.rowCount() > 0; }, 1000))
            break;
    }
    ASSERT_LT(row, documents.rowCount()) << "no document with items";
    const QVariant document = documents.selectedId();
    items.browse().select(0);
    WAIT_EQ(items.selected(), 0);
    presenter().clear();
    int forms = 0;
    {
        testsupport::ScopedDialogRunner runner([&](QDialog& d) {
            ++forms;
            auto* ok = d.findChild<QAbstractButton*>(QStringLiteral("?OK"));
            EXPECT_NE(ok, nullptr) << d.objectName().toStdString();
            if (!ok)
                return int(QDialog::Rejected);
            EXPECT_EQ(otherProgramRuns("DELETE FROM IDokumenti WHERE ID = " + std::to_string(document.toLongLong())), "");
            ok->click();
            if (d.isVisible())
                d.reject(); // a refusal that keeps the form: the test ends it
            return d.result();
        });
        panes->lists().ask(ctl::Stavke, vrt::CHANGE_RECORD);
    }
    EXPECT_EQ(forms, 1);
    EXPECT_EQ(presenter().texts(), QStringList{kGone});
    WAIT_EQ(documents.browse().model().rowOf(document), -1);
}
