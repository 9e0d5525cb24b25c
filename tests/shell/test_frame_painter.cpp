// The painter of texts over the frame's empty client area.
#include <gtest/gtest.h>

#include "shell/FrameWindow.h"
#include "shell/PainterOverlay.h"
#include "shell/WindowPainterClass.h"
#include "tests/support/WaitFor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <utility>

using namespace shell;

// anchor takes a mode, the area's left, top, right and bottom, the item's width and height, an
// offset, and a fixed point. Modes 1 and 2 return the fixed point. Modes 3–5 put the item at the
// left edge, 6–8 centre it and 9–11 put it at the right. Within each group of three the item goes
// top, middle, bottom. Modes 0 and 12 give the origin.
TEST(PainterAnchor, ModesPlaceTheItemAgainstHalfTheFarEdges)
{
    // Area 6,6 .. 795,595 (800 x 600, margin 5, highlight offset 1); item 100 x 21.
    struct Case {
        int mode, x, y;
    };
    // Mode 11 gives x = 795 - 100 = 695 and y = 595 - 21 = 574. Mode 7 gives x = 397.5 - 50 =
    // 347.5, rounded to 348, and y = 297.5 - 10.5 = 287.
    const Case cases[] = {
        {1, 40, 50},   {2, 40, 50},   {3, 6, 6},     {4, 6, 287},   {5, 6, 574},  {6, 348, 6},
        {7, 348, 287}, {8, 348, 574}, {9, 695, 6},   {10, 695, 287}, {11, 695, 574}, {0, 0, 0}, {12, 0, 0},
    };
    for (const Case& c : cases) {
        // The offset moves every placed item by (3, -2). Modes 0 and 12 are the exception and stay
        // at the origin.
        const QPoint expectedOffset = c.mode == 0 || c.mode == 12 ? QPoint() : QPoint(3, -2);
        EXPECT_EQ(anchor(c.mode, 6, 6, 795, 595, 100, 21, 0, 0, 40, 50), QPoint(c.x, c.y)) << c.mode;
        EXPECT_EQ(anchor(c.mode, 6, 6, 795, 595, 100, 21, 3, -2, 40, 50), QPoint(c.x, c.y) + expectedOffset)
            << c.mode;
    }
    // Halves round half away from zero: 795/2 - 99/2 = 348 exactly, 595/2 - 20/2 = 287.5 -> 288.
    EXPECT_EQ(anchor(7, 6, 6, 795, 595, 99, 20, 0, 0, 0, 0), QPoint(348, 288));
    // Centring ignores the left edge: the same R gives the same x whatever L is.
    EXPECT_EQ(anchor(7, 200, 6, 795, 595, 100, 21, 0, 0, 0, 0).x(), 348);
}

// Labels are compared without regard to case. A second text whose label differs only in case
// replaces the first one's text, but the first label's spelling is kept.
TEST(PainterTexts, ALabelInAnyCaseReplacesItsItem)
{
    WindowPainterClass p;
    PainterText a;
    a.label = QStringLiteral("NASLOV");
    a.text = QStringLiteral("prvi");
    p.addText(a);
    a.label = QStringLiteral("naslov");
    a.text = QStringLiteral("drugi");
    p.addText(a);
    ASSERT_EQ(p.textCount(), 1u);
    EXPECT_EQ(p.text(QStringLiteral("Naslov"))->text, QStringLiteral("drugi"));
    EXPECT_EQ(p.text(QStringLiteral("Naslov"))->label, QStringLiteral("NASLOV"));
    // Croatian letters fold as well, for texts and pictures alike.
    a.label = QStringLiteral("čćžšđ");
    p.addText(a);
    a.label = QStringLiteral("ČĆŽŠĐ");
    p.addText(a);
    // Both Croatian spellings fold to one entry, so the count goes from one to two.
    EXPECT_EQ(p.textCount(), 2u);
    PainterPicture picture;
    picture.label = QStringLiteral("žuta");
    p.addPicture(picture);
    EXPECT_NE(p.picture(QStringLiteral("ŽUTA")), nullptr);
}

namespace {
// An identity translator, so the waiting text keeps its untranslated source.
PainterText waitingText()
{
    return shell::waitingText([](const QString& s) { return s; });
}
} // namespace

// Margins of 5 and the one-pixel highlight leave the area 6,6 .. 795,595 inside the 800 x 600
// client. That is why the expected place is mode 7 on those bounds.
TEST(PainterTexts, TheWaitingTextIsCentredOnHalfTheReducedAreaAndDrawnInside)
{
    WindowPainterClass p;
    p.setTextMargins(5, 5, 5, 5);
    p.addText(waitingText());
    const QRect client(0, 0, 800, 600);
    const QRect r = p.textRect(*p.text(QStringLiteral("naslov")), client, 96);
    EXPECT_EQ(r.left(), anchor(7, 6, 6, 795, 595, r.width(), r.height(), 0, 0, 0, 0).x());
    EXPECT_EQ(r.top(), anchor(7, 6, 6, 795, 595, r.width(), r.height(), 0, 0, 0, 0).y());
    // At 96 dpi the waiting text uses a 16-pixel font of medium weight.
    EXPECT_EQ(p.fontFor(*p.text(QStringLiteral("naslov")), 96).pixelSize(), 16);
    EXPECT_EQ(p.fontFor(*p.text(QStringLiteral("naslov")), 96).weight(), QFont::Medium);

    QImage image(800, 600, QImage::Format_RGB32);
    const QColor background(Qt::darkGray);
    image.fill(background);
    QPainter painter(&image);
    p.drawAll(painter, client, 96);
    painter.end();
    const QRect allowed = r.adjusted(-1, -1, 0, 0); // the highlight is drawn one pixel up and left
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != background) {
                ++inked;
                EXPECT_TRUE(allowed.contains(x, y)) << x << "," << y;
                if (!allowed.contains(x, y))
                    return;
            }
    // More than 50 inked pixels shows that something was drawn at all.
    EXPECT_GT(inked, 50);
    // 5329233 is 0x515151, so every channel comes out as 81 whatever the byte order.
    EXPECT_EQ(colourFromRgbValue(5329233), QColor(81, 81, 81));
}

// press records where a button went down. release returns the event ids of the areas holding both
// points. The area is bound to the text by label, regardless of case.
TEST(PainterClicks, OnlyAPressAndReleaseInsideTheSameAreaPostsItsEvent)
{
    WindowPainterClass p;
    p.addText(waitingText());
    p.addClickArea(QStringLiteral("NASLOV"), 4711);
    const QRect r = p.textRect(*p.text(QStringLiteral("naslov")), QRect(0, 0, 800, 600), 96);
    const QPoint inside = r.center();
    const QPoint outside(2, 2);
    // r.left() + r.width() is one past QRect::right(), so the hit test takes in one pixel beyond
    // the box.
    const QPoint farEdge(r.left() + r.width(), r.top() + r.height()); // the far edges count

    p.press(outside);
    // Down outside and up inside posts nothing.
    EXPECT_TRUE(p.release(inside).empty());
    p.press(inside);
    EXPECT_EQ(p.release(farEdge), std::vector<int>{4711});
    EXPECT_TRUE(p.release(inside).empty()); // one event per press
    // A press that ends outside leaves no flag for the next click, which goes down outside.
    p.press(inside);
    EXPECT_TRUE(p.release(outside).empty());
    p.press(outside);
    EXPECT_TRUE(p.release(inside).empty());
    // Another button let go elsewhere does not end the click still held over the area.
    p.press(inside);
    p.press(outside, true);
    // The second press carries true. Neither that press nor its release outside ends the press
    // still held inside.
    EXPECT_TRUE(p.release(outside).empty());
    EXPECT_EQ(p.release(inside), std::vector<int>{4711});
}

namespace {
// Records only painter events, keeping each one's id and key code. Every other event goes on to
// QObject.
struct EventSink : QObject {
    std::vector<int> ids;
    std::vector<std::pair<int, int>> clicks; // event id, key code
    bool event(QEvent* e) override
    {
        if (e->type() != PainterEvent::type())
            return QObject::event(e);
        const auto* click = static_cast<PainterEvent*>(e);
        ids.push_back(click->id());
        clicks.emplace_back(click->id(), click->keyCode());
        // Returning true marks the event as handled.
        return true;
    }
};
} // namespace

TEST(PainterClicks, TheOverlayPostsClicksToItsTargetAndLetsTheMousePassWithoutAreas)
{
    WindowPainterClass p;
    p.addText(waitingText());
    EventSink sink;
    PainterOverlay overlay(p, &sink);
    overlay.resize(800, 600);
    // With no click area the overlay lets the mouse through to what lies beneath it.
    EXPECT_TRUE(overlay.testAttribute(Qt::WA_TransparentForMouseEvents));
    p.addClickArea(QStringLiteral("naslov"), 12);
    overlay.updateMouseHandling();
    // After an area is added and updateMouseHandling has run, the overlay takes mouse events
    // itself.
    EXPECT_FALSE(overlay.testAttribute(Qt::WA_TransparentForMouseEvents));
    const QRect r = p.textRect(*p.text(QStringLiteral("naslov")), overlay.rect(), overlay.logicalDpiY());
    QTest::mouseClick(&overlay, Qt::LeftButton, {}, r.center());
    // The click is posted, so the sink sees it only once events are processed.
    EXPECT_TRUE(sink.ids.empty()); // posted, not sent
    QCoreApplication::processEvents();
    EXPECT_EQ(sink.ids, std::vector<int>{12});
}

namespace {
// Renders what an overlay paints: the real paint path of the window.
QImage painted(PainterOverlay& overlay)
{
    // Converting to RGB32 makes two grabs comparable with ==.
    return overlay.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

PainterText plainText(const QString& label, const QString& text)
{
    // Starts from the waiting text, so font, colour and placement match; only the label and text
    // change.
    PainterText t = waitingText();
    t.label = label;
    t.text = text;
    return t;
}
} // namespace

TEST(PainterTexts, AVariableTextShowsTheVariablesValueEachTimeItIsDrawn)
{
    QString value = QStringLiteral("Čaša");
    WindowPainterClass p;
    PainterText item = plainText(QStringLiteral("stanje"), QStringLiteral("nepromjenjivo"));
    // With textToShowVar set, field is called at each draw, and its result is drawn in place of
    // text.
    item.textToShowVar = true;
    item.field = [&value] { return value; };
    p.addText(item);
    p.addClickArea(QStringLiteral("stanje"), 5);
    EventSink sink;
    PainterOverlay overlay(p, &sink);
    overlay.resize(400, 200);
    overlay.updateMouseHandling();

    // The same text as a fixed text, drawn alone: what the variable text must look like.
    auto asFixed = [&overlay](const QString& text) {
        WindowPainterClass fixed;
        fixed.addText(plainText(QStringLiteral("stanje"), text));
        PainterOverlay reference(fixed, nullptr);
        reference.resize(overlay.size());
        return painted(reference);
    };
    const QImage first = painted(overlay);
    EXPECT_EQ(first, asFixed(QStringLiteral("Čaša")));
    EXPECT_NE(first, asFixed(QStringLiteral("nepromjenjivo")));

    value = QStringLiteral("Žuta ćelija, đak i džep   "); // trailing blanks are not drawn
    const QImage second = painted(overlay);
    EXPECT_NE(second, first);
    EXPECT_EQ(second, asFixed(QStringLiteral("Žuta ćelija, đak i džep")));

    // The clickable area follows the text drawn: its far end is only inside the longer text.
    const QRect now = p.textRect(*p.text(QStringLiteral("STANJE")), overlay.rect(), overlay.logicalDpiY());
    value = QStringLiteral("Čaša");
    const QRect before = p.textRect(*p.text(QStringLiteral("STANJE")), overlay.rect(), overlay.logicalDpiY());
    // The long text's box reaches at least 5 pixels further, so farEnd, 2 pixels inside it, falls
    // outside the short text's box.
    ASSERT_LT(before.right() + 5, now.right());
    const QPoint farEnd(now.right() - 2, now.center().y());
    // Each click follows a paint with the current value. The one over the short text misses and
    // the one over the long text hits, so exactly one event with id 5 arrives.
    painted(overlay);
    QTest::mouseClick(&overlay, Qt::LeftButton, {}, farEnd);
    value = QStringLiteral("Žuta ćelija, đak i džep");
    painted(overlay);
    QTest::mouseClick(&overlay, Qt::LeftButton, {}, farEnd);
    WAIT_EQ(sink.ids, std::vector<int>{5});

    // Without the flag the fixed text is drawn, whatever variable came with it.
    item.textToShowVar = false;
    // Adding the item again under the same label replaces it.
    p.addText(item);
    EXPECT_EQ(painted(overlay), asFixed(QStringLiteral("nepromjenjivo")));
}

namespace {
// A picture file of one colour.
QString writePicture(const QString& path, const QSize& size, const QColor& colour)
{
    // The file's format follows the extension. A failed save is reported, but the path is still
    // returned.
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    EXPECT_TRUE(image.save(path));
    return path;
}

int pixelsUnlike(const QImage& image, const QColor& background)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y) != background;
    return count;
}
} // namespace

TEST(PainterPictures, APictureIsCombinedWithTheAreaAsItsPaintModeSays)
{
    QTemporaryDir dir;
    const QString red = writePicture(dir.filePath(QStringLiteral("crveno.png")), {20, 10}, Qt::red);
    struct Case {
        long mode;
        QColor drawn; // over a grey of 128
    };
    // The expected colours are bitwise operations, channel by channel, of red (255,0,0) over grey
    // 128. AND gives (128,0,0), OR gives (255,128,128) and XOR gives (127,128,128). The inverse of
    // red is (0,255,255), and the inverted grey is 255 - 128 = 127.
    const Case cases[] = {
        {paintmode::SrcCopy, QColor(255, 0, 0)},      {paintmode::SrcAnd, QColor(128, 0, 0)},
        {paintmode::SrcPaint, QColor(255, 128, 128)}, {paintmode::SrcInvert, QColor(127, 128, 128)},
        {paintmode::NotSrcCopy, QColor(0, 255, 255)}, {paintmode::DstInvert, QColor(127, 127, 127)},
        {paintmode::Blackness, QColor(0, 0, 0)},      {paintmode::Whiteness, QColor(255, 255, 255)},
        {0x00123456, QColor(255, 0, 0)}, // an operation without a meaning here draws a copy
    };
    const QColor grey(128, 128, 128);
    for (const Case& c : cases) {
        WindowPainterClass p;
        // These margins put the picture's corner at x 4, y 3, as at expects below.
        p.setPictureMargins(3, 4, 0, 0);
        PainterPicture picture;
        picture.label = QStringLiteral("slika");
        picture.fileName = red;
        picture.paintMode = c.mode;
        ASSERT_TRUE(p.addPicture(picture));
        QImage image(60, 40, QImage::Format_RGB32);
        image.fill(grey);
        QPainter painter(&image);
        p.drawPicture(painter, QStringLiteral("SLIKA"), image.rect());
        painter.end();
        const QRect at(4, 3, 20, 10);
        EXPECT_EQ(image.pixelColor(at.topLeft()), c.drawn) << std::hex << c.mode;
        EXPECT_EQ(image.pixelColor(at.bottomRight()), c.drawn) << std::hex << c.mode;
        // 200 is 20 x 10: only the picture's own pixels change, in every mode.
        EXPECT_EQ(pixelsUnlike(image, grey), 200) << std::hex << c.mode;
    }
}

TEST(PainterPictures, APictureIsFoundByItsPathInImagesOrAmongTheDrawingsAndAMissingOneDrawsNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Images")));
    const QString full = writePicture(dir.filePath(QStringLiteral("puni.png")), {20, 10}, Qt::blue);
    writePicture(dir.filePath(QStringLiteral("Images/logo.png")), {16, 12}, Qt::green);
    QFile broken(dir.filePath(QStringLiteral("Images/pokvaren.png")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("nije slika");
    broken.close();
    struct Case {
        QString file;
        int width, height; // asked for
        bool loads;
        QSize drawn;
    };
    // A picture is found by its full path, by name in the Images folder, or among the program's
    // own drawings. With a height of 0, the width 24 asked for gives 24 x 24 for the square
    // drawing. A missing, unreadable or empty name does not load.
    const Case cases[] = {
        {full, 0, 0, true, {20, 10}},
        {full, 40, 30, true, {40, 30}}, // drawn at the size asked for
        {QStringLiteral("logo.png"), 0, 0, true, {16, 12}},
        {QStringLiteral("~hand_paper"), 0, 0, true, {32, 32}},
        {QStringLiteral("hand_paper.ico"), 24, 0, true, {24, 24}},
        {QStringLiteral("nema.png"), 0, 0, false, {}},
        {QStringLiteral("nema.png"), 40, 30, false, {}}, // a place, but nothing there to click
        {QStringLiteral("pokvaren.png"), 0, 0, false, {}},
        {dir.filePath(QStringLiteral("nema/nigdje.bmp")), 0, 0, false, {}},
        {QString(), 0, 0, false, {}},
    };
    for (const Case& c : cases) {
        WindowPainterClass p;
        // Margins of 10 on the far sides and alignment 11 put the picture's far corner at 190,90
        // in the 200 x 100 overlay.
        p.setPictureMargins(0, 0, 10, 10);
        PainterPicture picture;
        picture.label = QStringLiteral("slika");
        picture.fileName = c.file;
        picture.width = c.width;
        picture.height = c.height;
        picture.align = 11; // at the far corner, within the margins
        EXPECT_EQ(p.addPicture(picture, dir.path()), c.loads) << c.file.toStdString();
        p.addClickArea(QStringLiteral("slika"), 9);
        EventSink sink;
        PainterOverlay overlay(p, &sink);
        overlay.resize(200, 100);
        overlay.updateMouseHandling();
        const QImage image = painted(overlay);
        // The palette's Dark colour is what the overlay shows where nothing is drawn.
        const QColor background = QColor(overlay.palette().color(QPalette::Dark).rgb());
        if (!c.loads) {
            EXPECT_EQ(pixelsUnlike(image, background), 0) << c.file.toStdString();
            // 185,85 lies inside the box a 40 x 30 picture would fill. A picture that did not load
            // takes no click there.
            QTest::mouseClick(&overlay, Qt::LeftButton, {}, QPoint(185, 85));
            QCoreApplication::processEvents();
            EXPECT_TRUE(sink.ids.empty()) << c.file.toStdString();
            continue;
        }
        const QRect at(QPoint(190 - c.drawn.width(), 90 - c.drawn.height()), c.drawn);
        EXPECT_EQ(p.picture(QStringLiteral("SLIKA"))->width, c.drawn.width()) << c.file.toStdString();
        int inked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) != background) {
                    ++inked;
                    ASSERT_TRUE(at.contains(x, y)) << c.file.toStdString() << " " << x << "," << y;
                }
        // At least an eighth of the box must be inked, so the picture is drawn and not just given
        // a place.
        EXPECT_GT(inked, c.drawn.width() * c.drawn.height() / 8) << c.file.toStdString();
        QTest::mouseClick(&overlay, Qt::LeftButton, {}, at.center());
        WAIT_EQ(sink.ids, std::vector<int>{9});
    }
}

TEST(PainterPictures, PicturesAreDrawnBeneathTheTexts)
{
    QTemporaryDir dir;
    WindowPainterClass p;
    p.addText(plainText(QStringLiteral("naslov"), QStringLiteral("Velmora")));
    PainterPicture picture;
    picture.label = QStringLiteral("pozadina");
    // A white picture that covers the whole 400 x 200 overlay.
    picture.fileName = writePicture(dir.filePath(QStringLiteral("bijelo.png")), {400, 200}, Qt::white);
    ASSERT_TRUE(p.addPicture(picture));
    PainterOverlay overlay(p, nullptr);
    overlay.resize(400, 200);
    const QImage image = painted(overlay);
    const QRect text = p.textRect(*p.text(QStringLiteral("naslov")), overlay.rect(), overlay.logicalDpiY());
    // Every pixel that is not white lies within the text box grown by one pixel, so the text shows
    // on top. If the picture were drawn over it, only white would remain and the next check would
    // fail.
    EXPECT_EQ(pixelsUnlike(image, Qt::white), pixelsUnlike(image.copy(text.adjusted(-1, -1, 1, 1)), Qt::white));
    EXPECT_GT(pixelsUnlike(image, Qt::white), 50);
}

namespace {
// Mouse buttons through the window, as the window system hands them to the overlay.
struct ClickStep {
    bool press;
    Qt::MouseButton button;
    bool inArea;
};
} // namespace

TEST(PainterClicks, AButtonReleasedOverTheAreaItWentDownInPostsWithThatButtonAsKeyCode)
{
    using Steps = std::vector<ClickStep>;
    using Clicks = std::vector<std::pair<int, int>>;
    constexpr auto L = Qt::LeftButton;
    constexpr auto R = Qt::RightButton;
    constexpr auto M = Qt::MiddleButton;
    struct Case {
        const char* name;
        Steps steps;
        Clicks posted;
    };
    // Only the left and right buttons post, each with its own key code, and the middle button
    // posts nothing. A press outside the area spoils the release that follows. With both buttons
    // held over the area, the right release comes first and posts, and the left release after it
    // posts nothing.
    const Case cases[] = {
        {"left", {{true, L, true}, {false, L, true}}, {{3, PainterEvent::MouseLeft}}},
        {"right", {{true, R, true}, {false, R, true}}, {{3, PainterEvent::MouseRight}}},
        {"middle", {{true, M, true}, {false, M, true}}, {}},
        {"middle over the area, left from outside",
         {{true, L, false}, {true, M, true}, {false, L, true}, {false, M, true}},
         {}},
        {"down outside", {{true, L, false}, {false, L, true}}, {}},
        {"dragged off, then down outside",
         {{true, L, true}, {false, L, false}, {true, L, false}, {false, L, true}},
         {}},
        {"the other button let go outside",
         {{true, L, true}, {true, R, false}, {false, R, false}, {false, L, true}},
         {{3, PainterEvent::MouseLeft}}},
        {"both over the area", {{true, L, true}, {true, R, true}, {false, R, true}, {false, L, true}},
         {{3, PainterEvent::MouseRight}}},
    };
    for (const Case& c : cases) {
        WindowPainterClass p;
        p.addText(waitingText());
        p.addClickArea(QStringLiteral("naslov"), 3);
        EventSink sink;
        PainterOverlay overlay(p, &sink);
        overlay.resize(400, 200);
        overlay.updateMouseHandling();
        overlay.show();
        // The steps go through the QWindow, on the window system's path, so the window must be
        // exposed first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&overlay));
        const QRect r = p.textRect(*p.text(QStringLiteral("naslov")), overlay.rect(), overlay.logicalDpiY());
        ASSERT_TRUE(overlay.rect().contains(r));
        QWindow* window = overlay.windowHandle();
        for (const ClickStep& s : c.steps) {
            // 2,2 lies outside the text box.
            const QPoint at = s.inArea ? r.center() : QPoint(2, 2);
            if (s.press)
                QTest::mousePress(window, s.button, {}, at);
            else
                QTest::mouseRelease(window, s.button, {}, at);
        }
        // A marker posted after the steps: once it arrives, every click posted before it has.
        QCoreApplication::postEvent(&sink, new PainterEvent(-1, 0));
        WAIT_TRUE(!sink.clicks.empty() && sink.clicks.back().first == -1);
        // The marker is removed before the clicks are compared.
        sink.clicks.pop_back();
        EXPECT_EQ(sink.clicks, c.posted) << "case: " << c.name;
    }
}

TEST(PainterCursor, OverAnAreaTheCursorChangesAndTheMouseIsHeldUntilItLeaves)
{
    struct Case {
        QString cursorName;
        bool changes;
        Qt::CursorShape shape;
    };
    // "Ruka" gives the pointing hand, and "hand_paper" gives the program's drawing as a bitmap
    // cursor. An empty name keeps the arrow and never takes the mouse.
    const Case cases[] = {
        {QStringLiteral("Ruka"), true, Qt::PointingHandCursor},
        {QStringLiteral("hand_paper"), true, Qt::BitmapCursor}, // a drawing of the program
        {QString(), false, Qt::ArrowCursor},                    // no name: no cursor, no capture
    };
    for (const Case& c : cases) {
        QWidget window;
        window.resize(600, 200);
        WindowPainterClass p;
        p.addText(waitingText());
        p.addClickArea(QStringLiteral("naslov"), 3);
        p.setCursorName(c.cursorName);
        PainterOverlay overlay(p, nullptr, &window);
        overlay.setGeometry(0, 0, 400, 200);
        overlay.updateMouseHandling();
        // A tracking widget beside the overlay receives the mouse once it leaves, and the
        // overlay's grab must end then.
        QWidget beside(&window);
        beside.setGeometry(400, 0, 200, 200);
        beside.setMouseTracking(true);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const QRect r = p.textRect(*p.text(QStringLiteral("naslov")), overlay.rect(), overlay.logicalDpiY());
        QWindow* handle = window.windowHandle();
        const std::string name = c.cursorName.toStdString();

        // The test starts outside the area, with the arrow and no grab.
        QTest::mouseMove(handle, QPoint(5, 5));
        EXPECT_EQ(overlay.cursor().shape(), Qt::ArrowCursor) << name;
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr) << name;

        QTest::mouseMove(handle, r.center());
        // The grab comes through events, so the test waits for it.
        if (c.changes)
            WAIT_EQ(QWidget::mouseGrabber(), &overlay);
        EXPECT_EQ(overlay.cursor().shape(), c.shape) << name;
        EXPECT_EQ(QWidget::mouseGrabber(), c.changes ? &overlay : nullptr) << name;

        // Straight out of the area onto the window beside it: the overlay still hears of it.
        QTest::mouseMove(handle, QPoint(500, 100));
        WAIT_EQ(QWidget::mouseGrabber(), nullptr);
        EXPECT_EQ(overlay.cursor().shape(), Qt::ArrowCursor) << name;

        // Hidden while the mouse is held (the organiser window covers it): the mouse is free.
        QTest::mouseMove(handle, r.center());
        if (c.changes) {
            WAIT_EQ(QWidget::mouseGrabber(), &overlay);
            overlay.hide();
            // Hiding ends the grab at once, without waiting for the event loop.
            EXPECT_EQ(QWidget::mouseGrabber(), nullptr) << name;
            overlay.show();
            // Moving out and back in takes the mouse again once the overlay is shown.
            QTest::mouseMove(handle, QPoint(5, 5));
            QTest::mouseMove(handle, r.center());
            WAIT_EQ(QWidget::mouseGrabber(), &overlay);
        }
    }
    // After every row no grab remains, even though each row's widgets were destroyed with the
    // mouse last over the window beside the overlay.
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}
