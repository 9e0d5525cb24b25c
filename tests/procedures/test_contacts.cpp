/*
 * Drives the contact windows through their dialogs: the contact form, the group commands and
 * picker, the recipient buffer, the contact browse with its in-list editing and drag and drop,
 * search by example, and the texts and pictures of the windows. ContactsTest stores rows through
 * the table buffers, then opens a form with a ScopedDialogRunner whose callback works each dialog
 * as it opens and returns its result. The record buffers, GLOBALREQUEST, MC::GROUPID, the
 * presenter's recorded messages and the single RecipientBuffer are shared by every test. SetUp
 * empties the last two, and the tests check that the rest keep what they held.
 * ContactsInTheProgram works the same forms through the assembled window's ribbon.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QListWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTreeView>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSet>
#include <QTest>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "controls/Controls.h"
#include "tests/support/WaitFor.h"
#include "tests/procedures/OtherProgram.h"
#include "tests/support/LockHolder.h"
#include "procedures/assembly/OrganiserAssembly.h"
#include "procedures/common/TreeLists.h"
#include "procedures/common/TreeTableSources.h"
#include "extensions/DragLink.h"
#include "extensions/EditInPlaceView.h"
#include "data/Globals.h"
#include "procedures/common/TranslationRefresh.h"
#include "procedures/common/VelmoraDll.h"
#include "procedures/contacts/AccountsWindow.h"
#include "procedures/contacts/ContactQuery.h"
#include "procedures/contacts/ContactGroups.h"
#include "procedures/contacts/Contacts.h"
#include "procedures/contacts/ContactsBrowse.h"
#include "procedures/contacts/RecipientBuffer.h"
#include "procedures/organiser/window/OrganiserWindow.h"
#include "runtime/BrowseView.h"
#include "runtime/ErrorClass.h"
#include "runtime/FileBrowse.h"
#include "runtime/Notify.h"
#include "runtime/UpdateDialog.h"
#include "runtime/WindowManager.h"
#include "tests/support/LanguageChange.h"
#include "tests/support/TestSupport.h"
#include "tests/procedures/AssembledFixture.h"
#include "tests/procedures/OrganiserFixture.h"
#include "tests/procedures/RibbonClicks.h"
#include "procedures/organiser/window/Commands.h"
#include "tests/support/ShippedTranslations.h"
#include "procedures/contacts/AccountForm.h"

using namespace mailpeople;

namespace {

// The texts of the messages the test presenter recorded since it was last cleared, in the order
// they were told.
QStringList messages() { return testsupport::presenter().texts(); }

using testsupport::waitFor;

// The refusal sentences are compared word for word with what the presenter records.
const QString kInUse = "Kontakt se koristi u programu i brisanje nije moguće!";
const QString kHasSubgroups = "Grupa ima podgrupe i ne može biti obrisana!";
const QString kHasContacts = "Grupa ima kontakte i ne može biti obrisana!";

// The tree the group commands act on: a fixed current group, the group form unless counted
// stand-ins answer cancelled, the completed forms counted.
struct GroupSide : ContactGroupCommands::Side {
    // Without a counter, form() opens the real group form. With one, it counts the call and
    // answers 2 without opening any form.
    explicit GroupSide(long group, int* standIns = nullptr) : group(group), standIns(standIns) {}
    long group;
    int* standIns;
    // Counts changed() calls. The delete test expects exactly one per command, whether the group
    // was refused or deleted.
    int changes = 0;
    // The group the commands act on never moves. A group of 0 stands for no group at all, and the
    // commands then make no form.
    long currentGroup() override { return group; }
    int form(long id, long parent) override
    {
        if (!standIns)
            return ContactGroupCommands::groupForm(id, parent);
        ++*standIns;
        return 2;
    }
    void changed() override { ++changes; }
};

} // namespace

class ContactsTest : public OrganiserListsTest {
protected:
    // The presenter and the recipient buffer are emptied, so messages and addresses from an
    // earlier test never reach this one.
    void SetUp() override
    {
        OrganiserListsTest::SetUp();
        if (IsSkipped())
            return;
        testsupport::presenter().clear();
        RecipientBuffer::instance().clear();
    }
    // The first value of the result as an int, or -1 when there is no row. A value that is not a
    // number makes std::stoi throw.
    int number(const std::string& sql)
    {
        const auto r = query(sql);
        return r.empty() ? -1 : std::stoi(r[0]);
    }
    // The buffer is cleared first, so no field of an earlier record goes into the new group. The
    // insert must succeed, and the ID it leaves in the buffer is returned.
    int addGroup(const std::string& name, int parent)
    {
        Access(Tbl::CON_Group).clearBuffer();
        CONG().NAZIV = name;
        CONG().TATAID = parent;
        EXPECT_EQ(Access(Tbl::CON_Group).Insert(), 0);
        return CONG().ID;
    }
    // Every contact made here has the first name Ana. Both e-mails default to empty, so a contact
    // can have only the company's address.
    int addContact(const std::string& surname, int group, const std::string& email = {}, const std::string& companyEmail = {})
    {
        Access(Tbl::CON_Contacts).clearBuffer();
        CON().PREZIME = surname;
        CON().IME = "Ana";
        CON().GRUPAID = group;
        CON().EMAIL = email;
        CON().TEMAIL = companyEmail;
        EXPECT_EQ(Access(Tbl::CON_Contacts).Insert(), 0);
        return CON().ID;
    }
    // Only the ID is set before the fetch by IDKey. A failed fetch ends the calling test body.
    void loadContact(int id)
    {
        Access(Tbl::CON_Contacts).clearBuffer();
        CON().ID = id;
        ASSERT_EQ(Access(Tbl::CON_Contacts).Fetch(CON.IDKey), 0);
    }
    // F_Contact as a list runs it, with `drive` working the open form.
    // `pickGroup`: the group the group picker leaves chosen when the form opens it.
    int runContactForm(int request, const std::function<void(ContactForm&)>& drive,
                       const std::function<long()>& pickGroup = {})
    {
        // A contact form is handed to drive. A group picker sets MC::GROUPID from pickGroup, or to
        // 0 when no pickGroup was given. Any other dialog is returned with its result untouched.
        testsupport::ScopedDialogRunner runner([&](QDialog& d) {
            if (auto* f = qobject_cast<ContactForm*>(&d))
                drive(*f);
            else if (qobject_cast<GroupPicker*>(&d))
                MC::GROUPID = int32_t(pickGroup ? pickGroup() : 0);
            return d.result();
        });
        // The request is set after the runner is in place and before F_Contact is called, whose
        // response is returned.
        GLOBALREQUEST = uint8_t(request);
        return F_Contact();
    }
    // The group form answers as the user does: a name and OK, or Prekid.
    testsupport::ScopedDialogRunner groupFormAnswers(const QString& name, bool ok = true)
    {
        // The returned runner answers only while the caller keeps it. A null name leaves the entry
        // as loaded, which the delete calls rely on; an empty "" would still be typed.
        return testsupport::ScopedDialogRunner([name, ok](QDialog& d) {
            if (auto* u = qobject_cast<vrt::UpdateDialog*>(&d)) {
                if (!name.isNull())
                    u->entry("NAZIV")->setText(name);
                (ok ? u->okButton() : u->cancelButton())->click();
            }
            return d.result();
        });
    }
};

// A contact a document or an event names is not deleted; one with notes asks first, naming
// them, and goes with them only on Yes.
TEST_F(ContactsTest, AContactNamedByADocumentOrEventIsNotDeletedAndTheCheckMovesNoBuffer)
{
    const int group = addGroup("Kupci", 0);
    // The question expected before deleting a contact with one note.
    const QString asked = QString::fromUtf8("Brisanjem zapisa obrisat će se i: bilješke vezane uz kontakt (1). Želite li nastaviti?");
    struct Case {
        const char* what;
        std::function<void(int contact)> refer;
        bool refused;
        int answer; // to the question of the notes
    };
    // The first three cases name the contact from a document or an event and expect a refusal. The
    // last two leave it unnamed and answer the notes question with No or Yes.
    const Case cases[] = {
        {"supplier of an incoming document", [](int c) { Access(Tbl::UDokumenti).clearBuffer(); UD().DOBAVLJACID = c; ASSERT_EQ(Access(Tbl::UDokumenti).Insert(), 0); }, true, 0},
        {"customer of an outgoing document", [](int c) { Access(Tbl::IDokumenti).clearBuffer(); ID().KUPACID = c; ASSERT_EQ(Access(Tbl::IDokumenti).Insert(), 0); }, true, 0},
        {"partner of a calendar event", [](int c) { Access(Tbl::CAL_CalendarEvents).clearBuffer(); CAL().PARTNERID = c; ASSERT_EQ(Access(Tbl::CAL_CalendarEvents).Insert(), 0); }, true, 0},
        {"named by nothing, its note kept", [](int) {}, false, vrt::BUTTON_NO},
        {"named by nothing, its note deleted with it", [](int) {}, false, vrt::BUTTON_YES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int contact = addContact("Horvat", group);
        // Every contact gets one note, so the question always says (1).
        Access(Tbl::Notes).clearBuffer();
        NOTE().KONTAKTID = contact;
        NOTE().NAPOMENA = "bilješka";
        ASSERT_EQ(Access(Tbl::Notes).Insert(), 0);
        c.refer(contact);
        // What the organiser window shows stays in its buffers.
        UD().BROJDOKUMENTA = "U-1";
        ID().BROJDOKUMENTA = "I-1";
        CAL().SUBJECT = "Sastanak";
        loadContact(contact);
        testsupport::presenter().clear();
        // The answer is queued twice because OK is pressed twice while the form stays open. With
        // No, both presses ask, giving two questions. With Yes, the first press deletes and the
        // second answer is never used.
        if (c.answer)
            for (int i = 0; i < 2; ++i)
                testsupport::presenter().queueButton(c.answer);
        bool stayedOpen = false;
        // OK, then OK again if the form stayed open, then Prekid if it is still open. stayedOpen
        // records whether both OKs failed to end it.
        const int response = runContactForm(vrt::DELETE_RECORD, [&](ContactForm& f) {
            f.okButton()->click();
            if (f.result() == 0)
                f.okButton()->click(); // once refused, refused again
            stayedOpen = f.result() == 0;
            if (stayedOpen)
                f.cancelButton()->click();
        });
        // Only Yes deletes. Refusals show the in-use sentence twice, No shows the question twice,
        // and Yes shows it once. The contact and its note are either both gone or both still
        // there.
        const bool deleted = c.answer == vrt::BUTTON_YES;
        EXPECT_EQ(stayedOpen, !deleted);
        EXPECT_EQ(response, deleted ? vrt::REQUEST_COMPLETED : vrt::REQUEST_CANCELLED);
        EXPECT_EQ(messages(), (c.refused ? QStringList{kInUse, kInUse} : deleted ? QStringList{asked} : QStringList{asked, asked}));
        EXPECT_EQ(number("SELECT COUNT(*) FROM CON_CONTACTS WHERE ID = " + std::to_string(contact)), deleted ? 0 : 1);
        EXPECT_EQ(number("SELECT COUNT(*) FROM NOTES WHERE KONTAKTID = " + std::to_string(contact)), deleted ? 0 : 1);
        EXPECT_EQ(UD().BROJDOKUMENTA, "U-1");
        EXPECT_EQ(ID().BROJDOKUMENTA, "I-1");
        EXPECT_EQ(CAL().SUBJECT, "Sastanak");
    }
}

TEST_F(ContactsTest, EveryRequestOnAContactWithoutAGroupAsksForOne)
{
    const int group = addGroup("Prijatelji", 0);
    struct Case {
        const char* what;
        int request;
        long picked; // what the picker answers
        int pickerCalls;
        int response;
        int storedGroup; // -1: no row
    };
    // A picker answering 0 is met once per OK click, so twice before Prekid, and nothing is
    // stored. Deleting a contact after a group is picked removes the row, which the test reads as
    // -1.
    const Case cases[] = {
        {"new contact, picker left empty: the form stays and nothing is saved", vrt::INSERT_RECORD, 0, 2, vrt::REQUEST_CANCELLED, -1},
        {"new contact, a group picked", vrt::INSERT_RECORD, group, 1, vrt::REQUEST_COMPLETED, group},
        {"changed contact without a group gets one", vrt::CHANGE_RECORD, group, 1, vrt::REQUEST_COMPLETED, group},
        {"deleting a contact without a group, picker left empty: nothing is deleted", vrt::DELETE_RECORD, 0, 2,
         vrt::REQUEST_CANCELLED, 0},
        {"deleting a contact without a group, a group picked", vrt::DELETE_RECORD, group, 1, vrt::REQUEST_COMPLETED, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int id = 0;
        // A new contact is primed so it has an ID before the form opens. The other requests store
        // a contact with group 0 and load it.
        if (c.request == vrt::INSERT_RECORD) {
            Access(Tbl::CON_Contacts).clearBuffer();
            ASSERT_EQ(Access(Tbl::CON_Contacts).PrimeRecord(true), 0);
            id = CON().ID;
        } else {
            id = addContact("Bez grupe", 0);
            loadContact(id);
        }
        int pickerCalls = 0;
        const int response = runContactForm(
            c.request,
            [&](ContactForm& f) {
                // The surname is typed only when it is editable, since the delete form may show it
                // read-only.
                if (f.entry("PREZIME")->isReadOnly() == false)
                    f.entry("PREZIME")->setText("Kovač");
                f.okButton()->click();
                // A form that stays open is given one more OK, then Prekid. That is why an empty
                // picker is counted twice.
                if (f.result() == 0) { // still open: once more, then give up
                    f.okButton()->click();
                    f.cancelButton()->click();
                }
            },
            [&] {
                ++pickerCalls;
                return long(c.picked);
            });
        EXPECT_EQ(pickerCalls, c.pickerCalls);
        EXPECT_EQ(response, c.response);
        // No row, from an unsaved new contact or a deleted one, is read as -1 to compare with
        // storedGroup.
        const auto stored = query("SELECT GRUPAID FROM CON_CONTACTS WHERE ID = " + std::to_string(id));
        EXPECT_EQ(stored.empty() ? -1 : std::stoi(stored[0]), c.storedGroup);
    }
}

TEST_F(ContactsTest, ANewContactOpensInTheSurnameAndOneThatNothingIdentifiesIsNotStored)
{
    const int group = addGroup("Prijatelji", 0);
    struct Case {
        const char* what;
        const char* field; // typed into, or nothing
        const char* text;
        bool stored;
    };
    // Blanks, a town or a web page alone are not enough to store a contact. Any e-mail or phone of
    // the person or the company, or a surname, name or company, is.
    const Case cases[] = {
        {"nothing typed", nullptr, "", false},
        {"blanks in the surname", "PREZIME", "   ", false},
        {"only a town", "GRAD", "Zagreb", false},
        {"only a web page", "WEB", "example.hr", false},
        {"only an e-mail address", "EMAIL", "ana@example.hr", true},
        {"only a phone", "PHONE2", "+385 1 234 567", true},
        {"only the company's e-mail", "TEMAIL", "ured@čistoća.hr", true},
        {"only the company's phone", "TPHONE1", "01 555 222", true},
        {"a surname", "PREZIME", "Šimić", true},
        {"a name", "IME", "Željka", true},
        {"a company", "TVRTKA", "Čistoća d.o.o.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Access(Tbl::CON_Contacts).clearBuffer();
        ASSERT_EQ(Access(Tbl::CON_Contacts).PrimeRecord(true), 0);
        CON().GRUPAID = group;
        const int id = CON().ID;
        QString focused, afterEnter, noticeAfterOk;
        bool openAfterOk = false;
        const int response = runContactForm(vrt::INSERT_RECORD, [&](ContactForm& f) {
            // Records which entry has focus as soon as the form opens.
            focused = f.focusWidget() ? f.focusWidget()->objectName() : QString();
            // Enter in the first field moves on to the next one; it does not press OK.
            QTest::keyClick(f.entry("PREZIME"), Qt::Key_Return);
            afterEnter = f.focusWidget() ? f.focusWidget()->objectName() : QString();
            if (c.field)
                f.entry(QLatin1String(c.field))->setText(QString::fromUtf8(c.text));
            f.okButton()->click();
            openAfterOk = f.result() == 0;
            // The notice text counts only when it is visible. A refused contact has to leave one,
            // and a stored contact must not.
            noticeAfterOk = f.notice()->isVisibleTo(&f) ? f.notice()->text() : QString();
            if (openAfterOk)
                f.cancelButton()->click();
        });
        EXPECT_EQ(focused, "?CON:PREZIME");
        EXPECT_EQ(afterEnter, "?CON:SREDNJEIME");
        EXPECT_EQ(openAfterOk, !c.stored);
        EXPECT_EQ(noticeAfterOk.isEmpty(), c.stored) << noticeAfterOk.toStdString();
        EXPECT_EQ(response, c.stored ? vrt::REQUEST_COMPLETED : vrt::REQUEST_CANCELLED);
        EXPECT_EQ(number("SELECT COUNT(*) FROM CON_CONTACTS WHERE ID = " + std::to_string(id)), c.stored ? 1 : 0);
    }
}

TEST_F(ContactsTest, ChangingTheCompanyTabLeavesThePersonAndTheSecondAddressAlone)
{
    const int id = addContact("Babić", addGroup("Dobavljači", 0), "ana@babic.hr");
    // The second e-mail and the address are written by SQL rather than through the buffer, so the
    // form must take them from the stored row.
    query("UPDATE CON_CONTACTS SET EMAIL2 = 'druga@babic.hr', ADRESA1 = 'Ilica 1' WHERE ID = " + std::to_string(id));
    loadContact(id);
    const int response = runContactForm(vrt::CHANGE_RECORD, [id](ContactForm& f) {
        EXPECT_EQ(f.heading()->text(), "Izmjena zapisa");
        // The record's number is no text of the user's: no label shows it.
        f.show();
        // Fails for any label that is visible and whose text is exactly the record's ID.
        for (const QLabel* label : f.findChildren<QLabel*>())
            EXPECT_FALSE(label->isVisible() && label->text() == QString::number(id)) << label->objectName().toStdString();
        f.entry("TVRTKA")->setText("Babić d.o.o.");
        f.entry("TEMAIL")->setText("ured@babic.hr");
        f.okButton()->click();
    });
    ASSERT_EQ(response, vrt::REQUEST_COMPLETED);
    // The whole row is read as one string, so any field the form cleared or changed shows up at
    // once.
    EXPECT_EQ(query("SELECT PREZIME || '|' || IME || '|' || EMAIL || '|' || ADRESA1 || '|' || EMAIL2 || '|' || TVRTKA || '|' || TEMAIL "
                    "FROM CON_CONTACTS WHERE ID = " + std::to_string(id)),
              std::vector<std::string>{"Babić|Ana|ana@babic.hr|Ilica 1|druga@babic.hr|Babić d.o.o.|ured@babic.hr"});
}

TEST_F(ContactsTest, AGroupWithSubgroupsOrContactsIsNotDeleted)
{
    struct Case {
        const char* what;
        bool subgroup, contact;
        QStringList messages;
        int left; // groups left
    };
    // A group with both subgroups and contacts is refused only for its subgroups. An empty group
    // is deleted, leaving 0 rows with its ID.
    const Case cases[] = {
        {"subgroups and contacts: the subgroups are named", true, true, {kHasSubgroups}, 1},
        {"contacts only", false, true, {kHasContacts}, 1},
        {"empty", false, false, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both tables are emptied on each pass, so every case starts from one group with only what
        // it adds.
        query("DELETE FROM CON_CONTACTS");
        query("DELETE FROM CON_GROUP");
        const int group = addGroup("Glavna", 0);
        if (c.subgroup)
            addGroup("Podgrupa", group);
        if (c.contact)
            addContact("Član", group);
        // A contact the organiser shows stays in the contact buffer.
        CON().PREZIME = "prikazani";
        testsupport::presenter().clear();
        GroupSide side(group);
        const int& changed = side.changes;
        // The real group form is used, with a null name in case it opens; the delete is then run
        // as the tree would run it.
        ContactGroupCommands commands(side);
        auto answers = groupFormAnswers(QString());
        commands.run(ContactGroupCommands::Delete);
        EXPECT_EQ(messages(), c.messages);
        // Every message these commands show has to carry the stop icon.
        for (const auto& call : testsupport::presenter().calls())
            EXPECT_EQ(call.icon, vrt::Icon::Hand) << "the group windows' refusals stop";
        EXPECT_EQ(number("SELECT COUNT(*) FROM CON_GROUP WHERE ID = " + std::to_string(group)), c.left);
        EXPECT_EQ(changed, 1) << "the tree and the contact list show the group as stored, refused or gone";
        EXPECT_EQ(CON().PREZIME, "prikazani");
    }
}

// A new subgroup is kept only with a name and under a stored parent: blanks are refused and the
// form stays; a parent another program deleted while the form was open ends it with the one
// sentence, and no group is left hanging from nothing.
TEST_F(ContactsTest, ANewSubgroupNeedsANameAndItsParent)
{
    // The parent is the only group, so a count of 0 at the end means no subgroup was left behind.
    query("DELETE FROM CON_GROUP");
    const int parent = addGroup("Glavna", 0);
    GroupSide side(parent);
    ContactGroupCommands commands(side);
    testsupport::presenter().clear();
    bool stayed = false;
    {
        // First, blanks and OK: the form has to stay open. Then a name is typed, the other program
        // deletes the parent, and OK is pressed again. If the form is still open it is cancelled,
        // so the runner always returns.
        testsupport::ScopedDialogRunner r([&](QDialog& d) {
            if (auto* u = qobject_cast<vrt::UpdateDialog*>(&d)) {
                u->entry("NAZIV")->setText("   ");
                u->okButton()->click();
                stayed = d.result() == 0;
                u->entry("NAZIV")->setText("Podgrupa");
                EXPECT_EQ(otherProgramRuns("DELETE FROM CON_GROUP WHERE ID = " + std::to_string(parent)), "");
                u->okButton()->click();
                if (d.result() == 0)
                    u->cancelButton()->click();
            }
            return d.result();
        });
        commands.run(ContactGroupCommands::InsertSubgroup);
    }
    EXPECT_TRUE(stayed);
    // One message for the blank name and one for the missing parent, in that order.
    EXPECT_EQ(messages(), (QStringList{QString::fromUtf8("Upišite naziv grupe."), vrt::recordGoneText()}));
    EXPECT_EQ(number("SELECT COUNT(*) FROM CON_GROUP"), 0);
}

TEST_F(ContactsTest, GroupCommandsKeepTheTreeInOrder)
{
    // With no group, only a top-level group can be made.
    int forms = 0;
    GroupSide noGroup(0, &forms);
    ContactGroupCommands none(noGroup);
    for (auto c : {ContactGroupCommands::InsertSubgroup, ContactGroupCommands::Change, ContactGroupCommands::Delete})
        EXPECT_EQ(none.run(c), 0);
    EXPECT_EQ(forms, 0);

    const int top = addGroup("Posao", 0);
    addGroup("Klijenti", top);
    GroupSide topSide(top);
    ContactGroupCommands commands(topSide);
    {
        // Each answer runner lives only for its block, so every command's form gets its own
        // answer.
        auto answers = groupFormAnswers("Dobavljači");
        EXPECT_EQ(commands.run(ContactGroupCommands::InsertSubgroup), vrt::REQUEST_COMPLETED);
    }
    {
        auto answers = groupFormAnswers("Odustao", false);
        EXPECT_EQ(commands.run(ContactGroupCommands::Insert), vrt::REQUEST_CANCELLED);
    }
    // Neither an empty name nor the cancelled name may be left stored.
    EXPECT_EQ(number("SELECT COUNT(*) FROM CON_GROUP WHERE NAZIV = '' OR NAZIV = 'Odustao'"), 0) << "a cancelled new group leaves no row";
    {
        auto answers = groupFormAnswers("Tvrtka");
        // Change acts on the current group, top, and renames it to Tvrtka.
        EXPECT_EQ(commands.run(ContactGroupCommands::Change), vrt::REQUEST_COMPLETED);
    }
    // The tree is filled again from the table, and each row is written as level:name in tree
    // order.
    VelmoraDll::ContactGroupSource source;
    VelmoraDll::S_FillContactGroupTree(source);
    QStringList tree;
    for (const auto& r : VelmoraDll::KontaktiGrupaQ())
        tree << QString("%1:%2").arg(r.LEVEL).arg(r.NAZIV);
    EXPECT_EQ(tree, (QStringList{"1:Tvrtka", "2:Klijenti", "2:Dobavljači"})) << "the new subgroup is the last child, a level deeper";
}

TEST_F(ContactsTest, ThePickerHandsBackTheChosenGroupOrNone)
{
    const int group = addGroup("Obitelj", 0);
    struct Case {
        const char* how;
        long expected;
    };
    // ?OK hands back the chosen group. ?CLOSE and the close box hand back 0. "close box" names no
    // button, so button() returns null and the dialog is rejected instead.
    for (const Case& c : {Case{"?OK", group}, Case{"?CLOSE", 0}, Case{"close box", 0}}) {
        SCOPED_TRACE(c.how);
        // The group is preset to 99, so a 0 after closing shows the picker wrote it rather than
        // leaving it alone.
        MC::GROUPID = 99;
        testsupport::ScopedDialogRunner runner([&](QDialog& d) {
            auto* p = qobject_cast<GroupPicker*>(&d);
            EXPECT_TRUE(p->tree()->selectGroup(group));
            if (QPushButton* b = p->button(c.how))
                b->click();
            else
                p->reject();
            return d.result();
        });
        EXPECT_EQ(T_GrupaKontakti(), c.expected);
        EXPECT_EQ(MC::GROUPID.load(), c.expected);
    }
}

TEST_F(ContactsTest, RecipientListsKeepEveryAddressChosenWithoutALimit)
{
    RecipientBuffer& b = RecipientBuffer::instance();
    struct Step {
        RecipientBuffer::Kind kind;
        QString address;
        bool added;
    };
    // Duplicates are kept, letter case is kept as typed even for an address already in To, and a
    // blank address is refused with false.
    const Step steps[] = {{RecipientBuffer::To, "a@x.hr", true},  {RecipientBuffer::To, "a@x.hr", true},
                          {RecipientBuffer::Cc, "A@X.hr", true},  {RecipientBuffer::Cc, "b@x.hr", true},
                          {RecipientBuffer::Bcc, "  ", false},    {RecipientBuffer::Bcc, "c@x.hr", true},
                          {RecipientBuffer::To, "d@x.hr", true}};
    for (const Step& s : steps)
        EXPECT_EQ(b.add(s.kind, s.address), s.added) << s.address.toStdString();
    EXPECT_EQ(b.text(RecipientBuffer::To), "a@x.hr;a@x.hr;d@x.hr") << "an address chosen twice is kept twice";
    EXPECT_EQ(b.text(RecipientBuffer::Cc), "A@X.hr;b@x.hr");
    EXPECT_EQ(b.text(RecipientBuffer::Bcc), "c@x.hr");
    // 200 more long addresses take the To text well past 999 characters. The count is the 3
    // earlier To addresses plus 200, so 203.
    for (int i = 0; i < 200; ++i)
        b.add(RecipientBuffer::To, QString("primatelj%1@vrlo-dugacka-domena-za-provjeru.hr").arg(i));
    EXPECT_GT(b.text(RecipientBuffer::To).size(), 999);
    EXPECT_EQ(RecipientBuffer::addresses(b.text(RecipientBuffer::To)).size(), 203) << "nothing cut off";

    // The parts are joined with single spaces, and a middle part that is empty or blank is left
    // out.
    EXPECT_EQ(contactDisplayName("Horvat", "", "Ana"), "Horvat Ana");
    EXPECT_EQ(contactDisplayName("Horvat", "Marija", "Ana"), "Horvat Marija Ana");
    EXPECT_EQ(contactDisplayName("Horvat", " ", "Ana"), "Horvat Ana");
}

TEST_F(ContactsTest, TheBrowseCollectsRecipientsForTheMailEditor)
{
    const int group = addGroup("Tim", 0);
    const int ana = addContact("Horvat", group, "ana@tim.hr");
    // This contact has only the company's address. Adding it to Cc therefore adds nothing, as the
    // first case shows.
    const int firm = addContact("Tvrtka", group, "", "ured@tim.hr");
    struct Case {
        const char* what;
        std::function<void(ContactsBrowse&)> drive;
        QString to, cc, bcc;
        int response;
    };
    auto pick = [](ContactsBrowse& w, int id) { ASSERT_TRUE(w.browse().selectId(qlonglong(id))); };
    const Case cases[] = {
        {"Prima twice adds the address twice; CC of a company-only address adds nothing; the close box keeps them",
         [&](ContactsBrowse& w) {
             pick(w, ana);
             w.button("?BPRIMA")->click();
             w.button("?BPRIMA")->click();
             pick(w, firm);
             // ?BCC adds to Cc and ?BBCC to Bcc, as the expected results of the later cases show.
             w.button("?BCC")->click();
             EXPECT_EQ(w.recipients(RecipientBuffer::To)->text(), "ana@tim.hr;ana@tim.hr");
             // Closing by the close box keeps what was collected, though the response is
             // cancelled. Prekid, in the third case, empties it.
             w.reject();
         },
         "ana@tim.hr;ana@tim.hr", "", "", vrt::REQUEST_CANCELLED},
        {"OK with nothing collected takes the highlighted contact as To",
         [&](ContactsBrowse& w) {
             pick(w, ana);
             w.button("?OK")->click();
         },
         "ana@tim.hr", "", "", vrt::REQUEST_COMPLETED},
        {"BCC, then Prekid returns no recipients",
         [&](ContactsBrowse& w) {
             pick(w, ana);
             w.button("?BBCC")->click();
             w.button("?CLOSE")->click();
         },
         "", "", "", vrt::REQUEST_CANCELLED},
        {"a double click adds the address and closes",
         [&](ContactsBrowse& w) {
             pick(w, ana);
             emit w.list()->doubleClicked(w.list()->model()->index(w.browse().selected(), 0));
         },
         "ana@tim.hr", "", "", vrt::REQUEST_COMPLETED},
        {"Enter on a contact does what a double click does, even for an address already chosen",
         [&](ContactsBrowse& w) {
             pick(w, ana);
             w.button("?BCC")->click();
             QTest::keyClick(w.list(), Qt::Key_Return);
         },
         "ana@tim.hr", "ana@tim.hr", "", vrt::REQUEST_COMPLETED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecipientBuffer::instance().clear();
        // In collecting mode the To field shows and ?SELECT does not. Both contacts are listed,
        // with the display name in column 1.
        testsupport::ScopedDialogRunner runner([&](QDialog& d) {
            auto* w = qobject_cast<ContactsBrowse*>(&d);
            EXPECT_TRUE(w->recipients(RecipientBuffer::To)->isVisibleTo(w));
            EXPECT_FALSE(w->button("?SELECT")->isVisibleTo(w));
            EXPECT_EQ(w->browse().model().rowCount(), 2);
            EXPECT_EQ(w->browse().model().data(w->browse().model().index(0, 1)).toString(), "Horvat Ana");
            c.drive(*w);
            return d.result();
        });
        // T_Kontakti(0) opens the browse in collecting mode. Its response and the buffer's three
        // lists are compared with the case.
        EXPECT_EQ(T_Kontakti(0), c.response);
        EXPECT_EQ(RecipientBuffer::instance().text(RecipientBuffer::To), c.to);
        EXPECT_EQ(RecipientBuffer::instance().text(RecipientBuffer::Cc), c.cc);
        EXPECT_EQ(RecipientBuffer::instance().text(RecipientBuffer::Bcc), c.bcc);
    }
}

TEST_F(ContactsTest, PickModeHandsBackOneContactAndTheListFollowsTheExactGroup)
{
    const int top = addGroup("Svi", 0);
    const int sub = addGroup("Dio", top);
    const int member = addContact("Dubravec", sub, "d@x.hr");
    testsupport::ScopedDialogRunner runner([&](QDialog& d) {
        // ?INSERT opens the contact form. The new contact already has the shown group, so no
        // picker may come.
        if (auto* f = qobject_cast<ContactForm*>(&d)) {
            EXPECT_EQ(CON().GRUPAID, sub) << "a new contact starts in the group shown";
            f->entry("PREZIME")->setText("Novak");
            f->okButton()->click();
            return d.result();
        }
        if (qobject_cast<GroupPicker*>(&d)) {
            ADD_FAILURE() << "no picker for a contact with a group";
            return 0;
        }
        auto* w = qobject_cast<ContactsBrowse*>(&d);
        // Pick mode shows ?SELECT and hides the recipient field, ?BPRIMA and ?OK.
        EXPECT_FALSE(w->recipients(RecipientBuffer::To)->isVisibleTo(w));
        EXPECT_FALSE(w->button("?BPRIMA")->isVisibleTo(w));
        EXPECT_TRUE(w->button("?SELECT")->isVisibleTo(w));
        EXPECT_FALSE(w->button("?OK")->isVisibleTo(w));
        // The contact list stands level with the group tree, top and bottom.
        w->show();
        // Each control's rectangle in window coordinates. The check waits because the layout
        // settles only after the window is shown.
        const auto place = [w](QWidget* c) { return QRect(c->mapTo(w, QPoint(0, 0)), c->size()); };
        EXPECT_TRUE(testsupport::waitFor([&] {
            return w->isVisible() && place(w->list()).top() == place(w->groups()).top()
                   && place(w->list()).bottom() == place(w->groups()).bottom();
        })) << place(w->list()).top() << "," << place(w->list()).bottom() << " / " << place(w->groups()).top() << ","
            << place(w->groups()).bottom();
        // Only contacts of exactly the chosen group are listed. Top lists none, and sub lists
        // member plus Novak once Novak is inserted.
        EXPECT_TRUE(w->groups()->selectGroup(top));
        EXPECT_EQ(w->browse().model().rowCount(), 0) << "contacts of subgroups are not listed";
        EXPECT_TRUE(w->groups()->selectGroup(sub));
        EXPECT_EQ(w->browse().model().rowCount(), 1);
        w->button("?INSERT")->click();
        EXPECT_EQ(w->browse().model().rowCount(), 2);
        EXPECT_TRUE(w->browse().selectId(qlonglong(member)));
        w->button("?SELECT")->click();
        return d.result();
    });
    // The chosen contact is handed back in the contact buffer. GLOBALRESPONSE also reads
    // completed.
    EXPECT_EQ(T_Kontakti(1), vrt::REQUEST_COMPLETED);
    EXPECT_EQ(GLOBALRESPONSE, vrt::REQUEST_COMPLETED);
    EXPECT_EQ(CON().ID, member);
    EXPECT_EQ(CON().PREZIME, "Dubravec");
    EXPECT_EQ(number("SELECT GRUPAID FROM CON_CONTACTS WHERE PREZIME = 'Novak'"), sub);
}

TEST_F(ContactsTest, DraggingAContactOntoAGroupMovesItAndTheQueryNarrowsTheList)
{
    const int top = addGroup("Svi", 0);
    const int sub = addGroup("Dio", top);
    const int member = addContact("Dubravec", sub, "d@x.hr");
    addContact("Horvat", sub, "h@x.hr");
    testsupport::ScopedDialogRunner runner([&](QDialog& d) {
        auto* w = qobject_cast<ContactsBrowse*>(&d);
        w->show();
        EXPECT_TRUE(w->groups()->selectGroup(top));
        // The top group's index is taken while it is current, so the drop can aim at its row after
        // sub is chosen.
        const QModelIndex topIndex = w->groups()->currentIndex();
        EXPECT_TRUE(w->groups()->selectGroup(sub));
        EXPECT_EQ(w->browse().model().rowCount(), 2);
        // Dropping list row 0, which is Dubravec, onto top moves it there. The list of sub then
        // shows only Horvat.
        EXPECT_TRUE(w->groupDrag()->dropRow(0, w->groups()->visualRect(topIndex).center()));
        EXPECT_EQ(w->browse().model().rowCount(), 1);

        // "Upit": surname begins with "hor".
        auto& search = w->query().search();
        // The query narrows the listed group by surname. "hor" keeps Horvat, and an equals
        // criterion of "nobody" leaves nothing.
        EXPECT_EQ(search.SETFIELD("CON_Contacts", "PREZIME"), 0);
        search.ADDCRITERION(DTRV::MATCHTYPE_BEGINSWITH, "hor");
        search.APPLYFILTER();
        EXPECT_EQ(w->browse().model().rowCount(), 1);
        search.EMPTYALLCRITERIA();
        search.ADDCRITERION(DTRV::MATCHTYPE_EQUALS, "nobody");
        search.APPLYFILTER();
        EXPECT_EQ(w->browse().model().rowCount(), 0);
        return d.result();
    });
    T_Kontakti(0);
    EXPECT_EQ(number("SELECT GRUPAID FROM CON_CONTACTS WHERE ID = " + std::to_string(member)), top);
}

// A group another program deletes while the drop waits for the database takes no contact:
// the group is looked at under the move's own write lock. Said, and the contact stays.
TEST_F(ContactsTest, AContactDroppedOntoAGroupDeletedWhileTheDropWaitsStaysWhereItWas)
{
    const int top = addGroup("Svi", 0);
    const int sub = addGroup("Dio", top);
    const int doomed = addGroup("Stari", top);
    const int member = addContact("Dubravec", sub, "d@x.hr");
    testsupport::presenter().clear();
    bool waited = false;
    testsupport::ScopedDialogRunner runner([&](QDialog& d) {
        auto* w = qobject_cast<ContactsBrowse*>(&d);
        w->show();
        EXPECT_TRUE(w->groups()->selectGroup(doomed));
        const QModelIndex onto = w->groups()->currentIndex();
        EXPECT_TRUE(w->groups()->selectGroup(sub));
        // The other program holds the deletion of the target group as a write while the drop runs.
        testsupport::LockHolder holder(QString::fromStdString(vrt::odbc::databaseOf(GLO::OWNER)), m_folder->file("release"),
                                       testsupport::LockHolder::Writes,
                                       QStringLiteral("DELETE FROM CON_GROUP WHERE ID = %1").arg(doomed));
        EXPECT_TRUE(holder.ready());
        testsupport::ReleasedWhenWaitedFor letGo(holder);
        // The drop waits on the lock and then finds the target gone, so the contact keeps its
        // group.
        w->groupDrag()->dropRow(0, w->groups()->visualRect(onto).center());
        waited = letGo.waited();
        EXPECT_EQ(w->browse().model().rowCount(), 1) << "the contact is still listed in its group";
        return d.result();
    });
    T_Kontakti(0);
    EXPECT_TRUE(waited) << "the drop waited for the other program";
    EXPECT_EQ(number("SELECT GRUPAID FROM CON_CONTACTS WHERE ID = " + std::to_string(member)), sub);
    EXPECT_EQ(messages(), QStringList{vrt::recordGoneText()});
}

TEST_F(ContactsTest, F2EditsTheCompanyAndEmailInTheList)
{
    const int group = addGroup("Svi", 0);
    const int id = addContact("Dubravec", group, "d@x.hr");
    testsupport::ScopedDialogRunner runner([&](QDialog& d) {
        auto* w = qobject_cast<ContactsBrowse*>(&d);
        w->show();
        EXPECT_TRUE(w->groups()->selectGroup(group));
        EXPECT_TRUE(w->browse().select(0));
        // F2 starts editing on the company cell, column 0.
        QTest::keyClick(w->list(), Qt::Key_F2);
        auto* cell = qobject_cast<QLineEdit*>(w->cells().control());
        EXPECT_TRUE(cell);
        if (!cell)
            return d.result();
        cell->setText("Dubravec d.o.o.");
        // Moving on with Tab stores the company, as the final check shows, before Esc drops the
        // e-mail.
        QTest::keyClick(cell, Qt::Key_Tab); // on to the e-mail
        cell = qobject_cast<QLineEdit*>(w->cells().control());
        EXPECT_EQ(w->cells().column(), 2);
        cell->setText("ured@dubravec.hr");
        QTest::keyClick(cell, Qt::Key_Escape); // the e-mail stays as it was
        EXPECT_FALSE(w->cells().editing());
        EXPECT_TRUE(w->isVisible()) << "Esc ends the edit, not the window";
        EXPECT_EQ(w->browse().model().data(w->browse().model().index(0, 0)).toString(), "Dubravec d.o.o.");
        return d.result();
    });
    T_Kontakti(0);
    EXPECT_EQ(number("SELECT COUNT(*) FROM CON_CONTACTS WHERE TVRTKA = 'Dubravec d.o.o.' AND EMAIL = 'd@x.hr' AND ID = " +
                     std::to_string(id)),
              1);
}

// F2 on a contact's e-mail, then the list is read again before Enter (another group, a query,
// another program's change): the edit stays with its contact by id, or ends with the typed
// text said when the list no longer shows it; the value never lands on the contact that now
// stands on the row, nor over another program's change.
TEST_F(ContactsTest, AnInListEditHoldsItsContactWhenTheListIsReadAgain)
{
    // When the list is read again, the edit either stays with its contact, because the contact is
    // still shown, or ends with the typed text said back to the user. A change by another program
    // makes the save say the changed-record sentence instead.
    struct Case {
        const char* what;
        const char* otherProgram; // run on the edited contact before the re-read; "" for none
        const char* queryBegins;  // the surname query that reads the list again; null: group H
        bool kept;                // the edit stays with its contact
        bool changedSaid;
    };
    const Case cases[] = {
        {"another group", "", nullptr, false, false},
        {"a query without it", "", "Ani", false, false},
        {"a query it stays in, on another row", "", "Ba", true, false},
        {"changed by another program, then read again", "UPDATE CON_Contacts SET EMAIL = 'vanjski@x.hr'", "Ba", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        otherProgramRuns("DELETE FROM CON_Contacts"); // the cases before; none before the first
        // Every pass makes new groups G and H. Group G lists Anić, Babić and Barić, and row 2 is
        // Barić, the edited contact.
        const int g = addGroup("G", 0), h = addGroup("H", 0);
        addContact("Anić", g, "a@x.hr");
        addContact("Babić", g, "b@x.hr");
        const int edited = addContact("Barić", g, "r@x.hr");
        addContact("Horvat", h, "h@x.hr");
        addContact("Kovač", h, "k@x.hr");
        addContact("Kralj", h, "kr@x.hr");
        testsupport::presenter().clear();
        bool ended = false;
        testsupport::ScopedDialogRunner runner([&](QDialog& d) {
            auto* w = qobject_cast<ContactsBrowse*>(&d);
            w->show();
            EXPECT_TRUE(w->groups()->selectGroup(g));
            EXPECT_TRUE(w->browse().select(2));
            EXPECT_EQ(w->browse().selectedId().toLongLong(), edited);
            w->list()->setFocus();
            QTest::keyClick(w->list(), Qt::Key_F2);
            if (!w->cells().control())
                return d.result();
            QTest::keyClick(w->cells().control(), Qt::Key_Tab); // on to the e-mail
            EXPECT_EQ(w->cells().column(), 2);
            // All the text is selected, so the typed address replaces the old one rather than
            // adding to it.
            if (auto* e = qobject_cast<QLineEdit*>(w->cells().control()))
                e->selectAll();
            QTest::keyClicks(w->cells().control(), "novi@x.hr");
            // The other program runs only when the case names a statement. The edited contact's ID
            // is appended as its WHERE clause.
            if (*c.otherProgram) {
                EXPECT_EQ(otherProgramRuns(std::string(c.otherProgram) + " WHERE ID = " + std::to_string(edited)), "");
            }
            if (c.queryBegins) {
                auto& search = w->query().search();
                EXPECT_EQ(search.SETFIELD("CON_Contacts", "PREZIME"), 0);
                search.ADDCRITERION(DTRV::MATCHTYPE_BEGINSWITH, c.queryBegins);
                search.APPLYFILTER();
            } else {
                EXPECT_TRUE(w->groups()->selectGroup(h));
            }
            EXPECT_EQ(w->cells().editing(), c.kept);
            // An edit still open is confirmed with Enter. An edit that has ended is expected to
            // have said so, so the test waits for a message.
            if (w->cells().editing()) {
                QTest::keyClick(w->cells().control(), Qt::Key_Return);
                ended = !w->cells().editing();
            } else {
                ended = waitFor([] { return !messages().isEmpty(); });
            }
            return d.result();
        });
        T_Kontakti(0);
        EXPECT_TRUE(ended);
        EXPECT_EQ(number("SELECT COUNT(*) FROM CON_Contacts WHERE EMAIL = 'novi@x.hr' AND ID <> " + std::to_string(edited)), 0)
            << "no other contact took the value";
        const bool written = c.kept && !c.changedSaid;
        EXPECT_EQ(number("SELECT COUNT(*) FROM CON_Contacts WHERE EMAIL = '" + std::string(written ? "novi@x.hr"
                                                                                                     : *c.otherProgram ? "vanjski@x.hr"
                                                                                                                       : "r@x.hr") +
                         "' AND ID = " + std::to_string(edited)),
                  1);
        if (written) {
            EXPECT_TRUE(messages().isEmpty()) << messages().join('|').toStdString();
        } else if (c.changedSaid) {
            EXPECT_EQ(messages(), QStringList{vrt::recordChangedText()});
        } else {
            EXPECT_EQ(messages(), QStringList{"Popis je ponovno pročitan i više ne prikazuje kontakt na kojem je izmjena počela pa "
                                              "ništa nije spremljeno. Upisani tekst: novi@x.hr"});
        }
    }
    // The presenter is left empty once the last case is done.
    testsupport::presenter().clear();
}

// A company longer than its column stores is refused with a message naming the field: the
// edit stays, and neither the record nor the list takes a cut value. What fits is taken.
TEST_F(ContactsTest, F2RefusesACompanyLongerThanItsColumn)
{
    const int group = addGroup("Svi", 0);
    const int id = addContact("Dubravec", group, "d@x.hr");
    // 254 is the length the refusal names and the length stored at the end.
    const QString longest(254, QChar(0x160)); // Š
    testsupport::presenter().clear();
    testsupport::ScopedDialogRunner runner([&](QDialog& d) {
        auto* w = qobject_cast<ContactsBrowse*>(&d);
        w->show();
        EXPECT_TRUE(w->groups()->selectGroup(group));
        EXPECT_TRUE(w->browse().select(0));
        QTest::keyClick(w->list(), Qt::Key_F2);
        auto* cell = qobject_cast<QLineEdit*>(w->cells().control());
        EXPECT_TRUE(cell);
        if (!cell)
            return d.result();
        // 254 characters plus "d.o.o." is 260, past the column, so Enter must leave the cell
        // editing.
        cell->setText(longest + "d.o.o.");
        QTest::keyClick(cell, Qt::Key_Return);
        EXPECT_TRUE(w->cells().editing()) << "the edit stays in the cell";
        // Exactly one message, and it names both the field and its length.
        const auto said = testsupport::presenter().calls("message");
        EXPECT_EQ(said.size(), 1u);
        if (!said.empty()) {
            EXPECT_TRUE(said[0].text.contains("Tvrtka")) << said[0].text.toStdString();
            EXPECT_TRUE(said[0].text.contains("254")) << said[0].text.toStdString();
        }
        // The list's company cell is still empty after the refusal, so no shortened value reached
        // it.
        EXPECT_EQ(w->browse().model().data(w->browse().model().index(0, 0)).toString(), "");
        cell->setText(longest);
        QTest::keyClick(cell, Qt::Key_Return);
        EXPECT_FALSE(w->cells().editing());
        EXPECT_EQ(w->browse().model().data(w->browse().model().index(0, 0)).toString(), longest);
        return d.result();
    });
    T_Kontakti(0);
    EXPECT_EQ(number("SELECT COUNT(*) FROM CON_CONTACTS WHERE LENGTH(TVRTKA) = 254 AND ID = " + std::to_string(id)), 1);
    testsupport::presenter().clear();
}

TEST_F(ContactsTest, F2ThenEnterInThePickerTakesTheContactEdited)
{
    const int group = addGroup("Svi", 0);
    addContact("Anić", group, "a@x.hr");
    addContact("Babić", group, "b@x.hr");
    const int third = addContact("Kovačević", group, "k@x.hr");
    testsupport::ScopedDialogRunner runner([&](QDialog& d) {
        auto* w = qobject_cast<ContactsBrowse*>(&d);
        w->show();
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        EXPECT_TRUE(w->groups()->selectGroup(group));
        EXPECT_TRUE(w->browse().select(2));
        w->list()->setFocus();
        QTest::keyClick(w->list(), Qt::Key_F2);
        EXPECT_TRUE(w->cells().editing());
        if (!w->cells().editing())
            return d.result();
        // Tab moves to the e-mail cell and Esc ends the edit. Enter on the list then picks the row
        // still current, the third contact.
        QTest::keyClick(w->cells().control(), Qt::Key_Tab); // on to the e-mail, the last cell
        QTest::keyClick(w->cells().control(), Qt::Key_Escape);
        EXPECT_FALSE(w->cells().editing());
        QApplication::processEvents();
        QTest::keyClick(w->list(), Qt::Key_Return);
        return d.result();
    });
    EXPECT_EQ(T_Kontakti(1), vrt::REQUEST_COMPLETED);
    EXPECT_EQ(CON().ID, third);
}

TEST_F(ContactsTest, TheContactFormSearchesByExample)
{
    const int group = addGroup("Svi", 0);
    addContact("Horvat", group, "h1@x.hr");
    addContact("Kovač", group, "k@x.hr");
    const int second = addContact("Horvat", group, "h2@x.hr");
    QStringList shownEmails;
    testsupport::ScopedDialogRunner runner([&](QDialog& d) {
        auto* f = qobject_cast<ContactForm*>(&d);
        EXPECT_TRUE(f);
        if (!f)
            return d.result();
        // In search mode OK is hidden and the surname starts empty. The find and edit buttons are
        // found by their texts.
        EXPECT_FALSE(f->okButton()->isVisible());
        EXPECT_EQ(f->entry("PREZIME")->text(), "");
        QPushButton* find = nullptr;
        QPushButton* edit = nullptr;
        for (QPushButton* b : f->findChildren<QPushButton*>()) {
            if (b->text() == "Traži")
                find = b;
            if (b->text() == "Usporedba")
                edit = b;
        }
        EXPECT_TRUE(find && edit);
        if (!find || !edit)
            return d.result();
        f->entry("PREZIME")->setFocus();
        // The search text is in lower case, yet it finds both Horvat rows, in ID order. The
        // surname goes read-only while a match is shown.
        f->entry("PREZIME")->setText("horvat");
        find->click();
        shownEmails << f->entry("EMAIL")->text();
        EXPECT_TRUE(f->entry("PREZIME")->isReadOnly());
        find->click(); // Find Next
        shownEmails << f->entry("EMAIL")->text();
        // Usporedba ends the search on the match shown, so the second Horvat is handed back.
        edit->click(); // Edit This
        return d.result();
    });
    const auto found = findContactByForm(nullptr);
    EXPECT_EQ(shownEmails, QStringList({"h1@x.hr", "h2@x.hr"}));
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, second);
}

// The search reads the matches as they stood when it began; Find Next passes over one another
// program deleted meanwhile, and shows one it changed as it is stored now.
TEST_F(ContactsTest, FindNextPassesOverAContactDeletedMeanwhile)
{
    const int group = addGroup("Svi", 0);
    addContact("Šimić", group, "s1@x.hr");
    const int gone = addContact("Šimić", group, "s2@x.hr");
    const int changed = addContact("Šimić", group, "s3@x.hr");
    addContact("Šimić", group, "s4@x.hr");
    QStringList shownEmails;
    testsupport::ScopedDialogRunner runner([&](QDialog& d) {
        auto* f = qobject_cast<ContactForm*>(&d);
        QPushButton* find = nullptr;
        for (QPushButton* b : f ? f->findChildren<QPushButton*>() : QList<QPushButton*>())
            if (b->text() == "Traži")
                find = b;
        EXPECT_TRUE(find);
        if (!find)
            return d.result();
        // The search is typed in capitals. All four contacts match, and they are read when Traži
        // is first pressed.
        f->entry("PREZIME")->setText(QStringLiteral("ŠIMIĆ"));
        find->click();
        shownEmails << f->entry("EMAIL")->text();
        EXPECT_EQ(otherProgramRuns("DELETE FROM CON_Contacts WHERE ID = " + std::to_string(gone)), "");
        EXPECT_EQ(otherProgramRuns("UPDATE CON_Contacts SET EMAIL = 'novi@x.hr' WHERE ID = " + std::to_string(changed)), "");
        // Find Next goes on while a match is shown, with at most 10 presses. The deleted contact
        // is passed over and the changed one shows its new address.
        for (int guard = 0; guard < 10 && f->entry("PREZIME")->isReadOnly(); ++guard) {
            find->click(); // Find Next
            if (f->entry("PREZIME")->isReadOnly())
                shownEmails << f->entry("EMAIL")->text();
        }
        f->cancelButton()->click();
        return d.result();
    });
    // Prekid ends the search, so nothing is found. The presenter is cleared before the call.
    testsupport::presenter().clear();
    EXPECT_FALSE(findContactByForm(nullptr));
    EXPECT_EQ(shownEmails, QStringList({"s1@x.hr", "novi@x.hr", "s4@x.hr"}));
}

TEST_F(ContactsTest, TheContactFormSearchesEveryEntryInEveryLetterCase)
{
    const int group = addGroup("Svi", 0);
    addContact("Horvat", group, "h@x.hr", "ured@horvat.hr");
    const int bozic = addContact("Božić", group, "b@x.hr", "ured@božić.hr");
    const int upper = addContact("ĐURIĐ", group, "d@x.hr");
    struct Case {
        const char* field; // an entry of the form, or "NAPOMENA" for the note
        const char* value;
        std::vector<int> found; // in the order Find Next goes
    };
    // Letter case is ignored in every entry, including Croatian letters, and in the note: "BO"
    // finds Božić, "đ" finds ĐURIĐ, and "ČAJ" finds "Voli čaj.".
    const std::vector<Case> cases = {
        {"PREZIME", "BO", {bozic}},
        {"PREZIME", "đ", {upper}},
        {"TEMAIL", "UReD@BoŽ", {bozic}},
        {"NAPOMENA", "ČAJ", {bozic}},
    };
    // The note is stored through the buffer before the search opens, so the note case has a text
    // to match.
    loadContact(bozic);
    CON().NAPOMENA = "Voli čaj.";
    ASSERT_EQ(Access(Tbl::CON_Contacts).Update(), 0);
    for (const Case& c : cases) {
        std::vector<int> seen;
        bool idHidden = false, everyEntryOpen = true;
        testsupport::ScopedDialogRunner runner([&](QDialog& d) {
            auto* f = qobject_cast<ContactForm*>(&d);
            if (!f)
                return d.result();
            QPushButton* find = nullptr;
            for (QPushButton* b : f->findChildren<QPushButton*>())
                if (b->text() == "Traži")
                    find = b;
            if (!find)
                return d.result();
            // In search mode the ID label is hidden, yet its text is read below to tell the
            // matches apart. Every entry must be enabled and editable.
            idHidden = !f->idLabel()->isVisibleTo(f);
            for (const auto& [name, display] : contactFormFields())
                everyEntryOpen = everyEntryOpen && f->entry(name)->isEnabled() && !f->entry(name)->isReadOnly();
            if (QString(c.field) == "NAPOMENA")
                f->note()->setPlainText(QString::fromUtf8(c.value));
            else
                f->entry(c.field)->setText(QString::fromUtf8(c.value));
            find->click();
            // The ID of each match shown is collected, with at most 10 presses, until the surname
            // turns editable again at the end of the matches.
            for (int guard = 0; guard < 10 && f->entry("PREZIME")->isReadOnly(); ++guard) {
                seen.push_back(f->idLabel()->text().toInt());
                find->click(); // Find Next
            }
            f->cancelButton()->click();
            return d.result();
        });
        testsupport::presenter().clear();
        EXPECT_FALSE(findContactByForm(nullptr)) << c.field;
        EXPECT_EQ(seen, c.found) << c.field << " " << c.value;
        EXPECT_TRUE(idHidden);
        EXPECT_TRUE(everyEntryOpen);
    }
}

// The contact query window takes up a language changed since the library last set its texts.
TEST_F(ContactsTest, TheContactQueryWindowTakesUpALanguageChangedMeanwhile)
{
    // Skipped when the built translation table is not next to the binary.
    if (!QFile::exists(testsupport::binDir() + QStringLiteral("/Velmora.qvl"))) {
        GTEST_SKIP() << "the translation table is not built";
    }
    const testsupport::ScopedLanguageChange changed;
    int seen = 0;
    testsupport::ScopedDialogRunner r([&](QDialog& d) {
        // The language loaded at the moment the query window opens has to be the current program
        // language.
        seen = VelmoraDll::LoadedLanguage;
        d.reject();
        return d.result();
    });
    EXPECT_FALSE(findContactByForm(nullptr));
    EXPECT_EQ(seen, G::QVLang);
}

// The organiser window as the program builds it, inside the frame: the ribbon's commands,
// clicked, reach the real forms.
class ContactsInTheProgram : public AssembledOrganiserTest {
protected:
    // The window is opened and the presenter emptied after the assembled set-up. Set-up stops
    // early when the base skipped the test or failed fatally.
    void SetUp() override
    {
        AssembledOrganiserTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        openWindow();
        testsupport::presenter().clear();
    }
};

TEST_F(ContactsInTheProgram, RibbonCommandsOpenTheAccountsWindowAndTheContactAndGroupForms)
{
    QStringList opened;
    long pickedGroup = 0;
    testsupport::ScopedDialogRunner runner([&](QDialog& d) {
        // The new contact has no group, so the picker is answered with the group made through the
        // ribbon earlier, read into pickedGroup.
        if (qobject_cast<GroupPicker*>(&d)) { // the new contact has no group yet
            MC::GROUPID = int32_t(pickedGroup);
            return 0;
        }
        opened << d.objectName();
        if (auto* w = qobject_cast<AccountsWindow*>(&d)) {
            // ?INSERT in the accounts window opens the account form in this same runner. ?CLOSE
            // then ends the window.
            w->button("?INSERT")->click();
            w->button("?CLOSE")->click();
        } else if (auto* a = qobject_cast<AccountForm*>(&d)) {
            a->entry("NAZIV")->setText("Ured");
            a->okButton()->click();
        } else if (auto* g = qobject_cast<vrt::UpdateDialog*>(&d)) {
            g->entry("NAZIV")->setText("Suradnici");
            g->okButton()->click();
        } else if (auto* f = qobject_cast<ContactForm*>(&d)) {
            f->entry("PREZIME")->setText("Perić");
            f->entry("EMAIL")->setText("ivo@peric.hr");
            f->okButton()->click();
        }
        return d.result();
    });
    // Podešavanje > Email računa, on the tab the window opened on.
    ASSERT_TRUE(testsupport::clickRibbon(*frame, organiser::cmd::SettingsMenu, organiser::cmd::MailAccounts));
    // Each command is waited for until its window has opened and the window has no command still
    // pending.
    ASSERT_TRUE(waitFor([&] { return opened.contains("T_Accounti") && window->pendingCommand() == 0; }));
    ASSERT_TRUE(testsupport::clickRibbonTab(*frame, 8));
    ASSERT_TRUE(testsupport::clickRibbon(*frame, organiser::cmd::ContactGroupInsert)); // new group
    ASSERT_TRUE(waitFor([&] { return opened.contains("F_Grupa_Kontakti") && window->pendingCommand() == 0; }));
    const auto groups = query("SELECT ID FROM CON_GROUP WHERE NAZIV = 'Suradnici'");
    ASSERT_EQ(groups.size(), 1u);
    // The picker answers this group from now on, so the contact made next is stored in it.
    pickedGroup = std::stol(groups[0]);
    ASSERT_TRUE(testsupport::clickRibbonTab(*frame, 1));
    ASSERT_TRUE(testsupport::clickRibbon(*frame, organiser::cmd::NewMenu, organiser::cmd::NewContact)); // Izradi novi > Kontakt
    ASSERT_TRUE(waitFor([&] { return opened.contains("F_Contact") && window->pendingCommand() == 0; }));
    EXPECT_EQ(opened, (QStringList{"T_Accounti", "F_Accounts", "F_Grupa_Kontakti", "F_Contact"}));
    // The account added in the window has its folders, in the order the query names.
    EXPECT_EQ(query("SELECT I.ENNAZIV FROM INBOX I JOIN ACCOUNTS A ON A.ID = I.ACCOUNTID WHERE A.NAZIV = 'Ured' ORDER BY I.REDOSLIJED"),
              (std::vector<std::string>{"xInbox", "xInbox_1", "xSent_1", "xDraft_1", "xDeleted_1", "xJunk_1"}))
        << "the account added in the window has its folders when the window closes";
    EXPECT_EQ(query("SELECT GRUPAID || '|' || EMAIL FROM CON_CONTACTS WHERE PREZIME = 'Perić'"),
              std::vector<std::string>{std::to_string(pickedGroup) + "|ivo@peric.hr"});
    EXPECT_TRUE(window->formTable()->has(organiser::Form::T_Accounti));
    EXPECT_TRUE(window->formTable()->has(organiser::Form::F_Contact));
}

namespace {
// Every text a window shows: title, labels, buttons, group titles, tabs, tool tips, list rows
// and headers of the visible columns.
std::set<QString> shownTexts(QWidget& w)
{
    // The window title is always included. Texts that are blank or parse as whole numbers are left
    // out, so IDs and counts are not taken for words.
    std::set<QString> out{w.windowTitle()};
    auto add = [&](const QString& t) {
        bool number = false;
        t.toInt(&number);
        if (!t.trimmed().isEmpty() && !number)
            out.insert(t);
    };
    for (QWidget* c : w.findChildren<QWidget*>()) {
        add(c->toolTip());
        if (auto* l = qobject_cast<QLabel*>(c))
            add(l->text());
        // The editor's bar shows signs ("B", "#"); its words are the tool tips.
        if (auto* b = qobject_cast<QAbstractButton*>(c); b && b->parent()->objectName() != "HtmlEditorBar")
            add(b->text());
        if (auto* g = qobject_cast<QGroupBox*>(c))
            add(g->title());
        if (auto* t = qobject_cast<QTabWidget*>(c))
            for (int i = 0; i < t->count(); ++i)
                add(t->tabText(i));
        if (auto* l = qobject_cast<QListWidget*>(c))
            for (int i = 0; i < l->count(); ++i)
                add(l->item(i)->text());
        // Header views are skipped because their texts come in through the model's headers, and
        // headers of hidden columns are left out.
        if (auto* v = qobject_cast<QAbstractItemView*>(c); v && v->model() && !qobject_cast<QHeaderView*>(v))
            for (int i = 0; i < v->model()->columnCount(); ++i)
                if (!(qobject_cast<QTableView*>(v) && qobject_cast<QTableView*>(v)->isColumnHidden(i)) &&
                    !(qobject_cast<QTreeView*>(v) && qobject_cast<QTreeView*>(v)->isColumnHidden(i)))
                    add(v->model()->headerData(i, Qt::Horizontal).toString());
    }
    for (QAction* a : w.findChildren<QAction*>())
        add(a->toolTip());
    return out;
}
} // namespace

TEST_F(ContactsTest, EveryTextTheseWindowsShowHasAnEnglishRow)
{
    addGroup("Grupa", 0);
    std::set<QString> texts;
    auto collect = [&](QWidget& w) {
        const std::set<QString> t = shownTexts(w);
        texts.insert(t.begin(), t.end());
    };
    // The accounts window and the contact browse are each built in both modes, since each mode
    // shows different controls.
    for (int pick : {0, 1}) {
        AccountsWindow accounts(pick);
        collect(accounts);
        ContactsBrowse contacts(pick);
        collect(contacts);
    }
    GroupPicker picker;
    collect(picker);
    // The account and contact forms are built for insert, change and delete, because the forms
    // differ by request.
    for (int request : {vrt::INSERT_RECORD, vrt::CHANGE_RECORD, vrt::DELETE_RECORD}) {
        vrt::FileBrowseSource accountTarget(Access(Tbl::Accounts), Relate(Tbl::Accounts), {});
        AccountForm account(accountTarget, request);
        collect(account);
        vrt::FileBrowseSource contactTarget(Access(Tbl::CON_Contacts), Relate(Tbl::CON_Contacts), {});
        ContactForm contact(contactTarget, request);
        collect(contact);
    }
    // The group form is opened for a change on the first stored group, and its texts are collected
    // when it appears.
    testsupport::ScopedDialogRunner runner([&](QDialog& d) {
        collect(d);
        return 0;
    });
    GLOBALREQUEST = vrt::CHANGE_RECORD;
    F_Grupa_Kontakti(std::stol(query("SELECT ID FROM CON_GROUP")[0]), 0);
    texts.erase("OK");
    // More than 60 texts shows the windows were really read before each one is checked for an
    // English row.
    EXPECT_GT(texts.size(), 60u);
    testsupport::expectEnglishRows(texts);
}

TEST_F(ContactsTest, TheAccountAndContactFormsAsTheUserSeesThem)
{
    Access(Tbl::Accounts).clearBuffer();
    ACC().NAZIV = "Posao";
    ACC().IMEPREZIME = "Ana Horvat";
    ACC().EMAIL = "ana@tvrtka.hr";
    ACC().POPHOSTNAME = "pop.tvrtka.hr";
    ACC().POPUSERNAME = "ana";
    ACC().POPPASSWORD = "tajna";
    ACC().POPPORT = "995";
    ACC().POPSSL = "1";
    ACC().SMTPHOST = "smtp.tvrtka.hr";
    ACC().DEFAULT = 1;
    ASSERT_EQ(Access(Tbl::Accounts).Insert(), 0);
    const int account = ACC().ID;
    // The account's signature file is named after its ID, so the form has a signature to show.
    QDir().mkpath(m_folder->file("Documents/Signature"));
    m_folder->write(QString("Documents/Signature/%1_NewEmail.html").arg(account).toUtf8(),
                    "<p><b>Ana Horvat</b><br>Voditeljica prodaje<br><span style=\"color:#1f5fa8\">Tvrtka d.o.o.</span></p>");
    const int group = addGroup("Dobavljači", 0);
    const int contact = addContact("Kovačević", group, "marko@kovacevic.hr");
    query("UPDATE CON_CONTACTS SET IME = 'Marko', ADRESA1 = 'Ilica 10', POSTBROJ = '10000', GRAD = 'Zagreb', "
          "DRZAVA = 'Hrvatska', PHONE1 = '01 234 5678', NAPOMENA = 'Zvati prije podne.' WHERE ID = " + std::to_string(contact));

    std::map<QString, QImage> shots;
    testsupport::ScopedDialogRunner runner([&](QDialog& d) {
        d.show();
        QApplication::processEvents();
        shots[d.objectName()] = d.grab().toImage();
        d.reject();
        return d.result();
    });
    vrt::FileBrowseSource accounts(Access(Tbl::Accounts), Relate(Tbl::Accounts), {});
    ASSERT_TRUE(accounts.load(qlonglong(account)));
    GLOBALREQUEST = vrt::CHANGE_RECORD;
    F_Accounts();
    loadContact(contact);
    GLOBALREQUEST = vrt::CHANGE_RECORD;
    F_Contact();
    ASSERT_EQ(shots.size(), 2u);
    for (const auto& [name, shot] : shots) {
        QSet<QRgb> colours;
        // Every third pixel is sampled. More than 10 colours shows the form was drawn rather than
        // left blank.
        for (int y = 0; y < shot.height(); y += 3)
            for (int x = 0; x < shot.width(); x += 3)
                colours.insert(shot.pixel(x, y));
        EXPECT_GT(colours.size(), 10) << name.toStdString();
    }
    // The pictures are written out only when the screenshot directory variable is set.
    if (const QString out = qEnvironmentVariable("VELMORA_SCREENSHOT_DIR"); !out.isEmpty()) {
        QDir().mkpath(out);
        shots["F_Accounts"].save(out + "/account-form.png");
        shots["F_Contact"].save(out + "/contact-form.png");
    }
}

TEST_F(ContactsTest, TheAccountsWindowAndContactBrowseAsTheUserSeesThem)
{
    const int first = addGroup("Posao", 0);
    const int sub = addGroup("Dobavljači", first);
    addGroup("Obitelj", 0);
    addContact("Horvat", sub, "ana@horvat.hr");
    addContact("Kovač", sub, "ivo@kovac.hr");
    for (const char* name : {"Posao", "Kuća"}) {
        Access(Tbl::Accounts).clearBuffer();
        ACC().NAZIV = name;
        ACC().DEFAULT = std::string(name) == "Posao";
        ASSERT_EQ(Access(Tbl::Accounts).Insert(), 0);
    }
    std::map<QString, QImage> shots;
    testsupport::ScopedDialogRunner runner([&](QDialog& d) {
        // A recipient is added before the browse is grabbed, so the picture shows a filled To
        // field.
        if (auto* w = qobject_cast<ContactsBrowse*>(&d)) {
            EXPECT_TRUE(w->groups()->selectGroup(sub));
            EXPECT_TRUE(w->browse().select(0));
            w->button("?BPRIMA")->click();
        }
        d.show();
        QApplication::processEvents();
        shots[d.objectName()] = d.grab().toImage();
        d.reject();
        return d.result();
    });
    T_Accounti(0);
    T_Kontakti(0);
    ASSERT_EQ(shots.size(), 2u);
    if (const QString out = qEnvironmentVariable("VELMORA_SCREENSHOT_DIR"); !out.isEmpty()) {
        QDir().mkpath(out);
        shots["T_Accounti"].save(out + "/accounts-window.png");
        shots["T_Kontakti"].save(out + "/contact-browse.png");
    }
}

// Ctrl+H puts back what the contact saved last held, in the note as in the entries.
TEST_F(ContactsTest, CtrlHPutsBackTheSurnameAndTheNote)
{
    const int group = addGroup("Prijatelji", 0);
    // Each call primes a new contact in the same group and expects the form to store it.
    auto insert = [&](const std::function<void(ContactForm&)>& drive) {
        Access(Tbl::CON_Contacts).clearBuffer();
        ASSERT_EQ(Access(Tbl::CON_Contacts).PrimeRecord(true), 0);
        CON().GRUPAID = group;
        EXPECT_EQ(runContactForm(vrt::INSERT_RECORD, drive), vrt::REQUEST_COMPLETED);
    };
    insert([](ContactForm& f) {
        f.entry("PREZIME")->setText("Čučković");
        f.findChild<QPlainTextEdit*>("?CON:NAPOMENA")->setPlainText("Zove utorkom.\nDruga linija");
        f.okButton()->click();
    });
    QString surname, note;
    insert([&](ContactForm& f) {
        auto* noteEdit = f.findChild<QPlainTextEdit*>("?CON:NAPOMENA");
        // Ctrl+H in each control puts back the first contact's surname and two-line note. The
        // second contact is stored with both as well, so two rows match.
        QTest::keyClick(f.entry("PREZIME"), Qt::Key_H, Qt::ControlModifier);
        QTest::keyClick(noteEdit, Qt::Key_H, Qt::ControlModifier);
        surname = f.entry("PREZIME")->text();
        note = noteEdit->toPlainText();
        f.okButton()->click();
    });
    EXPECT_EQ(surname, QString::fromUtf8("Čučković"));
    EXPECT_EQ(note, "Zove utorkom.\nDruga linija");
    EXPECT_EQ(number("SELECT COUNT(*) FROM CON_CONTACTS WHERE NAPOMENA = 'Zove utorkom.' || char(10) || 'Druga linija'"), 2);
}

// Every level of the group tree has its folder drawing (the deepest levels share the last),
// and the picker's and the group form's OK and Prekid show theirs.
TEST_F(ContactsTest, TheGroupTreeAndItsFormsShowTheirIcons)
{
    int parent = 0;
    // Seven nested groups, each the child of the one before.
    for (int level = 1; level <= 7; ++level)
        parent = addGroup("Razina " + std::to_string(level), parent);
    std::vector<QIcon> icons;
    bool buttonsDrawn = false;
    {
        testsupport::ScopedDialogRunner runner([&](QDialog& d) {
            auto* tree = d.findChild<QTreeView*>();
            EXPECT_NE(tree, nullptr);
            if (!tree)
                return 0;
            const QAbstractItemModel* m = tree->model();
            // Walks the first child at each depth, taking one icon per level.
            for (QModelIndex at = m->index(0, 0); at.isValid(); at = m->index(0, 0, at))
                icons.push_back(m->data(at, Qt::DecorationRole).value<QIcon>());
            // The picker's OK and Prekid buttons have to show icons.
            buttonsDrawn = !d.findChild<QPushButton*>("?OK")->icon().isNull() && !d.findChild<QPushButton*>("?CLOSE")->icon().isNull();
            d.reject();
            return d.result();
        });
        T_GrupaKontakti();
    }
    ASSERT_EQ(icons.size(), 7u);
    for (size_t i = 0; i < icons.size(); ++i)
        EXPECT_FALSE(icons[i].isNull()) << "level " << i + 1;
    // Levels 1 to 6 each have a drawing of their own; the deeper ones share the sixth's.
    for (size_t i = 1; i < 6; ++i)
        EXPECT_NE(icons[i].pixmap(16).toImage(), icons[i - 1].pixmap(16).toImage()) << "level " << i + 1;
    // Levels 6 and 7 show the same drawing.
    EXPECT_EQ(icons[6].pixmap(16).toImage(), icons[5].pixmap(16).toImage());
    EXPECT_TRUE(buttonsDrawn);

    bool formDrawn = false;
    testsupport::ScopedDialogRunner runner([&](QDialog& d) {
        auto& form = dynamic_cast<vrt::UpdateDialog&>(d);
        formDrawn = !form.okButton()->icon().isNull() && !form.cancelButton()->icon().isNull();
        d.reject();
        return d.result();
    });
    GLOBALREQUEST = vrt::INSERT_RECORD;
    // A new top-level group's form must show icons on both OK and Prekid.
    F_Grupa_Kontakti(0, 0);
    EXPECT_TRUE(formDrawn);
}
