// The Outlook-style bar's model: one open group, the open group in an INI file, icons and
// colour schemes.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "chrome/OutlookBar.h"
#include "runtime/IniFile.h"

namespace {

// Counts how often the bar asks to be shown afresh.
struct CountingHost : pob::OutlookBarHost {
    int refreshed = 0;
    void refresh() override { ++refreshed; }
    void postAccepted(long) override {}
};

} // namespace

TEST(OutlookBarModel, OneGroupOpenAtATime)
{
    POOUTLOOKBARCLASS bar;
    const long mail = bar.ADDHEADER("Pošta"), tasks = bar.ADDHEADER("Zadaci");
    EXPECT_TRUE(bar.GETEXPANDED(mail));
    EXPECT_FALSE(bar.GETEXPANDED(tasks));
    bar.SETEXPANDED(tasks);
    EXPECT_FALSE(bar.GETEXPANDED(mail));
    EXPECT_TRUE(bar.GETEXPANDED(tasks));
    bar.SETEXPANDED(4242);
    EXPECT_FALSE(bar.GETEXPANDED(mail) || bar.GETEXPANDED(tasks)) << "an unknown group closes all";

    const long t = bar.ADDTASK(tasks, "Novi", 7, false, "i.ico", false, 99);
    EXPECT_EQ(bar.GETTASKUSERDATA(tasks, t), 99u);
    EXPECT_EQ(bar.ADDTASK(4242, "Nigdje", 1), 0);
    bar.SETICON(tasks, t);
    EXPECT_EQ(bar.task(tasks, t)->ICONNAME, "i.ico");
    bar.SETICON(tasks, t, {}, "i_off.ico");
    EXPECT_EQ(bar.task(tasks, t)->ICONNAME, "i.ico");
    EXPECT_EQ(bar.task(tasks, t)->DISABLEDICONNAME, "i_off.ico");
    bar.SETENABLED(false);
    EXPECT_FALSE(bar.task(tasks, t)->ISENABLED);
}

TEST(OutlookBarModel, OpenGroupRemembered)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("Standard.ini");
    CountingHost host; // outlives the bar, which tells it when it ends
    POOUTLOOKBARCLASS bar;
    bar.setHost(&host);
    const int& refreshed = host.refreshed;
    const long a = bar.ADDHEADER("Pošta, primljena"), b = bar.ADDHEADER("Zadaci"), twin = bar.ADDHEADER("Zadaci");
    bar.SETEXPANDED(b);
    ASSERT_TRUE(bar.SAVEEXPANDED("Open", ini));
    EXPECT_EQ(vrt::IniFile(ini).get("OutlookBar", "Open"), "Zadaci");
    bar.SETEXPANDED(a);
    bar.LOADEXPANDED("Open", ini);
    EXPECT_TRUE(bar.GETEXPANDED(b));
    EXPECT_FALSE(bar.GETEXPANDED(twin)) << "only the first group of that title opens";
    EXPECT_FALSE(bar.GETEXPANDED(a));
    EXPECT_EQ(refreshed, 1);

    // A title with a comma is stored as it is.
    bar.SETEXPANDED(a);
    ASSERT_TRUE(bar.SAVEEXPANDED("Open", ini));
    bar.SETEXPANDED(b);
    bar.LOADEXPANDED("Open", ini);
    EXPECT_TRUE(bar.GETEXPANDED(a));

    // None open: "0", which opens nothing later.
    bar.SETEXPANDED(4242);
    ASSERT_TRUE(bar.SAVEEXPANDED("Open", ini));
    EXPECT_EQ(vrt::IniFile(ini).get("OutlookBar", "Open"), "0");
    bar.SETEXPANDED(b);
    bar.LOADEXPANDED("Open", ini);
    EXPECT_TRUE(bar.GETEXPANDED(b));
}

TEST(OutlookBarModel, ColourSchemes)
{
    POOUTLOOKBARCLASS bar;
    EXPECT_EQ(bar.CHEADERS.BACKGROUND, pxp::sysColor(15));
    EXPECT_EQ(bar.CHEADERBORDERS.GRADIENTFROM, pxp::sysColor(5));
    bar.SETCOLORSCHEME(2);
    EXPECT_EQ(bar.CHEADERS.BACKGROUND, pxp::rgb(134, 172, 228));
    EXPECT_EQ(bar.CHEADERSHOVERED.GRADIENTTO, pxp::rgb(251, 179, 90));
    EXPECT_EQ(bar.CHEADERBORDERS.BACKGROUND, pxp::rgb(70, 108, 164));
    EXPECT_EQ(bar.CPANEL.GRADIENTFROM, pxp::rgb(204, 228, 252));
    EXPECT_EQ(bar.CTASKS.DISABLEDTEXT, pxp::rgb(136, 136, 136));
    EXPECT_EQ(bar.CBORDERS.BACKGROUND, pxp::sysColor(15));
    const pob::COLORS before = bar.CHEADERS;
    bar.SETCOLORSCHEME(3);
    EXPECT_EQ(bar.CHEADERS.BACKGROUND, before.BACKGROUND);
    // System colours pass the rule, except in the border colours.
    bar.SETHEADERCOLORS(0x8000000F, 0, 0, 0, 0);
    EXPECT_EQ(bar.CHEADERS.BACKGROUND, pxp::sysColor(15));
    bar.SETBORDERCOLORS(0x8000000F, 0, 0);
    EXPECT_EQ(bar.CBORDERS.GRADIENTFROM, pxp::COLORREF(0x8000000F));
}

// ---- drawing and input ------------------------------------------------------------------------

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QCursor>
#include <QScrollBar>
#include <QTest>

#include "chrome/GdiClass.h"
#include "chrome/OutlookBarWidget.h"
#include "tests/support/WindowPartsFakes.h"
#include "tests/support/TestSupport.h"

namespace {
QColor colour(pxp::COLORREF c) { return QColor(pxp::redOf(c), pxp::greenOf(c), pxp::blueOf(c)); }
} // namespace

namespace {

// Opens a clicked group, as a bar's owner does, and records every call.
class OpeningBar : public POOUTLOOKBARCLASS {
public:
    std::vector<std::tuple<long, long, long, long>> calls;
    int EXECUTEACTION(long h, long t, long button, long value) override
    {
        calls.emplace_back(h, t, button, value);
        if (t == 0)
            SETEXPANDED(h);
        return 0;
    }
};

} // namespace

TEST(OutlookBarLayout, LaterGroupsSitAtTheBottomAndTheOpenOneScrolls)
{
    OpeningBar bar;
    bar.INIT(0);
    const long a = bar.ADDHEADER("A"), b = bar.ADDHEADER("B"), c = bar.ADDHEADER("C");
    for (int i = 0; i < 10; ++i)
        bar.ADDTASK(b, QStringLiteral("t%1").arg(i), 100 + i);
    bar.SETEXPANDED(b);
    pob::BarLayout out = pob::layoutBar(bar, QSize(150, 300));
    ASSERT_EQ(out.bands.size(), 3u);
    EXPECT_EQ(out.bands[2].rect.bottom() + 1, 300) << "the group after the open one sits at the bottom";
    EXPECT_EQ(out.bands[1].rect.top(), 19) << "buttons overlap by 1";
    ASSERT_TRUE(out.scroll);
    EXPECT_EQ(out.scrollRect.top(), out.bands[1].rect.bottom() + 2);
    EXPECT_LE(out.scrollRect.bottom(), out.bands[2].rect.top());
    EXPECT_EQ(out.scrollRect.width(), 20);
    // Row height = icon 16 + font 13 + 5 + spacing 5, every row 5 apart: 44.
    EXPECT_EQ(out.total, 440 / 44);
    bar.TAKESCROLLEVENT(3, out.visible, out.total);
    out = pob::layoutBar(bar, QSize(150, 300));
    const QRect out0 = bar.task(b, bar.headers()[1].TASKQUEUE[0].ID)->MOUSERECT;
    EXPECT_TRUE(out0.isEmpty() && out0.topLeft() == QPoint(-1, -1)) << "scrolled out";

    // With both borders the inner area starts 6 down: the open group's rows end at the room
    // below its button counted from there (45 - 6 + 229 = 268), the row reaching it cut there.
    {
        OpeningBar framed;
        framed.INIT(0, true, true);
        framed.ADDHEADER("A");
        const long open = framed.ADDHEADER("B");
        framed.ADDHEADER("C");
        for (int i = 0; i < 10; ++i)
            framed.ADDTASK(open, QStringLiteral("t%1").arg(i), 100 + i);
        framed.SETEXPANDED(open);
        pob::layoutBar(framed, QSize(150, 300));
        const QRect cut = framed.header(open)->TASKQUEUE[5].MOUSERECT;
        EXPECT_EQ(cut.top(), 268);
        EXPECT_EQ(cut.bottom() + 1, 268);
        EXPECT_EQ(framed.header(open)->TASKQUEUE[6].MOUSERECT.topLeft(), QPoint(-1, -1));
    }
    EXPECT_FALSE(out.rows.empty());
    EXPECT_EQ(out.rows[0].task, bar.headers()[1].TASKQUEUE[size_t(bar.SCROLLPOS - 1)].ID);

    // A group click opens it, calls the action with its state before, and scrolls to the top.
    const QPoint onA = bar.header(a)->MOUSERECT.center();
    EXPECT_TRUE(bar.TAKEMOUSEBUTTONEVENT(1, onA.x(), onA.y()));
    EXPECT_EQ(bar.calls.back(), std::make_tuple(a, 0L, 1L, 0L));
    EXPECT_EQ(bar.SCROLLPOS, 1);
    EXPECT_TRUE(bar.GETEXPANDED(a));
    bar.TAKESCROLLEVENT(0, 3, 10);
    EXPECT_EQ(bar.SCROLLPOS, 1) << "up at the first row stays there";
    (void)c;

    // Without buttons no group takes a click.
    bar.SETSHOWHEADERS(false);
    pob::layoutBar(bar, QSize(150, 300));
    EXPECT_FALSE(bar.TAKEMOUSEBUTTONEVENT(1, onA.x(), onA.y()));
}

TEST(OutlookBarWidget, DisabledTasksMirroredButtonsAndTheTwoLooks)
{
    QWidget window;
    auto* button = new QPushButton("Ispis", &window);
    int clicked = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicked; });
    OpeningBar bar;
    bar.INIT(1);
    bar.SETCOLORSCHEME(2);
    const long g = bar.ADDHEADER("Pošta", {}, 1);
    const long off = bar.ADDTASK(g, "Isključen", 1, false, "i.ico");
    bar.SETENABLED(false);
    const long mimic = bar.ADDTASK(g, "Ispis", 44, true);
    auto* widget = new OutlookBarWidget(bar, &window);
    widget->setButtons(std::make_unique<testsupport::OneButton>(button, 44));
    widget->setGeometry(0, 0, 160, 240);
    window.resize(300, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    widget->refresh();

    const QPoint onOff = bar.task(g, off)->MOUSERECT.center();
    EXPECT_FALSE(bar.TAKEMOUSEMOVEEVENT(onOff.x(), onOff.y()));
    EXPECT_FALSE(bar.task(g, off)->ISHOVERED);
    EXPECT_FALSE(bar.TAKEMOUSEBUTTONEVENT(1, onOff.x(), onOff.y()));

    // The gradient look: the open group's button from its light colour at the top.
    const QImage shot = widget->grab().toImage();
    const QRect band = widget->layout().bands[0].rect;
    const QColor top = shot.pixelColor(band.center().x(), band.top() + 1);
    EXPECT_NEAR(top.red(), 204, 8);
    EXPECT_NEAR(top.blue(), 252, 8);

    // A click on the mirrored task presses its button after the click.
    button->setEnabled(false);
    EXPECT_TRUE(testsupport::waitFor([&] { return !bar.task(g, mimic)->ISENABLED; }));
    button->setEnabled(true);
    EXPECT_TRUE(testsupport::waitFor([&] { return bar.task(g, mimic)->ISENABLED; }));
    const QPoint onMimic = bar.task(g, mimic)->MOUSERECT.center();
    QTest::mouseClick(widget, Qt::LeftButton, {}, onMimic);
    EXPECT_EQ(clicked, 0);
    EXPECT_TRUE(testsupport::waitFor([&] { return clicked == 1; }));
    EXPECT_EQ(bar.calls.back(), std::make_tuple(g, mimic, 1L, 44L));

    // The flat look: the button's face.
    bar.SETSTYLE(0);
    widget->refresh();
    const QImage flat = widget->grab().toImage();
    const QRect flatBand = widget->layout().bands[0].rect;
    EXPECT_EQ(flat.pixelColor(flatBand.left() + 10, flatBand.center().y()), QColor(134, 172, 228));
}

TEST(OutlookBarModel, StyleRefreshesAndIdLessIconAndKill)
{
    CountingHost host;
    POOUTLOOKBARCLASS bar;
    bar.setHost(&host);
    const long g = bar.ADDHEADER("Pošta");
    const long t = bar.ADDTASK(g, "Novi", 7, false, "i.ico");
    const int before = host.refreshed;
    bar.SETSTYLE(1);
    EXPECT_EQ(bar.STYLE, 1);
    EXPECT_GT(host.refreshed, before) << "a new style is shown at once";

    struct Case {
        const char* icon;
        const char* disabled;
        const char* wantIcon;
        const char* wantDisabled;
    };
    // The id-less form acts on the task added last; an empty name leaves its icon alone.
    const Case cases[] = {{"a.ico", "", "a.ico", ""}, {"", "a_off.ico", "a.ico", "a_off.ico"}, {"", "", "a.ico", "a_off.ico"}};
    for (const Case& c : cases) {
        bar.SETICON(QString::fromUtf8(c.icon), QString::fromUtf8(c.disabled));
        EXPECT_EQ(bar.task(g, t)->ICONNAME, QString::fromUtf8(c.wantIcon)) << c.icon << c.disabled;
        EXPECT_EQ(bar.task(g, t)->DISABLEDICONNAME, QString::fromUtf8(c.wantDisabled)) << c.icon << c.disabled;
    }

    // A task made to mirror a control reports that control with its clicks.
    bar.ADDITEMMIMIC(g, t, 55);
    EXPECT_TRUE(bar.task(g, t)->MIMICBUTTON);
    EXPECT_EQ(bar.task(g, t)->LEFTACTIONFEQ, 55);
    bar.ADDITEMMIMIC(g, 4242, 56); // no such task: nothing
    bar.KILL();
    EXPECT_EQ(bar.host(), nullptr);
    bar.KILL(); // a second time does nothing
}

// A task added under an earlier group is the current one: the id-less setters reach it, as the
// open bar shows, while the short ADDTASK still adds to the group added last.
TEST(OutlookBarWidget, IdLessSettersReachATaskUnderAnEarlierGroup)
{
    QWidget window;
    OpeningBar bar;
    bar.INIT(0);
    const long early = bar.ADDHEADER("Rana", {}, 1), last = bar.ADDHEADER("Zadnja", {}, 1);
    const long kept = bar.ADDTASK(last, "Ostaje", 3, false, "i.ico");
    const long off = bar.ADDTASK(early, "Isključen", 5, false, "i.ico");
    bar.SETENABLED(false);
    bar.SETTASKFONTWEIGHT(true);
    bar.SETICON("novi.ico", "novi_off.ico");
    const long hidden = bar.ADDTASK(early, "Skriven", 6);
    bar.SETVISIBLE(false);
    const pob::TASKQ* t = bar.task(early, off);
    EXPECT_TRUE(!t->ISENABLED && t->ISBOLD);
    EXPECT_EQ(std::pair(t->ICONNAME, t->DISABLEDICONNAME), std::pair(QString("novi.ico"), QString("novi_off.ico")));
    EXPECT_FALSE(bar.task(early, hidden)->ISVISIBLE);
    const pob::TASKQ* other = bar.task(last, kept);
    EXPECT_TRUE(other->ISENABLED && !other->ISBOLD && other->ISVISIBLE && other->ICONNAME == "i.ico");
    EXPECT_TRUE(bar.header(last)->ISVISIBLE && bar.header(early)->ISVISIBLE);
    const long shortOne = bar.ADDTASK("Kratki", 7, false, {}, false);
    EXPECT_NE(bar.task(last, shortOne), nullptr);
    EXPECT_EQ(bar.task(early, shortOne), nullptr);

    // On the open group, the disabled task neither lights up nor takes a click.
    auto* widget = new OutlookBarWidget(bar, &window);
    widget->setGeometry(0, 0, 160, 240);
    window.resize(300, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    widget->refresh();
    ASSERT_TRUE(bar.GETEXPANDED(early));
    const QPoint onOff = bar.task(early, off)->MOUSERECT.center();
    QTest::mouseClick(widget, Qt::LeftButton, {}, onOff);
    EXPECT_FALSE(bar.task(early, off)->ISHOVERED);
    const QPoint onLast = bar.header(last)->MOUSERECT.center();
    QTest::mouseClick(widget, Qt::LeftButton, {}, onLast);
    EXPECT_TRUE(testsupport::waitFor([&] { return !bar.calls.empty(); }));
    EXPECT_EQ(bar.calls, (std::vector<std::tuple<long, long, long, long>>{{last, 0, 1, 0}}));

    // The group added last goes: a current task under an earlier group stays current; once it
    // goes too, nothing is current.
    const long again = bar.ADDTASK(early, "Opet", 8);
    bar.DELETEHEADER(last);
    bar.SETENABLED(false);
    EXPECT_FALSE(bar.task(early, again)->ISENABLED);
    bar.DELETETASK(early, again);
    bar.SETTASKFONTWEIGHT(false);
    EXPECT_TRUE(bar.task(early, off)->ISBOLD);
}

TEST(OutlookBarWidget, ScrollingHoversWhatIsNowUnderThePointer)
{
    QWidget window;
    OpeningBar bar;
    bar.INIT(0);
    const long g = bar.ADDHEADER("Zadaci");
    std::vector<long> tasks;
    for (int i = 0; i < 30; ++i)
        tasks.push_back(bar.ADDTASK(g, QStringLiteral("Zadatak %1").arg(i), 100 + i));
    auto* widget = new OutlookBarWidget(bar, &window);
    widget->setGeometry(0, 0, 160, 240);
    window.resize(300, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    widget->refresh();
    ASSERT_TRUE(widget->layout().scroll);

    // The pointer rests over the first task, which is hovered.
    const QPoint at = bar.task(g, tasks[0])->MOUSERECT.center();
    QCursor::setPos(widget->mapToGlobal(at));
    ASSERT_TRUE(testsupport::waitFor([&] { return widget->mapFromGlobal(QCursor::pos()) == at; }));
    bar.TAKEMOUSEMOVEEVENT(at.x(), at.y());
    ASSERT_TRUE(bar.task(g, tasks[0])->ISHOVERED);

    // One row down: the second task is under the pointer now, without the mouse moving.
    widget->scrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(bar.SCROLLPOS, 2);
    EXPECT_TRUE(testsupport::waitFor([&] { return bar.task(g, tasks[1])->ISHOVERED; }));
    EXPECT_FALSE(bar.task(g, tasks[0])->ISHOVERED);
    EXPECT_FALSE(bar.NEWSELECTION);

    // Killed, the bar no longer drives the widget; the widget outlives it safely.
    bar.KILL();
    widget->repaint();
    EXPECT_FALSE(widget->scrollBar()->isVisible());
}

namespace {

// A window whose own icons are all yellow.
class YellowIcons : public IconSource {
public:
    QIcon iconOf(const QString&) override
    {
        QPixmap yellow(16, 16);
        yellow.fill(Qt::yellow);
        return QIcon(yellow);
    }
};

} // namespace

// A bar whose APPNAME names a module takes its icons from that module only (its resources or
// its packaged icons), before any of the window's own; one without a module from the window's, else the program's; the hover box has
// no corner pixels.
TEST(OutlookBarWidget, IconsFromTheModuleOrTheProgramAndTheHoverFrame)
{
    const IconRegistry::Loader before = IconRegistry::registerModule(
        QStringLiteral("Outlook.dll"), [](const QString& name, int w, int h) {
            QImage red(w, h, QImage::Format_ARGB32);
            red.fill(Qt::red);
            return name == QStringLiteral("Mail_ico") ? red : QImage();
        });
    testsupport::OnScopeExit restore([&] { IconRegistry::registerModule(QStringLiteral("Outlook.dll"), before); });
    struct Case {
        const char* what;
        QString module, icon;
        bool drawn, red;
        bool windowIcons = false;
    };
    const Case cases[] = {
        {"the module's icon", QStringLiteral("Outlook.dll"), QStringLiteral("Mail.ico"), true, true},
        {"the module's icon before the window's", QStringLiteral("Outlook.dll"), QStringLiteral("Mail.ico"), true, true, true},
        {"the module's packaged icon", QStringLiteral("Pakirano.dll"), QStringLiteral("Packed.ico"), true, true},
        {"not among the module's", QStringLiteral("Outlook.dll"), QStringLiteral("Save.ico"), false, false},
        {"not among the packaged ones", QStringLiteral("Pakirano.dll"), QStringLiteral("Save.ico"), false, false},
        {"the program's own", QString(), QStringLiteral("Save.ico"), true, false},
        {"nobody's", QString(), QStringLiteral("Nowhere.ico"), false, false},
    };
    for (const Case& c : cases) {
        QWidget window;
        OpeningBar bar;
        bar.INIT(0);
        bar.SETAPPNAME(c.module);
        const long g = bar.ADDHEADER(QStringLiteral("Pošta"), {}, 1);
        const long t = bar.ADDTASK(g, QStringLiteral("Zadatak"), 1, false, c.icon);
        auto* widget = new OutlookBarWidget(bar, &window);
        widget->setGeometry(0, 0, 160, 200);
        window.resize(200, 220);
        if (c.windowIcons)
            widget->setIcons(std::make_unique<YellowIcons>());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        widget->refresh();
        ASSERT_FALSE(widget->layout().rows.empty());
        const QRect icon = widget->layout().rows[0].icon;
        const QImage shot = widget->grab().toImage();
        const QColor ground = shot.pixelColor(icon.right() + 40, icon.top());
        bool other = false;
        for (int y = icon.top(); y <= icon.bottom(); ++y)
            for (int x = icon.left(); x <= icon.right(); ++x)
                other = other || shot.pixelColor(x, y) != ground;
        EXPECT_EQ(other, c.drawn) << c.what;
        EXPECT_EQ(shot.pixelColor(icon.center()) == QColor(Qt::red), c.red) << c.what;

        if (c.drawn && c.red) {
            // Hovered: the frame in the highlight frame colour, its corners left out.
            const QPoint on = bar.task(g, t)->MOUSERECT.center();
            bar.TAKEMOUSEMOVEEVENT(on.x(), on.y());
            const QImage hot = widget->grab().toImage();
            const QRect box = widget->layout().rows[0].highlight;
            const QColor frame = colour(bar.CTASKS.GRADIENTFROM);
            EXPECT_EQ(hot.pixelColor(box.left(), box.top() + 1), frame);
            EXPECT_EQ(hot.pixelColor(box.left() + 1, box.top()), frame);
            EXPECT_EQ(hot.pixelColor(box.right(), box.bottom() - 1), frame);
            EXPECT_NE(hot.pixelColor(box.left(), box.top()), frame);
            EXPECT_NE(hot.pixelColor(box.right(), box.bottom()), frame);
        }
    }
}

// The bar's KILL, the bar's end and the widget's end (its window's), in every order: the
// widget never touches a bar that was killed or went, and a widget that went is never asked
// for again.
TEST(OutlookBarWidget, KillBarEndAndWidgetEndInEveryOrder)
{
    enum Step { Kill, BarEnd, WidgetEnd };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"kill, bar end, widget end", {Kill, BarEnd, WidgetEnd}},
        {"kill, widget end, bar end", {Kill, WidgetEnd, BarEnd}},
        {"bar end, widget end", {BarEnd, WidgetEnd}},
        {"widget end, kill, bar end", {WidgetEnd, Kill, BarEnd}},
        {"widget end, bar end", {WidgetEnd, BarEnd}},
        {"kill twice, widget end, bar end", {Kill, Kill, WidgetEnd, BarEnd}},
    };
    for (const Case& c : cases) {
        auto* window = new QWidget;
        auto* button = new QPushButton(QStringLiteral("Ispis"), window);
        auto bar = std::make_unique<OpeningBar>();
        bar->INIT(0);
        const long g = bar->ADDHEADER("Zadaci");
        std::vector<long> tasks;
        for (int i = 0; i < 30; ++i)
            tasks.push_back(bar->ADDTASK(g, QStringLiteral("Zadatak %1").arg(i), 100 + i));
        bar->ADDTASK(g, "Ispis", 44, true);
        QPointer<OutlookBarWidget> widget = new OutlookBarWidget(*bar, window);
        widget->setButtons(std::make_unique<testsupport::OneButton>(button, 44));
        widget->setGeometry(0, 0, 160, 240);
        window->resize(300, 300);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window)) << c.what;
        widget->refresh();
        const QPoint at = bar->task(g, tasks[0])->MOUSERECT.center();
        bool killed = false;
        for (const Step step : c.steps) {
            switch (step) {
            case Kill:
                bar->KILL();
                killed = true;
                break;
            case BarEnd:
                bar.reset();
                break;
            case WidgetEnd:
                delete window;
                window = nullptr;
                break;
            }
            if (widget) {
                // The widget lives on, without the bar.
                QTest::mouseMove(widget, at);
                QTest::mouseClick(widget, Qt::LeftButton, {}, at);
                widget->resize(150, 200);
                widget->repaint();
                widget->scrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
                button->setEnabled(false);
                button->setEnabled(true);
                QApplication::processEvents();
            }
            if (bar) {
                EXPECT_TRUE(bar->calls.empty()) << c.what;
                if (killed || !widget) {
                    EXPECT_EQ(bar->host(), nullptr) << c.what;
                }
            }
        }
        EXPECT_TRUE(widget.isNull()) << c.what;
        EXPECT_FALSE(bar) << c.what;
    }
}
