// The extension classes call the program's code (a hook it overrides, a handler of a Qt signal
// they raise, its timers while one of their windows is open), which may delete the object that
// called it or its window. Each site is driven by real input (a click, a key, a timer, a right
// click on a tab strip); afterwards what went is gone, nothing of it was touched, and what is
// left goes on working.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

#include <functional>
#include <utility>

#include "extensions/DragLink.h"
#include "extensions/ProcessWindow.h"
#include "extensions/QuickFilterWindows.h"
#include "extensions/RtfEditor.h"
#include "extensions/TabPopup.h"
#include "extensions/WinMark.h"
#include "extensions/WinMarkView.h"
#include "runtime/Browse.h"
#include "runtime/BrowseView.h"
#include "tests/support/HandlerEnds.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WaitFor.h"
#include "tests/support/WhenOpen.h"

namespace {

using testsupport::Goes;
using testsupport::nameOf;
using testsupport::settle;

// A click or a key as the user gives it; its release goes only to a widget still there.
void click(QWidget* widget, QPoint at, Qt::KeyboardModifiers modifiers = {})
{
    const QPointer<QWidget> still(widget);
    QTest::mousePress(widget, Qt::LeftButton, modifiers, at);
    if (still)
        QTest::mouseRelease(widget, Qt::LeftButton, modifiers, at);
}
void key(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    const QPointer<QWidget> still(widget);
    QTest::keyPress(widget, key, modifiers);
    if (still)
        QTest::keyRelease(widget, key, modifiers);
}

// Calls the program's stand-in for a hook once, the first time it is reached: it deletes what
// the case says.
struct Ender {
    std::function<void()> end;
    int ran = 0;
    // True when it ended something: the caller touches nothing of itself after.
    bool fire()
    {
        if (!end)
            return false;
        ++ran;
        std::exchange(end, nullptr)();
        return true;
    }
};

// ---- the progress window ------------------------------------------------------------------

struct EndingProcess : ext::QUEUEPROCESSMANAGERCLASS<int> {
    QString hook;
    Ender* ender = nullptr;
    bool at(const char* name) { return hook == QLatin1String(name) && ender->fire(); }
    void TAKERECORD() override { at("TAKERECORD"); }
    void TAKEPAUSED() override { at("TAKEPAUSED"); }
    void TAKECANCELLED() override
    {
        if (!at("TAKECANCELLED"))
            QUEUEPROCESSMANAGERCLASS::TAKECANCELLED();
    }
    void TAKECOMPLETED() override
    {
        if (!at("TAKECOMPLETED"))
            QUEUEPROCESSMANAGERCLASS::TAKECOMPLETED();
    }
    void TAKENORECORDS() override
    {
        if (!at("TAKENORECORDS"))
            QUEUEPROCESSMANAGERCLASS::TAKENORECORDS();
    }
};

void processHook(const char* hook, Goes goes)
{
    const bool empty = QLatin1String(hook) == QLatin1String("TAKENORECORDS");
    const std::vector<int> q(empty ? 0 : QLatin1String(hook) == QLatin1String("TAKECOMPLETED") ? 3 : 100000);
    Ender ender;
    auto* process = new EndingProcess;
    process->hook = QString::fromLatin1(hook);
    process->ender = &ender;
    process->INIT(q);
    process->TIMER = 1;
    process->RUN();
    QPointer<ext::ProcessWindow> window = new ext::ProcessWindow(*process, QStringLiteral("Obrada"), QStringLiteral("gotovo"));
    bool processLeft = true;
    ender.end = [&] {
        if (goes == Goes::Object) {
            processLeft = false;
            delete process;
        } else {
            delete window.data();
        }
    };
    // The window's timer runs from its showing: a hook it reaches may end the window before it
    // is on the screen. A press waits for the window.
    window->show();
    const bool pause = QLatin1String(hook) == QLatin1String("TAKEPAUSED");
    if (pause || QLatin1String(hook) == QLatin1String("TAKECANCELLED")) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        QTest::mouseClick(pause ? window->pauseButton() : window->cancelButton(), Qt::LeftButton);
    }
    WAIT_EQ(ender.ran, 1); // the timer's cycles reach the others
    settle();
    EXPECT_EQ(bool(window), goes != Goes::Window);
    if (window) { // a window whose process went closes: nothing in it can be pressed for nothing
        EXPECT_FALSE(window->isVisible());
        delete window.data();
    }
    if (processLeft) { // a process whose window went runs on without one
        EXPECT_EQ(process->controls(), nullptr);
        process->TAKEEVENT(ext::QPROCESSMANAGERCLASS::EVENT_TIMER);
        delete process;
    }
}

// ---- marked records -------------------------------------------------------------------------

class TenRows : public vrt::BrowseSource {
public:
    QStringList headers() const override { return {"Naziv"}; }
    std::vector<vrt::BrowseRow> fetchRows(const vrt::BrowseQuery&) override
    {
        std::vector<vrt::BrowseRow> rows;
        for (int id = 1; id <= 10; ++id)
            rows.push_back({id, {QStringLiteral("Šifra %1").arg(id)}});
        return rows;
    }
    bool load(const QVariant&) override { return true; }
    std::optional<QVariant> primeRecord() override { return std::nullopt; }
    bool deleteRecord(const QVariant&) override { return false; }
};

struct EndingMarks : ext::WINMARKCLASS {
    QString hook;
    Ender* ender = nullptr;
    bool at(const char* name) { return hook == QLatin1String(name) && ender->fire(); }
    int GETFILE(const QVariant& id) override { return at("GETFILE") ? 3 : WINMARKCLASS::GETFILE(id); }
    void CALCULATETOTALS(bool) override { at("CALCULATETOTALS"); }
    void CLEARTOTALS() override { at("CLEARTOTALS"); }
    int GETRECORDID() override { return at("GETRECORDID") ? 3 : WINMARKCLASS::GETRECORDID(); }
    void TAKEMARKEDRECORD() override { at("TAKEMARKEDRECORD"); }
};

enum class MarkInput { Click, CtrlClick, ShiftDown, CtrlA, Process };

void markHook(const char* hook, MarkInput input, Goes goes)
{
    TenRows source;
    vrt::Browse browse(source);
    browse.resetFromView();
    QPointer<vrt::BrowseView> view = new vrt::BrowseView(browse);
    view->resize(300, 300);
    Ender ender;
    auto* marks = new EndingMarks;
    marks->INIT(browse);
    new ext::WinMarkView(*view, *marks);
    bool marksLeft = true;
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    const auto rowPoint = [&](int row) { return QPoint(20, view->rowViewportPosition(row) + 3); };
    if (input == MarkInput::Process || input == MarkInput::ShiftDown)
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rowPoint(1)); // something to process, or a run's start
    marks->hook = QString::fromLatin1(hook);
    marks->ender = &ender;
    ender.end = [&] {
        if (goes == Goes::Object) {
            marksLeft = false;
            delete marks;
        } else {
            delete view.data();
        }
    };
    switch (input) {
    case MarkInput::Click: click(view->viewport(), rowPoint(2)); break;
    case MarkInput::CtrlClick: click(view->viewport(), rowPoint(2), Qt::ControlModifier); break;
    case MarkInput::ShiftDown: key(view, Qt::Key_Down, Qt::ShiftModifier); break;
    case MarkInput::CtrlA: key(view, Qt::Key_A, Qt::ControlModifier); break;
    case MarkInput::Process: marks->PROCESSMARKEDRECORDS(); break;
    }
    WAIT_EQ(ender.ran, 1);
    settle();
    EXPECT_EQ(bool(view), goes != Goes::Window);
    if (view) { // a plain list now: a click selects its row
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rowPoint(4));
        EXPECT_EQ(browse.selected(), 4);
        view->viewport()->repaint();
        delete view.data();
    }
    if (marksLeft) { // the marks go on without their view
        marks->click(5, Qt::NoModifier);
        EXPECT_TRUE(marks->SETQUEUERECORD(5));
        delete marks;
    }
}

// ---- the tab popup --------------------------------------------------------------------------

// A sheet whose tab strip offers the popup, on a window on the heap for a handler to delete.
struct SheetWindow {
    QPointer<QWidget> window = new QWidget;
    QTabWidget* sheet = new QTabWidget(window);
    SheetWindow()
    {
        for (const char* t : {"Osoba", "Tvrtka", "Šifre"})
            sheet->addTab(new QWidget, QString::fromUtf8(t));
        window->resize(400, 300);
        sheet->resize(400, 300);
    }
    ~SheetWindow() { delete window.data(); }
    void rightClickOnTabs() const
    {
        QTabBar* bar = sheet->tabBar();
        const QPoint at = bar->tabRect(0).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, bar->mapToGlobal(at));
        QApplication::sendEvent(bar, &event);
    }
};

// The window deleted by the program's timer while the menu is open (the menu, its child, goes
// with it); or a tab picked whose tab-change handler deletes the popup or the window.
void tabPopup(bool whileOpen, Goes goes)
{
    SheetWindow w;
    struct Picking : SBRW::TABPOPUP {
        bool pick = false;
        int choose(QMenu& menu, const QPoint& at) override { return pick ? 2 : TABPOPUP::choose(menu, at); }
    };
    QPointer<Picking> popup = new Picking;
    popup->pick = !whileOpen;
    popup->AnySheet = true;
    popup->INIT();
    popup->ADDSHEET(w.sheet);
    w.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.window));
    Ender ender;
    ender.end = [&] { goes == Goes::Object ? delete popup.data() : delete w.window.data(); };
    QPointer<QTimer> watch;
    if (whileOpen)
        watch = testsupport::whenOpen([] { return QApplication::activePopupWidget(); }, [&](QWidget*) { ender.fire(); });
    else
        QObject::connect(w.sheet, &QTabWidget::currentChanged, [&] { ender.fire(); });
    w.rightClickOnTabs();
    WAIT_EQ(ender.ran, 1);
    settle();
    delete watch.data();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(bool(w.window), goes != Goes::Window);
    EXPECT_EQ(bool(popup), goes != Goes::Object);
    if (popup && w.window) { // both left: the popup offers the menu again
        EXPECT_TRUE(popup->showMenu(w.sheet, {}));
    }
    delete popup.data();
}

// ---- drag linking ---------------------------------------------------------------------------

// A drop whose list's selection handler deletes the drag pair, or whose DRAG or DROP deletes
// the pair or the window of its lists.
void dragLink(const char* hook, Goes goes)
{
    QPointer<QWidget> window = new QWidget;
    auto* from = new QListWidget(window);
    auto* to = new QListWidget(window);
    for (int i = 1; i <= 3; ++i) {
        auto* item = new QListWidgetItem(QStringLiteral("Proizvod %1").arg(i), from);
        item->setData(Qt::UserRole, i);
        new QListWidgetItem(QStringLiteral("Stavka %1").arg(i), to);
    }
    to->move(0, 150);
    window->resize(300, 300);
    struct Ending : SDD::DRAGANDDROPCLASS {
        QString hook;
        Ender* ender = nullptr;
        QStringList* seen = nullptr;
        bool at(const char* name) { return hook == QLatin1String(name) && ender->fire(); }
        void DRAG() override
        {
            *seen << DRAGGEDKEY.toString();
            at("DRAG");
        }
        void DROP() override { at("DROP"); }
    };
    Ender ender;
    QStringList seen;
    QPointer<Ending> pair = new Ending;
    pair->hook = QString::fromLatin1(hook);
    pair->ender = &ender;
    pair->seen = &seen;
    pair->SETSELECTED = true;
    pair->INIT(from, to, QStringLiteral("Veza"));
    QObject::connect(to, &QListWidget::currentRowChanged, [&] {
        if (QLatin1String(hook) == QLatin1String("selection"))
            ender.fire();
    });
    ender.end = [&] { goes == Goes::Object ? delete pair.data() : delete window.data(); };
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_TRUE(pair->dropRow(1, to->visualItemRect(to->item(2)).center()));
    EXPECT_EQ(ender.ran, 1);
    settle();
    EXPECT_EQ(bool(window), goes != Goes::Window);
    EXPECT_EQ(bool(pair), goes != Goes::Object);
    if (pair && window) {
        EXPECT_TRUE(pair->dropRow(0, {}));
        EXPECT_EQ(seen.last(), QStringLiteral("1"));
    }
    delete pair.data();
    delete window.data();
}

// ---- dialogs over a window the program's timer deletes ----------------------------------------

// The window a library dialog was opened over, deleted by the program's own timer while the
// dialog runs (as a mail check might): the dialog goes with it, once, and the window's class
// touches nothing of either after.
void dialogOverDeletedWindow(const std::function<QWidget*()>& make, const std::function<void(QWidget&)>& open,
                             const char* dialogName)
{
    QPointer<QWidget> window = make();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const testsupport::ScopedDialogRunner running([](QDialog& d) { return d.exec(); });
    QString opened;
    const QPointer<QTimer> watch = testsupport::whenOpen([] { return QApplication::activeModalWidget(); }, [&](QWidget* modal) {
        opened = modal->objectName();
        delete window.data();
    });
    open(*window);
    WAIT_TRUE(!window);
    settle();
    delete watch.data();
    EXPECT_EQ(opened, QString::fromLatin1(dialogName));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

class Names : public vrt::BrowseSource {
public:
    QStringList headers() const override { return {"Prezime"}; }
    std::vector<vrt::BrowseRow> fetchRows(const vrt::BrowseQuery&) override
    {
        return {{1, {"Horvat"}}, {2, {"Kovač"}}, {3, {"Šimić"}}};
    }
    bool load(const QVariant&) override { return true; }
    std::optional<QVariant> primeRecord() override { return std::nullopt; }
    bool deleteRecord(const QVariant&) override { return false; }
};

// A list with a quick filter on it: the filter and the source outlive the list.
struct FilteredList {
    Names source;
    vrt::Browse browse{source};
    ext::BrowseQuickFilterAdapter adapter{browse};
    ext::XQUICKFILTERCLASS filter;
    FilteredList()
    {
        browse.resetFromView();
        ext::XQUICKFILTERCLASS::Keys keys;
        keys.enableInstringString = ext::QuickFilterWindows::keyCode(Qt::Key_F6, Qt::NoModifier);
        filter.INIT(1, adapter, keys, QStringLiteral("Filtrirano"), {}, false, false, false, false);
        filter.ADDFIELD([this] { return browse.model().rows()[size_t(std::max(0, browse.selected()))].cells[0]; }, 0,
                        QStringLiteral("CON:Prezime"), QStringLiteral("Prezime"), QStringLiteral("@s40"));
    }
    QWidget* makeView()
    {
        auto* view = new vrt::BrowseView(browse);
        new ext::QuickFilterWindows(filter, *view);
        return view;
    }
};

// A field's own key on its entry in the window reaches TAKEDOUBLE, which deletes the filter or
// the window (with the list and the entry).
void quickFilterDouble(Goes goes)
{
    struct Ending : ext::XQUICKFILTERCLASS {
        Ender* ender = nullptr;
        void TAKEDOUBLE(int) override { ender->fire(); }
    };
    Names source;
    vrt::Browse browse{source};
    browse.resetFromView();
    ext::BrowseQuickFilterAdapter adapter{browse};
    Ender ender;
    QPointer<QWidget> window = new QWidget;
    auto* view = new vrt::BrowseView(browse, window);
    auto* entry = new QLineEdit(window);
    entry->move(0, 200);
    auto* filter = new Ending;
    filter->ender = &ender;
    bool filterLeft = true;
    filter->INIT(1, adapter, {}, QStringLiteral("Filtrirano"), {}, false, false, false, false);
    filter->ADDFIELD([entry] { return entry->text(); }, 0, QStringLiteral("CON:Grad"), QStringLiteral("Grad"),
                     QStringLiteral("@s20"), 40, {}, ext::QuickFilterWindows::keyCode(Qt::Key_F9, Qt::NoModifier));
    auto* windows = new ext::QuickFilterWindows(*filter, *view);
    windows->addRegion(entry, 40);
    ender.end = [&] {
        if (goes == Goes::Object) {
            filterLeft = false;
            delete filter;
        } else {
            delete window.data();
        }
    };
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    entry->setText(QStringLiteral("Čakovec"));
    key(entry, Qt::Key_F9);
    EXPECT_EQ(ender.ran, 1);
    settle();
    EXPECT_EQ(bool(window), goes != Goes::Window);
    if (window) { // the entry is a plain entry again
        key(entry, Qt::Key_F9);
        key(entry, Qt::Key_Z);
        EXPECT_EQ(entry->text(), QStringLiteral("Čakovecz"));
        delete window.data();
    }
    if (filterLeft) {
        EXPECT_EQ(filter->FILTERNUM, 0);
        delete filter;
    }
}

} // namespace

TEST(HandlersEndTheirCallers, AQuickFiltersDoubleKeyMayDeleteTheFilterOrItsWindow)
{
    for (const Goes goes : {Goes::Object, Goes::Window}) {
        SCOPED_TRACE(nameOf(goes));
        quickFilterDouble(goes);
    }
}

TEST(HandlersEndTheirCallers, AProgressHookMayDeleteItsProcessOrWindow)
{
    for (const char* hook : {"TAKERECORD", "TAKEPAUSED", "TAKECANCELLED", "TAKECOMPLETED", "TAKENORECORDS"})
        for (const Goes goes : {Goes::Object, Goes::Window}) {
            SCOPED_TRACE(testing::Message() << hook << " deleting " << nameOf(goes));
            processHook(hook, goes);
        }
}

TEST(HandlersEndTheirCallers, AMarkingHookMayDeleteTheMarksOrTheirList)
{
    const struct {
        const char* hook;
        MarkInput input;
    } cases[] = {
        {"GETFILE", MarkInput::Click},          {"CALCULATETOTALS", MarkInput::Click},
        {"GETRECORDID", MarkInput::CtrlClick},  {"CALCULATETOTALS", MarkInput::ShiftDown},
        {"CLEARTOTALS", MarkInput::CtrlA},      {"CALCULATETOTALS", MarkInput::CtrlA},
        {"TAKEMARKEDRECORD", MarkInput::Process},
    };
    for (const auto& c : cases)
        for (const Goes goes : {Goes::Object, Goes::Window}) {
            SCOPED_TRACE(testing::Message() << c.hook << " on input " << int(c.input) << " deleting " << nameOf(goes));
            markHook(c.hook, c.input, goes);
        }
}

TEST(HandlersEndTheirCallers, TheTabPopupSurvivesItsWindowOrItselfGoing)
{
    for (const bool whileOpen : {true, false})
        for (const Goes goes : {Goes::Object, Goes::Window}) {
            if (whileOpen && goes == Goes::Object)
                continue; // the open menu is the window's
            SCOPED_TRACE(testing::Message() << (whileOpen ? "the menu open" : "a tab picked") << ", deleting " << nameOf(goes));
            tabPopup(whileOpen, goes);
        }
}

TEST(HandlersEndTheirCallers, ADropsHandlersMayDeleteThePairOrItsWindow)
{
    for (const char* hook : {"selection", "DRAG", "DROP"})
        for (const Goes goes : {Goes::Object, Goes::Window}) {
            // Qt goes on with a list inside its own change of the current row: a handler there
            // ends its window with deleteLater.
            if (QLatin1String(hook) == QLatin1String("selection") && goes == Goes::Window)
                continue;
            SCOPED_TRACE(testing::Message() << hook << " deleting " << nameOf(goes));
            dragLink(hook, goes);
        }
}

TEST(HandlersEndTheirCallers, ADialogsWindowMayGoWhileItIsOpen)
{
    const auto rtfButton = [](const char* name) {
        return [name](QWidget& w) {
            auto* button = w.findChild<QToolButton*>(QString::fromLatin1(name));
            ASSERT_NE(button, nullptr);
            click(button, button->rect().center());
        };
    };
    {
        SCOPED_TRACE("RTF editor: Tabs");
        dialogOverDeletedWindow([] { return new ext::RtfEditorWindow; }, rtfButton("tabs"), "RtfTabs");
    }
    {
        SCOPED_TRACE("RTF editor: Indents");
        dialogOverDeletedWindow([] { return new ext::RtfEditorWindow; }, rtfButton("indents"), "RtfIndents");
    }
    {
        SCOPED_TRACE("quick filter: the search window, by its key");
        FilteredList list;
        dialogOverDeletedWindow([&] { return list.makeView(); }, [](QWidget& view) { key(&view, Qt::Key_F6); },
                                "QuickFilterSearch");
        EXPECT_EQ(list.filter.FILTERNUM, 0); // nothing was taken from a window that went
        EXPECT_TRUE(list.browse.filter().isEmpty());
    }
}
