// The ribbon as built against the command table the organiser window dispatches on.
#include <gtest/gtest.h>

#include "controls/Images.h"
#include "controls/RibbonBar.h"
#include "shell/RibbonBuilder.h"
#include "shell/RibbonModel.h"

#include <QSet>
#include <QSignalSpy>
#include <QTabBar>
#include <map>

using namespace shell;

namespace {

// One expected control: its tab (1 to 8, or 0 in the global table), its group id and caption, its
// parent, id, caption and type, whether it starts a visual group, and its icon file name.
struct Row {
    int tab;
    int group;
    const char* groupCaption;
    int parent; // 0: directly in the group; else the popup or drop-down it belongs to
    int id;
    const char* caption;
    // Every row that other rows name as parent (1001, 1005, 5010, 1009) has type 2 or 3; all other
    // rows have type 1.
    int type;
    bool separator;
    // An empty name means the control has no icon. expectRow checks only that an icon is present;
    // the RibbonIcons tests check the file names.
    const char* icon;
};

// Transcribed independently of the model, tab by tab, in the order the controls are added.
const Row kGolden[] = {
    {1, 1, "Obrada", 0, 1001, "Izradi novi", 2, false, "1309988037_label_black_new.ico"},
    {1, 1, "Obrada", 1001, 1002, "Email", 1, false, "mail.ico"},
    {1, 1, "Obrada", 1001, 1003, "Zadatak", 1, false, "KasniDatumi.ico"},
    {1, 1, "Obrada", 1001, 1004, "Proizvod/usluga", 1, false, "brickwall.ico"},
    {1, 1, "Obrada", 1001, 1005, "Financijski dokument", 3, false, "money.ico"},
    {1, 1, "Obrada", 1005, 1100, "Prihod", 1, false, ""},
    {1, 1, "Obrada", 1005, 1101, "Trošak", 1, false, ""},
    {1, 1, "Obrada", 1005, 1102, "Ulazni dokument", 1, true, ""},
    {1, 1, "Obrada", 1005, 1103, "Izlazni dokument", 1, false, ""},
    {1, 1, "Obrada", 1001, 1007, "Password", 1, false, "bcc.ico"},
    {1, 1, "Obrada", 1001, 1015, "Kontakt", 1, false, "dude2.ico"},
    {1, 1, "Obrada", 0, 1014, "Osvježi prikaz", 1, true, "1310068679_gtk-refresh.ico"},

    {2, 4, "E-mail obrada", 0, 2001, "Novi email", 1, false, "1309363638_mail.ico"},
    {2, 4, "E-mail obrada", 0, 2002, "Odgovori", 1, false, "1309363855_Reply.ico"},
    {2, 4, "E-mail obrada", 0, 2003, "Odgovori svima", 1, false, "1309364762_forward.ico"},
    {2, 4, "E-mail obrada", 0, 2004, "Proslijedi", 1, false, "1309363864_email_forward.ico"},
    {2, 4, "E-mail obrada", 0, 2005, "Šalji/primaj", 1, true, "1309365103_Gnome-Network-Receive-48.ico"},
    {2, 4, "E-mail obrada", 0, 2006, "Obriši", 1, true, "1309365145_onebit_33.ico"},
    {2, 4, "Ispis", 0, 2007, "Ispis", 1, false, "printer.ico"},

    {3, 4, "Kategorije", 0, 3001, "Unos", 1, false, "i.ico"},
    {3, 4, "Kategorije", 0, 3002, "Izmjena", 1, false, "c.ico"},
    {3, 4, "Kategorije", 0, 3003, "Brisanje", 1, false, "d.ico"},
    {3, 4, "Zadaci", 0, 3004, "Unos", 1, false, "i.ico"},
    {3, 4, "Zadaci", 0, 3005, "Izmjena", 1, false, "c.ico"},
    {3, 4, "Zadaci", 0, 3006, "Brisanje", 1, false, "d.ico"},
    {3, 4, "Zadaci", 0, 3007, "Ispis", 1, true, "printer.ico"},

    {4, 4, "Zadaci", 0, 4004, "Osvježi", 1, true, "OtvoriSve.ico"},
    {4, 4, "Zadaci", 0, 4005, "Ispis", 1, true, "printer.ico"},

    {5, 4, "Datoteka", 0, 5001, "Novi plan", 1, false, "1311020299_document-new.ico"},
    {5, 4, "Datoteka", 0, 5002, "Otvori", 1, false, "1311020374_Open.ico"},
    {5, 4, "Datoteka", 0, 5010, "Spremi plan", 2, true, "1311020423_Floppy-64.ico"},
    {5, 4, "Datoteka", 5010, 5003, "Spremi", 1, false, "1311020654_column_tree.ico"},
    {5, 4, "Datoteka", 5010, 5011, "Spremi kao...", 1, false, "1311020299_document-new.ico"},
    {5, 4, "Datoteka", 5010, 5014, "Izvoz u MS Project XML", 1, true, "Excel.ico"},
    {5, 4, "Datoteka", 0, 5013, "MS Project XML", 1, true, "Excel.ico"},
    {5, 4, "Plan", 0, 5004, "Dodaj WBS", 1, false, "tree.ico"},
    {5, 4, "Plan", 0, 5009, "Dodaj aktivnost", 1, false, "1311020654_column_tree.ico"},
    {5, 4, "Plan", 0, 5012, "Obriši aktivnost", 1, false, "1309365145_onebit_33.ico"},
    {5, 4, "Pomicanje", 0, 5006, "Lijevo", 1, false, "1311020806_Backward-64.ico"},
    {5, 4, "Pomicanje", 0, 5005, "Desno", 1, false, "1311021047_Forward-64.ico"},
    {5, 4, "Pomicanje", 0, 5007, "Gore", 1, false, "1311021117_Up-64.ico"},
    {5, 4, "Pomicanje", 0, 5008, "Dole", 1, false, "1311020795_Down-64.ico"},

    {6, 4, "Osobne financije", 0, 6001, "Prihodi/troškovi", 1, false, "1310292424_invoice.ico"},
    {6, 4, "Poslovne financije", 0, 6003, "Ulazni dokumenti", 1, false, "1310292553_invoice.ico"},
    {6, 4, "Poslovne financije", 0, 6004, "Izlazni dokumenti", 1, false, "1310292562_invoice.ico"},
    {6, 4, "Poslovne financije", 0, 6005, "Stanje", 1, true, "1310292583_kchart.ico"},
    {6, 4, "Izvještaji", 0, 6999, "Ispis", 1, false, "printer.ico"},
    {6, 4, "Izvještaji", 0, 6998, "Excel", 1, false, "Excel.ico"},

    {7, 4, "Kategorije", 0, 7001, "Unos", 1, false, "i.ico"},
    {7, 4, "Kategorije", 0, 7002, "Izmjena", 1, false, "c.ico"},
    {7, 4, "Kategorije", 0, 7003, "Brisanje", 1, false, "d.ico"},
    {7, 4, "Password", 0, 7004, "Unos", 1, false, "i.ico"},
    {7, 4, "Password", 0, 7005, "Izmjena", 1, false, "c.ico"},
    {7, 4, "Password", 0, 7006, "Brisanje", 1, false, "d.ico"},

    {8, 4, "Grupe kontakata", 0, 8001, "Unos grupe", 1, false, "i.ico"},
    {8, 4, "Grupe kontakata", 0, 8002, "Unos podgrupe", 1, false, "i.ico"},
    {8, 4, "Grupe kontakata", 0, 8003, "Izmjena", 1, false, "c.ico"},
    {8, 4, "Grupe kontakata", 0, 8004, "Brisanje", 1, false, "d.ico"},
    {8, 4, "Kontakti", 0, 8005, "Unos", 1, false, "i.ico"},
    {8, 4, "Kontakti", 0, 8006, "Izmjena", 1, false, "c.ico"},
    {8, 4, "Kontakti", 0, 8007, "Brisanje", 1, false, "d.ico"},
    {8, 80, "Zadaci", 0, 8008, "Unos", 1, false, "i.ico"},
    {8, 80, "Zadaci", 0, 8009, "Izmjena", 1, false, "c.ico"},
    {8, 80, "Zadaci", 0, 8010, "Brisanje", 1, false, "d.ico"},
    {8, 81, "Ulazni dokumenti", 0, 8011, "Unos", 1, false, "i.ico"},
    {8, 81, "Ulazni dokumenti", 0, 8012, "Izmjena", 1, false, "c.ico"},
    {8, 81, "Ulazni dokumenti", 0, 8013, "Brisanje", 1, false, "d.ico"},
    {8, 82, "Izlazni dokumenti", 0, 8014, "Unos", 1, false, "i.ico"},
    {8, 82, "Izlazni dokumenti", 0, 8015, "Izmjena", 1, false, "c.ico"},
    {8, 82, "Izlazni dokumenti", 0, 8016, "Brisanje", 1, false, "d.ico"},
};

// The global group, the last group of every tab.
const Row kGlobal[] = {
    {0, 2, "Globalno", 0, 1009, "Podešavanje", 2, false, "1309989085_advancedsettings.ico"},
    {0, 2, "Globalno", 1009, 1010, "Programa", 1, false, "1309988935_wheel.ico"},
    {0, 2, "Globalno", 1009, 1011, "Email računa", 1, false, "1309386212_contact.ico"},
    {0, 2, "Globalno", 0, 1012, "Arhiviranje", 1, false, "1310033331_Archive.ico"},
    {0, 2, "Globalno", 0, 1013, "Izlaz", 1, false, "1310292881_exit.ico"},
};

// The eight tabs in order. The k-th tab, counted from 0, has id (k + 1) * 100000, which the icon
// test relies on.
const std::pair<int, const char*> kTabs[] = {
    {100000, "Moj organizator"}, {200000, "E-mail"}, {300000, "Zadaci"}, {400000, "Kalendar"},
    {500000, "Planiranje"}, {600000, "Financije"}, {700000, "Sigurnost"}, {800000, "Adresar"}};

// A built control flattened together with the group it sits in and its parent's id, ready to
// compare field by field with a Row.
struct Built {
    int group;
    QString groupCaption;
    int parent, id;
    QString caption;
    int type;
    bool separator;
    bool hasIcon;
};

// Walks depth first, putting each control before the controls of its command bar and passing the
// control's id down as their parent. So 1005's children follow 1005 inside 1001's popup and come
// before 1007, matching the table's order.
void walk(const QList<controls::RibbonControl*>& list, int group, const QString& caption, int parent,
          std::vector<Built>& out)
{
    for (controls::RibbonControl* c : list) {
        out.push_back({group, caption, parent, c->id(), c->text(), int(c->type()), c->beginGroup(),
                       !c->icon().isNull()});
        // A control without a command bar adds no rows beneath it.
        if (c->existingCommandBar())
            walk(c->existingCommandBar()->controls(), group, caption, c->id(), out);
    }
}

// Builds one bar per test with a translator that returns its input and with the first tab stored,
// so built captions compare with the table's text as written.
class RibbonTable : public ::testing::Test {
protected:
    void SetUp() override { buildRibbon(bar, QString(), [](const QString& s) { return s; }, 1); }
    // With global true only the group with kGlobalGroupId is walked; otherwise every other group
    // of the tab is walked, in the bar's group order.
    std::vector<Built> controlsOf(int tabIndex, bool global)
    {
        std::vector<Built> out;
        for (controls::RibbonGroup* g : bar.groups(tabIndex))
            if ((g->id() == kGlobalGroupId) == global)
                walk(g->controls(), g->id(), g->caption(), 0, out);
        return out;
    }
    static void expectRow(const Built& b, const Row& r)
    {
        SCOPED_TRACE(r.id);
        EXPECT_EQ(b.group, r.group);
        EXPECT_EQ(b.groupCaption, QString::fromUtf8(r.groupCaption));
        EXPECT_EQ(b.parent, r.parent);
        EXPECT_EQ(b.id, r.id);
        EXPECT_EQ(b.caption, QString::fromUtf8(r.caption));
        EXPECT_EQ(b.type, r.type);
        EXPECT_EQ(b.separator, r.separator);
        // Checks only whether an icon is present: a non-empty file name in the row must mean a
        // non-null icon on the control, and an empty name must mean none.
        EXPECT_EQ(b.hasIcon, *r.icon != 0);
    }
    controls::RibbonBar bar;
};

} // namespace

// Each tab's own icon is found by the tab's id, the same key ribbonIcons gives it.
TEST_F(RibbonTable, TabsCarryTheirIdsCaptionsAndImages)
{
    ASSERT_EQ(bar.tabCount(), 8);
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(bar.tabId(k), kTabs[k].first);
        EXPECT_EQ(bar.tabCaption(k), QString::fromUtf8(kTabs[k].second));
        EXPECT_FALSE(bar.icon(kTabs[k].first).isNull());
    }
}

TEST_F(RibbonTable, EveryCommandSitsInItsTabAndGroupWithItsText)
{
    // Tabs in the table count from 1 while controlsOf takes a 0-based index, hence k - 1.
    for (int k = 1; k <= 8; ++k) {
        SCOPED_TRACE(k);
        std::vector<const Row*> expected;
        for (const Row& r : kGolden)
            if (r.tab == k)
                expected.push_back(&r);
        const std::vector<Built> built = controlsOf(k - 1, false);
        // A size mismatch stops this tab here, so the indexing below stays in range. The rows must
        // also come in the same order, not merely be present.
        ASSERT_EQ(built.size(), expected.size());
        for (std::size_t i = 0; i < built.size(); ++i)
            expectRow(built[i], *expected[i]);
    }
}

// The global group is the last group on all eight tabs, each time with the same five controls in
// the order of kGlobal.
TEST_F(RibbonTable, GlobalGroupEndsEveryTab)
{
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        ASSERT_EQ(bar.groups(k).back()->id(), kGlobalGroupId);
        const std::vector<Built> built = controlsOf(k, true);
        ASSERT_EQ(built.size(), std::size(kGlobal));
        for (std::size_t i = 0; i < built.size(); ++i)
            expectRow(built[i], kGlobal[i]);
    }
}

// The global group's ids repeat on every tab, so it is left out. Every other id is unique across
// all tabs and lies below kFirstReservedId, so the forwarder sends it. The count of distinct ids
// equals the table's size.
TEST_F(RibbonTable, EachCommandIdOccursOncePerTabAndOnlyOnOneTabOutsideTheGlobalGroup)
{
    QSet<int> seen;
    for (int k = 0; k < 8; ++k)
        for (const Built& b : controlsOf(k, false)) {
            EXPECT_FALSE(seen.contains(b.id)) << b.id;
            seen.insert(b.id);
            EXPECT_LT(b.id, kFirstReservedId);
        }
    EXPECT_EQ(seen.size(), int(std::size(kGolden)));
}

// Only groups 80 to 82 on the eighth tab (index 7) start hidden; every other group of every tab
// starts shown.
TEST_F(RibbonTable, OnlyTheAddressBookTaskAndDocumentGroupsStartHidden)
{
    for (int k = 0; k < 8; ++k)
        for (controls::RibbonGroup* g : bar.groups(k))
            EXPECT_EQ(g->isHidden(), k == 7 && g->id() >= 80 && g->id() <= 82) << k << " " << g->id();
}

// expected is a std::map, so it iterates by ascending id. After the eight tab entries, ribbonIcons
// must list command ids upward, each once, whether the id is global, on one tab, or in unbound.
// Unbound holds ids with icon files that no control in the table carries.
TEST(RibbonIcons, RegisteredTabsFirstThenCommandIdsUpwardEachOnceWithTheirFiles)
{
    std::map<int, QString> expected;
    // Rows with an empty icon name register no icon, so controls such as 1100 to 1103 are absent
    // from the list.
    for (const Row& r : kGolden)
        if (*r.icon)
            expected[r.id] = QString::fromUtf8(r.icon);
    // The global rows repeat on every tab, yet each appears once in the map, as it must in the
    // list.
    for (const Row& r : kGlobal)
        expected[r.id] = QString::fromUtf8(r.icon);
    const std::pair<int, const char*> unbound[] = {
        {1006, "gant.ico"}, {1008, "1309365103_Gnome-Network-Receive-48.ico"},
        {2008, "1309386212_contact.ico"}, {4001, "i.ico"}, {4002, "c.ico"}, {4003, "d.ico"},
        {6002, "printer.ico"}};
    for (const auto& [id, file] : unbound)
        expected[id] = QString::fromUtf8(file);
    const char* tabIcons[] = {"dudes.ico", "mail.ico", "hand_paper.ico", "KasniDatumi.ico",
                              "cart1.ico", "money.ico", "Folder3.ico", "dude.ico"};

    const std::vector<RibbonIconDef> icons = ribbonIcons();
    // Eight tab entries plus one per distinct command id; a repeated id would make the list longer
    // and fail here.
    ASSERT_EQ(icons.size(), expected.size() + 8);
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(icons[k].id, (k + 1) * 100000);
        EXPECT_EQ(icons[k].file, QString::fromLatin1(tabIcons[k]));
    }
    auto it = expected.begin();
    for (std::size_t i = 8; i < icons.size(); ++i, ++it) {
        EXPECT_EQ(icons[i].id, it->first);
        EXPECT_EQ(icons[i].file, it->second);
    }
}

TEST(RibbonIcons, EveryIconFileHasADrawing)
{
    // Each registered file must load to a non-null 32 by 32 pixmap, including file names shared by
    // several ids.
    for (const RibbonIconDef& icon : ribbonIcons())
        EXPECT_FALSE(controls::imageIcon(QString(), icon.file).pixmap(32, 32).isNull()) << icon.file.toStdString();
}

TEST(RibbonBuild, CaptionsPassThroughTheTranslatorAndTheStoredTabIsShown)
{
    controls::RibbonBar bar;
    // The stored tab 6 becomes the selected index 5, since the bar counts tabs from 0.
    buildRibbon(bar, QString(), [](const QString& s) { return QStringLiteral("<%1>").arg(s); }, 6);
    EXPECT_EQ(bar.tabCaption(0), QStringLiteral("<Moj organizator>"));
    EXPECT_EQ(bar.groups(1).front()->caption(), QStringLiteral("<E-mail obrada>"));
    EXPECT_EQ(bar.findControl(0, 1101)->text(), QStringLiteral("<Trošak>"));
    EXPECT_EQ(bar.selectedTab(), 5);
}

// Only the shown tab is filled at build. Retranslating still reaches the captions of unfilled
// tabs, and a tab filled later uses the translator as it is at that moment.
TEST(RibbonBuild, TabsAreMadeAtTheirFirstShowInTheLanguageThenInUse)
{
    QString language = QStringLiteral("hr");
    const Translate translate = [&language](const QString& s) { return language + QLatin1Char(':') + s; };
    controls::RibbonBar bar;
    buildRibbon(bar, QString(), translate, 6);
    // With tab 6 stored, index 5 alone is filled after the build.
    for (int k = 0; k < bar.tabCount(); ++k)
        EXPECT_EQ(bar.tabFilled(k), k == 5) << k;

    language = QStringLiteral("en");
    retranslateRibbon(bar, translate);
    EXPECT_EQ(bar.tabCaption(0), QStringLiteral("en:Moj organizator"));
    // The filled tab's group captions change in place; only the prefix is checked.
    EXPECT_EQ(bar.groups(5).front()->caption().left(3), QStringLiteral("en:"));

    // Made by the user's choice of tab: captions, icons and hidden groups as if made at start.
    QSignalSpy chosen(&bar, &controls::RibbonBar::tabSelected);
    // Setting the index on the bar's own QTabBar acts like a user's choice, so it fills tab 0 and
    // emits tabSelected once.
    bar.findChild<QTabBar*>()->setCurrentIndex(0);
    ASSERT_TRUE(bar.tabFilled(0));
    EXPECT_EQ(bar.groups(0).front()->caption(), QStringLiteral("en:Obrada"));
    EXPECT_EQ(bar.findControl(0, 1101)->text(), QStringLiteral("en:Trošak"));
    EXPECT_FALSE(bar.findControl(0, 1001)->icon().isNull());
    EXPECT_EQ(chosen.count(), 1);

    // Made by a command looked up on a tab never shown; it reports its id like any other.
    const int address = bar.tabIndexOfId(800000);
    // The address tab, found by its id 800000, has not been filled yet.
    ASSERT_FALSE(bar.tabFilled(address));
    QSignalSpy executed(&bar, &controls::RibbonBar::executed);
    // Asking the unfilled tab for its groups and their controls makes them. The control found that
    // way emits executed with its own id when triggered.
    controls::RibbonControl* control = bar.groups(address).front()->controls().front();
    control->trigger();
    EXPECT_EQ(executed.count(), 1);
    EXPECT_EQ(executed.front().at(0).toInt(), control->id());
    const QList<controls::RibbonGroup*> groups = bar.groups(address);
    // The tab built on demand has as many groups as ribbonTabs describes for it.
    ASSERT_EQ(groups.size(), int(ribbonTabs()[address].groups.size()));
    for (int g = 0; g < groups.size(); ++g)
        EXPECT_EQ(groups[g]->isVisibleTo(groups[g]->parentWidget()), !ribbonTabs()[address].groups[g].hidden) << g;
}

TEST(RibbonStartTab, StoredLastTabOutsideOneToEightShowsTheFirst)
{
    // Stored values 1 to 8 are shown as they are; 0, 9, -3 and 255 all give the first tab.
    const std::pair<long long, int> cases[] = {{1, 1}, {5, 5}, {8, 8}, {0, 1}, {9, 1}, {-3, 1}, {255, 1}};
    for (const auto& [stored, shown] : cases)
        EXPECT_EQ(startTab(stored), shown) << stored;
}
