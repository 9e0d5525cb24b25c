/*
 * Puts the organiser window's finance page to work. A `FinancePage`, made on the heap and deleted
 * when the window is destroyed, holds `WindowFinanceSide`, which answers the finance, chart,
 * export and report interfaces from the window's controls. It also holds the routines and charts
 * built over that side, and the category tree's icons. `attachFinance` hands the category tree's
 * model those icons and binds the host's routines and the `F_PrihodiRashodi` form to the page. It
 * also starts a 400 ms timer that redraws the overview chart once the finance tables have been
 * written, and puts the totals row back after each reset of the entries list.
 */
#include "procedures/finance/Finance.h"

#include "procedures/organiser/window/ProcedureTables.h"

#include <QChartView>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTabBar>
#include <QTimer>
#include <QTreeView>

#include "controls/Images.h"
#include "procedures/common/TreeQueueModel.h"
#include "services/OfficeAutomation.h"
#include "procedures/finance/FinanceCharts.h"
#include "procedures/finance/FinanceExports.h"
#include "procedures/finance/FinanceForms.h"
#include "procedures/finance/FinanceReports.h"
#include "procedures/finance/FinanceRoutines.h"
#include "procedures/organiser/lists/ListSet.h"
#include "procedures/organiser/lists/ListWidgets.h"
#include "procedures/organiser/panes/OrganiserPanes.h"
#include "procedures/organiser/window/OrganiserWindow.h"
#include "procedures/organiser/panes/PopupItems.h"
#include "runtime/PopupMenu.h"
#include "runtime/Process.h"

namespace finance {

namespace {
// The first tab bar inside control 10, or null when that control is not there. The overview's kind
// is read from it, and `attachFinance` connects to its tab changes once the overview page is
// built.
QTabBar* sheetTabs(vrt::WindowManager& manager)
{
    QWidget* sheet = manager.control(10);
    return sheet ? sheet->findChild<QTabBar*>() : nullptr;
}

// The finance page of the organiser window behind the category routines, the charts, the
// exports and the prints.
class WindowFinanceSide : public FinanceSide, public ChartSide, public ExportSide, public ReportSide {
public:
    // The window and panes are held by reference, so the side must not outlive them; `FinancePage`
    // is deleted on the window's `destroyed` signal.
    WindowFinanceSide(organiser::OrganiserWindow& window, organiser::OrganiserPanes& panes)
        : m_window(window), m_panes(panes), m_manager(window.manager()) {}

    QString translate(const QString& text) override { return m_window.translated(text); }
    organiser::OrganiserList* entries() override { return &m_panes.lists().list(organiser::ctl::Pr); }
    QTreeView* tree() override { return m_panes.tree(organiser::tree::Categories); }
    void showTree() override { m_panes.selectTreeRow(organiser::tree::Categories, 0); }
    // Opens the category form with the window's translation and returns what the form returns.
    int categoryForm() override
    {
        return F_PrihodiRashodiKategorija([this](const QString& t) { return m_window.translated(t); });
    }
    // A negative row or a missing or other kind of list view does nothing. Otherwise the row
    // becomes current and is scrolled into sight.
    void selectListRow(int row) override
    {
        auto* view = qobject_cast<organiser::OrganiserListView*>(m_manager.control(organiser::ctl::Pr));
        if (!view || row < 0)
            return;
        const QModelIndex at = view->model()->index(row, 0);
        view->setCurrentIndex(at);
        view->scrollTo(at);
    }

    QChartView* overviewChart() override { return qobject_cast<QChartView*>(m_window.hosted().chart); }
    // 2 (the documents) only when the tab bar is there and its second tab (index 1) is current,
    // else 1. `DrawFinanceChart` then loads the documents for 2 and the income and expenses for 1.
    int overviewKind() override
    {
        QTabBar* tabs = sheetTabs(m_manager);
        return tabs && tabs->currentIndex() == 1 ? 2 : 1;
    }
    QWidget* stateHost() override { return stateControl(103); }
    // 2 only when radio 107 exists and is checked; a missing radio counts as 1.
    int stateKind() override
    {
        QRadioButton* documents = radio(107);
        return documents && documents->isChecked() ? 2 : 1;
    }
    // Kind 1 checks 106 and unchecks 107; any other kind does the reverse. Each radio's signals
    // are blocked while it is set, so choosing a kind from code does not run what a user's click
    // on it would.
    void setStateKind(int kind) override
    {
        for (int n : {106, 107})
            if (QRadioButton* r = radio(n)) {
                const QSignalBlocker quiet(r);
                r->setChecked((n == 106) == (kind == 1));
            }
    }
    // Each total goes to its control as canonical decimal text through `amountScreenText`; a
    // control that is not a `QLineEdit` is passed over.
    void showTotals(const StateTotals& t) override
    {
        const std::pair<int, const vrt::Decimal*> fields[] = {{91, &t.income},   {93, &t.expenses}, {94, &t.balance},
                                                              {98, &t.incoming}, {100, &t.outgoing}, {102, &t.docBalance}};
        for (const auto& [n, value] : fields)
            if (auto* edit = qobject_cast<QLineEdit*>(stateControl(n)))
                edit->setText(amountScreenText(QString::fromStdString(value->toString())));
    }

    // The dispatcher learns of a workbook only when `openWorkbook` succeeded; the result is
    // returned either way.
    bool open(const QString& path) override
    {
        const bool opened = openWorkbook(path);
        if (opened)
            m_window.dispatcher().workbookOpened();
        return opened;
    }
    QDateTime now() override { return QDateTime::currentDateTime(); }
    // A new progress window for each call, with the caption and cancel button text translated.
    std::unique_ptr<vrt::ProgressSink> progress() override
    {
        return vrt::makeProgressWindow(translate(QStringLiteral("Progress...")), translate(QStringLiteral("Cancel")));
    }

private:
    // The state page's controls, its page composed first when it was not shown yet: a command
    // may draw the state before the page shows.
    QWidget* stateControl(int control)
    {
        m_panes.buildPage(organiser::page::Finance);
        return m_manager.control(control);
    }
    QRadioButton* radio(int control) { return qobject_cast<QRadioButton*>(stateControl(control)); }

    organiser::OrganiserWindow& m_window;
    organiser::OrganiserPanes& m_panes;
    vrt::WindowManager& m_manager;
};

// The page's routines and charts over the window; it lives as long as the window.
// The category tree's icons: the two roots and the categories under them; the balance row none.
class CategoryIcons : public VelmoraDll::TreeIcons {
public:
    explicit CategoryIcons(QString dataFolder) : m_folder(std::move(dataFolder)) {}
    // Roots 1 and 2 each get their own icon, the balance row gets an empty icon, and every other
    // row gets the arrow. The column is not looked at.
    QIcon icon(const VelmoraDll::TreeRow& row, int) const override
    {
        if (row.ID == BalanceRowId)
            return QIcon();
        return controls::imageIcon(m_folder, row.ID == 1   ? QStringLiteral("1310402223_Smiley.ico")
                                             : row.ID == 2 ? QStringLiteral("1310402407_Gnome-System-Log-Out-48.ico")
                                                           : QStringLiteral("1310402435_arrow_out.ico"));
    }

private:
    QString m_folder;
};

// Members are made in declaration order: `side` comes before `routines` and `charts`, which take
// it at construction, so that order must stay.
struct FinancePage {
    FinancePage(organiser::OrganiserWindow& window, organiser::OrganiserPanes& panes)
        : side(window, panes), icons(window.dataFolder())
    {
    }
    // `iconsShownBy` is a `QPointer`, so it is null once the model has gone. A model that still
    // lives is told to drop the icon source before `icons` is destroyed with the page.
    ~FinancePage()
    {
        if (iconsShownBy)
            iconsShownBy->setIconSource(nullptr);
    }
    WindowFinanceSide side;
    FinanceRoutines routines{side, true};
    FinanceCharts charts{side};
    CategoryIcons icons;
    QPointer<VelmoraDll::TreeQueueModel> iconsShownBy;
};

} // namespace

// Each lambda bound here holds raw pointers into the page. They stay valid only as long as the
// window does, because the page is deleted when the window is destroyed.
void attachFinance(organiser::FeatureHost& host)
{
    organiser::OrganiserWindow& window = host.window;
    organiser::OrganiserPanes& panes = host.panes;
    using organiser::tree::Categories;
    auto translate = [&window](const QString& t) { return window.translated(t); };

    auto* page = new FinancePage(window, panes);
    QObject::connect(&window, &QObject::destroyed, [page] { delete page; });
    FinanceRoutines* routines = &page->routines;

    // Without the category tree there are no icons and no double-click. The tree's model is taken
    // to be a `TreeQueueModel` without a check.
    if (QTreeView* tree = panes.tree(Categories)) {
        auto* model = static_cast<VelmoraDll::TreeQueueModel*>(tree->model());
        model->setIconSource(&page->icons);
        page->iconsShownBy = model;
        QObject::connect(tree, &QTreeView::doubleClicked, tree, [routines] { routines->ChangeFinanceCategory(); });
    }
    // The category menu's entries.
    host.routines.attach(organiser::Routine::InsertFinanceCategory, [routines] { return routines->InsertFinanceCategory(); });
    host.routines.attach(organiser::Routine::ChangeFinanceCategory, [routines] { return routines->ChangeFinanceCategory(); });
    host.routines.attach(organiser::Routine::DeleteFinanceCategory, [routines] { return routines->DeleteFinanceCategory(); });

    // The charts: the overview's below the notes, the state page's beside its totals.
    vrt::WindowManager& manager = window.manager();
    FinanceCharts* charts = &page->charts;
    // The overview's tabs choose its chart once the overview is composed.
    panes.whenPageBuilt(organiser::page::Overview, &window, [&window, &manager] {
        if (QTabBar* tabs = sheetTabs(manager))
            QObject::connect(tabs, &QTabBar::currentChanged, &window, [&manager] { manager.takeNewSelection(10); });
    });
    // Entries and documents are made from many places (forms, the ribbon, the lists, the mail
    // program's imports): the shown overview chart follows them on its own.
    auto* follow = new QTimer(&window);
    // Polling rather than signals. A tick redraws the overview chart only when the chart's view is
    // visible and the count of writes has moved since the last draw.
    follow->setInterval(400);
    QObject::connect(follow, &QTimer::timeout, &window, [charts] { charts->redrawOverviewIfChanged(); });
    follow->start();

    { // the routines of the finance page
        host.routines.attach(organiser::Routine::DrawFinanceChart, [charts] { return charts->DrawFinanceChart(); });
        host.routines.attach(organiser::Routine::ShowStateChart, [charts] { return charts->ShowStateChart(); });
        // The state page's chart option ("Prikaz grafikona") draws the kind chosen.
        host.routines.attach(organiser::Routine::DrawStateChart, [charts] { return charts->DrawStateChart(); });
        ReportSide* r = &page->side;
        // The income-and-expenses print takes a pointer to the charts' running totals; the state
        // print takes the totals themselves.
        host.routines.attach(organiser::Routine::PrintIncomeExpenses, [r, charts] { return PrintIncomeExpenses(*r, &charts->totals); });
        host.routines.attach(organiser::Routine::PrintState, [r, charts] { return PrintState(*r, charts->totals); });
        office::registerOfficeComponents();
        // The export dependencies are filled once, and a copy is captured by each export routine
        // below.
        ExportDeps e{page->side};
        e.dataFolder = window.dataFolder();
        e.window = &window;
        e.shippedTemplates = shippedTemplateFolder();
        host.routines.attach(organiser::Routine::ExportExcelIncomeExpenses, [e, charts] {
            return ExportExcelIncomeExpenses(e, &charts->totals);
        });
        host.routines.attach(organiser::Routine::ExportExcelState, [e, charts] { return ExportExcelState(e, charts->totals); });
        // Each document list exports its own selected row.
        auto selected = [&panes](int control) {
            // A list with no valid selected id gives 0, and the export is handed that 0.
            const QVariant id = panes.lists().list(control).selectedId();
            return id.isValid() ? long(id.toLongLong()) : 0L;
        };
        host.routines.attach(organiser::Routine::ExportExcelInvoice, [e, selected] {
            return ExportExcelInvoice(e, selected(organiser::ctl::ID));
        });
        host.routines.attach(organiser::Routine::ExportExcelInputDocument, [e, selected] {
            return ExportExcelInputDocument(e, selected(organiser::ctl::UD));
        });
        host.routines.attach(organiser::Routine::FillFinanceCategoryTree, [routines] { return routines->FillFinanceCategoryTree(); });
        host.routines.attach(organiser::Routine::CategorySelected, [routines] { return routines->CategorySelected(); });
        // Whatever reads the entries again (a form, a header sort, another program's write)
        // drops the totals row: it comes back once the read is done.
        QObject::connect(&panes.lists().list(organiser::ctl::Pr).model(), &QAbstractItemModel::modelReset, &window,
                         [routines] { routines->TotalsAfterRead(); }, Qt::QueuedConnection);
    }
    // A form call without a category id opens the form with 0.
    host.forms.attach(organiser::Form::F_PrihodiRashodi, [translate](const organiser::FormArgs& a) {
        F_PrihodiRashodi(a.categoryId.value_or(0), a.type, translate);
    });
}

} // namespace finance
