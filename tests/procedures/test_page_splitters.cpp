#include "controls/Controls.h"
#include "controls/Images.h"
#include "procedures/organiser/window/OrganiserData.h"
#include "procedures/common/ListLayout.h"
#include "procedures/organiser/lists/ListWidgets.h"
#include "procedures/organiser/panes/OrganiserPanes.h"
#include "procedures/organiser/window/OrganiserWindow.h"
#include "tests/procedures/StandInServices.h"
#include "procedures/organiser/panes/PaneLayout.h"
#include "procedures/organiser/panes/PaneWidgets.h"
#include "procedures/organiser/panes/TaskPanelWidget.h"
#include "runtime/ErrorClass.h"
#include "runtime/IniFile.h"
#include "runtime/Paths.h"
#include "tests/procedures/OrganiserFixture.h"
#include "tests/procedures/OtherProgram.h"
#include "tests/support/TestSupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include "chrome/ResizeWidgets.h"
#include <QDeadlineTimer>
#include <QImage>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QStackedWidget>
#include <QTabWidget>
#include <algorithm>
#include <climits>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <tuple>

using namespace organiser;

namespace {

struct SilentFrame : FrameLink {
    void notify(int, int) override {}
};

// A shown window takes its new size from the window system, then its layouts follow.
void resizeTo(QWidget& window, QSize size)
{
    window.resize(size);
    testsupport::waitFor([&] { return window.size() == size; });
    QApplication::processEvents();
}

void showPage(QWidget& window, const QString& name)
{
    if (auto* page = window.findChild<QWidget*>(name))
        if (auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget()))
            stack->setCurrentWidget(page);
    QApplication::processEvents();
}

// The mail page in front of a window of a known size, laid out as the user would see it;
// returns its bar between the list and the preview.
QWidget* showMailPage(OrganiserWindow& window, OrganiserPanes& panes, QSize size = {1200, 700})
{
    window.resize(size);
    window.show();
    // The first layout runs with the window's first timer tick and shows the saved page.
    QDeadlineTimer deadline(10000);
    while (panes.pump().LayoutState != 2 && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    showPage(window, QStringLiteral("Email"));
    QWidget* bar = panes.splitters().barWidget(22);
    while (bar && !bar->isVisible() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    // A window shown larger than the screen is made to fit it: it is given its size again.
    if (window.size() != size.expandedTo(window.minimumSize()))
        resizeTo(window, size.expandedTo(window.minimumSize()));
    return bar;
}

// The widths of the mail list and the preview, and the list's share of both.
struct MailPanes {
    int list, preview;
    double share() const { return double(list) / (list + preview); }
};
MailPanes mailPanes(OrganiserWindow& window)
{
    return {window.manager().control(ctl::Email)->width(), window.manager().control(ctl::Preview)->width()};
}
// One pixel of the list's width, as a share.
double pixelOf(const MailPanes& p) { return 1.0 / (p.list + p.preview); }

bool across(const QWidget& bar) { return static_cast<const MH::SplitterBar&>(bar).orientation() == Qt::Horizontal; }

// Where a bar stands across its direction: x of a vertical bar, y of a horizontal one.
int barAt(QWidget& window, const QWidget& bar)
{
    const QPoint at = bar.mapTo(&window, QPoint());
    return across(bar) ? at.x() : at.y();
}

// Drags the bar with the mouse so that its leading edge would come to the window's `pos`.
void drag(QWidget& window, QWidget& bar, int pos)
{
    const QPoint grip(bar.width() / 2, bar.height() / 2);
    const QPoint gripIn = bar.mapTo(&window, grip);
    const QPoint target = across(bar) ? QPoint(pos, gripIn.y()) : QPoint(gripIn.x(), pos);
    const QPoint to = bar.mapFrom(&window, target) + (across(bar) ? QPoint(grip.x(), 0) : QPoint(0, grip.y()));
    const auto send = [&bar](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(at), QPointF(bar.mapToGlobal(at)), Qt::LeftButton, buttons, {});
        QCoreApplication::sendEvent(&bar, &e);
    };
    send(QEvent::MouseButtonPress, grip, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
}

// Sample data and the organiser's dependencies over it; the window is the test's.
class SampleWindowTest : public OrganiserListsTest {
protected:
    void SetUp() override
    {
        OrganiserListsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        fill();
        deps.dataFolder = m_folder->path();
        deps.frame = &m_frame;
        useDataLayer(deps);
        standIns.fill(deps);
    }
    SilentFrame m_frame;
    StandInServices standIns;
    OrganiserDeps deps;
};

} // namespace

TEST_F(SampleWindowTest, MailPageBarsKeepTheirLimitsAndComeBackAfterARestart)
{
    int sem = 0, s1 = 0;
    MailPanes shown{};
    {
        OrganiserWindow window(deps);
        OrganiserPanes* panes = attachPanes(window);
        ASSERT_TRUE(window.open());
        QWidget* s1Bar = showMailPage(window, *panes);
        ASSERT_NE(s1Bar, nullptr);
        QWidget* semBar = panes->splitters().barWidget(31);
        ASSERT_NE(semBar, nullptr);
        // The bar between tree and list stops 100 from the left edge, the one between list
        // and preview 100 from the right edge.
        drag(window, *semBar, 5);
        EXPECT_EQ(barAt(window, *semBar), 100);
        drag(window, *s1Bar, window.width());
        EXPECT_EQ(barAt(window, *s1Bar), window.width() - 100 - s1Bar->width());
        // Within the limits a bar goes where it is put; the list keeps its width when the bar
        // before it moves, so the bar after it moves along.
        drag(window, *s1Bar, 500);
        drag(window, *semBar, 180);
        sem = barAt(window, *semBar);
        s1 = barAt(window, *s1Bar);
        EXPECT_EQ(sem, 180);
        EXPECT_EQ(s1, 580);
        const MailPanes placed = mailPanes(window);
        // The window is made narrower on another page and closed there: the list and the
        // preview give way in proportion, and what is saved is what the page will show.
        showPage(window, QStringLiteral("Zadaci"));
        resizeTo(window, {1000, 700});
        shown = mailPanes(window);
        window.shutDown();
        EXPECT_LT(shown.list, placed.list);
        EXPECT_NEAR(shown.share(), placed.share(), pixelOf(shown));
    }
    const vrt::IniFile ini(vrt::joinPath(m_folder->path(), QStringLiteral("Standard.ini")));
    EXPECT_EQ(ini.getInt(QStringLiteral("Sem"), QStringLiteral("X"), -1), sem);
    EXPECT_EQ(ini.getInt(QStringLiteral("S1"), QStringLiteral("X"), -1), sem + 4 + shown.list);
    EXPECT_EQ(ini.getInt(QStringLiteral("LEmail"), QStringLiteral("W"), -1), shown.list);
    // Started again at that width, the page is as it was left; narrower still, the panes
    // share the loss as they did before.
    for (const int width : {1000, 800}) {
        SCOPED_TRACE(width);
        OrganiserWindow window(deps);
        OrganiserPanes* panes = attachPanes(window);
        ASSERT_TRUE(window.open());
        QWidget* s1Bar = showMailPage(window, *panes, {width, 700});
        ASSERT_NE(s1Bar, nullptr);
        ASSERT_EQ(window.width(), width);
        EXPECT_EQ(barAt(window, *panes->splitters().barWidget(31)), sem);
        const MailPanes now = mailPanes(window);
        if (width == 1000)
            EXPECT_EQ(barAt(window, *s1Bar), sem + 4 + shown.list);
        else
            EXPECT_LT(now.list, shown.list);
        EXPECT_NEAR(now.share(), shown.share(), pixelOf(now));
        window.shutDown();
    }
}

// The address book's and the overview's bars stay where the user put them across a restart,
// as the mail page's do.
TEST_F(SampleWindowTest, AddressBookAndOverviewBarsComeBackAfterARestart)
{
    const struct {
        const char* page;
        int bar;
        int to;
    } cases[] = {{"Adresar", 132, 330}, {"Adresar", 151, 300}, {"ZarUrozuvazura", 9, 360}};
    std::vector<int> placed;
    {
        OrganiserWindow window(deps);
        OrganiserPanes* panes = attachPanes(window);
        ASSERT_TRUE(window.open());
        ASSERT_NE(showMailPage(window, *panes), nullptr);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.bar);
            showPage(window, QLatin1String(c.page));
            ASSERT_TRUE(testsupport::waitFor([&] { return panes->splitters().barWidget(c.bar) != nullptr; }));
            QWidget* s = panes->splitters().barWidget(c.bar);
            ASSERT_TRUE(testsupport::waitFor([&] { return s->isVisible(); }));
            drag(window, *s, c.to);
            placed.push_back(barAt(window, *s));
            EXPECT_NEAR(placed.back(), c.to, 2);
        }
        window.shutDown();
    }
    OrganiserWindow window(deps);
    OrganiserPanes* panes = attachPanes(window);
    ASSERT_TRUE(window.open());
    ASSERT_NE(showMailPage(window, *panes), nullptr);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].bar);
        showPage(window, QLatin1String(cases[i].page));
        ASSERT_TRUE(testsupport::waitFor([&] { return panes->splitters().barWidget(cases[i].bar) != nullptr; }));
        QWidget* s = panes->splitters().barWidget(cases[i].bar);
        ASSERT_TRUE(testsupport::waitFor([&] { return s->isVisible(); }));
        QApplication::processEvents();
        EXPECT_EQ(barAt(window, *s), placed[i]);
    }
    window.shutDown();
}

// A list's view is made with its page; a list the session never showed keeps the columns it
// was saved with, and they are there when its page is first shown.
TEST_F(SampleWindowTest, AListIsMadeWithItsPageAndOneNeverShownKeepsItsSavedColumns)
{
    // One session: opened on the mail page, `use`d, closed.
    const auto session = [this](const std::function<void(OrganiserWindow&, OrganiserPanes&)>& use) {
        OrganiserWindow window(deps);
        OrganiserPanes* panes = attachPanes(window);
        ASSERT_TRUE(window.open());
        showMailPage(window, *panes);
        use(window, *panes);
        window.shutDown();
    };
    const auto stored = [] { return VelmoraDll::readListLayout(QStringLiteral("W_First"), QStringLiteral("?L:Pass")); };
    session([](OrganiserWindow& window, OrganiserPanes& panes) {
        showPage(window, QStringLiteral("Passwords"));
        OrganiserListView* view = panes.madeView(ctl::Pass);
        ASSERT_NE(view, nullptr);
        view->horizontalHeader()->resizeSection(1, 137);
    });
    const QString passwords = stored();
    ASSERT_FALSE(passwords.isEmpty());
    session([](OrganiserWindow&, OrganiserPanes& panes) {
        EXPECT_NE(panes.madeView(ctl::Email), nullptr);
        for (int control : {ctl::Pass, ctl::Kontakti, ctl::ID, ctl::Zadaci})
            EXPECT_EQ(panes.madeView(control), nullptr) << control;
    });
    EXPECT_EQ(stored(), passwords);
    session([](OrganiserWindow& window, OrganiserPanes& panes) {
        showPage(window, QStringLiteral("Passwords"));
        OrganiserListView* view = panes.madeView(ctl::Pass);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->horizontalHeader()->sectionSize(1), 137);
    });
}

namespace {

struct OpenedWindow {
    explicit OpenedWindow(OrganiserDeps deps) : window(std::move(deps))
    {
        panes = attachPanes(window);
        opened = window.open();
        window.resize(1200, 760);
        window.show();
        // The first layout runs with the window's first timer tick.
        QDeadlineTimer deadline(5000);
        while (opened && panes->pump().LayoutState != 2 && !deadline.hasExpired())
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        QApplication::processEvents();
    }
    ~OpenedWindow() { window.shutDown(); }
    QWidget* control(int n) { return window.manager().control(n); }
    // Shows main page `page` (from 0) and, on the finance and contact pages, tab `tab`.
    void show(int page, int tab)
    {
        static_cast<QStackedWidget*>(control(6))->setCurrentIndex(page);
        if (page == 5)
            static_cast<QTabWidget*>(control(ctl::FinanceSheet))->setCurrentIndex(tab);
        if (page == 7)
            static_cast<QTabWidget*>(control(ctl::ContactSheet))->setCurrentIndex(tab);
        QApplication::processEvents();
    }
    // A page is composed when it is first shown: every page once, as a user going through them.
    void showEveryPage()
    {
        for (int page = 0; page < 8; ++page)
            show(page, 0);
        show(0, 0);
    }
    OrganiserWindow window;
    OrganiserPanes* panes = nullptr;
    bool opened = false;
};

// The organiser window opened on sample data, shown at 1200 x 760.
class WindowPagesTest : public SampleWindowTest {
protected:
    void SetUp() override
    {
        SampleWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // With the hosted components, as the program has them.
        controls::registerBuiltInControls();
        deps.controls = &m_controls;
        m_window = std::make_unique<OpenedWindow>(deps);
        ASSERT_TRUE(m_window->opened);
    }
    // The address book with contact 1 chosen: its note field (control 135), or null.
    QPlainTextEdit* noteOfContactOne()
    {
        m_window->show(7, 0);
        ListSet& lists = m_window->panes->lists();
        lists.setContactGroup(std::stol(query("SELECT GRUPAID FROM CON_CONTACTS WHERE ID = 1")[0]));
        if (!lists.list(ctl::Kontakti).selectId(qlonglong(1)))
            return nullptr;
        m_window->panes->pumpEvents();
        return qobject_cast<QPlainTextEdit*>(m_window->control(ctl::ContactNote));
    }
    void TearDown() override
    {
        m_window.reset();
        SampleWindowTest::TearDown();
    }
    RegistryControlFactory m_controls;
    std::unique_ptr<OpenedWindow> m_window;
};

} // namespace

TEST_F(WindowPagesTest, EveryPaneControlGrowsWithTheWindowAsTheResizeTableSays)
{
    OpenedWindow& w = *m_window;
    const std::vector<AnchorRow> table = controlAnchorTable();
    w.showEveryPage();
    for (const AnchorRow& row : table)
        EXPECT_NE(w.control(row.control), nullptr) << "control " << row.control;

    // Wide enough that the mail list has its first width and the preview its share.
    const QSize small(1600, 760), large(1700, 840);
    std::set<int> checked;
    const std::pair<int, int> views[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {5, 1}, {5, 2},
                                         {5, 3}, {6, 0}, {7, 0}, {7, 1}, {7, 2}, {7, 3}};
    for (const auto& [page, tab] : views) {
        w.window.resize(small);
        w.show(page, tab);
        std::map<int, QRect> before;
        for (const AnchorRow& row : table)
            if (QWidget* c = w.control(row.control); c && c->isVisible())
                before[row.control] = rectIn(&w.window, c);
        resizeTo(w.window, large);
        for (AnchorRow row : table) {
            const auto it = before.find(row.control);
            if (it == before.end())
                continue;
            row.remembered = it->second;
            EXPECT_EQ(rectIn(&w.window, w.control(row.control)), applyAnchor(row, small, large))
                << "control " << row.control << " on page " << page << "/" << tab;
            checked.insert(row.control);
        }
    }
    EXPECT_EQ(checked.size(), table.size());
}

// The resizer places the pane controls: after each of two resizes a control stands at its
// design rectangle moved and grown by the size change as far as its edges follow the window.
// Bars dragged in between keep the panes beside them meeting at the bar.
TEST_F(WindowPagesTest, TheResizerPlacesThePanesFromTheirDesignRectangles)
{
    OpenedWindow& w = *m_window;
    const MH::RESIZEWINDOWCLASS& resizer = w.panes->splitters().resizer();
    const QSize design(resizer.ORIGWINW, resizer.ORIGWINH);
    ASSERT_EQ(design, QSize(760, 420));
    // control, then whether its left, top, right and bottom edges follow the window.
    const struct {
        int page, tab, control;
        bool left, top, right, bottom;
    } cases[] = {
        {1, 0, ctl::MailFolderTree, false, false, false, true}, {1, 0, 31, false, false, false, true},
        {1, 0, ctl::Email, false, false, false, true},          {1, 0, 22, false, false, false, true},
        {1, 0, ctl::HeaderPanel, false, false, true, false},    {1, 0, ctl::Preview, false, false, true, true},
        {1, 0, 27, false, true, false, true},                   {0, 0, ctl::Notes, false, false, true, true},
        {0, 0, ctl::OverviewSheet, false, true, true, true},    {0, 0, ctl::Chart, false, true, true, true},
        {3, 0, ctl::DatePicker, true, false, true, true},       {5, 2, ctl::Stavke, false, true, true, true},
        {5, 2, 87, false, true, true, true},                    {5, 3, 89, false, false, false, false},
        {7, 1, ctl::PZadaci, false, true, true, true},          {7, 0, ctl::Kontakti, false, false, true, true},
    };
    // Wide enough that the mail list has its first width and the preview its share.
    for (const QSize size : {QSize(1600, 700), QSize(1700, 820)}) {
        resizeTo(w.window, size);
        const int dx = size.width() - design.width(), dy = size.height() - design.height();
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "control " << c.control << " at " << size.width() << "x" << size.height());
            w.show(c.page, c.tab);
            const MH::ResizeControl* rec = resizer.record(c.control);
            ASSERT_NE(rec, nullptr);
            const QRect d = rec->ref;
            const int x = d.x() + (c.left ? dx : 0), y = d.y() + (c.top ? dy : 0);
            const int right = d.x() + d.width() + (c.right ? dx : 0);
            const int bottom = d.y() + d.height() + (c.bottom ? dy : 0);
            EXPECT_EQ(rectIn(&w.window, w.control(c.control)), QRect(x, y, right - x, bottom - y));
        }
    }

    // The mail page's panes tile the window, before and after a drag, at every size.
    w.show(1, 0);
    QWidget* bar = w.control(22);
    const auto tiles = [&w, bar] {
        const QRect list = rectIn(&w.window, w.control(ctl::Email));
        const QRect at = rectIn(&w.window, bar);
        const QRect preview = rectIn(&w.window, w.control(ctl::Preview));
        const QRect header = rectIn(&w.window, w.control(ctl::HeaderPanel));
        EXPECT_EQ(list.x() + list.width(), at.x());
        EXPECT_EQ(at.x() + at.width(), preview.x());
        EXPECT_EQ(header.x(), preview.x());
        EXPECT_EQ(preview.x() + preview.width(), w.window.width() - 4);
        EXPECT_EQ(header.x() + header.width(), w.window.width() - 4);
    };
    tiles();
    drag(w.window, *bar, 700);
    EXPECT_EQ(barAt(w.window, *bar), 700);
    // Wider, the list keeps its width; narrower, it gives way with the preview.
    for (const QSize size : {QSize(1800, 700), QSize(1000, 800), QSize(1700, 800)}) {
        SCOPED_TRACE(size.width());
        resizeTo(w.window, size);
        if (size.width() >= 1700)
            EXPECT_EQ(barAt(w.window, *bar), 700);
        else
            EXPECT_LT(barAt(w.window, *bar), 700);
        tiles();
    }
    // The bar before the list pushes the list and its bar along, as far as that bar's limit.
    drag(w.window, *w.control(31), w.window.width());
    EXPECT_EQ(barAt(w.window, *bar), w.window.width() - 100 - bar->width());
    EXPECT_GT(w.control(ctl::Email)->width(), 0);
    tiles();
    resizeTo(w.window, {1100, 760});
    tiles();
}

// A list's buttons stay above their own list, at every size: neighbouring rows never meet.
TEST_F(WindowPagesTest, NeighbouringButtonRowsNeverOverlap)
{
    OpenedWindow& w = *m_window;
    const std::pair<int, int> views[] = {{0, 0}, {1, 0}, {2, 0}, {5, 0}, {5, 1}, {5, 2}, {6, 0}, {7, 0}, {7, 1}, {7, 2}, {7, 3}};
    for (const QSize size : {designSize(), QSize(1024, 700), QSize(1300, 840)}) {
        resizeTo(w.window, size);
        for (const auto& [page, tab] : views) {
            SCOPED_TRACE(testing::Message() << "page " << page << "/" << tab << " at " << size.width());
            w.show(page, tab);
            std::vector<std::pair<QString, QRect>> shown;
            for (QPushButton* b : w.window.findChildren<QPushButton*>())
                if (b->isVisible() && b->objectName().startsWith(QLatin1String("Button")))
                    shown.push_back({b->objectName(), rectIn(&w.window, b)});
            for (size_t i = 0; i < shown.size(); ++i)
                for (size_t j = i + 1; j < shown.size(); ++j)
                    EXPECT_FALSE(shown[i].second.intersects(shown[j].second))
                        << shown[i].first.toStdString() << " and " << shown[j].first.toStdString();
            for (const ListButton& b : listButtons())
                if (QWidget* button = w.control(b.button); button && button->isVisible()) {
                    const QRect list = rectIn(&w.window, w.control(b.list)), at = rectIn(&w.window, button);
                    EXPECT_LE(at.x() + at.width(), list.x() + list.width()) << "button " << b.button << " over list " << b.list;
                }
        }
    }
}

// The controls of the finance and contact sheets' tabs lie over their sheet: only the shown
// tab's are visible.
TEST_F(WindowPagesTest, OnlyTheShownTabsControlsAreVisible)
{
    OpenedWindow& w = *m_window;
    const struct {
        int page;
        std::vector<int> tabs; // a control of each tab, the tab's list or field
    } sheets[] = {{5, {ctl::Pr, ctl::UD, ctl::ID, ctl::StateList}},
                  {7, {ctl::ContactNote, ctl::PZadaci, ctl::PUD, ctl::PID}}};
    for (const auto& sheet : sheets)
        for (int shown = 0; shown < int(sheet.tabs.size()); ++shown) {
            w.show(sheet.page, shown);
            for (int tab = 0; tab < int(sheet.tabs.size()); ++tab)
                EXPECT_EQ(w.control(sheet.tabs[size_t(tab)])->isVisible(), tab == shown)
                    << "page " << sheet.page << " tab " << shown << ": control " << sheet.tabs[size_t(tab)];
        }
    // A list's buttons go with it.
    w.show(7, 2);
    EXPECT_TRUE(w.control(ctl::ContactIncomingInsertButton)->isVisible());
    EXPECT_FALSE(w.control(ctl::ContactTaskInsertButton)->isVisible());
}

// The window never becomes smaller than its design size, so the panes' buttons keep their
// captions whole.
TEST_F(WindowPagesTest, TheWindowKeepsItsDesignSizeAsTheSmallest)
{
    OpenedWindow& w = *m_window;
    const MH::RESIZEWINDOWCLASS& resizer = w.panes->splitters().resizer();
    EXPECT_EQ(QSize(resizer.ORIGWINW, resizer.ORIGWINH), designSize());
    for (int page : {0, 2, 6}) {
        w.show(page, 0);
        w.window.resize(500, 300);
        QApplication::processEvents();
        EXPECT_GE(w.window.width(), designSize().width());
        EXPECT_GE(w.window.height(), designSize().height());
        for (const ListButton& b : listButtons()) {
            auto* button = qobject_cast<QPushButton*>(w.control(b.button));
            if (button && button->isVisible()) {
                EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text()))
                    << "button " << b.button << " on page " << page;
            }
        }
    }
}

// The start composes only the page the window opens on; another page is composed when it is
// first shown, its lists in place and its buttons at work.
TEST_F(WindowPagesTest, APageIsComposedWhenFirstShown)
{
    OpenedWindow& w = *m_window;
    const int opened = static_cast<QStackedWidget*>(w.control(6))->currentIndex();
    const int later = opened == 6 ? 2 : 6;
    for (int page = 0; page < 8; ++page)
        EXPECT_EQ(w.panes->pageBuilt(page), page == opened) << page;
    EXPECT_FALSE(w.panes->view(ctl::Pass)->isVisible());

    w.show(later, 0);
    EXPECT_TRUE(w.panes->pageBuilt(later));
    const int insert = later == 6 ? 114 : 38; // the password list's or the task list's
    auto* button = qobject_cast<QPushButton*>(w.control(insert));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(testsupport::waitFor([&] { return button->isVisible(); }));
    EXPECT_TRUE(w.panes->view(later == 6 ? ctl::Pass : ctl::Zadaci)->isVisible());
    standInLog(w.window).take();
    button->click();
    QApplication::processEvents();
    EXPECT_EQ(standInLog(w.window).take().filter(QLatin1String(later == 6 ? "F_PASS_Password" : "F_Zadaci")).size(), 1);
    EXPECT_FALSE(w.panes->pageBuilt(7));
}

// The bars of the overview, the outgoing documents and the address book hold their limits.
TEST_F(WindowPagesTest, EveryBarStaysWithinItsLimits)
{
    OpenedWindow& w = *m_window;
    const std::vector<AnchorRow> table = controlAnchorTable();
    const std::pair<int, std::pair<int, int>> bars[] = {{9, {0, 0}},  {22, {1, 0}}, {31, {1, 0}},  {41, {2, 0}},
                                                        {62, {5, 0}}, {66, {5, 1}}, {86, {5, 2}},  {87, {5, 2}},
                                                        {112, {6, 0}}, {132, {7, 0}}, {151, {7, 1}}};
    for (const auto& [bar, where] : bars) {
        w.show(where.first, where.second);
        QWidget* handle = w.panes->splitters().barWidget(bar);
        ASSERT_NE(handle, nullptr) << bar;
        ASSERT_EQ(handle, w.control(bar));
        const SplitterDef* def = splitterDef(bar);
        const bool along = across(*handle);
        const int extent = along ? w.window.width() : w.window.height();
        const int thickness = along ? handle->width() : handle->height();
        // Wherever the bar stands, the lists and trees on either side reach it: no strip of
        // the pane is left blank beside them. (Below a horizontal bar a sheet's tabs come first.)
        const auto tiles = [&](const char* where) {
            const int at = barAt(w.window, *handle);
            const QRect barRect = rectIn(&w.window, handle);
            int reach = -1, start = INT_MAX;
            for (QAbstractItemView* v : w.window.findChildren<QAbstractItemView*>()) {
                if (!v->isVisible() || qobject_cast<QHeaderView*>(v))
                    continue;
                const QRect r = rectIn(&w.window, v);
                // Only the views beside the bar along its length.
                const bool beside = along ? r.top() < barRect.bottom() && r.bottom() > barRect.top()
                                          : r.left() < barRect.right() && r.right() > barRect.left();
                if (!beside)
                    continue;
                const int end = along ? r.x() + r.width() : r.y() + r.height();
                const int begin = along ? r.x() : r.y();
                if (end <= at)
                    reach = std::max(reach, end);
                else if (begin >= at + thickness)
                    start = std::min(start, begin);
            }
            // A sheet's frame (two pixels) may stand between its list and the bar below it.
            if (reach >= 0) {
                EXPECT_LE(at - reach, along ? 0 : 2) << bar << " " << where;
                EXPECT_GE(at - reach, 0) << bar << " " << where;
            }
            if (along && start != INT_MAX) {
                EXPECT_EQ(start, at + thickness) << bar << " " << where;
            }
        };
        drag(w.window, *handle, 0);
        EXPECT_GE(barAt(w.window, *handle), def->minimum) << bar;
        tiles("at its least");
        drag(w.window, *handle, extent);
        EXPECT_LE(barAt(w.window, *handle), extent - def->maximum - thickness) << bar;
        tiles("at its most");
        // Within the limits the bar goes where it is put.
        const int middle = extent / 2;
        drag(w.window, *handle, middle);
        EXPECT_EQ(barAt(w.window, *handle), middle) << bar;
        tiles("in the middle");
        // A border the user put somewhere stays there when the window grows: the bar moves
        // only as the resize table moves it.
        AnchorRow row = *std::find_if(table.begin(), table.end(), [bar = bar](const AnchorRow& r) { return r.control == bar; });
        row.remembered = rectIn(&w.window, w.control(bar));
        const QSize before = w.window.size();
        resizeTo(w.window, before + QSize(100, 80));
        EXPECT_EQ(rectIn(&w.window, w.control(bar)), applyAnchor(row, before, w.window.size())) << bar;
        resizeTo(w.window, before);
    }
}

// The panes' buttons by control number: each list's insert opens its form, change and
// delete wait for a row.
TEST_F(WindowPagesTest, ListButtonsAskTheirListsForm)
{
    OpenedWindow& w = *m_window;
    struct Case {
        int button;
        const char* call; // the form the stand-in records
    };
    const Case cases[] = {{33, "F_TaskCategorie"}, {38, "F_Zadaci"}, {114, "F_PASS_Password"}, {109, "F_PASS_Kategorija"},
                          {125, "F_Contact"},      {79, "F_ID_Dokumenti"}, {70, "F_UD_Kategorija"}};
    w.showEveryPage();
    for (const Case& c : cases) {
        standInLog(w.window).take();
        auto* button = qobject_cast<QPushButton*>(w.control(c.button));
        ASSERT_NE(button, nullptr) << c.button;
        button->click();
        QApplication::processEvents();
        const QStringList calls = standInLog(w.window).take();
        EXPECT_TRUE(calls.filter(QLatin1String(c.call)).size() == 1) << c.button << ": " << calls.join(' ').toStdString();
    }
    // The ribbon's "Izmjena" and "Brisanje" press buttons that wait for a row.
    w.panes->lists().list(ctl::PZadaci).setRange(qlonglong(kNoRecord));
    ASSERT_TRUE(w.panes->lists().list(ctl::TaskCategory).browse().select(0));
    w.panes->updateButtons();
    EXPECT_FALSE(w.control(138)->isEnabled());
    EXPECT_FALSE(w.control(140)->isEnabled());
    EXPECT_TRUE(w.control(139)->isEnabled());
    EXPECT_TRUE(w.control(34)->isEnabled());
}

// Every page draws its controls (not an empty page). With VELMORA_SCREENSHOT_DIR set, each
// page's picture is written there.
TEST_F(WindowPagesTest, EveryPageIsDrawn)
{
    OpenedWindow& w = *m_window;
    const QString out = qEnvironmentVariable("VELMORA_SCREENSHOT_DIR");
    const std::pair<int, int> views[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {5, 1}, {5, 2}, {5, 3}, {6, 0}, {7, 1}};
    for (const auto& [page, tab] : views) {
        w.show(page, tab);
        const QImage image = w.window.grab().toImage();
        QSet<QRgb> seen;
        for (int y = 0; y < image.height(); y += 3)
            for (int x = 0; x < image.width(); x += 3)
                seen.insert(image.pixel(x, y));
        EXPECT_GT(seen.size(), 8) << page << "/" << tab;
        if (!out.isEmpty())
            image.save(QStringLiteral("%1/organiser-page-%2-%3.png").arg(out).arg(page + 1).arg(tab + 1));
    }
}

// The first layout fills the overview's task panel from the open tasks, and the overview
// chart shows from then on.
TEST_F(WindowPagesTest, TheFirstLayoutFillsTheTaskPanel)
{
    OpenedWindow& w = *m_window;
    w.show(0, 0);
    const TaskPanelModel& panel = w.panes->taskPanel();
    ASSERT_EQ(panel.headers().size(), 1u);
    EXPECT_FALSE(panel.headers()[0].TASKQUEUE.empty());
    EXPECT_FALSE(w.control(13)->isHidden());
    EXPECT_FALSE(standInLog(w.window).calls().contains(QStringLiteral("FillTaskPanel")));
}

// The ribbon's outgoing-documents view shows the selected category's documents: reading the
// categories again moves their selection, and the documents follow it.
TEST_F(WindowPagesTest, TheOutgoingDocumentsFollowTheirCategory)
{
    OpenedWindow& w = *m_window;
    w.window.dispatcher().setCommand(6004);
    w.window.dispatcher().dispatch();
    QApplication::processEvents();
    ListSet& lists = w.panes->lists();
    OrganiserList& categories = lists.list(ctl::IDK);
    OrganiserList& documents = lists.list(ctl::ID);
    ASSERT_GE(categories.selected(), 0);
    ASSERT_GT(documents.rowCount(), 0);
    for (int r = 0; r < documents.rowCount(); ++r)
        EXPECT_EQ(documents.cell("ID:KATEGORIJAID", r), categories.cell("IDK:ID")) << r;
}

// A page first shown while the window is small gets its panes' sizes once the window grows:
// the panes that keep their width are not left squashed.
TEST_F(SampleWindowTest, APageFirstShownSmallGetsItsPaneSizesWhenTheWindowGrows)
{
    OrganiserWindow window(deps);
    OrganiserPanes* panes = attachPanes(window);
    ASSERT_TRUE(window.open());
    ASSERT_NE(showMailPage(window, *panes, {300, 200}), nullptr);
    resizeTo(window, {1700, 760});
    EXPECT_EQ(window.manager().control(ctl::MailFolderTree)->width(), 220);
    EXPECT_EQ(window.manager().control(ctl::Email)->width(), 640);
    const QRect preview = rectIn(&window, window.manager().control(ctl::Preview));
    EXPECT_EQ(preview.right(), 1700 - 4 - 1);
    window.shutDown();
}

// The mail list and the preview share a window too narrow for the list's first width as
// their design rectangles do (292 and 302 wide); a list the user placed keeps its width
// while the window grows, and gives way with the preview, in proportion, while it narrows.
TEST_F(SampleWindowTest, TheMailListAndThePreviewShareANarrowerWindow)
{
    const double designShare = 292.0 / (292 + 302);
    for (const int width : {800, 1024, 1200}) {
        SCOPED_TRACE(width);
        OrganiserWindow window(deps);
        OrganiserPanes* panes = attachPanes(window);
        ASSERT_TRUE(window.open());
        ASSERT_NE(showMailPage(window, *panes, {width, 700}), nullptr);
        ASSERT_EQ(window.width(), width);
        const MailPanes first = mailPanes(window);
        EXPECT_NEAR(first.share(), designShare, pixelOf(first));
        window.shutDown();
        // Each width is a first start: nothing of the last one's layout is kept.
        vrt::IniFile ini(vrt::joinPath(m_folder->path(), QStringLiteral("Standard.ini")));
        for (const SavedPane& pane : savedPanes())
            for (const char* key : {"X", "Y", "W"})
                ASSERT_TRUE(ini.remove(QLatin1String(pane.section), QLatin1String(key)));
    }

    OrganiserWindow window(deps);
    OrganiserPanes* panes = attachPanes(window);
    ASSERT_TRUE(window.open());
    QWidget* bar = showMailPage(window, *panes, {1400, 700});
    ASSERT_NE(bar, nullptr);
    drag(window, *bar, 900);
    const MailPanes placed = mailPanes(window);
    resizeTo(window, {1000, 700});
    const MailPanes narrower = mailPanes(window);
    EXPECT_LT(narrower.list, placed.list);
    EXPECT_NEAR(narrower.share(), placed.share(), pixelOf(narrower));
    resizeTo(window, {1400, 700});
    EXPECT_EQ(barAt(window, *bar), 900);
    resizeTo(window, {1600, 700});
    EXPECT_EQ(barAt(window, *bar), 900);
    EXPECT_EQ(mailPanes(window).preview, placed.preview + 200);
    window.shutDown();
}

// Saved places and sizes no window ever had (a settings file edited or damaged), or that
// this window has no room for (a smaller screen than the last one), are bounded by the room
// the window has: the folder tree, the mail list and the preview all show, also once the
// window is made smaller, and what is saved at the close is what the page showed: started
// again, the page shows the same.
TEST_F(SampleWindowTest, AbsurdSavedPanePlacesLeaveTheMailListShown)
{
    const struct {
        const char* what;
        std::vector<std::tuple<const char*, const char*, const char*>> saved;
        QSize size = {1200, 700};
        QSize then = {}; // the window made smaller after the start
    } cases[] = {
        {"the preview's place far off", {{"Mht", "X", "99999"}, {"Mht", "W", "600"}}},
        {"the preview's width far off", {{"Mht", "X", "700"}, {"Mht", "W", "99999"}}},
        {"the list's bar far off", {{"S1", "X", "99999"}}},
        {"the tree's bar far off", {{"Sem", "X", "99999"}}},
        {"the list's bar before the list", {{"LEmail", "X", "600"}, {"S1", "X", "300"}, {"Mht", "X", "900"}, {"Mht", "W", "200"}}},
        {"every value far off", {{"Sem", "X", "2000000000"}, {"LEmail", "X", "2000000000"}, {"LEmail", "W", "2000000000"},
                                 {"S1", "X", "2000000000"}, {"Mht", "X", "2000000000"}, {"Mht", "W", "2000000000"}}},
        {"the tree's bar beyond the window", {{"Sem", "X", "5000"}}},
        {"the list's bar beyond the window", {{"S1", "X", "5000"}}},
        {"the tree's bar at the window's edge", {{"Sem", "X", "1150"}}},
        {"a layout saved on a larger screen", {{"Sem", "X", "1500"}, {"LEmail", "X", "1504"}, {"LEmail", "W", "600"},
                                               {"S1", "X", "2104"}, {"Mht", "X", "2108"}, {"Mht", "W", "450"}}},
        {"a layout saved on a larger screen, in the smallest window",
         {{"Sem", "X", "1500"}, {"LEmail", "X", "1504"}, {"LEmail", "W", "600"}, {"S1", "X", "2104"}, {"Mht", "X", "2108"}, {"Mht", "W", "450"}},
         {760, 420}},
        {"the tree's bar beyond the window made smaller", {{"Sem", "X", "5000"}}, {1200, 700}, {800, 600}},
        {"a wide tree in the window made smaller", {{"Sem", "X", "900"}, {"LEmail", "X", "904"}, {"LEmail", "W", "150"},
                                                    {"S1", "X", "1054"}, {"Mht", "X", "1058"}, {"Mht", "W", "138"}},
         {1200, 700}, {800, 600}},
    };
    const QString iniPath = vrt::joinPath(m_folder->path(), QStringLiteral("Standard.ini"));
    const int usable = 64;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            vrt::IniFile ini(iniPath);
            for (const SavedPane& pane : savedPanes())
                for (const char* key : {"X", "Y", "W"})
                    ASSERT_TRUE(ini.remove(QLatin1String(pane.section), QLatin1String(key)));
            for (const auto& [section, key, value] : c.saved)
                ASSERT_TRUE(ini.put(QLatin1String(section), QLatin1String(key), QLatin1String(value)));
        }
        const QSize size = c.then.isValid() ? c.then : c.size;
        // Each pane at least as wide as it needs to show its content, and wide enough to be
        // read, within the window.
        const auto panesShown = [&](OrganiserWindow& window) {
            for (const int control : {ctl::MailFolderTree, ctl::Email, ctl::Preview}) {
                const QWidget* pane = window.manager().control(control);
                EXPECT_GE(pane->width(), std::max(usable, pane->minimumSizeHint().width())) << control;
                EXPECT_LE(rectIn(&window, pane).right(), window.width() - 1) << control;
            }
        };
        MailPanes shown{};
        int tree = 0;
        {
            OrganiserWindow window(deps);
            OrganiserPanes* panes = attachPanes(window);
            ASSERT_TRUE(window.open());
            ASSERT_NE(showMailPage(window, *panes, c.size), nullptr);
            panesShown(window);
            if (c.then.isValid()) {
                resizeTo(window, c.then);
                panesShown(window);
            }
            shown = mailPanes(window);
            tree = window.manager().control(ctl::MailFolderTree)->width();
            window.shutDown();
        }
        {
            const vrt::IniFile ini(iniPath);
            for (const SavedPane& pane : savedPanes()) {
                const QString section = QLatin1String(pane.section);
                EXPECT_LE(ini.getInt(section, QStringLiteral("X"), 0) + ini.getInt(section, QStringLiteral("W"), 0),
                          size.width())
                    << pane.section;
            }
            EXPECT_EQ(ini.getInt(QStringLiteral("LEmail"), QStringLiteral("W"), 0), shown.list);
        }
        OrganiserWindow window(deps);
        OrganiserPanes* panes = attachPanes(window);
        ASSERT_TRUE(window.open());
        ASSERT_NE(showMailPage(window, *panes, size), nullptr);
        panesShown(window);
        EXPECT_EQ(window.manager().control(ctl::MailFolderTree)->width(), tree);
        EXPECT_EQ(mailPanes(window).list, shown.list);
        EXPECT_EQ(mailPanes(window).preview, shown.preview);
        window.shutDown();
    }
}

// The overview's and the address book's saved pane sizes, larger than the window has room
// for, are bounded as the mail page's places are: every list on the page shows, also once
// the window is made smaller, and the size saved at the close starts the same page again.
TEST_F(SampleWindowTest, SavedPaneSizesBeyondTheWindowLeaveEveryListShown)
{
    const struct {
        const char* section;
        const char* key;
        const char* page;
        int bar;
        std::vector<int> panes;
    } cases[] = {
        {"PregledPanel", "W", "ZarUrozuvazura", 9, {8, ctl::Notes, ctl::OverviewSheet}},
        {"KontaktiGrupe", "W", "Adresar", 132, {119, ctl::Kontakti, 133}},
        {"KontaktiSheet", "H", "Adresar", 151, {ctl::Kontakti, 133}},
    };
    const QString iniPath = vrt::joinPath(m_folder->path(), QStringLiteral("Standard.ini"));
    const int usable = 64;
    const QSize smaller(900, 560);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.section);
        {
            vrt::IniFile ini(iniPath);
            for (const SplitterPane& pane : splitterPanes())
                for (const char* key : {"W", "H"})
                    ASSERT_TRUE(ini.remove(QLatin1String(pane.section), QLatin1String(key)));
            ASSERT_TRUE(ini.put(QLatin1String(c.section), QLatin1String(c.key), QStringLiteral("5000")));
        }
        const auto shownAt = [&](OrganiserWindow& window, OrganiserPanes& panes, QSize size) {
            if (!showMailPage(window, panes, size))
                return std::vector<QRect>{};
            showPage(window, QLatin1String(c.page));
            testsupport::waitFor([&] { return panes.splitters().barWidget(c.bar) && panes.splitters().barWidget(c.bar)->isVisible(); });
            QApplication::processEvents();
            std::vector<QRect> out;
            for (const int control : c.panes)
                out.push_back(rectIn(&window, window.manager().control(control)));
            return out;
        };
        const auto inside = [&](const std::vector<QRect>& panes, QSize size) {
            ASSERT_EQ(panes.size(), c.panes.size());
            for (size_t i = 0; i < panes.size(); ++i) {
                EXPECT_GE(panes[i].width(), usable) << c.panes[i];
                EXPECT_GE(panes[i].height(), usable) << c.panes[i];
                EXPECT_TRUE(QRect(QPoint(), size).contains(panes[i])) << c.panes[i];
            }
        };
        std::vector<QRect> shown;
        {
            OrganiserWindow window(deps);
            OrganiserPanes* panes = attachPanes(window);
            ASSERT_TRUE(window.open());
            inside(shownAt(window, *panes, {1200, 700}), {1200, 700});
            resizeTo(window, smaller);
            QApplication::processEvents();
            for (const int control : c.panes)
                shown.push_back(rectIn(&window, window.manager().control(control)));
            inside(shown, smaller);
            window.shutDown();
        }
        EXPECT_LE(vrt::IniFile(iniPath).getInt(QLatin1String(c.section), QLatin1String(c.key), 0),
                  *c.key == 'W' ? smaller.width() : smaller.height());
        OrganiserWindow window(deps);
        OrganiserPanes* panes = attachPanes(window);
        ASSERT_TRUE(window.open());
        EXPECT_EQ(shownAt(window, *panes, smaller), shown);
        window.shutDown();
    }
}

// The contact's note (control 135) shows the selected contact's text and is written back to
// that contact when the user leaves it, before another contact can be selected.
TEST_F(WindowPagesTest, TheContactNoteIsShownAndSavedForItsContact)
{
    OpenedWindow& w = *m_window;
    query("UPDATE CON_CONTACTS SET NAPOMENA = 'Stari tekst' WHERE ID = 1");
    QPlainTextEdit* note = noteOfContactOne();
    ASSERT_NE(note, nullptr);
    ListSet& lists = w.panes->lists();
    EXPECT_EQ(note->toPlainText(), QStringLiteral("Stari tekst"));

    note->selectAll(); // as the user types over it
    note->insertPlainText(QStringLiteral("Nazvati u ponedjeljak"));
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(note, &out);
    EXPECT_EQ(query("SELECT NAPOMENA FROM CON_CONTACTS WHERE ID = 1")[0], "Nazvati u ponedjeljak");

    // With no contact (the task categories clear it with 99999999) there is nothing to write to.
    lists.SelectedContactID = 99999999;
    w.panes->pumpEvents();
    EXPECT_FALSE(note->isEnabled());
    EXPECT_TRUE(note->toPlainText().isEmpty());
}

// A note left on a contact another program deleted meanwhile: one sentence, nothing stored,
// and the contact list, read again, no longer offers the contact.
TEST_F(WindowPagesTest, TheNoteOfAContactDeletedMeanwhileIsToldAndTheContactLeavesTheList)
{
    OrganiserList& contacts = m_window->panes->lists().list(ctl::Kontakti);
    QPlainTextEdit* note = noteOfContactOne();
    ASSERT_NE(note, nullptr);
    note->selectAll();
    note->insertPlainText(QStringLiteral("Nazvati ČĆĐŠŽ čćđšž"));
    ASSERT_EQ(otherProgramRuns("DELETE FROM CON_CONTACTS WHERE ID = 1"), "");
    testsupport::presenter().clear();
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(note, &out);
    const auto told = testsupport::presenter().calls(QStringLiteral("message"));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].text, QStringLiteral("Drugi program ili korisnik je u međuvremenu obrisao ovaj zapis, pa promjena nije spremljena."));
    EXPECT_TRUE(testsupport::presenter().calls(QStringLiteral("stop")).empty());
    EXPECT_TRUE(query("SELECT ID FROM CON_CONTACTS WHERE ID = 1").empty()) << "nothing stored";
    for (int r = 0; r < contacts.rowCount(); ++r)
        EXPECT_NE(contacts.cell(QStringLiteral("CON:ID"), r), QStringLiteral("1")) << "row " << r;
}

// A note typed while another program changes the contact's note: leaving it says so once,
// the other program's note stands and the field shows it; the next note typed is stored.
TEST_F(WindowPagesTest, TheNoteOfAContactChangedMeanwhileIsNotWrittenOverIt)
{
    QPlainTextEdit* note = noteOfContactOne();
    ASSERT_NE(note, nullptr);
    const auto leave = [note] {
        QFocusEvent out(QEvent::FocusOut);
        QCoreApplication::sendEvent(note, &out);
    };
    note->selectAll();
    note->insertPlainText(QStringLiteral("Upisano u prozoru"));
    ASSERT_EQ(otherProgramRuns("UPDATE CON_CONTACTS SET NAPOMENA = 'vanjska napomena Čć' WHERE ID = 1"), "");
    testsupport::presenter().clear();
    leave();
    const auto told = testsupport::presenter().calls(QStringLiteral("message"));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].text, vrt::recordChangedText());
    EXPECT_EQ(query("SELECT NAPOMENA FROM CON_CONTACTS WHERE ID = 1")[0], "vanjska napomena Čć");
    EXPECT_EQ(note->toPlainText(), QStringLiteral("vanjska napomena Čć"));

    // Typed again over the note as it now stands: stored, and again, without a word.
    for (const QString& text : {QStringLiteral("Nazvati ČĆĐŠŽ"), QStringLiteral("Nazvati opet")}) {
        testsupport::presenter().clear();
        note->selectAll();
        note->insertPlainText(text);
        leave();
        EXPECT_TRUE(testsupport::presenter().calls(QStringLiteral("message")).empty());
        EXPECT_EQ(QString::fromStdString(query("SELECT NAPOMENA FROM CON_CONTACTS WHERE ID = 1")[0]), text);
    }
}

// The program's own save of the contact shown (its form, here through the same data layer)
// is no change made meanwhile: a note typed after it is stored without a word.
TEST_F(WindowPagesTest, TheNoteAfterTheProgramsOwnSaveOfItsContactIsStored)
{
    QPlainTextEdit* note = noteOfContactOne();
    ASSERT_NE(note, nullptr);
    vrt::FileManager& f = Access(Tbl::CON_Contacts);
    f.clearBuffer();
    CON().ID = 1;
    ASSERT_EQ(f.TryFetch(CON.IDKey), 0);
    CON().EMAIL = "nova@primjer.hr";
    CON().NAPOMENA = "Iz obrasca Đž";
    ASSERT_EQ(f.TryUpdate(), 0) << f.ErrorText().toStdString();
    m_window->panes->pumpEvents();
    EXPECT_EQ(note->toPlainText(), QStringLiteral("Iz obrasca Đž"));
    testsupport::presenter().clear();
    note->selectAll();
    note->insertPlainText(QStringLiteral("Nazvati ŠĆ"));
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(note, &out);
    EXPECT_TRUE(testsupport::presenter().calls(QStringLiteral("message")).empty());
    EXPECT_EQ(query("SELECT NAPOMENA || '|' || EMAIL FROM CON_CONTACTS WHERE ID = 1")[0], "Nazvati ŠĆ|nova@primjer.hr");
}

// Every icon the lists name is drawn, and the window's lists show them in their rows.
TEST_F(WindowPagesTest, ListsShowTheirIcons)
{
    OpenedWindow& w = *m_window;
    for (const ListDef& def : organiserLists())
        for (const QString& name : iconsOf(def))
            EXPECT_FALSE(controls::imageIcon({}, name).isNull()) << name.toStdString();
    for (int control : {ctl::Zadaci, ctl::Notes}) {
        OrganiserListView* view = w.panes->view(control);
        ASSERT_NE(view, nullptr);
        // A list made now reads its rows at the next turn of the event loop.
        ASSERT_TRUE(testsupport::waitFor([view] { return view->model()->rowCount() > 0; }));
        bool shown = false;
        for (int c = 0; c < view->model()->columnCount(); ++c)
            shown = shown || !view->model()->index(0, c).data(Qt::DecorationRole).value<QIcon>().isNull();
        EXPECT_TRUE(shown) << control;
    }
}

// The overview's task panel first shows its heading whole; the user may narrow it down to its
// bar's limit, the heading then cut (with an ellipsis where there is room for one), and it
// keeps that width after a restart.
TEST_F(SampleWindowTest, TheTaskPanelNarrowsBelowItsHeadingAndStaysSo)
{
    const auto heading = [](TaskPanelWidget& panel) -> std::optional<std::pair<QString, QString>> {
        panel.refresh();
        for (const ptp::TaskPanelLayout::Row& row : panel.layout().rows)
            if (row.task == 0)
                if (const ptp::HEADERQ* h = panel.panel().header(row.header); h && !h->TITLE.isEmpty())
                    return std::pair{h->TITLE, panel.shownTitle(*h, row.rect)};
        return std::nullopt;
    };
    const auto overview = [&](OrganiserWindow& window, OrganiserPanes& panes) -> std::pair<QWidget*, TaskPanelWidget*> {
        if (!showMailPage(window, panes))
            return {};
        showPage(window, QStringLiteral("ZarUrozuvazura"));
        testsupport::waitFor([&] { return panes.splitters().barWidget(9) && panes.splitters().barWidget(9)->isVisible(); });
        auto* panel = window.findChild<TaskPanelWidget*>();
        testsupport::waitFor([&] { return panel && heading(*panel).has_value(); });
        return {panes.splitters().barWidget(9), panel};
    };
    const int least = splitterDef(9)->minimum;
    {
        OrganiserWindow window(deps);
        OrganiserPanes* panes = attachPanes(window);
        ASSERT_TRUE(window.open());
        const auto [bar, panel] = overview(window, *panes);
        ASSERT_TRUE(bar && panel);
        EXPECT_TRUE(testsupport::waitFor([&, panel = panel] {
            const auto shown = heading(*panel);
            return shown && shown->first == shown->second;
        })) << "the heading is whole at first";
        drag(window, *bar, 0);
        QApplication::processEvents();
        EXPECT_EQ(barAt(window, *bar), least);
        EXPECT_NE(heading(*panel)->second, heading(*panel)->first);
        drag(window, *bar, least + 60);
        QApplication::processEvents();
        EXPECT_EQ(barAt(window, *bar), least + 60);
        const auto shown = heading(*panel);
        ASSERT_TRUE(shown);
        EXPECT_NE(shown->second, shown->first);
        EXPECT_TRUE(shown->second.endsWith(QChar(0x2026))) << shown->second.toStdString();
        window.shutDown();
    }
    OrganiserWindow window(deps);
    OrganiserPanes* panes = attachPanes(window);
    ASSERT_TRUE(window.open());
    const auto [bar, panel] = overview(window, *panes);
    ASSERT_TRUE(bar && panel);
    QApplication::processEvents();
    EXPECT_EQ(barAt(window, *bar), least + 60);
    window.shutDown();
}
