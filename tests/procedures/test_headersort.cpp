/*
 * Tests the manager that turns header clicks and stored texts into sort orders. It is checked
 * against a fake column list and against a real Qt table header. FakeList serves 1-based columns
 * and takes the header marks the manager writes. Sorter records each order text passed to
 * ApplySort, so each test calls Init, then TakeHeaderClick or SetSortFromText, and compares the
 * recorded orders, the header texts and SortStateText. Other tests parse order text and sort rows
 * in memory, keep the state in an ini file or the user settings, and have hooks delete the manager
 * or the window during a sort.
 */
#include <gtest/gtest.h>

#include "procedures/common/HeaderSort.h"
#include "procedures/common/HeaderSortView.h"
#include "runtime/IniFile.h"
#include "runtime/RegionalTexts.h"
#include "tests/support/FileModes.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WaitFor.h"

#include <QHeaderView>
#include <QPointer>
#include <QSettings>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTableView>
#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <functional>
#include <utility>

using namespace VelmoraDll;

namespace {

// One column of the fake list. In contacts() the fifth column gets width 0, and the tests treat
// that column as hidden: a click on it sorts nothing.
struct Column {
    QString header, field, picture;
    int width = 50;
};

// The manager numbers columns from 1, so every accessor reads cols[c - 1]. setHeaderText is how
// the sort marks such as "[+]" or "[+2]" reach the headers that the tests compare.
struct FakeList : SortableList {
    std::vector<Column> cols;
    int columnCount() const override { return static_cast<int>(cols.size()); }
    QString headerText(int c) const override { return cols[c - 1].header; }
    void setHeaderText(int c, const QString& t) override { cols[c - 1].header = t; }
    QString fieldName(int c) const override { return cols[c - 1].field; }
    QString picture(int c) const override { return cols[c - 1].picture; }
    int width(int c) const override { return cols[c - 1].width; }
    // Header texts in column order, marks included, so a test can compare them as one list.
    QStringList headers() const
    {
        QStringList out;
        for (const Column& c : cols)
            out << c.header;
        return out;
    }
};

// Records each order text instead of sorting. Tests clear applied before a step so that only that
// step's orders are compared.
struct Sorter : HeaderSortManager {
    QStringList applied;
    void ApplySort(const QString& order) override { applied << order; }
};

// Five columns: two text columns, one with an "@d" picture treated as a date, one with an "@n"
// numeric picture, and a width-0 column.
FakeList contacts()
{
    FakeList l;
    l.cols = {{"Prezime", "CON:Prezime", "@s40"},
              {"Ime", "CON:Ime", "@s30"},
              {"Rođen", "CON:Datum", "@d6"},
              {"Iznos", "CON:Iznos", "@n12.2"},
              {"Skriveno", "CON:Skriveno", "@s10", 0}};
    return l;
}

// Key added after the clicked columns as a tie-breaker. The flag true gives "+CON:ID"; in
// OrderTextRules a false flag gives "-CON:ID".
const std::vector<SortKeyComponent> kKeyById = {{"CON:ID", true}};

// Croatian letter order for as long as it lives.
class CroatianCollation {
public:
    // Copies the current regional texts, replaces only the collation and installs the copy. The
    // destructor puts the saved texts back.
    CroatianCollation()
    {
        vrt::RegionalTexts hr = m_saved;
        hr.collation = QStringLiteral("ABCČĆDĐEFGHIJKLMNOPQRSŠTUVWXYZŽabcčćdđefghijklmnopqrsštuvwxyzž");
        vrt::setRegionalTexts(hr);
    }
    ~CroatianCollation() { vrt::setRegionalTexts(m_saved); }

private:
    // A default member initialiser runs before the constructor body, so m_saved holds the texts
    // that were in effect before the swap.
    const vrt::RegionalTexts m_saved = vrt::regionalTexts();
};

} // namespace

// Each case runs its steps on a fresh list and sorter. A single sorted column is marked "[+]";
// once Ctrl adds a second column the marks are numbered, as in "[+1]" and "[+2]".
TEST(HeaderSort, ClickSequences)
{
    using C = HeaderSortManager;
    struct Step {
        int column, code;
        QStringList headers; // columns 1-3
        QString order;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"plain x3 flips the direction",
         {{1, C::ClickPlain, {"Prezime[+]", "Ime", "Rođen"}, "+UPPER(CON:Prezime),+CON:ID"},
          {1, C::ClickPlain, {"Prezime[-]", "Ime", "Rođen"}, "-UPPER(CON:Prezime),+CON:ID"},
          {1, C::ClickPlain, {"Prezime[+]", "Ime", "Rođen"}, "+UPPER(CON:Prezime),+CON:ID"}}},
        {"plain A, Ctrl B, Ctrl B",
         {{1, C::ClickPlain, {"Prezime[+]", "Ime", "Rođen"}, "+UPPER(CON:Prezime),+CON:ID"},
          {2, C::ClickCtrl, {"Prezime[+1]", "Ime[+2]", "Rođen"}, "+UPPER(CON:Prezime),+UPPER(CON:Ime),+CON:ID"},
          {2, C::ClickCtrl, {"Prezime[+1]", "Ime[-2]", "Rođen"}, "+UPPER(CON:Prezime),-UPPER(CON:Ime),+CON:ID"}}},
        {"another column starts ascending; a date is never upper-cased",
         {{1, C::ClickPlain, {"Prezime[+]", "Ime", "Rođen"}, "+UPPER(CON:Prezime),+CON:ID"},
          {3, C::ClickPlain, {"Prezime", "Ime", "Rođen[+]"}, "+CON:Datum,+CON:ID"}}},
    };
    for (const Case& c : cases) {
        FakeList list = contacts();
        Sorter s;
        // The 21 also names the stored key; the settings test reads it back as "SortHeader_21".
        s.Init(&list, 21, kKeyById);
        for (const Step& st : c.steps) {
            s.applied.clear();
            s.TakeHeaderClick(st.column, st.code);
            // Only the first three headers are compared, matching the Step table.
            EXPECT_EQ(list.headers().mid(0, 3), st.headers) << c.what;
            EXPECT_EQ(s.applied, QStringList{st.order}) << c.what;
        }
    }
}

// Shift clears the whole queue and applies an empty order, not one made of the key alone, and it
// takes every mark off.
TEST(HeaderSort, ShiftReturnsToTheListsOwnOrder)
{
    FakeList list = contacts();
    Sorter s;
    s.Init(&list, 21, kKeyById);
    s.TakeHeaderClick(1, HeaderSortManager::ClickPlain);
    s.TakeHeaderClick(2, HeaderSortManager::ClickCtrl);
    s.applied.clear();
    s.TakeHeaderClick(2, HeaderSortManager::ClickShift);
    EXPECT_EQ(s.applied, QStringList{QString()}) << "the list's own order, not its key's";
    EXPECT_EQ(list.headers().mid(0, 3), (QStringList{"Prezime", "Ime", "Rođen"}));
    EXPECT_TRUE(s.sortQueue().empty());
    EXPECT_TRUE(s.SortStateText().isEmpty());

    // A plain click after it sorts ascending, on the column Shift was clicked on or another.
    for (const int column : {2, 1}) {
        s.TakeHeaderClick(column, HeaderSortManager::ClickShift);
        s.applied.clear();
        s.TakeHeaderClick(column, HeaderSortManager::ClickPlain);
        ASSERT_EQ(s.sortQueue().size(), 1u);
        EXPECT_FALSE(s.sortQueue()[0].descending()) << column;
        EXPECT_TRUE(s.applied.value(0).startsWith(QLatin1Char('+'))) << s.applied.value(0).toStdString();
    }

    // Hidden and refused columns sort nothing.
    s.applied.clear();
    // Column 5 has width 0, column 0 is below the range and column 9 is past columnCount() of 5,
    // so none of these clicks reaches ApplySort.
    s.TakeHeaderClick(5, HeaderSortManager::ClickPlain);
    s.TakeHeaderClick(0, HeaderSortManager::ClickPlain);
    s.TakeHeaderClick(9, HeaderSortManager::ClickPlain);
    EXPECT_TRUE(s.applied.isEmpty());
}

// NOCASE wraps text columns in UPPER. USEPICTUREFORCASE instead decides by picture: "s" or "S" is
// upper-cased, "n" is not. A key component naming the clicked field, matched without case, is
// dropped in favour of the column, and the remaining component keeps its own sign.
TEST(HeaderSort, OrderTextRules)
{
    struct Case {
        const char* what;
        bool nocase, pictureForCase;
        QString picture;
        std::vector<SortKeyComponent> key;
        QString order;
    };
    const Case cases[] = {
        {"text column upper-cased", true, false, "@s40", {{"CON:ID", true}}, "+UPPER(CON:Prezime),+CON:ID"},
        {"no case rule: plain", false, false, "@s40", {}, "+CON:Prezime"},
        {"picture rule, lower-case s", false, true, "@s20", {}, "+UPPER(CON:Prezime)"},
        {"picture rule, upper-case S", false, true, "@S20", {}, "+UPPER(CON:Prezime)"},
        {"picture rule, numeric", false, true, "@n9", {}, "+CON:Prezime"},
        {"empty picture counts as text", true, false, "", {}, "+UPPER(CON:Prezime)"},
        {"key component covered with UPPER", true, false, "@s40", {{"con:prezime", false}, {"CON:ID", false}},
         "+UPPER(CON:Prezime),-CON:ID"},
        {"key component covered plain", false, false, "@s40", {{"CON:Prezime", true}}, "+CON:Prezime"},
    };
    for (const Case& c : cases) {
        FakeList list = contacts();
        list.cols[0].picture = c.picture;
        Sorter s;
        // Each case starts from a list whose first column has the case's picture. NOCASE and
        // USEPICTUREFORCASE are set after Init, before the click.
        s.Init(&list, 1, c.key);
        s.NOCASE = c.nocase;
        s.USEPICTUREFORCASE = c.pictureForCase;
        s.TakeHeaderClick(1, HeaderSortManager::ClickPlain);
        EXPECT_EQ(s.applied, QStringList{c.order}) << c.what;
    }

    // The organiser's example: Prezime descending, then Ime ascending.
    FakeList list = contacts();
    Sorter s;
    s.Init(&list, 21, kKeyById);
    // Field names match without case and take the list's own spelling. An unsigned token is
    // ascending, and the key is appended after the tokens.
    s.SetSortFromText(QStringLiteral("-CON:PREZIME,CON:IME"));
    EXPECT_EQ(s.applied.last(), QStringLiteral("-UPPER(CON:Prezime),+UPPER(CON:Ime),+CON:ID"));

    // A view over an SQL table compares without case by itself.
    FakeList sqlList = contacts();
    Sorter sql;
    // The fourth argument lists the fields that may be sorted and the fifth marks an SQL view.
    // With it, NOCASE stays false.
    sql.Init(&sqlList, 1, {}, QStringList{"CON:Prezime"}, true);
    EXPECT_FALSE(sql.NOCASE);
}

// The state text uses upper-case field names, leaves out '+' and keeps '-'. With MULTIPLECOLUMNS
// false only the first usable token survives.
TEST(HeaderSort, StateTextIsReadBack)
{
    struct Case {
        const char* what;
        QString text;
        bool multiple;
        std::optional<QStringList> view;
        QString state;
    };
    const Case cases[] = {
        {"single column only", "CON:IME,-CON:PREZIME", false, std::nullopt, "CON:IME"},
        {"both columns", "CON:IME,-CON:PREZIME", true, std::nullopt, "CON:IME,-CON:PREZIME"},
        {"blank and sign and case", " +con:ime", true, std::nullopt, "CON:IME"},
        {"hidden, unknown and refused skipped", "CON:SKRIVENO,CON:NEMA,CON:DATUM,-CON:IME", true,
         QStringList{"CON:Ime", "CON:Prezime"}, "-CON:IME"},
        {"empty tokens skipped", ",,-con:datum,", true, std::nullopt, "-CON:DATUM"},
        {"blank", "   ", true, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        FakeList list = contacts();
        Sorter s;
        // c.view limits the sortable fields. In the fourth case CON:DATUM is outside it and so is
        // refused.
        s.Init(&list, 1, {}, c.view);
        s.MULTIPLECOLUMNS = c.multiple;
        s.SetSortFromText(c.text);
        EXPECT_EQ(s.SortStateText(), c.state) << c.what;
    }
    // No limit on the length of a stored text.
    FakeList wide;
    // 120 columns with long field names: every token must come back, in order, with no cut in the
    // joined text.
    for (int i = 1; i <= 120; ++i)
        wide.cols.push_back({QStringLiteral("H%1").arg(i), QStringLiteral("T:FIELDNUMBER%1").arg(i), "@s5"});
    QStringList tokens;
    for (int i = 1; i <= 120; ++i)
        tokens << QStringLiteral("-T:FIELDNUMBER%1").arg(i);
    Sorter s;
    s.Init(&wide, 1);
    s.SetSortFromText(tokens.join(','));
    EXPECT_EQ(s.sortQueue().size(), 120u);
    EXPECT_EQ(s.SortStateText(), tokens.join(','));
}

TEST(HeaderSort, StateIsKeptInAnIniFileOrTheUserSettings)
{
    // With the umask open to all, the check below still expects no non-private entries under the
    // settings folder.
    testsupport::ScopedUmask openToAll(0); // the user settings are theirs alone all the same
    testsupport::TempFolder dir;
    // With the temp folder as working directory, a location that is only a file name is written
    // there.
    testsupport::CwdGuard cwd(dir.path());
    const QString ini = dir.file("sort.ini");
    struct Case {
        QString location;
        bool inIni;
    };
    // The positive text of a root handle is only a file name.
    const Case cases[] = {{ini, true}, {QStringLiteral("2147483649"), true}, {QStringLiteral("-2147483647"), false}};
    for (const Case& c : cases) {
        const QString& location = c.location;
        {
            FakeList list = contacts();
            Sorter s;
            s.Init(&list, 21, {}, std::nullopt, false, QStringLiteral("Software\\Velmora\\W_First"), location);
            // Two plain clicks on column 2 leave it descending, which is stored as "-CON:IME".
            // Kill then takes the marks off the headers but leaves the stored state in place.
            s.TakeHeaderClick(2, HeaderSortManager::ClickPlain);
            s.TakeHeaderClick(2, HeaderSortManager::ClickPlain);
            s.Kill();
            EXPECT_EQ(list.headers()[1], QStringLiteral("Ime")) << "Kill takes the marks off";
        }
        // This is checked only for the settings case, before IniFile below reads the store again.
        if (!c.inIni) { // as the state was first written, before anything reads the store again
            EXPECT_EQ(testsupport::notPrivate(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                                              + QStringLiteral("/Velmora")),
                      QStringList());
        }
        // Reads the raw value straight from the location as an ini file. For the settings case it
        // is expected to be empty.
        const QString stored = vrt::IniFile(location).get(QStringLiteral("Software\\Velmora\\W_First"),
                                                          QStringLiteral("SortHeader_21"));
        EXPECT_EQ(stored, c.inIni ? QStringLiteral("-CON:IME") : QString()) << location.toStdString();
        FakeList list = contacts();
        // A new manager with the same section and id restores the state during Init, and puts the
        // "[-]" mark back on the header.
        Sorter s;
        s.Init(&list, 21, {}, std::nullopt, false, QStringLiteral("Software\\Velmora\\W_First"), location);
        EXPECT_EQ(s.SortStateText(), QStringLiteral("-CON:IME")) << location.toStdString();
        EXPECT_EQ(list.headers()[1], QStringLiteral("Ime[-]"));
    }
    // The settings case must have written the value under this key in the native user settings.
    QSettings user(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Velmora"), QStringLiteral("Registry"));
    EXPECT_EQ(user.value(QStringLiteral("HKEY_CURRENT_USER/Software/Velmora/W_First/SortHeader_21")).toString(),
              QStringLiteral("-CON:IME"));
}

TEST(HeaderSort, OrderTextSortsRowsInMemory)
{
    // Blanks are trimmed and the empty token between the commas is skipped. UPPER(...) marks a
    // term caseless and is unwrapped to the bare field, and an unsigned token is ascending.
    const auto terms = parseOrderText(" -UPPER(CON:Prezime),+CON:ID,, CON:Ime");
    ASSERT_EQ(terms.size(), 3u);
    EXPECT_EQ(terms[0].field, QString("CON:Prezime"));
    EXPECT_TRUE(terms[0].descending && terms[0].caseless);
    EXPECT_FALSE(terms[1].descending || terms[1].caseless);
    EXPECT_EQ(terms[2].field, QString("CON:Ime"));

    struct Row {
        QString name;
        int id;
    };
    // Names compare without case in the Croatian order and ties go by id, descending. So "cesta"
    // (id 4) comes before "Cesta" (id 1), and "čaša" and "ćup" follow the c words, as in the
    // collation's "CČĆ".
    std::vector<Row> rows = {{"čaša", 3}, {"Cesta", 1}, {"ćup", 2}, {"cesta", 4}, {"dom", 5}};
    {
        // The collation applies only inside this block; it is restored before the result is
        // checked.
        const CroatianCollation croatian;
        // The getter maps field "N" to the name and any other field to the id.
        sortRowsByOrder<Row>(rows, "+UPPER(N),-ID", [](const Row& r, const QString& f) {
            return f == "N" ? QVariant(r.name) : QVariant(r.id);
        });
    }
    QStringList order;
    for (const Row& r : rows)
        order << r.name;
    EXPECT_EQ(order, (QStringList{"cesta", "Cesta", "čaša", "ćup", "dom"}));
}

TEST(HeaderSort, HeaderClicksWithModifiersOnAView)
{
    QStandardItemModel model;
    model.setHorizontalHeaderLabels({"Prezime", "Ime", "Iznos"});
    for (const auto& [p, i, n] : {std::tuple{"Zorić", "Ana", "10.5"}, {"ćorić", "Ivo", "9"}, {"Babić", "Eva", "100"}})
        model.appendRow({new QStandardItem(p), new QStandardItem(i), new QStandardItem(n)});
    QTableView view;
    view.setModel(&model);
    view.resize(400, 200);
    view.show();
    // The binding stands for the list in place of FakeList, over the real header, with one field
    // and one picture per section. attach routes the header's clicks to the manager.
    auto* binding = new HeaderSortBinding(view.horizontalHeader(), {"CON:Prezime", "CON:Ime", "CON:Iznos"},
                                          {"@s20", "@s20", "@n10"});
    Sorter s;
    s.Init(binding, 1);
    binding->attach(&s);
    QHeaderView* h = view.horizontalHeader();
    const auto click = [&](int section, Qt::KeyboardModifiers mods) {
        // Centre of the section, in the header viewport's coordinates.
        const QPoint at(h->sectionViewportPosition(section) + h->sectionSize(section) / 2, h->height() / 2);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, mods, at);
    };
    const auto column = [&](int c) {
        QStringList out;
        for (int r = 0; r < model.rowCount(); ++r)
            out << model.index(r, c).data().toString();
        return out;
    };
    click(2, Qt::NoModifier);
    // The "@n" picture compares numbers, so 9 < 10.5 < 100 rather than in text order.
    EXPECT_EQ(column(2), (QStringList{"9", "10.5", "100"})) << "numbers as numbers";
    click(2, Qt::NoModifier);
    EXPECT_EQ(column(2), (QStringList{"100", "10.5", "9"}));
    {
        const CroatianCollation croatian;
        // The sort runs inside the click, so the Croatian collation only has to cover that call.
        click(0, Qt::NoModifier);
    }
    // The rows Babić, ćorić, Zorić sort caselessly as B < Ć < Z, which carries their first names
    // Eva, Ivo, Ana along.
    EXPECT_EQ(column(1), (QStringList{"Eva", "Ivo", "Ana"})) << "text without case, Croatian order";
    click(2, Qt::ControlModifier);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Prezime[+1]"));
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Iznos[+2]"));
    // There is no key here, since Init got none, so the order holds only the two columns.
    EXPECT_EQ(s.applied.last(), QStringLiteral("+UPPER(CON:Prezime),+CON:Iznos"));
    click(1, Qt::ShiftModifier);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Prezime"));
    EXPECT_EQ(s.applied.last(), QString());

    // A click counts with the keys held at that click, not with those the application saw
    // last (the Shift of the click before).
    const QPoint at(h->sectionViewportPosition(2) + h->sectionSize(2) / 2, h->height() / 2);
    // Raw press and release events with no modifiers, sent straight after a Shift click. Expecting
    // "+CON:Iznos" alone shows the manager reads each event's own modifiers.
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent plain(type, at, h->viewport()->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(h->viewport(), &plain);
    }
    EXPECT_EQ(s.applied.last(), QStringLiteral("+CON:Iznos"));
    click(2, Qt::NoModifier); // the application's keys as they were
}

// The program's ApplySort may delete its manager: a click on a header that sorts touches
// nothing of it after, and the list keeps the order's marks it was given.
TEST(HeaderSort, ApplySortMayDeleteItsManager)
{
    QStandardItemModel model;
    model.setHorizontalHeaderLabels({"Prezime", "Iznos"});
    for (const auto& [p, n] : {std::pair{"Žarić", "3"}, {"Čolić", "1"}})
        model.appendRow({new QStandardItem(p), new QStandardItem(n)});
    QTableView view;
    view.setModel(&model);
    view.resize(300, 150);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    auto* binding = new HeaderSortBinding(view.horizontalHeader(), {"CON:Prezime", "CON:Iznos"}, {"@s20", "@n10"});
    struct Ending : HeaderSortManager {
        bool* sorted = nullptr;
        void ApplySort(const QString&) override
        {
            *sorted = true;
            delete this;
        }
    };
    bool sorted = false;
    auto* s = new Ending;
    s->sorted = &sorted;
    s->Init(binding, 1);
    binding->attach(s);
    QHeaderView* h = view.horizontalHeader();
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(1) + 5, h->height() / 2));
    // The test waits until ApplySort has run, then checks the mark.
    WAIT_TRUE(sorted);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Iznos[+]"));
    // Detaches the binding so it no longer points at the deleted manager.
    binding->attach(nullptr);
}

// The program's hooks reached from a header click or a restored order (its check of a column,
// a list's own sort) may delete the manager or the window of the list: nothing of what went is
// touched, and a header whose manager went without a detach does nothing on a click.
TEST(HeaderSort, ItsHooksMayEndTheManagerOrTheListsWindow)
{
    enum class Route { Click, Restore };
    enum class Hook { CheckSortColumn, SortRows };
    enum class Goes { Manager, Window };
    struct Case {
        Route route;
        Hook hook;
        Goes goes;
    };
    // A click is Qt's sectionClicked, which goes on with the header after: a window is not
    // deleted there (a handler ends it with deleteLater).
    const Case cases[] = {{Route::Click, Hook::CheckSortColumn, Goes::Manager},
                          {Route::Click, Hook::SortRows, Goes::Manager},
                          {Route::Restore, Hook::CheckSortColumn, Goes::Manager},
                          {Route::Restore, Hook::CheckSortColumn, Goes::Window},
                          {Route::Restore, Hook::SortRows, Goes::Manager},
                          {Route::Restore, Hook::SortRows, Goes::Window}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "route " << int(c.route) << ", hook " << int(c.hook) << ", goes "
                                        << int(c.goes));
        std::function<void()> end; // run once, by the hook the case names
        // std::exchange empties end before running it, so end runs at most once, and an empty end
        // afterwards proves the named hook was reached.
        const auto fire = [&] { return end ? (std::exchange(end, nullptr)(), true) : false; };
        struct EndingList : HeaderSortBinding {
            using HeaderSortBinding::HeaderSortBinding;
            std::function<bool()> atSort;
            void sortRows(const QString& order) override
            {
                // When fire() ran, the base sortRows is skipped, because its list may be gone.
                if (!atSort())
                    HeaderSortBinding::sortRows(order);
            }
        };
        struct EndingSorter : HeaderSortManager {
            std::function<bool()> atCheck;
            void ApplySort(const QString&) override {}
            // Returning false after fire() refuses the column as the hook ends things.
            bool CheckSortColumn(const QString&) override { return !atCheck(); }
        };
        QStandardItemModel model;
        model.setHorizontalHeaderLabels({"Prezime", "Iznos"});
        for (const auto& [p, n] : {std::pair{"Žarić", "3"}, {"Čolić", "1"}})
            model.appendRow({new QStandardItem(p), new QStandardItem(n)});
        // QPointer turns null when the window is deleted, which the check below relies on.
        QPointer<QTableView> view = new QTableView;
        view->setModel(&model);
        view->resize(300, 150);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
        auto* list = new EndingList(view->horizontalHeader(), {"CON:Prezime", "CON:Iznos"}, {"@s20", "@n10"});
        auto* sorter = new EndingSorter;
        list->atSort = [&] { return c.hook == Hook::SortRows && fire(); };
        sorter->atCheck = [&] { return c.hook == Hook::CheckSortColumn && fire(); };
        sorter->Init(list, 1);
        list->attach(sorter);
        // Cleared when end deletes the sorter, so the sorter is not deleted twice.
        bool managerLeft = true;
        end = [&] {
            if (c.goes == Goes::Manager) {
                managerLeft = false;
                delete sorter;
            } else {
                delete view.data();
            }
        };
        QHeaderView* h = view->horizontalHeader();
        const QPoint atIznos(h->sectionViewportPosition(1) + 5, h->height() / 2);
        if (c.route == Route::Click)
            QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, atIznos);
        else
            EXPECT_FALSE(sorter->SetSortFromText(QStringLiteral("-CON:Iznos")));
        EXPECT_FALSE(end) << "the hook was reached";
        EXPECT_EQ(bool(view), c.goes != Goes::Window);
        if (managerLeft)
            delete sorter; // its list went with the window: it is only let go
        if (!view)
            continue;
        // The manager was deleted without a detach, so a later click must leave the row order as
        // it was.
        const QStringList before = {model.item(0, 0)->text(), model.item(1, 0)->text()};
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, atIznos);
        EXPECT_EQ((QStringList{model.item(0, 0)->text(), model.item(1, 0)->text()}), before)
            << "a click after the manager went sorts nothing";
        delete view.data();
    }
}
