#include <gtest/gtest.h>

#include "extensions/LineFile.h"
#include "tests/support/TestSupport.h"

using ext::ANYASCIIFILECLASS;
using testsupport::TempFolder;

// Two objects on one file: what one writes after the other replaced a line lands in the file
// as it is now, in either order, and the other's line stays.
TEST(LineFile, TwoObjectsOnOneFileLoseNoLine)
{
    const struct {
        const char* what;
        bool appendFirst;
    } cases[] = {{"a line written after the other's replace", false}, {"a replace after the other's line", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        dir.write("log.txt", "prvi\r\ndrugi\r\n");
        ANYASCIIFILECLASS a, b;
        ASSERT_EQ(a.OPENFILE(dir.file("log.txt"), 2), 0);
        ASSERT_EQ(b.OPENFILE(dir.file("log.txt"), 2), 0);
        QString line;
        ASSERT_EQ(a.READ(line), 0);
        ASSERT_EQ(b.READ(line), 0);
        if (c.appendFirst) {
            ASSERT_EQ(a.WRITE(QStringLiteral("treći")), 0);
            ASSERT_EQ(b.REPLACE(QStringLiteral("PRVI")), 0) << b.errorString().toStdString();
        } else {
            ASSERT_EQ(b.REPLACE(QStringLiteral("PRVI")), 0) << b.errorString().toStdString();
            ASSERT_EQ(a.WRITE(QStringLiteral("treći")), 0);
        }
        a.CLOSEFILE();
        b.CLOSEFILE();
        EXPECT_EQ(dir.read("log.txt"), QStringLiteral("PRVI\r\ndrugi\r\ntreći\r\n").toUtf8());
    }
}

// A file an older tool wrote in Windows-1250 reads as its letters, and a line written to it
// keeps to that code page: the file's other bytes never change.
TEST(LineFile, AnOlderCentralEuropeanFileKeepsItsBytes)
{
    const QByteArray cp1250 = "\x8Aime\r\n\x8Eu\x9Ei\xE6\r\n"; // "Šime", "Žužić"
    const QByteArray utf8 = QStringLiteral("Šime\r\nŽužić\r\n").toUtf8();
    const struct {
        const char* what;
        QByteArray file;
        QByteArray expected;
    } cases[] = {
        {"Windows-1250", cp1250, "\xC8" "akovec\r\n\x8Eu\x9Ei\xE6\r\n\xD0uro\r\n"},
        {"UTF-8", utf8, QStringLiteral("Čakovec\r\nŽužić\r\nĐuro\r\n").toUtf8()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        dir.write("imena.txt", c.file);
        ANYASCIIFILECLASS f;
        ASSERT_EQ(f.OPENFILE(dir.file("imena.txt"), 2), 0);
        QString first, second;
        ASSERT_EQ(f.READ(first), 0);
        ASSERT_EQ(f.READ(second), 0);
        EXPECT_EQ(first, QStringLiteral("Šime"));
        EXPECT_EQ(second, QStringLiteral("Žužić"));
        ASSERT_EQ(f.READ(first, 1), 0);
        ASSERT_EQ(f.REPLACE(QStringLiteral("Čakovec")), 0) << f.errorString().toStdString();
        ASSERT_EQ(f.WRITE(QStringLiteral("Đuro")), 0);
        f.CLOSEFILE();
        EXPECT_EQ(dir.read("imena.txt"), c.expected);
    }
}
