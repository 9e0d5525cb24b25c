#include "runtime/DateTime.h"
#include "services/MsOutlookClass.h"
#include "tests/data/DataFixture.h"
#include "tests/procedures/OtherProgram.h"
#include "tests/support/LockHolder.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

// The mail client's contacts, calendar, tasks, notes and journal are the organiser's own
// records in a real database.
class OutlookOrganiser : public DataTest {
protected:
    void SetUp() override
    {
        DataTest::SetUp();
        o.INIT(nullptr, 50, 1, 1, 0);
        // The address book lists its contacts under groups: the groups the user made.
        vrt::FileManager& groups = Access(Tbl::CON_Group);
        ASSERT_EQ(groups.Open(), 0);
        for (const char* name : {"Svi", "Dobavljači"}) {
            groups.clearBuffer();
            CONG().NAZIV = name;
            ASSERT_EQ(groups.Insert(), 0);
            (name == std::string("Svi") ? firstGroup : secondGroup) = CONG().ID;
        }
    }
    long firstGroup = 0, secondGroup = 0;

    // A contact saved through the item, living in Osijek: its entry id.
    QString savedContact()
    {
        o.CREATEITEM("Contact");
        o.SETFULLNAME(QString::fromUtf8("Đurđa Šimić"));
        o.SETEMAIL1("durda@example.hr");
        o.SETHOMECITY("Osijek");
        return o.SAVE();
    }
    static int rowOf(const QString& entryId) { return entryId.section(QLatin1Char('-'), 1).toInt(); }
    // The first value of a query, read as another program reads the database.
    static std::string firstValue(const std::string& sql)
    {
        sqlite3* c = nullptr;
        std::string out;
        if (sqlite3_open_v2(vrt::odbc::databaseOf(GLO::OWNER).c_str(), &c, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_enable_load_extension(c, 1);
            sqlite3_load_extension(c, vrt::odbc::caseFoldingExtension().c_str(), nullptr, nullptr);
            sqlite3_stmt* s = nullptr;
            if (sqlite3_prepare_v2(c, sql.c_str(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
                if (const unsigned char* t = sqlite3_column_text(s, 0))
                    out = reinterpret_cast<const char*>(t);
            sqlite3_finalize(s);
        }
        sqlite3_close(c);
        return out;
    }

    MSOUTLOOKCLASS o;
};

TEST_F(OutlookOrganiser, ContactsAreTheAddressBooksRecords)
{
    o.CREATEITEM("Contact");
    o.SETFULLNAME(QString::fromUtf8("Ana Marija Horvat"));
    o.SETCOMPANYNAME(QString::fromUtf8("Obrt Čakovec"));
    o.SETEMAIL1("ana@example.hr");
    o.SETMOBILEPHONE("091 123 4567");
    o.SETHOMECITY(QString::fromUtf8("Čakovec"));
    const QString id = o.SAVE();
    ASSERT_FALSE(o.failed()) << o.lastError().toStdString();
    ASSERT_TRUE(id.startsWith("contact-")) << id.toStdString();

    Access(Tbl::CON_Contacts).clearBuffer();
    CON().ID = rowOf(id);
    ASSERT_EQ(Access(Tbl::CON_Contacts).TryFetch(CON.IDKey), 0);
    EXPECT_EQ(CON().PREZIME, "Horvat");
    EXPECT_EQ(CON().IME, "Ana Marija");
    EXPECT_EQ(CON().TVRTKA, "Obrt Čakovec");
    EXPECT_EQ(CON().EMAIL, "ana@example.hr");
    EXPECT_EQ(CON().PHONE2, "091 123 4567");
    EXPECT_EQ(CON().GRAD, "Čakovec");

    o.CREATEITEM("Contact");
    o.SETFULLNAME(QString::fromUtf8("Šarić"));
    o.SETCOMPANYNAME(QString::fromUtf8("OBRT ČAKOVEC"));
    const QString second = o.SAVE();
    ASSERT_FALSE(o.failed()) << o.lastError().toStdString();
    EXPECT_EQ(o.GETCONTACTSCOUNT(), 2);

    // Found by what the address book holds, whatever the case of the letters.
    EXPECT_EQ(o.FINDCONTACTBYEMAIL("ANA@Example.hr"), 0);
    EXPECT_EQ(o.GETFULLNAME(), QString::fromUtf8("Ana Marija Horvat"));
    EXPECT_EQ(o.GETCOMPANYANDFULLNAME(), QString::fromUtf8("Obrt Čakovec Ana Marija Horvat"));
    EXPECT_EQ(o.FINDCONTACTBYCOMPANY(QString::fromUtf8("obrt čakovec")), 0);
    EXPECT_EQ(o.GETENTRYID(), id);
    EXPECT_EQ(o.FINDNEXTCONTACT(), 0);
    EXPECT_EQ(o.GETENTRYID(), second);
    EXPECT_EQ(o.FINDNEXTCONTACT(), 5);
    EXPECT_EQ(o.GETCONTACT(2), 0);
    EXPECT_EQ(o.GETFULLNAME(), QString::fromUtf8("Šarić"));
    EXPECT_EQ(o.GETCONTACT(3), 5);

    // What the address book has no place for is refused, and a value too long is never cut.
    o.SEARCH(id);
    o.clearError();
    o.SETBIRTHDAY("1.1.2000");
    EXPECT_TRUE(o.lastError().startsWith("not available: ")) << o.lastError().toStdString();
    o.clearError();
    o.SETMOBILEPHONE(QString(60, QLatin1Char('9')));
    EXPECT_TRUE(o.failed());
    EXPECT_EQ(o.GETMOBILEPHONE(), "091 123 4567");

    o.clearError();
    o.SETHOMECITY("Zagreb");
    o.SAVE();
    ASSERT_FALSE(o.failed()) << o.lastError().toStdString();
    Access(Tbl::CON_Contacts).clearBuffer();
    CON().ID = rowOf(id);
    ASSERT_EQ(Access(Tbl::CON_Contacts).TryFetch(CON.IDKey), 0);
    EXPECT_EQ(CON().GRAD, "Zagreb");
    EXPECT_EQ(CON().PREZIME, "Horvat");

    o.DELETE(id);
    EXPECT_FALSE(o.failed()) << o.lastError().toStdString();
    EXPECT_EQ(o.GETCONTACTSCOUNT(), 1);
}

// A contact the automation saves is kept in the first group, where the address book lists it;
// one already in a group keeps its group.
TEST_F(OutlookOrganiser, ANewContactGoesToTheFirstGroup)
{
    const QString id = savedContact();
    ASSERT_FALSE(o.failed()) << o.lastError().toStdString();
    EXPECT_EQ(firstValue("SELECT GRUPAID FROM CON_CONTACTS WHERE ID = " + std::to_string(rowOf(id))), std::to_string(firstGroup));
    ASSERT_EQ(otherProgramRuns("UPDATE CON_CONTACTS SET GRUPAID = " + std::to_string(secondGroup)), "");
    o.SEARCH(id);
    o.SETHOMECITY("Zagreb");
    o.SAVE();
    ASSERT_FALSE(o.failed()) << o.lastError().toStdString();
    EXPECT_EQ(firstValue("SELECT GRUPAID FROM CON_CONTACTS WHERE ID = " + std::to_string(rowOf(id))), std::to_string(secondGroup));
}

// The automation's delete keeps the address book's rules: a contact a document or a task uses
// stays, and so does one whose notes would go along unasked; each is said in the error.
TEST_F(OutlookOrganiser, ADeleteLeavesAContactInUseOrWithNotes)
{
    for (const auto& [what, use, said] : std::vector<std::tuple<const char*, std::string, QString>>{
             {"an outgoing invoice", "INSERT INTO IDokumenti (KATEGORIJAID, KUPACID) VALUES (1, %1)",
              QString::fromUtf8("Kontakt se koristi u programu i brisanje nije moguće!")},
             {"an incoming document", "INSERT INTO UDokumenti (KATEGORIJAID, DOBAVLJACID) VALUES (1, %1)",
              QString::fromUtf8("Kontakt se koristi u programu i brisanje nije moguće!")},
             {"a task", "INSERT INTO CAL_CALENDAREVENTS (PARTNERID, SUBJECT) VALUES (%1, 'Poziv')",
              QString::fromUtf8("Kontakt se koristi u programu i brisanje nije moguće!")},
             {"a note", "INSERT INTO Notes (KONTAKTID, NASLOV) VALUES (%1, 'Zove petkom')",
              QString::fromUtf8("bilješke vezane uz kontakt (1)")}}) {
        SCOPED_TRACE(what);
        o.clearError();
        const QString id = savedContact();
        ASSERT_FALSE(o.failed()) << o.lastError().toStdString();
        for (Tbl t : {Tbl::IDokumenti, Tbl::UDokumenti, Tbl::CAL_CalendarEvents, Tbl::Notes})
            ASSERT_EQ(Access(t).Open(), 0);
        std::string sql = use;
        sql.replace(sql.find("%1"), 2, std::to_string(rowOf(id)));
        ASSERT_EQ(otherProgramRuns(sql), "");
        o.clearError();
        o.SEARCH(id);
        o.DELETE(QString());
        EXPECT_TRUE(o.failed());
        EXPECT_TRUE(o.lastError().contains(said)) << o.lastError().toStdString();
        EXPECT_EQ(firstValue("SELECT COUNT(*) FROM CON_CONTACTS WHERE ID = " + std::to_string(rowOf(id))), "1");
    }
}

// A contact found and changed while another program changes it: the save writes nothing over
// the other program's change and says so; the item then holds the record as it stands, and
// its next change is written.
TEST_F(OutlookOrganiser, ASaveDoesNotWriteBackWhatAnotherProgramChangedMeanwhile)
{
    const QString id = savedContact();
    ASSERT_FALSE(o.failed()) << o.lastError().toStdString();
    const std::string row = " FROM CON_CONTACTS WHERE ID = " + std::to_string(rowOf(id));
    const auto stored = [&row](const char* column) { return firstValue(std::string("SELECT ") + column + row); };

    o.SEARCH(id);
    ASSERT_EQ(otherProgramRuns("UPDATE CON_CONTACTS SET EMAIL = 'nova@example.hr' WHERE ID = " + std::to_string(rowOf(id))), "");
    o.SETHOMECITY("Zagreb");
    o.SAVE();
    EXPECT_TRUE(o.failed());
    EXPECT_TRUE(o.lastError().contains("changed by another program")) << o.lastError().toStdString();
    EXPECT_EQ(stored("EMAIL"), "nova@example.hr");
    EXPECT_EQ(stored("GRAD"), "Osijek");

    o.clearError();
    o.SETHOMECITY("Zagreb");
    o.SAVE();
    ASSERT_FALSE(o.failed()) << o.lastError().toStdString();
    EXPECT_EQ(stored("EMAIL"), "nova@example.hr");
    EXPECT_EQ(stored("GRAD"), "Zagreb");

    // Removed meanwhile: said, and nothing is stored again.
    ASSERT_EQ(otherProgramRuns("DELETE FROM CON_CONTACTS WHERE ID = " + std::to_string(rowOf(id))), "");
    o.SETHOMECITY("Split");
    o.SAVE();
    EXPECT_TRUE(o.lastError().contains("removed meanwhile")) << o.lastError().toStdString();
    EXPECT_EQ(stored("COUNT(*)"), "0");
}

// The same when the other program's write is committed while the save waits for the database:
// the save's check is made under the lock, so it sees that write and stores nothing over it.
TEST_F(OutlookOrganiser, ASaveWaitingForAnotherProgramsWriteDoesNotWriteOverIt)
{
    // A short wait per try: the other program is let go soon after the save waits.
    GLO::OWNER = "Driver=SQLite3 ODBC Driver;Database=" + vrt::odbc::databaseOf(GLO::OWNER) +
                 ";StepAPI=1;JournalMode=WAL;Timeout=200";
    const QString id = savedContact();
    ASSERT_FALSE(o.failed()) << o.lastError().toStdString();
    const std::string row = " FROM CON_CONTACTS WHERE ID = " + std::to_string(rowOf(id));
    o.SEARCH(id);
    o.SETHOMECITY("Zagreb");
    testsupport::LockHolder holder(QString::fromStdString(vrt::odbc::databaseOf(GLO::OWNER)),
                                   m_folder->file(QStringLiteral("release")), testsupport::LockHolder::Writes,
                                   QString::fromStdString("UPDATE CON_CONTACTS SET EMAIL = 'nova@example.hr'" + row.substr(row.find(" WHERE"))));
    ASSERT_TRUE(holder.ready());
    {
        testsupport::ReleasedWhenWaitedFor letGo(holder);
        o.SAVE();
        EXPECT_TRUE(letGo.waited());
    }
    EXPECT_TRUE(o.failed());
    EXPECT_TRUE(o.lastError().contains("changed by another program")) << o.lastError().toStdString();
    EXPECT_EQ(firstValue("SELECT EMAIL || '|' || GRAD" + row), "nova@example.hr|Osijek");
}

// A found item deleted after another program changed its record: nothing is deleted, the
// caller is told, and the item holds the record as it stands; deleted again, it goes.
TEST_F(OutlookOrganiser, ADeleteLeavesWhatAnotherProgramChangedMeanwhile)
{
    o.CREATEITEM("Contact");
    o.SETFULLNAME(QString::fromUtf8("Žarko Čolić"));
    o.SETEMAIL1("zarko@example.hr");
    const QString id = o.SAVE();
    ASSERT_FALSE(o.failed()) << o.lastError().toStdString();
    const std::string row = " FROM CON_CONTACTS WHERE ID = " + std::to_string(rowOf(id));

    o.SEARCH(id);
    ASSERT_EQ(otherProgramRuns("UPDATE CON_CONTACTS SET EMAIL = 'nova@example.hr' WHERE ID = " + std::to_string(rowOf(id))), "");
    o.DELETE(QString());
    EXPECT_TRUE(o.failed());
    EXPECT_TRUE(o.lastError().contains("changed by another program")) << o.lastError().toStdString();
    EXPECT_EQ(firstValue("SELECT EMAIL" + row), "nova@example.hr");

    o.clearError();
    o.DELETE(QString());
    EXPECT_FALSE(o.failed()) << o.lastError().toStdString();
    EXPECT_EQ(firstValue("SELECT COUNT(*)" + row), "0");
}

TEST_F(OutlookOrganiser, AppointmentsTasksNotesAndJournalAreTheOrganisersRecords)
{
    o.CREATEITEM("Appointment");
    o.SETSUBJECT("Sastanak");
    o.SETSTART("15.3.2024", "10:30");
    o.SETEND("2024-03-15", "11:00");
    o.SETREMINDER("15.3.2024", "10:00");
    const QString event = o.SAVE();
    ASSERT_FALSE(o.failed()) << o.lastError().toStdString();
    Access(Tbl::CAL_CalendarEvents).clearBuffer();
    CAL().EVENTID = rowOf(event);
    ASSERT_EQ(Access(Tbl::CAL_CalendarEvents).TryFetch(CAL.PK_CalendarEvents), 0);
    EXPECT_EQ(CAL().SUBJECT, "Sastanak");
    EXPECT_EQ(CAL().STARTDATETIME_DATE, vrt::dayFromDate(QDate(2024, 3, 15)));
    EXPECT_EQ(CAL().STARTDATETIME_TIME, vrt::timeFromQTime(QTime(10, 30)));
    EXPECT_EQ(CAL().ISREMINDER, 1);
    EXPECT_EQ(CAL().REMINDERMINUTESBEFORESTART, 30);
    EXPECT_EQ(o.GETSTART(), "2024-03-15 10:30:00");
    EXPECT_EQ(o.GETREMINDER(), "1,2024-03-15 10:00:00");
    EXPECT_EQ(o.GETCALENDARCOUNT(), 1);
    EXPECT_EQ(o.FINDAPPOINTMENTBYSUBJECT("SASTANAK"), 0);
    o.clearError();
    o.SETSTARTDATE("sutra");
    EXPECT_TRUE(o.failed());
    o.clearError();

    o.CREATEITEM("Task");
    o.SETSUBJECT(QString::fromUtf8("Poslati račun"));
    o.SETDUEDATE("20.3.2024");
    const QString task = o.SAVE();
    ASSERT_FALSE(o.failed()) << o.lastError().toStdString();
    o.MARKCOMPLETE(task);
    EXPECT_FALSE(o.failed()) << o.lastError().toStdString();
    EXPECT_EQ(o.GETSTATUS(), 2);
    EXPECT_EQ(o.GETDUEDATE(), "2024-03-20");
    EXPECT_EQ(o.GETTASKSCOUNT(), 2);

    o.CREATEITEM("Note");
    o.SETBODY(QString::fromUtf8("Nazvati Đuru"));
    const QString note = o.SAVE();
    ASSERT_FALSE(o.failed()) << o.lastError().toStdString();
    Access(Tbl::Notes).clearBuffer();
    NOTE().ID = rowOf(note);
    ASSERT_EQ(Access(Tbl::Notes).TryFetch(NOTE.IDKey), 0);
    EXPECT_EQ(NOTE().NAPOMENA, "Nazvati Đuru");
    EXPECT_NE(NOTE().DATUM, 0);
    EXPECT_EQ(o.GETNOTESCOUNT(), 1);

    o.CREATEITEM("Journal");
    o.SETSUBJECT("Poziv");
    o.SAVE();
    ASSERT_FALSE(o.failed()) << o.lastError().toStdString();
    EXPECT_EQ(o.GETJOURNALCOUNT(), 1);
    EXPECT_EQ(o.FINDJOURNALBYSUBJECT("poziv"), 0);
}

TEST_F(OutlookOrganiser, MailFolderCountsAreTheOrganisersMail)
{
    // Before any mail is kept the folders are there, and empty.
    EXPECT_EQ(o.GETINBOXCOUNT(), 0);
    EXPECT_EQ(o.GETOUTBOXCOUNT(), 0);
    EXPECT_EQ(o.GETSENTMAILCOUNT(), 0);
    ASSERT_FALSE(o.failed()) << o.lastError().toStdString();

    ASSERT_TRUE(addMailFolders(1, {"xInbox", "xInbox_1", "xSent_1", "xDraft_1", "xDeleted_1", "xJunk_1"}));
    ASSERT_TRUE(addMailFolders(2, {"xInbox", "xInbox_1", "xSent_1", "xDraft_1", "xDeleted_1", "xJunk_1"}));
    // Messages per (account, folder): every account's folder of a kind counts; deleted mail,
    // junk and the account's root do not.
    const struct {
        int account;
        const char* folder;
        int messages;
    } kept[] = {{1, "xInbox_1", 3}, {2, "xInbox_1", 2}, {1, "xSent_1", 1}, {2, "xSent_1", 3},
                {2, "xDraft_1", 1}, {1, "xDeleted_1", 4}, {1, "xJunk_1", 5}, {2, "xInbox", 1}};
    int n = 0;
    for (const auto& k : kept) {
        const auto folder = query("SELECT ID FROM INBOX WHERE ACCOUNTID = " + std::to_string(k.account) + " AND ENNAZIV = '" + k.folder + "'");
        ASSERT_EQ(folder.size(), 1u) << k.folder;
        for (int i = 0; i < k.messages; ++i) {
            Access(Tbl::EMAIL).clearBuffer();
            EM().INBOXID = std::stoi(folder[0]);
            EM().MESSAGEID = "m" + std::to_string(++n);
            ASSERT_EQ(Access(Tbl::EMAIL).TryInsert(), 0) << Access(Tbl::EMAIL).ErrorText().toStdString();
        }
    }
    EXPECT_EQ(o.GETINBOXCOUNT(), 5);
    EXPECT_EQ(o.GETSENTMAILCOUNT(), 4);
    EXPECT_EQ(o.GETOUTBOXCOUNT(), 1) << "saved messages not yet sent";
    EXPECT_FALSE(o.failed()) << o.lastError().toStdString();

    // The folders are counted; their messages are not items of the client.
    o.SENDCOMMAND(o.INBOX + ".Item(1)");
    EXPECT_TRUE(o.lastError().startsWith("not available: ")) << o.lastError().toStdString();
}
