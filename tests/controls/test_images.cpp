/*
 * Tests controls::imageIcon and prepareDrawings. A picture in the data folder's Images subfolder
 * wins over the built-in SVG drawing, and an unknown or empty name gives a null icon. Drawings
 * prepared ahead on another thread must equal a direct render. Every quoted ".ico" name in the
 * program's sources must resolve to some picture.
 */
#include <gtest/gtest.h>

#include "controls/Images.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <set>
#include <thread>

namespace {
// Samples pixel (8, 8) of a 16×16 pixmap, the middle of the icon.
QColor centre(const QIcon& icon) { return icon.pixmap(16, 16).toImage().pixelColor(8, 8); }
} // namespace

TEST(Images, TheDataFolderWinsOverTheDrawingAndAnUnknownNameHasNone)
{
    testsupport::TempFolder data;
    ASSERT_TRUE(QDir().mkpath(data.file(QStringLiteral("Images"))));
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    // A plain red icon is saved into the data folder so its centre colour tells it apart from the
    // drawing.
    ASSERT_TRUE(red.save(data.file(QStringLiteral("Images/printer.ico")), "ICO"));

    EXPECT_EQ(centre(controls::imageIcon(data.path(), QStringLiteral("printer.ico"))), QColor(Qt::red));
    // An empty data path leaves only the built-in drawing.
    const QIcon drawn = controls::imageIcon(QString(), QStringLiteral("printer.ico"));
    ASSERT_FALSE(drawn.pixmap(16, 16).isNull());
    EXPECT_NE(centre(drawn), QColor(Qt::red));
    // A data folder without the file: the drawing.
    EXPECT_EQ(controls::imageIcon(data.path(), QStringLiteral("c.ico")).pixmap(16, 16).toImage(),
              controls::imageIcon(QString(), QStringLiteral("c.ico")).pixmap(16, 16).toImage());
    for (const char* none : {"nothing.ico", ""})
        EXPECT_TRUE(controls::imageIcon(data.path(), QString::fromLatin1(none)).isNull()) << none;
}

namespace {
// A built-in drawing as it renders straight from its file.
QImage rendered(const QString& name, int side)
{
    // A transparent premultiplied image is the reference, so every pixmap is converted to this
    // format before comparing.
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // The drawing's resource name is the icon name without ".ico", for example "Folder3" for
    // "Folder3.ico".
    QSvgRenderer renderer(QStringLiteral(":/velmora/icons/%1.svg").arg(name));
    QPainter p(&image);
    renderer.render(&p);
    return image;
}
} // namespace

TEST(Images, DrawingsReadAheadOnAnotherThreadDrawAsTheyWouldHave)
{
    // One is drawn before the reading ahead starts, the others after it ended with its thread.
    const QImage first = controls::imageIcon(QString(), QStringLiteral("Folder3.ico")).pixmap(32, 32).toImage();
    // The thread is joined before any check, so all reading ahead has finished when the icons
    // below are asked for.
    std::thread([] { controls::prepareDrawings(); }).join();
    EXPECT_EQ(first.convertToFormat(QImage::Format_ARGB32_Premultiplied), rendered(QStringLiteral("Folder3"), 32));
    // Per the comment, sizes 16 and 32 come from the prepared drawings and 48 is drawn on demand;
    // all three must equal a direct render.
    for (const char* name : {"dudes", "hand_paper", "smiley2"}) { // 16 and 32 are drawn ahead, 48 is not
        const QIcon icon = controls::imageIcon(QString(), QString::fromLatin1(name) + QStringLiteral(".ico"));
        for (int side : {16, 32, 48})
            EXPECT_EQ(icon.pixmap(side, side).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
                      rendered(QString::fromLatin1(name), side))
                << name << " at " << side;
    }
}

// Every picture the windows name, as the program names it, is drawn even where the data folder
// holds none of its own.
TEST(Images, EveryPictureTheWindowsNameHasADrawing)
{
    const QString source = testsupport::sourceDir();
    if (!QFileInfo(source + QStringLiteral("/controls")).isDir()) {
        GTEST_SKIP() << "the sources are not at hand";
    }
    // Captures a quoted name ending in ".ico", with an optional leading "~", word characters,
    // dots, "%" and "-"; "\"Folder%1.ico\"" gives "Folder%1".
    const QRegularExpression named(QStringLiteral("\"(~?[\\w.%-]+)\\.ico\""));
    std::set<QString> names;
    for (const char* folder : {"procedures", "mailtransfer", "shell", "chrome", "controls"}) {
        QDirIterator files(source + QLatin1Char('/') + QLatin1String(folder), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                           QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile f(files.next());
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            // Only lines whose trimmed text starts with "//" are skipped; a trailing comment after
            // code is still scanned.
            for (const QString& line : QString::fromUtf8(f.readAll()).split(u'\n'))
                if (!line.trimmed().startsWith(QStringLiteral("//"))) // a comment asks for nothing
                    for (const QRegularExpressionMatch& m : named.globalMatch(line))
                        names.insert(m.captured(1));
        }
    }
    // Requiring "down" guards against a scan that finds nothing and so passes with no names
    // checked.
    ASSERT_TRUE(names.count(QStringLiteral("down"))) << "the scan finds the names";
    QStringList missing;
    for (const QString& name : names) {
        // "Folder%1" is numbered by the folder's level.
        const QStringList asked = name.contains(u'%') ? QStringList{name.arg(1), name.arg(5)} : QStringList{name};
        for (const QString& one : asked)
            if (controls::imageIcon(QString(), one + QStringLiteral(".ico")).pixmap(16, 16).isNull())
                missing << one;
    }
    // Every missing name is gathered first and then reported in one message.
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QStringLiteral(", ")).toStdString();
}
