// The self-drawn toolbar's fields, menu band, Alt keys, size, replaceable painting and the
// operations on its bands and items, on offscreen windows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "tests/chrome/MenuBandWindow.h"
#include "chrome/ThemeLibrary.h"
#include "chrome/VorovevevClass.h"
#include "chrome/VorovevevGlobal.h"
#include "tests/support/TestSupport.h"

#include <thread>

using namespace ptb;
using testsupport::waitFor;

namespace {

using Window = ToolbarWindow;

// Centre of a Rect in widget coordinates, truncated to whole pixels: left 10 and width 31 give x =
// int(10 + 15) = 25.
QPoint centre(const Rect& r) { return QPoint(int(r.left + r.width() / 2), int(r.top + r.height() / 2)); }

} // namespace

// Field 41 is deleted by the window's own handler while its focus-out event is still being
// delivered.
TEST(ToolbarFields, AHandlerDeletingTheFieldWhenTheFocusLeavesLeavesTheToolbarWorking)
{
    Window w;
    w.tb->ADDBAND(1, 0, QStringLiteral("Find"));
    w.tb->ADDENTRY(1, 41, QStringLiteral("start"), QStringLiteral("Find:"));
    w.tb->ADDCOMBO(1, 42, QStringLiteral("other"));
    // The window's handler drops the entry field once its edit is reported.
    QObject::connect(w.tb, &VOROVEVEVCLASS::itemEvent, &w.window, [&](long e, long, long id, long, int) {
        if (e == 1 && id == 41)
            w.tb->DELETECONTROL(41);
    });
    ASSERT_TRUE(w.showAndInit());
    // A QPointer, so the test can see when the widget is destroyed instead of keeping a dangling
    // pointer.
    QPointer<QLineEdit> entry;
    // Only direct children are searched, so the combo box's own line edit (a child of the combo)
    // is skipped. The loop keeps the last match, which is the entry field.
    for (QLineEdit* e : w.tb->findChildren<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly))
        entry = e;
    ASSERT_TRUE(entry);
    // The window is activated first, so setFocus gives real keyboard focus; the waitFor below
    // confirms it.
    w.window.activateWindow();
    entry->setFocus();
    ASSERT_TRUE(waitFor([&] { return entry && entry->hasFocus(); }));
    QTest::keyClicks(entry, QStringLiteral("x"));
    w.below->setFocus(); // the focus leaves: event 1, and the handler deletes the field
    // The toolbar forgets the item first. The QLineEdit itself is destroyed only later, once the
    // event that deleted it has returned.
    ASSERT_TRUE(waitFor([&] { return w.tb->GETCONTROL(41) == nullptr; }));
    EXPECT_TRUE(waitFor([&] { return entry.isNull(); })) << "the field goes once its event is over";
    // A deleted item reads "0" as its text, like any missing item.
    EXPECT_EQ(w.tb->GETTEXT(41), QStringLiteral("0"));

    // The toolbar goes on: the other field reports, paints and lays out.
    auto* combo = w.tb->findChild<QComboBox*>();
    ASSERT_TRUE(combo);
    // Events are counted before typing, so the single keystroke must add exactly one event: event
    // 2 for the combo box 42.
    const size_t before = w.events.size();
    combo->setFocus();
    ASSERT_TRUE(waitFor([&] { return combo->lineEdit()->hasFocus(); }));
    QTest::keyClicks(combo->lineEdit(), QStringLiteral("y"));
    EXPECT_EQ(w.events.size(), before + 1);
    EXPECT_EQ(w.events.back().event, 2);
    EXPECT_EQ(w.events.back().id, 42);
    w.tb->repaint();
    // The combo box's first text "other" followed by the typed "y".
    EXPECT_EQ(w.tb->GETTEXT(42), QStringLiteral("othery"));
}

namespace {

// A toolbar that deletes itself from its own TAKEEVENT, as a descendant may.
class SelfDeletingToolbar : public VOROVEVEVCLASS {
public:
    // The base TAKEEVENT runs first, and the toolbar deletes itself only after it returns. Nothing
    // after the delete touches a member.
    void TAKEEVENT(long event, long band, long id, long value, int button) override
    {
        // Read first: without an override of its own the window's handler may delete it below.
        const bool going = deleteOn && id == deleteOn;
        VOROVEVEVCLASS::TAKEEVENT(event, band, id, value, button);
        if (going)
            delete this;
    }
    // 0 never matches an item, so the toolbar keeps itself; each case that tests the override sets
    // the id.
    long deleteOn = 0;
};

// Installs a popup hook that answers every drop list with the given entry instead of showing a
// menu. The destructor clears it, so the hook lasts for one case only.
struct DropListAnswer {
    explicit DropListAnswer(long answer) { VOROVEVEVCLASS::setPopupHook([answer](const QStringList&) { return answer; }); }
    ~DropListAnswer() { VOROVEVEVCLASS::setPopupHook({}); }
};

} // namespace

// Whatever runs an item (a click, its Alt key, EXECUTECONTROL, a drop list, a combo box's row,
// an entry field's edit or the focus leaving it), the handler of its event may delete the
// toolbar: the toolbar stops there and the window goes on without it.
TEST(ToolbarItems, AnItemsHandlerMayDeleteTheToolbar)
{
    // One way of running an item. It names the item and event whose handling deletes the toolbar,
    // and whether the override or the window's handler does the delete.
    struct Case {
        const char* what;
        bool inTakeEvent;      // deleted by a TAKEEVENT override, not by the window's handler
        long deleteOn, event;  // the item and the event that delete it
        std::function<void(Window&)> run;
    };
    // The pointer moves over item 11 before the click, so the press lands on an item that is
    // already hovered.
    const auto click = [](Window& w) {
        QTest::mouseMove(w.tb, w.centre(11));
        QTest::mouseClick(w.tb, Qt::LeftButton, {}, w.centre(11));
    };
    // Alt+K matches the mnemonic of "&Keep", item 11.
    const auto altKey = [](Window& w) {
        w.window.activateWindow();
        QTest::keyClick(&w.window, Qt::Key_K, Qt::AltModifier);
    };
    // True when the field gets focus within waitFor's wait; the cases assert it before typing.
    const auto focusIn = [](QWidget* field) {
        field->setFocus();
        return waitFor([field] { return field->hasFocus(); });
    };
    // Each running way reports event 1, except typing into the entry field, which reports event 2,
    // as in the field test above.
    const Case cases[] = {
        {"a click", false, 11, 1, click},
        {"a click, TAKEEVENT overridden", true, 11, 1, click},
        {"the Alt key", false, 11, 1, altKey},
        {"EXECUTECONTROL", false, 11, 1, [](Window& w) { w.tb->EXECUTECONTROL(11); }},
        {"EXECUTECONTROL, TAKEEVENT overridden", true, 11, 1, [](Window& w) { w.tb->EXECUTECONTROL(11); }},
        {"a drop list's entry", false, 12, 1,
         [](Window& w) {
             // The hook lives only through EXECUTECONTROL(12), so entry 1 ("one") is chosen
             // without a popup.
             DropListAnswer answer(1);
             w.tb->EXECUTECONTROL(12);
         }},
        {"a combo box's row", false, 13, 1,
         [&](Window& w) {
             auto* combo = w.tb->findChild<QComboBox*>();
             // An ASSERT here only returns from this lambda; the HasFatalFailure check at the end
             // of the loop stops the cases.
             ASSERT_TRUE(combo && focusIn(combo->lineEdit()));
             // From "first", Down selects "second", and the combo box reports the change of row as
             // event 1.
             QTest::keyClick(combo, Qt::Key_Down); // the next row: the combo box reports it
         }},
        {"an entry field's edit", false, 14, 2,
         [&](Window& w) {
             QLineEdit* entry = nullptr;
             for (QLineEdit* e : w.tb->findChildren<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly))
                 entry = e;
             // The same direct-child scan as above, so the combo box's line edit is not picked.
             ASSERT_TRUE(entry && focusIn(entry));
             QTest::keyClicks(entry, QStringLiteral("x"));
         }},
        {"the focus leaving an edited entry field", false, 14, 1,
         [&](Window& w) {
             QLineEdit* entry = nullptr;
             for (QLineEdit* e : w.tb->findChildren<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly))
                 entry = e;
             ASSERT_TRUE(entry && focusIn(entry));
             QTest::keyClicks(entry, QStringLiteral("x"));
             // The focus leaves the edited field, which reports event 1, the event this case
             // deletes on.
             w.below->setFocus();
         }},
    };
    // Every case builds a fresh toolbar and window, because every case ends with its toolbar
    // deleted.
    for (const Case& c : cases) {
        auto* own = new SelfDeletingToolbar;
        Window w(own);
        w.tb->ADDBAND(1, 0, QStringLiteral("A"));
        w.tb->ADDBUTTON(1, 10, QStringLiteral("Save"));
        w.tb->ADDBUTTON(1, 11, QStringLiteral("&Keep"));
        w.tb->ADDDROPBUTTON(1, 12, QStringLiteral("List"));
        w.tb->ADDDROPITEM(12, QStringLiteral("one"), 5);
        w.tb->ADDCOMBO(1, 13, QStringLiteral("first"));
        w.tb->ADDCOMBOITEM(13, QStringLiteral("first"), 1);
        w.tb->ADDCOMBOITEM(13, QStringLiteral("second"), 2);
        w.tb->ADDENTRY(1, 14, QStringLiteral("start"));
        // Exactly one path deletes: either the override's deleteOn or the window's connection,
        // never both.
        if (c.inTakeEvent)
            own->deleteOn = c.deleteOn;
        else
            QObject::connect(w.tb, &VOROVEVEVCLASS::itemEvent, &w.window, [&w, &c](long e, long, long id, long, int) {
                if (id == c.deleteOn && e == c.event)
                    delete w.tb.data();
            });
        ASSERT_TRUE(w.showAndInit()) << c.what;
        // The item must be laid out with a width before it is clicked or its Alt key is used;
        // otherwise the click could miss it.
        ASSERT_TRUE(waitFor([&] { return w.tb->GETCONTROL(11)->RAREA.width() > 0; })) << c.what;
        c.run(w);
        EXPECT_TRUE(waitFor([&] { return w.tb.isNull(); })) << c.what;
        // The window goes on without it: its host is back and it still paints and takes keys.
        EXPECT_TRUE(waitFor([&] { return w.host->isVisible(); })) << c.what;
        w.below->setFocus();
        QTest::keyClicks(w.below, QStringLiteral("ok"));
        EXPECT_EQ(w.below->text(), QStringLiteral("ok")) << c.what;
        w.window.repaint();
        // Stops at the first case with a fatal failure in its lambda and names the case, instead
        // of running on with a broken window.
        ASSERT_FALSE(HasFatalFailure()) << c.what;
    }
}

// Combo box strings, positions and deletion, the prompt, and reading an entry field's text from
// another thread.
TEST(ToolbarFields, StringsAddListsAndTheTextTypedForOtherThreads)
{
    Window w;
    w.tb->ADDBAND(1, 0, QStringLiteral("Find"));
    w.tb->ADDCOMBO(1, 40, QStringLiteral("typed"), QStringLiteral("Go to:"));
    w.tb->ADDENTRY(1, 41, QStringLiteral("start"));
    w.tb->ADDDROPBUTTON(1, 50, QStringLiteral("More"));
    w.tb->ADDDROPITEM(50, QStringLiteral("first"), 7);
    ASSERT_TRUE(w.showAndInit());
    // Adding strings leaves the field's text as it was.
    for (int i = 1; i <= 3; ++i)
        w.tb->ADDCOMBOITEM(40, QStringLiteral("row %1").arg(i), 100 + i);
    EXPECT_EQ(w.tb->GETTEXT(40), QStringLiteral("typed"));

    struct Case {
        const char* name;
        long id, position;
        long itemId;
        const char* text;
    };
    // Positions count from 1. Position 2 gives row 2's data 102, 0 gives the first row's 101, and
    // 9 is past the end and gives -1. A drop button gives its entry's value 7, an entry field
    // gives 0, and a missing item gives -1.
    const Case cases[] = {
        {"combo: the string's user data by position", 40, 2, 102, "row 2"},
        {"combo: no selection gives the first", 40, 0, 101, ""},
        {"combo: past the end", 40, 9, -1, ""},
        {"drop button: its entry", 50, 1, 7, "first"},
        {"entry field: nothing", 41, 1, 0, ""},
        {"missing item", 99, 1, -1, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(w.tb->GETITEMID(c.id, c.position), c.itemId) << c.name;
        // Position 0 has no row of its own, so only the id is checked there.
        if (c.position > 0) {
            EXPECT_EQ(w.tb->GETITEMTEXT(c.id, c.position), QString::fromUtf8(c.text)) << c.name;
        }
    }
    // Deletes by user data, not by position. Row 3 moves up into position 2.
    w.tb->DELETEITEM(40, 102);
    EXPECT_EQ(w.tb->GETITEMTEXT(40, 2), QStringLiteral("row 3"));
    // Empties the list but leaves the typed text "typed".
    w.tb->DELETEITEMS(40);
    EXPECT_EQ(w.tb->GETITEMID(40, 1), -1);
    EXPECT_EQ(w.tb->GETTEXT(40), QStringLiteral("typed"));
    w.tb->DELETEITEMS(50);
    EXPECT_EQ(w.tb->GETITEMID(50, 1), -1);

    // The prompt is written as the caption too; the field's text stays its own.
    w.tb->SETPROMPT(40, QStringLiteral("Idi na:"));
    EXPECT_EQ(w.tb->GETPROMPT(40), QStringLiteral("Idi na:"));
    EXPECT_EQ(w.tb->GETCONTROL(40)->SZCAPTION, QStringLiteral("Idi na:"));
    EXPECT_EQ(w.tb->GETTEXT(40), QStringLiteral("typed"));

    // Other threads read what the user typed, not the first caption.
    VOROVEVEVGLOBALCLASS facade;
    // Points the facade at this toolbar; the reader thread below goes through it.
    facade.INIT(w.tb);
    QLineEdit* entry = nullptr;
    for (QLineEdit* e : w.tb->findChildren<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly))
        entry = e;
    ASSERT_TRUE(entry);
    w.window.activateWindow();
    entry->setFocus();
    ASSERT_TRUE(waitFor([&] { return entry->hasFocus(); }));
    // Everything is selected so that the typed letters replace "start".
    entry->selectAll();
    for (const QChar ch : QStringLiteral("šđčćž")) {
        // A key press with Key_unknown that carries the letter as text, so letters with no Latin
        // key still arrive as typed text.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(entry, &press);
    }
    QString seen;
    // The join comes before the comparison, so seen is written fully before it is read.
    std::thread reader([&] { seen = facade.GETTEXT(41); });
    reader.join();
    EXPECT_EQ(seen, QStringLiteral("šđčćž"));

    // Return moves on to the window's next field, from a combo box as from an entry field.
    auto* combo = w.tb->findChild<QComboBox*>();
    combo->setFocus();
    ASSERT_TRUE(waitFor([&] { return combo->lineEdit()->hasFocus(); }));
    // Return in the combo box moves the focus on to the line edit below the toolbar.
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(waitFor([&] { return w.below->hasFocus(); }));
    facade.INIT(nullptr);
}

TEST(ToolbarMenuBand, ACommandTitleRunsAndTheHoverFollowsThePointerAgain)
{
    // The toolbar takes its menu band from this window's menu bar. The checks below find File at
    // id 100 and Help at id 101.
    QMainWindow main;
    QMenu* file = main.menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("&Open"));
    int helped = 0;
    // Help is an action placed on the menu bar itself, not a menu, so its title runs a command;
    // helped counts the runs.
    QObject::connect(main.menuBar()->addAction(QStringLiteral("&Help")), &QAction::triggered, [&] { ++helped; });
    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    auto* host = new QWidget;
    // A widget away from the toolbar, where the pointer is moved to leave it.
    auto* away = new QLineEdit;
    layout->addWidget(host);
    layout->addWidget(away);
    layout->addStretch();
    main.setCentralWidget(central);
    main.resize(500, 300);
    auto* tb = new VOROVEVEVCLASS;
    tb->INITCONTROL(host, true);
    tb->ADDMENU(100);
    tb->INIT();
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    ASSERT_TRUE(waitFor([&] { return tb->GETCONTROL(101)->RAREA.width() > 0; }));

    const QPoint onHelp = centre(tb->GETCONTROL(101)->RAREA);
    // The real cursor is moved as well as the test's mouse event, so both agree on where the
    // pointer is.
    QCursor::setPos(tb->mapToGlobal(onHelp));
    QTest::mouseMove(tb, onHelp);
    QTest::mouseClick(tb, Qt::LeftButton, {}, onHelp);
    EXPECT_TRUE(waitFor([&] { return helped == 1; }));
    // After a command title runs there is no menu mode and no open menu. The title stays hovered
    // because the pointer is still on it.
    EXPECT_FALSE(tb->NTRACKINGMODE);
    EXPECT_FALSE(tb->HASOPENMENU);
    EXPECT_TRUE(tb->GETCONTROL(101)->BHOVERED);

    // Moving to the other title hovers it; moving off the toolbar leaves nothing lit.
    const QPoint onFile = centre(tb->GETCONTROL(100)->RAREA);
    QCursor::setPos(tb->mapToGlobal(onFile));
    QTest::mouseMove(tb, onFile);
    EXPECT_TRUE(tb->GETCONTROL(100)->BHOVERED);
    EXPECT_FALSE(tb->GETCONTROL(101)->BHOVERED);
    const QPoint off = away->mapToGlobal(away->rect().center());
    QCursor::setPos(off);
    QTest::mouseMove(away, away->rect().center());
    // Leave is sent by hand, so the toolbar is told that the pointer has gone.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(tb, &leave);
    // NLASTHOVEREDID of 0 means no title is hovered.
    EXPECT_TRUE(waitFor([&] { return tb->NLASTHOVEREDID == 0 && !tb->GETCONTROL(100)->BHOVERED; }));
    // No title of the band is hovered or shown active.
    for (const Item& i : tb->GETBAND(100)->CONTROLQ)
        EXPECT_FALSE(i.BHOVERED || i.BMENUACTIVE) << i.ID;
}

TEST(ToolbarMenuBand, RightOnACommandInASubmenuGoesToTheNextTitle)
{
    QMainWindow main;
    QMenu* file = main.menuBar()->addMenu(QStringLiteral("&File"));
    QMenu* recent = file->addMenu(QStringLiteral("&Recent"));
    recent->addAction(QStringLiteral("a.txt"));
    QMenu* edit = main.menuBar()->addMenu(QStringLiteral("&Edit"));
    edit->addAction(QStringLiteral("&Copy"));
    // The band's titles are File (100) and Edit (101); Recent is a submenu inside File.
    auto* tb = addMenuBand(main);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    ASSERT_TRUE(waitFor([&] { return tb->GETCONTROL(101)->RAREA.width() > 0; }));

    bool editOpened = false;
    // Edit closes itself on the next pass of the event loop, so the test never waits inside its
    // popup.
    QObject::connect(edit, &QMenu::aboutToShow, [&] {
        editOpened = true;
        QTimer::singleShot(0, edit, [edit] { edit->close(); });
    });
    // In File, Right on "Recent" opens the submenu; in it, Right on a command leaves for Edit.
    QObject::connect(file, &QMenu::aboutToShow, [file, recent] {
        // The 50 ms delay lets the popup open before the key. The menu is the timer's context, so
        // the timer is dropped if the menu goes away.
        QTimer::singleShot(50, file, [file, recent] {
            file->setActiveAction(recent->menuAction());
            QTest::keyClick(file, Qt::Key_Right);
        });
    });
    QObject::connect(recent, &QMenu::aboutToShow, [recent] {
        QTimer::singleShot(50, recent, [recent] {
            // The first command, a.txt, becomes active before Right is pressed, so Right acts on a
            // command and not on a submenu entry.
            recent->setActiveAction(recent->actions().value(0));
            QTest::keyClick(recent, Qt::Key_Right);
        });
    });
    const QPoint onFile = centre(tb->GETCONTROL(100)->RAREA);
    QTest::mouseMove(tb, onFile);
    QTest::mouseClick(tb, Qt::LeftButton, {}, onFile);
    EXPECT_TRUE(waitFor([&] { return editOpened; }));
    // Once Edit has closed, no menu is left open.
    EXPECT_TRUE(waitFor([&] { return !tb->HASOPENMENU; }));
}

TEST(ToolbarHotKeys, ItemsSharingAnAltKeyTakeItInTurn)
{
    QMainWindow main;
    std::vector<long> ran;
    // Records the id of every item that reports event 1.
    auto* tb = hostedToolbar(mainWindowHost(main), &main, [&](long e, long, long id, long) {
        if (e == 1)
            ran.push_back(id);
    });
    tb->ADDBAND(1, 0, QStringLiteral("Edit"));
    tb->ADDBUTTON(1, 10, QStringLiteral("&Copy"));
    // "&Copy" and "&Cut" share the Alt key C.
    tb->ADDBUTTON(1, 11, QStringLiteral("&Cut"));
    tb->INIT();
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    main.activateWindow();
    ASSERT_TRUE(waitFor([&] { return main.isActiveWindow(); }));

    struct Case {
        const char* name;
        bool copyEnabled, cutVisible;
        long runs; // 0: nothing runs
    };
    // Cases in order: the first usable item takes the key; with Copy disabled it goes to Cut; with
    // Cut hidden as well nothing runs. Each case sets both items again.
    const Case cases[] = {
        {"both usable: the first", true, true, 10},
        {"the first disabled: the second", false, true, 11},
        {"neither usable: nothing", false, false, 0},
    };
    for (const Case& c : cases) {
        tb->SETENABLED(10, c.copyEnabled);
        tb->SETVISIBLE(11, c.cutVisible);
        ran.clear();
        QTest::keyClick(&main, Qt::Key_C, Qt::AltModifier);
        // Exactly one run, or none when runs is 0.
        EXPECT_EQ(ran, c.runs ? std::vector<long>{c.runs} : std::vector<long>{}) << c.name;
    }
}

TEST(ToolbarSize, WithoutAutoResizeTheToolbarKeepsTheHostsSize)
{
    struct Case {
        const char* name;
        bool autoResize;
        int hostHeight;
    };
    const Case cases[] = {{"auto-resized: as high as its two rows", true, 60}, {"fixed by the host", false, 60}};
    for (const Case& c : cases) {
        // The toolbar, whether it resizes itself, and the host's height.
        Window w(new VOROVEVEVCLASS, c.autoResize, c.hostHeight);
        // With BAND_LASTONLINE on band 1, the check below expects band 2 on a lower row.
        w.tb->ADDBAND(1, BAND_LASTONLINE, QStringLiteral("A"));
        w.tb->ADDBUTTON(1, 10, QStringLiteral("One"));
        w.tb->ADDBAND(2, 0, QStringLiteral("B"));
        w.tb->ADDBUTTON(2, 20, QStringLiteral("Two"));
        ASSERT_TRUE(w.showAndInit()) << c.name;
        ASSERT_TRUE(waitFor([&] { return w.tb->GETBAND(2)->RAREA.height() > 0; })) << c.name;
        const Rect second = w.tb->GETBAND(2)->RAREA;
        EXPECT_GT(second.top, w.tb->GETBAND(1)->RAREA.top) << c.name;
        // Every row is inside the toolbar.
        EXPECT_LE(second.bottom, w.tb->height()) << c.name;
        // Only a fixed toolbar must match the host's 60 pixels exactly; an auto-resized one only
        // has to hold both rows.
        if (!c.autoResize) {
            EXPECT_EQ(w.tb->height(), c.hostHeight) << c.name;
        }
    }
}

namespace {

// A toolbar that paints its own background colours, bands and grips.
class OwnLook : public VOROVEVEVCLASS {
public:
    // Count the calls of each override, to show the painting reaches them.
    int defaults = 0, bands = 0, grips = 0;
    long GETCOLOR(long index) override
    {
        // Indices 46 and 47 both give blue, so the gradient between them is one flat colour that
        // the test can probe.
        if (index == 46 || index == 47)
            return pxp::rgb(0, 0, 200);
        return VOROVEVEVCLASS::GETCOLOR(index);
    }
    void SETDEFAULTCOLORS() override
    {
        ++defaults;
        VOROVEVEVCLASS::SETDEFAULTCOLORS();
    }
    void DRAWBAND(PaintContext& ctx, const Band& band, const Rect& area) override
    {
        ++bands;
        VOROVEVEVCLASS::DRAWBAND(ctx, band, area);
    }
    // Paints an 8 × 8 red square at the grip's top-left corner instead of the usual grip; the last
    // two arguments are unused.
    void DRAWGRIP(PaintContext& ctx, long left, long top, long, long) override
    {
        ++grips;
        ctx.fillRect(left, top, left + 8, top + 8, pxp::rgb(200, 0, 0));
    }
};

} // namespace

TEST(ToolbarPaint, ADescendantPaintsItsOwnColoursBandsAndGrips)
{
    auto* own = new OwnLook;
    Window w(own);
    w.tb->ADDBAND(1, BAND_NOCUSTOMIZE, QStringLiteral("A"));
    w.tb->ADDBUTTON(1, 10, QStringLiteral("One"));
    w.tb->SETSTYLE(2);
    ASSERT_TRUE(w.showAndInit());
    // grab paints the toolbar, which runs the overrides counted below.
    const QImage shot = w.tb->grab().toImage();
    EXPECT_GE(own->defaults, 1);
    EXPECT_GE(own->bands, 1);
    EXPECT_GE(own->grips, 1);
    // The background's gradient runs between the descendant's colours; the grip is its own.
    const Rect band = w.tb->GETBAND(1)->RAREA;
    // Two pixels in from the right edge, halfway down, the background is the flat blue.
    EXPECT_EQ(shot.pixelColor(w.tb->width() - 2, w.tb->height() / 2), QColor(0, 0, 200));
    // Two pixels inside the band's top-left corner, inside the override's red grip square.
    EXPECT_EQ(shot.pixelColor(int(band.left + 2), int(band.top + 2)), QColor(200, 0, 0));
    // The popups' look reads the same colours.
    EXPECT_EQ(w.tb->popupLook().colors[46], pxp::rgb(0, 0, 200));
}

namespace {

// Theme art in one flat colour per class and part, and a band edge colour.
class FlatTheme : public pxp::ThemeLibrary {
public:
    // Keeps the first class of a semicolon list, trimmed and upper-cased: "Rebar; Toolbar" gives
    // "REBAR". Handles count up from 1.
    pxp::HTHEME openThemeData(QObject*, const QString& classList) override
    {
        const QString name = classList.split(u';').value(0).trimmed().toUpper();
        m_open[++m_last] = name;
        return m_last;
    }
    long closeThemeData(pxp::HTHEME theme) override
    {
        // A closed handle is forgotten, so drawing with it later fails.
        m_open.erase(theme);
        return pxp::THEME_OK;
    }
    long drawThemeBackground(pxp::HTHEME theme, QPainter& painter, long part, long, const QRect& rect,
                             const QRect*) override
    {
        const auto it = m_open.find(theme);
        // A handle that is not open paints nothing and reports failure.
        if (it == m_open.end())
            return pxp::THEME_FAILED;
        painter.fillRect(rect, colourOf(it->second, part));
        return pxp::THEME_OK;
    }
    bool getThemeColor(pxp::HTHEME theme, long part, long, long property, pxp::COLORREF& colour) override
    {
        const auto it = m_open.find(theme);
        // Only REBAR, part 3, property 3806 has a colour (rgb(1, 2, 3)). Everything else returns
        // false.
        if (it == m_open.end() || it->second != QLatin1String("REBAR") || part != 3 || property != 3806)
            return false;
        colour = pxp::rgb(1, 2, 3);
        return true;
    }
    bool getCurrentThemeName(QString& file, QString& colour) override
    {
        // Both names are cleared and false is returned, as when no theme is in use.
        file.clear();
        colour.clear();
        return false;
    }
    // One colour per class, a shade 10 higher per part. TAB part 5 gives (0, 150, 0), TRACKBAR
    // part 6 gives (0, 0, 160), and TOOLBAR part 1 gives (110, 0, 0).
    static QColor colourOf(const QString& cls, long part)
    {
        if (cls == QLatin1String("REBAR"))
            return QColor(240, 240, 240);
        if (cls == QLatin1String("TAB"))
            return QColor(0, 100 + int(part) * 10, 0);
        if (cls == QLatin1String("TRACKBAR"))
            return QColor(0, 0, 100 + int(part) * 10);
        return QColor(100 + int(part) * 10, 0, 0); // TOOLBAR
    }

private:
    std::map<pxp::HTHEME, QString> m_open;
    pxp::HTHEME m_last = 0;
};

// Reports themes as active, so the model paints through the loaded theme library.
struct ThemedModel : Model {
    bool themesActive() const override { return true; }
};

} // namespace

TEST(ToolbarPaint, StyleThreeDrawsBandsTabsProcessAndDropButtonsAndSeparatorsThroughTheTheme)
{
    // FlatTheme is the theme library only while the loader lives, that is, for this test.
    pxp::ScopedThemeLoader loader([] { return std::make_unique<FlatTheme>(); });
    ThemedModel tb;
    // The model is marked initialised and given style 3 directly, without a window.
    tb.INITED = true;
    tb.STYLE = 3;
    tb.ADDBAND(1, BAND_NOCUSTOMIZE, QStringLiteral("A"));
    tb.ADDPROCESSBUTTON(1, 10, QStringLiteral("Order"));
    tb.ADDSEPARATOR(1, 11);
    tb.ADDDROPBUTTON(1, 12, QStringLiteral("More"));
    tb.ADDBAND(2, BAND_NOGRIP | BAND_NOCUSTOMIZE, QStringLiteral("Tabs"), BAND_TAB);
    tb.ADDBUTTON(2, 20, QStringLiteral("One"));
    tb.ADDBUTTON(2, 21, QStringLiteral("Two"));
    tb.SETACTIVETAB(2, 1);
    // With the drop button hovered, the theme's hot face is what gets drawn.
    tb.GETCONTROL(12)->BHOVERED = true; // hot: the theme's hot face
    ColorTable c;
    SETDEFAULTCOLORS(c, false, {});
    // Paints the model with the default colour table onto a 400 × 60 image.
    const QImage image = renderToImage(tb, c, 400, 60);
    const auto at = [&](long x, long y) { return image.pixelColor(int(x), int(y)); };
    const QColor edge = toQColor(pxp::rgb(1, 2, 3));

    struct Probe {
        const char* name;
        long x, y;
        QColor want;
    };
    const Rect band = tb.GETBAND(1)->RAREA, sep = tb.GETCONTROL(11)->RAREA, proc = tb.GETCONTROL(10)->RAREA;
    const Rect drop = tb.GETCONTROL(12)->RAREA, tab = tb.GETCONTROL(20)->RAREA;
    // The middle column of the separator: the edge line is there and the light line is one pixel
    // to the right.
    const long sx = sep.left + sep.width() / 2;
    // Theme parts show their flat colours, and the band's edges, grip and separator mix the
    // theme's edge colour with c[15].
    const Probe probes[] = {
        {"band: light top edge", band.left + 20, band.top, toQColor(c[15])},
        {"band: theme edge at the bottom", band.left + 20, band.bottom - 1, edge},
        {"band: theme edge at the right", band.right - 1, band.top + 5, edge},
        {"grip: light dot", band.left + 5, band.top + 7, toQColor(c[15])},
        {"grip: edge dot", band.left + 3, band.top + 5, edge},
        {"separator: edge line", sx, sep.top + 5, edge},
        {"separator: light line", sx + 1, sep.top + 5, toQColor(c[15])},
        {"process button: the theme's body", proc.left + 3, proc.top + proc.height() / 2, FlatTheme::colourOf("TRACKBAR", 6)},
        {"drop button: the theme's hot face", drop.left + 3, drop.top + 3, FlatTheme::colourOf("TOOLBAR", 1)},
        {"active tab: the theme's selected tab", tab.left + 4, tab.top + 8, FlatTheme::colourOf("TAB", 5)},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(at(p.x, p.y), p.want) << p.name;
}

TEST(ToolbarModel, BandAndItemOperationsByTable)
{
    // A plain Model, with no override.
    struct Toolbar : Model {
    } tb;
    tb.ADDBAND(1, 0, QStringLiteral("Main"));
    // Band 2 starts with text and icons off and icons above on, which are the before values of the
    // first three cases.
    tb.ADDBAND(2, BAND_NOTEXT | BAND_NOICONS | BAND_ICONSABOVE, QStringLiteral("Other"));
    tb.ADDBUTTON(1, 10, QStringLiteral("Copy"), QStringLiteral("copy.ico"));
    tb.ADDTEXT(2, 30, QStringLiteral("Label"));

    // Band flags and sizes, read back and changed; unknown bands read their defaults.
    struct BandCase {
        const char* name;
        std::function<long()> read;
        long before;
        std::function<void()> change;
        long after;
    };
    // Each case reads, changes, then reads again. Band 9 does not exist: it reads -1 or 0, and its
    // setters change nothing.
    const BandCase bands[] = {
        {"show text", [&] { return long(tb.GETBANDSHOWTEXT(2)); }, 0, [&] { tb.SETBANDSHOWTEXT(2, true); }, 1},
        {"show icons", [&] { return long(tb.GETBANDSHOWICONS(2)); }, 0, [&] { tb.SETBANDSHOWICONS(2, true); }, 1},
        {"icons above", [&] { return long(tb.GETBANDICONSABOVE(2)); }, 1, [&] { tb.SETBANDICONSABOVE(2, false); }, 0},
        {"fixed width", [&] { return tb.GETFIXEDWIDTH(1); }, 0, [&] { tb.SETFIXEDWIDTH(1, 60); }, 60},
        {"fixed height", [&] { return tb.GETFIXEDHEIGHT(1); }, 0, [&] { tb.SETFIXEDHEIGHT(1, 30); }, 30},
        {"icon width", [&] { return tb.GETBAND(1)->NICONWIDTH; }, 16, [&] { tb.SETICONWIDTH(1, 24); }, 24},
        {"icon height", [&] { return tb.GETBAND(1)->NICONHEIGHT; }, 16, [&] { tb.SETICONHEIGHT(1, 24); }, 24},
        {"visible", [&] { return long(tb.GETBANDVISIBLE(2)); }, 1, [&] { tb.SETBANDVISIBLE(2, false); }, 0},
        {"unknown band's fixed width", [&] { return tb.GETFIXEDWIDTH(9); }, -1, [&] { tb.SETFIXEDWIDTH(9, 5); }, -1},
        {"unknown band's text", [&] { return long(tb.GETBANDSHOWTEXT(9)); }, 0, [&] { tb.SETBANDSHOWTEXT(9, true); }, 0},
    };
    for (const BandCase& c : bands) {
        EXPECT_EQ(c.read(), c.before) << c.name;
        c.change();
        EXPECT_EQ(c.read(), c.after) << c.name;
    }

    // Item properties; a missing item reads "0" for its names and 0 for its flags.
    struct ItemCase {
        const char* name;
        std::function<QString()> read;
        const char* before;
        std::function<void()> change;
        const char* after;
    };
    // The tooltip's trailing spaces are trimmed. The missing item 99 reads "0", and setting it
    // changes nothing.
    const ItemCase items[] = {
        {"icon", [&] { return tb.GETICON(10); }, "copy.ico", [&] { tb.SETICON(10, QStringLiteral("c2.ico")); }, "c2.ico"},
        {"disabled icon", [&] { return tb.GETDISABLEDICON(10); }, "", [&] { tb.SETDISABLEDICON(10, QStringLiteral("off.ico")); }, "off.ico"},
        {"tooltip", [&] { return tb.GETTOOLTIP(10); }, "", [&] { tb.SETTOOLTIP(10, QStringLiteral("Kopira  ")); }, "Kopira"},
        {"caption", [&] { return tb.GETTEXT(10); }, "Copy", [&] { tb.SETTEXT(10, QStringLiteral("Kopiraj")); }, "Kopiraj"},
        {"missing item's icon", [&] { return tb.GETICON(99); }, "0", [&] { tb.SETICON(99, QStringLiteral("x")); }, "0"},
        {"missing item's disabled icon", [&] { return tb.GETDISABLEDICON(99); }, "0", [] {}, "0"},
    };
    for (const ItemCase& c : items) {
        EXPECT_EQ(c.read(), QString::fromUtf8(c.before)) << c.name;
        c.change();
        EXPECT_EQ(c.read(), QString::fromUtf8(c.after)) << c.name;
    }
    // A new icon name is loaded afresh at the next paint.
    EXPECT_TRUE(tb.GETCONTROL(10)->HICON.isNull());
    EXPECT_FALSE(tb.GETCONTROL(10)->iconFailed);

    struct FlagCase {
        const char* name;
        std::function<bool()> read;
        std::function<void(bool)> set;
    };
    const FlagCase flags[] = {
        {"check box", [&] { return tb.GETCHECKBOX(10); }, [&](bool on) { tb.SETCHECKBOX(10, on); }},
        {"radio", [&] { return tb.GETRADIO(10); }, [&](bool on) { tb.SETRADIO(10, on); }},
        {"checked", [&] { return tb.GETCHECKED(10); }, [&](bool on) { tb.SETCHECKED(10, on); }},
    };
    // Every flag starts off, then is set on and off again on button 10.
    for (const FlagCase& c : flags) {
        EXPECT_FALSE(c.read()) << c.name;
        c.set(true);
        EXPECT_TRUE(c.read()) << c.name;
        c.set(false);
        EXPECT_FALSE(c.read()) << c.name;
    }
    // Item 30 is a text item, so it reads no radio and ignores setting one.
    EXPECT_FALSE(tb.GETRADIO(30)) << "a text item has no button";
    tb.SETRADIO(30, true);
    EXPECT_FALSE(tb.GETRADIO(30));

    // Where items are.
    EXPECT_TRUE(tb.ISCONTROLINBAND(1, 10));
    EXPECT_FALSE(tb.ISCONTROLINBAND(2, 10));
    EXPECT_EQ(tb.GETCONTROLBANDID(30), 2);
    // A missing item is in band 0.
    EXPECT_EQ(tb.GETCONTROLBANDID(99), 0);
    tb.SETWIDTH(10, 77);
    EXPECT_EQ(tb.GETCONTROL(10)->NFIXEDWIDTH, 77);
    // Disables every item of band 1, and so button 10.
    tb.SETBANDCONTROLSENABLED(1, false);
    EXPECT_FALSE(tb.GETENABLED(10));
    tb.SETBANDCONTROLSENABLED(1, true);
    EXPECT_TRUE(tb.GETENABLED(10));
    // Deleting a band deletes its items too: the text item 30 goes with band 2.
    tb.DELETEBAND(2);
    EXPECT_EQ(tb.GETBAND(2), nullptr);
    EXPECT_EQ(tb.GETCONTROL(30), nullptr);
}

TEST(ToolbarMenuBand, ACommandTitleReachedByTheKeyboardOnlyShowsOpen)
{
    // Titles File (100), Help (101) and Edit (102), with Help a command on the menu bar.
    QMainWindow main;
    QMenu* file = main.menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("&Open"));
    int helped = 0;
    QObject::connect(main.menuBar()->addAction(QStringLiteral("&Help")), &QAction::triggered, [&] { ++helped; });
    QMenu* edit = main.menuBar()->addMenu(QStringLiteral("&Edit"));
    edit->addAction(QStringLiteral("&Copy"));
    auto* tb = addMenuBand(main);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    // Edit, the last title, must be laid out before the test starts.
    ASSERT_TRUE(waitFor([&] { return tb->GETCONTROL(102)->RAREA.width() > 0; }));
    bool editOpened = false;
    QObject::connect(edit, &QMenu::aboutToShow, [&] {
        editOpened = true;
        QTimer::singleShot(0, edit, [edit] { edit->close(); });
    });
    QObject::connect(file, &QMenu::aboutToShow,
                     [file] { QTimer::singleShot(50, file, [file] { QTest::keyClick(file, Qt::Key_Right); }); });
    const QPoint onFile = centre(tb->GETCONTROL(100)->RAREA);
    QTest::mouseMove(tb, onFile);
    QTest::mouseClick(tb, Qt::LeftButton, {}, onFile);

    // Right from File reaches Help: it shows open, runs nothing, and the toolbar takes the keys.
    ASSERT_TRUE(waitFor([&] { return tb->OPENMENUID == 101 && !tb->HASOPENMENU; }));
    EXPECT_TRUE(tb->NTRACKINGMODE);
    EXPECT_TRUE(tb->GETCONTROL(101)->BMENUACTIVE);
    EXPECT_EQ(helped, 0);
    // Right again, from Help, opens Edit's popup.
    QTest::keyClick(tb, Qt::Key_Right);
    EXPECT_TRUE(waitFor([&] { return editOpened; }));
    EXPECT_EQ(helped, 0);

    // Its Alt key runs it, and menu mode ends.
    ASSERT_TRUE(waitFor([&] { return !tb->HASOPENMENU && !tb->MENUISCLOSING; }));
    main.activateWindow();
    ASSERT_TRUE(waitFor([&] { return main.isActiveWindow(); }));
    // Alt+H matches the mnemonic of "&Help".
    QTest::keyClick(&main, Qt::Key_H, Qt::AltModifier);
    EXPECT_TRUE(waitFor([&] { return helped == 1; }));
    EXPECT_TRUE(waitFor([&] { return !tb->NTRACKINGMODE; }));
}
