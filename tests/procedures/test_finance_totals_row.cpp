// The finance page as velmora assembles it: a totals row chosen by the page or by the user is
// no record, so Izmjena, Brisanje, a double click and Return have nothing to act on.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QTreeView>

#include "procedures/common/TreeQueueModel.h"
#include "procedures/finance/FinanceRoutines.h"
#include "tests/procedures/AssembledFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WaitFor.h"

using organiser::OrganiserList;
using organiser::OrganiserListView;
namespace ctl = organiser::ctl;
using testsupport::waitFor;

namespace {

class FinanceTotalsRow : public AssembledOrganiserTest {
protected:
    void SetUp() override
    {
        AssembledOrganiserTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        openActiveWindow();
        if (HasFatalFailure())
            return;
        showPage(6);
        tree = panes->tree(organiser::tree::Categories);
        view = panes->view(ctl::Pr);
        ASSERT_TRUE(tree && view);
        ASSERT_TRUE(waitFor([&] { return view->isVisible() && !model()->queue().empty(); }));
        testsupport::clearModalLog();
    }
    VelmoraDll::TreeQueueModel* model() { return static_cast<VelmoraDll::TreeQueueModel*>(tree->model()); }
    OrganiserList& entries() { return list(ctl::Pr); }
    QAbstractButton* button(int n) { return window->findChild<QAbstractButton*>(QStringLiteral("Button%1").arg(n)); }
    // A click on the tree's row of category `id`.
    void clickCategory(long id)
    {
        const auto& q = model()->queue();
        for (size_t p = 0; p < q.size(); ++p)
            if (q[p].ID == id) {
                const QModelIndex at = model()->indexOfPosition(int(p));
                tree->scrollTo(at);
                QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(at).center());
                return;
            }
        ADD_FAILURE() << "no tree row " << id;
    }
    bool onTotals()
    {
        return !entries().model().extraRows().empty() && view->currentIndex().row() == entries().model().recordRows();
    }
    std::string stored() { return query("SELECT COUNT(*) FROM PrihodiRashodi")[0]; }

    QTreeView* tree = nullptr;
    OrganiserListView* view = nullptr;
};

} // namespace

TEST_F(FinanceTotalsRow, ChangeAndDeleteActOnlyOnARecordTheUserChose)
{
    const std::string before = stored();
    ASSERT_TRUE(button(60) && button(61));
    for (long root : {finance::IncomeRootId, finance::ExpenseRootId, finance::BalanceRowId}) {
        SCOPED_TRACE("category " + std::to_string(root));
        clickCategory(root);
        WAIT_TRUE(onTotals());
        EXPECT_FALSE(entries().selectedId().isValid()) << "a totals row is no record";
        QTest::mouseClick(button(61), Qt::LeftButton);
        QTest::mouseClick(button(60), Qt::LeftButton);
        const QPoint totals = view->visualRect(view->currentIndex()).center();
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, totals);
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Return);
        QTest::keyClick(view, Qt::Key_F2);
        // The buttons' work is posted: a form would open within a moment.
        EXPECT_FALSE(waitFor([] { return !testsupport::modalLog().isEmpty(); }, 1000))
            << testsupport::modalLog().join(',').toStdString();
        EXPECT_EQ(stored(), before);
        EXPECT_TRUE(onTotals()) << "the totals row stays chosen";
    }

    // Up from the totals row chooses the last record; a click on the totals row leaves it again.
    QTest::keyClick(view, Qt::Key_Up);
    WAIT_EQ(entries().selected(), entries().model().recordRows() - 1);
    const QVariant last = entries().selectedId();
    EXPECT_TRUE(last.isValid());
    const QModelIndex totalsRow = view->model()->index(entries().model().recordRows(), 1);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(totalsRow).center());
    WAIT_TRUE(!entries().selectedId().isValid());
    QTest::mouseClick(button(61), Qt::LeftButton);
    EXPECT_FALSE(waitFor([] { return !testsupport::modalLog().isEmpty(); }, 500));

    // A record the user chose is deleted through its form, as before.
    view->scrollToTop();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(0, 1)).center());
    WAIT_EQ(entries().selected(), 0);
    EXPECT_TRUE(entries().selectedId().isValid());
    QTest::mouseClick(button(61), Qt::LeftButton);
    WAIT_TRUE(!testsupport::modalLog().isEmpty());
}
