#include "runtime/Browse.h"
#include "runtime/BrowseView.h"
#include "runtime/ErrorClass.h"
#include "runtime/UpdateDialog.h"
#include "runtime/WindowManager.h"
#include "tests/support/TestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QDialog>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <QTest>
#include <gtest/gtest.h>

using testsupport::presenter;

namespace {

// A fixture table with a record buffer, numbered rows and primed inserts, standing where a
// view of the data layer stands.
class FixtureTable : public vrt::BrowseSource, public vrt::FormTarget {
public:
    struct Rec {
        int id = 0;
        QString name;
        int group = 0; // lookup into a second table
    };
    std::vector<Rec> rows;
    Rec buffer;
    bool isPrimed = false;
    bool failSave = false;
    bool failDelete = false;
    bool vanished = false; // another program deleted the row the form saves
    int highWater = 0;

    void add(const QString& name, int group)
    {
        rows.push_back({++highWater, name, group});
    }
    Rec* find(int id)
    {
        for (auto& r : rows)
            if (r.id == id)
                return &r;
        return nullptr;
    }

    QStringList headers() const override { return {"ID", "Naziv", "Grupa"}; }
    std::vector<vrt::BrowseRow> fetchRows(const vrt::BrowseQuery& q) override
    {
        std::vector<Rec> out;
        for (const auto& r : rows) {
            if (q.rangeValue.isValid() && r.group != q.rangeValue.toInt())
                continue;
            if (!q.filter.isEmpty() && !r.name.contains(q.filter, Qt::CaseInsensitive))
                continue;
            out.push_back(r);
        }
        if (q.order == 1)
            std::stable_sort(out.begin(), out.end(), [](const Rec& a, const Rec& b) {
                return a.name.toCaseFolded() < b.name.toCaseFolded();
            });
        std::vector<vrt::BrowseRow> result;
        for (const auto& r : out)
            result.push_back({r.id, {QString::number(r.id), r.name, QString::number(r.group)}});
        return result;
    }
    bool load(const QVariant& id) override
    {
        isPrimed = false;
        if (auto* r = find(id.toInt())) {
            buffer = *r;
            return true;
        }
        return false;
    }
    std::optional<QVariant> primeRecord() override
    {
        if (!primeNew())
            return std::nullopt;
        return buffer.id;
    }
    bool deleteRecord(const QVariant& id) override
    {
        if (failDelete)
            return false;
        return std::erase_if(rows, [&](const Rec& r) { return r.id == id.toInt(); }) == 1;
    }
    // FormTarget
    bool primed() const override { return isPrimed; }
    bool prime() override { return primeNew(); }
    bool save() override
    {
        if (vanished)
            return written(vrt::RecordNotAvailable);
        if (failSave)
            return false;
        Rec* r = find(buffer.id);
        if (!r)
            return false;
        *r = buffer;
        isPrimed = false;
        return true;
    }
    bool remove() override { return deleteRecord(buffer.id); }
    bool cancelAutoInc() override
    {
        isPrimed = false;
        return deleteRecord(buffer.id);
    }
    QString lastError() const override { return failSave ? "disk full" : QString(); }

private:
    bool primeNew()
    {
        buffer = {++highWater, {}, 0};
        rows.push_back(buffer); // stored at once, as priming does
        isPrimed = true;
        return true;
    }
};

// The test window: one list, whose update number 1 opens the table's form.
class TestWindow : public vrt::WindowManager {
public:
    FixtureTable& table;
    vrt::ErrorClass* errors = nullptr;
    std::function<bool()> pickGroup; // the lookup's picker
    std::vector<QString> titles;
    std::vector<QString> actions;
    std::vector<bool> red;

    explicit TestWindow(FixtureTable& t) : table(t) {}

    int run(int number, int request) override
    {
        if (number != 1)
            return vrt::WindowManager::run(number, request);
        vrt::UpdateFormController form(table, request, "F_Fixture");
        form.setErrors(errors);
        form.setFields({
            {"FIX:ID", "ID:", [this] { return QString::number(table.buffer.id); }, {}, true},
            {"FIX:NAZIV", "Naziv:", [this] { return table.buffer.name; },
             [this](const QString& v) { table.buffer.name = v; }},
        });
        if (pickGroup)
            form.addLookup({"FIX:GRUPA", [this] { return table.buffer.group != 0; }, pickGroup});
        vrt::UpdateDialog dialog(form, "Update Records...");
        titles.push_back(dialog.titleLabel()->text());
        actions.push_back(dialog.actionLabel()->text());
        red.push_back(dialog.titleLabel()->styleSheet().contains("#ff0000"));
        return dialog.run();
    }
};

// Drives the form the way a user would: type into entries, then press OK or Prekid.
vrt::DialogRunner script(std::map<QString, QString> typed, bool ok, int* shown = nullptr)
{
    return [=](QDialog& d) {
        auto& dialog = dynamic_cast<vrt::UpdateDialog&>(d);
        if (shown)
            ++*shown;
        for (const auto& [field, text] : typed)
            dialog.entry(field)->setText(text);
        QTest::mouseClick(ok ? dialog.okButton() : dialog.cancelButton(), Qt::LeftButton);
        return dialog.result();
    };
}

class Framework : public ::testing::Test {
protected:
    void SetUp() override
    {
        presenter().clear();
        for (auto [name, group] : std::vector<std::pair<QString, int>>{
                 {"Zagreb", 1}, {"Osijek", 2}, {"Split", 1}, {"Rijeka", 2}, {"Pula", 1}})
            table.add(name, group);
        window.errors = &errors;
        errors.init();
    }
    FixtureTable table;
    TestWindow window{table};
    vrt::ErrorClass errors;
};

QStringList names(vrt::Browse& b)
{
    QStringList out;
    for (const auto& r : b.model().rows())
        out << r.cells[1];
    return out;
}

} // namespace

TEST_F(Framework, BrowseOrderRangeFilterAndLocator)
{
    vrt::Browse browse(table, &window);
    browse.addOrder({"ID", -1});
    browse.addOrder({"Naziv", 1});
    browse.resetFromView();
    EXPECT_EQ(names(browse), QStringList({"Zagreb", "Osijek", "Split", "Rijeka", "Pula"}));
    ASSERT_TRUE(browse.selectId(3)); // Split

    browse.setOrder(1); // the selection follows the record into the new order
    EXPECT_EQ(names(browse), QStringList({"Osijek", "Pula", "Rijeka", "Split", "Zagreb"}));
    EXPECT_EQ(browse.selectedId(), QVariant(3));

    struct Locate {
        QString typed;
        QString lands;
    };
    // A text nothing starts with leaves the selection where it was.
    for (const auto& c : {Locate{"r", "Rijeka"}, Locate{"SP", "Split"}, Locate{"t", "Split"}, Locate{"Q", "Split"},
                          Locate{"z", "Zagreb"}, Locate{"zz", "Zagreb"}, Locate{"", "Osijek"}})
        EXPECT_EQ(names(browse)[browse.locate(c.typed)], c.lands) << c.typed.toStdString();

    browse.setRange(1);
    EXPECT_EQ(names(browse), QStringList({"Pula", "Split", "Zagreb"}));
    browse.setFilter("a");
    EXPECT_EQ(names(browse), QStringList({"Pula", "Zagreb"}));
    // The selected record left the list: the selection stays at the same place.
    EXPECT_TRUE(browse.selected() >= 0 && browse.selected() < 2);
    browse.setFilter({});
    browse.setRange({});
    EXPECT_EQ(browse.model().rowCount(), 5);

    // A reset by the window reaches the list.
    table.add("Varaždin", 2);
    window.reset(true);
    EXPECT_EQ(browse.model().rowCount(), 6);
}

TEST_F(Framework, UpdateRequestsThroughTheForm)
{
    struct Case {
        const char* name;
        int request;
        bool ok;
        int response;
        QStringList after; // names in id order
        QString title;
        QString action;
        bool red;
    };
    const QStringList base{"Zagreb", "Osijek", "Split", "Rijeka", "Pula"};
    const Case cases[] = {
        {"insert", vrt::INSERT_RECORD, true, vrt::REQUEST_COMPLETED, base + QStringList{"Novo"},
         "Unos novog zapisa", "Zapis će biti dodan", false},
        {"insert cancelled", vrt::INSERT_RECORD, false, vrt::REQUEST_CANCELLED, base,
         "Unos novog zapisa", "Zapis će biti dodan", false},
        {"change", vrt::CHANGE_RECORD, true, vrt::REQUEST_COMPLETED,
         {"Zagreb", "Osijek", "Novo", "Rijeka", "Pula"}, "Izmjena zapisa", "Zapis će biti promijenjen", false},
        {"change cancelled", vrt::CHANGE_RECORD, false, vrt::REQUEST_CANCELLED, base,
         "Izmjena zapisa", "Zapis će biti promijenjen", false},
        {"delete", vrt::DELETE_RECORD, true, vrt::REQUEST_COMPLETED, {"Zagreb", "Osijek", "Rijeka", "Pula"},
         "BRISANJE zapisa", "", true},
        {"delete cancelled", vrt::DELETE_RECORD, false, vrt::REQUEST_CANCELLED, base,
         "BRISANJE zapisa", "", true},
        {"view", vrt::VIEW_RECORD, true, vrt::REQUEST_CANCELLED, base, "Update Records...", "Pregled zapisa", false},
    };
    for (const auto& c : cases) {
        FixtureTable fresh;
        for (const auto& n : base)
            fresh.add(n, 1);
        TestWindow w(fresh);
        vrt::Browse browse(fresh, &w);
        browse.setUpdateNumber(1);
        browse.resetFromView();
        browse.selectId(3);
        int shown = 0;
        testsupport::ScopedDialogRunner runner(script({{"FIX:NAZIV", "Novo"}}, c.ok, &shown));
        EXPECT_EQ(browse.ask(c.request), c.response) << c.name;
        EXPECT_EQ(shown, 1) << c.name;
        QStringList after;
        for (const auto& r : fresh.rows)
            after << r.name;
        EXPECT_EQ(after, c.after) << c.name;
        EXPECT_EQ(names(browse), c.after) << c.name; // the list shows what is stored
        ASSERT_EQ(w.titles.size(), 1u);
        EXPECT_EQ(w.titles[0], c.title) << c.name;
        EXPECT_EQ(w.actions[0], c.action) << c.name;
        EXPECT_EQ(w.red[0], c.red) << c.name;
        if (c.request == vrt::INSERT_RECORD && c.ok) {
            EXPECT_EQ(browse.selectedId(), QVariant(6)) << c.name; // the new row is selected
        }
        if (c.request == vrt::INSERT_RECORD && !c.ok) {
            EXPECT_EQ(fresh.find(6), nullptr) << c.name; // the primed row is gone
            EXPECT_FALSE(fresh.isPrimed) << c.name;
        }
    }
}

// A record that leaves the list (deleted here, or moved away by the caller) hands the
// selection to the record that followed it, by id, though the read that drops it also brings
// rows in above; the last record hands it to the one before. A row number the list shows is
// that row's record while a read is still pending under it.
TEST_F(Framework, ARecordLeavingTheListHandsTheSelectionToItsFollowerById)
{
    // By name: Osijek 2, Pula 5, Rijeka 4, Split 3, Zagreb 1.
    enum class Leaves { Deleted, MovedAway, RowClicked };
    const struct {
        const char* name;
        Leaves how;
        int selected; // or the row clicked
        int lands;
    } cases[] = {
        {"deleted while rows come in above", Leaves::Deleted, 4, 3},
        {"moved away while rows come in above", Leaves::MovedAway, 4, 3},
        {"the last one deleted", Leaves::Deleted, 1, 3},
        {"a row clicked with a read pending", Leaves::RowClicked, 2, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FixtureTable fresh;
        for (const auto& n : {"Zagreb", "Osijek", "Split", "Rijeka", "Pula"})
            fresh.add(n, 1);
        vrt::Browse browse(fresh, nullptr);
        browse.addOrder({"ID", -1});
        browse.addOrder({"Naziv", 1});
        browse.setOrder(1);
        const auto receive = [&] { // another writer's rows, sorting above; read at the next turn
            fresh.add("Anić", 1);
            fresh.add("Babić", 1);
            browse.requestReset();
        };
        if (c.how == Leaves::RowClicked) {
            receive();
            EXPECT_TRUE(browse.select(c.selected));
        } else {
            ASSERT_TRUE(browse.selectId(c.selected));
            if (c.how == Leaves::Deleted) {
                browse.setDeleteQuestion([&] {
                    receive();
                    return true;
                });
                EXPECT_EQ(browse.ask(vrt::DELETE_RECORD), vrt::REQUEST_COMPLETED);
            } else {
                receive();
                fresh.deleteRecord(c.selected);
            }
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return !browse.readPending(); }));
        EXPECT_EQ(browse.selectedId(), QVariant(c.lands));
    }
}

TEST_F(Framework, FailedSaveKeepsTheFormOpenAndReports)
{
    vrt::Browse browse(table, &window);
    browse.setUpdateNumber(1);
    browse.resetFromView();
    browse.selectId(2);
    table.failSave = true;
    int presses = 0;
    testsupport::ScopedDialogRunner runner([&](QDialog& d) {
        auto& dialog = dynamic_cast<vrt::UpdateDialog&>(d);
        dialog.entry("FIX:NAZIV")->setText("Novo");
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        ++presses;
        EXPECT_EQ(dialog.result(), 0); // still open
        table.failSave = false;
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        ++presses;
        return dialog.result();
    });
    EXPECT_EQ(browse.changeRecord(), vrt::REQUEST_COMPLETED);
    EXPECT_EQ(presses, 2);
    EXPECT_EQ(table.find(2)->name, "Novo");
    ASSERT_EQ(presenter().calls().size(), 1u);
    EXPECT_TRUE(presenter().calls()[0].text.contains("disk full"));
}

TEST_F(Framework, LookupPickerOnOpenAndOnOk)
{
    // The picker is cancelled when the insert opens and on the first OK: the save stops with
    // the focus on the field; the second OK picks and saves.
    std::vector<bool> answers{false, false, true};
    size_t picks = 0;
    window.pickGroup = [&] {
        const bool ok = picks < answers.size() && answers[picks];
        ++picks;
        if (ok)
            table.buffer.group = 2;
        return ok;
    };
    vrt::Browse browse(table, &window);
    browse.setUpdateNumber(1);
    testsupport::ScopedDialogRunner runner([&](QDialog& d) {
        auto& dialog = dynamic_cast<vrt::UpdateDialog&>(d);
        EXPECT_EQ(picks, 1u); // pressed by the form itself
        dialog.entry("FIX:NAZIV")->setText("Dubrovnik");
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), 0);
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        return dialog.result();
    });
    EXPECT_EQ(browse.insertRecord(), vrt::REQUEST_COMPLETED);
    EXPECT_EQ(picks, 3u);
    EXPECT_EQ(table.rows.back().name, "Dubrovnik");
    EXPECT_EQ(table.rows.back().group, 2);
}

TEST_F(Framework, FieldHistoryBringsBackTheLastSavedValue)
{
    vrt::Browse browse(table, &window);
    browse.setUpdateNumber(1);
    browse.resetFromView();
    browse.selectId(1);
    {
        testsupport::ScopedDialogRunner runner(script({{"FIX:NAZIV", "Karlovac"}}, true));
        browse.changeRecord();
    }
    browse.selectId(2);
    testsupport::ScopedDialogRunner runner([&](QDialog& d) {
        auto& dialog = dynamic_cast<vrt::UpdateDialog&>(d);
        QLineEdit* name = dialog.entry("FIX:NAZIV");
        EXPECT_EQ(name->text(), "Osijek");
        QTest::keyClick(name, Qt::Key_H, Qt::ControlModifier);
        EXPECT_EQ(name->text(), "Karlovac");
        QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
        return dialog.result();
    });
    EXPECT_EQ(browse.changeRecord(), vrt::REQUEST_CANCELLED);
    EXPECT_EQ(table.find(2)->name, "Osijek");
}

TEST_F(Framework, DeleteWithoutAFormAsksFirst)
{
    vrt::Browse browse(table, &window);
    browse.setErrors(&errors);
    browse.resetFromView();
    browse.selectId(4);
    presenter().queueButton(vrt::BUTTON_NO);
    EXPECT_EQ(browse.deleteRecord(), vrt::REQUEST_CANCELLED);
    EXPECT_NE(table.find(4), nullptr);
    presenter().queueButton(vrt::BUTTON_YES);
    EXPECT_EQ(browse.deleteRecord(), vrt::REQUEST_COMPLETED);
    EXPECT_EQ(table.find(4), nullptr);
    EXPECT_EQ(browse.selectedId(), QVariant(5)); // the row that took its place
    ASSERT_EQ(presenter().calls().size(), 2u);
    EXPECT_EQ(presenter().calls()[0].text, "Are you sure you want to delete the highlighted record?");
    // Without an update procedure there is nothing to insert or change with.
    EXPECT_EQ(browse.insertRecord(), vrt::REQUEST_CANCELLED);
    EXPECT_EQ(table.rows.size(), 4u);
    auto& popup = browse.popup();
    EXPECT_FALSE(popup.item(popup.idOf("Insert"))->enabled);
    EXPECT_FALSE(popup.item(popup.idOf("Change"))->enabled);
    EXPECT_TRUE(popup.item(popup.idOf("Delete"))->enabled);
}

TEST_F(Framework, ViewDrivesTheBrowse)
{
    vrt::Browse browse(table, &window);
    browse.addOrder({"ID", 1});
    browse.setUpdateNumber(1);
    browse.resetFromView();
    vrt::BrowseView view(browse);
    view.show();
    QTest::keyClicks(&view, "ri");
    EXPECT_EQ(browse.selectedId(), QVariant(4));
    EXPECT_EQ(view.currentIndex().row(), browse.selected());
    int shown = 0;
    testsupport::ScopedDialogRunner runner(script({{"FIX:NAZIV", "Rovinj"}}, true, &shown));
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(table.find(4)->name, "Rovinj");
    // The popup's Izmjena reaches the same form.
    {
        const testsupport::ScopedHook<vrt::PopupMenu::Runner> runner(
            &vrt::PopupMenu::setRunner, [](const vrt::PopupMenu& m, QPoint, QWidget*) { return m.idOf("Change"); });
        browse.popup().ask();
    }
    EXPECT_EQ(shown, 2);
}

TEST_F(Framework, ARowTheFormPrimedItselfGoesAgainOnCancel)
{
    vrt::UpdateFormController form(table, vrt::INSERT_RECORD, "F_Test");
    ASSERT_TRUE(form.open()); // no caller primed: the form numbers and stores a row itself
    EXPECT_EQ(table.rows.size(), 6u);
    form.cancel();
    EXPECT_EQ(table.rows.size(), 5u) << "a cancelled insert leaves no empty row behind";
    EXPECT_EQ(form.response(), vrt::REQUEST_CANCELLED);
}

// In a form, Return and the keypad's Enter on a focused tool button (a field's lookup) or a
// push button press that button, not the form's default OK; on a field they still press OK.
TEST(FormButtonKeys, EnterPressesTheFocusedButtonNotTheDefault)
{
    QDialog form;
    auto* field = new QLineEdit(&form);
    auto* lookup = new QToolButton(&form);
    auto* other = new QPushButton(QStringLiteral("Partner"), &form);
    auto* ok = new QPushButton(QStringLiteral("OK"), &form);
    auto* layout = new QVBoxLayout(&form);
    for (QWidget* w : {static_cast<QWidget*>(field), static_cast<QWidget*>(lookup), static_cast<QWidget*>(other),
                       static_cast<QWidget*>(ok)})
        layout->addWidget(w);
    ok->setDefault(true);
    std::map<QString, int> pressed;
    QObject::connect(lookup, &QToolButton::clicked, [&] { ++pressed[QStringLiteral("lookup")]; });
    QObject::connect(other, &QPushButton::clicked, [&] { ++pressed[QStringLiteral("other")]; });
    QObject::connect(ok, &QPushButton::clicked, [&] { ++pressed[QStringLiteral("ok")]; });
    vrt::FormKeys keys(form);
    form.show();
    for (const auto& [key, modifiers] : {std::pair<int, Qt::KeyboardModifiers>{Qt::Key_Return, {}},
                                         std::pair<int, Qt::KeyboardModifiers>{Qt::Key_Enter, Qt::KeypadModifier}}) {
        pressed.clear();
        for (QAbstractButton* b : {static_cast<QAbstractButton*>(lookup), static_cast<QAbstractButton*>(other)}) {
            b->setFocus();
            QTest::keyClick(b, Qt::Key(key), modifiers);
        }
        EXPECT_EQ(pressed, (std::map<QString, int>{{QStringLiteral("lookup"), 1}, {QStringLiteral("other"), 1}}));
        field->setFocus();
        QTest::keyClick(field, Qt::Key(key), modifiers);
        EXPECT_EQ(pressed[QStringLiteral("ok")], 1);
        form.show();
    }
}

namespace {

// Shows the program's code running while a message is up: the first message shown runs `end`,
// then is answered as the scripted presenter answers it (its default button).
class EndingPresenter : public testsupport::ScriptedPresenter {
public:
    std::function<void()> end;
    int shown = 0;
    int message(const vrt::MessageArgs& args) override
    {
        ++shown;
        if (end)
            std::exchange(end, nullptr)();
        return ScriptedPresenter::message(args);
    }
};

// Answers the runtime's messages through an EndingPresenter while it lives.
struct EndingMessages {
    std::shared_ptr<EndingPresenter> presenter = std::make_shared<EndingPresenter>();
    EndingMessages() { vrt::setPresenter(presenter); }
    ~EndingMessages() { testsupport::installScriptedPresenter(); }
};

enum class Ends { TheObject, ItsWindow };

// A press and release as the user gives them; the release goes only to a widget still there.
void pressKey(QWidget* widget, Qt::Key key)
{
    const QPointer<QWidget> still(widget);
    QTest::keyPress(widget, key);
    if (still)
        QTest::keyRelease(widget, key);
}
void clickButton(QWidget* button)
{
    const QPointer<QWidget> still(button);
    QTest::mousePress(button, Qt::LeftButton);
    if (still)
        QTest::mouseRelease(button, Qt::LeftButton);
}

} // namespace

// A message a list or a form raises runs the program's code while it is up, which may end the
// list or the form, or the window holding it: nothing of what went is touched after, and what
// is left goes on working.
TEST_F(Framework, AMessageThatEndsItsListOrFormTouchesNothingOfIt)
{
    enum class Raised { DeleteQuestion, DeleteRefused };
    const struct {
        const char* what;
        Raised raised;
    } lists[] = {
        {"the list's delete question", Raised::DeleteQuestion},
        {"the list's refused delete", Raised::DeleteRefused},
    };
    for (const auto& c : lists)
        for (const Ends ends : {Ends::TheObject, Ends::ItsWindow}) {
            SCOPED_TRACE(std::string(c.what) + (ends == Ends::TheObject ? ", ending the list" : ", ending its window"));
            table.failDelete = c.raised == Raised::DeleteRefused;
            EndingMessages messages;
            QPointer<QWidget> window = new QWidget;
            auto* browse = new vrt::Browse(table);
            browse->setErrors(&errors);
            if (c.raised == Raised::DeleteRefused)
                browse->setDeleteQuestion([] { return true; });
            browse->resetFromView();
            const int id = table.rows.front().id;
            ASSERT_TRUE(browse->selectId(id));
            QPointer<vrt::BrowseView> view = new vrt::BrowseView(*browse, window);
            window->show();
            messages.presenter->end = [&] {
                if (ends == Ends::TheObject) {
                    delete view.data();
                    delete std::exchange(browse, nullptr);
                } else {
                    delete window.data();
                }
            };
            pressKey(view, Qt::Key_Delete);
            EXPECT_EQ(messages.presenter->shown, 1);
            EXPECT_EQ(bool(window), ends == Ends::TheObject);
            // Asked and answered yes, a list still there deletes the row; one that went does not.
            const bool deleted = c.raised == Raised::DeleteQuestion && ends == Ends::ItsWindow;
            EXPECT_EQ(table.find(id) == nullptr, deleted);
            if (browse) { // the list goes on, read again
                browse->resetFromView();
                EXPECT_EQ(browse->model().rows().size(), table.rows.size());
            }
            delete window.data();
            delete browse;
            table.failDelete = false;
        }

    const struct {
        const char* what;
        int request;
        bool vanished = false;
    } forms[] = {
        {"the form's refused save", vrt::CHANGE_RECORD},
        {"the form's record gone meanwhile", vrt::CHANGE_RECORD, true},
        {"the form's delete question", vrt::DELETE_RECORD},
    };
    for (const auto& c : forms)
        for (const Ends ends : {Ends::TheObject, Ends::ItsWindow}) {
            SCOPED_TRACE(std::string(c.what) + (ends == Ends::TheObject ? ", ending the form" : ", ending its window"));
            ASSERT_TRUE(table.load(table.rows.back().id));
            table.failSave = c.request == vrt::CHANGE_RECORD;
            table.vanished = c.vanished;
            const std::size_t rowsBefore = table.rows.size();
            EndingMessages messages;
            QPointer<QWidget> window = new QWidget;
            auto* form = new vrt::UpdateFormController(table, c.request, "F_Fixture");
            form->setErrors(&errors);
            form->setAskDelete(true);
            form->setFields({{"FIX:NAZIV", "Naziv:", [this] { return table.buffer.name; },
                              [this](const QString& v) { table.buffer.name = v; }}});
            QPointer<vrt::UpdateDialog> dialog = new vrt::UpdateDialog(*form, "Update Records...", window);
            ASSERT_TRUE(form->open());
            dialog->show();
            messages.presenter->end = [&] {
                if (ends == Ends::TheObject)
                    delete std::exchange(form, nullptr);
                else
                    delete window.data();
            };
            clickButton(dialog->okButton());
            EXPECT_EQ(messages.presenter->shown, 1);
            EXPECT_EQ(bool(dialog), ends == Ends::TheObject);
            // Only a form still there takes the answer: a delete asked and answered yes is done.
            const bool deleted = c.request == vrt::DELETE_RECORD && ends == Ends::ItsWindow;
            EXPECT_EQ(table.rows.size(), deleted ? rowsBefore - 1 : rowsBefore);
            if (form && (deleted || c.vanished)) { // the form ended, answering what it did
                EXPECT_EQ(form->response(), deleted ? vrt::REQUEST_COMPLETED : vrt::REQUEST_CANCELLED);
            } else if (form) { // the form stays open; Cancel ends it
                EXPECT_EQ(form->response(), 0);
                form->cancel();
                EXPECT_EQ(form->response(), vrt::REQUEST_CANCELLED);
            }
            delete window.data();
            delete form;
            table.failSave = false;
            table.vanished = false;
        }
}
