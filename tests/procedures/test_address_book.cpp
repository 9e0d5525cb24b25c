/*
 * Tests that typing into the contact list finds the first contact, in the list's own order, whose
 * shown name starts with the typed text, whatever its case, with Croatian letters and digraphs
 * counted as letters of their own. They also test that sorting by name follows that alphabet and
 * then the given name, and that the contacts window's search and query follow the chosen group.
 * Each test first calls addGroup, then addPeople with the id it returns, and then opens lists over
 * that group.
 */
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QPushButton>
#include <algorithm>
#include <QTest>

#include "procedures/contacts/ContactGroups.h"
#include "procedures/contacts/ContactQuery.h"
#include "procedures/contacts/ContactsBrowse.h"
#include "procedures/contacts/RecipientBuffer.h"
#include "procedures/organiser/lists/ListSet.h"
#include "procedures/organiser/lists/ListWidgets.h"
#include "runtime/BrowseView.h"
#include "tests/procedures/OrganiserFixture.h"
#include "tests/support/TestSupport.h"

using namespace organiser;

namespace {

// One contact row. The company-only entry leaves surname and name empty, and only one entry sets
// middle, so the others keep the empty default.
struct Person {
    const char* surname;
    const char* name;
    const char* company;
    const char* middle = "";
};

// Inserted in this order, so the lists' own order (by id) is this one: names starting with
// each Croatian letter, their Latin neighbours before and after them, a company entered
// without a person, a digraph stored as one character and people of one surname, one with a middle name.
const Person kPeople[] = {
    {"Cvitan", "Ana", ""},   {"Ćosić", "Ivo", ""},  {"Čačić", "Mara", ""},   {"Dalić", "Pero", ""},
    {"Đurić", "Ana", ""},    {"Džaja", "Luka", ""}, {"Lukić", "Ante", ""},   {"Ljubić", "Iva", ""},
    {"Novak", "Eva", ""},    {"Njegoš", "Petar", ""}, {"Sever", "Tin", ""},  {"Šarić", "Ana", ""},
    {"Zorić", "Ana", ""},    {"Žagar", "Ivo", ""},  {"", "", "Konzum d.d."}, {"ǅamonja", "Nina", ""},
    {"Horvat", "Marko", ""}, {"Horvat", "Ana", ""}, {"Čolak", "Zdenko", ""},
    {"Horvat", "Nikola", "", "Ivan"},
};

} // namespace

class AddressBookTest : public OrganiserListsTest {
protected:
    void SetUp() override
    {
        OrganiserListsTest::SetUp();
        // A skipped base setup returns before the shared recipient buffer is touched; otherwise
        // each test starts with it empty.
        if (IsSkipped())
            return;
        mailpeople::RecipientBuffer::instance().clear();
    }
    // Clears the buffer first so that no field from an earlier insert is carried into this row;
    // Insert answers 0 on success, and the returned ID is the one that insert left in the buffer.
    int addGroup(const std::string& name)
    {
        Access(Tbl::CON_Group).clearBuffer();
        CONG().NAZIV = name;
        CONG().TATAID = 0;
        EXPECT_EQ(Access(Tbl::CON_Group).Insert(), 0);
        return CONG().ID;
    }
    // Rows go in array order, so their ids, and the list's own order, follow kPeople.
    void addPeople(int group)
    {
        for (const Person& p : kPeople) {
            Access(Tbl::CON_Contacts).clearBuffer();
            CON().PREZIME = p.surname;
            CON().IME = p.name;
            CON().SREDNJEIME = p.middle;
            CON().TVRTKA = p.company;
            CON().GRUPAID = group;
            ASSERT_EQ(Access(Tbl::CON_Contacts).Insert(), 0);
        }
    }
};

// What each typed text must find, whatever its case: the first contact in the list whose
// shown name starts with it, and never a neighbour in the Latin alphabet.
struct Typed {
    // The text locate is given, as UTF-8.
    const char* text;
    // The LC:FIRSTLAST text expected: surname then names, and the company alone for the
    // company-only row; Horvat with middle name Ivan shows as "Horvat Ivan Nikola".
    const char* found;
};
// "čo" must skip Čačić, which comes earlier by id but does not start with it, and reach Čolak;
// "džam" must match the one-character ǅ of ǅamonja; "horvat i" passes over Horvat Marko and Horvat
// Ana to reach the middle name.
const Typed kTyped[] = {
    {"c", "Cvitan Ana"},       {"C", "Cvitan Ana"},         {"č", "Čačić Mara"},       {"Č", "Čačić Mara"},
    {"čo", "Čolak Zdenko"},    {"ć", "Ćosić Ivo"},          {"Ć", "Ćosić Ivo"},        {"d", "Dalić Pero"},
    {"dž", "Džaja Luka"},      {"DŽ", "Džaja Luka"},        {"Dž", "Džaja Luka"},      {"džam", "ǅamonja Nina"},
    {"DŽAM", "ǅamonja Nina"},  {"đ", "Đurić Ana"},          {"Đ", "Đurić Ana"},        {"l", "Lukić Ante"},
    {"lj", "Ljubić Iva"},      {"LJ", "Ljubić Iva"},        {"Lj", "Ljubić Iva"},      {"n", "Novak Eva"},
    {"nj", "Njegoš Petar"},    {"NJ", "Njegoš Petar"},      {"Nj", "Njegoš Petar"},    {"s", "Sever Tin"},
    {"š", "Šarić Ana"},        {"Š", "Šarić Ana"},          {"z", "Zorić Ana"},        {"ž", "Žagar Ivo"},
    {"Ž", "Žagar Ivo"},        {"konz", "Konzum d.d."},     {"KONZUM", "Konzum d.d."}, {"horvat a", "Horvat Ana"},
    {"horvat i", "Horvat Ivan Nikola"},
};

TEST_F(AddressBookTest, TypingFindsTheFirstContactByNameInTheListsOwnOrder)
{
    const int group = addGroup("Svi");
    addPeople(group);
    ListSet lists;
    lists.setContactGroup(group);
    OrganiserList& contacts = lists.list(ctl::Kontakti);
    // Every inserted person is listed, in one group.
    ASSERT_EQ(contacts.rowCount(), int(std::size(kPeople)));
    ASSERT_EQ(contacts.cell("CON:PREZIME", 0), "Cvitan") << "the list starts in its own order";
    for (const Typed& t : kTyped) {
        // Each search starts with the last row selected, so a match must come from the list's top
        // rather than onward from the selection.
        ASSERT_TRUE(contacts.select(contacts.rowCount() - 1));
        const int row = contacts.locate(QString::fromUtf8(t.text));
        EXPECT_EQ(contacts.cell("LC:FIRSTLAST", row), QString::fromUtf8(t.found)) << t.text;
    }
    // Letters typed into the list's view, a digraph among them, reach the same search.
    OrganiserListView view(contacts);
    view.resize(800, 300);
    view.show();
    ASSERT_TRUE(contacts.select(0));
    // "Ž" then "A" as two key presses, each carrying the upper-case key code and the typed
    // character; together they start only "Žagar Ivo".
    for (const QChar c : QString::fromUtf8("ŽA")) {
        QKeyEvent press(QEvent::KeyPress, int(c.toUpper().unicode()), Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, int(c.toUpper().unicode()), Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(&view, &press);
        QCoreApplication::sendEvent(&view, &release);
    }
    EXPECT_EQ(contacts.cell("LC:FIRSTLAST"), QString::fromUtf8("Žagar Ivo"));
    // The view's current row follows the list's selection.
    EXPECT_EQ(view.currentIndex().row(), contacts.selected());
}

TEST_F(AddressBookTest, SortingByNameFollowsTheAlphabetThenTheGivenName)
{
    const int group = addGroup("Svi");
    addPeople(group);
    ListSet lists;
    lists.setContactGroup(group);
    OrganiserList& contacts = lists.list(ctl::Kontakti);
    // C, Č, Ć, D, Dž (with ǅ among them), Đ; L before Lj and N before Nj; the three Horvats are
    // ordered by the rest of the shown name, so Ivan Nikola comes before Marko.
    const QStringList ascending = {"Cvitan Ana",   "Čačić Mara",   "Čolak Zdenko", "Ćosić Ivo",   "Dalić Pero",
                                   "Džaja Luka",   "ǅamonja Nina", "Đurić Ana",    "Horvat Ana",  "Horvat Ivan Nikola", "Horvat Marko",
                                   "Konzum d.d.",  "Lukić Ante",   "Ljubić Iva",   "Novak Eva",   "Njegoš Petar",
                                   "Sever Tin",    "Šarić Ana",    "Zorić Ana",    "Žagar Ivo"};
    QStringList descending = ascending;
    std::reverse(descending.begin(), descending.end());
    // The first click on column 1 sorts ascending and the second descending.
    for (const QStringList& expected : {ascending, descending}) {
        contacts.sorter()->TakeHeaderClick(1, VelmoraDll::HeaderSortManager::ClickPlain);
        EXPECT_EQ(column(contacts, "LC:FIRSTLAST"), expected);
    }
    // Sorted by name, typing still finds by name.
    contacts.sorter()->TakeHeaderClick(1, VelmoraDll::HeaderSortManager::ClickPlain);
    for (const Typed& t : kTyped)
        EXPECT_EQ(contacts.cell("LC:FIRSTLAST", contacts.locate(QString::fromUtf8(t.text))), QString::fromUtf8(t.found))
            << t.text;
}

TEST_F(AddressBookTest, ContactsWindowFindsByNameAndShowsItsQuery)
{
    const int many = addGroup("Svi");
    addPeople(many);
    // A second group whose only contact, Babić, is the one the "bab" query could find, so that
    // query leaves the first group empty.
    const int other = addGroup("Dobavljači");
    Access(Tbl::CON_Contacts).clearBuffer();
    CON().PREZIME = "Babić";
    CON().GRUPAID = other;
    ASSERT_EQ(Access(Tbl::CON_Contacts).Insert(), 0);

    // The runner gets the contacts window once T_Kontakti opens it and drives it as a user would;
    // the dialog's result is returned as it closes.
    testsupport::ScopedDialogRunner runner([&](QDialog& d) {
        auto* w = qobject_cast<mailpeople::ContactsBrowse*>(&d);
        w->show();
        EXPECT_TRUE(w->groups()->selectGroup(many));
        EXPECT_EQ(w->browse().model().rowCount(), int(std::size(kPeople)));
        // Typed into the list, letters find the contact by name in its own order.
        for (const Typed& t : kTyped) {
            w->browse().locate(QString::fromUtf8(t.text));
            const int row = w->browse().selected();
            // Column 1 holds the name and column 0 the company; the company-only contact has a
            // blank name, so its company is compared instead.
            const QString name = w->browse().model().index(row, 1).data().toString();
            const QString company = w->browse().model().index(row, 0).data().toString();
            EXPECT_EQ(name.trimmed().isEmpty() ? company : name, QString::fromUtf8(t.found)) << t.text;
        }

        QPushButton* queryButton = w->button("?QUERY");
        EXPECT_FALSE(w->queryShown());
        EXPECT_FALSE(queryButton->isChecked());
        // A query that nothing in this group matches: the list says why it is empty.
        auto& search = w->query().search();
        // SETFIELD answers 0 when the table and field are accepted.
        EXPECT_EQ(search.SETFIELD("CON_Contacts", "PREZIME"), 0);
        search.ADDCRITERION(DTRV::MATCHTYPE_BEGINSWITH, "bab");
        search.APPLYFILTER();
        EXPECT_EQ(w->browse().model().rowCount(), 0);
        EXPECT_TRUE(w->queryShown());
        EXPECT_TRUE(queryButton->isChecked());
        // Another group shows whole, and so does this one when it comes back.
        EXPECT_TRUE(w->groups()->selectGroup(other));
        EXPECT_EQ(w->browse().model().rowCount(), 1);
        EXPECT_FALSE(w->queryShown());
        EXPECT_FALSE(queryButton->isChecked());
        EXPECT_TRUE(w->groups()->selectGroup(many));
        EXPECT_EQ(w->browse().model().rowCount(), int(std::size(kPeople)));
        // "Prikaži sve" lets a query go in the group it was asked of.
        search.EMPTYALLCRITERIA();
        EXPECT_EQ(search.SETFIELD("CON_Contacts", "PREZIME"), 0);
        search.ADDCRITERION(DTRV::MATCHTYPE_BEGINSWITH, "horvat");
        search.APPLYFILTER();
        // Horvat Marko, Horvat Ana and Horvat Nikola.
        EXPECT_EQ(w->browse().model().rowCount(), 3);
        EXPECT_TRUE(w->queryShown());
        auto* showAll = w->findChild<QPushButton*>("?QUERYOFF");
        EXPECT_TRUE(showAll && showAll->isVisible());
        if (showAll)
            QTest::mouseClick(showAll, Qt::LeftButton);
        EXPECT_EQ(w->browse().model().rowCount(), int(std::size(kPeople)));
        EXPECT_FALSE(w->queryShown());
        EXPECT_FALSE(queryButton->isChecked());
        return d.result();
    });
    // Opens the contacts window; every check above runs inside the runner while it is open.
    mailpeople::T_Kontakti(0);
}
