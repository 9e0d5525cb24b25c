// A toolbar of push, check, radio and drop-down buttons, its tips, its layout saved and
// restored, and a rebar band holding it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QAction>
#include <QActionGroup>
#include <QDialog>
#include <QHelpEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QMainWindow>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QPixmap>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <functional>
#include <memory>

#include "chrome/ChromeGlobals.h"
#include "chrome/Toolbar.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WaitFor.h"

using namespace tbstate;

namespace {
// Counts its command and drop-down calls. access is what CHECKBUTTONACCESS answers;
// ButtonsOfEveryKind sets it to 1 for a button that must start disabled.
struct Button : CFCTBRBUTTON {
    int pressed = 0;
    int dropped = 0;
    long access = 0;
    void ONCOMMAND() override { ++pressed; }
    // Clearing first keeps the menu at exactly one entry, however often it opens.
    void ONDROPDOWN(QMenu& menu) override
    {
        ++dropped;
        menu.clear();
        menu.addAction(QStringLiteral("Prvi"));
    }
    long CHECKBUTTONACCESS() override { return access; }
};

// Fixture members are destroyed in reverse order, so the buttons go before the toolbar, counter
// and window. A button going away takes itself off the toolbar, as
// AButtonGoingAwayLeavesTheToolbar shows.
struct Bar : ::testing::Test {
    QWidget window;
    CFCTOOLBAR toolbar;
    CFCCOMMANDCNT counter;
    Button save, bold, left, right, more, whole;
    QTemporaryDir dir;
    // The counter is set up and handed over before the toolbar is made. Command ids start one
    // above the INIT value, so the first button gets 16001.
    void SetUp() override
    {
        counter.INIT(16000);
        toolbar.SETCOMMANDCNT(counter);
        toolbar.CREATETOOLBAR(&window);
        window.resize(600, 80);
    }
    // Goes from the button's id, through its action, to the tool button that shows it; the cast
    // gives null if that widget is not a QToolButton.
    QToolButton* widget(const CFCTBRBUTTON& b)
    {
        return qobject_cast<QToolButton*>(toolbar.HWNDTB()->widgetForAction(toolbar.actionOf(b.BUTTONID)));
    }
};
} // namespace

TEST_F(Bar, ButtonsOfEveryKind)
{
    EXPECT_EQ(toolbar.ADDBUTTON(save, QStringLiteral("Spremi  ")), 16001);
    bold.access = 1; // starts disabled
    toolbar.ADDCHECKBUTTON(bold, QStringLiteral("Podebljano"));
    toolbar.ADDSEPARATOR();
    toolbar.ADDRADIOBUTTON(left, QStringLiteral("Lijevo"));
    toolbar.ADDRADIOBUTTON(right, QStringLiteral("Desno"));
    toolbar.ADDDROPDOWNBUTTON(more, QStringLiteral("Više"));
    // -1 places the button at the end; image kind 2 gives it no caption string.
    toolbar.ADDWHOLEDROPDOWNBUTTON(whole, QStringLiteral("Sve"), -1, 2);
    EXPECT_EQ(toolbar.BUTTONCOUNT(), 7);

    EXPECT_EQ(save.GETSTYLE(), BTNS_BUTTON | BTNS_AUTOSIZE);
    EXPECT_EQ(bold.GETSTYLE(), BTNS_CHECK | BTNS_AUTOSIZE);
    EXPECT_EQ(left.GETSTYLE(), BTNS_CHECKGROUP | BTNS_AUTOSIZE);
    EXPECT_EQ(toolbar.strings().value(bold.TBBUTTON.iString), QStringLiteral("Podebljano"));
    EXPECT_EQ(toolbar.strings().value(save.TBBUTTON.iString), QStringLiteral("Spremi"));
    EXPECT_EQ(whole.TBBUTTON.iString, -1); // image kind 2: no caption string
    EXPECT_EQ(save.TBBUTTON.iBitmap, -1);
    EXPECT_TRUE(toolbar.actionOf(bold.BUTTONID)->isCheckable());
    EXPECT_FALSE(bold.ISENABLED());
    EXPECT_FALSE(toolbar.actionOf(bold.BUTTONID)->isEnabled());
    // Positions count separators: 0 is save, 1 bold, 2 the separator and 3 left. A separator has
    // no id, so it answers -1.
    EXPECT_EQ(toolbar.GETBUTTONIDBYPOS(3), left.BUTTONID);
    EXPECT_EQ(toolbar.GETBUTTONIDBYPOS(2), -1); // the separator
    EXPECT_EQ(toolbar.GETBUTTONBYID(right.BUTTONID), &right);

    // Push: the button's command. Radio: one of the group at a time.
    window.show();
    // A click goes through the event loop, so the command count is waited for rather than read at
    // once.
    QTest::mouseClick(widget(save), Qt::LeftButton);
    WAIT_EQ(save.pressed, 1);
    // Clicking right after left unchecks left: radio buttons added one after another form one
    // group.
    QTest::mouseClick(widget(left), Qt::LeftButton);
    EXPECT_TRUE(left.ISCHECKED());
    QTest::mouseClick(widget(right), Qt::LeftButton);
    EXPECT_TRUE(right.ISCHECKED());
    EXPECT_FALSE(left.ISCHECKED());
    // bold was disabled by its access answer, so it must be enabled before the click can check it.
    bold.ENABLE(true);
    QTest::mouseClick(widget(bold), Qt::LeftButton);
    EXPECT_TRUE(bold.ISCHECKED());

    // Drop-downs: the menu is filled as it opens; the whole button only opens it.
    EXPECT_EQ(widget(more)->popupMode(), QToolButton::MenuButtonPopup);
    EXPECT_EQ(widget(whole)->popupMode(), QToolButton::InstantPopup);
    QMenu* menu = more.menu();
    ASSERT_NE(menu, nullptr);
    // showMenu does not return until the menu closes, so a zero-time timer closes it from inside
    // that loop. Without it the test would hang.
    QTimer::singleShot(0, menu, [menu] { menu->close(); });
    widget(more)->showMenu();
    // The menu is filled as it opens, so ONDROPDOWN has run once and left its one entry.
    EXPECT_EQ(more.dropped, 1);
    EXPECT_EQ(menu->actions().size(), 1);

    // State changes through the button.
    more.HIDEBUTTON(true);
    EXPECT_TRUE(more.ISHIDDEN());
    QRect r;
    EXPECT_FALSE(more.GETRECT(r));
    EXPECT_EQ(more.SETTEXT(QStringLiteral("Još")), 0);
    EXPECT_EQ(toolbar.actionOf(more.BUTTONID)->text(), QStringLiteral("Još"));
    toolbar.DELETESEPARATORBYPOS(0); // not a separator: stays
    EXPECT_EQ(toolbar.BUTTONCOUNT(), 7);
    // Deleting the real separator at position 2 turns seven entries into six.
    toolbar.DELETESEPARATORBYPOS(2);
    EXPECT_EQ(toolbar.BUTTONCOUNT(), 6);
    // DELETE answers 1; afterwards the button has no index and no state, both -1.
    EXPECT_EQ(save.DELETE(), 1);
    EXPECT_EQ(save.GETBUTTONINDEX(), -1);
    EXPECT_EQ(save.GETSTATE(), -1);
}

TEST_F(Bar, TipsShowOverTheirButtons)
{
    toolbar.ADDBUTTON(save, QStringLiteral("Spremi"));
    toolbar.ADDBUTTON(bold, QStringLiteral("Podebljano"));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    save.SETTOOLTIP(QStringLiteral("Spremi zapis"));
    bold.SETTOOLTIP(QStringLiteral("Podebljani tekst"));
    QToolButton* button = widget(bold);
    // The tooltip event is sent straight to the tool button, so the tip shows without a mouse
    // hover or delay.
    QHelpEvent e(QEvent::ToolTip, QPoint(3, 3), button->mapToGlobal(QPoint(3, 3)));
    QApplication::sendEvent(button, &e);
    ASSERT_TRUE(toolbar.TT().ISTOOLVISIBLE());
    // The tip window's last label holds the text of the button the event went to, not its
    // neighbour's.
    EXPECT_EQ(toolbar.TT().tooltipWindow()->findChildren<QLabel*>().last()->text(), QStringLiteral("Podebljani tekst"));
}

TEST_F(Bar, LayoutSurvivesSaveAndRestore)
{
    // The starting layout is a, b, separator, c; SAVESTATE keeps it as what ONRESET restores.
    const long a = toolbar.ADDBUTTON(save, QStringLiteral("Spremi"));
    const long b = toolbar.ADDCHECKBUTTON(bold, QStringLiteral("Podebljano"));
    toolbar.ADDSEPARATOR();
    const long c = toolbar.ADDBUTTON(left, QStringLiteral("Lijevo"));
    toolbar.SAVESTATE();
    const QString file = dir.filePath(QStringLiteral("traka.tbr"));

    // The user moves a button and takes the separator away; the layout is saved.
    toolbar.MOVEBUTTON(3, 0);
    toolbar.DELETESEPARATORBYPOS(3);
    bold.CHECKBUTTON(true);
    ASSERT_EQ(toolbar.SAVESTATETOFILE(file), 1);
    // Three records make 60 bytes, 20 each. The same size is why two records come back as 40 bytes
    // in RestoringDropsButtonsThatNoLongerExist.
    EXPECT_EQ(QFile(file).size(), 60);

    // Meanwhile a button gets a new picture and the layout changes again.
    QImage red(16, 16, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(dir.filePath(QStringLiteral("red.png"))));
    ASSERT_EQ(save.SETICON(dir.filePath(QStringLiteral("red.png"))), 0);
    toolbar.MOVEBUTTON(0, 2);

    // Restoring brings back the order c, a, b and the check state, but the picture stays the one
    // set after saving.
    ASSERT_EQ(toolbar.RESTORESTATEFROMFILE(file), 0);
    ASSERT_EQ(toolbar.BUTTONCOUNT(), 3);
    EXPECT_EQ(toolbar.GETBUTTONIDBYPOS(0), c);
    EXPECT_EQ(toolbar.GETBUTTONIDBYPOS(1), a);
    EXPECT_EQ(toolbar.GETBUTTONIDBYPOS(2), b);
    EXPECT_TRUE(bold.ISCHECKED());
    // GETTBBUTTON gives the live button, whose picture index matches the one SETICON stored, not
    // the one in the file.
    EXPECT_EQ(save.GETTBBUTTON().iBitmap, save.TBBUTTON.iBitmap); // the current picture
    EXPECT_FALSE(toolbar.actionOf(a)->icon().isNull());

    // A missing file leaves the buttons; reset brings back the first layout.
    EXPECT_EQ(toolbar.RESTORESTATEFROMFILE(dir.filePath(QStringLiteral("none.tbr"))), -1);
    EXPECT_EQ(toolbar.BUTTONCOUNT(), 3);
    // ONRESET returns to the layout SAVESTATE kept, separator included: four entries with a first.
    toolbar.ONRESET();
    EXPECT_EQ(toolbar.BUTTONCOUNT(), 4);
    EXPECT_EQ(toolbar.GETBUTTONIDBYPOS(0), a);
}

TEST_F(Bar, RestoringDropsButtonsThatNoLongerExist)
{
    const long a = toolbar.ADDBUTTON(save, QStringLiteral("Spremi"));
    // A valid layout, with a record for an id the toolbar never had put in front of it.
    std::vector<CFC_TBBUTTON> stored = toolbar.layout();
    CFC_TBBUTTON gone = stored.front();
    gone.idCommand = 99999;
    gone.iString = 55; // a text the toolbar never had
    stored.insert(stored.begin(), gone);
    const QString file = dir.filePath(QStringLiteral("stara.tbr"));
    ASSERT_TRUE(writeFile(file, stored));
    // The unknown record is dropped and the known one kept, so the restore still succeeds.
    // RESTOREDSTATEBUFFER holds both raw records, 40 bytes.
    ASSERT_EQ(toolbar.RESTORESTATEFROMFILE(file), 0);
    ASSERT_EQ(toolbar.BUTTONCOUNT(), 1);
    EXPECT_EQ(toolbar.GETBUTTONIDBYPOS(0), a);
    EXPECT_EQ(toolbar.RESTOREDSTATEBUFFER.size(), 40);
}

// Each file here is rejected whole: the restore answers -1 and the shown layout stays exactly as
// it was.
TEST_F(Bar, AFileThatIsNoLayoutOfItsButtonsRestoresNothing)
{
    const long a = toolbar.ADDBUTTON(save, QStringLiteral("Spremi"));
    toolbar.ADDSEPARATOR();
    toolbar.ADDBUTTON(bold, QStringLiteral("Podebljano"));
    const std::vector<CFC_TBBUTTON> shown = toolbar.layout();
    CFC_TBBUTTON twice = shown.front();
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(dir.filePath(QStringLiteral("slika.png"))));
    CFC_TBBUTTON separator = shown[1];
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // The cases are an empty file, the bytes of a PNG, 30 bytes that split a 20-byte record, the
    // same button twice, and a layout with no button at all.
    const Case cases[] = {
        {"empty", QByteArray()},
        {"a picture", [&] {
             QFile f(dir.filePath(QStringLiteral("slika.png")));
             return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
         }()},
        {"a record and a half", encode({twice}) + QByteArray(10, '\0')},
        {"one button twice", encode({twice, separator, twice})},
        {"separators only", encode({separator, separator, separator})},
    };
    for (const Case& c : cases) {
        // The same file name is rewritten with Truncate each time, so no case's bytes carry into
        // the next.
        const QString file = dir.filePath(QStringLiteral("traka.tbr"));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(c.bytes);
        out.close();
        EXPECT_EQ(toolbar.RESTORESTATEFROMFILE(file), -1) << c.name;
        EXPECT_EQ(toolbar.layout(), shown) << c.name;
    }
    // A pipe in the file's place is never opened (it would hold the restore for ever).
    const QString pipe = dir.filePath(QStringLiteral("cijev.tbr"));
    // A FIFO at the path: opening it for reading would wait for a writer. The restore must answer
    // -1 without opening it and must leave the pipe in place.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    EXPECT_EQ(toolbar.RESTORESTATEFROMFILE(pipe), -1);
    EXPECT_EQ(toolbar.layout(), shown);
    EXPECT_TRUE(QFileInfo(pipe).exists());
    EXPECT_EQ(toolbar.GETBUTTONIDBYPOS(0), a);
}

TEST_F(Bar, TheManagerRoutesCommandsAndNotifications)
{
    // The manager takes the toolbar before any button is added, and still routes commands from
    // buttons added later.
    CFCTOOLBARMANAGER manager;
    manager.ADDTOOLBAR(toolbar);
    toolbar.ADDBUTTON(save, QStringLiteral("Spremi"));
    toolbar.ADDDROPDOWNBUTTON(more, QStringLiteral("Više"));
    toolbar.actionOf(save.BUTTONID)->trigger();
    EXPECT_EQ(save.pressed, 1);
    // The customize queries all answer 1: customizing may start, and buttons may be deleted and
    // inserted.
    EXPECT_EQ(manager.TAKENOTIFY(toolbar, CFCTOOLBARMANAGER::TBN_INITCUSTOMIZE), 1);
    EXPECT_EQ(manager.TAKENOTIFY(toolbar, CFCTOOLBARMANAGER::TBN_QUERYDELETE), 1);
    EXPECT_EQ(manager.TAKENOTIFY(toolbar, CFCTOOLBARMANAGER::TBN_QUERYINSERT), 1);
    // A drop-down notification with the button's id reaches that button's ONDROPDOWN; an id no
    // button has answers 0.
    manager.TAKENOTIFY(toolbar, CFCTOOLBARMANAGER::TBN_DROPDOWN, more.BUTTONID);
    EXPECT_EQ(more.dropped, 1);
    EXPECT_EQ(manager.TAKENOTIFY(toolbar, CFCTOOLBARMANAGER::TBN_DROPDOWN, 4711), 0);
    CFC_TBBUTTON info;
    QString text;
    // GETBUTTONINFO takes a zero-based position. 1 is the second button, more, with its caption; 2
    // is past the end and answers 0.
    EXPECT_EQ(manager.TAKENOTIFY(toolbar, CFCTOOLBARMANAGER::TBN_GETBUTTONINFO, 1, &info, &text), 1);
    EXPECT_EQ(info.idCommand, more.BUTTONID);
    EXPECT_EQ(text, QStringLiteral("Više"));
    EXPECT_EQ(manager.TAKENOTIFY(toolbar, CFCTOOLBARMANAGER::TBN_GETBUTTONINFO, 2, &info, &text), 0);
}

TEST_F(Bar, ARebarBandHoldsTheToolbarAcrossTheWindow)
{
    toolbar.ADDBUTTON(save, QStringLiteral("Spremi"));
    CFCREBAR rebar;
    QWidget* bar = rebar.CREATEREBAR(&window);
    rebar.ADDTOOLBAR(toolbar);
    window.resize(500, 200);
    window.show();
    // The bar's width follows the window's, 500 here and 320 later, which takes the event loop to
    // settle.
    WAIT_EQ(bar->width(), 500);
    long w = 0, h = 0;
    toolbar.GETMAXSIZEITEM(w, h);
    // The toolbar is at least as tall as its largest item.
    EXPECT_GE(toolbar.HWNDTB()->height(), int(h));
    EXPECT_TRUE(bar->isAncestorOf(toolbar.HWNDTB()));
    window.resize(320, 200);
    WAIT_EQ(bar->width(), 320);
}

TEST_F(Bar, TheCustomizeDialogChangesTheLayout)
{
    const long a = toolbar.ADDBUTTON(save, QStringLiteral("Spremi"));
    const long b = toolbar.ADDBUTTON(bold, QStringLiteral("Podebljano"));
    // SAVESTATE keeps a, b as the reset layout; deleting bold then puts it among the buttons the
    // dialog offers.
    toolbar.SAVESTATE();
    bold.DELETE();
    int changes = 0;
    QObject::connect(&toolbar, &CFCTOOLBAR::layoutChanged, [&] { ++changes; });
    QStringList offered, onBar;
    {
        // Add the button that was taken off, move it first, and take the other one off.
        testsupport::ScopedDialogRunner runner([&](QDialog& d) {
            // The runner finds the dialog's parts by object name: available, shown, add, up,
            // remove and reset.
            auto* available = d.findChild<QListWidget*>(QStringLiteral("available"));
            auto* shown = d.findChild<QListWidget*>(QStringLiteral("shown"));
            for (int i = 0; i < available->count(); ++i)
                offered << available->item(i)->text();
            // Row 1 of available is bold, after the separator entry. Adding puts it at row 1 of
            // shown, up moves it first, and removing the new row 1 takes save off.
            available->setCurrentRow(1);
            d.findChild<QPushButton*>(QStringLiteral("add"))->click();
            shown->setCurrentRow(1);
            d.findChild<QPushButton*>(QStringLiteral("up"))->click();
            shown->setCurrentRow(1);
            d.findChild<QPushButton*>(QStringLiteral("remove"))->click();
            for (int i = 0; i < shown->count(); ++i)
                onBar << shown->item(i)->text();
            return int(QDialog::Accepted);
        });
        // The dialog is accepted, so CUSTOMIZEDIALOG answers true and layoutChanged fires once for
        // the whole edit.
        EXPECT_TRUE(toolbar.CUSTOMIZEDIALOG());
    }
    EXPECT_EQ(offered, (QStringList{"Razdjelnik", "Podebljano"}));
    EXPECT_EQ(onBar, QStringList{"Podebljano"});
    ASSERT_EQ(toolbar.BUTTONCOUNT(), 1);
    EXPECT_EQ(toolbar.GETBUTTONIDBYPOS(0), b);
    EXPECT_EQ(changes, 1);
    {
        // Reset and cancel: nothing changes.
        testsupport::ScopedDialogRunner runner([&](QDialog& d) {
            // Reset in a rejected dialog changes nothing; only an accepted dialog applies its
            // list.
            d.findChild<QPushButton*>(QStringLiteral("reset"))->click();
            return int(QDialog::Rejected);
        });
        EXPECT_FALSE(toolbar.CUSTOMIZEDIALOG());
    }
    EXPECT_EQ(toolbar.GETBUTTONIDBYPOS(0), b);
    {
        testsupport::ScopedDialogRunner runner([&](QDialog& d) {
            // Accepting after reset brings back the SAVESTATE layout a, b.
            d.findChild<QPushButton*>(QStringLiteral("reset"))->click();
            return int(QDialog::Accepted);
        });
        EXPECT_TRUE(toolbar.CUSTOMIZEDIALOG());
    }
    EXPECT_EQ(toolbar.GETBUTTONIDBYPOS(0), a);
    EXPECT_EQ(toolbar.BUTTONCOUNT(), 2);
}

TEST_F(Bar, AButtonGoingAwayLeavesTheToolbar)
{
    toolbar.ADDBUTTON(save, QStringLiteral("Spremi"));
    long gone = 0;
    {
        // A button that goes out of scope while on the toolbar takes its action, its place and its
        // tip with it.
        Button temporary;
        gone = toolbar.ADDDROPDOWNBUTTON(temporary, QStringLiteral("Privremeni"));
        temporary.SETTOOLTIP(QStringLiteral("Savjet"));
        // SAVESTATE is taken while the temporary button is on the toolbar, so the reset below must
        // skip it.
        toolbar.SAVESTATE();
        EXPECT_EQ(toolbar.BUTTONCOUNT(), 2);
    }
    EXPECT_EQ(toolbar.BUTTONCOUNT(), 1);
    EXPECT_EQ(toolbar.GETBUTTONBYID(gone), nullptr);
    EXPECT_EQ(toolbar.actionOf(gone), nullptr);
    // save has no tip, so a count of 0 shows the temporary button's tip went with it.
    EXPECT_EQ(toolbar.TT().GETTOOLCOUNT(), 0);
    // The saved layout comes back without the button that is gone.
    save.DELETE();
    // With save deleted and the temporary button gone, ONRESET rebuilds from the saved layout and
    // only save comes back.
    toolbar.ONRESET();
    ASSERT_EQ(toolbar.BUTTONCOUNT(), 1);
    EXPECT_EQ(toolbar.GETBUTTONIDBYPOS(0), save.BUTTONID);
}

namespace {
// A button whose command and drop-down run `act`.
struct Acting : CFCTBRBUTTON {
    // act and ran point at locals of the attempt and must be set before the button can run.
    const std::function<void()>* act = nullptr;
    int* ran = nullptr;
    void ONCOMMAND() override { run(); }
    void ONDROPDOWN(QMenu&) override { run(); }
    void run()
    {
        // The count is raised before act runs, because act may delete this very button, after
        // which its members must not be touched.
        ++*ran;
        (*act)();
    }
};
} // namespace

// Six ways of running a command times four things it may delete make 24 attempts. Each command
// runs once, and the toolbar must survive anything but its own deletion and keep working.
TEST(ToolbarCommands, ACommandMayDeleteItsButtonToolbarManagerOrWindow)
{
    enum Way { Trigger, Click, Key, Managed, DropDown, Radio };
    enum Goes { TheButton, TheToolbar, TheManager, TheWindow };
    const auto attempt = [](Way way, Goes goes) {
        // Heap objects held by QPointer, so the test can see which of them the command deleted.
        QPointer<QWidget> window = new QWidget;
        window->resize(400, 80);
        QPointer<CFCTOOLBAR> toolbar = new CFCTOOLBAR;
        QPointer<CFCTOOLBARMANAGER> manager = new CFCTOOLBARMANAGER;
        CFCCOMMANDCNT counter;
        counter.INIT(16000);
        toolbar->SETCOMMANDCNT(counter);
        toolbar->CREATETOOLBAR(window);
        // The manager holds the toolbar when commands go through it or when it is the thing
        // deleted.
        if (way == Managed || goes == TheManager)
            manager->ADDTOOLBAR(*toolbar);
        Button first, last;
        // The middle button sits between two others, so removing it leaves buttons on both sides.
        auto middle = std::make_unique<Acting>();
        int ran = 0;
        const std::function<void()> act = [&] {
            switch (goes) {
            case TheButton: middle.reset(); break;
            case TheToolbar: delete toolbar.data(); break;
            case TheManager: delete manager.data(); break;
            case TheWindow: delete window.data(); break;
            }
        };
        middle->act = &act;
        middle->ran = &ran;
        toolbar->ADDBUTTON(first, QStringLiteral("Prvi"));
        const long id = way == DropDown ? toolbar->ADDWHOLEDROPDOWNBUTTON(*middle, QStringLiteral("Srednji"))
                        : way == Radio  ? toolbar->ADDRADIOBUTTON(*middle, QStringLiteral("Srednji"))
                                        : toolbar->ADDBUTTON(*middle, QStringLiteral("Srednji"));
        toolbar->ADDBUTTON(last, QStringLiteral("Zadnji"));
        long signalled = 0;
        // The toolbar is the connection's context, so the connection goes when the toolbar does.
        QObject::connect(toolbar.data(), &CFCTOOLBAR::command, toolbar.data(), [&](long c) { signalled = c; });
        // The menu is taken before anything runs, because the button that owns it may be deleted.
        const QPointer<QMenu> menu = middle->menu();
        switch (way) {
        case Trigger:
        case Managed:
        case Radio: toolbar->actionOf(id)->trigger(); break;
        case Click:
        case Key: {
            window->show();
            const QPointer<QToolButton> tool = toolbar->toolOf(id);
            // Wait until the tool button is shown with a size; otherwise the click or key could
            // land nowhere.
            WAIT_TRUE(tool && tool->isVisible() && !tool->rect().isEmpty());
            if (way == Click)
                QTest::mouseClick(tool, Qt::LeftButton);
            else
                QTest::keyClick(tool, Qt::Key_Space);
            WAIT_EQ(ran, 1); // once the click is over
            break;
        }
        case DropDown:
            ASSERT_TRUE(menu);
            // popup returns at once, unlike exec. ran is still expected to be 1, so the drop-down
            // callback runs as the menu opens.
            menu->popup(QPoint(0, 0));
            break;
        }
        EXPECT_EQ(ran, 1);
        // Deferred deletions are delivered here so the QPointers show what is gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        EXPECT_EQ(bool(toolbar), goes != TheToolbar);
        if (toolbar) {
            // The command signal is checked only for ways that run a command, not for the
            // drop-down.
            if (way != DropDown) {
                EXPECT_EQ(signalled, id);
            }
            // Only deleting the button drops the count from 3 to 2; a deleted manager or window
            // leaves the toolbar's buttons.
            EXPECT_EQ(toolbar->BUTTONCOUNT(), goes == TheButton ? 2 : 3);
            // The toolbar goes on working, without what went.
            toolbar->actionOf(last.BUTTONID)->trigger();
            EXPECT_EQ(last.pressed, 1);
        } else {
            // When the toolbar itself went, the buttons it held no longer point at it.
            EXPECT_EQ(first.TOOLBAR, nullptr);
        }
        if (menu)
            menu->hide();
        // Whatever was not deleted is deleted now. A QPointer to a deleted object gives null, and
        // deleting null does nothing.
        delete toolbar.data();
        delete manager.data();
        delete window.data();
    };
    for (const Way way : {Trigger, Click, Key, Managed, DropDown, Radio})
        for (const Goes goes : {TheButton, TheToolbar, TheManager, TheWindow}) {
            SCOPED_TRACE(testing::Message() << "way " << int(way) << ", gone " << int(goes));
            attempt(way, goes);
        }
}

namespace {
// What the toolbar shows, in order: each entry's caption ("|" a separator, "indent" the room
// before the first button), the first shown member of its radio group and its button's look.
QStringList shownAs(CFCTOOLBAR& toolbar)
{
    QStringList out;
    // Each radio group is named by its first member met in toolbar order, so "B2 in B9" means B9
    // comes first in B2's group.
    QHash<const QActionGroup*, QString> groups;
    for (QAction* a : toolbar.HWNDTB()->actions()) {
        if (a->isSeparator()) {
            out << QStringLiteral("|");
        } else if (qobject_cast<QWidgetAction*>(a)) {
            out << QStringLiteral("indent");
        } else {
            const auto* tool = qobject_cast<QToolButton*>(toolbar.HWNDTB()->widgetForAction(a));
            QString entry = a->text();
            if (const QActionGroup* g = a->actionGroup()) {
                if (!groups.contains(g))
                    groups.insert(g, a->text());
                entry += QStringLiteral(" in ") + groups.value(g);
            }
            // Style and popup mode are written as ints, or -1 when the action has no tool button.
            out << entry + QStringLiteral(" style %1 popup %2").arg(tool ? int(tool->toolButtonStyle()) : -1).arg(tool ? int(tool->popupMode()) : -1);
        }
    }
    return out;
}
} // namespace

TEST_F(Bar, AddingPlacesTheNewButtonAmongTheShownOnes)
{
    // 12 pixels of indent give the list its leading "indent" entry.
    toolbar.SETINDENT(12);
    window.show();
    Button b[10];
    const auto text = [](int i) { return QStringLiteral("B%1").arg(i); };
    toolbar.ADDBUTTON(b[0], text(0));
    QPointer<QToolButton> kept = toolbar.toolOf(b[0].BUTTONID);
    toolbar.ADDRADIOBUTTON(b[1], text(1));
    toolbar.ADDRADIOBUTTON(b[2], text(2));    // joins the radio before it
    toolbar.ADDRADIOBUTTON(b[3], text(3), 1); // joins the group after it
    // Adding laid out only what was added: the first button kept its widget.
    ASSERT_TRUE(kept);
    EXPECT_EQ(toolbar.toolOf(b[0].BUTTONID), kept.data());
    toolbar.ADDSEPARATOR(2); // splits the group: all laid out afresh
    kept = toolbar.toolOf(b[0].BUTTONID);
    toolbar.ADDCHECKBUTTON(b[4], text(4), 0);
    toolbar.ADDDROPDOWNBUTTON(b[5], text(5));
    toolbar.ADDRADIOBUTTON(b[6], text(6));
    toolbar.ADDRADIOBUTTON(b[7], text(7), 3); // joins the single radio before it
    toolbar.ADDBUTTON(b[8], text(8), 8);      // before the last radio
    toolbar.ADDRADIOBUTTON(b[9], text(9), 5); // joins the group after the separator
    toolbar.ADDSEPARATOR();
    ASSERT_TRUE(kept);
    EXPECT_EQ(toolbar.toolOf(b[0].BUTTONID), kept.data());

    // Traced: B0 B3 B1 B2, then the separator at 2 gives B0 B3 | B1 B2. B4 goes first and B5, B6
    // at the end. B7 lands at 3 beside B3, B8 at 8 and B9 at 5 after the separator, then a final
    // separator. With the indent that makes 13 entries.
    const QStringList added = shownAs(toolbar);
    ASSERT_EQ(added.size(), 13) << added.join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(added[0], QStringLiteral("indent"));
    EXPECT_EQ(added[12], QStringLiteral("|"));
    const QStringList groups{QStringLiteral("B3 in B3"), QStringLiteral("B7 in B3"), QStringLiteral("B9 in B9"),
                             QStringLiteral("B1 in B9"), QStringLiteral("B2 in B9"), QStringLiteral("B6 in B6")};
    for (const QString& g : groups)
        EXPECT_EQ(added.filter(g).size(), 1) << g.toStdString();
    toolbar.SETMAXTEXTROWS(1); // lays every button out afresh: the same
    EXPECT_EQ(shownAs(toolbar), added);
    // After the full layout, toolOf still names the widget the toolbar shows for each action.
    for (const Button& button : b)
        EXPECT_EQ(toolbar.toolOf(button.BUTTONID), toolbar.HWNDTB()->widgetForAction(toolbar.actionOf(button.BUTTONID)));
}

// The style given to CREATETOOLBAR decides whether buttons are flat (auto-raised), whether the bar
// is vertical, and whether captions sit beside or under the picture.
TEST(ToolbarStyles, TheCreationStyleSetsTheButtonsLook)
{
    struct Case {
        const char* name;
        long style;
        bool flat;
        Qt::Orientation orientation;
        Qt::ToolButtonStyle withPicture;
    };
    const Case cases[] = {
        {"plain: raised buttons, caption under the picture", 0, false, Qt::Horizontal, Qt::ToolButtonTextUnderIcon},
        {"flat: edges only under the mouse", CFCTOOLBAR::TBSTYLE_FLAT, true, Qt::Horizontal, Qt::ToolButtonTextUnderIcon},
        {"list: caption beside the picture", CFCTOOLBAR::TBSTYLE_LIST, false, Qt::Horizontal, Qt::ToolButtonTextBesideIcon},
        {"vertical", CFCTOOLBAR::CCS_VERT | CFCTOOLBAR::TBSTYLE_FLAT, true, Qt::Vertical, Qt::ToolButtonTextUnderIcon},
    };
    QTemporaryDir dir;
    QImage red(16, 16, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(dir.filePath(QStringLiteral("red.png"))));
    for (const Case& c : cases) {
        QWidget window;
        CFCTOOLBAR toolbar;
        CFCCOMMANDCNT counter;
        counter.INIT(16000);
        toolbar.SETCOMMANDCNT(counter);
        toolbar.CREATETOOLBAR(&window, c.style);
        CFCTBRBUTTON save;
        toolbar.ADDBUTTON(save, QStringLiteral("Spremi"));
        // A picture is set so the caption placement is that of a button with an icon.
        ASSERT_EQ(save.SETICON(dir.filePath(QStringLiteral("red.png"))), 0) << c.name;
        QToolButton* tool = toolbar.toolOf(save.BUTTONID);
        ASSERT_TRUE(tool) << c.name;
        EXPECT_EQ(tool->autoRaise(), c.flat) << c.name;
        EXPECT_EQ(toolbar.HWNDTB()->orientation(), c.orientation) << c.name;
        EXPECT_EQ(tool->toolButtonStyle(), c.withPicture) << c.name;
    }
}

// Removing a button takes away only its own entry; two radio buttons that a removal makes
// neighbours become one group.
TEST_F(Bar, RemovingAButtonTakesOnlyItsPlaceAndJoinsTheRadiosBesideIt)
{
    window.show();
    Button first, left, right;
    auto between = std::make_unique<Button>(), end = std::make_unique<Button>();
    toolbar.ADDBUTTON(first, QStringLiteral("B0"));
    toolbar.ADDRADIOBUTTON(left, QStringLiteral("R1"));
    toolbar.ADDBUTTON(*between, QStringLiteral("M"));
    toolbar.ADDRADIOBUTTON(right, QStringLiteral("R2"));
    toolbar.ADDBUTTON(*end, QStringLiteral("E"));
    const QPointer<QToolButton> kept = toolbar.toolOf(first.BUTTONID);
    const auto texts = [&] {
        QStringList out;
        for (const QString& entry : shownAs(toolbar))
            out << entry.section(QStringLiteral(" style"), 0, 0);
        return out;
    };

    end.reset(); // only its own place goes
    ASSERT_TRUE(kept);
    EXPECT_EQ(toolbar.toolOf(first.BUTTONID), kept.data());
    EXPECT_EQ(texts(), QStringList({"B0", "R1 in R1", "M", "R2 in R2"}));

    between.reset(); // the radios beside it are neighbours now: one group
    EXPECT_EQ(texts(), QStringList({"B0", "R1 in R1", "R2 in R1"}));
    // Now in one group, checking right unchecks left.
    toolbar.actionOf(right.BUTTONID)->trigger();
    EXPECT_TRUE(toolbar.actionOf(right.BUTTONID)->isChecked());
    EXPECT_FALSE(toolbar.actionOf(left.BUTTONID)->isChecked());
    EXPECT_EQ(toolbar.BUTTONCOUNT(), 3);
    EXPECT_EQ(toolbar.GETBUTTONIDBYPOS(2), right.BUTTONID);
}

// Rows asked for before any button is added still hold as buttons come and go: 7 buttons make rows
// of 4 and 3, and 6 make rows of 3 and 3.
TEST_F(Bar, ButtonsInRowsAddedAndRemovedStandWhereTheyShould)
{
    window.show();
    QRect size;
    toolbar.SETROWS(2, true, size);
    std::vector<std::unique_ptr<Button>> b;
    for (int i = 0; i < 7; ++i) {
        b.push_back(std::make_unique<Button>());
        toolbar.ADDBUTTON(*b.back(), QStringLiteral("Gumb %1").arg(i + 1));
    }
    // Read at once, without the event loop: 7 buttons in 2 rows of 4 and 3.
    EXPECT_EQ(toolbar.GETROWS(), 2);
    const auto rowOf = [&](const Button& button) {
        toolbar.AUTOSIZE(); // a toolbar no layout holds takes the rows' size when asked
        QCoreApplication::processEvents();
        QRect r;
        return button.GETRECT(r) ? r.top() : -1;
    };
    EXPECT_EQ(rowOf(*b[3]), rowOf(*b[0]));
    EXPECT_GT(rowOf(*b[4]), rowOf(*b[0]));
    b.erase(b.begin()); // the rest move up a place: 6 in rows of 3
    EXPECT_EQ(rowOf(*b[2]), rowOf(*b[0]));
    EXPECT_GT(rowOf(*b[3]), rowOf(*b[0]));
    EXPECT_EQ(toolbar.GETBUTTONIDBYPOS(0), b[0]->BUTTONID);
    toolbar.toolOf(b[5]->BUTTONID)->click();
    EXPECT_EQ(b[5]->pressed, 1);
    b.clear();
    EXPECT_EQ(toolbar.BUTTONCOUNT(), 0);
    QCoreApplication::processEvents(); // the layout that was due finds nothing gone wrong
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Only the toolbar's own extension button may remain; every button widget went with its
    // button.
    for (const QToolButton* tool : toolbar.HWNDTB()->findChildren<QToolButton*>())
        EXPECT_EQ(tool->objectName(), QStringLiteral("qt_toolbar_ext_button"));
}

TEST_F(Bar, ButtonsStandInTheRowsAsked)
{
    Button b[5];
    for (int i = 0; i < 5; ++i)
        toolbar.ADDBUTTON(b[i], QStringLiteral("Gumb %1").arg(i + 1));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(toolbar.GETROWS(), 1);
    struct Case {
        long rows;
        bool larger;
        long made;
        int perRow; // buttons on the first row
    };
    // 5 buttons: 2 rows of 3 + 2; asked for 4 rows, 2 a row make 3 rows; 4 without "larger"
    // leaves the rows that stay full (5 / 2 = 2).
    const Case cases[] = {{2, true, 2, 3}, {4, true, 3, 2}, {4, false, 2, 3}, {1, true, 1, 5}, {9, true, 5, 1}};
    // Each case checks the rows made, that the first row holds perRow buttons, and that the next
    // row starts at the first button's left edge.
    for (const Case& c : cases) {
        QRect size;
        EXPECT_EQ(toolbar.SETROWS(c.rows, c.larger, size), c.made) << c.rows;
        EXPECT_EQ(toolbar.GETROWS(), c.made) << c.rows;
        EXPECT_FALSE(size.isEmpty());
        QRect first, second;
        ASSERT_TRUE(b[0].GETRECT(first));
        ASSERT_TRUE(b[c.perRow - 1].GETRECT(second));
        EXPECT_EQ(first.top(), second.top()) << c.rows;
        if (c.perRow < 5) {
            QRect next;
            ASSERT_TRUE(b[c.perRow].GETRECT(next));
            EXPECT_GT(next.top(), first.top()) << c.rows;
            EXPECT_EQ(next.left(), first.left()) << c.rows;
        }
    }
    // A button in a row still runs.
    QRect size;
    toolbar.SETROWS(2, true, size);
    toolbar.toolOf(b[4].BUTTONID)->click();
    EXPECT_EQ(b[4].pressed, 1);
}

TEST_F(Bar, ColourSchemePaddingTextFlagsAndAnchor)
{
    unsigned long light = 0, dark = 0;
    CFCTOOLBAR loose;
    // CREATETOOLBAR was never called on loose, so both colours answer -1.
    loose.GETCOLORSCHEME(light, dark);
    EXPECT_EQ(light, (unsigned long)-1); // no toolbar yet
    EXPECT_EQ(dark, (unsigned long)-1);
    toolbar.SETCOLORSCHEME(pxp::rgb(250, 240, 230), pxp::rgb(10, 20, 30));
    toolbar.GETCOLORSCHEME(light, dark);
    EXPECT_EQ(light, (unsigned long)pxp::rgb(250, 240, 230));
    EXPECT_EQ(dark, (unsigned long)pxp::rgb(10, 20, 30));
    // The dark colour reaches the toolbar widget's palette as Dark.
    EXPECT_EQ(toolbar.HWNDTB()->palette().color(QPalette::Dark), QColor(10, 20, 30));

    toolbar.ADDBUTTON(save, QStringLiteral("Spremi & zatvori"));
    short w = 0, h = 0;
    // The default padding is 7 wide and 6 high.
    toolbar.GETPADDING(w, h);
    EXPECT_EQ(w, 7);
    EXPECT_EQ(h, 6);
    const QSize before = widget(save)->sizeHint();
    // SETPADDING answers the old padding packed as width | height << 16, here 7 | 6 << 16 =
    // 393223. The new 27 by 16 is 20 and 10 more, and the button's minimum size grows by at least
    // that.
    EXPECT_EQ(toolbar.SETPADDING(27, 16), 7 | (6 << 16));
    EXPECT_GE(widget(save)->minimumSize().width(), before.width() + 20);
    EXPECT_GE(widget(save)->minimumSize().height(), before.height() + 10);

    EXPECT_EQ(toolbar.actionOf(save.BUTTONID)->text(), QStringLiteral("Spremi & zatvori"));
    // SETDRAWTEXTFLAGS answers the old flags. With DT_NOPREFIX the & is doubled in the action
    // text, so it shows as itself rather than marking a mnemonic.
    EXPECT_EQ(toolbar.SETDRAWTEXTFLAGS(CFCTOOLBAR::DT_NOPREFIX, CFCTOOLBAR::DT_NOPREFIX), 0);
    EXPECT_EQ(toolbar.actionOf(save.BUTTONID)->text(), QStringLiteral("Spremi && zatvori"));
    EXPECT_EQ(toolbar.SETDRAWTEXTFLAGS(CFCTOOLBAR::DT_NOPREFIX, 0), CFCTOOLBAR::DT_NOPREFIX);

    // Anchored, the last button under the mouse stays the hot one after the mouse leaves.
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(toolbar.GETANCHORHIGHLIGHT(), 0);
    // An Enter event makes save the hot button; clearing WA_UnderMouse then plays the mouse
    // leaving.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(widget(save), &enter);
    widget(save)->setAttribute(Qt::WA_UnderMouse, false); // and the mouse leaves it
    // Without the anchor, nothing stays hot once the mouse is gone.
    EXPECT_EQ(toolbar.GETHOTITEM(), -1);
    // Turning the anchor on answers the old setting, 0, and makes the last hot button hot again.
    // Disabling that button then takes the hot mark away.
    EXPECT_EQ(toolbar.SETANCHORHIGHLIGHT(true), 0);
    EXPECT_EQ(toolbar.GETHOTITEM(), save.BUTTONID);
    save.ENABLE(false);
    EXPECT_EQ(toolbar.GETHOTITEM(), -1);
}

// A wrapping toolbar sets its row count from its width: six buttons take two rows in room for
// three and a half, and one row in room for eight.
TEST(ToolbarStyles, AWrappingToolbarTakesTheRowsItsWidthNeeds)
{
    QWidget window;
    window.resize(600, 200);
    CFCTOOLBAR toolbar;
    CFCCOMMANDCNT counter;
    counter.INIT(16000);
    toolbar.SETCOMMANDCNT(counter);
    toolbar.CREATETOOLBAR(&window, CFCTOOLBAR::TBSTYLE_WRAPABLE | CFCTOOLBAR::TBSTYLE_FLAT);
    CFCTBRBUTTON b[6];
    for (CFCTBRBUTTON& button : b)
        toolbar.ADDBUTTON(button, QStringLiteral("Gumb"));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const int widest = toolbar.toolOf(b[0].BUTTONID)->sizeHint().width();
    // Room for three buttons a row: two rows; room for all: one again.
    window.resize(widest * 3 + widest / 2, 200);
    EXPECT_TRUE(testsupport::waitFor([&] { return toolbar.GETROWS() == 2; }));
    window.resize(widest * 8, 200);
    EXPECT_TRUE(testsupport::waitFor([&] { return toolbar.GETROWS() == 1; }));
}

namespace {
// Where the caption's ink lies in a button's picture: the columns and rows of its dark pixels,
// inside the button's frame.
QRect inkOf(QWidget* button)
{
    const QImage image = button->grab().toImage();
    QRect ink;
    // A three-pixel margin keeps the button's frame out. Pixels darker than gray 90 count as ink,
    // and the union of their one-pixel rectangles is the ink's bounding box, empty when there is
    // none.
    for (int y = 3; y < image.height() - 3; ++y)
        for (int x = 3; x < image.width() - 3; ++x)
            if (qGray(image.pixel(x, y)) < 90)
                ink |= QRect(x, y, 1, 1);
    return ink;
}
} // namespace

// A caption stands left, centred or right in its button once the draw-text flags name where,
// and stays on one line when they say so; unnamed, the style places it.
TEST_F(Bar, CaptionsAreDrawnByTheDrawTextFlags)
{
    toolbar.ADDBUTTON(save, QStringLiteral("Ab"));
    toolbar.ADDBUTTON(bold, QStringLiteral("Prvi red\nDrugi red"));
    // A fixed width of 220 pixels leaves enough room to tell left, centre and right apart.
    toolbar.SETBUTTONWIDTH(220, 220);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const int width = widget(save)->width();
    ASSERT_EQ(width, 220);

    enum Where { Left, Centre, Right };
    // mask names the flags to change and flags gives their new values; flags outside the mask keep
    // what the previous case left.
    const struct {
        long mask, flags;
        Where where;
    } cases[] = {
        {0, 0, Centre},
        {CFCTOOLBAR::DT_CENTER | CFCTOOLBAR::DT_RIGHT, 0, Left},
        {CFCTOOLBAR::DT_CENTER | CFCTOOLBAR::DT_RIGHT, CFCTOOLBAR::DT_RIGHT, Right},
        {CFCTOOLBAR::DT_CENTER | CFCTOOLBAR::DT_RIGHT, CFCTOOLBAR::DT_CENTER, Centre},
        {CFCTOOLBAR::DT_CENTER, 0, Left}, // the right flag as it was: off
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mask " << c.mask << " flags " << c.flags);
        toolbar.SETDRAWTEXTFLAGS(c.mask, c.flags);
        const QRect ink = inkOf(widget(save));
        ASSERT_FALSE(ink.isEmpty());
        switch (c.where) {
        case Left: EXPECT_LT(ink.left(), width / 4); break;
        case Right: EXPECT_GT(ink.right(), width * 3 / 4); break;
        case Centre: EXPECT_NEAR(ink.center().x(), width / 2, 8); break;
        }
    }

    // Two lines as written, one when single-line.
    const int line = widget(bold)->fontMetrics().height();
    toolbar.SETDRAWTEXTFLAGS(CFCTOOLBAR::DT_SINGLELINE, 0);
    EXPECT_GT(inkOf(widget(bold)).height(), line * 3 / 2);
    toolbar.SETDRAWTEXTFLAGS(CFCTOOLBAR::DT_SINGLELINE, CFCTOOLBAR::DT_SINGLELINE);
    const QRect single = inkOf(widget(bold));
    EXPECT_LE(single.height(), line);
    // On one line both halves stand side by side, so the ink is more than four times as wide as
    // "Ab".
    EXPECT_GT(single.width(), inkOf(widget(save)).width() * 4);
}

// The toolbar's smaller operations, each on a toolbar of its own in a window's layout, through
// what the buttons show and answer.
TEST(ToolbarOperations, EachChangesWhatTheButtonsShowAndAnswer)
{
    // Each operation gets its own toolbar, held with no margins by its window's layout, so button
    // rectangles come from that layout.
    struct Strip {
        QWidget window;
        CFCCOMMANDCNT counter;
        CFCTOOLBAR toolbar;
        Button save, bold;
        QTemporaryDir dir;
        QString icon;
        Strip()
        {
            counter.INIT(16000);
            toolbar.SETCOMMANDCNT(counter);
            (new QVBoxLayout(&window))->addWidget(toolbar.CREATETOOLBAR(&window));
            window.layout()->setContentsMargins(0, 0, 0, 0);
            toolbar.ADDBUTTON(save, QStringLiteral("Spremi"));
            toolbar.ADDCHECKBUTTON(bold, QStringLiteral("Podebljano"));
            // A 32 by 32 picture saved into the strip's own temporary directory; the pool keeps it
            // by file and size.
            icon = dir.filePath(QStringLiteral("save.png"));
            QPixmap picture(32, 32);
            picture.fill(Qt::darkGreen);
            picture.save(icon);
            window.resize(400, 80);
            window.show();
        }
        QRect rect(const CFCTBRBUTTON& b) const
        {
            QRect r;
            b.GETRECT(r);
            return r;
        }
        QToolButton* tool(const CFCTBRBUTTON& b) const { return toolbar.toolOf(b.BUTTONID); }
    };
    struct Case {
        const char* operation;
        std::function<void(Strip&)> run;
    };
    const std::vector<Case> cases = {
        {"MARKBUTTON",
         [](Strip& s) {
             ASSERT_TRUE(QTest::qWaitForWindowExposed(&s.window));
             const QImage plain = s.tool(s.save)->grab().toImage();
             EXPECT_EQ(s.save.MARKBUTTON(true), 1);
             EXPECT_TRUE(s.save.ISHIGHLIGHTED());
             const QImage marked = s.tool(s.save)->grab().toImage();
             ASSERT_EQ(marked.size(), plain.size());
             // Every pixel half way to the highlight.
             const QColor h = s.tool(s.save)->palette().color(QPalette::Highlight);
             // Every third pixel, in rows and columns, of the marked button must lie within 2 of
             // the midpoint between its plain colour and the highlight, in red and blue.
             int off = 0;
             for (int y = 0; y < plain.height(); y += 3)
                 for (int x = 0; x < plain.width(); x += 3) {
                     const QColor a = plain.pixelColor(x, y), b = marked.pixelColor(x, y);
                     off += std::abs(b.red() - (a.red() + h.red()) / 2) > 2 ||
                            std::abs(b.blue() - (a.blue() + h.blue()) / 2) > 2;
                 }
             EXPECT_EQ(off, 0);
             s.save.MARKBUTTON(false);
             EXPECT_FALSE(s.save.ISHIGHLIGHTED());
             EXPECT_EQ(s.tool(s.save)->grab().toImage(), plain);
             // A button on no toolbar is in no state at all.
             Button loose;
             EXPECT_EQ(loose.GETSTATE(), -1);
             EXPECT_FALSE(loose.ISHIGHLIGHTED());
         }},
        {"SETINDENT",
         [](Strip& s) {
             const int before = s.rect(s.save).left(), second = s.rect(s.bold).left();
             // SETINDENT answers 1, but the buttons move only when the layout runs again, which
             // the resize brings about. Both buttons then shift by the 20 pixels.
             EXPECT_EQ(s.toolbar.SETINDENT(20), 1);
             s.window.resize(500, 80); // the layout places the buttons again
             EXPECT_TRUE(testsupport::waitFor([&] { return s.rect(s.save).left() == before + 20; }))
                 << "first button at " << s.rect(s.save).left() << ", without indent at " << before;
             EXPECT_EQ(s.rect(s.bold).left(), second + 20);
             s.toolbar.SETINDENT(0);
             EXPECT_TRUE(testsupport::waitFor([&] { return s.rect(s.save).left() == before; }));
         }},
        {"SETBUTTONSIZE and GETBUTTONSIZE",
         [](Strip& s) {
             // The size is applied through the layout, so it is waited for. GETBUTTONSIZE fills w
             // and h and also answers them packed as w | h << 16.
             EXPECT_EQ(s.toolbar.SETBUTTONSIZE(90, 40), 1);
             long w = 0, h = 0;
             EXPECT_TRUE(testsupport::waitFor([&] {
                 s.toolbar.GETBUTTONSIZE(w, h);
                 return w >= 90 && h >= 40;
             })) << w << " x " << h;
             EXPECT_EQ(s.toolbar.GETBUTTONSIZE(w, h), w | (h << 16));
             EXPECT_GE(s.rect(s.bold).width(), 90);
         }},
        {"GETTEXTROWS and SETMAXTEXTROWS",
         [](Strip& s) {
             EXPECT_EQ(s.toolbar.GETTEXTROWS(), 1);
             ASSERT_EQ(s.save.SETICON(s.icon), 0);
             EXPECT_EQ(s.tool(s.save)->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
             // With 0 text rows the caption has no room and the button shows only its picture;
             // SETMAXTEXTROWS answers 1.
             EXPECT_EQ(s.toolbar.SETMAXTEXTROWS(0), 1);
             EXPECT_EQ(s.toolbar.GETTEXTROWS(), 0);
             EXPECT_EQ(s.tool(s.save)->toolButtonStyle(), Qt::ToolButtonIconOnly); // no caption row
             s.toolbar.SETMAXTEXTROWS(1);
             EXPECT_EQ(s.tool(s.save)->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
         }},
        {"PRESSBUTTON",
         [](Strip& s) {
             Button stranger; // on no toolbar: nothing happens
             // A button on no toolbar is ignored. Pressing save shows its tool button down and
             // leaves bold untouched.
             s.toolbar.PRESSBUTTON(stranger, true);
             s.toolbar.PRESSBUTTON(s.save, true);
             EXPECT_TRUE(s.save.ISPRESSED());
             EXPECT_TRUE(s.tool(s.save)->isDown());
             EXPECT_FALSE(s.bold.ISPRESSED());
             s.toolbar.PRESSBUTTON(s.save, false);
             EXPECT_FALSE(s.save.ISPRESSED());
             EXPECT_FALSE(s.tool(s.save)->isDown());
         }},
        {"SETCX and GETCX",
         [](Strip& s) {
             EXPECT_EQ(s.save.SETCX(123), 1);
             // The width is applied through the layout, so it is waited for.
             EXPECT_TRUE(testsupport::waitFor([&] { return s.save.GETCX() == 123; })) << s.save.GETCX();
             // A hidden button answers the width it has when shown.
             ASSERT_TRUE(testsupport::waitFor([&] { return s.rect(s.bold).left() > s.rect(s.save).right(); }));
             const long shown = s.bold.GETCX(); // laid out beside the one just set
             s.save.HIDEBUTTON(true);
             // When hidden, both buttons answer the width they had while shown; a button on no
             // toolbar answers 0 to SETCX.
             EXPECT_EQ(s.save.GETCX(), 123);
             s.bold.HIDEBUTTON(true);
             EXPECT_EQ(s.bold.GETCX(), shown);
             Button stranger;
             EXPECT_EQ(stranger.SETCX(50), 0);
         }},
        {"MARKBUTTON and ISHIGHLIGHTED",
         [](Strip& s) {
             EXPECT_FALSE(s.bold.ISHIGHLIGHTED());
             EXPECT_EQ(s.bold.MARKBUTTON(true), 1);
             EXPECT_TRUE(s.bold.ISHIGHLIGHTED());
             EXPECT_FALSE(s.save.ISHIGHLIGHTED());
             EXPECT_TRUE(s.bold.GETSTATE() & TBSTATE_MARKED);
             s.bold.MARKBUTTON(false);
             EXPECT_FALSE(s.bold.ISHIGHLIGHTED());
         }},
        {"the image pool",
         [](Strip& s) {
             // The pool is keyed by file and size, so the default size is a separate entry from 32
             // by 32. Each add gets the next index, and a missing file gives -1.
             EXPECT_EQ(s.toolbar.GETICONFROMIMAGEPOOL(s.icon), -1);
             EXPECT_EQ(s.toolbar.ADDICONTOIMAGEPOOL(s.icon), 0);
             EXPECT_EQ(s.toolbar.GETICONFROMIMAGEPOOL(s.icon), 0);
             EXPECT_EQ(s.toolbar.GETICONFROMIMAGEPOOL(s.icon, 32, 32), -1); // another size is another picture
             EXPECT_EQ(s.toolbar.ADDICONTOIMAGEPOOL(s.icon, {}, 32, 32), 1);
             EXPECT_EQ(s.toolbar.GETICONFROMIMAGEPOOL(s.icon, 32, 32), 1);
             EXPECT_EQ(s.toolbar.ADDICONTOIMAGEPOOL(s.dir.filePath(QStringLiteral("none.png"))), -1);
             // A button's picture comes from the pool: the same file twice is one picture.
             ASSERT_EQ(s.save.SETICON(s.icon), 0);
             ASSERT_EQ(s.bold.SETICON(s.icon), 0);
             EXPECT_EQ(s.save.TBBUTTON.iBitmap, 0);
             EXPECT_EQ(s.bold.TBBUTTON.iBitmap, 0);
             EXPECT_FALSE(s.tool(s.save)->icon().isNull());
             EXPECT_EQ(s.save.SETICON(s.dir.filePath(QStringLiteral("none.png"))), -1);
         }},
        {"SETTBRIMAGESIZE",
         [](Strip& s) {
             ASSERT_EQ(s.save.SETICON(s.icon), 0);
             // After SETTBRIMAGESIZE the default size is 24, so the picture added at 16 is found
             // only by naming 16; adding at 24 gives index 1.
             s.toolbar.SETTBRIMAGESIZE(24, 24);
             EXPECT_EQ(s.toolbar.HWNDTB()->iconSize(), QSize(24, 24));
             EXPECT_EQ(s.tool(s.save)->iconSize(), QSize(24, 24));
             EXPECT_EQ(s.toolbar.GETICONFROMIMAGEPOOL(s.icon), -1); // the pool holds it at 16 only
             EXPECT_EQ(s.toolbar.GETICONFROMIMAGEPOOL(s.icon, 16, 16), 0);
             EXPECT_EQ(s.toolbar.ADDICONTOIMAGEPOOL(s.icon), 1);
             EXPECT_EQ(s.toolbar.GETICONFROMIMAGEPOOL(s.icon, 24, 24), 1);
         }},
        {"UPDATETBBUTTON",
         [](Strip& s) {
             s.bold.ENABLE(false);
             // TBBUTTON is a copy that only UPDATETBBUTTON refreshes, so it still shows the button
             // enabled; after DELETE the refreshed copy has id 0.
             EXPECT_TRUE(s.bold.TBBUTTON.fsState & TBSTATE_ENABLED); // the field as it was
             s.bold.UPDATETBBUTTON();
             EXPECT_FALSE(s.bold.TBBUTTON.fsState & TBSTATE_ENABLED);
             EXPECT_EQ(s.bold.TBBUTTON.idCommand, s.bold.BUTTONID);
             EXPECT_EQ(s.bold.TBBUTTON.fsStyle, BTNS_CHECK | BTNS_AUTOSIZE);
             s.bold.DELETE();
             s.bold.UPDATETBBUTTON();
             EXPECT_EQ(s.bold.TBBUTTON.idCommand, 0); // no longer on the toolbar
         }},
        {"REFRESHTOOLTIPS",
         [](Strip& s) {
             ASSERT_TRUE(QTest::qWaitForWindowExposed(&s.window));
             s.bold.SETTOOLTIP(QStringLiteral("Podebljani tekst"));
             CFCTOOLTIPSCLASS::ToolInfo info;
             // GETTOOLINFOBYID answers 0 when it finds the tip, and the tip's rectangle is the
             // button's.
             ASSERT_EQ(s.toolbar.TT().GETTOOLINFOBYID(s.bold.TOOLID, info), 0);
             EXPECT_EQ(info.rect, s.rect(s.bold));
             // The button moves: its tip's place follows once the tips are refreshed.
             s.save.SETCX(150);
             ASSERT_TRUE(testsupport::waitFor([&] { return s.rect(s.bold).left() >= 150; }));
             // Tip rectangles follow the button only when REFRESHTOOLTIPS runs.
             s.toolbar.REFRESHTOOLTIPS();
             ASSERT_EQ(s.toolbar.TT().GETTOOLINFOBYID(s.bold.TOOLID, info), 0);
             EXPECT_EQ(info.rect, s.rect(s.bold));
             s.bold.HIDEBUTTON(true);
             s.toolbar.REFRESHTOOLTIPS();
             s.toolbar.TT().GETTOOLINFOBYID(s.bold.TOOLID, info);
             EXPECT_TRUE(info.rect.isEmpty()); // a hidden button's tip covers nothing
         }},
    };
    // Each case starts from a fresh strip whose window is exposed and whose save button already
    // has a width, so the geometry the cases read is real.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        Strip strip;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&strip.window));
        ASSERT_TRUE(testsupport::waitFor([&] { return strip.rect(strip.save).width() > 0; }));
        c.run(strip);
    }
}
