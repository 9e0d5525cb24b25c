// Buttons in an MDI child window's title bar.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMdiArea>
#include <QPushButton>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QTest>

#include <functional>
#include <utility>

#include "chrome/CaptionButtons.h"
#include "tests/support/WindowPartsFakes.h"
#include "runtime/Dialogs.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WaitFor.h"

namespace {

// A solid 16×16 red icon; the drawing checks look for red pixels to tell that a button's image,
// and not the title bar, was painted at a point.
QIcon red()
{
    QPixmap p(16, 16);
    p.fill(Qt::red);
    return QIcon(p);
}

// Keeps every button number reported through BUTTONCLICKEDON in arrival order, so a test can check
// both which button was clicked and when the report came.
class Recording : public Merivox_WCB_Class {
public:
    std::vector<long> clicks;
    void BUTTONCLICKEDON(long n) override { clicks.push_back(n); }
};

// Delivers a mouse event at a widget-local point, with the global position mapped from it; the
// button that changed is always the left one, while buttons gives what is still held (NoButton for
// a release); sendEvent runs the handler at once, so state can be checked on the next line.
void send(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::LeftButton, buttons, {});
    QCoreApplication::sendEvent(w, &e);
}

} // namespace

TEST(CaptionButtons, NamesGeometryAndRefusals)
{
    // The tilde is dropped and only the first dot becomes an underscore: "A.B.BMP" keeps its
    // second dot.
    EXPECT_EQ(Merivox_WCB_Class::imageName("MY~PIC.ICO"), "MYPIC_ICO");
    EXPECT_EQ(Merivox_WCB_Class::imageName("A.B.BMP"), "A_B.BMP");

    Merivox_WCB_Class wcb;
    wcb.BUTTONCNT = 2;
    wcb.BUTTONS[1].RIGHTBORDER = 3;
    // Worked through with these arguments: button 1 starts at 200 - 18 + 2 = 184, and button 2,
    // whose right border (BUTTONS[1], as buttons count from 1 but are stored from 0) is 3, sits 18
    // - 2 + 3 = 19 further left, at 165.
    const QRect first = wcb.buttonRect(1, 200, 4, 18), second = wcb.buttonRect(2, 200, 4, 18);
    EXPECT_EQ(first.left(), 200 - 18 + 2);
    EXPECT_EQ(first.left() - second.left(), 18 - 2 + 3) << "width - 2 + its right border";

    // Not an MDI child: the message, and nothing else.
    QWidget plain;
    plain.setWindowTitle("Obična");
    // The test presenter records dialogs instead of showing them; the count is taken first so that
    // only the message INIT raises is counted.
    auto* presenter = dynamic_cast<testsupport::ScriptedPresenter*>(&vrt::presenter());
    ASSERT_NE(presenter, nullptr);
    const size_t before = presenter->calls("message").size();
    EXPECT_EQ(wcb.INIT(&plain), 0);
    ASSERT_EQ(presenter->calls("message").size(), before + 1);
    EXPECT_EQ(presenter->calls("message").back().text,
              "Window Caption Buttons can only be used on MDI windows!\n\nWindow Title:  Obična");
    EXPECT_EQ(presenter->calls("message").back().caption, "Notification...");
    EXPECT_EQ(wcb.ADDBUTTON("X.ICO", 0), 0) << "nothing before INIT";
}

TEST(CaptionButtons, PressMoveOffAndRelease)
{
    QMdiArea area;
    area.resize(500, 400);
    auto* sub = area.addSubWindow(new QWidget);
    sub->setWindowTitle("Dokument");
    sub->resize(300, 200);
    Recording wcb;
    QStringList traces;
    QObject::connect(&wcb, &Merivox_WCB_Class::trace, [&](const QString& line) { traces << line; });
    // Lookups are by the converted resource name: MYPIC_ICO and every name starting with B give
    // the red icon, any other name a null icon, which the buttons treat as not found.
    wcb.setIcons(std::make_unique<testsupport::DrawnIcons>(
        [](const QString& name) { return name == "MYPIC_ICO" || name.startsWith("B") ? red() : QIcon(); }));
    ASSERT_EQ(wcb.INIT(sub), 1);
    // A lower-case name is accepted, because the lookup uses the upper-case converted name, as the
    // upper-case names in the traces show.
    EXPECT_EQ(wcb.ADDBUTTON("my~pic.ico", 0), 1);
    // An extension of no image kind is refused before any lookup, with its own trace line.
    EXPECT_EQ(wcb.ADDBUTTON("notes.txt", 0), 0);
    ASSERT_FALSE(traces.isEmpty());
    EXPECT_TRUE(traces.back().endsWith("] SBRWCB : AddButton : LoadImage : * FAILED * : NOTES.TXT Unknown Image type - check extention"))
        << traces.back().toStdString();
    // An image found nowhere: each lookup that failed is traced, the button is not added.
    struct Missing {
        const char* image;
        QStringList lines;
    };
    // The expected traces with their bracketed prefix removed: an .ico name is looked up once, a
    // .bmp name under two resource types, then the image load and the add are each traced as
    // failed.
    const Missing missing[] = {
        {"nowhere.ico",
         {"SBRWCB : LoadRscImage : FindResource RES: NOWHERE_ICO pRscType=3 hRscInfoBlock=0",
          "SBRWCB : ImageFromICO : * FAILED TO LOAD  RES: NOWHERE_ICO hImage=00000000",
          "SBRWCB : AddButton : LoadImage : * FAILED * : NOWHERE.ICO"}},
        {"nowhere.bmp",
         {"SBRWCB : LoadRscImage : FindResource RES: NOWHERE_BMP pRscType=IMAGE hRscInfoBlock=0",
          "SBRWCB : LoadRscImage : FindResource RES: NOWHERE_BMP pRscType=2 hRscInfoBlock=0",
          "SBRWCB : ImageFromBMP : * FAILED TO LOAD  RES: NOWHERE_BMP hImage=00000000",
          "SBRWCB : AddButton : LoadImage : * FAILED * : NOWHERE.BMP"}},
    };
    for (const Missing& m : missing) {
        traces.clear();
        EXPECT_EQ(wcb.ADDBUTTON(QString::fromUtf8(m.image), 0), 0) << m.image;
        QStringList texts;
        for (const QString& line : traces)
            texts << line.mid(line.indexOf(QStringLiteral("] ")) + 2);
        EXPECT_EQ(texts, m.lines) << traces.join('\n').toStdString();
    }
    // B0 to B6 are found through the B rule; with MYPIC these make eight buttons, so the next add
    // is refused.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(wcb.ADDBUTTON(QStringLiteral("B%1.BMP").arg(i), 0), 1);
    EXPECT_EQ(wcb.ADDBUTTON("B9.BMP", 0), 0) << "eight buttons at most";
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));

    // The one-argument buttonRect uses the window's current title bar; button 1 is BUTTONS[0].
    const QPoint on = wcb.buttonRect(1).center();
    send(sub, QEvent::MouseButtonPress, on, Qt::LeftButton);
    EXPECT_TRUE(wcb.BUTTONS[0].PRESSED);
    // Leaving the button while still holding clears PRESSED, and coming back sets it again, so the
    // pressed look follows the pointer.
    send(sub, QEvent::MouseMove, QPoint(5, 150), Qt::LeftButton);
    EXPECT_FALSE(wcb.BUTTONS[0].PRESSED);
    send(sub, QEvent::MouseMove, on, Qt::LeftButton);
    EXPECT_TRUE(wcb.BUTTONS[0].PRESSED) << "back on it: pressed again";
    send(sub, QEvent::MouseMove, QPoint(5, 150), Qt::LeftButton);
    // A release away from the button reports no click, even after pending events have run.
    send(sub, QEvent::MouseButtonRelease, QPoint(5, 150), Qt::NoButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(wcb.clicks.empty());

    send(sub, QEvent::MouseButtonPress, on, Qt::LeftButton);
    // The click is not reported inside the release handler; waitFor keeps the event loop running
    // until the queued report arrives.
    send(sub, QEvent::MouseButtonRelease, on, Qt::NoButton);
    EXPECT_TRUE(wcb.clicks.empty()) << "reported after the release";
    EXPECT_TRUE(testsupport::waitFor([&] { return wcb.clicks.size() == 1; }));
    EXPECT_EQ(wcb.clicks, std::vector<long>{1});
    EXPECT_FALSE(wcb.BUTTONS[0].PRESSED);

    // The button is drawn over the title bar.
    const QImage shot = sub->grab().toImage();
    const QRect r = wcb.buttonRect(1);
    EXPECT_EQ(shot.pixelColor(r.center()), QColor(Qt::red));
    wcb.KILL();
    // KILL traces the window's title as it ends.
    EXPECT_TRUE(traces.back().endsWith("] SBRWCB : Kill  Dokument")) << traces.back().toStdString();
}

TEST(CaptionButtons, ButtonsNamedByAControlOfTheWindow)
{
    QMdiArea area;
    auto* sub = area.addSubWindow(new QWidget);
    QPushButton print(QStringLiteral("Ispis"));
    // For a push button, the image name is taken from its iconName property.
    print.setProperty("iconName", QStringLiteral("print.ico"));
    QLabel picture(QStringLiteral("logo.bmp"));
    QLabel plain(QStringLiteral("notes.txt"));
    QWidget other;
    Merivox_WCB_Class wcb;
    wcb.setIcons(std::make_unique<testsupport::DrawnIcons>(
        [](const QString& name) { return name == "PRINT_ICO" || name == "LOGO_BMP" ? red() : QIcon(); }));
    // Here control number 12 stands for the print button; number 13 resolves to nothing.
    wcb.setButtons(std::make_unique<testsupport::OneButton>(&print, 12));
    EXPECT_EQ(wcb.ADDBUTTONFEQ(&print, 0L), 0) << "before INIT";
    ASSERT_EQ(wcb.INIT(sub), 1);
    struct Case {
        const char* name;
        QObject* control;
        int answer;
    };
    const Case cases[] = {
        {"a button gives its icon", &print, 1},
        {"a label gives its text", &picture, 1},
        {"a label's text of no image kind", &plain, 0},
        {"another control gives nothing", &other, 0},
        {"no control", nullptr, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wcb.ADDBUTTONFEQ(c.control, 2L), c.answer) << c.name;
    EXPECT_EQ(wcb.BUTTONCNT, 2);
    // The .ico image gives IMAGETYPE 1 and the .bmp image IMAGETYPE 0.
    EXPECT_EQ(wcb.BUTTONS[0].IMAGETYPE, 1);
    EXPECT_EQ(wcb.BUTTONS[1].IMAGETYPE, 0);
    EXPECT_EQ(wcb.BUTTONS[1].RIGHTBORDER, 2);
    // By control number, through the window's buttons.
    EXPECT_EQ(wcb.ADDBUTTONFEQ(12L, 0L), 1);
    EXPECT_EQ(wcb.ADDBUTTONFEQ(13L, 0L), 0);
    EXPECT_EQ(wcb.BUTTONCNT, 3);
}

// Without images of the window's own the program's resources have them; the buttons are added
// once, when the window opens; the images stand centred at their size; the program's resource
// types can be listed.
TEST(CaptionButtons, ProgramImagesOpeningOnceCentringAndResourceTypes)
{
    // Counts its ADDBUTTONS runs; no icon lookup is set, so Save.ico must come from the program's
    // resources.
    struct Counting : Merivox_WCB_Class {
        int added = 0;
        void ADDBUTTONS() override
        {
            ++added;
            ADDBUTTON(QStringLiteral("Save.ico"), 0);
        }
    };
    QMdiArea area;
    area.resize(500, 400);
    auto* sub = area.addSubWindow(new QWidget);
    sub->setWindowTitle(QStringLiteral("Dokument"));
    sub->resize(300, 200);
    // The traces outlive the buttons: their end is traced too.
    QStringList traces;
    Counting wcb;
    QObject::connect(&wcb, &Merivox_WCB_Class::trace, [&](const QString& line) { traces << line; });
    ASSERT_EQ(wcb.INIT(sub), 1);
    // A name missing from the program's resources is refused as well.
    EXPECT_EQ(wcb.ADDBUTTON(QStringLiteral("Nowhere.ico"), 0), 0);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    // ADDBUTTONS runs only after the showing has finished, so the test waits for it instead of
    // checking at once.
    WAIT_EQ(wcb.added, 1); // once the window's showing is over
    ASSERT_EQ(wcb.BUTTONCNT, 1) << "Save.ico comes from the program";
    EXPECT_FALSE(wcb.BUTTONS[0].HIMAGE.isNull());
    // Hiding and showing again must not run ADDBUTTONS a second time.
    sub->hide();
    sub->show();
    QCoreApplication::processEvents(); // where an add would come
    EXPECT_EQ(wcb.added, 1) << "showing the window again adds nothing";
    EXPECT_EQ(wcb.BUTTONCNT, 1);

    // As high as the title bar's own buttons leave: the button's size less 4.
    EXPECT_EQ(wcb.buttonRect(1, 200, 4, 18).height(), 14);
    EXPECT_EQ(wcb.buttonRect(1, 200, 4, 18).width(), 16);

    // An image narrower than the button stands centred at its own size; a wider one fills it
    // with its middle.
    QPixmap quarters(16, 16);
    quarters.fill(Qt::red);
    {
        QPainter p(&quarters);
        p.fillRect(0, 0, 8, 16, Qt::blue);
    }
    wcb.BUTTONS[0].HIMAGE = QIcon(quarters);
    const QRect r = wcb.buttonRect(1);
    // The button less 2 pixels at the top and left and 3 at the bottom and right is the area the
    // image is expected in.
    const QRect inner = r.adjusted(2, 2, -3, -3);
    for (int width : {4, 40}) {
        // WIDTH and HEIGHT are the sizes the image is painted at; 4 is narrower than the inner
        // area, 40 wider.
        wcb.BUTTONS[0].WIDTH = wcb.BUTTONS[0].HEIGHT = width;
        const QImage shot = sub->grab().toImage();
        if (width < inner.width()) {
            // For width 4, the image starts half of the spare width in: its first column is blue,
            // its fourth red, and the pixel before it is not blue.
            const int left = inner.left() + (inner.width() - width) / 2;
            const int top = inner.top() + (inner.height() - width) / 2;
            EXPECT_EQ(shot.pixelColor(left, top), QColor(Qt::blue)) << width;
            EXPECT_EQ(shot.pixelColor(left + width - 1, top), QColor(Qt::red)) << width;
            EXPECT_NE(shot.pixelColor(left - 1, top), QColor(Qt::blue)) << width;
        } else {
            // The middle of the image: blue left of its centre line, red right of it.
            EXPECT_EQ(shot.pixelColor(inner.left(), inner.top()), QColor(Qt::blue)) << width;
            EXPECT_EQ(shot.pixelColor(inner.right(), inner.bottom()), QColor(Qt::red)) << width;
        }
    }

    traces.clear();
    // Lists the program's resource types and names through trace and returns 1; each expected line
    // must appear exactly once.
    EXPECT_EQ(wcb.ENUMRESOURCETYPES(), 1);
    EXPECT_TRUE(traces.filter(QStringLiteral("] SBRWCB : EnumResType : Type=0000000E RT_GROUP_ICON")).size() == 1)
        << traces.join('\n').toStdString();
    EXPECT_TRUE(traces.filter(QStringLiteral("] SBRWCB : EnumResName :      Name=SAVE_ICO")).size() == 1);
}

// An outside handler given with ADDITEM adds the buttons at the window's opening in place of
// ADDBUTTONS, even one a descendant overrides.
TEST(CaptionButtons, AnOutsideHandlerReplacesAnOverriddenAddButtons)
{
    // An outside handler reached through the WINDOWCAPTIONBUTTONS interface; it adds its buttons
    // through the pointer it is given.
    struct Handler : WINDOWCAPTIONBUTTONS {
        Merivox_WCB_Class* wcb = nullptr;
        int added = 0;
        void ADDBUTTONS() override
        {
            ++added;
            wcb->ADDBUTTON(QStringLiteral("Save.ico"), 0);
        }
        void BUTTONCLICKEDON(long) override {}
    };
    struct Own : Merivox_WCB_Class {
        int added = 0;
        void ADDBUTTONS() override { ++added; }
    };
    QMdiArea area;
    area.resize(500, 400);
    auto* sub = area.addSubWindow(new QWidget);
    sub->setWindowTitle(QStringLiteral("Dokument"));
    Own wcb;
    Handler handler;
    handler.wcb = &wcb;
    // ADDITEM takes the place of INIT here and registers the outside handler for the window's
    // opening.
    wcb.ADDITEM(sub, &handler);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    WAIT_EQ(handler.added, 1);
    // The override in Own never ran.
    EXPECT_EQ(wcb.added, 0);
    EXPECT_EQ(wcb.BUTTONCNT, 1);
    wcb.KILL();
}

// ADDBUTTONS, run as the window opens, may delete the buttons' object or close its MDI child
// (with the window's own handler or an outside one): nothing of what went is touched, and the
// area goes on with its other windows.
TEST(CaptionButtons, AddButtonsMayDeleteItsObjectOrItsWindow)
{
    // All four pairings of who runs ADDBUTTONS (own or outside) and what is deleted (object or
    // window).
    for (const bool outside : {false, true})
        for (const bool window : {false, true}) {
            SCOPED_TRACE(testing::Message() << (outside ? "an outside handler" : "its own") << " deleting "
                                            << (window ? "its window" : "its object"));
            std::function<void()> end;
            struct Own : Merivox_WCB_Class {
                std::function<void()>* end = nullptr;
                // std::exchange empties end before calling it, so the deletion runs once, and a
                // second ADDBUTTONS would call an empty function and throw std::bad_function_call.
                void ADDBUTTONS() override { std::exchange(*end, nullptr)(); }
            };
            struct Handler : WINDOWCAPTIONBUTTONS {
                std::function<void()>* end = nullptr;
                void ADDBUTTONS() override { std::exchange(*end, nullptr)(); }
                void BUTTONCLICKEDON(long) override {}
            } handler;
            handler.end = &end;
            QMdiArea area;
            area.resize(500, 400);
            // QPointer turns null when its object is deleted, so the test can see which one went.
            QPointer<QMdiSubWindow> sub = area.addSubWindow(new QWidget);
            sub->setWindowTitle(QStringLiteral("Dokument"));
            QPointer<Own> wcb = new Own;
            wcb->end = &end;
            bool ran = false;
            end = [&] {
                ran = true;
                window ? delete sub.data() : delete wcb.data();
            };
            if (outside)
                wcb->ADDITEM(sub, &handler);
            else
                ASSERT_EQ(wcb->INIT(sub), 1);
            area.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
            WAIT_TRUE(ran);
            // Runs pending deleteLater requests so that any deferred deletion is finished before
            // the checks.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // Exactly one of the two is gone: the one that was deleted.
            EXPECT_EQ(bool(sub), !window);
            EXPECT_EQ(bool(wcb), window);
            // The area must still work with other windows: a new sub-window has to become active.
            auto* other = area.addSubWindow(new QWidget);
            other->show();
            WAIT_TRUE(area.activeSubWindow() == other);
            if (sub) // its title bar paints without the buttons' object
                sub->repaint();
            // If the object is already gone, data() is null and delete does nothing.
            delete wcb.data();
        }
}
