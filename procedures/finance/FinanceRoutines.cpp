#include "procedures/finance/FinanceRoutines.h"

#include <QLocale>
#include <QTreeView>

#include "data/Dictionary.h"
#include "data/Globals.h"
#include "data/TableManagers.h"
#include "procedures/common/TreeLists.h"
#include "procedures/common/TreeQueueModel.h"
#include "procedures/common/TreeTableSources.h"
#include "procedures/common/VelmoraDll.h"
#include "procedures/organiser/lists/OrganiserLists.h"
#include "runtime/Dialogs.h"
#include "runtime/StepFault.h"
#include "runtime/WindowManager.h"

namespace finance {

vrt::Decimal sumAmounts(const std::vector<Amount>& rows, bool signedByType, int* bad)
{
    vrt::Decimal total = vrt::Decimal::fromUnscaled(0, 2);
    for (const Amount& a : rows) {
        const auto d = vrt::Decimal::parse(QStringView(a.text).trimmed());
        if (!d) {
            if (!a.text.trimmed().isEmpty() && bad)
                ++*bad;
            continue;
        }
        if (!signedByType || a.type == 1)
            total += *d;
        else if (a.type == 2)
            total -= *d;
    }
    return total.round(2);
}

QString balanceTreeText(const QString& stateWord, const vrt::Decimal& total)
{
    return stateWord + total.format(2, QLocale()).rightJustified(14);
}

namespace {

std::vector<Amount> listedAmounts(organiser::OrganiserList& list)
{
    std::vector<Amount> out;
    const int n = list.rowCount();
    out.reserve(size_t(n));
    for (int r = 0; r < n; ++r)
        out.push_back({list.cell(QStringLiteral("PR:IZNOS_DECIMAL"), r), list.cell(QStringLiteral("PR:TIPID"), r).toInt()});
    return out;
}

} // namespace

int FinanceRoutines::FillFinanceCategoryTree()
{
    static VelmoraDll::CategorySource own;
    VelmoraDll::CategoryTableSource& categories = m_categories ? *m_categories : own;
    VelmoraDll::S_FillPrihodiRashodi(categories, VelmoraDll::translator());
    VelmoraDll::TreeQueue& q = VelmoraDll::PrihodiRashodiQ();
    // The order values follow the displayed order, so moves within the tree are stable. A write
    // refused (full disk, a row gone) abandons the renumbering: one sentence, not one per row,
    // and the tree shows in its order all the same.
    vrt::FileManager& f = Access(Tbl::APrihodiRashodiKategorija);
    for (size_t i = 0; i < q.size(); ++i) {
        if (q[i].ID == 0)
            continue;
        const int32_t order = int32_t(i + 1);
        if (q[i].REDOSLIJED == order)
            continue;
        APRK().ID = q[i].ID;
        const auto fail = [&](const char* stop) {
            vrt::stepFailed(QLatin1String(stop) + QString::number(q[i].ID), f.ErrorCode(), f.ErrorText());
        };
        if (f.TryFetch(APRK.IDKey) != 0) {
            fail("W_First Move 1prk :");
            break;
        }
        APRK().REDOSLIJED = order;
        if (f.TryUpdate() != 0) {
            fail("W_First Move 2prk :");
            break;
        }
        q[i].REDOSLIJED = order;
    }
    VelmoraDll::TreeRow balance;
    balance.ID = BalanceRowId;
    balance.REDOSLIJED = BalanceRowId;
    balance.NAZIV = tr(QStringLiteral("***KLIK ZA STANJE***"));
    q.push_back(balance);
    m_side.showTree();
    return 0;
}

int FinanceRoutines::CategorySelected()
{
    QTreeView* view = m_side.tree();
    if (!view)
        return 0;
    auto* model = static_cast<VelmoraDll::TreeQueueModel*>(view->model());
    const int position = model->position(view->currentIndex());
    if (position < 0)
        return 0;
    m_selected = model->queue()[size_t(position)].ID;
    ProvjeriDjecu();
    return 0;
}

void FinanceRoutines::ProvjeriDjecu()
{
    organiser::OrganiserList* list = m_side.entries();
    if (!list)
        return;
    if (m_selected == BalanceRowId)
        list->setCondition({});
    else if (!m_subtreeShown) // the tree's selection has given the list this category's subtree already
        list->setCondition(organiser::categorySubtreeCondition(m_selected));
    ShowTotals(*list);
    // The last row is selected, so the totals (or the latest entry) is in view.
    const int last = list->model().rowCount() - 1;
    m_side.selectListRow(last);
}

void FinanceRoutines::TotalsAfterRead()
{
    organiser::OrganiserList* list = m_side.entries();
    if (!list || !list->model().extraRows().empty())
        return;
    if (m_selected == BalanceRowId || m_selected == IncomeRootId || m_selected == ExpenseRootId)
        ShowTotals(*list);
}

void FinanceRoutines::ShowTotals(organiser::OrganiserList& list)
{
    totalsName.clear();
    totalsAmount = vrt::Decimal();
    // One rule for every balance: an entry counts by its own type, so an entry whose
    // category has gone still counts, and the page agrees with the charts and the print.
    if (m_selected == BalanceRowId) {
        const vrt::Decimal total = sumAmounts(listedAmounts(list), true);
        if (!total.isZero()) {
            setBalanceText(balanceTreeText(tr(QStringLiteral("STANJE")), total));
            PaintTotalsRow(tr(QStringLiteral("STANJE")), total);
        } else {
            setBalanceText(tr(QStringLiteral("***KLIK ZA STANJE***")));
        }
    } else {
        setBalanceText(tr(QStringLiteral("***KLIK ZA STANJE***")));
        // Only the two standard roots get a total: a category moved to the top level is
        // summed by its own root.
        if (m_selected == IncomeRootId || m_selected == ExpenseRootId) {
            const vrt::Decimal total = sumAmounts(listedAmounts(list), false);
            if (!total.isZero())
                PaintTotalsRow(tr(m_selected == IncomeRootId ? QStringLiteral("PRIHOD UKUPNO") : QString::fromUtf8("TROŠAK UKUPNO")),
                               total);
        }
    }
}

void FinanceRoutines::PaintTotalsRow(const QString& name, const vrt::Decimal& total)
{
    organiser::OrganiserList* list = m_side.entries();
    const auto& cols = list->def().columns;
    QStringList cells;
    for (size_t c = 0; c < cols.size(); ++c)
        cells << QString();
    cells[list->def().columnOf(QStringLiteral("PR:NAZIV"))] = name;
    cells[list->def().columnOf(QStringLiteral("PR:IZNOS_DECIMAL"))] = QString::fromStdString(total.toString(2));
    list->model().setExtraRows({{cells, 0xFFFFFF, 0xFF0000}}); // white on blue
    totalsName = name;
    totalsAmount = total;
}

void FinanceRoutines::setBalanceText(const QString& text)
{
    VelmoraDll::TreeQueue& q = VelmoraDll::PrihodiRashodiQ();
    if (q.empty() || q.back().ID != BalanceRowId)
        return;
    q.back().NAZIV = text;
    if (QTreeView* view = m_side.tree()) {
        auto* model = static_cast<VelmoraDll::TreeQueueModel*>(view->model());
        if (!model->queue().empty() && model->queue().back().ID == BalanceRowId)
            model->setRowText(int(model->queue().size()) - 1, text);
    }
}

bool FinanceRoutines::readSelectedCategory(bool forNewChild)
{
    QTreeView* view = m_side.tree();
    if (!view)
        return false;
    auto* model = static_cast<VelmoraDll::TreeQueueModel*>(view->model());
    const int position = model->position(view->currentIndex());
    if (position < 0)
        return false;
    const long id = model->queue()[size_t(position)].ID;
    if (id == 0 || id == BalanceRowId)
        return false;
    vrt::FileManager& f = Access(Tbl::PrihodiRashodiKategorija);
    PRK().ID = int32_t(id);
    if (const int rc = f.TryFetch(PRK.IDKey)) {
        vrt::stepFailed(QStringLiteral("PrihodiRashodiKategorija fetch :") + QString::number(id), rc, f.ErrorText(),
                        forNewChild ? vrt::StepKind::Change : vrt::StepKind::Read);
        FillFinanceCategoryTree();
        return false;
    }
    return true;
}

int FinanceRoutines::refused(const char* text)
{
    vrt::message(tr(QString::fromUtf8(text)), QString(), vrt::Icon::Hand);
    return 0;
}

int FinanceRoutines::InsertFinanceCategory()
{
    if (!readSelectedCategory(true))
        return 0;
    const int32_t parent = PRK().ID;
    const uint8_t type = PRK().TIP;
    GLOBALREQUEST = vrt::INSERT_RECORD;
    if (Access(Tbl::PrihodiRashodiKategorija).PrimeRecord() != 0)
        return 0;
    PRK().TATAID = parent;
    PRK().TIP = type; // a new category is of its parent's kind
    // Read again whatever the form answered: a parent deleted meanwhile leaves the tree.
    m_side.categoryForm();
    FillFinanceCategoryTree();
    return 0;
}

int FinanceRoutines::ChangeFinanceCategory()
{
    if (!readSelectedCategory())
        return 0;
    if (isStandardCategory(PRK().ID))
        return refused("Standardni direktorij se ne može mijenjati ili brisati!");
    GLOBALREQUEST = vrt::CHANGE_RECORD;
    // Read again whatever the form answered: a category another program changed or deleted
    // meanwhile shows as stored.
    m_side.categoryForm();
    FillFinanceCategoryTree();
    return 0;
}

int FinanceRoutines::DeleteFinanceCategory()
{
    if (!readSelectedCategory())
        return 0;
    const long id = PRK().ID;
    if (isStandardCategory(PRK().ID))
        return refused("Standardni direktorij se ne može mijenjati ili brisati!");
    // Looked at now, and again inside the delete's transaction: another program may add a
    // subcategory or an entry while the form is open.
    const vrt::GuardedDelete guarded(
        Access(Tbl::PrihodiRashodiKategorija), id,
        {{Access(Tbl::PrihodiRashodiKategorija).SqlName(), "TATAID", 0, "Kategorija sadrži podkategorije i ne može biti obrisana!"},
         {Access(Tbl::PrihodiRashodi).SqlName(), "KATEGORIJAID", 0, "Kategorija sadrži prihode ili rashode i ne može biti obrisana!"}});
    if (const std::string refusal = guarded.refusal(); !refusal.empty())
        return refused(refusal.c_str());
    GLOBALREQUEST = vrt::DELETE_RECORD;
    // Refused for what another program added meanwhile, the tree shows that too.
    if (m_side.categoryForm() == vrt::REQUEST_COMPLETED ||
        Access(Tbl::PrihodiRashodiKategorija).ErrorCode() == vrt::DeleteGuardedError)
        FillFinanceCategoryTree();
    return 0;
}

} // namespace finance
