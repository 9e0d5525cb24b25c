/*
 * Drives the query-by-form layer through real Qt widgets. FORMCLASS binds line edits to search
 * fields and turns what the user typed into criteria when the work button is clicked. It then
 * previews matching records one by one through a QbeReader, marks them through overridable tag
 * calls, or hands back only the filter, and reports the outcome with a closeForm code. ViewReader
 * feeds it contacts from a ViewManager, and MarkingForm scripts the task question, the progress
 * window and the marking store. Each fixture calls INIT, then ADDFIELD for each bound entry, then
 * PREPAREQBEWINDOW with the window and its buttons.
 */
#include "tests/data/DataFixture.h"

#include "extensions/QbeForm.h"
#include "extensions/QbeGlobal.h"
#include "runtime/DateTime.h"
#include "runtime/RequestCodes.h"
#include "runtime/ViewManager.h"

#include <functional>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <set>

using namespace DTRV;

namespace {

TEST(QbeForm, BeginSearchButtonsByEditSupportAndMarks)
{
    // edit and marked go to beginSearchButtons; order is the expected button sequence and focus
    // the button that receives focus.
    struct Case {
        int edit;
        bool marked;
        std::vector<int> order;
        int focus;
    };
    // A mark adds UNSELECT right after SELECT. Edit 1 puts EDIT first and focuses it, edit 2 puts
    // it just before CANCEL, and edit 0 leaves it out, with focus on SELECT.
    const std::vector<Case> cases = {
        {0, false, {TASK_SELECT, TASK_CANCEL}, TASK_SELECT},
        {0, true, {TASK_SELECT, TASK_UNSELECT, TASK_CANCEL}, TASK_SELECT},
        {1, false, {TASK_EDIT, TASK_SELECT, TASK_CANCEL}, TASK_EDIT},
        {1, true, {TASK_EDIT, TASK_SELECT, TASK_UNSELECT, TASK_CANCEL}, TASK_EDIT},
        {2, false, {TASK_SELECT, TASK_EDIT, TASK_CANCEL}, TASK_SELECT},
        {2, true, {TASK_SELECT, TASK_UNSELECT, TASK_EDIT, TASK_CANCEL}, TASK_SELECT},
    };
    for (const Case& c : cases) {
        const SearchTaskButtons b = beginSearchButtons(c.edit, c.marked);
        EXPECT_EQ(b.order, c.order) << c.edit << c.marked;
        EXPECT_EQ(b.focus, c.focus) << c.edit << c.marked;
    }
}

// A date or an amount typed into the form as its field's picture writes it becomes the
// criterion of that day or number, and the entry shows it back the same way; what is no date
// or number of the field beeps, stays in the entry and searches for nothing.
TEST(QbeForm, DateAndNumberEntriesReadThroughTheFieldsPicture)
{
    // Never yields a record; the cases rely on the filter-only mode set below instead of a
    // preview.
    struct NoReader : QbeReader {
        bool first(const QString&) override { return false; }
        bool next() override { return false; }
        void close() override {}
    };
    struct Case {
        int type;
        const char* picture;
        const char* typed;
        QString condition; // empty: refused
        const char* shown = nullptr; // the entry afterwards, when not as typed
    };
    const QString day = QString::number(vrt::dayFromDate(QDate(2024, 3, 15)));
    // 15.3.2024 is accepted under @d6 and written back as 15/03/2024, while 31/02/2024 is no date
    // and is refused. Under @n-14.`2 the dot groups thousands and the comma marks decimals, so
    // 1.234,50 reads as 1234.50.
    const Case cases[] = {
        {FIELD_DATE, "@d6", "15/03/2024", "X:V=" + day},
        {FIELD_DATE, "@d10", "2024/03/15", "X:V=" + day},
        {FIELD_DATE, "@d2", "03/15/2024", "X:V=" + day},
        {FIELD_DATE, "@d5.", "15.03.24", "X:V=" + day},
        {FIELD_DATE, "@d6", "15.3.2024", "X:V=" + day, "15/03/2024"},
        {FIELD_DATE, "@d6", "31/02/2024", {}},
        {FIELD_PICTURE, "@n-14.`2", "1.234,50", "X:V=1234.50"},
        {FIELD_PICTURE, "@n-14.`2", "12,50", "X:V=12.50"},
        {FIELD_NUMBER, "@n10.2", "x12", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.picture) + " " + c.typed);
        QWidget window;
        auto* l = new QVBoxLayout(&window);
        auto* entry = new QLineEdit(&window);
        auto* other = new QLineEdit(&window);
        auto* work = new QPushButton("Traži", &window);
        for (QWidget* w : std::initializer_list<QWidget*>{entry, other, work})
            l->addWidget(w);
        window.show();
        // Key clicks need an active window, so the test waits for activation before typing.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        GLOBALCLASS global;
        NoReader reader;
        FORMCLASS form(reader);
        form.INIT(global, "X");
        // Mode 2 hands the filter back with closeForm(12) instead of searching, so a valid entry
        // closes the form and a refused one leaves closedWith at 0.
        form.SUPPORTSELECT = 2;
        form.ADDFIELD("X", "X", "V", "V", c.type, c.picture, {}, false, entry);
        form.ADDFIELD("X", "X", "W", "W", FIELD_STRING, {}, {}, false, other);
        int closedWith = 0;
        QObject::connect(&form, &FORMCLASS::closeForm, [&](int r) { closedWith = r; });
        form.PREPAREQBEWINDOW(&window, nullptr, work, nullptr, nullptr, nullptr);
        entry->setFocus();
        QTest::keyClicks(entry, c.typed);
        // Tab moves focus to the next entry, which finishes editing, so the form reads the typed
        // text before the work button is clicked.
        QTest::keyClick(entry, Qt::Key_Tab);
        QTest::mouseClick(work, Qt::LeftButton);
        EXPECT_EQ(closedWith, c.condition.isEmpty() ? 0 : 12);
        EXPECT_EQ(form.FILTER, c.condition);
        ASSERT_EQ(form.SETFIELD("X", "V"), 0);
        EXPECT_EQ(form.currentField()->CRITERIACOUNT(), c.condition.isEmpty() ? 0 : 1);
        if (c.condition.isEmpty()) {
            EXPECT_EQ(entry->text(), c.typed);
        }
        // UPDATEQBEWINDOW rewrites each entry from its criteria: a refused entry becomes empty,
        // and an accepted one shows its value through the picture.
        form.UPDATEQBEWINDOW();
        EXPECT_EQ(entry->text(), c.condition.isEmpty() ? "" : c.shown ? c.shown : c.typed);
    }
}

// A form with the marking store of a set of contact ids.
// Reads contacts through a view manager the test opens.
struct ViewReader : DTRV::QbeReader {
    std::unique_ptr<vrt::ViewManager> view;
    // Order and filter are set before Open; first succeeds only if the view opens and its first
    // Next finds a row, and next reports whether another row follows.
    bool first(const QString& filter) override
    {
        view->SetOrder("+CON:ID");
        view->SetFilter(filter.toStdString());
        return view->Open() == 0 && view->Next() == 0;
    }
    bool next() override { return view->Next() == 0; }
    // Closing is skipped when no view was ever set.
    void close() override
    {
        if (view)
            view->Close();
    }
};

// A form with the marking store of a set of contact ids; its windows are scripted.
struct MarkingForm : FORMCLASS {
    explicit MarkingForm(DTRV::QbeReader& reader) : FORMCLASS(reader) {}
    // When set, task picks the search task for the offered buttons; otherwise the base class asks.
    std::function<int(const SearchTaskButtons&)> task;
    int askTask(const SearchTaskButtons& b) override { return task ? task(b) : FORMCLASS::askTask(b); }
    // Opens the progress window without blocking and waits up to ten seconds for it to close; only
    // an accepted close counts as success.
    bool runProgress(QbeProgress& p) override
    {
        p.open();
        return QTest::qWaitFor([&] { return !p.isVisible(); }, 10000) && p.result() == QDialog::Accepted;
    }
    // The marks are contact ids. SETTAG and CLRTAG add or remove the id in the record buffer,
    // NEWTAG drops them all, and FSTTAG gives the lowest mark, or an empty text when there is
    // none.
    std::set<int> marks;
    // Count the STREAMFILE and FLUSHFILE calls of a marking run.
    int streams = 0, flushes = 0;
    QString FSTTAG() override { return marks.empty() ? QString() : QString::number(*marks.begin()); }
    void NEWTAG() override { marks.clear(); }
    void SETTAG() override { marks.insert(CON().ID); }
    void CLRTAG() override { marks.erase(CON().ID); }
    void STREAMFILE() override { ++streams; }
    void FLUSHFILE() override { ++flushes; }
};

class QueryByForm : public DataTest {
protected:
    void SetUp() override
    {
        DataTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_EQ(Relate(Tbl::CON_Contacts).Open(), 0);
        // Sixty contacts: every third one from the first is Horvat and the rest are Kovač, and the
        // first thirty live in Zagreb, the rest in Split. So Zagreb holds 30 contacts, 10 of them
        // Horvats, and Split holds 10 Horvats.
        for (int i = 0; i < 60; ++i)
            add(i % 3 == 0 ? "Horvat" : "Kovač", i < 30 ? "Zagreb" : "Split");
        auto* l = new QVBoxLayout(&window);
        surname = new QLineEdit(&window);
        town = new QLineEdit(&window);
        action = new QLabel(&window);
        help = new QPushButton("Pomoć", &window);
        work = new QPushButton("Traži", &window);
        ok = new QPushButton("OK", &window);
        cancel = new QPushButton("Prekid", &window);
        for (QWidget* w : std::initializer_list<QWidget*>{action, surname, town, help, work, ok, cancel})
            l->addWidget(w);
        window.show();
        reader.view = std::make_unique<vrt::ViewManager>(Access(Tbl::CON_Contacts));
        form.INIT(global, "Kontakti");
        form.ADDFIELD("CON_Contacts", "CON", "PREZIME", "Prezime", FIELD_STRING, {}, {}, false, surname);
        form.ADDFIELD("CON_Contacts", "CON", "GRAD", "Grad", FIELD_STRING, {}, {}, false, town);
        // Typed text becomes an equals criterion for these string fields.
        form.DEFAULTMATCH_STRING = MATCHTYPE_EQUALS;
        // showRecord fires with the found record in the buffer, so its id is kept; closeForm's
        // code is kept too.
        QObject::connect(&form, &FORMCLASS::showRecord, [this] { shownId = CON().ID; });
        QObject::connect(&form, &FORMCLASS::closeForm, [this](int r) { closedWith = r; });
        form.PREPAREQBEWINDOW(&window, help, work, ok, cancel, action);
    }
    void add(const char* surname, const char* city)
    {
        Access(Tbl::CON_Contacts).clearBuffer();
        CON().PREZIME = surname;
        CON().GRAD = city;
        ASSERT_EQ(Access(Tbl::CON_Contacts).Insert(), 0);
    }
    void type(QLineEdit* e, const QString& text)
    {
        e->setFocus();
        e->setText(text);
        Q_EMIT e->editingFinished();
    }
    QWidget window;
    QLineEdit *surname = nullptr, *town = nullptr;
    QLabel* action = nullptr;
    QPushButton *help = nullptr, *work = nullptr, *ok = nullptr, *cancel = nullptr;
    GLOBALCLASS global;
    ViewReader reader;
    MarkingForm form{reader};
    int shownId = 0;
    int closedWith = 0;
};

TEST_F(QueryByForm, TypedValueFindsTheFirstMatchThenTheNextUntilNone)
{
    // Before any search, OK is hidden, the work button is the default and the label prompts for
    // criteria.
    EXPECT_FALSE(ok->isVisible());
    EXPECT_TRUE(work->isDefault());
    EXPECT_EQ(action->text(), "Enter Search Criteria");
    ASSERT_EQ(form.controls().size(), 2u);
    // The entries carry their match-type button at their end.
    ASSERT_TRUE(form.controls()[0].ACTION);
    EXPECT_TRUE(surname->actions().contains(form.controls()[0].ACTION.data()));

    type(surname, "horvat");
    type(town, "split");
    QTest::mouseClick(work, Qt::LeftButton);
    // A hit switches to preview: help reads Edit This, work reads Find Next, and the entries turn
    // read-only.
    ASSERT_TRUE(form.preview());
    EXPECT_EQ(help->text(), "&Edit This");
    EXPECT_EQ(work->text(), "&Find Next");
    EXPECT_EQ(action->text(), "Edit This Record?");
    EXPECT_TRUE(surname->isReadOnly());
    EXPECT_EQ(shownId, 31); // ids 31, 34, ... 58: Horvat in Split
    // Clicks Find Next until the preview ends, counting each record shown, with a cap of 100
    // clicks. Horvats in Split are i = 30, 33, ... 57, which makes ten records.
    int seen = 1;
    while (form.preview() && seen < 100) {
        QTest::mouseClick(work, Qt::LeftButton);
        seen += form.preview() ? 1 : 0;
    }
    EXPECT_EQ(seen, 10);
    // At the end a message is shown, the entries become editable, the work button gets its own
    // text back and the criteria stay.
    EXPECT_EQ(testsupport::presenter().takeTexts(), QStringList{"There are no more matching records!"});
    EXPECT_FALSE(surname->isReadOnly());
    EXPECT_EQ(work->text(), "Traži");
    EXPECT_EQ(surname->text(), "horvat"); // the criteria stay
}

TEST_F(QueryByForm, EditThisClosesTheFormForTheFoundRecord)
{
    type(surname, "Kovač");
    QTest::mouseClick(work, Qt::LeftButton);
    ASSERT_TRUE(form.preview());
    // In preview the help button reads Edit This; clicking it closes the form with 10 and leaves
    // the found record in the buffer.
    QTest::mouseClick(help, Qt::LeftButton);
    EXPECT_EQ(closedWith, 10);
    EXPECT_EQ(CON().PREZIME, "Kovač");
}

TEST_F(QueryByForm, NoCriterionNoMatchAndHelpWithoutField)
{
    // With nothing typed the search is refused with a message; a criterion that matches nothing
    // gives another message and no preview.
    QTest::mouseClick(work, Qt::LeftButton);
    EXPECT_EQ(testsupport::presenter().takeTexts(), QStringList{"You must specify at least one search field!"});
    type(surname, "Nobody");
    QTest::mouseClick(work, Qt::LeftButton);
    EXPECT_FALSE(form.preview());
    EXPECT_EQ(testsupport::presenter().takeTexts(), QStringList{"There are no matching records!"});
}

TEST_F(QueryByForm, MarkAllWithProgressAndClearOldMarksOnAsking)
{
    // With select and unselect supported and an old mark of id 1000, the offered tasks are select,
    // unselect and cancel, without edit.
    form.SUPPORTSELECT = true;
    form.SUPPORTUNSELECT = true;
    form.marks = {1000};
    std::vector<int> offered;
    form.task = [&](const SearchTaskButtons& b) {
        offered = b.order;
        return TASK_SELECT;
    };
    type(town, "Zagreb");
    // The queued Yes answers the question about old marks, so NEWTAG drops 1000 before the 30
    // Zagreb contacts are marked. The run streams and flushes once each and closes with 11.
    testsupport::presenter().queueButton(vrt::BUTTON_YES);
    QTest::mouseClick(work, Qt::LeftButton);
    EXPECT_EQ(offered, (std::vector<int>{TASK_SELECT, TASK_UNSELECT, TASK_CANCEL}));
    EXPECT_EQ(testsupport::presenter().takeTexts(), QStringList{"Clear old selections first?"});
    EXPECT_EQ(closedWith, 11);
    EXPECT_EQ(form.marks.size(), 30u); // the old mark went, every Zagreb contact is marked
    EXPECT_EQ(form.streams, 1);
    EXPECT_EQ(form.flushes, 1);

    // Unmarking the Horvats of Zagreb.
    form.task = [](const SearchTaskButtons&) { return TASK_UNSELECT; };
    // The town entry still holds Zagreb; adding Horvat unmarks Zagreb's 10 Horvats, leaving 30 -
    // 10 = 20.
    closedWith = 0;
    type(surname, "Horvat");
    QTest::mouseClick(work, Qt::LeftButton);
    EXPECT_EQ(closedWith, 11);
    EXPECT_EQ(form.marks.size(), 20u);
}

TEST_F(QueryByForm, AnErasedExampleAddsNoCondition)
{
    // Erasing the surname after it held Kov removes its condition, so only the town filters and
    // the first Split contact, id 31, is shown.
    type(surname, "Kov");
    type(town, "Split");
    type(surname, "");
    QTest::mouseClick(work, Qt::LeftButton);
    ASSERT_TRUE(form.preview());
    EXPECT_EQ(form.FILTER, "UPPER(CON:GRAD)=UPPER('Split')");
    EXPECT_EQ(shownId, 31);
    QTest::mouseClick(cancel, Qt::LeftButton);
    // Erased without leaving the field: the work button takes what the entry shows.
    surname->setText("Horvat");
    QTest::mouseClick(work, Qt::LeftButton);
    QTest::mouseClick(cancel, Qt::LeftButton);
    // Cleared again without editingFinished, yet the work button reads the empty entry, so the
    // filter once more holds only the town.
    surname->setText("");
    QTest::mouseClick(work, Qt::LeftButton);
    EXPECT_EQ(form.FILTER, "UPPER(CON:GRAD)=UPPER('Split')");
}

TEST_F(QueryByForm, AValueTooLongIsRefusedAndNothingIsSearched)
{
    testsupport::presenter().clear();
    // The limit is 99 characters: 100 are refused with a message before any search, leaving FILTER
    // empty, while 99 pass and simply match nothing.
    surname->setText(QString(100, QChar(0x106))); // "Ć"
    QTest::mouseClick(work, Qt::LeftButton);
    EXPECT_FALSE(form.preview());
    EXPECT_EQ(testsupport::presenter().takeTexts(), QStringList{"A search value may be at most 99 characters long."});
    EXPECT_TRUE(form.FILTER.isEmpty());
    surname->setText(QString(99, QChar(0x106)));
    QTest::mouseClick(work, Qt::LeftButton);
    EXPECT_EQ(testsupport::presenter().takeTexts(), QStringList{"There are no matching records!"});
}

TEST_F(QueryByForm, FilterOnlyHandsTheFilterBack)
{
    // Mode 2 closes with 12 and the filter text instead of opening a preview.
    form.SUPPORTSELECT = 2;
    type(town, "zagreb");
    QTest::mouseClick(work, Qt::LeftButton);
    EXPECT_EQ(closedWith, 12);
    EXPECT_EQ(form.FILTER, "UPPER(CON:GRAD)=UPPER('zagreb')");
    EXPECT_FALSE(form.preview());
}

TEST_F(QueryByForm, TheControlsAreWalkedWithTheirFields)
{
    QStringList walked;
    // Controls are walked in the order they were added, each paired with its bound field; past the
    // end NEXTCONTROL returns 5 and no control is current.
    form.RESETCONTROL();
    while (form.NEXTCONTROL() == 0)
        walked << form.currentControl()->FIELD + "=" + form.currentField()->NAME;
    EXPECT_EQ(walked, QStringList({"PREZIME=PREZIME", "GRAD=GRAD"}));
    EXPECT_EQ(form.NEXTCONTROL(), 5);
    EXPECT_EQ(form.currentControl(), nullptr);
}

// A form with controls bound to no field, one of them left out of the query on purpose.
TEST_F(QueryByForm, UnboundControlsTakeNoInputAndForgetThePreview)
{
    QWidget other;
    auto* l = new QVBoxLayout(&other);
    auto* name = new QLineEdit(&other);
    auto* phone = new QLineEdit(&other);
    auto* note = new QPlainTextEdit(&other);
    auto* id = new QLabel("7", &other);
    auto* okB = new QPushButton("OK", &other);
    auto* workB = new QPushButton("Traži", &other);
    auto* row = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{name, phone, note, id})
        l->addWidget(w);
    row->addWidget(okB);
    row->addWidget(new QPushButton("Prekid", &other));
    row->addWidget(workB);
    l->addLayout(row);
    // Phone holds text before the window is prepared; unbound entries are emptied and disabled.
    phone->setText("01 234");
    MarkingForm second(reader);
    second.INIT(global, "Kontakti");
    second.DEFAULTMATCH_STRING = MATCHTYPE_EQUALS;
    second.ADDFIELD("CON_Contacts", "CON", "PREZIME", "Prezime", FIELD_STRING, {}, {}, false, name);
    // NONQBES lists controls hidden in query mode; MOVEWORKCONTROL puts the work button where OK
    // stood in its layout, index 0 here.
    second.NONQBES.push_back(id);
    second.MOVEWORKCONTROL = true;
    // showRecord fills every control, bound or not, from the found record.
    QObject::connect(&second, &FORMCLASS::showRecord, [&] {
        name->setText(QString::fromStdString(CON().PREZIME));
        phone->setText(QStringLiteral("09 8765"));
        note->setPlainText(QStringLiteral("a note"));
        id->setText(QString::number(CON().ID));
    });
    second.PREPAREQBEWINDOW(&other, nullptr, workB, okB, nullptr, nullptr);
    other.show();
    EXPECT_FALSE(id->isVisible());
    EXPECT_FALSE(phone->isEnabled());
    EXPECT_FALSE(note->isEnabled());
    EXPECT_TRUE(phone->text().isEmpty());
    EXPECT_TRUE(name->isEnabled());
    // The work button stands where OK stood.
    EXPECT_EQ(row->indexOf(workB), 0);

    type(name, "horvat");
    QTest::mouseClick(workB, Qt::LeftButton);
    ASSERT_TRUE(second.preview());
    EXPECT_EQ(phone->text(), "09 8765");
    // SETQBEWINDOW clears what the preview put into the unbound controls but keeps the typed
    // criterion.
    second.SETQBEWINDOW();
    EXPECT_TRUE(phone->text().isEmpty());
    EXPECT_TRUE(note->toPlainText().isEmpty());
    EXPECT_EQ(name->text(), "horvat");
}

TEST_F(QueryByForm, TheChangeOpensWhereTheFoundRecordWasShown)
{
    int x = 0, y = 0;
    // WINDOWX and WINDOWY receive the window's position when Edit This closes the form.
    form.WINDOWX = &x;
    form.WINDOWY = &y;
    window.move(140, 90);
    type(surname, "Kovač");
    QTest::mouseClick(work, Qt::LeftButton);
    ASSERT_TRUE(form.preview());
    QTest::mouseClick(help, Qt::LeftButton);
    EXPECT_EQ(closedWith, 10);
    EXPECT_EQ(QPoint(x, y), window.pos());

    struct Case {
        int request;
        bool moved;
    };
    // An update window opened for a change moves to the kept place, while one opened for an insert
    // stays where it is; either way help and work are hidden and OK is the default.
    for (const Case& c : {Case{vrt::INSERT_RECORD, false}, Case{vrt::CHANGE_RECORD, true}}) {
        x = 140;
        y = 90;
        QWidget change;
        change.move(10, 10);
        auto* l = new QVBoxLayout(&change);
        auto* h = new QPushButton("Pomoć", &change);
        auto* w = new QPushButton("Traži", &change);
        auto* o = new QPushButton("OK", &change);
        for (QWidget* b : std::initializer_list<QWidget*>{h, w, o})
            l->addWidget(b);
        // This form gets no INIT or fields; PREPAREUPDATEWINDOW alone sets up the window.
        FORMCLASS update;
        update.WINDOWX = &x;
        update.WINDOWY = &y;
        update.PREPAREUPDATEWINDOW(&change, c.request, h, w, o);
        change.show();
        EXPECT_EQ(change.pos() == QPoint(140, 90), c.moved) << c.request;
        EXPECT_FALSE(h->isVisible());
        EXPECT_FALSE(w->isVisible());
        EXPECT_TRUE(o->isDefault());
        EXPECT_EQ(QPoint(x, y), QPoint(0, 0)); // the kept place is used once
    }
}

TEST_F(QueryByForm, TwoFormsHaveTheirOwnPreview)
{
    QWidget other;
    auto* e = new QLineEdit(&other);
    // The second form is never searched; it only shows that preview state belongs to each form,
    // not to the class.
    ViewReader none;
    MarkingForm second(none);
    second.INIT(global, "Kontakti");
    second.ADDFIELD("CON_Contacts", "CON", "PREZIME", "Prezime", FIELD_STRING, {}, {}, false, e);
    second.PREPAREQBEWINDOW(&other, nullptr, nullptr, nullptr, nullptr, nullptr);
    type(surname, "Horvat");
    QTest::mouseClick(work, Qt::LeftButton);
    EXPECT_TRUE(form.preview());
    EXPECT_FALSE(second.preview());
}

} // namespace
