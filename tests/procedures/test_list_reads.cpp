// How often the organiser window's lists read their rows: at the start only the shown lists,
// each once, and after a user action only the lists whose range or data changed. A list re-read on every reset
// made the start slow at a million mails; the counts here make such a regression a failure.
#include <gtest/gtest.h>

#include "controls/Controls.h"
#include "data/Globals.h"
#include "data/TableManagers.h"
#include "procedures/common/VelmoraDll.h"
#include "procedures/organiser/lists/ListWidgets.h"
#include "procedures/assembly/OrganiserAssembly.h"
#include "procedures/organiser/panes/OrganiserPanes.h"
#include "procedures/organiser/window/OrganiserWindow.h"
#include "runtime/Notify.h"
#include "tests/procedures/AssembledFixture.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QChartView>
#include <QLineSeries>
#include <QFile>
#include <QTreeView>

using namespace organiser;
using testsupport::waitFor;

namespace {

class ListReads : public AssembledOrganiserTest {
protected:
    void open(int lastTab)
    {
        QFile ini(m_folder->file("Standard.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[LastTab]\r\nLast=%1\r\n").arg(lastTab).toUtf8());
        ini.close();
        openWindow();
        // The window opens on the stored page, as does the frame's ribbon.
        ASSERT_TRUE(waitFor([&] { return window->shownPage() == lastTab && window->isVisible(); }));
        settle();
    }
    // Until no list waits for its deferred read.
    void settle() { ASSERT_TRUE(waitFor([] { return vrt::Browse::pendingReads() == 0; })); }
    std::map<int, int> reads()
    {
        std::map<int, int> out;
        for (const ListDef& def : organiserLists())
            out[def.control] = panes->lists().list(def.control).browse().reads();
        return out;
    }
    // Reads since `before`, only the lists that read.
    std::map<int, int> since(const std::map<int, int>& before)
    {
        std::map<int, int> out;
        for (const auto& [control, n] : reads())
            if (n != before.at(control))
                out[control] = n - before.at(control);
        return out;
    }
};

std::string show(const std::map<int, int>& m)
{
    std::string out;
    for (const auto& [control, n] : m)
        out += std::to_string(control) + ":" + std::to_string(n) + " ";
    return out;
}

} // namespace

// A start reads the lists of the page it shows (and the notes, which the task panel marks),
// each once; another page's lists are read once, when that page is first shown.
TEST_F(ListReads, AStartReadsOnlyTheShownListsAndAPageItsOwnWhenFirstShown)
{
    const std::map<int, std::map<int, int>> shown{{2, {{ctl::Notes, 1}, {ctl::Email, 1}}}, {1, {{ctl::Notes, 1}}}};
    for (int page : {2, 1}) {
        SCOPED_TRACE(page);
        std::map<int, int> none;
        for (const ListDef& def : organiserLists())
            none[def.control] = 0;
        const quint64 before = vrt::Browse::totalReads();
        open(page);
        EXPECT_EQ(show(since(none)), show(shown.at(page)));
        EXPECT_EQ(vrt::Browse::totalReads() - before, shown.at(page).size());
        if (page == 2) {
            EXPECT_GT(list(ctl::Email).rowCount(), 0) << "the mail page shows the inbox's mail";
        } else {
            // The address book: the contacts, and the three lists that follow the contact.
            const auto atOpen = reads();
            vrt::notify(window->receiverId(), 2, 8);
            ASSERT_TRUE(waitFor([&] { return window->shownPage() == 8; }));
            settle();
            EXPECT_EQ(show(since(atOpen)), show({{ctl::Kontakti, 1}, {ctl::PZadaci, 1}, {ctl::PUD, 1}, {ctl::PID, 1}}));
            EXPECT_GT(list(ctl::Kontakti).rowCount(), 0);
        }
        window.reset();
        clearTreeQueues();
    }
}

TEST_F(ListReads, AUserActionReadsOnlyTheListsItChanges)
{
    {
        // Every mail read: the heartbeat marks the shown mail read and shows it again, which on
        // a slow machine would fall inside one of the actions below.
        vrt::odbc::Connection c;
        ASSERT_TRUE(c.open(GLO::OWNER));
        vrt::odbc::Statement s(c);
        ASSERT_TRUE(s.execDirect("UPDATE EMAIL SET READ = 1"));
    }
    open(2);
    QTreeView* folders = panes->tree(tree::MailFolders);
    ASSERT_NE(folders, nullptr);
    OrganiserList& mails = list(ctl::Email);
    struct Case {
        const char* action;
        std::function<void()> run;
        std::map<int, int> reads;
    };
    const QModelIndex inbox = folders->currentIndex();
    ASSERT_TRUE(inbox.isValid());
    const QModelIndex other = folders->model()->index(0, 0, inbox.parent()) == inbox
                                  ? folders->model()->index(1, 0, inbox.parent())
                                  : folders->model()->index(0, 0, inbox.parent());
    ASSERT_TRUE(other.isValid());
    const std::vector<Case> cases{
        {"select another folder", [&] { folders->setCurrentIndex(other); }, {{ctl::Email, 1}}},
        {"select the inbox again", [&] { folders->setCurrentIndex(inbox); }, {{ctl::Email, 1}}},
        {"switch to the overview", [&] { vrt::notify(window->receiverId(), 2, 1); }, {}},
        {"switch back to the mail", [&] { vrt::notify(window->receiverId(), 2, 2); }, {}},
        {"receive mail",
         [&] {
             // As the mail program writes it; the heartbeat notices the count.
             vrt::odbc::Connection other;
             ASSERT_TRUE(other.open(GLO::OWNER));
             vrt::odbc::Statement s(other);
             ASSERT_TRUE(s.execDirect("INSERT INTO EMAIL (INBOXID, SUBJECT, MESSAGEID, READ, DATUM, VRIJEME) SELECT "
                                      "INBOXID, 'Nova', 'n@k', 0, DATUM, VRIJEME FROM EMAIL WHERE INBOXID = "
                                      + std::to_string(sample.inboxId) + " LIMIT 1"));
             const int rows = mails.rowCount();
             ASSERT_TRUE(waitFor([&] { return mails.browse().model().rowCount() == rows + 1; }));
         },
         {{ctl::Email, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        const auto before = reads();
        c.run();
        QApplication::processEvents();
        settle();
        EXPECT_EQ(show(since(before)), show(c.reads));
    }
}

TEST_F(ListReads, TheSelectionStaysOnItsRecordAcrossACoalescedRead)
{
    open(2);
    OrganiserList& mails = list(ctl::Email);
    OrganiserListView* view = panes->view(ctl::Email);
    ASSERT_GT(mails.rowCount(), 10);
    ASSERT_TRUE(mails.select(5));
    view->syncSelection();
    const QVariant id = mails.selectedId();
    const int readsBefore = mails.browse().reads();
    // Rows land above the selected one; several resets come in the same turn.
    query("INSERT INTO EMAIL (INBOXID, SUBJECT, MESSAGEID, READ, DATUM, VRIJEME) SELECT INBOXID, 'Prva', 'p' || ID || '@k', 1, DATUM, "
          "VRIJEME FROM EMAIL WHERE INBOXID = " + std::to_string(sample.inboxId) + " LIMIT 3");
    query("DELETE FROM EMAIL WHERE ID = (SELECT MIN(ID) FROM EMAIL WHERE INBOXID = " + std::to_string(sample.inboxId)
          + ")");
    for (int i = 0; i < 3; ++i) {
        mails.reset();
        window->manager().reset(true);
    }
    settle();
    EXPECT_EQ(mails.browse().reads(), readsBefore + 1) << "one read for the resets of one turn";
    EXPECT_EQ(mails.selectedId(), id);
    EXPECT_EQ(view->currentIndex().row(), mails.selected()) << "the view shows the same record selected";
    EXPECT_EQ(view->model()->index(view->currentIndex().row(), 0).data(Qt::UserRole), id);
}

TEST_F(ListReads, AStartOnAnotherPageDrawsTheOverviewsChartWhenTheOverviewIsFirstShown)
{
    open(2); // the mail page: the overview's chart is not made, nor its entries or tasks read
    EXPECT_EQ(window->hosted().chart, nullptr);
    EXPECT_TRUE(panes->taskPanel().headers().empty());
    showPage(1);
    ASSERT_EQ(panes->taskPanel().headers().size(), 1u);
    EXPECT_FALSE(panes->taskPanel().headers()[0].TASKQUEUE.empty()) << "the open tasks, read when first shown";
    const auto points = [this] {
        auto* view = qobject_cast<QChartView*>(window->hosted().chart);
        int n = 0;
        if (view && view->chart())
            for (QAbstractSeries* s : view->chart()->series())
                n += static_cast<QLineSeries*>(s)->count();
        return n;
    };
    EXPECT_TRUE(waitFor([&] { return points() == 40; })) << points(); // every sample entry
}
