// The extension classes call the program's code (a hook it overrides, a handler of a Qt signal
// they raise, its timers while one of their windows is open), which may delete the object that
// called it or its window. Each site is driven by real input (a click, a key, a timer, a right
// click on a tab strip); afterwards what went is gone, nothing of it was touched, and what is
// left goes on working.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeySequence>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <optional>
#include <utility>

#include "extensions/DragLink.h"
#include "extensions/EditInPlaceView.h"
#include "extensions/FilterBuilder.h"
#include "extensions/ProcessWindow.h"
#include "extensions/QbeForm.h"
#include "extensions/QbeGlobal.h"
#include "extensions/QuickFilterWindows.h"
#include "extensions/RtfEditor.h"
#include "extensions/Security.h"
#include "extensions/TabPopup.h"
#include "extensions/WinMark.h"
#include "extensions/WinMarkView.h"
#include "runtime/Browse.h"
#include "runtime/BrowseView.h"
#include "runtime/Dialogs.h"
#include "runtime/FileDialog.h"
#include "runtime/MessageBox.h"
#include "tests/support/HandlerEnds.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TypeKeys.h"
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

// What a case's hook deletes: the object (its pointer is then null) or its window.
template <class Object, class Window>
std::function<void()> deleting(Goes goes, Object*& object, QPointer<Window>& window)
{
    return [goes, &object, &window] {
        if (goes == Goes::Object)
            delete std::exchange(object, nullptr);
        else
            delete window.data();
    };
}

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
    // Asked as each cycle's progress is shown.
    int GETPORCENTILE() const override
    {
        if (controls() && hook == QLatin1String("GETPORCENTILE") && ender->fire())
            return 0;
        return QUEUEPROCESSMANAGERCLASS::GETPORCENTILE();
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
    ender.end = deleting(goes, process, window);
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
    if (process) { // a process whose window went runs on without one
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
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    const auto rowPoint = [&](int row) { return QPoint(20, view->rowViewportPosition(row) + 3); };
    if (input == MarkInput::Process || input == MarkInput::ShiftDown)
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rowPoint(1)); // something to process, or a run's start
    marks->hook = QString::fromLatin1(hook);
    marks->ender = &ender;
    ender.end = deleting(goes, marks, view);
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
    if (marks) { // the marks go on without their view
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
    filter->INIT(1, adapter, {}, QStringLiteral("Filtrirano"), {}, false, false, false, false);
    filter->ADDFIELD([entry] { return entry->text(); }, 0, QStringLiteral("CON:Grad"), QStringLiteral("Grad"),
                     QStringLiteral("@s20"), 40, {}, ext::QuickFilterWindows::keyCode(Qt::Key_F9, Qt::NoModifier));
    auto* windows = new ext::QuickFilterWindows(*filter, *view);
    windows->addRegion(entry, 40);
    ender.end = deleting(goes, filter, window);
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
    if (filter) {
        EXPECT_EQ(filter->FILTERNUM, 0);
        delete filter;
    }
}

// ---- editing in place ---------------------------------------------------------------------------

// An edit in place moved on by Tab (the next column) or Down (the next row): the list's
// current-cell handler, the program's, deletes the edit; the move ends there, and the list goes
// on as a plain list. (Qt goes on with the list inside its own change of the current cell: a
// handler there ends the list's window with deleteLater.)
void editMovesOn(Qt::Key pressed)
{
    QStandardItemModel model(3, 2);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            model.setItem(r, c, new QStandardItem(QStringLiteral("Šifra %1.%2").arg(r).arg(c)));
    QTableView view;
    view.setModel(&model);
    view.resize(400, 200);
    QPointer<SBRW::EditInPlace> edit = new SBRW::EditInPlace(&view);
    for (int c = 0; c < 2; ++c)
        edit->addColumn(c, {SBRW::CellKind::Entry, {}, [&model, c](int row, const QString& value) {
                                model.item(row, c)->setText(value);
                                return true;
                            }});
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_TRUE(edit->edit(0, 0));
    auto* entry = qobject_cast<QLineEdit*>(edit->control());
    ASSERT_NE(entry, nullptr);
    entry->setText(QStringLiteral("Čvor"));
    Ender ender;
    ender.end = [&] { delete edit.data(); };
    QObject::connect(view.selectionModel(), &QItemSelectionModel::currentChanged, &view, [&] { ender.fire(); });
    key(entry, pressed);
    EXPECT_EQ(ender.ran, 1);
    settle();
    EXPECT_FALSE(edit);
    EXPECT_EQ(model.item(0, 0)->text(), QStringLiteral("Čvor")); // taken before the move
    EXPECT_EQ(view.findChildren<QLineEdit*>().size(), 0);        // no control left open over the list
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(model.index(2, 1)).center());
    EXPECT_EQ(view.currentIndex(), model.index(2, 1));
}

// ---- the RTF editor's questions and dialogs -----------------------------------------------------

// The runtime's own question and file windows, really shown, and the printer dialog as the
// runtime shows it: each runs a loop of its own, in which the program's timers run.
class ShownWindows : public testsupport::ScriptedPresenter {
public:
    int message(const vrt::MessageArgs& args) override
    {
        ScriptedPresenter::message(args);
        return vrt::runMessageBox(args);
    }
    bool fileDialog(vrt::FileDialogArgs& args) override
    {
        ScriptedPresenter::fileDialog(args);
        return vrt::runFileDialog(args);
    }
    bool printerDialog(const QString& title) override
    {
        ScriptedPresenter::printerDialog(title);
        QPrinter printer;
        QPrintDialog d(&printer);
        d.setWindowTitle(title);
        return d.exec() == QDialog::Accepted;
    }
};

enum class RtfGoes { Controller, Editor, Window };

// The editor's controller on the heap, bound to a window of the program's own.
struct BoundRtf {
    QPointer<QWidget> window = new QWidget;
    QPointer<QTextEdit> edit = new QTextEdit(window);
    QPointer<ext::RTFCONTROLCLASS> rtf = new ext::RTFCONTROLCLASS;
    BoundRtf()
    {
        using R = ext::RTFCONTROLCLASS;
        int x = 0;
        for (const auto& [item, name] : {std::pair{R::CTLBUTTONNEW, "new"}, std::pair{R::CTLBUTTONOPEN, "open"},
                                         std::pair{R::CTLBUTTONSAVE, "save"}, std::pair{R::CTLBUTTONPRINT, "print"}}) {
            auto* b = new QToolButton(window);
            b->setObjectName(QString::fromLatin1(name));
            b->setText(QString::fromLatin1(name));
            b->move(x, 0);
            x += 60;
            rtf->ADDITEM(item, b);
        }
        edit->setGeometry(0, 40, 400, 200);
        window->resize(400, 240);
        rtf->INIT(edit);
    }
    ~BoundRtf()
    {
        delete rtf.data();
        delete window.data();
    }
};

// A press of New (on changed text), Open, Save or Print opens a question or a dialog; while it
// is open the program's timer deletes the controller, the text editor, or the window; the
// window is answered as the user would go on (No, a file, a printer), and nothing of what went
// is touched: no file is read into it or written from it.
void rtfAsks(const char* button, RtfGoes goes)
{
    testsupport::TempFolder folder;
    folder.write(QStringLiteral("zapis.rtf"), "{\\rtf1\\ansi Zapis \\'e8\\'e6}");
    const QString saved = folder.file(QStringLiteral("novo.rtf"));
    auto shown = std::make_shared<ShownWindows>();
    vrt::setPresenter(shown);
    const testsupport::OnScopeExit presenterBack([] { testsupport::installScriptedPresenter(); });
    std::unique_ptr<BoundRtf> bound;
    QPointer<QWidget> window;
    QPointer<QTextEdit> edit;
    QPointer<ext::RTFCONTROLCLASS> rtf;
    if (goes == RtfGoes::Controller) {
        bound = std::make_unique<BoundRtf>();
        window = bound->window;
        edit = bound->edit;
        rtf = bound->rtf;
    } else {
        auto* w = new ext::RtfEditorWindow;
        window = w;
        edit = w->editor();
        rtf = &w->rtf();
    }
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const bool asked = QLatin1String(button) == QLatin1String("new");
    if (asked) // changed text: New asks first
        testsupport::typeKeys(edit, QStringLiteral("Šđčćž"));
    const QString textBefore = edit->toPlainText();
    QString opened;
    const QPointer<QTimer> watch = testsupport::whenOpen([] { return QApplication::activeModalWidget(); }, [&](QWidget* modal) {
        opened = QString::fromLatin1(modal->metaObject()->className());
        switch (goes) {
        case RtfGoes::Controller: delete rtf.data(); break;
        case RtfGoes::Editor: delete edit.data(); break;
        case RtfGoes::Window: delete window.data(); break;
        }
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            box->button(QMessageBox::No)->click();
        else if (auto* files = qobject_cast<QFileDialog*>(modal)) {
            files->selectFile(QLatin1String(button) == QLatin1String("open") ? folder.file(QStringLiteral("zapis.rtf")) : saved);
            static_cast<QDialog*>(files)->accept(); // as its Open or Save button does
        } else if (auto* d = qobject_cast<QDialog*>(modal))
            d->accept();
    });
    // A dialog still open once the case's own was answered is closed, so the case ends within
    // its bound and its checks below say what went wrong.
    const QPointer<QTimer> leftover = testsupport::whenOpen(
        [&]() -> QWidget* { return opened.isEmpty() ? nullptr : QApplication::activeModalWidget(); }, [](QWidget* m) { m->close(); });
    const testsupport::OnScopeExit stopLeftover([&] { delete leftover.data(); });
    auto* pressed = window->findChild<QToolButton*>(QString::fromLatin1(button));
    ASSERT_NE(pressed, nullptr);
    click(pressed, pressed->rect().center());
    WAIT_TRUE(!opened.isEmpty());
    settle();
    delete watch.data();
    EXPECT_EQ(opened, QLatin1String(asked ? "QMessageBox" : QLatin1String(button) == QLatin1String("print") ? "QPrintDialog" : "QFileDialog"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(bool(window), goes != RtfGoes::Window);
    EXPECT_EQ(bool(edit), goes == RtfGoes::Controller);
    EXPECT_EQ(bool(rtf), goes == RtfGoes::Editor);
    EXPECT_FALSE(QFile::exists(saved)); // nothing written from what went
    if (edit) { // a plain text editor now: the controller read nothing into it and cleared nothing
        EXPECT_EQ(edit->toPlainText(), textBefore);
    }
    if (window && rtf) { // the controller without its editor does nothing: nothing opens
        const size_t calls = shown->calls().size();
        click(pressed, pressed->rect().center());
        EXPECT_EQ(shown->calls().size(), calls);
    }
    if (goes != RtfGoes::Controller)
        delete window.data();
}

// The browse a quick filter narrows is the program's to override: setting the filter or the
// sort that a key adds or cancels may delete the filter or the window with its list.
struct EndingBrowse : ext::BrowseQuickFilterAdapter {
    using BrowseQuickFilterAdapter::BrowseQuickFilterAdapter;
    QString hook;
    Ender* ender = nullptr;
    void SETFILTER(const QString& filter, const QString& id) override
    {
        BrowseQuickFilterAdapter::SETFILTER(filter, id);
        if (hook == QLatin1String("SETFILTER"))
            ender->fire();
    }
    void RESETSORT(int force) override
    {
        if (hook != QLatin1String("RESETSORT") || !ender->fire())
            BrowseQuickFilterAdapter::RESETSORT(force);
    }
};

void quickFilterBrowse(const char* hook, Qt::Key press, Goes goes)
{
    Names source;
    vrt::Browse browse{source};
    browse.resetFromView();
    Ender ender;
    EndingBrowse adapter{browse};
    adapter.ender = &ender;
    QPointer<QWidget> window = new QWidget;
    auto* view = new vrt::BrowseView(browse, window);
    auto* filter = new ext::XQUICKFILTERCLASS;
    ext::XQUICKFILTERCLASS::Keys keys;
    keys.enable = ext::QuickFilterWindows::keyCode(Qt::Key_F5, Qt::NoModifier);
    keys.disable = ext::QuickFilterWindows::keyCode(Qt::Key_F7, Qt::NoModifier);
    filter->INIT(1, adapter, keys, QStringLiteral("Filtrirano"), {}, false, false, false, false);
    filter->ADDFIELD([&] { return browse.model().rows()[size_t(std::max(0, browse.selected()))].cells[0]; }, 0,
                     QStringLiteral("CON:Prezime"), QStringLiteral("Prezime"), QStringLiteral("@s40"));
    new ext::QuickFilterWindows(*filter, *view);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    view->setCurrentIndex(browse.model().index(1, 0));
    if (press == Qt::Key_F7) // a level to cancel
        key(view, Qt::Key_F5);
    adapter.hook = QString::fromLatin1(hook);
    ender.end = deleting(goes, filter, window);
    key(view, press);
    EXPECT_EQ(ender.ran, 1);
    settle();
    EXPECT_EQ(bool(window), goes != Goes::Window);
    if (window) { // the list's keys are plain keys again
        key(view, Qt::Key_F5);
        key(view, Qt::Key_Down);
        EXPECT_EQ(view->currentIndex().row(), 2);
        delete window.data();
    }
    if (filter) { // a filter whose window went goes on without one
        EXPECT_EQ(filter->side(), nullptr);
        filter->CANCELALL();
        EXPECT_EQ(filter->FILTERNUM, 0);
        delete filter;
    }
}

// The security's hooks are the program's: the access check may delete the button it decides on
// (with its window) or the security object, and the clock, the date or the user asked as the
// activity or a logon's hand-over is kept may delete the security object.
void securityHook(const char* hook, Goes goes)
{
    struct Ending : HBGT::SECURITYCLASS {
        QString hook;
        Ender* ender = nullptr;
        bool at(const char* name) { return hook == QLatin1String(name) && ender->fire(); }
        bool CHECKACCESS(int, std::optional<bool>, const QString&, std::optional<bool>) override
        {
            return !at("CHECKACCESS");
        }
        int clock() override { return at("clock") ? 0 : 100000; }
        int today() override { return at("today") ? 0 : 46000; }
        int GET_USERNO(bool lock) override { return at("GET_USERNO") ? 0 : SECURITYCLASS::GET_USERNO(lock); }
    };
    const testsupport::TempFolder folder;
    Ender ender;
    auto* security = new Ending;
    security->prevLogonFolder = folder.path();
    security->INACTIVITYPERIOD = 30000;
    security->SET_USERNO(3);
    security->UPDATEACTIVITY(); // the activity the frame's timer measures from
    security->hook = QString::fromLatin1(hook);
    security->ender = &ender;
    QPointer<QWidget> window = new QWidget;
    auto* button = new QPushButton(QStringLiteral("Runtime"), window);
    button->hide();
    ender.end = deleting(goes, security, window);
    const QString hooked = security->hook;
    if (hooked == QLatin1String("CHECKACCESS"))
        security->PREPARERUNTIMEBUTTON(button);
    else if (hooked == QLatin1String("today"))
        EXPECT_FALSE(security->PREPAREPREVIOUSLOGON());
    else if (hooked == QLatin1String("GET_USERNO"))
        security->UPDATEACTIVITY();
    else
        EXPECT_FALSE(security->TAKEACTIVITYFRAMEEVENT(true));
    EXPECT_EQ(ender.ran, 1);
    EXPECT_EQ(bool(window), goes != Goes::Window);
    if (window) { // its button is left as it was
        EXPECT_TRUE(button->isHidden());
        delete window.data();
    }
    delete security;
}

// A search form's hooks, reached from its work button as it builds the filter, may delete the
// form or the window it searches in.
void queryForm(const char* hook, Goes goes)
{
    struct NoReader : DTRV::QbeReader {
        bool first(const QString&) override { return false; }
        bool next() override { return false; }
        void close() override {}
    };
    struct Ending : DTRV::FORMCLASS {
        using FORMCLASS::FORMCLASS;
        QString hook;
        Ender* ender = nullptr;
        void SUMMARIZECRITERIA() override
        {
            if (hook == QLatin1String("SUMMARIZECRITERIA"))
                ender->fire();
        }
        bool FORMATFILTER(QString& filter) override
        {
            return hook == QLatin1String("FORMATFILTER") && ender->fire() ? false : FORMCLASS::FORMATFILTER(filter);
        }
    };
    Ender ender;
    QPointer<QWidget> window = new QWidget;
    auto* layout = new QVBoxLayout(window);
    auto* entry = new QLineEdit(window);
    auto* work = new QPushButton(QStringLiteral("Traži"), window);
    layout->addWidget(entry);
    layout->addWidget(work);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    DTRV::GLOBALCLASS global;
    NoReader reader;
    auto* form = new Ending(reader);
    form->hook = QString::fromLatin1(hook);
    form->ender = &ender;
    form->INIT(global, QStringLiteral("X"));
    form->SUPPORTSELECT = 2; // the filter only
    form->ADDFIELD(QStringLiteral("X"), QStringLiteral("X"), QStringLiteral("V"), QStringLiteral("V"), DTRV::FIELD_STRING,
                   {}, {}, false, entry);
    int closedWith = 0;
    QObject::connect(form, &DTRV::FORMCLASS::closeForm, [&](int r) { closedWith = r; });
    form->PREPAREQBEWINDOW(window, nullptr, work, nullptr, nullptr, nullptr);
    entry->setFocus();
    entry->setText(QStringLiteral("Šimić")); // typed, not yet taken: the work button takes it
    ender.end = deleting(goes, form, window);
    click(work, work->rect().center());
    EXPECT_EQ(ender.ran, 1);
    settle();
    EXPECT_EQ(bool(window), goes != Goes::Window);
    if (window) { // a plain window now
        QTest::keyClicks(entry, QStringLiteral("a"));
        EXPECT_EQ(entry->text(), QStringLiteral("Šimića"));
        delete window.data();
    }
    if (form) { // a form whose window went still builds its filter, or tells why not
        EXPECT_EQ(closedWith, QLatin1String(hook) == QLatin1String("FORMATFILTER") ? 0 : 12);
        delete form;
    }
}

// A filter builder's hooks and the windows the program gives it may delete the builder: as it
// writes a set of values, asks a query's name, offers the saved queries or asks before a delete.
void filterBuilder(const char* hook)
{
    struct Ending : ext::CFILTERLIST {
        QString hook;
        Ender* ender = nullptr;
        QString GENERATESET(const QString& values, int dataType, const QString& picture) override
        {
            if (hook == QLatin1String("GENERATESET") && ender->fire())
                return QStringLiteral("'a'");
            return CFILTERLIST::GENERATESET(values, dataType, picture);
        }
    };
    struct Windows : ext::FilterListWindows {
        QString hook;
        Ender* ender = nullptr;
        bool at(const char* name) { return hook == QLatin1String(name) && ender->fire(); }
        bool nameWindow(QString& name, const std::function<QString(const QString&)>&) override
        {
            name = QStringLiteral("Zagreb");
            at("nameWindow");
            return true;
        }
        QString listWindow(QStringList& names, const std::function<bool(const QString&)>& remove) override
        {
            if (hook == QLatin1String("confirm")) { // its Delete asks first
                remove(names.value(0));
                return {};
            }
            at("listWindow");
            return names.value(0);
        }
        void inform(const QString&, const QString&) override {}
        bool confirm(const QString&, const QString&) override { return !at("confirm"); }
    };
    const testsupport::TempFolder folder;
    Ender ender;
    Windows windows;
    auto* builder = new Ending;
    builder->INIT();
    builder->ADDCOL(QStringLiteral("Town"), QStringLiteral("CON:Grad"), 18, QStringLiteral("@s20"), false);
    builder->APPNAME = QStringLiteral("Velmora");
    builder->PROCNAME = QStringLiteral("Imenik");
    builder->INITINI(folder.file(QStringLiteral("q.ini")));
    builder->setWindows(&windows);
    builder->FILTERQ = {{"Town", "IN", "Split,Zadar", "DONE"}};
    builder->SAVE(); // a saved query to offer
    ASSERT_EQ(builder->queryNames(), QStringList{QStringLiteral("Zagreb")});
    builder->hook = windows.hook = QString::fromLatin1(hook);
    builder->ender = windows.ender = &ender;
    ender.end = [&] { delete std::exchange(builder, nullptr); };
    const QString hooked = builder->hook;
    if (hooked == QLatin1String("GENERATESET"))
        EXPECT_EQ(builder->GETFILTER(), QString());
    else if (hooked == QLatin1String("nameWindow"))
        builder->SAVEAS();
    else
        builder->LOAD();
    EXPECT_EQ(ender.ran, 1);
    EXPECT_EQ(builder, nullptr);
}

// ---- a refused value's box -----------------------------------------------------------------------

// A value longer than its column is refused with the runtime's own box, really shown: while it is
// open the program's timer deletes the edit or the list's window. Nothing of what went is
// touched once the box closes, nothing is stored, and a list that stays takes clicks again.
void refusedValueBox(Goes goes)
{
    auto shown = std::make_shared<ShownWindows>();
    vrt::setPresenter(shown);
    const testsupport::OnScopeExit presenterBack([] { testsupport::installScriptedPresenter(); });
    QStandardItemModel model(3, 1);
    for (int r = 0; r < 3; ++r)
        model.setItem(r, 0, new QStandardItem(QStringLiteral("Šifra %1").arg(r)));
    QPointer<QTableView> view = new QTableView;
    view->setModel(&model);
    view->resize(400, 200);
    QPointer<SBRW::EditInPlace> edit = new SBRW::EditInPlace(view, view); // the list's window owns it
    int stored = 0;
    edit->addColumn(0, SBRW::EditColumn(SBRW::CellKind::Entry, {}, [&stored](int, const QString&) {
                           ++stored;
                           return true;
                       }).withLength(5, QStringLiteral("Šifra")));
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    ASSERT_TRUE(edit->edit(0, 0));
    auto* entry = qobject_cast<QLineEdit*>(edit->control());
    ASSERT_NE(entry, nullptr);
    entry->setText(QStringLiteral("Čćžšđ predugo"));
    bool opened = false;
    const QPointer<QTimer> watch = testsupport::whenOpen([] { return QApplication::activeModalWidget(); }, [&](QWidget* modal) {
        opened = true;
        const QPointer<QWidget> box(modal);
        if (goes == Goes::Object)
            delete edit.data();
        else
            delete view.data();
        if (auto* b = qobject_cast<QMessageBox*>(box.data()))
            b->button(QMessageBox::Ok)->click();
    });
    key(entry, Qt::Key_Return);
    WAIT_TRUE(opened);
    settle();
    delete watch.data();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(edit);
    EXPECT_EQ(bool(view), goes == Goes::Object);
    EXPECT_EQ(stored, 0);
    EXPECT_EQ(model.item(0, 0)->text(), QStringLiteral("Šifra 0"));
    if (view) { // a plain list again: a click moves its current cell
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(model.index(2, 0)).center());
        EXPECT_EQ(view->currentIndex(), model.index(2, 0));
        delete view.data();
    }
}

// ---- the marks' question before a delete --------------------------------------------------------

// Rows whose deletes are counted and taken.
class CountedDeletes : public TenRows {
public:
    bool deleteRecord(const QVariant&) override
    {
        ++deleted;
        return true;
    }
    int deleted = 0;
};

// Delete on a list with every row marked asks first, in the runtime's own box, really shown;
// while it is open the program's timer deletes the marks or the list's window, and the box is
// answered Yes. Marks that went delete nothing; marks whose window went delete what they asked.
void marksAskBeforeDeleting(Goes goes)
{
    auto shown = std::make_shared<ShownWindows>();
    vrt::setPresenter(shown);
    const testsupport::OnScopeExit presenterBack([] { testsupport::installScriptedPresenter(); });
    CountedDeletes source;
    vrt::Browse browse(source);
    browse.resetFromView();
    QPointer<vrt::BrowseView> view = new vrt::BrowseView(browse);
    view->resize(300, 300);
    auto* marks = new ext::WINMARKCLASS;
    marks->INIT(browse);
    new ext::WinMarkView(*view, *marks);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    key(view, Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(marks->MARKQ.size(), 10u);
    bool opened = false;
    const QPointer<QTimer> watch = testsupport::whenOpen([] { return QApplication::activeModalWidget(); }, [&](QWidget* modal) {
        opened = true;
        const QPointer<QWidget> box(modal);
        deleting(goes, marks, view)();
        if (auto* b = qobject_cast<QMessageBox*>(box.data()))
            b->button(QMessageBox::Yes)->click();
    });
    key(view, Qt::Key_Delete);
    WAIT_TRUE(opened);
    settle();
    delete watch.data();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(bool(view), goes == Goes::Object);
    EXPECT_EQ(marks != nullptr, goes == Goes::Window);
    EXPECT_EQ(source.deleted, goes == Goes::Window ? 10 : 0);
    delete view.data();
    delete marks;
}

} // namespace

TEST(HandlersEndTheirCallers, AListsCurrentCellHandlerMayDeleteTheEditMovingOn)
{
    for (const Qt::Key pressed : {Qt::Key_Tab, Qt::Key_Down}) {
        SCOPED_TRACE(pressed == Qt::Key_Tab ? "Tab" : "Down");
        editMovesOn(pressed);
    }
}

TEST(HandlersEndTheirCallers, ARefusedValuesBoxMayOutliveTheEditOrItsList)
{
    for (const Goes goes : {Goes::Object, Goes::Window}) {
        SCOPED_TRACE(nameOf(goes));
        refusedValueBox(goes);
    }
}

TEST(HandlersEndTheirCallers, TheRtfEditorsQuestionsAndDialogsMayOutliveItOrItsWindow)
{
    for (const char* button : {"new", "open", "save", "print"})
        for (const RtfGoes goes : {RtfGoes::Controller, RtfGoes::Editor, RtfGoes::Window}) {
            SCOPED_TRACE(testing::Message() << button << " deleting "
                                            << (goes == RtfGoes::Controller ? "the controller"
                                                : goes == RtfGoes::Editor   ? "the text editor"
                                                                            : "the window"));
            rtfAsks(button, goes);
        }
}

TEST(HandlersEndTheirCallers, AQuickFiltersDoubleKeyMayDeleteTheFilterOrItsWindow)
{
    for (const Goes goes : {Goes::Object, Goes::Window}) {
        SCOPED_TRACE(nameOf(goes));
        quickFilterDouble(goes);
    }
}

TEST(HandlersEndTheirCallers, AQuickFiltersBrowseMayDeleteTheFilterOrItsWindow)
{
    const struct {
        const char* hook;
        Qt::Key press;
    } cases[] = {{"SETFILTER", Qt::Key_F5}, {"RESETSORT", Qt::Key_F5}, {"SETFILTER", Qt::Key_F7}, {"RESETSORT", Qt::Key_F7}};
    for (const auto& c : cases)
        for (const Goes goes : {Goes::Object, Goes::Window}) {
            SCOPED_TRACE(testing::Message() << c.hook << " on " << QKeySequence(c.press).toString().toStdString()
                                            << " deleting " << nameOf(goes));
            quickFilterBrowse(c.hook, c.press, goes);
        }
}

TEST(HandlersEndTheirCallers, ASearchFormsHookMayDeleteTheFormOrItsWindow)
{
    for (const char* hook : {"SUMMARIZECRITERIA", "FORMATFILTER"})
        for (const Goes goes : {Goes::Object, Goes::Window}) {
            SCOPED_TRACE(testing::Message() << hook << " deleting " << nameOf(goes));
            queryForm(hook, goes);
        }
}

TEST(HandlersEndTheirCallers, AFilterBuildersHooksAndWindowsMayDeleteIt)
{
    for (const char* hook : {"GENERATESET", "nameWindow", "listWindow", "confirm"}) {
        SCOPED_TRACE(hook);
        filterBuilder(hook);
    }
}

TEST(HandlersEndTheirCallers, ASecurityHookMayDeleteTheSecurityOrTheButtonsWindow)
{
    const struct {
        const char* hook;
        Goes goes;
    } cases[] = {{"CHECKACCESS", Goes::Object}, {"CHECKACCESS", Goes::Window}, {"today", Goes::Object},
                 {"GET_USERNO", Goes::Object}, {"clock", Goes::Object}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hook << " deleting " << nameOf(c.goes));
        securityHook(c.hook, c.goes);
    }
}

TEST(HandlersEndTheirCallers, AProgressHookMayDeleteItsProcessOrWindow)
{
    for (const char* hook : {"TAKERECORD", "TAKEPAUSED", "TAKECANCELLED", "TAKECOMPLETED", "TAKENORECORDS", "GETPORCENTILE"})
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

TEST(HandlersEndTheirCallers, TheMarksQuestionBeforeADeleteMayOutliveThemOrTheirList)
{
    for (const Goes goes : {Goes::Object, Goes::Window}) {
        SCOPED_TRACE(nameOf(goes));
        marksAskBeforeDeleting(goes);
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
