// Menu entries and menus: ids and places, states, icons, sub-menus, looks over nested menus,
// look-ups, and what happens to entries of a menu that is not there.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QFont>
#include <QMenuBar>
#include <functional>
#include <map>

#include "chrome/ChromeGlobals.h"
#include "chrome/Menus.h"
#include "tests/support/TestSupport.h"

namespace {

// The same starting point as in the painter tests: a counter at 16000 and a created menu with the
// comctrl class, which SETBACKGROUND needs.
struct Popup {
    CFCCOMMANDCNT counter;
    CFCPOPUPMENU menu;
    Popup()
    {
        counter.INIT(16000);
        menu.CREATEMENU();
        menu.SETCOMCTRLCLASS(GLO::CFC_Comctrl);
    }
};

// Lists the widget's actions in shown order, with each separator written as "-" so it can be
// compared as one string list.
QStringList texts(const QWidget* w)
{
    QStringList t;
    for (const QAction* a : w->actions())
        t << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return t;
}

} // namespace

TEST(Menus, EntriesTakeIdsAndPlaces)
{
    Popup p;
    CFCMENUITEM a, b, c, sep, first;
    // The arguments are the menu, the text, the counter, an optional top-level flag (0 here) and a
    // string id. A result of 0 means the entry was added.
    EXPECT_EQ(a.ADDMENUITEM(p.menu, "Unos", p.counter, 0, QStringLiteral("UnosKonGrupe")), 0);
    EXPECT_EQ(b.ADDMENUITEM(p.menu, "Izmjena", p.counter), 0);
    EXPECT_EQ(c.ADDMENUITEM(p.menu, "Brisanje", p.counter), 0);
    // Each addition takes the counter's next value, starting from INIT(16000) + 1.
    EXPECT_EQ((std::vector<long>{a.ID, b.ID, c.ID}), (std::vector<long>{16001, 16002, 16003}));
    EXPECT_EQ((std::vector<long>{p.menu.GETMENUITEMPOS(a), p.menu.GETMENUITEMPOS(b), p.menu.GETMENUITEMPOS(c)}),
              (std::vector<long>{0, 1, 2}));
    EXPECT_TRUE(a.FLAGTOPLEVEL); // passing the argument at all, even 0, marks it
    EXPECT_FALSE(b.FLAGTOPLEVEL);
    EXPECT_EQ(a.STRID, "UnosKonGrupe");

    EXPECT_EQ(sep.ADDSEPARATOR(p.menu, p.counter), 0);
    EXPECT_EQ(sep.TEXT, "-");
    EXPECT_TRUE(sep.FLAGSEPARATOR);
    EXPECT_TRUE(sep.action()->isSeparator());
    // Inserting needs a counter: without one the call answers -1 and adds nothing, and after
    // SETCOMMANDCNT it inserts at position 0.
    EXPECT_EQ(first.INSERTMENUITEMBYPOS(p.menu, "Prvi", 0), -1); // no counter yet
    first.SETCOMMANDCNT(p.counter);
    EXPECT_EQ(first.INSERTMENUITEMBYPOS(p.menu, "Prvi", 0), 0);
    EXPECT_EQ(texts(p.menu.HMENU()), (QStringList{"Prvi", "Unos", "Izmjena", "Brisanje", "-"}));
    EXPECT_EQ(p.menu.GETMENUITEMCOUNT(), 5);
    // MIQ keeps the order of adding, so the entry inserted at position 0 is last in MIQ even
    // though it is shown first.
    EXPECT_EQ(p.menu.MIQ.back(), &first); // the list keeps the order of adding

    // The new text, tab included, reaches both the entry's TEXT and its action.
    EXPECT_EQ(b.SETMENUITEMTEXT("Promjena\tF2"), 0);
    EXPECT_EQ(b.GETMENUITEMTEXT(), "Promjena\tF2");
    EXPECT_EQ(b.action()->text(), "Promjena\tF2");

    // Deleting answers non-zero when done, 0 when there was nothing to delete.
    EXPECT_NE(b.DELETEMENUITEM(), 0);
    EXPECT_EQ(b.DELETEMENUITEM(), 0);
    // 16002 was b's id, so after the delete no entry answers to it.
    EXPECT_EQ(p.menu.GETMENUITEMBYID(16002), nullptr);
    EXPECT_EQ(texts(p.menu.HMENU()), (QStringList{"Prvi", "Unos", "Brisanje", "-"}));
    // Once deleted, the entry answers not found to any further change.
    EXPECT_EQ(b.SETMENUITEMTEXT("x"), CFC_ERROR_MENU_ITEM_NOT_FOUND);

    // An entry that goes away leaves its menu.
    {
        CFCMENUITEM shortLived;
        shortLived.ADDMENUITEM(p.menu, "Kratko", p.counter);
        // The destructor of shortLived removes it from both the widget and MIQ, which brings both
        // counts back to 4.
        EXPECT_EQ(p.menu.GETMENUITEMCOUNT(), 5);
    }
    EXPECT_EQ(p.menu.GETMENUITEMCOUNT(), 4);
    EXPECT_EQ(p.menu.MIQ.size(), 4u);
}

TEST(Menus, AMenuThatIsNotThereKeepsNoEntries)
{
    CFCCOMMANDCNT counter;
    counter.INIT(16000);
    CFCPOPUPMENU never; // CREATEMENU not called
    CFCMENUITEM item;
    // Adding to a menu that was never created fails, and leaves both the menu's MIQ and the
    // entry's MENU empty.
    EXPECT_EQ(item.ADDMENUITEM(never, "Unos", counter), CFC_ERROR_INVALID_MENU_HANDLE);
    EXPECT_TRUE(never.MIQ.empty());
    EXPECT_EQ(item.MENU, nullptr);
    // -1 keeps a menu that does not exist apart from an empty menu, which would answer 0.
    EXPECT_EQ(never.GETMENUITEMCOUNT(), -1);
    EXPECT_EQ(item.SETMENUITEMDISABLED(), CFC_ERROR_MENU_ITEM_NOT_FOUND);
    // The check query answers the error code negated, which keeps it apart from its normal 0 and 1
    // answers.
    EXPECT_EQ(item.ISMENUITEMCHECKED(), -CFC_ERROR_MENU_ITEM_NOT_FOUND);

    // A killed menu lets go of its widget; the entries stay listed but are no longer shown.
    Popup p;
    CFCMENUITEM a;
    a.ADDMENUITEM(p.menu, "Unos", p.counter);
    // A QPointer goes null when the widget is deleted, which shows that KILL destroyed it.
    QPointer<QWidget> widget = p.menu.HMENU();
    EXPECT_NE(p.menu.KILL(), 0);
    EXPECT_TRUE(widget.isNull());
    EXPECT_EQ(a.action(), nullptr);
    // KILL answers non-zero only when there was a widget to destroy; a second call answers 0.
    EXPECT_EQ(p.menu.KILL(), 0);
}

TEST(Menus, States)
{
    Popup p;
    CFCMENUITEM item;
    item.ADDMENUITEM(p.menu, "Odgoda", p.counter);
    struct Case {
        const char* name;
        unsigned before;
        // Each op is a CFCMENUITEM member function stored in a std::function and called with the
        // entry.
        std::function<long(CFCMENUITEM&)> op;
        long result;
        unsigned after;
        bool actionEnabled;
    };
    // Traced from the cases: disabling writes 3, and enabling clears only a full 3, leaving 2
    // alone. ISMENUITEMDISABLED answers 1 for 3 but 0 for 1. Checking turns 0 into 8, and
    // unchecking 11 leaves 3, so only the 8 goes. In every case the action ends enabled exactly
    // when STATE ends at 0 or 8.
    const Case cases[] = {
        {"disable", 0, &CFCMENUITEM::SETMENUITEMDISABLED, 0, 3, false},
        {"enable a disabled entry", 3, &CFCMENUITEM::SETMENUITEMENABLED, 0, 0, true},
        {"enable a partly disabled entry writes nothing", 2, &CFCMENUITEM::SETMENUITEMENABLED, 0, 2, false},
        {"enable an enabled entry", 0, &CFCMENUITEM::SETMENUITEMENABLED, 0, 0, true},
        {"is disabled", 3, &CFCMENUITEM::ISMENUITEMDISABLED, 1, 3, false},
        {"partly disabled is not disabled", 1, &CFCMENUITEM::ISMENUITEMDISABLED, 0, 1, false},
        {"check", 0, &CFCMENUITEM::SETMENUITEMCHECKED, 0, 8, true},
        {"is checked", 8, &CFCMENUITEM::ISMENUITEMCHECKED, 1, 8, true},
        {"uncheck", 11, &CFCMENUITEM::SETMENUITEMUNCHECKED, 0, 3, false},
        {"uncheck an unchecked entry", 3, &CFCMENUITEM::SETMENUITEMUNCHECKED, 0, 3, false},
        {"is not checked", 3, &CFCMENUITEM::ISMENUITEMCHECKED, 0, 3, false},
    };
    for (const Case& c : cases) {
        item.STATE = c.before;
        // STATE is written directly, so syncAction pushes it to the action first; each case then
        // starts from its own before value.
        item.syncAction();
        EXPECT_EQ(c.op(item), c.result) << c.name;
        EXPECT_EQ(item.STATE, c.after) << c.name;
        EXPECT_EQ(item.action()->isEnabled(), c.actionEnabled) << c.name;
    }
}

TEST(Menus, IconsAndTheirGreyedForms)
{
    Popup p;
    CFCMENUITEM item;
    item.ADDMENUITEM(p.menu, "Ispis", p.counter);
    // The hook registers this loader for "Test.dll" and puts the previous loader back when it goes
    // out of scope.
    const testsupport::ScopedHook<IconRegistry::Loader> module(
        [](IconRegistry::Loader l) { return IconRegistry::registerModule("Test.dll", std::move(l)); },
        [](const QString& name, int w, int h) {
            QImage image(w, h, QImage::Format_ARGB32);
            image.fill(name == "printer_ICO" ? QColor(100, 150, 200) : QColor(Qt::red));
            return name == "missing_ICO" ? QImage() : image;
        });
    EXPECT_EQ(item.SETICON("printer.ico", "Test.dll", 20, 18), 0);
    EXPECT_EQ(item.ICONNAME, "printer.ico");
    EXPECT_EQ(item.HICON.size(), QSize(20, 18));
    EXPECT_EQ((std::pair{item.ICONWIDTH, item.ICONHEIGHT}), (std::pair{20, 18}));
    // The greyed form is derived from the loaded image, and every channel of this pixel comes out
    // equal.
    EXPECT_EQ(item.HICONDISABLED.pixel(5, 5), qRgba(185, 185, 185, 255));
    EXPECT_TRUE(item.CALLBACKBITMAP);
    EXPECT_FALSE(item.action()->icon().isNull());

    EXPECT_EQ(item.SETCHECKEDICON("cfc_checkon.ico", "Test.dll"), 0);
    // With no size given, the checked icon is loaded at 16 by 16.
    EXPECT_EQ(item.HCHECKEDICON.size(), QSize(16, 16));
    EXPECT_EQ(item.ICONWIDTH, 20); // the checked icon leaves the entry's icon size alone
    EXPECT_FALSE(item.HCHECKEDICONDISABLED.isNull());

    // A missing icon leaves neither the old icon nor its stale greyed form behind.
    EXPECT_EQ(item.SETICON("missing.ico", "Test.dll"), -1);
    EXPECT_TRUE(item.HICON.isNull());
    EXPECT_TRUE(item.HICONDISABLED.isNull());
    EXPECT_TRUE(item.action()->icon().isNull());
    EXPECT_EQ(item.SETCHECKEDICON("missing.ico", "Test.dll"), -1);
    EXPECT_TRUE(item.HCHECKEDICON.isNull());
    EXPECT_TRUE(item.HCHECKEDICONDISABLED.isNull());
}

TEST(Menus, SubMenusLooksAndLookups)
{
    Popup p;
    CFCPOPUPMENU sub, subsub;
    sub.CREATEMENU();
    subsub.CREATEMENU();
    CFCMENUITEM top, inner, deepest, twinA, twinB;
    top.ADDMENUITEM(p.menu, "Veze", p.counter);
    // The menu's only entry has no sub-menu yet, so ISSUBMENUSEXISTS answers false.
    EXPECT_FALSE(p.menu.ISSUBMENUSEXISTS());
    inner.ADDMENUITEM(sub, "Tip", p.counter);
    deepest.ADDMENUITEM(subsub, "FS", p.counter);
    CFCMENUITEMDRAWCLASS_XP measurer;
    top.SETDRAWINGCLASS(measurer);
    const QSize alone = top.ONMEASUREITEM(QFont());
    EXPECT_EQ(top.ATTACHSUBMENU(sub), 0);
    // Attaching a sub-menu adds 20 to the entry's measured width, the room the XP look leaves for
    // the arrow.
    EXPECT_EQ(top.ONMEASUREITEM(QFont()), alone + QSize(20, 0)); // room for the arrow
    EXPECT_EQ(inner.ATTACHSUBMENU(subsub), 0);
    EXPECT_TRUE(p.menu.ISSUBMENUSEXISTS());
    EXPECT_EQ(top.GETSUBMENU(), &sub);
    EXPECT_EQ(top.action()->menu(), sub.menu());

    CFCMENUITEMDRAWCLASS_XP xp;
    CFCMENUITEMDRAWCLASS_2003 office;
    p.menu.SETDRAWINGCLASS(xp);
    // SETDRAWINGCLASS on the top menu walks into sub-menus down to the deepest one and sets
    // OWNERDRAW there too.
    EXPECT_EQ(deepest.DRAWINGCLASS, &xp); // the look reaches every depth
    EXPECT_TRUE(deepest.OWNERDRAW);
    // With true, only the menu's own entries take the new look, and the entries in its sub-menus
    // keep XP.
    p.menu.SETDRAWINGCLASS(office, true);
    EXPECT_EQ(top.DRAWINGCLASS, &office); // this menu only
    EXPECT_EQ(inner.DRAWINGCLASS, &xp);
    EXPECT_EQ(deepest.DRAWINGCLASS, &xp);
    CFCMENUITEMDRAWCLASS_STD classic;
    p.menu.SETDRAWINGCLASS(classic);
    EXPECT_FALSE(deepest.OWNERDRAW); // the classic look lets the system draw

    EXPECT_EQ(top.DETACHSUBMENU(), 0);
    EXPECT_EQ(top.action()->menu(), nullptr);
    // Only this menu's own entries count: inner still holds subsub, but inner sits in sub, which
    // is no longer attached.
    EXPECT_FALSE(p.menu.ISSUBMENUSEXISTS());

    // std::nullopt passes no top-level flag while still giving a string id.
    twinA.ADDMENUITEM(p.menu, "A", p.counter, std::nullopt, QStringLiteral("Twin"));
    twinB.ADDMENUITEM(p.menu, "B", p.counter, std::nullopt, QStringLiteral("Twin  "));
    EXPECT_EQ(p.menu.GETMENUITEMBYSTRID("Twin"), &twinA); // the first of two, trailing blanks aside
    EXPECT_EQ(p.menu.GETMENUITEMBYSTRID("Nobody"), nullptr);
    EXPECT_EQ(p.menu.GETMENUITEMBYID(twinB.ID), &twinB);

    // The colour is kept in BKRCOLOR.
    EXPECT_EQ(p.menu.SETBACKGROUND(0xF9E7E0), 0);
    EXPECT_EQ(p.menu.BKRCOLOR, 0xF9E7E0);
    CFCPOPUPMENU bare;
    bare.CREATEMENU();
    EXPECT_EQ(bare.SETBACKGROUND(0x123456), -1); // no system entry points given
}

namespace {
// Counts how often each entry is given the look.
struct CountingLook : CFCMENUITEMDRAWCLASS_XP {
    // Counts each entry the look is given to, then passes the call on to XP so the entry still
    // takes the look.
    std::map<const CFCMENUITEM*, int> given;
    void UPDATEMENUITEM(CFCMENUITEM& item) override
    {
        ++given[&item];
        CFCMENUITEMDRAWCLASS_XP::UPDATEMENUITEM(item);
    }
};
} // namespace

TEST(Menus, SubMenusNeverHoldTheirOwnMenu)
{
    Popup a;
    CFCPOPUPMENU b, c;
    b.CREATEMENU();
    c.CREATEMENU();
    CFCMENUITEM toB, toC, self, back, bToC, cBack, deep;
    toB.ADDMENUITEM(a.menu, "B", a.counter);
    toC.ADDMENUITEM(a.menu, "C", a.counter);
    self.ADDMENUITEM(a.menu, "A", a.counter);
    back.ADDMENUITEM(b, "natrag", a.counter);
    bToC.ADDMENUITEM(b, "C", a.counter);
    cBack.ADDMENUITEM(c, "natrag", a.counter);
    deep.ADDMENUITEM(c, "dno", a.counter);

    EXPECT_EQ(toB.ATTACHSUBMENU(b), 0);
    EXPECT_EQ(bToC.ATTACHSUBMENU(c), 0);
    EXPECT_EQ(toC.ATTACHSUBMENU(c), 0); // one sub-menu reached two ways is no loop
    // Each of these would make a menu hold itself: refused, and the entry stays as it was.
    const std::vector<std::pair<CFCMENUITEM*, CFCMENUBASE*>> loops{{&back, &a.menu}, {&cBack, &a.menu}, {&cBack, &b}, {&self, &a.menu}};
    for (const auto& [item, menu] : loops) {
        EXPECT_EQ(item->ATTACHSUBMENU(*menu), CFC_ERROR_INVALID_PARAMETER) << item->TEXT.toStdString();
        EXPECT_EQ(item->GETSUBMENU(), nullptr);
        EXPECT_EQ(item->action()->menu(), nullptr);
    }
    // Detached, the way back is no loop any more.
    EXPECT_EQ(toB.DETACHSUBMENU(), 0);
    EXPECT_EQ(toC.DETACHSUBMENU(), 0);
    // Once a holds no sub-menus, c holding a closes no cycle.
    EXPECT_EQ(cBack.ATTACHSUBMENU(a.menu), 0);
    // With c now holding a, attaching b under a would close the cycle a to b to c to a.
    EXPECT_EQ(toB.ATTACHSUBMENU(b), CFC_ERROR_INVALID_PARAMETER); // a -> b -> c -> a

    // A loop made through the fields themselves: the look still reaches every entry once.
    toB.SUBMENU = &b;
    CountingLook look;
    a.menu.SETDRAWINGCLASS(look);
    for (const CFCMENUITEM* item : {&toB, &toC, &self, &back, &bToC, &cBack, &deep})
        EXPECT_EQ(look.given[item], 1) << item->TEXT.toStdString();
    EXPECT_EQ(deep.DRAWINGCLASS, &look);
    // Clears the link written by hand before the menus and entries go.
    toB.SUBMENU = nullptr;
}

TEST(Menus, AMenuGoingAwayLeavesNoEntryPointingAtIt)
{
    Popup a;
    CFCMENUITEM parent;
    parent.ADDMENUITEM(a.menu, "Više", a.counter);
    {
        CFCPOPUPMENU sub;
        sub.CREATEMENU();
        ASSERT_EQ(parent.ATTACHSUBMENU(sub), 0);
    }
    // Destroying the sub-menu clears the parent entry's link to it. A later SETDRAWINGCLASS then
    // reaches only the parent and does not walk into the destroyed menu.
    EXPECT_EQ(parent.GETSUBMENU(), nullptr);
    EXPECT_FALSE(a.menu.ISSUBMENUSEXISTS());
    CFCMENUITEMDRAWCLASS_XP xp;
    a.menu.SETDRAWINGCLASS(xp);
    EXPECT_EQ(parent.DRAWINGCLASS, &xp);
}

TEST(Menus, MenuBarInAWindow)
{
    CFCCOMMANDCNT counter;
    counter.INIT(16000);
    QWidget window;
    auto bar = std::make_unique<CFCMENU>();
    bar->CREATEMENU();
    CFCMENUITEM file;
    // A top-level flag of 1 adds the entry to the bar.
    file.ADDMENUITEM(*bar, "Datoteka", counter, 1);
    // The bar widget takes the window as its parent, and HWND records the window.
    bar->SETMENUTOWND(&window);
    EXPECT_EQ(bar->HWND, &window);
    EXPECT_EQ(bar->bar()->parentWidget(), &window);
    EXPECT_EQ(texts(bar->bar()), QStringList{"Datoteka"});
    QPointer<QMenuBar> widget = bar->bar();
    bar.reset(); // the bar leaves the window with its menu, once the window's events are done
    // The bar widget is removed through a deferred delete, so posted DeferredDelete events are
    // sent here before checking.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(widget.isNull());
    // When the bar ends, the entry's MENU is cleared along with it.
    EXPECT_EQ(file.MENU, nullptr);
}
