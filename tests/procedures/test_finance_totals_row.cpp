// The finance page as velmora assembles it: a totals row chosen by the page or by the user is
// no record, so Izmjena, Brisanje, a double click and Return have nothing to act on.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QTreeView>

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>

#include "procedures/common/TreeQueueModel.h"
#include "procedures/finance/FinanceRoutines.h"
#include "runtime/Decimal.h"
#include "runtime/ErrorClass.h"
#include "runtime/UpdateDialog.h"
#include "tests/procedures/AssembledFixture.h"
#include "tests/procedures/OtherProgram.h"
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
    // The amount of the totals row as the list holds it; none while there is no totals row.
    std::optional<vrt::Decimal> shownTotal()
    {
        const auto& extra = entries().model().extraRows();
        if (extra.empty())
            return std::nullopt;
        return vrt::Decimal::parse(QStringView(extra[0].cells.value(entries().def().columnOf(QStringLiteral("PR:IZNOS_DECIMAL")))));
    }
    bool totalIs(const vrt::Decimal& expected)
    {
        const auto shown = shownTotal();
        return shown && shown->round(2).toString(2) == expected.round(2).toString(2);
    }
    // A click on the row of entry `id`.
    void clickEntry(const QVariant& id)
    {
        const int row = entries().browse().model().rowOf(id);
        ASSERT_GE(row, 0) << "entry " << id.toLongLong() << " is not listed";
        const QModelIndex at = view->model()->index(row, 1);
        view->scrollTo(at);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(at).center());
        ASSERT_TRUE(waitFor([&] { return entries().selectedId() == id; }));
    }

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

// Whatever reads the entries again, a form ended with OK or a header click, leaves the chosen
// root's totals row in place, with the totals as they now are.
TEST_F(FinanceTotalsRow, TheTotalsFollowEveryFormAndSort)
{
    clickCategory(finance::IncomeRootId);
    WAIT_TRUE(onTotals());
    const vrt::Decimal before = *shownTotal();
    QString amount; // what the next form's OK stores
    testsupport::ScopedDialogRunner runner([&](QDialog& d) -> int {
        auto* form = qobject_cast<vrt::UpdateDialog*>(&d);
        EXPECT_TRUE(form) << d.objectName().toStdString();
        if (!form)
            return QDialog::Rejected;
        if (!amount.isEmpty()) {
            QLineEdit* name = form->entry(QStringLiteral("NAZIV"));
            QLineEdit* sum = form->entry(QStringLiteral("IZNOS_DECIMAL"));
            name->selectAll();
            QTest::keyClicks(name, QStringLiteral("Ukupno prati"));
            sum->selectAll();
            QTest::keyClicks(sum, amount);
        }
        QTest::mouseClick(form->okButton(), Qt::LeftButton);
        return d.result();
    });
    const auto plus = [&](int n) { return before + vrt::Decimal::fromUnscaled(n, 0); };

    amount = QStringLiteral("100");
    QTest::mouseClick(button(59), Qt::LeftButton); // Unos
    WAIT_TRUE(totalIs(plus(100)));
    const QVariant added = QString::fromStdString(query("SELECT MAX(ID) FROM PrihodiRashodi")[0]).toLongLong();

    clickEntry(added);
    amount = QStringLiteral("250");
    QTest::mouseClick(button(60), Qt::LeftButton); // Izmjena
    WAIT_TRUE(totalIs(plus(250)));

    // A header click sorts the entries anew: the same totals stay below them.
    const auto reads = entries().browse().reads();
    const int section = view->horizontalHeader()->sectionViewportPosition(entries().def().columnOf(QStringLiteral("PR:NAZIV")));
    QTest::mouseClick(view->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(section + 20, view->horizontalHeader()->height() / 2));
    WAIT_TRUE(entries().browse().reads() > reads);
    WAIT_TRUE(totalIs(plus(250)));

    clickEntry(added);
    amount.clear();
    QTest::mouseClick(button(61), Qt::LeftButton); // Brisanje
    WAIT_TRUE(totalIs(before));
    EXPECT_EQ(query("SELECT COUNT(*) FROM PrihodiRashodi WHERE ID = " + std::to_string(added.toLongLong()))[0], "0");
}

// An entry another program deleted or changed while its form was open (Izmjena or Brisanje):
// OK says so once, in the user's words, the form ends and the list shows what is stored, with
// its totals.
TEST_F(FinanceTotalsRow, AnEntryDeletedOrChangedMeanwhileEndsItsFormAndTheListShowsItAsStored)
{
    const struct {
        const char* what;
        const char* otherProgram; // on the entry's row
        QString said;
        int pressed; // Izmjena, Brisanje
    } cases[] = {
        {"deleted", "DELETE FROM PrihodiRashodi", vrt::recordGoneText(), 60},
        {"changed", "UPDATE PrihodiRashodi SET IZNOS_DECIMAL = '999.99', NAPOMENA = 'vanjski'", vrt::recordChangedText(), 60},
        {"deleted", "DELETE FROM PrihodiRashodi", vrt::recordGoneText(), 61},
        {"changed", "UPDATE PrihodiRashodi SET IZNOS_DECIMAL = '999.99', NAPOMENA = 'vanjski'", vrt::recordChangedText(), 61},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (c.pressed == 60 ? ", Izmjena" : ", Brisanje"));
        testsupport::presenter().clear();
        // The income entries read anew, the totals row chosen.
        clickCategory(finance::ExpenseRootId);
        WAIT_TRUE(onTotals());
        clickCategory(finance::IncomeRootId);
        WAIT_TRUE(onTotals());
        const vrt::Decimal before = *shownTotal();
        view->scrollToTop();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(0, 1)).center());
        WAIT_EQ(entries().selected(), 0);
        const QVariant id = entries().selectedId();
        ASSERT_TRUE(id.isValid());
        const std::string row = " WHERE ID = " + std::to_string(id.toLongLong());
        const auto amount = vrt::Decimal::parse(QStringView(entries().cell(QStringLiteral("PR:IZNOS_DECIMAL"))));
        ASSERT_TRUE(amount);
        const bool deleted = QByteArray(c.what) == "deleted";
        bool ran = false, ended = false;
        testsupport::ScopedDialogRunner runner([&](QDialog& d) -> int {
            ran = true;
            auto* form = qobject_cast<vrt::UpdateDialog*>(&d);
            EXPECT_TRUE(form);
            if (!form)
                return QDialog::Rejected;
            EXPECT_EQ(otherProgramRuns(c.otherProgram + row), "");
            if (c.pressed == 60) {
                QLineEdit* name = form->entry(QStringLiteral("NAZIV"));
                name->setFocus();
                QTest::keyClicks(name, QStringLiteral(" izmijenjeno"));
            }
            form->okButton()->setFocus();
            QTest::keyClick(form->okButton(), Qt::Key_Return);
            ended = waitFor([&] { return d.result() == QDialog::Accepted; }, 2000);
            if (!ended)
                form->reject(); // only Cancel would have left
            return d.result();
        });
        QTest::mouseClick(button(c.pressed), Qt::LeftButton);
        WAIT_TRUE(ran);
        EXPECT_TRUE(ended) << "OK ended the form";
        EXPECT_EQ(testsupport::presenter().texts(), QStringList{c.said});
        if (deleted) {
            WAIT_EQ(entries().browse().model().rowOf(id), -1);
            WAIT_TRUE(totalIs(before - *amount));
            EXPECT_EQ(query("SELECT COUNT(*) FROM PrihodiRashodi" + row)[0], "0") << "nothing was written back";
        } else {
            WAIT_EQ(entries().cell(QStringLiteral("PR:NAPOMENA"), entries().browse().model().rowOf(id)), QStringLiteral("vanjski"));
            WAIT_TRUE(totalIs(before - *amount + *vrt::Decimal::parse(u"999.99")));
            EXPECT_EQ(query("SELECT IZNOS_DECIMAL || '|' || NAPOMENA || '|' || (NAZIV LIKE '%izmijenjeno') FROM PrihodiRashodi" + row)[0],
                      "999.99|vanjski|0")
                << "nothing was written over the other program's change";
        }
    }
}
