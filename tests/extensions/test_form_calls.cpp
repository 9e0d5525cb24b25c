/*
 * Checks the round trip of a form call from a browse, through BROWSECLASS, GLOBALCLASS and
 * FORMCLASS. The fixture inserts three contacts and puts two Browse lists on one shared
 * FileBrowseSource, each with its own companion registered with the same GLOBALCLASS. A test loads
 * the selected record, starts a call for context 10, opens a FORMCLASS on that context, catches
 * the call, changes or deletes the record, and returns. It then checks what both lists show, which
 * window was reset, and that the global's counts of calls, saved images and buffers are back to
 * zero.
 */
#include "tests/data/DataFixture.h"

#include "extensions/FormCalls.h"
#include "runtime/Browse.h"
#include "runtime/FileBrowse.h"

#include <QCoreApplication>
#include <QTest>
#include "tests/support/WaitFor.h"

using namespace SSTF::TBF;

namespace {

class FormCalls : public DataTest {
protected:
    void SetUp() override
    {
        DataTest::SetUp();
        if (IsSkipped())
            return;
        // The file must be open before the inserts below, so a failure to open stops the setup
        // here.
        ASSERT_EQ(Relate(Tbl::CON_Contacts).Open(), 0);
        for (const char* name : {"Horvat", "Kovač", "Babić"}) {
            // Each record starts from an empty buffer, so only PREZIME is set on each inserted
            // row.
            Access(Tbl::CON_Contacts).clearBuffer();
            CON().PREZIME = name;
            ASSERT_EQ(Access(Tbl::CON_Contacts).Insert(), 0);
        }
        source = std::make_unique<vrt::FileBrowseSource>(
            Access(Tbl::CON_Contacts), Relate(Tbl::CON_Contacts),
            std::vector<vrt::FileBrowseSource::Column>{{"Prezime", [] { return QString::fromStdString(CON().PREZIME); }}});
        // Ordering by ascending CON:ID keeps the rows in insertion order: Horvat, Kovač, Babić, as
        // the expectations below rely on.
        source->addOrder({-1, "+CON:ID", 0});
        for (int i = 0; i < 2; ++i) {
            lists[i] = std::make_unique<vrt::Browse>(*source);
            lists[i]->addOrder({"ID", -1});
            controls[i].setObjectName("?List");
            lists[i]->resetFromView();
            // Both companions use the same global and the same name with different numbers, so a
            // call completed through one of them reaches both lists.
            companions[i].INIT(global, i + 1, "T_Kontakti", *lists[i], Access(Tbl::CON_Contacts), &controls[i]);
        }
    }
    // Collects the first column of every row the given list shows, in display order.
    QStringList shown(int i)
    {
        QStringList out;
        for (const auto& r : lists[i]->model().rows())
            out << r.cells[0];
        return out;
    }
    // The browse loads its selected record and starts the form of context 10.
    void start(int request)
    {
        // The record must be in the file buffer before STARTCALL, since the call saves that buffer
        // for the form; an ASSERT failure here leaves only this helper.
        ASSERT_TRUE(source->load(lists[0]->selectedId()));
        companions[0].STARTCALL(10, request);
    }
    GLOBALCLASS global;
    std::unique_ptr<vrt::FileBrowseSource> source;
    std::unique_ptr<vrt::Browse> lists[2];
    QObject controls[2];
    BROWSECLASS companions[2];
};

TEST_F(FormCalls, CompletedChangeRefreshesEveryInstance)
{
    int resets[2] = {0, 0};
    for (int i = 0; i < 2; ++i)
        QObject::connect(&companions[i], &BROWSECLASS::resetWindow, [&resets, i] { ++resets[i]; });
    lists[0]->select(1);
    start(REQUEST_CHANGE);
    EXPECT_EQ(global.calls(), 1u);
    // Without this, the check below that Kovač arrived would pass even if CATCHCALL copied
    // nothing.
    Access(Tbl::CON_Contacts).clearBuffer(); // the form has a buffer of its own
    FORMCLASS form;
    int request = 0;
    // INIT writes the pending call's request for context 10 into request.
    form.INIT(global, Access(Tbl::CON_Contacts), 10, request);
    EXPECT_EQ(request, REQUEST_CHANGE);
    EXPECT_EQ(form.CATCHCALL(), 0);
    EXPECT_EQ(CON().PREZIME, "Kovač"); // the browse's record came over
    CON().PREZIME = "Kovačić";
    ASSERT_EQ(Access(Tbl::CON_Contacts).Update(), 0);
    // Completion with 1 refreshes the lists asynchronously, so the checks below wait rather than
    // read at once.
    form.RETURNCALL(1);
    WAIT_EQ(shown(0), QStringList({"Horvat", "Kovačić", "Babić"}));
    WAIT_EQ(shown(1), QStringList({"Horvat", "Kovačić", "Babić"}));
    EXPECT_EQ(CON().PREZIME, "Kovačić"); // the final record is in the browse's buffer
    // The window of the browse that started the call is reset, the other's is only refreshed.
    EXPECT_EQ(resets[0], 1);
    EXPECT_EQ(resets[1], 0);
    // Zero calls, saved images and buffers means the completed call left nothing behind in the
    // global.
    EXPECT_EQ(global.calls(), 0u);
    EXPECT_EQ(global.saved(), 0u);
    EXPECT_EQ(global.buffers(), 0u);
}

TEST_F(FormCalls, CompletedDeleteLeavesTheList)
{
    lists[0]->select(0);
    start(REQUEST_DELETE);
    FORMCLASS form;
    int request = 0;
    form.INIT(global, Access(Tbl::CON_Contacts), 10, request);
    form.CATCHCALL();
    ASSERT_EQ(Access(Tbl::CON_Contacts).DeleteRecord(), 0);
    form.RETURNCALL(1);
    // Row 0 (Horvat) was selected and deleted, so only the other two remain.
    WAIT_EQ(shown(0), QStringList({"Kovač", "Babić"}));
}

TEST_F(FormCalls, CancelledFormDropsTheCallAndTellsNobody)
{
    struct Counter : QObject {
        int events = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            // Adding the comparison counts one for each FormDoneEvent; returning false lets every
            // event go on to the control.
            events += e->type() == FormDoneEvent::type();
            return false;
        }
    } counter;
    controls[0].installEventFilter(&counter);
    controls[1].installEventFilter(&counter);
    lists[0]->select(2);
    start(REQUEST_CHANGE);
    FORMCLASS form;
    int request = 0;
    form.INIT(global, Access(Tbl::CON_Contacts), 10, request);
    form.CATCHCALL();
    // Returning with 2, unlike the 1 of the completed cases.
    form.RETURNCALL(2);
    // Posted events are flushed first, so a zero count means that no done event was posted at all,
    // not that one is still queued.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(counter.events, 0);
    EXPECT_EQ(global.calls(), 0u);
    EXPECT_EQ(global.saved(), 0u);
    EXPECT_EQ(global.buffers(), 0u);
    // A form started by no call does nothing.
    FORMCLASS alone;
    // Context 99 has no pending call, so INIT leaves BROWSETHREAD at 0.
    alone.INIT(global, Access(Tbl::CON_Contacts), 99, request);
    EXPECT_EQ(alone.BROWSETHREAD, 0);
    alone.RETURNCALL(1);
    EXPECT_EQ(global.saved(), 0u);
}

TEST_F(FormCalls, SavedImagesRestoreOrOnlyGo)
{
    CON().PREZIME = "Prvo";
    int64_t id = global.SAVEBUFFER(Access(Tbl::CON_Contacts));
    CON().PREZIME = "Drugo";
    // With false the saved image is only dropped: the buffer keeps Drugo.
    global.RESTOREBUFFER(Access(Tbl::CON_Contacts), id, false);
    EXPECT_EQ(CON().PREZIME, "Drugo");
    // The first image saved on a fresh global gets id 0.
    EXPECT_EQ(id, 0);
    id = global.SAVEBUFFER(Access(Tbl::CON_Contacts));
    CON().PREZIME = "Treće";
    // With true the saved Drugo image is written back over Treće.
    global.RESTOREBUFFER(Access(Tbl::CON_Contacts), id, true);
    EXPECT_EQ(CON().PREZIME, "Drugo");
    // Ids never repeat, however many images came and went.
    int64_t last = 0;
    // There are 70000 saves, each dropped at once, so only one image lives at a time, yet every id
    // must still be larger than the one before.
    for (int i = 0; i < 70000; ++i) {
        int64_t next = global.SAVEBUFFER(Access(Tbl::CON_Contacts));
        EXPECT_GT(next, last);
        last = next;
        global.RESTOREBUFFER(Access(Tbl::CON_Contacts), next, false);
    }
    EXPECT_EQ(global.buffers(), 0u);
    // A browse that closes takes its calls with it.
    lists[0]->select(0);
    start(REQUEST_CHANGE);
    // KILL on the companion that started the call removes its pending call and the image saved for
    // it.
    companions[0].KILL();
    EXPECT_EQ(global.calls(), 0u);
    EXPECT_EQ(global.saved(), 0u);
}

} // namespace
