#include <gtest/gtest.h>

#include "extensions/LineFile.h"
#include "runtime/FileReplace.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QStringList>

#include <map>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

// A large file's code page shows wherever an older tool's letters stand: appended last,
// written first or in the middle, and a line appended keeps to it.
TEST(LineFile, ALargeFilesCodePageShowsWhereverItStands)
{
    QByteArray ascii;
    for (int i = 0; ascii.size() < 3 * (1 << 20); ++i)
        ascii += "redak " + QByteArray::number(i) + "\r\n";
    const QByteArray cp1250 = "\x8Eu\x9Ei\xE6\r\n", utf8 = QStringLiteral("Žužić\r\n").toUtf8();
    const struct {
        const char* what;
        QByteArray file, appended;
    } cases[] = {
        {"Windows-1250 at the end", ascii + cp1250, "\xD0uro\r\n"},
        {"Windows-1250 at the start", cp1250 + ascii, "\xD0uro\r\n"},
        {"UTF-8 at both ends", utf8 + ascii + utf8, QStringLiteral("Đuro\r\n").toUtf8()},
        {"Windows-1250 in the middle", utf8 + ascii + cp1250 + ascii + utf8, "\xD0uro\r\n"},
        {"UTF-8 throughout", utf8 + ascii + utf8 + ascii + utf8, QStringLiteral("Đuro\r\n").toUtf8()},
        {"ASCII only", ascii, QStringLiteral("Đuro\r\n").toUtf8()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        dir.write("log.txt", c.file);
        ANYASCIIFILECLASS f;
        ASSERT_EQ(f.OPENFILE(dir.file("log.txt"), 2), 0);
        ASSERT_EQ(f.WRITE(QStringLiteral("Đuro")), 0);
        f.CLOSEFILE();
        EXPECT_EQ(dir.read("log.txt"), c.file + c.appended);
    }
}

// The write position is where the next line goes, after the line end a last line without
// one gets first, and the line written reads there.
TEST(LineFile, TheWritePositionIsWhereTheNextLineGoes)
{
    const struct {
        QByteArray file;
        qint64 position;
    } cases[] = {{"", 1}, {"abc\r\n", 6}, {"abc", 6}, {"abc\n", 5}, {"abc\ndef", 9}, {"abc\r\ndef", 11}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        TempFolder dir;
        dir.write("log.txt", c.file);
        ANYASCIIFILECLASS f;
        ASSERT_EQ(f.OPENFILE(dir.file("log.txt"), 2), 0);
        EXPECT_EQ(f.GETWRITEPOSITION(), c.position);
        ASSERT_EQ(f.WRITE(QStringLiteral("novi")), 0);
        QString line;
        ASSERT_EQ(f.READ(line, c.position), 0);
        EXPECT_EQ(line, QStringLiteral("novi"));
    }
}

namespace {

QStringList g_said;
void keep(QtMsgType, const QMessageLogContext&, const QString& text) { g_said << text; }

// What Qt says on the error stream while it lives.
struct QtMessages {
    QtMessages() : previous(qInstallMessageHandler(keep)) { g_said.clear(); }
    ~QtMessages() { qInstallMessageHandler(previous); }
    QtMessageHandler previous;
};

} // namespace

// Opening by any of the three ways, and reopening after another object replaced the file,
// says nothing on the error stream.
TEST(LineFile, OpeningSaysNothing)
{
    TempFolder dir;
    dir.write("log.txt", "prvi\r\n");
    QtMessages said;
    ANYASCIIFILECLASS a, b;
    EXPECT_EQ(a.OPENFILE(dir.file("log.txt"), 2), 0);
    EXPECT_EQ(b.CREATEFILE(dir.file("novi.txt"), 2), 0);
    EXPECT_EQ(b.OPENORCREATEFILE(dir.file("log.txt"), 2), 0);
    QString line;
    ASSERT_EQ(a.READ(line), 0);
    ASSERT_EQ(b.READ(line), 0);
    ASSERT_EQ(b.REPLACE(QStringLiteral("PRVI")), 0);
    EXPECT_EQ(a.WRITE(QStringLiteral("drugi")), 0);
    EXPECT_EQ(g_said, QStringList());
    a.CLOSEFILE();
    EXPECT_EQ(dir.read("log.txt"), QByteArray("PRVI\r\ndrugi\r\n"));
}

// A line that does not fit on the disk is not written at all: the file keeps its lines and
// its end, the object reads on and knows where the next line goes, and the reason is the disk.
TEST(LineFile, ALineThatDoesNotFitLeavesTheFileAsItWas)
{
    testsupport::SmallDisk disk(256);
    ASSERT_TRUE(disk.ok());
    const QString path = disk.file(QStringLiteral("dnevnik.txt"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("prvi\r\ndrugi\r\n");
    }
    ANYASCIIFILECLASS lines;
    ASSERT_EQ(lines.OPENFILE(path, 2), 0);
    ASSERT_TRUE(disk.fill());
    EXPECT_EQ(lines.WRITE(QString(64000, QLatin1Char('x'))), 5);
    EXPECT_TRUE(lines.errorString().contains(QStringLiteral("nema dovoljno mjesta"))) << lines.errorString().toStdString();
    EXPECT_EQ(lines.GETWRITEPOSITION(), 14);
    QString first, second;
    EXPECT_EQ(lines.READ(first, 1), 0);
    EXPECT_EQ(lines.READ(second), 0);
    EXPECT_EQ(first + "|" + second, QStringLiteral("prvi|drugi"));
    EXPECT_NE(lines.READ(second), 0) << "a torn line was left: " << second.left(20).toStdString();
    lines.CLOSEFILE();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("prvi\r\ndrugi\r\n"));
}

namespace {

// The address space the process takes now, from the kernel's account of it.
qint64 addressSpaceNow()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

} // namespace

// Files far larger than the memory the object may take: the first append to one of 1.2 GB, a
// replace in one of 400 MB and the reading of a line of 400 MB work a piece at a time, in a
// process whose address space is bound to 256 MB beyond what it holds already.
TEST(LineFile, AFileOfAnySizeIsWrittenWithinLittleMemory)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's shadow memory does not fit under the bound";
#endif
    constexpr qint64 MB = qint64(1) << 20;
    TempFolder dir;
    // Sparse: the disk holds only the first line; the rest reads as NULs without a line end.
    const auto sparse = [&](const QString& name, const QByteArray& head, qint64 size) {
        QFile f(dir.file(name));
        return f.open(QIODevice::WriteOnly) && f.write(head) == head.size() && f.resize(size);
    };
    ASSERT_TRUE(sparse("velika.txt", "\x8Aime\r\n", 1200 * MB)); // "Šime" in Windows-1250
    ASSERT_TRUE(sparse("srednja.txt", "prvi\r\n", 400 * MB));
    const qint64 now = addressSpaceNow();
    ASSERT_GT(now, 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit bound{rlim_t(now + 256 * MB), rlim_t(now + 256 * MB)};
        ::setrlimit(RLIMIT_AS, &bound);
        ANYASCIIFILECLASS big, middle;
        QString line;
        int code = 0;
        if (big.OPENFILE(dir.file("velika.txt"), 2) != 0 || big.WRITE(QStringLiteral("Đuro")) != 0)
            code = 1;
        else if (middle.OPENFILE(dir.file("srednja.txt"), 2) != 0 || middle.READ(line) != 0 || middle.REPLACE(QStringLiteral("PRVI")) != 0)
            code = 2;
        else if (middle.READ(line, 1) != 0 || line != QStringLiteral("PRVI"))
            code = 3;
        // The rest is one line of 400 MB without an end: read cut, and said to be.
        else if (middle.READ(line) != 5 || line.size() != ANYASCIIFILECLASS::MaxLineCharacters || !middle.errorString().contains(QStringLiteral("dulji je od")))
            code = 4;
        else if (middle.REPLACE(QStringLiteral("x")) != 5 || middle.READPOSITION != 400 * MB + 1)
            code = 5;
        ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the writing process was ended by signal " << WTERMSIG(status);
    ASSERT_EQ(WEXITSTATUS(status), 0) << "1: the append failed, 2: the replace failed, 3: the line reads otherwise, "
                                         "4: the long line was not read cut, 5: the cut line was rewritten";
    QFile big(dir.file("velika.txt")), middle(dir.file("srednja.txt"));
    ASSERT_TRUE(big.open(QIODevice::ReadOnly));
    ASSERT_TRUE(middle.open(QIODevice::ReadOnly));
    EXPECT_EQ(big.size(), 1200 * MB + 8);
    EXPECT_EQ(big.read(6), QByteArray("\x8Aime\r\n"));
    ASSERT_TRUE(big.seek(1200 * MB - 1));
    // The NULs had no line end: the new line starts on a line of its own, in the file's code page.
    EXPECT_EQ(big.read(9), QByteArray("\0\r\n\xD0uro\r\n", 9));
    EXPECT_EQ(middle.size(), 400 * MB);
    EXPECT_EQ(middle.read(6), QByteArray("PRVI\r\n"));
}

// Lines end in CR LF, LF or a CR alone, each read as one end; a line written to a file whose
// first line ends in a CR alone ends the same way.
TEST(LineFile, EveryLineEndIsReadAsOne)
{
    TempFolder dir;
    dir.write("krajevi.txt", "jedan\rdva\ntri\r\nčetiri\r\ršest");
    ANYASCIIFILECLASS file;
    ASSERT_EQ(file.OPENFILE(dir.file("krajevi.txt"), 2), 0);
    QStringList lines;
    QString line;
    while (file.READ(line) == 0)
        lines << line;
    EXPECT_EQ(lines, QStringList({"jedan", "dva", "tri", QStringLiteral("četiri"), "", QStringLiteral("šest")}));
    ASSERT_EQ(file.READ(line, 7), 0);
    EXPECT_EQ(line, "dva");
    ASSERT_EQ(file.REPLACE(QStringLiteral("DVA")), 0) << file.errorString().toStdString();
    ASSERT_EQ(file.WRITE(QStringLiteral("sedam")), 0);
    EXPECT_EQ(dir.read("krajevi.txt"), QStringLiteral("jedan\rDVA\ntri\r\nčetiri\r\ršest\rsedam\r").toUtf8());
}

// A line longer than a line holds is read cut with 5 and the reason; reading goes on after
// it, and it is never rewritten from its cut copy.
TEST(LineFile, ALineLongerThanALineHoldsIsReadCutAndSaidToBe)
{
    TempFolder dir;
    const QByteArray longLine = QStringLiteral("ž").toUtf8().repeated(ANYASCIIFILECLASS::MaxLineCharacters + 10);
    dir.write("dugi.txt", "prvi\r\n" + longLine + "\r\nzadnji\r\n");
    ANYASCIIFILECLASS file;
    ASSERT_EQ(file.OPENFILE(dir.file("dugi.txt"), 2), 0);
    QString line;
    ASSERT_EQ(file.READ(line), 0);
    EXPECT_EQ(file.READ(line), 5);
    EXPECT_EQ(line, QStringLiteral("ž").repeated(ANYASCIIFILECLASS::MaxLineCharacters));
    EXPECT_TRUE(file.errorString().contains(QStringLiteral("dulji je od 64000 znakova"))) << file.errorString().toStdString();
    EXPECT_EQ(file.REPLACE(QStringLiteral("kratki")), 5);
    ASSERT_EQ(file.READ(line), 0);
    EXPECT_EQ(line, "zadnji");
    EXPECT_EQ(dir.read("dugi.txt"), "prvi\r\n" + longLine + "\r\nzadnji\r\n");
}

// Another program appends to the file between READ and REPLACE: the line read stands where it
// was, and is rewritten there; one that moved is not (a table of every class that writes back
// a file it read is in tests/services/test_saved_back.cpp).
TEST(LineFile, ALineIsRewrittenOnlyWhereItStillStands)
{
    const struct {
        const char* what;
        const char* script;
        bool rewritten;
        QByteArray after;
    } cases[] = {
        {"a line appended", "import sys\nopen(sys.argv[1], 'ab').write(b'ddd\\r\\n')\n", true, "aaa\r\nBBB\r\nccc\r\nddd\r\n"},
        {"the first line made longer", "import sys\nopen(sys.argv[1], 'wb').write(b'AAAAA\\r\\nbbb\\r\\nccc\\r\\n')\n", false,
         "AAAAA\r\nbbb\r\nccc\r\n"},
        {"the line itself changed", "import sys\nopen(sys.argv[1], 'r+b').write(b'aaa\\r\\nxyz')\n", false, "aaa\r\nxyz\r\nccc\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        dir.write("popis.txt", "aaa\r\nbbb\r\nccc\r\n");
        ANYASCIIFILECLASS file;
        ASSERT_EQ(file.OPENFILE(dir.file("popis.txt"), 2), 0);
        QString line;
        ASSERT_EQ(file.READ(line), 0);
        ASSERT_EQ(file.READ(line), 0);
        QProcess other;
        other.start("/usr/bin/python3", {"-c", c.script, dir.file("popis.txt")});
        ASSERT_TRUE(other.waitForFinished(30000));
        ASSERT_EQ(other.exitCode(), 0) << other.readAllStandardError().toStdString();
        EXPECT_EQ(file.REPLACE(QStringLiteral("BBB")), c.rewritten ? 0 : 5) << file.errorString().toStdString();
        EXPECT_EQ(dir.read("popis.txt"), c.after);
    }
}

namespace {

// Appends `count` lines "<tag>-<n>" to `path` from a process of its own; its exit status is
// 0 when every write answered success.
pid_t appendingProcess(const QString& path, char tag, int count)
{
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    ANYASCIIFILECLASS file;
    int failed = file.OPENFILE(path, 2) == 0 ? 0 : 1;
    for (int n = 0; n < count && !failed; ++n)
        failed = file.WRITE(QStringLiteral("%1-%2").arg(QLatin1Char(tag)).arg(n)) == 0 ? 0 : 2;
    ::_exit(failed);
}

int exitOf(pid_t pid)
{
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Each tag's lines, in order, every one of them, and no other line.
void expectEveryLine(const QByteArray& file, const std::map<char, int>& counts, const QByteArray& first = {})
{
    QList<QByteArray> lines = file.split('\n');
    ASSERT_TRUE(lines.last().isEmpty()) << "the file ends inside a line";
    lines.removeLast();
    if (!first.isEmpty()) {
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.takeFirst(), first + '\r');
    }
    std::map<char, int> next;
    int torn = 0;
    for (const QByteArray& line : lines) {
        const char tag = line.isEmpty() ? 0 : line[0];
        if (!counts.count(tag) || line != QByteArray(1, tag) + '-' + QByteArray::number(next[tag]) + '\r') {
            ++torn;
            continue;
        }
        ++next[tag];
    }
    EXPECT_EQ(torn, 0) << "lines torn or out of place";
    for (const auto& [tag, count] : counts)
        EXPECT_EQ(next[tag], count) << "lines of " << tag << " lost";
}

} // namespace

// Two processes appending to one file at once: every line of each lands whole, in its
// process's order, and every write that answered success is in the file. Run a few times: the
// writers meet at a different place each time.
TEST(LineFile, TwoProcessesAppendingLoseAndTearNoLine)
{
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        TempFolder dir;
        dir.write("dnevnik.txt", "");
        const pid_t a = appendingProcess(dir.file("dnevnik.txt"), 'A', 20000);
        const pid_t b = appendingProcess(dir.file("dnevnik.txt"), 'B', 20000);
        ASSERT_EQ(exitOf(a), 0);
        ASSERT_EQ(exitOf(b), 0);
        expectEveryLine(dir.read("dnevnik.txt"), {{'A', 20000}, {'B', 20000}});
    }
}

// A line rewritten while another process appends: the rewrite holds the appends off from its
// look at the file to its rename, so no line appended meanwhile is lost, and the rewritten
// line stands.
TEST(LineFile, ARewriteLosesNoLineAnotherProcessAppendsMeanwhile)
{
    TempFolder dir;
    dir.write("dnevnik.txt", "prvi\r\n");
    const pid_t writer = appendingProcess(dir.file("dnevnik.txt"), 'A', 20000);
    ANYASCIIFILECLASS file;
    ASSERT_EQ(file.OPENFILE(dir.file("dnevnik.txt"), 2), 0);
    int rewrites = 0, status = 0;
    for (bool done = false; !done; ++rewrites) {
        // Asked before the rewrite: the last one comes after the writer's last line.
        done = ::waitpid(writer, &status, WNOHANG) == writer;
        QString line;
        ASSERT_EQ(file.READ(line, 1), 0) << file.errorString().toStdString();
        ASSERT_EQ(file.REPLACE(rewrites % 2 ? QStringLiteral("prvi") : QStringLiteral("PRVI")), 0) << file.errorString().toStdString();
    }
    ASSERT_TRUE(WIFEXITED(status)) << status;
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_GT(rewrites, 1);
    file.CLOSEFILE();
    expectEveryLine(dir.read("dnevnik.txt"), {{'A', 20000}}, (rewrites - 1) % 2 ? "prvi" : "PRVI");
}

// A character outside the first plane (an emoji) is one character of a line's length, as it
// is everywhere else: a line of 64,000 of them is read whole, one more is read cut.
TEST(LineFile, AnEmojiIsOneCharacterOfALine)
{
    TempFolder dir;
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    dir.write("emoji.txt", emoji.repeated(ANYASCIIFILECLASS::MaxLineCharacters).toUtf8() + "\r\n"
                               + emoji.repeated(ANYASCIIFILECLASS::MaxLineCharacters + 1).toUtf8() + "\r\n");
    ANYASCIIFILECLASS file;
    ASSERT_EQ(file.OPENFILE(dir.file("emoji.txt"), 0), 0);
    QString line;
    ASSERT_EQ(file.READ(line), 0) << file.errorString().toStdString();
    EXPECT_EQ(line, emoji.repeated(ANYASCIIFILECLASS::MaxLineCharacters));
    EXPECT_EQ(file.READ(line), 5);
    EXPECT_EQ(line, emoji.repeated(ANYASCIIFILECLASS::MaxLineCharacters)); // never half a character
}

// A pipe under the name is refused by every way of opening, read-only too, without waiting for
// a writer that never comes; the object says why.
TEST(LineFile, APipeIsRefusedAtOnce)
{
    TempFolder dir;
    const QString fifo = dir.file("log.txt");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString link = dir.file("veza.txt");
    ASSERT_TRUE(QFile::link(fifo, link));
    for (const QString& name : {fifo, link})
        for (const int mode : {0, 2, 0x42}) {
            ANYASCIIFILECLASS file;
            EXPECT_NE(file.OPENFILE(name, mode), 0) << name.toStdString() << " " << mode;
            EXPECT_TRUE(file.errorString().contains(QStringLiteral("nije obična datoteka"))) << file.errorString().toStdString();
            EXPECT_NE(file.OPENORCREATEFILE(name, mode), 0) << name.toStdString() << " " << mode;
        }
    EXPECT_FALSE(vrt::isRegularFile(fifo)); // still the pipe: nothing replaced it
}
