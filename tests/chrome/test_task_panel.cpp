// The task panel: its model's operations, the one layout pass, clicks and scrolling, and a
// few pixels of the widget.
#include <gtest/gtest.h>

#include <QSplitter>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QHelpEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <QTemporaryDir>
#include <QTest>
#include <set>

#include "chrome/GdiClass.h"
#include "chrome/TaskPanel.h"
#include "chrome/TaskPanelView.h"
#include "tests/support/WindowPartsFakes.h"
#include "runtime/Dialogs.h"
#include "tests/support/TestSupport.h"

using namespace ptp;

namespace {

// Records the clicks instead of showing the reminder.
class RecordingPanel : public POTASKPANELCLASS {
public:
    std::vector<std::tuple<long, long, long, long>> calls;
    int EXECUTEACTION(long h, long t, long button, long value) override
    {
        calls.emplace_back(h, t, button, value);
        return 0;
    }
};

// A title takes one line of 15 pixels, three when it is long and may wrap.
int measure(const QString& title, bool, int, bool wrap)
{
    return title.size() > 20 && wrap ? 45 : 15;
}

} // namespace

TEST(TaskPanelModel, BuildingAndSettings)
{
    POTASKPANELCLASS panel;
    EXPECT_EQ(panel.FONTNAME, "Tahoma");
    EXPECT_EQ(std::tuple(panel.NTOPMARGIN, panel.NLEFTMARGIN, panel.NRIGHTMARGIN, panel.NBOTTOMMARGIN),
              std::tuple(20, 10, 10, 20));
    EXPECT_EQ(panel.COLORSCHEMA.PANEL.GRADIENTTO, 0xD67563);
    EXPECT_EQ(panel.COLORSCHEMA.TASKS.DISABLED, 0xBC3139);

    const long h = panel.ADDHEADER("Zadaci   ", 0);
    const HEADERQ* header = panel.header(h);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->TITLE, "Zadaci");
    EXPECT_TRUE(header->ISEXPANDED && header->WORDWRAP && header->ISVISIBLE);
    EXPECT_FALSE(header->ISBOXED || header->ISALWAYSEXPANDED);
    EXPECT_EQ(header->ICONSIZES, 24);

    const long t = panel.ADDTASK(h, "Novi", 12, true, "~printer.ico");
    EXPECT_EQ(panel.GETTASKICON(h, t), "printer.ico");
    panel.SETTASKICON(h, t, "~printer.ico");
    EXPECT_EQ(panel.GETTASKICON(h, t), "~printer.ico");
    EXPECT_EQ(panel.mimicTask(12), panel.task(h, t));
    EXPECT_EQ(panel.ADDTASK(4242, "Nigdje", 0), 0) << "a task for a header that is not there is refused";
    EXPECT_EQ(panel.ADDTASK(h, QString(300, 'x'), 0), panel.NCURRTASK);
    EXPECT_EQ(panel.GETTASKTITLE(h, panel.NCURRTASK).size(), 254);

    // A task added to an earlier header leaves the header added last current: the short
    // ADDTASK adds to it.
    {
        POTASKPANELCLASS two;
        const long first = two.ADDHEADER("Prvi", 0), last = two.ADDHEADER("Zadnji", 0);
        two.ADDTASK(first, "U prvom", 0);
        EXPECT_EQ(two.NCURRHEADER, last);
        const long shortOne = two.ADDTASK("Kratki", 0, false, {}, false, {});
        EXPECT_NE(two.task(last, shortOne), nullptr);
        EXPECT_EQ(two.task(first, shortOne), nullptr);
    }

    // The id-less setters act on the task added last, or on the one looked up by id since.
    const long second = panel.ADDTASK(h, "Drugi", 0);
    panel.SETTASKFONTWEIGHT(true);
    EXPECT_EQ(panel.GETTASKTITLE(h, t), "Novi");
    panel.SETDISABLED(true);
    EXPECT_TRUE(panel.peekTask(h, second)->ISBOLD && panel.peekTask(h, t)->ISDISABLED);
    EXPECT_FALSE(panel.peekTask(h, t)->ISBOLD || panel.peekTask(h, second)->ISDISABLED);

    panel.SETCOLORGRP(4, 0xFFFFFF, 0, 0, 0xBC3139, 0);
    EXPECT_EQ(panel.COLORSCHEMA.TASKS.DISABLED, 0xBC3139);
    panel.SETCOLORGRP(1, 0x8000000C, 0x8000000C, 0x8000000F, 0, 0);
    EXPECT_EQ(panel.COLORSCHEMA.PANEL.BACKGROUND, pxp::sysColor(12));
    EXPECT_EQ(panel.COLORSCHEMA.PANEL.GRADIENTTO, pxp::sysColor(15));
    panel.SETCOLORGRP(9, 1, 1, 1, 1, 1); // no such group

    panel.SETMARGINS(10, 20);
    EXPECT_EQ(std::tuple(panel.NLEFTMARGIN, panel.NTOPMARGIN, panel.NRIGHTMARGIN, panel.NBOTTOMMARGIN),
              std::tuple(10, 20, 10, 20));
    panel.SETMARGINS(1, 2, 3, 4);
    EXPECT_EQ(panel.NBOTTOMMARGIN, 4);
    panel.SETTOOLTIPMODE(5);
    EXPECT_EQ(panel.GETTOOLTIPMODE(), 0);
    panel.SETTOOLTIPMODE(2);
    EXPECT_EQ(panel.GETTOOLTIPMODE(), 2);

    // Unknown ids: setters change nothing, getters give nothing.
    panel.SETTASKUSERDATA(h, 99, 5);
    EXPECT_EQ(panel.GETTASKUSERDATA(h, 99), 0u);
    EXPECT_FALSE(panel.GETVISIBLE(h, 99));
    EXPECT_FALSE(panel.GETEXPANDED(99));
    EXPECT_TRUE(panel.GETTASKINFO(99, 0).TITLE.isEmpty());
    EXPECT_EQ(panel.GETTASKINFO(h, t).LEFTACTIONFEQ, 12);
    EXPECT_EQ(panel.GETTASKINFO(h, 0).TITLE, "Zadaci");

    panel.DELETEHEADER(h);
    EXPECT_TRUE(panel.headers().empty());
    EXPECT_EQ(panel.mimicTask(12), nullptr);
}

// A task found by its id becomes the current one: the id-less setters that follow change it,
// not the task added last; painting the panel moves nothing.
TEST(TaskPanelModel, ATaskFoundByItsIdBecomesCurrent)
{
    POTASKPANELCLASS panel;
    const long h = panel.ADDHEADER("Pošta", 0), other = panel.ADDHEADER("Kontakti", 0);
    const long first = panel.ADDTASK(h, "Prvi", 1);
    const long second = panel.ADDTASK(h, "Drugi", 2);
    const long elsewhere = panel.ADDTASK(other, "Treći", 3);
    panel.SETTASKTITLE(h, first, "Prvi zadatak");
    panel.SETDISABLED(true);
    panel.SETTASKFONTWEIGHT(true);
    EXPECT_TRUE(panel.GETDISABLED(h, first));
    EXPECT_FALSE(panel.GETDISABLED(h, second));
    EXPECT_FALSE(panel.GETDISABLED(other, elsewhere));
    EXPECT_FALSE(panel.GETTASKINFO(h, second).ISBOLD);

    // A getter is a look-up by id too.
    EXPECT_EQ(panel.GETTASKTITLE(other, elsewhere), "Treći");
    panel.SETJUSTIFICATION(2);
    EXPECT_EQ(panel.GETTASKINFO(other, elsewhere).JUSTIFICATION, 2);
    EXPECT_EQ(panel.GETTASKINFO(h, first).JUSTIFICATION, 0);

    // An unknown id leaves the current task where it was.
    EXPECT_EQ(panel.GETTASKTITLE(h, 12345), QString());
    EXPECT_EQ(panel.NCURRTASK, first); // GETTASKINFO(h, first) above
    EXPECT_EQ(panel.peekTask(h, second)->ID, second);
    EXPECT_EQ(panel.NCURRTASK, first);
}

TEST(TaskPanelModel, ContractAllAndIds)
{
    // A generator that repeats itself: ids stay unique in their list.
    struct Repeating : POTASKPANELCLASS {
        std::vector<long> draws = {7, 7, 9, 7, 3, 7, 9, 3, 5};
        size_t next = 0;
        long idRng() override { return draws[next++ % draws.size()]; }
    } panel;
    const long a = panel.ADDHEADER("a", 0), b = panel.ADDHEADER("b", 0), c = panel.ADDHEADER("c", 0),
               d = panel.ADDHEADER("d", 1);
    EXPECT_EQ(std::set<long>({a, b, c, d}).size(), 4u);
    panel.SETALWAYSEXPANDED(c, true);
    panel.SETHEADERBOXED(d, true);
    panel.CONTRACTALL(a);
    EXPECT_TRUE(panel.GETEXPANDED(a));
    EXPECT_FALSE(panel.GETEXPANDED(b));
    EXPECT_TRUE(panel.GETEXPANDED(c) && panel.GETEXPANDED(d));
    panel.EXPANDALL();
    EXPECT_TRUE(panel.GETEXPANDED(b));

    panel.SETACTIVEWIZARDTASK(a, panel.ADDTASK(a, "1", 0));
    const long second = panel.ADDTASK(a, "2", 0);
    panel.SETACTIVEWIZARDTASK(a, second);
    EXPECT_FALSE(panel.headers()[0].TASKQUEUE[0].ISBOLD);
    EXPECT_TRUE(panel.task(a, second)->ISBOLD);

    // Tasks' ids stay unique in their header across removals, whether a task is removed
    // through the panel or taken out of its queue by the program; an id freed is free again.
    std::set<long> ids;
    for (const char* t : {"3", "4", "5"})
        ids.insert(panel.ADDTASK(b, t, 0));
    EXPECT_EQ(ids.size(), 3u);
    const long freed = *ids.begin();
    panel.DELETETASK(b, freed);
    auto& queue = panel.headers()[1].TASKQUEUE;
    const long taken = queue.back().ID;
    queue.pop_back();
    std::set<long> now;
    for (const TASKQ& t : queue)
        now.insert(t.ID);
    for (const char* t : {"6", "7"})
        EXPECT_TRUE(now.insert(panel.ADDTASK(b, t, 0)).second);
    EXPECT_TRUE(now.count(freed) || now.count(taken)) << "an id freed is drawn again";
}

TEST(TaskPanelLayout, BandsRowsAndGaps)
{
    POTASKPANELCLASS panel;
    const long h = panel.ADDHEADER("Danas", 0);
    for (const char* title : {"a", "b", "c"})
        panel.ADDTASK(h, title, 0);
    const long next = panel.ADDHEADER("Sutra", 0);
    TaskPanelLayout out = layoutPanel(panel, 300, measure);
    const int top = panel.NTOPMARGIN;
    EXPECT_EQ(panel.header(h)->MOUSERECT.rect(), QRect(10, top, 280, 25));
    const auto& tasks = panel.header(h)->TASKQUEUE;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(tasks[size_t(i)].MOUSERECT.rect(), QRect(10, top + 30 + 25 * i, 280, 25)) << i;
    const int lastBottom = top + 30 + 75;
    ASSERT_EQ(out.blocks.size(), 1u);
    EXPECT_EQ(out.blocks[0].bottom - 1, lastBottom + 4) << "the frame ends 4 below the last row";
    EXPECT_EQ(panel.header(next)->MOUSERECT.TOP, lastBottom + panel.NBOTTOMMARGIN + 5);

    // Collapsed, or expanded without visible tasks: the same height.
    const int collapsed = 30 - 10 + panel.NBOTTOMMARGIN + 5;
    EXPECT_EQ(out.height - panel.header(next)->MOUSERECT.TOP, collapsed);
    panel.SETEXPANDED(h, false);
    out = layoutPanel(panel, 300, measure);
    EXPECT_EQ(panel.header(next)->MOUSERECT.TOP - top, collapsed);
    panel.SETEXPANDED(h, true);
    for (const TASKQ& t : tasks)
        panel.SETVISIBLE(h, t.ID, false);
    out = layoutPanel(panel, 300, measure);
    EXPECT_EQ(panel.header(next)->MOUSERECT.TOP - top, collapsed);

    // A long title wraps to its measured height + 6 when both switches allow it.
    panel.SETVISIBLE(h, tasks[0].ID, true);
    panel.SETTASKTITLE(h, tasks[0].ID, "a title far too long for one line");
    out = layoutPanel(panel, 300, measure);
    EXPECT_EQ(tasks[0].MOUSERECT.rect().height(), 51);
    panel.SETHEADERWORDWRAP(h, false);
    out = layoutPanel(panel, 300, measure);
    EXPECT_EQ(tasks[0].MOUSERECT.rect().height(), 25);
}

// Tasks below the part measured are one line each until measured; above it, the layout is
// the full one.
TEST(TaskPanelLayout, TasksBelowTheMeasuredPartAreOneLineUntilMeasured)
{
    POTASKPANELCLASS panel;
    const long h = panel.ADDHEADER("Zadaci", 0);
    for (int i = 0; i < 30; ++i)
        panel.ADDTASK(h, "a title far too long for one line", 0);
    const TaskPanelLayout full = layoutPanel(panel, 300, measure);
    EXPECT_FALSE(full.estimated);
    const int until = panel.header(h)->TASKQUEUE[5].MOUSERECT.TOP;
    const TaskPanelLayout part = layoutPanel(panel, 300, measure, until);
    EXPECT_TRUE(part.estimated);
    ASSERT_EQ(part.rows.size(), full.rows.size());
    for (size_t r = 0; r <= 5; ++r) // the band, then tasks 0 to 4
        EXPECT_EQ(part.rows[r].rect, full.rows[r].rect) << r;
    for (size_t r = 6; r < part.rows.size(); ++r)
        EXPECT_EQ(part.rows[r].rect.height(), 25) << r;
    EXPECT_LT(part.height, full.height);
}

TEST(TaskPanelInput, ClicksHoverAndScrolling)
{
    RecordingPanel panel;
    const long always = panel.ADDHEADER("Uvijek", 0);
    panel.SETALWAYSEXPANDED(always, true);
    const long h = panel.ADDHEADER("Danas", 1);
    const long off = panel.ADDTASK(h, "off", 5);
    panel.SETDISABLED(true);
    const long on = panel.ADDTASK(h, "on", 6);
    layoutPanel(panel, 300, measure);
    const auto at = [](const RECT& r) { return r.rect().center(); };

    EXPECT_FALSE(panel.TAKEMOUSEBUTTONEVENT(1, at(panel.header(always)->MOUSERECT).x(), at(panel.header(always)->MOUSERECT).y()));
    EXPECT_FALSE(panel.TAKEMOUSEBUTTONEVENT(1, at(panel.task(h, off)->MOUSERECT).x(), at(panel.task(h, off)->MOUSERECT).y()));
    EXPECT_FALSE(panel.TAKEMOUSEBUTTONEVENT(2, at(panel.task(h, on)->MOUSERECT).x(), at(panel.task(h, on)->MOUSERECT).y()));
    EXPECT_TRUE(panel.calls.empty());
    EXPECT_TRUE(panel.TAKEMOUSEBUTTONEVENT(1, at(panel.header(h)->MOUSERECT).x(), at(panel.header(h)->MOUSERECT).y()));
    panel.SETWIZARDMODE(true);
    EXPECT_TRUE(panel.TAKEMOUSEBUTTONEVENT(1, at(panel.task(h, on)->MOUSERECT).x(), at(panel.task(h, on)->MOUSERECT).y()));
    EXPECT_EQ(panel.calls, (std::vector<std::tuple<long, long, long, long>>{{h, 0, 1, 1}, {h, on, 1, 6}}));
    EXPECT_TRUE(panel.task(h, on)->ISBOLD) << "the wizard's step is bold";

    // Hover: the task under the pointer, never a disabled one.
    EXPECT_TRUE(panel.TAKEMOUSEMOVEEVENT(at(panel.task(h, on)->MOUSERECT).x(), at(panel.task(h, on)->MOUSERECT).y()));
    EXPECT_TRUE(panel.task(h, on)->ISHOVERED);
    EXPECT_FALSE(panel.TAKEMOUSEMOVEEVENT(at(panel.task(h, off)->MOUSERECT).x(), at(panel.task(h, off)->MOUSERECT).y()));
    panel.TAKEMOUSEMOVEEVENT(at(panel.header(h)->MOUSERECT).x(), at(panel.header(h)->MOUSERECT).y());
    EXPECT_TRUE(panel.header(h)->ISHOVERED);
    panel.TAKELEAVEEVENT();
    EXPECT_FALSE(panel.header(h)->ISHOVERED);

    // Scrolling: held to 0 .. maximum - page + 1.
    struct Case {
        int code, expected;
    };
    panel.SCROLLPOS = 0;
    for (const Case& c : {Case{0, 0}, Case{1, 3}, Case{3, 103}, Case{7, 201}, Case{1, 201}, Case{2, 101}, Case{6, 0},
                          Case{4, 0}})
    {
        panel.TAKESCROLLEVENT(c.code, 3, 100, 300, 0);
        EXPECT_EQ(panel.SCROLLPOS, c.expected) << c.code;
    }
    EXPECT_EQ(POTASKPANELCLASS::arrowIconName(true, true, 1), "TASKXPCSW_ICO");
    EXPECT_EQ(POTASKPANELCLASS::arrowIconName(false, false, 0), "TASKXPE_ICO");
    EXPECT_EQ(POTASKPANELCLASS::GETICONNAME("smiley2.ico"), "smiley2_ico");
}

// A task added under an earlier header is the current one: the id-less setters reach it, on the
// screen too, while the short ADDTASK still adds to the header added last.
TEST(TaskPanelView, IdLessSettersReachATaskUnderAnEarlierHeader)
{
    QWidget window;
    RecordingPanel panel;
    const long early = panel.ADDHEADER("Rani", 0), last = panel.ADDHEADER("Zadnji", 0);
    const long kept = panel.ADDTASK(last, "Ostaje", 3);
    const long t = panel.ADDTASK(early, "Pod ranim", 5);
    panel.SETTASKFONTWEIGHT(true);
    panel.SETDISABLED(true);
    panel.SETJUSTIFICATION(2);
    panel.SETALWAYSEXPANDED();
    EXPECT_TRUE(panel.task(early, t)->ISBOLD && panel.GETDISABLED(early, t));
    EXPECT_EQ(panel.task(early, t)->JUSTIFICATION, 2);
    EXPECT_TRUE(panel.header(early)->ISALWAYSEXPANDED);
    const TASKQ* other = panel.task(last, kept);
    EXPECT_FALSE(other->ISBOLD || other->ISDISABLED || other->JUSTIFICATION || panel.header(last)->ISALWAYSEXPANDED);
    EXPECT_EQ(panel.NCURRHEADER, last);
    const long shortOne = panel.ADDTASK("Kratki", 7, false, {}, false, {});
    EXPECT_NE(panel.task(last, shortOne), nullptr);
    EXPECT_EQ(panel.task(early, shortOne), nullptr);

    auto* view = new TaskPanelView(panel, &window);
    view->setGeometry(0, 0, 260, 300);
    window.resize(300, 320);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    view->refresh();
    const auto click = [&](const RECT& r) {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.rect().translated(0, -panel.SCROLLPOS).center());
    };
    // Neither the disabled task nor the always-open header takes a click; the enabled task does.
    click(panel.task(early, t)->MOUSERECT);
    click(panel.header(early)->MOUSERECT);
    click(panel.task(last, kept)->MOUSERECT);
    EXPECT_TRUE(testsupport::waitFor([&] { return !panel.calls.empty(); }));
    EXPECT_EQ(panel.calls, (std::vector<std::tuple<long, long, long, long>>{{last, kept, 1, 3}}));

    // The right-justified title ends at the right of its row.
    const QRect row = panel.task(early, t)->MOUSERECT.rect();
    const QImage shot = view->viewport()->grab().toImage();
    const auto inkAt = [&](int fromX, int toX) {
        const QColor back = shot.pixelColor(row.left() + 2, row.top() + 1);
        for (int x = fromX; x < toX; ++x)
            for (int y = row.top(); y <= row.bottom(); ++y)
                if (shot.pixelColor(x, y) != back)
                    return true;
        return false;
    };
    EXPECT_TRUE(inkAt(row.center().x(), row.right() - 10));
    EXPECT_FALSE(inkAt(row.left() + 2, row.left() + row.width() / 3));

    // The short SETVISIBLE hides the current task; a gone task or header is current no more.
    panel.ADDTASK(early, "Zadnji dodan", 8);
    panel.SETVISIBLE(false);
    EXPECT_FALSE(panel.GETVISIBLE(early, panel.NCURRTASK));
    EXPECT_TRUE(panel.GETVISIBLE(early) && panel.GETVISIBLE(last));
    const long current = panel.NCURRTASK;
    panel.DELETEHEADER(last);
    EXPECT_EQ(panel.NCURRTASK, current) << "the current task stays when the header added last goes";
    panel.SETTASKFONTWEIGHT(true);
    EXPECT_TRUE(panel.task(early, current)->ISBOLD);
    panel.DELETETASK(early, current);
    EXPECT_EQ(panel.NCURRTASK, 0);
    panel.SETTASKFONTWEIGHT(false);
    EXPECT_TRUE(panel.task(early, t)->ISBOLD) << "with no current task the id-less setter changes nothing";
}

// With no icon of the window's own, a task's icon comes from the module APPNAME names (its
// resources or its packaged icons), the program's own without one, else the name as an icon
// file on disk.
TEST(TaskPanelView, IconsFromTheModuleTheProgramOrAFile)
{
    const IconRegistry::Loader before = IconRegistry::registerModule(
        QStringLiteral("Zadaci.dll"), [](const QString& name, int w, int h) {
            QImage red(w, h, QImage::Format_ARGB32);
            red.fill(Qt::red);
            return name == QStringLiteral("Mail_ico") ? red : QImage();
        });
    testsupport::OnScopeExit restore([&] { IconRegistry::registerModule(QStringLiteral("Zadaci.dll"), before); });
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("zeleno.png"));
    QImage green(24, 24, QImage::Format_ARGB32);
    green.fill(Qt::green);
    ASSERT_TRUE(green.save(file, "PNG"));
    struct Case {
        const char* what;
        QString module, icon;
        QColor centre; // invalid: drawn, of no one colour; none: transparent
        bool drawn;
    };
    const Case cases[] = {
        {"the module's icon", QStringLiteral("Zadaci.dll"), QStringLiteral("Mail.ico"), Qt::red, true},
        {"the module's packaged icon", QStringLiteral("Pakirano.dll"), QStringLiteral("Packed.ico"), Qt::red, true},
        {"not among the module's", QStringLiteral("Zadaci.dll"), QStringLiteral("Save.ico"), {}, false},
        {"not among the packaged ones", QStringLiteral("Pakirano.dll"), QStringLiteral("Save.ico"), {}, false},
        {"the program's own", QString(), QStringLiteral("Save.ico"), {}, true},
        {"a file on disk", QStringLiteral("Zadaci.dll"), file, Qt::green, true},
        {"nobody's", QString(), QStringLiteral("Nowhere.ico"), {}, false},
    };
    for (const Case& c : cases) {
        QWidget window;
        RecordingPanel panel;
        panel.SETAPPNAME(c.module);
        const long h = panel.ADDHEADER(QStringLiteral("Zadaci"), 0);
        const long t = panel.ADDTASK(h, QStringLiteral("Zadatak"), 0, false, c.icon);
        auto* view = new TaskPanelView(panel, &window);
        view->setGeometry(0, 0, 260, 200);
        window.resize(300, 220);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        view->refresh();
        const QRect row = panel.task(h, t)->MOUSERECT.rect();
        const QRect icon(row.left() + 5, row.top() + 1, 24, 24);
        const QImage shot = view->viewport()->grab().toImage();
        const QColor ground = shot.pixelColor(row.left() + 2, row.top() + 2);
        bool other = false;
        for (int y = icon.top(); y <= icon.bottom(); ++y)
            for (int x = icon.left(); x <= icon.right(); ++x)
                other = other || shot.pixelColor(x, y) != ground;
        EXPECT_EQ(other, c.drawn) << c.what;
        if (c.centre.isValid()) {
            EXPECT_EQ(shot.pixelColor(icon.center()), c.centre) << c.what;
        }
    }
}

// A panel of many tasks lays out the part in view at once and the rest shortly after, or as
// soon as it scrolls.
TEST(TaskPanelView, MeasuresTheRestShortlyAfterOrWhenScrolled)
{
    QWidget window;
    RecordingPanel panel;
    const long h = panel.ADDHEADER("Zadaci", 0);
    for (int i = 0; i < 300; ++i)
        panel.ADDTASK(h, QStringLiteral("Zadatak %1 s naslovom predugim za jedan redak ove ploče").arg(i), 0);
    auto* view = new TaskPanelView(panel, &window);
    view->setGeometry(0, 0, 260, 200);
    window.resize(400, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    view->refresh();
    EXPECT_FALSE(view->layoutExact());
    const int part = view->contentHeight();
    ASSERT_TRUE(testsupport::waitFor([&] { return view->layoutExact(); }));
    const int whole = view->contentHeight();
    EXPECT_GT(whole, part);
    QScrollBar* bar = view->verticalScrollBar();
    EXPECT_EQ(bar->maximum(), whole - view->viewport()->height());

    view->refresh();
    ASSERT_FALSE(view->layoutExact());
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_TRUE(view->layoutExact());
    EXPECT_EQ(view->contentHeight(), whole);
    EXPECT_EQ(bar->value(), panel.SCROLLPOS);
    EXPECT_GT(panel.SCROLLPOS, 0);
}

TEST(TaskPanelView, PaintsScrollsAndPressesMirroredButtons)
{
    QWidget window;
    auto* button = new QPushButton(QStringLiteral("Ispis"), &window);
    int clicked = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicked; });
    RecordingPanel panel;
    const long h = panel.ADDHEADER("Zadaci", 0);
    for (int i = 0; i < 20; ++i)
        panel.ADDTASK(h, QStringLiteral("Zadatak %1").arg(i), 0);
    auto* view = new TaskPanelView(panel, &window);
    view->setButtons(std::make_unique<testsupport::OneButton>(button, 44));
    const long mimic = panel.ADDTASK(h, "ignored", 44, true);
    panel.SETTASKTOOLTIP(h, mimic, "Ispisuje");
    view->setGeometry(0, 0, 260, 200);
    window.resize(400, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    view->refresh();
    EXPECT_EQ(panel.task(h, mimic)->TITLE, "Ispis") << "the task shows its button's text";

    // The content is taller than the panel: the bar scrolls it, never past the bottom.
    QScrollBar* bar = view->verticalScrollBar();
    EXPECT_EQ(bar->maximum(), view->contentHeight() - view->viewport()->height());
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    view->refresh();
    EXPECT_LE(panel.SCROLLPOS + view->viewport()->height(), view->contentHeight());
    EXPECT_EQ(bar->value(), panel.SCROLLPOS);

    // A click on the mirrored task presses the button after the click, and reports it.
    const QRect r = panel.task(h, mimic)->MOUSERECT.rect().translated(0, -panel.SCROLLPOS);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(clicked, 0);
    EXPECT_TRUE(testsupport::waitFor([&] { return clicked == 1; }));
    ASSERT_FALSE(panel.calls.empty());
    EXPECT_EQ(panel.calls.back(), std::make_tuple(h, mimic, 1L, 44L));
    button->hide();
    EXPECT_TRUE(testsupport::waitFor([&] { return !panel.task(h, mimic)->ISVISIBLE; }));

    // Pixels: the panel's gradient starts at the top, the task block has its own colour.
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    view->refresh();
    const QImage shot = view->viewport()->grab().toImage();
    const COLORREF from = panel.COLORSCHEMA.PANEL.GRADIENTFROM;
    EXPECT_EQ(shot.pixelColor(2, 0), QColor(pxp::redOf(from), pxp::greenOf(from), pxp::blueOf(from)));
    const COLORREF block = panel.COLORSCHEMA.TASKS.BACKGROUND;
    const QRect first = panel.headers()[0].TASKQUEUE[0].MOUSERECT.rect();
    EXPECT_EQ(shot.pixelColor(first.right() - 4, first.top() + 1), QColor(pxp::redOf(block), pxp::greenOf(block), pxp::blueOf(block)));
}

TEST(TaskPanelView, TheWheelScrollsWholeRowsAndModeTwoShowsBalloons)
{
    QWidget window;
    RecordingPanel panel;
    const long h = panel.ADDHEADER("Zadaci", 0);
    for (int i = 0; i < 40; ++i)
        panel.ADDTASK(h, QStringLiteral("Zadatak %1").arg(i), 0);
    panel.SETTASKTOOLTIP(h, panel.headers()[0].TASKQUEUE[0].ID, "Prvi zadatak");
    auto* view = new TaskPanelView(panel, &window);
    view->setGeometry(0, 0, 260, 200);
    window.resize(400, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    view->refresh();

    // A notch moves the desktop's wheel lines of task rows, not that many pixels.
    const int row = std::max(panel.headers()[0].ICONSIZES + 1, 20);
    EXPECT_EQ(view->lineStep(), row);
    EXPECT_EQ(view->verticalScrollBar()->singleStep(), row);
    QWheelEvent wheel(QPointF(50, 50), view->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &wheel);
    EXPECT_EQ(panel.SCROLLPOS, QApplication::wheelScrollLines() * row);
    view->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
    view->refresh();

    // Modes 0 and 1 have no balloon control; mode 2 makes one with the balloon style, a tool
    // over each task with a tip, and a new one when the mode changes again.
    EXPECT_EQ(view->balloon(), nullptr);
    panel.SETTOOLTIPMODE(2);
    ASSERT_NE(view->balloon(), nullptr);
    EXPECT_EQ(view->balloon()->GETTOOLCOUNT(), 1);
    const QRect first = panel.headers()[0].TASKQUEUE[0].MOUSERECT.rect();
    QHelpEvent help(QEvent::ToolTip, first.center(), view->viewport()->mapToGlobal(first.center()));
    QApplication::sendEvent(view->viewport(), &help);
    EXPECT_TRUE(testsupport::waitFor([&] { return view->balloon()->ISTOOLVISIBLE(); }));
    // The balloon's rounded shape and tail are its mask.
    EXPECT_FALSE(view->balloon()->tooltipWindow()->mask().isEmpty());
    panel.SETTOOLTIPMODE(1);
    EXPECT_EQ(view->balloon(), nullptr);
}

// The panel asks for the width its widest heading needs (a heading that grows in a new
// language widens what it asks for, up to a bound); narrower, the heading ends in an ellipsis.
TEST(TaskPanelView, AsksForItsHeadingsWidthAndNarrowsWithAnEllipsis)
{
    struct Case {
        QString title;
        QString icon;
        bool whole; // shown whole at the width the panel asks for
    };
    const Case cases[] = {
        {QStringLiteral("Zadaci"), {}, true},
        {QStringLiteral("Tasks - not done and in progress"), QStringLiteral("hand_paper.ico"), true},
        {QStringLiteral("Šđčćž ŠĐČĆŽ dž lj nj - zadaci u toku"), {}, true},
        {QString(300, u'W'), {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        QSplitter splitter;
        RecordingPanel panel;
        const long h = panel.ADDHEADER(QStringLiteral("Zadaci"), 0, true, c.icon);
        auto* view = new TaskPanelView(panel, &splitter);
        splitter.addWidget(view);
        splitter.addWidget(new QWidget);
        splitter.resize(1200, 300);
        splitter.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&splitter));
        panel.headers()[0].TITLE = c.title;
        view->refresh();
        const auto shown = [&](int width) {
            splitter.setSizes({width, 1200 - width});
            QApplication::processEvents();
            view->refresh();
            for (const ptp::TaskPanelLayout::Row& row : view->layout().rows)
                if (row.task == 0)
                    return view->shownTitle(*panel.header(h), row.rect);
            return QString();
        };
        const int asked = view->sizeHint().width();
        EXPECT_LE(asked, 700) << "bounded";
        if (c.whole) {
            EXPECT_EQ(shown(asked), c.title) << "at " << asked;
        }
        // The user may make it narrower than its heading: the heading is cut with an ellipsis.
        EXPECT_LE(view->minimumSizeHint().width(), 100);
        const QString narrow = shown(100);
        EXPECT_EQ(view->width(), 100);
        EXPECT_NE(narrow, c.title);
        EXPECT_TRUE(narrow.endsWith(QChar(0x2026))) << narrow.toStdString();
    }
}

// A paint device that keeps the texts drawn on it, each with where it starts.
class TextRecorder : public QPaintDevice {
public:
    explicit TextRecorder(QSize size) : m_size(size) {}
    QPaintEngine* paintEngine() const override { return &m_engine; }
    std::vector<std::pair<QPointF, QString>> texts() const { return m_engine.texts; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return m_size.width();
        case PdmHeight: return m_size.height();
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return 1;
        }
    }

private:
    struct Engine : QPaintEngine {
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState& state) override
        {
            if (state.state() & DirtyTransform)
                transform = state.transform();
        }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPath(const QPainterPath&) override {}
        void drawTextItem(const QPointF& at, const QTextItem& item) override { texts.emplace_back(transform.map(at), item.text()); }
        Type type() const override { return QPaintEngine::User; }
        QTransform transform;
        std::vector<std::pair<QPointF, QString>> texts;
    };
    QSize m_size;
    mutable Engine m_engine;
};

// A task title is never cut at the panel's edge: one with no space to break at ends in an
// ellipsis, on one line or as a line of a wrapped title, and the row's right edge stays clear.
TEST(TaskPanelView, ATaskTitleThatDoesNotFitEndsInAnEllipsis)
{
    const QString word = QStringLiteral("Račun_broj_2026-0042_za_Đurđu_Šimić_obrtnicu_iz_Čakovca_plaćen");
    const QString titles[] = {word, QStringLiteral("Poslati ") + word + QStringLiteral(" danas"), QStringLiteral("Kratko")};
    for (const bool wrap : {true, false})
        for (const QString& title : titles) {
            SCOPED_TRACE(title.toStdString() + (wrap ? " wrapping" : " on one line"));
            QWidget window;
            RecordingPanel panel;
            panel.SETWORDWRAP(wrap);
            const long h = panel.ADDHEADER("Zadaci", 0);
            const long t = panel.ADDTASK(h, title, 1);
            auto* view = new TaskPanelView(panel, &window);
            view->setGeometry(0, 0, 200, 300);
            window.resize(220, 320);
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            view->refresh();
            const TaskPanelLayout::Row* row = nullptr;
            for (const TaskPanelLayout::Row& r : view->layout().rows)
                if (r.task == t)
                    row = &r;
            ASSERT_NE(row, nullptr);
            const QString shown = view->shownTaskTitle(*panel.header(h), *panel.task(h, t), *row);
            if (title == titles[2]) {
                EXPECT_EQ(shown, title);
                continue;
            }
            EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
            EXPECT_TRUE(shown.startsWith(title.left(6))) << shown.toStdString();
            // Drawn as shown: each line of the row, the ellipsis with it.
            TextRecorder recorder(view->viewport()->size());
            view->viewport()->render(&recorder);
            const QRect r = row->rect.translated(0, -panel.SCROLLPOS);
            QStringList drawn;
            for (const auto& [at, text] : recorder.texts())
                if (r.contains(at.toPoint()) && !text.isEmpty())
                    drawn << text;
            EXPECT_EQ(drawn, shown.split(QLatin1Char('\n'))) << drawn.join('|').toStdString();
            // Nothing of the title in the margin at the row's right.
            const QImage shot = view->viewport()->grab().toImage();
            const QColor back = shot.pixelColor(r.right() - 4, r.top() + 1);
            for (int x = r.right() - 9; x < r.right() - 3; ++x)
                for (int y = r.top() + 1; y < r.bottom(); ++y)
                    ASSERT_EQ(shot.pixelColor(x, y), back) << "ink at " << x << "," << y;
        }
}

namespace {

class KilledPanel : public RecordingPanel {
public:
    using POTASKPANELCLASS::host;
};

} // namespace

// The panel's KILL (a window's close), the panel's end and the view's end (its window's), in
// every order: the view never touches a panel that was killed or went, shows nothing of it and
// leaves the mouse alone, and a view that went is never asked for again.
TEST(TaskPanelView, KillPanelEndAndViewEndInEveryOrder)
{
    enum Step { Kill, PanelEnd, ViewEnd };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"kill, panel end, view end", {Kill, PanelEnd, ViewEnd}},
        {"kill, view end, panel end", {Kill, ViewEnd, PanelEnd}},
        {"panel end, view end", {PanelEnd, ViewEnd}},
        {"view end, kill, panel end", {ViewEnd, Kill, PanelEnd}},
        {"view end, panel end", {ViewEnd, PanelEnd}},
        {"kill twice, view end, panel end", {Kill, Kill, ViewEnd, PanelEnd}},
    };
    for (const Case& c : cases) {
        auto* window = new QWidget;
        auto* button = new QPushButton(QStringLiteral("Ispis"), window);
        auto panel = std::make_unique<KilledPanel>();
        const long h = panel->ADDHEADER("Zadaci", 0);
        const long t = panel->ADDTASK(h, "Zadatak", 0);
        QPointer<TaskPanelView> view = new TaskPanelView(*panel, window);
        view->setButtons(std::make_unique<testsupport::OneButton>(button, 44));
        panel->ADDTASK(h, "ignored", 44, true);
        panel->TOOLTIPMODE = 2;
        panel->SETTASKTOOLTIP(h, t, "Savjet");
        view->setGeometry(0, 0, 260, 200);
        window->resize(400, 300);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window)) << c.what;
        view->refresh();
        const QPoint at = panel->task(h, t)->MOUSERECT.rect().center();
        bool killed = false;
        for (const Step step : c.steps) {
            switch (step) {
            case Kill:
                panel->KILL();
                killed = true;
                break;
            case PanelEnd:
                panel.reset();
                break;
            case ViewEnd:
                delete window;
                window = nullptr;
                break;
            }
            if (view) {
                // The view lives on as a widget, without the panel.
                QTest::mouseMove(view->viewport(), at);
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
                view->resize(240, 180);
                view->viewport()->repaint();
                view->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
                button->setEnabled(false);
                button->setEnabled(true);
                QApplication::processEvents();
            }
            if (panel) {
                EXPECT_TRUE(panel->calls.empty()) << c.what;
                if (killed || !view) {
                    EXPECT_EQ(panel->host(), nullptr) << c.what;
                }
            }
        }
        EXPECT_TRUE(view.isNull()) << c.what;
        EXPECT_FALSE(panel) << c.what;
    }
}
