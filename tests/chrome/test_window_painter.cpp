// The window painter on an offscreen window: which controls get a painter, exclusions, the
// window's fill and its recolouring when the theme changes, and painters outliving controls.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <cstdlib>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QHeaderView>
#include <QSpinBox>
#include <QListView>
#include <QTableView>
#include <QTreeView>
#include <QApplication>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include "chrome/ControlPainter.h"
#include "chrome/WindowPainter.h"
#include "chrome/PxpSheet.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WaitFor.h"

using namespace pxp;

namespace {

// Form holds a window with a plain entry, a read-only entry, a spin box and an editable combo box.
// The spin box and the combo box each contain an inner line edit of their own. Those inner editors
// let the tests check that a painter goes only to top-level controls and not to their parts.
struct Form {
    QWidget window;
    QLineEdit* entry = new QLineEdit(&window);
    QLineEdit* readOnly = new QLineEdit(&window);
    QSpinBox* spin = new QSpinBox(&window);
    QComboBox* combo = new QComboBox(&window);
    Form()
    {
        readOnly->setReadOnly(true);
        // Making the combo box editable gives it a lineEdit(), which the lookup below needs.
        combo->setEditable(true);
        auto* layout = new QVBoxLayout(&window);
        for (QWidget* w : {static_cast<QWidget*>(entry), static_cast<QWidget*>(readOnly),
                           static_cast<QWidget*>(spin), static_cast<QWidget*>(combo)})
            layout->addWidget(w);
        window.resize(200, 150);
    }
};

// fill reads the palette's Window colour and packs it with rgb so it can be compared with the
// COLORREF values expected in the tables.
COLORREF fill(const QWidget& w)
{
    const QColor c = w.palette().color(QPalette::Window);
    return rgb(c.red(), c.green(), c.blue());
}

} // namespace

TEST(WindowPainter, EntriesGetPaintersUnlessExcluded)
{
    PXPGLOBALCLASS global;
    {
        Form form;
        auto* painter = new PXPWINDOWCLASS(&form.window);
        painter->INIT(global, false);
        // After INIT both entries have a painter, read-only included. The spin box's and combo
        // box's inner line edits have none, and neither does the window.
        ASSERT_NE(painter->GETCONTROLCLASS(form.entry), nullptr);
        EXPECT_NE(painter->GETCONTROLCLASS(form.readOnly), nullptr);
        EXPECT_EQ(painter->GETCONTROLCLASS(form.spin->findChild<QLineEdit*>()), nullptr);
        EXPECT_EQ(painter->GETCONTROLCLASS(form.combo->lineEdit()), nullptr);
        EXPECT_EQ(painter->GETCONTROLCLASS(&form.window), nullptr);
        // The painter is also recorded on the control itself, as the dynamic property
        // "PXPControlClassAddr".
        EXPECT_EQ(form.entry->property("PXPControlClassAddr").value<QObject*>(), painter->GETCONTROLCLASS(form.entry));

        // A second INIT does not paint a control twice.
        PXPCONTROLCLASS* first = painter->GETCONTROLCLASS(form.entry);
        painter->INIT(global, false);
        // INIT skips controls that already have a painter, so the same object comes back.
        EXPECT_EQ(painter->GETCONTROLCLASS(form.entry), first);

        // A control that goes takes its painter with it; lookups stay safe.
        QPointer<PXPCONTROLCLASS> gone = first;
        delete form.entry;
        WAIT_TRUE(gone.isNull());
        // A null control simply finds no painter.
        EXPECT_EQ(painter->GETCONTROLCLASS(nullptr), nullptr);
    }
    Form form;
    auto* painter = new PXPWINDOWCLASS(&form.window);
    // Excluding type 8, the code entries get (see the ADDCLASS case), before INIT leaves the entry
    // unpainted, and its WA_SetStyle attribute is never set.
    painter->ADDEXCLUDETYPE(8);
    painter->INIT(global, false);
    EXPECT_EQ(painter->GETCONTROLCLASS(form.entry), nullptr);
    EXPECT_FALSE(form.entry->testAttribute(Qt::WA_SetStyle));
}

// Here an include list brings the entry back despite its excluded type, while an explicit
// exclusion beats an inclusion for the same control.
TEST(WindowPainter, ControlListsOverruleTypes)
{
    PXPGLOBALCLASS global;
    Form form;
    PXPWINDOWCLASS painter(&form.window);
    painter.ADDEXCLUDETYPE(8);
    painter.ADDINCLUDECONTROL(form.entry);
    painter.ADDINCLUDECONTROL(form.readOnly);
    painter.ADDEXCLUDE(form.readOnly);
    painter.INIT(global, false);
    EXPECT_NE(painter.GETCONTROLCLASS(form.entry), nullptr);
    EXPECT_EQ(painter.GETCONTROLCLASS(form.readOnly), nullptr);

    // Removed, the entry is handed back at once; added again, it is painted again.
    QPointer<PXPCONTROLCLASS> removed = painter.GETCONTROLCLASS(form.entry);
    painter.REMOVECONTROL(form.entry);
    // REMOVECONTROL destroys the painter at once (the QPointer is null with no wait) and clears
    // the control's WA_SetStyle attribute.
    EXPECT_TRUE(removed.isNull());
    EXPECT_EQ(painter.GETCONTROLCLASS(form.entry), nullptr);
    EXPECT_FALSE(form.entry->testAttribute(Qt::WA_SetStyle));
    EXPECT_TRUE(painter.ADDCONTROL(form.entry));
    EXPECT_NE(painter.GETCONTROLCLASS(form.entry), nullptr);
    // The result of this call on the spin box is not checked; the test only requires that it
    // returns.
    painter.REMOVECONTROL(form.spin);
}

TEST(WindowPainter, WindowFillFollowsColourStyleAndThemeChanges)
{
    struct Case {
        long style;
        COLORREF blue, olive;
    };
    // The expected fills are given per colour style, one for each of the two theme variants used
    // below.
    const Case cases[] = {{1, rgb(198, 219, 255), rgb(247, 243, 231)},
                          {0, rgb(239, 235, 222), rgb(239, 239, 222)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        PXPGLOBALCLASS global;
        global.USELUNACOLORS(true);
        Form form;
        auto* painter = new PXPWINDOWCLASS(&form.window);
        painter->SETCOLORSTYLE(c.style);
        // Asking for the window colour makes INIT set the palette's Window colour and turn on
        // autoFillBackground.
        painter->SETWINDOWCOLOR(true);
        {
            // The theme name holds only inside this block, so INIT paints with the first variant.
            ScopedThemeName name(QStringLiteral("Luna.msstyles"), QStringLiteral("NormalColor"));
            painter->INIT(global, false);
        }
        EXPECT_EQ(fill(form.window), c.blue);
        EXPECT_TRUE(form.window.autoFillBackground());
        ScopedThemeName name(QStringLiteral("Luna.msstyles"), QStringLiteral("HomeStead"));
        QEvent change(QEvent::ThemeChange);
        // The painter reacts to a ThemeChange event reaching the window and recolours it for the
        // variant in force at that moment.
        QCoreApplication::sendEvent(&form.window, &change);
        EXPECT_EQ(fill(form.window), c.olive);
    }

    // Without the window colour asked for, the window keeps its own fill.
    PXPGLOBALCLASS global;
    Form form;
    const COLORREF before = fill(form.window);
    PXPWINDOWCLASS painter(&form.window);
    painter.INIT(global, false);
    EXPECT_EQ(fill(form.window), before);
    // Without the window colour asked for, autoFillBackground also stays off.
    EXPECT_FALSE(form.window.autoFillBackground());
}

TEST(WindowPainter, TheApplicationFrameTakesColour13Or14)
{
    for (long style : {1L, 0L}) {
        SCOPED_TRACE(style);
        PXPGLOBALCLASS global;
        global.USELUNACOLORS(true);
        ScopedThemeName name(QStringLiteral("Luna.msstyles"), QStringLiteral("NormalColor"));
        QMainWindow frame;
        auto* area = new QMdiArea;
        frame.setCentralWidget(area);
        Form form;
        // Putting the form inside the MDI area gives the painter an application frame above its
        // window whose background can be coloured.
        form.window.setParent(area);
        PXPWINDOWCLASS painter(&form.window);
        painter.SETCOLORSTYLE(style);
        EXPECT_FALSE(painter.SETAPPFRAMECOLOR()) << "needs INIT first";
        painter.INIT(global, false);
        ASSERT_TRUE(painter.SETAPPFRAMECOLOR());
        // The expected colour is global colour 14 for style 1 and 13 for style 0, read back from
        // the MDI area's background brush.
        const COLORREF want = global.GETCOLOR(style == 1 ? 14 : 13);
        const QColor got = area->background().color();
        EXPECT_EQ(rgb(got.red(), got.green(), got.blue()), want);
        form.window.setParent(nullptr);
    }
}

TEST(WindowPainter, AListsOwnHeadingControlIsAGreyBoxWithItsTextCentred)
{
    PXPGLOBALCLASS global;
    QWidget window;
    window.resize(300, 200);
    auto* list = new QTableView(&window);
    list->setGeometry(10, 10, 280, 180);
    QPalette palette = list->palette();
    palette.setColor(QPalette::Text, QColor(0, 0, 255));
    list->setPalette(palette);
    auto* heading = new QLabel(QStringLiteral("Pregled"), &window);
    heading->setGeometry(20, 20, 200, 20);
    auto* entry = new QLineEdit(&window);
    PXPWINDOWCLASS painter(&window);
    painter.INIT(global, false);
    // Code 14 marks the table view as a list, which SETXPLOREHEADERFEQ requires.
    ASSERT_EQ(painter.GETCONTROLCODE(list), 14);
    // SETXPLOREHEADERFEQ returns false, and changes nothing, unless it gets a list control and a
    // non-null heading.
    EXPECT_FALSE(painter.SETXPLOREHEADERFEQ(entry, heading)) << "not a list";
    EXPECT_FALSE(painter.SETXPLOREHEADERFEQ(list, nullptr));
    ASSERT_TRUE(painter.SETXPLOREHEADERFEQ(list, heading));
    const QImage image = heading->grab().toImage();
    // Pixels near opposite corners of the 200x20 heading must both be the grey box colour.
    EXPECT_EQ(QColor(image.pixel(1, 1)), QColor(128, 128, 128));
    EXPECT_EQ(QColor(image.pixel(198, 18)), QColor(128, 128, 128));
    // The text in the list's colour, in the middle and not at the edges.
    QRect text;
    // Every pixel in the list's blue text colour is added to one bounding rectangle. Its centre
    // must lie within 3 pixels of x 100, half the heading's width.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (QColor c(image.pixel(x, y)); c.blue() > 200 && c.red() < 100)
                text |= QRect(x, y, 1, 1);
    ASSERT_FALSE(text.isEmpty());
    EXPECT_LE(std::abs(text.center().x() - 100), 3);
}

// The window painter's operations on one control each, seen through the control.
TEST(WindowPainter, OperationsOnOneControlEach)
{
    // Window gives one control of each kind; the table, list and tree views share one 3x2 model,
    // so row 1 exists in each.
    struct Window {
        QWidget window;
        QLineEdit* entry = new QLineEdit(&window);
        QTableView* list = new QTableView(&window);
        QListView* plain = new QListView(&window);
        QTreeView* tree = new QTreeView(&window);
        QComboBox* drop = new QComboBox(&window);
        QTabWidget* sheet = new QTabWidget(&window);
        QStandardItemModel rows{3, 2};
        Window()
        {
            list->setModel(&rows);
            plain->setModel(&rows);
            tree->setModel(&rows);
            drop->addItems({QStringLiteral("Prvi"), QStringLiteral("Drugi")});
            sheet->addTab(new QLabel(QStringLiteral("Jedan")), QStringLiteral("Jedan"));
            sheet->addTab(new QLabel(QStringLiteral("Dva")), QStringLiteral("Dva"));
            auto* layout = new QVBoxLayout(&window);
            for (QWidget* w : {static_cast<QWidget*>(entry), static_cast<QWidget*>(list), static_cast<QWidget*>(plain),
                               static_cast<QWidget*>(tree), static_cast<QWidget*>(drop), static_cast<QWidget*>(sheet)})
                layout->addWidget(w);
            window.resize(300, 400);
        }
    };
    // Paint events a widget receives.
    struct Paints : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                ++count;
            return false;
        }
    };
    struct Case {
        const char* operation;
        // configure runs before INIT because settings such as the default drop-down line height
        // must be in place when the controls are painted.
        std::function<void(PXPWINDOWCLASS&)> configure; // before INIT
        std::function<void(Window&, PXPWINDOWCLASS&)> run;
    };
    const std::vector<Case> cases = {
        {"ADDCLASS", {},
         [](Window& w, PXPWINDOWCLASS& painter) {
             ASSERT_NE(painter.GETCONTROLCLASS(w.list), nullptr);
             PXPGLOBALCLASS* theme = painter.GETCONTROLCLASS(w.list)->PGLOBAL;
             painter.REMOVECONTROL(w.entry);
             // A painter built by the caller shares the global theme object of an existing painter
             // and is initialised on the entry before it is handed over.
             auto* own = new PXPENTRYCLASS;
             own->PGLOBAL = theme;
             ASSERT_TRUE(own->INIT(w.entry));
             painter.ADDCLASS(own, w.entry, 8);
             EXPECT_EQ(painter.GETCONTROLCLASS(w.entry), own);
             EXPECT_EQ(painter.GETCONTROLCODE(w.entry), 8);
             EXPECT_EQ(own->parent(), &painter); // it goes with the window painter
             // A null painter is ignored, so the list keeps its existing painter and code 14.
             painter.ADDCLASS(nullptr, w.list, 14); // ignored
             EXPECT_NE(painter.GETCONTROLCLASS(w.list), nullptr);
             EXPECT_EQ(painter.GETCONTROLCODE(w.list), 14);
         }},
        {"SETLISTBOXLINEHEIGHT", {},
         [](Window& w, PXPWINDOWCLASS& painter) {
             painter.SETLISTBOXLINEHEIGHT(w.list, 31);
             // For a table view the height is set through the vertical header's default section
             // size, which every row then takes.
             EXPECT_EQ(w.list->verticalHeader()->defaultSectionSize(), 31);
             EXPECT_EQ(w.list->rowHeight(1), 31);
             painter.SETLISTBOXLINEHEIGHT(w.entry, 44); // not a list: nothing
             EXPECT_EQ(w.list->rowHeight(1), 31);
             // Lists and trees take it too.
             painter.SETLISTBOXLINEHEIGHT(w.plain, 23);
             painter.SETLISTBOXLINEHEIGHT(w.tree, 25);
             // The list and tree views apply the height through their item layout, which may be
             // redone later, so the test polls the visual rectangle of row 1.
             EXPECT_TRUE(testsupport::waitFor([&] {
                 return w.plain->visualRect(w.rows.index(1, 0)).height() == 23 &&
                        w.tree->visualRect(w.rows.index(1, 0)).height() == 25;
             })) << w.plain->visualRect(w.rows.index(1, 0)).height() << " " << w.tree->visualRect(w.rows.index(1, 0)).height();
         }},
        {"SETDROPLISTDEFAULTLINEHEIGHT", [](PXPWINDOWCLASS& painter) { painter.SETDROPLISTDEFAULTLINEHEIGHT(27); },
         [](Window& w, PXPWINDOWCLASS& painter) {
             ASSERT_NE(painter.GETCONTROLCLASS(w.drop), nullptr);
             EXPECT_EQ(painter.NDEFAULTDROPLINEHEIGHT(), 27);
             const QModelIndex first = w.drop->model()->index(0, 0);
             QStyleOptionViewItem option;
             option.initFrom(w.drop->view());
             // The drop-down's item delegate reports the configured height as its size hint for an
             // item.
             EXPECT_EQ(w.drop->itemDelegate()->sizeHint(option, first).height(), 27);
         }},
        {"SHEETSELECTIONCHANGED", {},
         [](Window& w, PXPWINDOWCLASS& painter) {
             auto* sheet = qobject_cast<PXPSHEETCLASS*>(painter.GETCONTROLCLASS(w.sheet));
             ASSERT_NE(sheet, nullptr);
             ASSERT_NE(sheet->stripWidget(), nullptr);
             Paints paints;
             sheet->stripWidget()->installEventFilter(&paints);
             w.sheet->setCurrentIndex(1);
             QApplication::processEvents();
             // The paints caused by setCurrentIndex are flushed and the count reset, so only
             // SHEETSELECTIONCHANGED can raise it.
             paints.count = 0;
             painter.SHEETSELECTIONCHANGED(w.sheet);
             EXPECT_TRUE(testsupport::waitFor([&] { return paints.count > 0; }));
             // ACTIVETAB counts from one: current index 1 reads back as 2.
             EXPECT_EQ(sheet->ACTIVETAB(), 2);
             painter.SHEETSELECTIONCHANGED(w.entry); // not a sheet: nothing
         }},
        {"REFRESHWINDOW", {},
         [](Window& w, PXPWINDOWCLASS& painter) {
             Paints paints;
             w.window.installEventFilter(&paints);
             QApplication::processEvents();
             paints.count = 0;
             // Refreshing by way of one control repaints the whole window; a null control is
             // accepted too.
             painter.REFRESHWINDOW(w.entry);
             EXPECT_TRUE(testsupport::waitFor([&] { return paints.count > 0; }));
             painter.REFRESHWINDOW(nullptr);
         }},
    };
    PXPGLOBALCLASS global;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        // Each case gets a fresh window and painter, so no state carries over between cases.
        Window w;
        auto* painter = new PXPWINDOWCLASS(&w.window);
        if (c.configure)
            c.configure(*painter);
        painter->INIT(global, false);
        w.window.show();
        // Showing after INIT and waiting for exposure lets the cases that count paint events see
        // real repaints.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.window));
        c.run(w, *painter);
    }
}
