// The steps a user takes long after the start (a mail deleted or moved, a read mark, a drag,
// the task and finance categories written as their page shows) while another program deletes the row, the
// disk is full, or another program holds the database: each is told in one sentence, the step
// is abandoned with nothing half written, and the stop window, which ends the program, never
// comes.
#include <gtest/gtest.h>

#include "data/Globals.h"
#include "data/TableManagers.h"
#include "procedures/calendar/CalendarRoutines.h"
#include "procedures/common/OpenFiles.h"
#include "procedures/common/VelmoraDll.h"
#include "procedures/finance/FinanceRoutines.h"
#include "procedures/mail/MailActions.h"
#include "procedures/mail/MailFolderTree.h"
#include "procedures/organiser/lists/ListSet.h"
#include "procedures/organiser/window/OrganiserData.h"
#include "runtime/Dialogs.h"
#include "runtime/Odbc.h"
#include "runtime/StepFault.h"
#include "tests/procedures/OrganiserFixture.h"
#include "tests/procedures/OtherProgram.h"
#include "tests/support/LockHolder.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestSupport.h"

#include <cctype>
#include <functional>
#include <memory>
#include <optional>

namespace {

const QString kGone = QStringLiteral("Drugi program ili korisnik je u međuvremenu obrisao ovaj zapis, pa promjena nije spremljena.");
const QString kFull = QStringLiteral("Na disku nema mjesta: promjena nije spremljena.");
const QString kHeldQuestion = QStringLiteral("koristi drugi program");

// The scripted presenter, which also lets another program's hold go once the program asks
// whether to wait for it (and answers "wait").
class HoldReleasing : public testsupport::ScriptedPresenter {
public:
    int message(const vrt::MessageArgs& a) override
    {
        if (holder && a.text.contains(kHeldQuestion))
            holder->release();
        return ScriptedPresenter::message(a);
    }
    const testsupport::LockHolder* holder = nullptr;
};

struct Ids {
    long mail = 0, inbox = 0, account = 0, sent = 0;
    long lastFolder = 0; // the account's last folder under its root, which can move up
    // The notes list as the window shows it, its first row's note.
    organiser::ListSet* lists = nullptr;
    QString note;
};

// One step as the window runs it: what is stored before it (empty: as the sample has it), the
// row another program deletes under it (none: the step has no row of its own to lose), and
// what shows whether it wrote.
struct Site {
    const char* name;
    std::function<std::string(const Ids&)> before;
    std::function<std::string(const Ids&)> gone;
    std::function<void(const Ids&)> step;
    std::function<std::string(const Ids&)> stored;
};

enum class Fault { RowGone, DiskFull, Held };

std::string n(long v) { return std::to_string(v); }

// The task categories' routines with no calendar shown.
struct NoCalendar : panes::CalendarSide {
    controls::CalendarControl* control() override { return nullptr; }
    QString translate(const QString& t) override { return t; }
    std::optional<long> pickPartner() override { return std::nullopt; }
    void postAccepted(int) override {}
};

std::vector<Site> sites();

class StepFaults : public OrganiserListsTest, public ::testing::WithParamInterface<std::pair<int, Fault>> {
protected:
    void SetUp() override
    {
        OrganiserListsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The data folder on a disk of its own that the test can fill.
        m_disk = std::make_unique<testsupport::SmallDisk>(32 * 1024);
        ASSERT_TRUE(m_disk->ok());
        THISPCPATH = m_disk->path().toStdString();
        ASSERT_EQ(W_First::OpenFilez(), 0);
        organiser::SampleSizes sizes;
        sizes.mails = 20;
        sizes.contacts = 5;
        sizes.tasks = 5;
        sizes.notes = 3;
        sizes.passwords = 1;
        sizes.documents = 1;
        sizes.incomeExpenses = 2;
        const organiser::SampleResult sample = organiser::generateSampleData(sizes);
        ASSERT_TRUE(sample.error.isEmpty()) << sample.error.toStdString();
        m_ids.inbox = sample.inboxId;
        const auto mails = query("SELECT ID FROM EMAIL WHERE INBOXID = " + n(sample.inboxId) + " ORDER BY ID");
        ASSERT_FALSE(mails.empty());
        m_ids.mail = std::stol(mails[0]);
        m_ids.account = std::stol(query("SELECT ACCOUNTID FROM INBOX WHERE ID = " + n(sample.inboxId)).at(0));
        m_ids.sent = std::stol(
            query("SELECT ID FROM INBOX WHERE ENNAZIV = 'xSent_1' AND ACCOUNTID = " + n(m_ids.account)).at(0));
        m_ids.lastFolder = std::stol(query("SELECT ID FROM INBOX WHERE TATAID = (SELECT TATAID FROM INBOX WHERE ID = "
                                           + n(m_ids.sent) + ") ORDER BY REDOSLIJED DESC, ID DESC LIMIT 1").at(0));
        query("UPDATE EMAIL SET READ = 0 WHERE ID = " + n(m_ids.mail));
        query("UPDATE Notes SET STATUS = 0");
        m_lists = std::make_unique<organiser::ListSet>();
        organiser::OrganiserList& notes = m_lists->list(organiser::ctl::Notes);
        notes.reset();
        ASSERT_GT(notes.rowCount(), 0);
        m_ids.lists = m_lists.get();
        m_ids.note = notes.cell(QStringLiteral("NOTE:ID"), 0);
        m_presenter = std::make_shared<HoldReleasing>();
        vrt::setPresenter(m_presenter);
    }
    void TearDown() override
    {
        testsupport::installScriptedPresenter();
        if (!m_ids.note.isEmpty())
            VelmoraDll::tagSet().Remove(m_ids.note);
        m_lists.reset();
        OrganiserListsTest::TearDown();
        m_disk.reset();
    }
    std::string one(const std::string& sql)
    {
        const auto r = query(sql);
        return r.empty() ? std::string("(none)") : r[0];
    }
    QStringList messages() const
    {
        QStringList out;
        for (const auto& c : m_presenter->calls(QStringLiteral("message")))
            out << c.text;
        return out;
    }

    std::unique_ptr<testsupport::SmallDisk> m_disk;
    std::unique_ptr<organiser::ListSet> m_lists;
    std::shared_ptr<HoldReleasing> m_presenter;
    Ids m_ids;
};

std::vector<Site> sites()
{
    const auto folderOf = [](const Ids& i) { return "SELECT INBOXID FROM EMAIL WHERE ID = " + n(i.mail); };
    const auto readOf = [](const Ids& i) { return "SELECT READ FROM EMAIL WHERE ID = " + n(i.mail); };
    const auto mailGone = [](const Ids& i) { return "DELETE FROM EMAIL WHERE ID = " + n(i.mail); };
    return {
        {"Delete", nullptr, mailGone, [](const Ids& i) { organiser::moveMail(i.mail, organiser::MailTarget::Deleted); }, folderOf},
        {"Delete with the account's Obrisano gone", nullptr,
         [](const Ids& i) { return "DELETE FROM INBOX WHERE ENNAZIV = 'xDeleted_1' AND ACCOUNTID = " + n(i.account); },
         [](const Ids& i) { organiser::moveMail(i.mail, organiser::MailTarget::Deleted); }, folderOf},
        {"Junk", nullptr, mailGone, [](const Ids& i) { organiser::moveMail(i.mail, organiser::MailTarget::Junk); }, folderOf},
        {"a mail dragged onto a folder", nullptr, mailGone, [](const Ids& i) { organiser::dropEmails({i.mail}, i.sent); },
         folderOf},
        {"the shown mail's read mark", nullptr, nullptr,
         [](const Ids& i) {
             Access(Tbl::EMAIL).clearBuffer();
             EM().ID = int32_t(i.mail);
             organiser::markShownMailRead();
         },
         readOf},
        {"a note's check box", nullptr, [](const Ids& i) { return "DELETE FROM Notes WHERE ID = " + i.note.toStdString(); },
         [](const Ids& i) { i.lists->clickNote(0, 0); },
         [](const Ids& i) { return "SELECT STATUS FROM Notes WHERE ID = " + i.note.toStdString(); }},
        {"a folder marked read", nullptr, nullptr, [](const Ids& i) { organiser::markFolderRead(i.inbox); }, readOf},
        {"a mail marked unread", [](const Ids& i) { return "UPDATE EMAIL SET READ = 1 WHERE ID = " + n(i.mail); }, mailGone,
         [](const Ids& i) { organiser::markMailUnread(i.mail); }, readOf},
        {"the task categories as Zadaci shows", [](const Ids&) { return std::string("DELETE FROM CAL_EventCategories"); },
         nullptr,
         [](const Ids&) {
             NoCalendar side;
             panes::CalendarRoutines(side).T_CategoriesColor();
         },
         [](const Ids&) { return std::string("SELECT COUNT(*) FROM CAL_EventCategories"); }},
        {"a mail folder moved up", nullptr, nullptr,
         [](const Ids& i) { VelmoraDll::TreeMover(organiser::mailFolderTree()).move(VelmoraDll::TreeMove::Up, i.lastFolder); },
         [](const Ids& i) { return "SELECT REDOSLIJED FROM INBOX WHERE ID = " + n(i.lastFolder); }},
        // Every category out of its shown order, so the page writes one order per row.
        {"the finance categories' order as Financije shows",
         [](const Ids&) { return std::string("UPDATE PRIHODIRASHODIKATEGORIJA SET REDOSLIJED = 0"); }, nullptr,
         [](const Ids&) {
             struct NoPage : finance::FinanceSide {
                 QString translate(const QString& t) override { return t; }
                 organiser::OrganiserList* entries() override { return nullptr; }
                 QTreeView* tree() override { return nullptr; }
                 void showTree() override {}
                 int categoryForm() override { return 0; }
                 void selectListRow(int) override {}
             } side;
             finance::FinanceRoutines(side, false).FillFinanceCategoryTree();
         },
         [](const Ids&) { return std::string("SELECT group_concat(REDOSLIJED) FROM PRIHODIRASHODIKATEGORIJA"); }},
    };
}

// Every site with every fault it can meet.
std::vector<std::pair<int, Fault>> cases()
{
    std::vector<std::pair<int, Fault>> out;
    const std::vector<Site> all = sites();
    for (int i = 0; i < int(all.size()); ++i) {
        if (all[size_t(i)].gone)
            out.push_back({i, Fault::RowGone});
        // The Obrisano row gone is a variant of Delete; full and held are Delete's own.
        if (i != 1) {
            out.push_back({i, Fault::DiskFull});
            out.push_back({i, Fault::Held});
        }
    }
    return out;
}

std::string caseName(const ::testing::TestParamInfo<std::pair<int, Fault>>& info)
{
    std::string name = sites()[size_t(info.param.first)].name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    static const char* faults[] = {"row_gone", "disk_full", "held"};
    return name + "__" + faults[int(info.param.second)];
}

} // namespace

TEST(StepFaultOf, SortsTheDatabasesWordsIntoWhatTheUserCanDo)
{
    struct Case {
        int code;
        const char* text;
        vrt::Fault fault;
    } cases[] = {
        {vrt::RecordNotFound, "", vrt::Fault::RowGone},
        {vrt::RecordNotAvailable, "The row of EMAIL is no longer there.", vrt::Fault::RowGone},
        {vrt::DriverError, "database or disk is full (13)", vrt::Fault::DiskFull},
        {vrt::DriverError, "database is locked (5)", vrt::Fault::Busy},
        {vrt::DriverError, "database disk image is malformed (11)", vrt::Fault::Damaged},
        {vrt::DriverError, "refused by a trigger", vrt::Fault::Other},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vrt::faultOf(c.code, QString::fromUtf8(c.text)), c.fault) << c.text;
    for (vrt::Fault f : {vrt::Fault::RowGone, vrt::Fault::DiskFull, vrt::Fault::Busy, vrt::Fault::Other})
        for (vrt::StepKind k : {vrt::StepKind::Change, vrt::StepKind::Read}) {
            const QString s = vrt::faultSentence(f, k);
            EXPECT_FALSE(s.isEmpty());
            EXPECT_FALSE(s.contains(QLatin1Char('_')) || s.contains(QLatin1String("EMAIL"))) << s.toStdString();
        }
}


TEST_P(StepFaults, IsToldInOneSentenceAndNeverEndsTheProgram)
{
    const Site site = sites()[size_t(GetParam().first)];
    const Fault fault = GetParam().second;
    if (site.before)
        query(site.before(m_ids));
    const std::string stored = one(site.stored(m_ids));
    switch (fault) {
    case Fault::RowGone: {
        ASSERT_EQ(otherProgramRuns(site.gone(m_ids)), "");
        const std::string after = one(site.stored(m_ids));
        site.step(m_ids);
        EXPECT_EQ(messages(), QStringList{kGone});
        EXPECT_EQ(one(site.stored(m_ids)), after) << "nothing written";
        break;
    }
    case Fault::DiskFull: {
        if (!m_disk->real())
            GTEST_SKIP() << "no disk of its own can be mounted here";
        // The log starts empty, so the step's write needs room the disk no longer has.
        query("PRAGMA wal_checkpoint(TRUNCATE)");
        ASSERT_TRUE(m_disk->fill(0));
        site.step(m_ids);
        m_disk->release();
        EXPECT_EQ(messages(), QStringList{kFull});
        EXPECT_EQ(one(site.stored(m_ids)), stored) << "nothing written";
        break;
    }
    case Fault::Held: {
        const QString release = m_disk->file(QStringLiteral("release"));
        testsupport::LockHolder holder(QString::fromStdString(vrt::odbc::databaseOf(GLO::OWNER)), release);
        ASSERT_TRUE(holder.ready());
        m_presenter->holder = &holder;
        site.step(m_ids);
        m_presenter->holder = nullptr;
        // Asked whether to wait, once; "wait" lets the step finish once the other program let go.
        ASSERT_EQ(messages().size(), 1) << messages().join('\n').toStdString();
        EXPECT_TRUE(messages()[0].contains(kHeldQuestion));
        EXPECT_NE(one(site.stored(m_ids)), stored) << "the step was done after the wait";
        break;
    }
    }
    EXPECT_TRUE(m_presenter->calls(QStringLiteral("stop")).empty()) << "never the stop window";
}

// The task categories as they are stored already (a user's own name kept) are written
// again by no visit to the tasks page: nothing is committed, so neither a full disk nor
// another program's write is met, and nothing is asked or told.
TEST_F(StepFaults, TheTaskCategoriesAsTheyAreStoredWriteNothing)
{
    NoCalendar side;
    panes::CalendarRoutines routines(side);
    ASSERT_EQ(routines.T_CategoriesColor(), 0);
    query("UPDATE CAL_EventCategories SET CATEGORIENAME = 'Moja' WHERE ID = 3");
    const std::string stored = one("SELECT group_concat(ID || '|' || CATEGORIENAME || '|' || CATEGORIECOLOR, ';') FROM CAL_EventCategories");
    enum class Meets { Nothing, DiskFull, Held };
    for (const Meets fault : {Meets::Nothing, Meets::DiskFull, Meets::Held}) {
        SCOPED_TRACE(int(fault));
        m_presenter->clear();
        const std::string changes = one("SELECT total_changes()");
        std::optional<testsupport::LockHolder> holder;
        if (fault == Meets::DiskFull) {
            if (!m_disk->real())
                continue;
            query("PRAGMA wal_checkpoint(TRUNCATE)");
            ASSERT_TRUE(m_disk->fill(0));
        } else if (fault == Meets::Held) {
            holder.emplace(QString::fromStdString(vrt::odbc::databaseOf(GLO::OWNER)), m_disk->file(QStringLiteral("release")));
            ASSERT_TRUE(holder->ready());
            m_presenter->holder = &*holder;
        }
        EXPECT_EQ(routines.T_CategoriesColor(), 0);
        m_presenter->holder = nullptr;
        holder.reset();
        m_disk->release();
        EXPECT_EQ(one("SELECT total_changes()"), changes) << "nothing written";
        EXPECT_TRUE(m_presenter->calls().empty()) << messages().join('\n').toStdString();
        EXPECT_EQ(one("SELECT group_concat(ID || '|' || CATEGORIENAME || '|' || CATEGORIECOLOR, ';') FROM CAL_EventCategories"), stored);
    }
}

INSTANTIATE_TEST_SUITE_P(EverySite, StepFaults, ::testing::ValuesIn(cases()), caseName);
