// The record loop over a view: directions, stopping, re-reading each record, and the guards
// that keep Open and Reset from running inside themselves.
#include "tests/data/DataFixture.h"
#include "runtime/ViewManagerLoop.h"

using namespace vrt;

namespace {
struct Loop : MH::VIEWMANAGER {
    using MH::VIEWMANAGER::VIEWMANAGER;
    std::vector<std::string> taken;
    uint8_t stopAt = 0; // the record (1-based) whose TAKERECORD answers 7
    int opensInRange = 0;
    int ranges = 0;
    bool openInRange = false;
    uint8_t TAKERECORD() override
    {
        taken.push_back(PAS().NAZIV);
        return taken.size() == stopAt ? 7 : 0;
    }
    int ApplyRange() override
    {
        ++ranges;
        if (openInRange) {
            ++opensInRange;
            Open(); // does nothing: Open is running
            Reset(true);
        }
        return MH::VIEWMANAGER::ApplyRange();
    }
};

class ViewLoop : public DataTest {
protected:
    void SetUp() override
    {
        DataTest::SetUp();
        if (IsSkipped())
            return;
        for (const char* name : {"alfa", "beta", "gama"}) {
            Access(Tbl::Passwords).clearBuffer();
            PAS().NAZIV = name;
            ASSERT_EQ(Access(Tbl::Passwords).Insert(), 0);
        }
    }
};
} // namespace

TEST_F(ViewLoop, RunsForwardsBackwardsAndStops)
{
    Loop view(Access(Tbl::Passwords));
    EXPECT_EQ(view.RUN(false, 1), 0);
    EXPECT_EQ(view.taken, (std::vector<std::string>{"alfa", "beta", "gama"}));
    EXPECT_FALSE(view.Opened());
    for (int direction : {0, -1}) {
        view.taken.clear();
        view.RUN(false, direction);
        EXPECT_EQ(view.taken, (std::vector<std::string>{"gama", "beta", "alfa"})) << direction;
    }
    view.taken.clear();
    EXPECT_EQ(view.RUN(false, 1, true), 0);
    EXPECT_EQ(view.taken, std::vector<std::string>{"alfa"});
    view.taken.clear();
    view.stopAt = 2;
    EXPECT_EQ(view.RUN(true, 1), 7);
    EXPECT_EQ(view.taken, (std::vector<std::string>{"alfa", "beta"}));
}

TEST_F(ViewLoop, AnEmptyViewTakesNothing)
{
    Loop view(Access(Tbl::Passwords));
    view.SetFilter("PAS:NAZIV = 'nema'");
    EXPECT_EQ(view.RUN(false, 1), 0);
    EXPECT_TRUE(view.taken.empty());
}

TEST_F(ViewLoop, OpenInsideApplyRangeDoesNothing)
{
    Loop view(Access(Tbl::Passwords));
    view.openInRange = true;
    EXPECT_EQ(view.RUN(false, 1), 0);
    EXPECT_EQ(view.taken.size(), 3u);
    // Open's own range, the one after it, the reset's, and the one of the reset the second
    // range asked for; the reset asked for inside a reset and every nested Open did nothing.
    EXPECT_EQ(view.ranges, 4);
    EXPECT_FALSE(view.BLOCKOPEN);
    EXPECT_FALSE(view.BLOCKRESET);
}

TEST_F(ViewLoop, RereadingARecordGoneMeanwhileClearsTheBuffer)
{
    struct Vanishing : Loop {
        using Loop::Loop;
        int Next() override
        {
            const int status = MH::VIEWMANAGER::Next();
            if (status == NoError && PAS().NAZIV == "beta") {
                odbc::Statement s(*corvalde::ThreadSession().connection());
                EXPECT_TRUE(s.execDirect("DELETE FROM Passwords WHERE NAZIV = 'beta'"));
            }
            return status;
        }
    } view(Access(Tbl::Passwords));
    ASSERT_EQ(view.Open(), NoError);
    EXPECT_EQ(view.NEXT(true), NoError);
    EXPECT_EQ(PAS().NAZIV, "alfa");
    EXPECT_EQ(view.NEXT(true), RecordNotAvailable);
    EXPECT_EQ(PAS().NAZIV, "");
    EXPECT_EQ(PAS().ID, 0);
    view.Close();
}

// A record handler may delete its view, at its first record or its last: the loop answers
// what it was given and touches nothing of the view after, and the table is free again for
// the next view over it.
TEST_F(ViewLoop, ARecordHandlerMayDeleteItsView)
{
    for (const std::string at : {"alfa", "gama"}) {
        SCOPED_TRACE(at);
        struct Deleting : Loop {
            using Loop::Loop;
            std::string at;
            std::vector<std::string>* seen = nullptr;
            uint8_t TAKERECORD() override
            {
                seen->push_back(PAS().NAZIV);
                if (PAS().NAZIV != at)
                    return 0;
                delete this;
                return 5;
            }
        };
        std::vector<std::string> seen;
        auto* view = new Deleting(Access(Tbl::Passwords));
        view->at = at;
        view->seen = &seen;
        EXPECT_EQ(view->RUN(true, 1), 5);
        EXPECT_EQ(seen.back(), at);
        Loop next(Access(Tbl::Passwords));
        EXPECT_EQ(next.RUN(false, -1), 0);
        EXPECT_EQ(next.taken, (std::vector<std::string>{"gama", "beta", "alfa"}));
    }
}

// A view's own steps may be overridden, and an override may delete its view: the view's
// opening, reading and closing stop there and touch nothing of it after, and the table is free
// again for the next view over it.
TEST_F(ViewLoop, AViewsOwnStepMayDeleteIt)
{
    enum class Step { ApplyRange, ApplyFilter, Next, Close };
    struct Deleting : Loop {
        using Loop::Loop;
        Step at = Step::ApplyRange;
        bool* gone = nullptr;
        bool end(Step step)
        {
            if (step != at)
                return false;
            *gone = true;
            delete this;
            return true;
        }
        int ApplyRange() override { return end(Step::ApplyRange) ? NoError : Loop::ApplyRange(); }
        int ApplyFilter() override { return end(Step::ApplyFilter) ? NoError : Loop::ApplyFilter(); }
        int Next() override { return end(Step::Next) ? NoError : Loop::Next(); }
        int Close() override { return end(Step::Close) ? NoError : Loop::Close(); }
    };
    const struct {
        const char* what;
        Step at;
        std::vector<std::string> taken; // before the view went
    } cases[] = {
        {"its range", Step::ApplyRange, {}},
        {"its filter", Step::ApplyFilter, {}},
        {"its next record", Step::Next, {}},
        {"its close", Step::Close, {"alfa", "beta", "gama"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bool gone = false;
        std::vector<std::string> taken;
        struct Taking : Deleting {
            using Deleting::Deleting;
            std::vector<std::string>* into = nullptr;
            uint8_t TAKERECORD() override
            {
                into->push_back(PAS().NAZIV);
                return 0;
            }
        };
        auto* view = new Taking(Access(Tbl::Passwords));
        view->at = c.at;
        view->gone = &gone;
        view->into = &taken;
        EXPECT_EQ(view->RUN(false, 1), 0);
        EXPECT_TRUE(gone);
        EXPECT_EQ(taken, c.taken);
        Loop next(Access(Tbl::Passwords));
        EXPECT_EQ(next.RUN(false, -1), 0);
        EXPECT_EQ(next.taken, (std::vector<std::string>{"gama", "beta", "alfa"}));
    }
}
