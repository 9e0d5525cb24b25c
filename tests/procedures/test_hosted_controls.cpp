/*
 * Tests how the organiser's hosted components are made. createActiveXControls builds each
 * component through a ControlFactory. When a component fails, the file behind it is registered and
 * the component is tried again; some of these failures are then reported to the user through the
 * presenter. FakeFactory stands in for the factory and records the files registered and the
 * components created, Window supplies numbered containers, and Host answers the window's
 * callbacks. shown() reads the presenter's recorded calls as the messages produced, so each case
 * clears them first. The last test drives OrganiserWindow, which makes a page's components only
 * when that page is first asked for.
 */
#include "controls/Controls.h"
#include "controls/OrganiserControls.h"
#include "procedures/organiser/panes/HostedControls.h"
#include "procedures/organiser/window/OrganiserWindow.h"
#include "tests/procedures/StandInServices.h"
#include "runtime/ComponentRegistry.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QLabel>
#include <set>

using namespace organiser;

namespace {

// The registry's components, except those a test makes fail; registering a file makes the
// components listed for it work.
struct FakeFactory : ControlFactory {
    // Program identifiers for which create returns null, until registering a file erases them.
    std::set<QString> failing;
    std::map<QString, QString> fixedBy; // file -> program identifier it makes work
    // Each file passed to registerServer, in call order, for comparing with a case's expected
    // list.
    QStringList registered;
    // Only identifiers that got past the failing check and reached the registry, so a failing
    // attempt is not counted; the window test uses it to see what was made and when.
    QStringList created;
    QObject* create(const QString& progId, QWidget* parent) override
    {
        if (failing.count(progId))
            return nullptr;
        created << progId;
        // Working components come from the global registry, which registerBuiltInControls fills
        // before each test uses this factory.
        return vrt::ComponentRegistry::instance().create(progId, parent);
    }
    bool registerServer(const QString& file) override
    {
        registered << file;
        // Registration succeeds only for a file listed in fixedBy, and it first removes that
        // identifier from failing so that the next create returns a real component.
        if (fixedBy.count(file))
            failing.erase(fixedBy[file]);
        return fixedBy.count(file) > 0;
    }
};

// Owns a root widget and the containers 13, 25, 23, 26, 43, 44 and 46, each created as a child of
// root so it is freed with it.
struct Window {
    QWidget root;
    std::map<int, QWidget*> boxes;
    Window()
    {
        for (int c : {13, 25, 23, 26, 43, 44, 46})
            boxes[c] = new QWidget(&root);
    }
    // The data folder /data shows up again in the second test as the prefix of the calendar's
    // resource file.
    HostedDeps deps(ControlFactory& f)
    {
        HostedDeps d;
        d.factory = &f;
        d.dataFolder = "/data";
        return d;
    }
};

// The window's containers, a translator and the set-ups' answers; the calendar's set-ups are counted.
struct Host : HostingWindow {
    Window& window;
    explicit Host(Window& w) : window(w) {}
    std::map<QString, QString> texts;
    int populated = 0;
    int ganttAnswer = 0;
    // An unknown container number gives null rather than inserting an entry.
    QWidget* container(int c) override { return window.boxes.count(c) ? window.boxes[c] : nullptr; }
    // A text without an entry comes back unchanged.
    QString translate(const QString& t) override { return texts.count(t) ? texts[t] : t; }
    // Counts each call and always reports 0, so the test can check that the calendar is set up
    // exactly once.
    int populateCalendar() override { return ++populated, 0; }
    // Returned as is; the second test sets 7 to see it come out as createActiveXControls' result.
    int setupGantt() override { return ganttAnswer; }
};

// Formats each recorded presenter call as "kind: text", the form the cases list their expected
// messages in.
QStringList shown()
{
    QStringList out;
    for (const auto& c : testsupport::presenter().calls())
        out << c.kind + ": " + c.text;
    return out;
}

} // namespace

// Each case chooses the failing components and the file that fixes one of them. It then checks the
// files registered, the messages shown and the outputs made. The calendar and date picker are made
// in every case. The Gantt output is null exactly when its identifier keeps failing, and the
// calendar is populated once whatever fails.
TEST(HostedControls, CreateRegisterAndRetryOnceThenTell)
{
    controls::registerBuiltInControls();
    struct Case {
        const char* what;
        std::set<QString> failing;
        std::map<QString, QString> fixedBy;
        QStringList registered;
        QStringList messages;
    };
    // An empty fixedBy means registration fails and the component stays broken: a chart then gives
    // the stop text, a preview a message box, and the Gantt chart no message at all.
    const Case cases[] = {
        {"everything works", {}, {}, {}, {}},
        {"the chart works after its file is registered",
         {controls::kChartProgId},
         {{"x_Rm.dll", controls::kChartProgId}},
         {"x_Rm.dll"},
         {}},
        {"a chart that never works: the stop text, the rest still made",
         {controls::kChartProgId},
         {},
         {"x_Rm.dll"},
         {"stop: Please login into Windows as Administrator and run the program again !"}},
        {"a preview that never works: one message box",
         {controls::kWebBrowserProgId},
         {},
         {"x_Controls.dll"},
         {"message: x_Controls - Please login as Admin !"}},
        {"the Gantt chart retries without a message", {controls::kGanttProgId}, {}, {"x_Gantt.dll"}, {}},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so shown() sees only the calls this case produced.
        testsupport::presenter().clear();
        Window w;
        FakeFactory f;
        f.failing = c.failing;
        f.fixedBy = c.fixedBy;
        HostedControls out;
        Host host(w);
        EXPECT_EQ(createActiveXControls(w.deps(f), host, out), 0) << c.what;
        EXPECT_EQ(f.registered, c.registered) << c.what;
        EXPECT_EQ(shown(), c.messages) << c.what;
        EXPECT_EQ(host.populated, 1);
        EXPECT_NE(out.calendar, nullptr) << c.what;
        EXPECT_NE(out.datePicker, nullptr) << c.what;
        EXPECT_EQ(out.gantt == nullptr, c.failing.count(controls::kGanttProgId) > 0) << c.what;
    }
    // Leaves the presenter empty for the tests that run after this one.
    testsupport::presenter().clear();
}

// calendarResourceFile maps languages 1, 2 and 3 to a resource file under Images in the given
// folder; 4 and 0 give an empty path.
TEST(HostedControls, CalendarLanguageAndHeaderPanel)
{
    const std::pair<int, QString> languages[] = {
        {1, "/d/Images/ResourceHr.dll"}, {2, "/d/Images/ResourceEn.dll"}, {3, "/d/Images/ResourceRu.dll"}, {4, ""}, {0, ""}};
    for (const auto& [language, file] : languages)
        EXPECT_EQ(calendarResourceFile(language, "/d"), file) << language;

    controls::registerBuiltInControls();
    Window w;
    FakeFactory f;
    HostedDeps d = w.deps(f);
    // Language 2 selects the En resource, which is checked below as /data/Images/ResourceEn.dll.
    d.language = 2;
    Host host(w);
    // The date picker's today button gets this translation through Host::translate.
    host.texts["Danas"] = "Today";
    host.ganttAnswer = 7;
    HostedControls out;
    // A nonzero setupGantt answer becomes the result, yet every component checked below is still
    // made.
    EXPECT_EQ(createActiveXControls(d, host, out), 7) << "SetupGantt's failure is the answer";
    auto* panel = qobject_cast<controls::MessageHeaderPanel*>(out.headerPanel);
    ASSERT_NE(panel, nullptr);
    // The header panel's items are in this fixed order, not sorted by id.
    EXPECT_EQ(panel->itemIds(), (QList<int>{1, 2, 6, 3, 4, 7, 8, 5}));
    EXPECT_FALSE(panel->captionVisible());
    EXPECT_EQ(panel->item(1)->font().family(), "Segoe UI");
    EXPECT_EQ(panel->item(1)->font().pointSize(), 12);
    EXPECT_TRUE(panel->item(1)->font().bold());
    EXPECT_EQ(panel->item(2)->font().pointSize(), 10);
    EXPECT_FALSE(panel->item(2)->font().bold());
    // Item 5 of the panel hosts the attachments component.
    EXPECT_EQ(panel->hosted(5), out.attachments);
    EXPECT_EQ(panel->property("VisualTheme").toInt(), 13);
    EXPECT_EQ(out.preview->parent(), w.boxes[23]);
    auto* settings = qobject_cast<controls::CalendarGlobalSettings*>(out.calendarSettings);
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->resourceFile(), "/data/Images/ResourceEn.dll");
    EXPECT_EQ(settings->Title, "Velmora");
    EXPECT_EQ(settings->parent(), w.boxes[43]) << "the settings object has an owner that frees it";
    auto* picker = qobject_cast<controls::DatePicker*>(out.datePicker);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->attachedCalendar(), out.calendar);
    EXPECT_EQ(picker->textTodayButton(), "Today");
    // The calendar and its picker name days and months in the program's language, whatever
    // the system's locale.
    for (QObject* o : {out.calendar, out.datePicker}) {
        auto* widget = qobject_cast<QWidget*>(o);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->locale().language(), QLocale::English);
    }
    EXPECT_EQ(picker->month()->locale().language(), QLocale::English);
    // Both event counters are expected at 1 after this single set-up.
    EXPECT_EQ(S_ChartEvents(), 1);
    EXPECT_EQ(S_TaskPanelEvents(), 1);
}

// An image at a web address loads as empty data, and about:blank shows no text. A local file is
// loaded and its text shown, and location reports the path it was given.
TEST(HostedControls, PreviewLoadsNothingRemote)
{
    controls::PreviewBrowser b;
    EXPECT_TRUE(b.loadResource(QTextDocument::ImageResource, QUrl("http://tracker.example/p.gif")).toByteArray().isEmpty());
    b.navigate("about:blank");
    EXPECT_TRUE(b.toPlainText().isEmpty());
    testsupport::TempFolder dir;
    QFile f(dir.file("1.html"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<p>Pozdrav <img src=\"http://tracker.example/p.gif\"></p>");
    f.close();
    b.navigate(dir.file("1.html"));
    EXPECT_EQ(b.toPlainText().trimmed().left(7), "Pozdrav");
    EXPECT_EQ(b.location(), dir.file("1.html"));
}

// Opening the window makes only the shown page's chart. x_Rm.dll is registered once, whether or
// not that makes the chart work. Each other page's components are made on the first hostedOn for
// that page, inside the manager's containers, and never again.
TEST(HostedControls, TheOrganiserWindowMakesAPagesComponentsInItsContainersWhenFirstAsked)
{
    controls::registerBuiltInControls();
    struct Case {
        const char* what;
        std::map<QString, QString> fixedBy;
        QStringList messages;
        bool chart;
    };
    const Case cases[] = {
        {"registered and retried", {{"x_Rm.dll", controls::kChartProgId}}, {}, true},
        {"registered, retried, then told",
         {},
         {"stop: Please login into Windows as Administrator and run the program again !"},
         false},
    };
    for (const Case& c : cases) {
        testsupport::presenter().clear();
        testsupport::TempFolder data;
        FakeFactory f;
        // The chart fails in both cases; only the first case's fixedBy lets the retry succeed.
        f.failing = {controls::kChartProgId};
        f.fixedBy = c.fixedBy;
        OrganiserDeps deps;
        deps.dataFolder = data.path();
        deps.controls = &f;
        StandInServices standIns;
        OrganiserWindow window(standIns.fill(deps));
        EXPECT_TRUE(f.created.isEmpty()) << c.what << ": nothing before the first display";
        ASSERT_TRUE(window.open());
        // The failing chart is the only component made on open, so exactly one file is registered.
        EXPECT_EQ(f.registered, QStringList({"x_Rm.dll"})) << c.what;
        EXPECT_EQ(shown(), c.messages) << c.what;
        const HostedControls& h = window.hosted();
        EXPECT_EQ(h.chart != nullptr, c.chart) << c.what;
        // The shown page's component only; the others wait for their page or a command.
        for (QObject* later : {h.preview, h.headerPanel, h.calendar, h.datePicker, h.gantt})
            EXPECT_EQ(later, nullptr) << c.what;
        // A chart that never works never reaches the registry, so created stays empty in that
        // case.
        EXPECT_EQ(f.created, c.chart ? QStringList({controls::kChartProgId}) : QStringList()) << c.what;
        // Page and container pairs; the chain of conditions below picks the output field matching
        // each container number.
        const std::pair<int, int> parts[] = {{page::Mail, 23}, {page::Mail, 25}, {page::Calendar, 43},
                                             {page::Calendar, 44}, {page::Planning, 46}};
        for (auto [page, control] : parts) {
            const HostedControls& made = window.hostedOn(page);
            QObject* o = control == 23 ? made.preview
                         : control == 25 ? made.headerPanel
                         : control == 43 ? made.calendar
                         : control == 44 ? made.datePicker
                                         : made.gantt;
            auto* w = qobject_cast<QWidget*>(o);
            ASSERT_NE(w, nullptr) << c.what << " " << control;
            EXPECT_EQ(w->parentWidget(), window.manager().control(control)) << c.what << " " << control;
        }
        // A second hostedOn for a page already made must not call create again.
        const qsizetype made = f.created.size();
        window.hostedOn(page::Calendar);
        EXPECT_EQ(f.created.size(), made) << c.what << ": each page's made once";
        window.shutDown();
    }
    testsupport::presenter().clear();
}
