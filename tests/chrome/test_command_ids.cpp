// Command ids, the system report and the drawing helpers: the id counter under threads, the
// release-name table, greyed icons, colour arithmetic and icon resources by module.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QRegularExpression>
#include <QStyle>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWidget>
#include <set>
#include <thread>

#include "chrome/ChromeGlobals.h"
#include "chrome/CommandIds.h"
#include "chrome/GdiClass.h"
#include "chrome/Menus.h"
#include "chrome/Toolbar.h"
#include "chrome/VorovevevPaint.h"
#include "tests/support/TestSupport.h"

// Resetting the counter with INIT(16000) makes the next GETNEXTID return 16001, so each id is one
// past the last one handed out.
TEST(CommandIds, CountFromTheStartAndStayDistinctAcrossThreads)
{
    CFCCOMMANDCNT counter;
    counter.INIT(16000);
    // The first three calls give 16001, 16002 and 16003: the counter is raised before its value is
    // returned, and the start value itself is never handed out.
    EXPECT_EQ(counter.GETNEXTID(), 16001);
    EXPECT_EQ(counter.GETNEXTID(), 16002);
    EXPECT_EQ(counter.GETNEXTID(), 16003);

    // INIT again sets the counter back to 16000, so the threaded run starts from the same base as
    // the serial one.
    counter.INIT(16000);
    // 8 threads times 10000 calls ask for 80000 ids in all, enough for races between increments to
    // show up as duplicates.
    constexpr int threads = 8, each = 10000;
    std::vector<std::vector<int32_t>> got(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            // Each thread writes only its own vector got[t], so the vectors need no locking; only
            // the counter is shared.
            for (int i = 0; i < each; ++i)
                got[size_t(t)].push_back(counter.GETNEXTID());
        });
    for (auto& w : workers)
        w.join();
    // Merging into a set drops any repeated id, so the set's size counts distinct ids.
    std::set<int32_t> all;
    for (const auto& g : got)
        all.insert(g.begin(), g.end());
    // 80000 distinct ids means no two calls got the same value.
    ASSERT_EQ(all.size(), size_t(threads * each));
    EXPECT_EQ(*all.begin(), 16001);
    // With 80000 distinct values running from 16001 to 96000 (16000 + 80000), the ids also leave
    // no gap.
    EXPECT_EQ(*all.rbegin(), 16000 + threads * each);
}

// osVersionText turns a platform, major and minor number into the release text; the second half
// checks the object for the running system.
TEST(CommandIds, ReleaseNamesAndTheRunningSystem)
{
    struct Case {
        int platform, major, minor;
        const char* text;
    };
    // The minor number prints as its plain decimal value (3.51, 4.10, 4.90, 4.0). A combination
    // without a name, such as platform 2 with 6.1 or platform 1 with 4.20, yields the numbers and
    // a trailing blank only.
    const Case cases[] = {
        {0, 3, 1, "3.1 Microsoft Win32s"},
        {2, 6, 0, "6.0 Microsoft Windows Vista"},
        {2, 5, 2, "5.2 Microsoft Windows Server 2003"},
        {2, 5, 1, "5.1 Microsoft Windows XP"},
        {2, 5, 0, "5.0 Microsoft Windows 2000"},
        {2, 4, 0, "4.0 Microsoft Windows NT"},
        {2, 3, 51, "3.51 Microsoft Windows NT"},
        {2, 6, 1, "6.1 "},
        {1, 4, 0, "4.0 Microsoft Windows 95"},
        {1, 4, 10, "4.10 Microsoft Windows 98"},
        {1, 4, 90, "4.90 Microsoft Windows Millennium Edition"},
        {1, 4, 20, "4.20 "},
        {7, 5, 1, "5.1 "}, // an unknown platform: the numbers and one blank
    };
    // The case's text goes into the failure message, so a failing row names itself.
    for (const Case& c : cases)
        EXPECT_EQ(CFCCOMCTRLCLASS::osVersionText(c.platform, c.major, c.minor), QString::fromUtf8(c.text)) << c.text;

    const CFCCOMCTRLCLASS comctrl;
    // On the system the tests run on, the live object reports the common-controls version "6.0"
    // and an XP-or-later system.
    EXPECT_TRUE(comctrl.ISWINDOWSXPORLATER());
    EXPECT_EQ(comctrl.GETCOMCTRLVER(), "6.0");
    // Only the shape is fixed: digits, a dot, digits and a blank, the way each row of the table
    // begins.
    EXPECT_TRUE(comctrl.GETOSVERSION().contains(QRegularExpression("^\\d+\\.\\d+ ")));
    // A null widget gives -1; a real one gives 0 and is switched to the style named "windows".
    EXPECT_EQ(comctrl.DISABLEWINDOWSTHEME(nullptr), -1);
    QWidget plain;
    EXPECT_EQ(comctrl.DISABLEWINDOWSTHEME(&plain), 0);
    EXPECT_EQ(plain.style()->name().toLower(), "windows");
    // The menu font is the application's font for QMenu.
    EXPECT_EQ(comctrl.RETRIEVESYSTEMMENUFONT(), QApplication::font("QMenu"));
}

// CREATEDISABLEDICON greys an image; LIGHTENCOLOR, RGB, GETGVALUE and CREATEVERTEX work on packed
// colour values; CONVERTICOTOBMP flattens an icon onto a fill.
TEST(GdiHelpers, GreyedIconsAndColourArithmetic)
{
    // A transparent pixel stays transparent black; an opaque one becomes its lightened grey.
    QImage icon(2, 1, QImage::Format_ARGB32);
    // Fully transparent red: the alpha of 0 must decide the output, not the colour channels.
    icon.setPixel(0, 0, qRgba(255, 0, 0, 0));
    icon.setPixel(1, 0, qRgba(100, 150, 200, 255));
    // The grey of (100,150,200) is 140, which the usual 0.299/0.587/0.114 weighting (140.75) gives
    // once it is cut to a whole number. Lightening that by 100 gives 185, the same as the 0x8C8C8C
    // row of the LIGHTENCOLOR table below.
    const QImage grey = CFCGDICLASS::CREATEDISABLEDICON(icon);
    EXPECT_EQ(grey.pixel(0, 0), qRgba(0, 0, 0, 0));
    EXPECT_EQ(grey.pixel(1, 0), qRgba(185, 185, 185, 255)); // grey 140, lightened by 100
    // A null image gives a null image back.
    EXPECT_TRUE(CFCGDICLASS::CREATEDISABLEDICON(QImage()).isNull());

    struct Case {
        long amount;
        pxp::COLORREF colour, result;
    };
    // The results fit moving each channel toward 255 by amount/255 of the gap. For example, 0x8C
    // is 140, and 140 + (255 − 140) × 100 / 255 ≈ 185 = 0xB9. Likewise 0 + 255 × 128 / 255 = 128 =
    // 0x80, while 0xFF stays as it is. An amount of 0 leaves a colour alone, and 255 makes it
    // white.
    const Case cases[] = {
        {100, 0x000000, 0x646464}, {0, 0x123456, 0x123456}, {255, 0x123456, 0xFFFFFF}, {100, 0x8C8C8C, 0xB9B9B9},
        {128, 0x00FF00, 0x80FF80},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CFCGDICLASS::LIGHTENCOLOR(c.amount, c.colour), c.result) << std::hex << c.colour;
    // RGB packs red into the lowest byte and blue into the third, so (1,2,3) is 0x030201;
    // GETGVALUE reads the middle byte back.
    EXPECT_EQ(CFCGDICLASS::RGB(1, 2, 3), 0x030201);
    EXPECT_EQ(CFCGDICLASS::GETGVALUE(0x030201), 2);

    // The vertex is 16 bytes: two zero 4-byte coordinates, then four 16-bit little-endian
    // channels. Each 8-bit value sits in the high byte, so 0x12 is stored as 00 12, and the last
    // channel is zero.
    const QByteArray v = CFCGDICLASS::CREATEVERTEX(pxp::rgb(0x12, 0x34, 0x56));
    ASSERT_EQ(v.size(), 16);
    EXPECT_EQ(v.toHex(), QByteArray("00000000000000000012003400560000"));

    // The 2×1 icon from above is drawn into a 4×4 image over a blue fill; everything the icon does
    // not cover, like the corner at (3,3), shows the fill.
    const QImage bmp = CFCGDICLASS::CONVERTICOTOBMP(icon, Qt::blue, 4, 4);
    EXPECT_EQ(bmp.size(), QSize(4, 4));
    EXPECT_EQ(bmp.pixelColor(0, 0), QColor(Qt::blue)); // the transparent pixel shows the fill
    // The opaque pixel keeps its colour unchanged on the fill.
    EXPECT_EQ(bmp.pixelColor(1, 0), QColor(100, 150, 200));
    EXPECT_EQ(bmp.pixelColor(3, 3), QColor(Qt::blue));
}

// resourceName maps a file name to a resource name, and LOADICONFROMDLL asks the registered
// module's loader for that name at the requested size.
TEST(GdiHelpers, IconsComeFromTheirModuleByResourceName)
{
    struct Case {
        const char* file;
        const char* resource;
    };
    // Trailing blanks are dropped ("Save.ico  "), only the part after the last dot goes ("a.b.png"
    // keeps "a.b"), and the bare name "ico" leaves only the suffix "_ICO".
    for (const Case& c : {Case{"Open.ico", "Open_ICO"}, Case{"Save.ico  ", "Save_ICO"}, Case{"a.b.png", "a.b_ICO"},
                          Case{"ico", "_ICO"}})
        EXPECT_EQ(CFCGDICLASS::resourceName(c.file), c.resource) << c.file;

    QStringList asked;
    // The loader records each request as "name WxH" and fills a green image, but answers only
    // Save_ICO; any other name gets a null image.
    const auto loader = [&](const QString& name, int w, int h) {
        asked << QStringLiteral("%1 %2x%3").arg(name).arg(w).arg(h);
        QImage image(w, h, QImage::Format_ARGB32);
        image.fill(Qt::green);
        return name == "Save_ICO" ? image : QImage();
    };
    // The loader is registered for the application's own module through the lambda the hook is
    // given.
    const testsupport::ScopedHook<IconRegistry::Loader> module(
        [](IconRegistry::Loader l) { return IconRegistry::registerModule(IconRegistry::applicationModule(), std::move(l)); },
        loader);
    const CFCGDICLASS gdi;
    // Without a size, 16×16 is asked for, as the first entry of asked shows.
    const QImage save = gdi.LOADICONFROMDLL("Save.ico");
    EXPECT_EQ(save.size(), QSize(16, 16));
    EXPECT_EQ(save.pixelColor(8, 8), QColor(Qt::green));
    // The requested 24×20 reaches the loader and comes back as the image's size.
    EXPECT_EQ(gdi.LOADICONFROMDLL("Save.ico", "velmoradll.dll", 24, 20).size(), QSize(24, 20)); // names ignore case
    // The loader answers Missing_ICO with a null image, and that null image is what the caller
    // gets.
    EXPECT_TRUE(gdi.LOADICONFROMDLL("Missing.ico").isNull());
    // A module that is not there leaves the icon to the program's own.
    EXPECT_EQ(gdi.LOADICONFROMDLL("Save.ico", "Other.dll").pixelColor(8, 8), QColor(Qt::green));
    // Four requests in call order; the last Save_ICO 16x16 is the Other.dll call, served by the
    // application's module.
    EXPECT_EQ(asked, (QStringList{"Save_ICO 16x16", "Save_ICO 24x20", "Missing_ICO 16x16", "Save_ICO 16x16"}));
}

// Every chrome class takes an icon through one lookup: the module the caller names (as it is
// registered), then the program's own icons, then a file of that name. A menu entry, a toolbar
// button, the toolbar's image pool and the self-drawn toolbar all show the same picture.
TEST(GdiHelpers, EveryChromeClassFindsAnIconTheSameWay)
{
    // module builds a loader that fills an image with the given colour and answers just one
    // resource name, so the colour in an icon's middle shows which source it came from.
    const auto module = [](const char* wanted, QColor colour) {
        return [wanted, colour](const QString& name, int w, int h) {
            QImage image(w, h, QImage::Format_ARGB32);
            image.fill(colour);
            return name == QLatin1String(wanted) ? image : QImage();
        };
    };
    const testsupport::ScopedHook<IconRegistry::Loader> foo(
        [](IconRegistry::Loader l) { return IconRegistry::registerModule(QStringLiteral("Foo"), std::move(l)); },
        module("Folder_ICO", Qt::red));
    const testsupport::ScopedHook<IconRegistry::Loader> bar(
        [](IconRegistry::Loader l) { return IconRegistry::registerModule(QStringLiteral("Bar.dll"), std::move(l)); },
        module("blue_ICO", Qt::blue));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Folder.png"));
    QImage green(16, 16, QImage::Format_ARGB32);
    green.fill(Qt::green);
    ASSERT_TRUE(green.save(file));
    // An empty module name returns the program's own folder picture, whose middle colour the
    // fallback cases expect.
    const QImage programs = IconRegistry::find({}, QStringLiteral("Folder.ico"));
    ASSERT_FALSE(programs.isNull()); // the program's own folder drawing
    const auto middle = [](const QImage& image) { return image.isNull() ? QColor() : image.pixelColor(8, 8); };
    // If the program's picture were red in the middle, the Foo case could not tell the module's
    // icon from the fallback.
    ASSERT_NE(middle(programs), QColor(Qt::red));

    struct Case {
        const char* what;
        QString name, module;
        QColor expected; // invalid: no icon
    };
    // The cases run from the module's own icon, through each fallback, to a full file path and a
    // name no source knows.
    const Case cases[] = {
        {"the module's own before the program's", "Folder.ico", "Foo", Qt::red},
        {"an icon only the module has", "blue.ico", "Bar.dll", Qt::blue},
        {"not in the module: the program's", "Folder.ico", "Bar.dll", middle(programs)},
        {"a module that is not there: the program's", "Folder.ico", "Nowhere.dll", middle(programs)},
        {"no module: the program's", "Folder.ico", "", middle(programs)},
        {"a file", file, "Foo", Qt::green},
        {"nobody's", "Nowhere.ico", "Foo", QColor()},
    };
    for (const Case& c : cases) {
        // middle gives an invalid QColor for a null image, which matches the cases that expect no
        // icon.
        EXPECT_EQ(middle(CFCGDICLASS().LOADICONFROMDLL(c.name, c.module)), c.expected) << c.what;
        EXPECT_EQ(middle(ptb::LOADICON(c.name, 16, 16, c.module)), c.expected) << c.what;

        // Each case builds a fresh counter, menu and toolbar, so the icon added below is the
        // toolbar pool's first picture, index 0.
        CFCCOMMANDCNT counter;
        counter.INIT(16000);
        CFCPOPUPMENU menu;
        menu.CREATEMENU();
        CFCMENUITEM entry;
        entry.ADDMENUITEM(menu, "Mapa", counter);
        // SETICON returns 0 when an icon was found and -1 when none was; HICON then holds the
        // image, or a null one on failure.
        EXPECT_EQ(entry.SETICON(c.name, c.module), c.expected.isValid() ? 0 : -1) << c.what;
        EXPECT_EQ(middle(entry.HICON), c.expected) << c.what;

        QWidget window;
        CFCTOOLBAR toolbar;
        toolbar.SETCOMMANDCNT(counter);
        toolbar.CREATETOOLBAR(&window);
        CFCTBRBUTTON button;
        toolbar.ADDBUTTON(button, QStringLiteral("Mapa"));
        // Adding to the pool and the button's SETICON report the same way, 0 or -1.
        EXPECT_EQ(toolbar.ADDICONTOIMAGEPOOL(c.name, c.module), c.expected.isValid() ? 0 : -1) << c.what;
        EXPECT_EQ(button.SETICON(c.name, c.module), c.expected.isValid() ? 0 : -1) << c.what;
        if (c.expected.isValid()) {
            EXPECT_EQ(button.TBBUTTON.iBitmap, 0) << c.what; // the pool's picture
            // toolOf finds the tool widget for the button's id, so the check sees the picture
            // actually shown rather than the stored one.
            const QImage shown = toolbar.toolOf(button.BUTTONID)->icon().pixmap(16, 16).toImage();
            EXPECT_EQ(middle(shown), c.expected) << c.what;
        }
    }
}
