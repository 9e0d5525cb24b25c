/*
 * Exercises the DOSFMTYPE file wrapper and the HEXDECTYPE helpers with GoogleTest cases, each in
 * its own temporary folder. Most cases name a file with SETDOSFILENAME, open it with DOSOPEN or a
 * variant, act on it, then check the return code together with the public fields the class fills:
 * FILESIZE, BYTESREMAIN, HFILE, APIERRORCODE and ERRORSTR. When DEBUG is set, messages go to the
 * scripted presenter, so tests that count them clear it first and the others set DEBUG to 0. The
 * sharing and rename cases fork child processes and read each child's exit status, which is its
 * DOSOPEN or DOSRENAME result, to see what a second process observes.
 */
#include <gtest/gtest.h>

#include "runtime/DateTime.h"
#include "runtime/Dialogs.h"
#include "services/DosFile.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TimeZone.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Messages straight to the scripted presenter, none recorded yet.
void freshMessages()
{
    // Hooks are reset before the presenter is cleared, so later messages reach the presenter and
    // its call count starts from zero.
    vrt::resetHooks();
    testsupport::presenter().clear();
}

// A file of `content` in `dir`, opened read-write.
void openWith(DOSFMTYPE& f, const testsupport::TempFolder& dir, const QString& name, const QByteArray& content)
{
    dir.write(name, content);
    // INIT lets an object that was used before start unopened; DEBUG is cleared after INIT, so no
    // failure in the caller's checks is also shown as a message.
    f.INIT();
    f.DEBUG = 0;
    f.SETDOSFILENAME(dir.file(name));
    // ASSERT_EQ in a void helper only returns from the helper, so after a failed open the caller
    // carries on and its later checks fail as well.
    ASSERT_EQ(f.DOSOPEN(), 0);
}

QByteArray readRest(DOSFMTYPE& f)
{
    // The buffer is sized from BYTESREMAIN and then shrunk to the count DOSREAD reports, so the
    // result holds the bytes from the current position to the end and no padding.
    QByteArray bytes(int(f.BYTESREMAIN), '\0');
    std::uint64_t n = 0;
    EXPECT_EQ(f.DOSREAD(bytes.data(), bytes.size(), &n), 0);
    bytes.resize(qsizetype(n));
    return bytes;
}

} // namespace

TEST(DosFile, BareNameOpensInCurrentFolderAndKeepsContents)
{
    testsupport::TempFolder dir;
    // CwdGuard makes the temporary folder the working folder, so the bare name below resolves
    // inside it.
    testsupport::CwdGuard cwd(dir.path());
    DOSFMTYPE f;
    // A fresh object starts with OPENMODE 66 and DEBUG 1.
    EXPECT_EQ(f.OPENMODE, 66);
    EXPECT_EQ(f.DEBUG, 1);
    EXPECT_EQ(f.SETDOSFILENAME(QStringLiteral("x.bin")), 0);
    EXPECT_EQ(f.FILENAME, QDir::currentPath() + QStringLiteral("/x.bin"));
    ASSERT_EQ(f.DOSOPEN(), 0);
    ASSERT_EQ(f.DOSWRITE("0123456789", 10), 0);
    // The second open after INIT must find the ten bytes written before KILL.
    f.KILL();

    f.INIT();
    // The padded name reaches the same file, as the size of 10 shows, but SETDOSFILENAME answers 1
    // for it where the clean name got 0.
    EXPECT_EQ(f.SETDOSFILENAME(QStringLiteral("x.bin   ")), 1);
    ASSERT_EQ(f.DOSOPEN(), 0);
    EXPECT_EQ(f.FILESIZE, 10);
    EXPECT_EQ(f.BYTESREMAIN, 10);
    EXPECT_EQ(readRest(f), QByteArray("0123456789"));
}

TEST(DosFile, ReadsAndSeeksStayWithinTheFile)
{
    testsupport::TempFolder dir;
    DOSFMTYPE f;
    openWith(f, dir, QStringLiteral("a.bin"), "abcdefghij");
    struct Step {
        const char* what;
        std::function<std::uint8_t(DOSFMTYPE&)> op;
        std::int64_t remain;
        std::int64_t position;
    };
    // The steps run in order on one open object, and each starts where the last one left the
    // position. A seek that would leave the file is clamped to 0..10: -30 from 10 lands on 0 with
    // 10 remaining, 1<<40 lands on 10, and DOSSEEKFROMEND(3) counts back from the end to 7,
    // leaving 3.
    const Step steps[] = {
        {"seek past the end", [](DOSFMTYPE& d) { return d.DOSSEEKFROMSTART(50); }, 0, 10},
        {"seek to 4", [](DOSFMTYPE& d) { return d.DOSSEEKFROMSTART(4); }, 6, 4},
        {"forward past the end", [](DOSFMTYPE& d) { return d.DOSSEEKFROMCURRENTPOS(9); }, 0, 10},
        {"back past the start", [](DOSFMTYPE& d) { return d.DOSSEEKFROMCURRENTPOS(-30); }, 10, 0},
        {"64-bit seek", [](DOSFMTYPE& d) { return d.DOSSEEKFROMSTARTEX(7); }, 3, 7},
        {"64-bit seek past the end", [](DOSFMTYPE& d) { return d.DOSSEEKFROMSTARTEX(1ull << 40); }, 0, 10},
        {"from the end", [](DOSFMTYPE& d) { return d.DOSSEEKFROMEND(3); }, 3, 7},
        {"to the end", [](DOSFMTYPE& d) { return d.DOSSEEKFROMEND(0); }, 0, 10},
    };
    // For each step the return code, BYTESREMAIN, the position and the EOF flag must all agree;
    // DOSREADEOF is 1 exactly when nothing remains.
    for (const Step& s : steps) {
        EXPECT_EQ(s.op(f), 0) << s.what;
        EXPECT_EQ(f.BYTESREMAIN, s.remain) << s.what;
        std::int64_t p = -1;
        ASSERT_EQ(f.GETFILEPOSITION(p), 0);
        EXPECT_EQ(p, s.position) << s.what;
        EXPECT_EQ(f.DOSREADEOF(), s.remain == 0 ? 1 : 0) << s.what;
    }

    // A read asks for more than is left: it gets the rest and ends at EOF.
    f.DOSSEEKFROMSTART(0);
    char buffer[100];
    std::uint64_t n = 0;
    // Asking for 100 bytes at position 0 of a 10-byte file still returns 0, with n = 10; the next
    // read returns 0 with n = 0 instead of failing.
    ASSERT_EQ(f.DOSREAD(buffer, 100, &n), 0);
    EXPECT_EQ(n, 10u);
    EXPECT_EQ(f.DOSREADEOF(), 1);
    ASSERT_EQ(f.DOSREAD(buffer, 100, &n), 0);
    EXPECT_EQ(n, 0u);
}

TEST(DosFile, UnopenedAndUnnamedFilesAreRefused)
{
    freshMessages();
    // A fresh object has no name and no open handle, and DEBUG keeps its default of 1, so every
    // refusal below is shown.
    DOSFMTYPE f;
    char byte = 0;
    struct Case {
        std::function<std::uint8_t()> op;
        const char* text;
    };
    // Every lambda captures f and byte by reference, so all the cases act on the same unopened
    // object. Each must return 1 and show one message with this text.
    const Case cases[] = {
        {[&] { return f.DOSWRITE("x", 1); }, "Attempt to Write an unopened file."},
        {[&] { return f.DOSREAD(&byte, 1); }, "Attempt to read unopened file."},
        {[&] { return f.DOSSEEKFROMSTART(0); }, "Attempt to Seek unopened file."},
        {[&] { return f.DOSREMOVE(); }, "Attempt to Remove unnamed file."},
        {[&] { return f.DOSSETREADWRITE(); }, "Attempt to set R/w unnamed file."},
        {[&] { return f.DOSSETREADONLY(); }, "Attempt to set R/O unnamed file."},
        {[&] { return f.WRITETOBLOB("x"); }, "Attempt to Write unopened or unnamed file."},
        {[&] { QByteArray b; return f.READTOBLOB(b); }, "Attempt to Read unopened or unnamed file."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.op(), 1) << c.text;
    const auto calls = testsupport::presenter().calls();
    // Exactly one presenter call per case: a refusal that showed two messages, or none, would
    // shift every text compared below.
    ASSERT_EQ(calls.size(), std::size(cases));
    for (std::size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].text, QString::fromLatin1(cases[i].text));
        EXPECT_EQ(calls[i].caption, QStringLiteral("Assert DOSFM"));
    }

    // Without DEBUG nothing is shown.
    freshMessages();
    // With DEBUG cleared the same refusal still returns 1 but shows nothing.
    f.DEBUG = 0;
    EXPECT_EQ(f.DOSWRITE("x", 1), 1);
    EXPECT_TRUE(testsupport::presenter().calls().empty());
}

TEST(DosFile, OpenFailureIsReportedWithTheSystemText)
{
    testsupport::TempFolder dir;
    freshMessages();
    DOSFMTYPE f;
    // The folder nema does not exist under the temporary folder, so the open can neither find nor
    // create the file.
    f.SETDOSFILENAME(dir.file(QStringLiteral("nema/x.bin")));
    EXPECT_EQ(f.DOSOPEN(), 1);
    // A failed open leaves HFILE at -1 and FILESIZE at 0, and records the errno, here ENOENT.
    EXPECT_EQ(f.HFILE, -1);
    EXPECT_EQ(f.FILESIZE, 0);
    EXPECT_EQ(f.APIERRORCODE, ENOENT);
    // ERRORSTR is the prefix and the name, then a space and a non-empty system description, as the
    // length check below requires; the message shown holds only the prefix and the name.
    EXPECT_TRUE(f.ERRORSTR.startsWith(QStringLiteral("Error Opening File: ") + f.FILENAME + QLatin1Char(' ')))
        << f.ERRORSTR.toStdString();
    EXPECT_GT(f.ERRORSTR.size(), (QStringLiteral("Error Opening File: ") + f.FILENAME).size() + 1);
    const auto calls = testsupport::presenter().calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, QStringLiteral("Error Opening File: ") + f.FILENAME);
    EXPECT_EQ(calls[0].caption, QStringLiteral("File Error"));
}

TEST(DosFile, NoSharingModeLocksOthersOut)
{
    // Every sharing code but the four that share opens the file for this object alone.
    for (const int mode : {0x12, 0x52, 0x62, 0x72, 0x02, 0x42}) {
        SCOPED_TRACE(mode);
        // Of the modes listed, only 0x02 and 0x42 let the second object open while the first holds
        // the file.
        const bool alone = mode != 0x02 && mode != 0x42;
        testsupport::TempFolder dir;
        dir.write("l.bin", "x");
        DOSFMTYPE a, b;
        a.DEBUG = b.DEBUG = 0;
        a.OPENMODE = b.OPENMODE = mode;
        a.SETDOSFILENAME(dir.file("l.bin"));
        b.SETDOSFILENAME(dir.file("l.bin"));
        ASSERT_EQ(a.DOSOPEN(), 0);
        EXPECT_EQ(b.DOSOPEN(), alone ? 1 : 0);
        a.DOSCLOSE();
        b.DOSCLOSE();
        // Once both are closed b opens whatever the mode, so an earlier refusal came from a's open
        // and not from the file itself.
        EXPECT_EQ(b.DOSOPEN(), 0);
    }
}

// One-way sharing: an open that lets others read only, or write only, is kept to by a second
// open in another process and in this one, and keeps to the opens before it.
TEST(DosFile, OneWaySharingHoldsBetweenProcesses)
{
    struct Case {
        int first, second;
        bool opens;
    };
    // Each row gives the first open's mode, the second's, and whether the second succeeds while
    // the first is held. For example, 0x20 then 0x40 opens, but 0x20 then 0x42 does not.
    const Case cases[] = {
        {0x20, 0x40, true},  {0x20, 0x20, true},  {0x20, 0x42, false}, {0x20, 0x21, false},
        {0x22, 0x40, true},  {0x22, 0x20, false}, {0x22, 0x41, false},
        {0x31, 0x41, true},  {0x31, 0x31, true},  {0x31, 0x40, false}, {0x31, 0x32, false},
        {0x42, 0x40, true},  {0x42, 0x20, false}, {0x41, 0x30, true},  {0x40, 0x30, false},
        {0x40, 0x12, false}, {0x12, 0x40, false}, {0x20, 0x12, false},
    };
    testsupport::TempFolder dir;
    dir.write("d.bin", "x");
    const auto opener = [&](int mode) {
        auto f = std::make_unique<DOSFMTYPE>();
        f->DEBUG = 0;
        f->OPENMODE = mode;
        f->SETDOSFILENAME(dir.file("d.bin"));
        return f;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.first << " then " << c.second);
        const auto first = opener(c.first);
        ASSERT_EQ(first->DOSOPEN(), 0);
        // The child tries the second open and exits with DOSOPEN's result, 0 or 1. _exit skips the
        // child's atexit handlers and static destructors, so the test framework is not torn down
        // twice.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            ::_exit(opener(c.second)->DOSOPEN());
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.opens ? 0 : 1) << "in another process";
        // The same second open is tried again in this process, so the outcome must not depend on
        // which process holds the first open.
        const auto second = opener(c.second);
        EXPECT_EQ(second->DOSOPEN(), c.opens ? 0 : 1) << "in this process";
        // Once the first has closed, the second opens whatever it asks.
        first->DOSCLOSE();
        second->DOSCLOSE();
        EXPECT_EQ(second->DOSOPEN(), 0);
    }
}

// Sharing holds between processes given other runtime and temporary folders, and the lock
// file an open takes is gone once the last open of the file lets go.
TEST(DosFile, SharingHoldsWhateverFoldersAProcessIsGivenAndLeavesNoLockFiles)
{
    testsupport::TempFolder dir;
    dir.write("s.bin", "x");
    struct stat file{};
    ASSERT_EQ(::stat(QFile::encodeName(dir.file("s.bin")).constData(), &file), 0);
    // The lock path is built from the user id and the file's device and inode numbers, so it names
    // the file itself and not the path used to reach it.
    const QString lockFile = QStringLiteral("/tmp/velmora-share-%1/%2-%3").arg(::getuid()).arg(quint64(file.st_dev)).arg(quint64(file.st_ino));
    DOSFMTYPE first;
    first.DEBUG = 0;
    first.OPENMODE = 0x12;
    first.SETDOSFILENAME(dir.file("s.bin"));
    ASSERT_EQ(first.DOSOPEN(), 0);
    EXPECT_TRUE(QFile::exists(lockFile));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child points XDG_RUNTIME_DIR and TMPDIR at the test folder before opening. The refusal
    // must hold anyway, so the lock cannot be looked for through these variables.
    if (child == 0) {
        ::setenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()).constData(), 1);
        ::setenv("TMPDIR", QFile::encodeName(dir.path()).constData(), 1);
        DOSFMTYPE second;
        second.DEBUG = 0;
        second.OPENMODE = 0x40;
        second.SETDOSFILENAME(dir.file("s.bin"));
        ::_exit(second.DOSOPEN());
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "the open that shares nothing keeps the other process out";
    // Two opens that share: the lock file stays until the second lets go.
    first.DOSCLOSE();
    // Closing the only open removes the lock file.
    EXPECT_FALSE(QFile::exists(lockFile));
    // Two opens in mode 0x42 may coexist. The lock file outlives a's close and goes only when b,
    // the last open, closes.
    DOSFMTYPE a, b;
    for (DOSFMTYPE* f : {&a, &b}) {
        f->DEBUG = 0;
        f->OPENMODE = 0x42;
        f->SETDOSFILENAME(dir.file("s.bin"));
        ASSERT_EQ(f->DOSOPEN(), 0);
    }
    a.DOSCLOSE();
    EXPECT_TRUE(QFile::exists(lockFile));
    b.DOSCLOSE();
    EXPECT_FALSE(QFile::exists(lockFile));
}

TEST(DosFile, FindFromEndFindsKeysAcrossBlocks)
{
    testsupport::TempFolder dir;
    DOSFMTYPE f;
    // The file is 21 bytes long; "abc" sits at offset 10, "9ab" at 9, "6789abcdef" at 6 and "--"
    // at 19.
    openWith(f, dir, QStringLiteral("f.bin"), "0123456789abcdefXYZ--");
    struct Case {
        const char* what;
        QByteArray key;
        std::int64_t span;
        std::int64_t block;
        int result;
        std::int64_t position; // after a match
        const char* error;
    };
    // span counts bytes back from the end and block is the read size, so a key that crosses a
    // block boundary, or is longer than a block, must still be found. With span 15 the search
    // covers offsets 6..20, so "012" at 0 is outside it. Span 22 exceeds the 21-byte size, and a
    // 6-byte key cannot fit a 5-byte span.
    const Case cases[] = {
        {"aligned", "abc", 21, 4, 0, 10, ""},
        {"across a block boundary", "9ab", 21, 4, 0, 9, ""},
        {"key longer than a block", "6789abcdef", 21, 3, 0, 6, ""},
        {"last bytes", "--", 5, 2, 0, 19, ""},
        {"before the span", "012", 15, 4, 1, 0, "Search key not found."},
        {"span too long", "a", 22, 4, 1, 0, "Seek from end is greater then filesize or negative."},
        {"negative span", "a", -1, 4, 1, 0, "Seek from end is greater then filesize or negative."},
        {"key longer than span", "abcdef", 5, 4, 1, 0, "Search key is longer than the portion of the file to search."},
        {"empty key", "", 5, 4, 1, 0, "Search key cannot be zero length."},
    };
    for (const Case& c : cases) {
        // ERRORSTR is cleared before each call so the comparison sees only this call's text, which
        // is empty on a match.
        f.ERRORSTR.clear();
        EXPECT_EQ(f.FINDINFILEFROMEND(c.key, c.span, c.block), c.result) << c.what;
        if (c.result == 0) {
            std::int64_t p = -1;
            f.GETFILEPOSITION(p);
            EXPECT_EQ(p, c.position) << c.what;
            // A match leaves the position on the key's first byte, e.g. 10 for "abc", so 21 - 10 =
            // 11 bytes remain.
            EXPECT_EQ(f.BYTESREMAIN, 21 - c.position) << c.what;
        }
        EXPECT_EQ(f.ERRORSTR, QString::fromLatin1(c.error)) << c.what;
    }
}

TEST(DosFile, TruncationKeepsTheRightPart)
{
    testsupport::TempFolder dir;
    struct Case {
        std::int64_t at;
        QByteArray kept;
    };
    // TRUNCATEBEFORE drops the bytes before the current position: at 3 of abcdefgh it keeps defgh,
    // at 0 all of it, and at 8 nothing.
    const Case cases[] = {{3, "defgh"}, {0, "abcdefgh"}, {8, ""}};
    for (const Case& c : cases) {
        // A new object for each case, each reopening t.bin as freshly rewritten by openWith.
        DOSFMTYPE f;
        openWith(f, dir, QStringLiteral("t.bin"), "abcdefgh");
        ASSERT_EQ(f.DOSSEEKFROMSTART(c.at), 0);
        EXPECT_EQ(f.TRUNCATEBEFORE(1), 0) << c.at;
        f.DOSCLOSE();
        EXPECT_EQ(dir.read("t.bin"), c.kept) << c.at;
    }
    // Larger than one block, so the copy runs block by block.
    QByteArray big;
    // The file is 3000 bytes. Truncating at 1000 keeps 2000 bytes, which with 512 as the block
    // argument is 3 × 512 + 464, so the last block is partial.
    for (int i = 0; i < 3000; ++i)
        big += char('a' + i % 26);
    DOSFMTYPE f;
    openWith(f, dir, QStringLiteral("big.bin"), big);
    f.DOSSEEKFROMSTART(1000);
    ASSERT_EQ(f.TRUNCATEBEFORE(512), 0);
    EXPECT_EQ(f.FILESIZE, 2000);
    // readRest returning all 2000 kept bytes shows that the position is left at the new start of
    // the file.
    EXPECT_EQ(readRest(f), big.mid(1000));

    DOSFMTYPE e;
    openWith(e, dir, QStringLiteral("e.bin"), "abcdef");
    e.DOSSEEKFROMSTART(2);
    // SETENDOFFILE cuts the file at the current position, so at 2 of abcdef only ab stays.
    ASSERT_EQ(e.SETENDOFFILE(), 0);
    e.DOSCLOSE();
    EXPECT_EQ(dir.read("e.bin"), QByteArray("ab"));
}

TEST(DosFile, ReplaceKeepsTheOldFileUntilCommitted)
{
    testsupport::TempFolder dir;
    dir.write("r.txt", "old");
    // Mode 0640 is set first so the test can check that the commit carries the old file's
    // permissions over to the replacement.
    QFile::setPermissions(dir.file("r.txt"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    DOSFMTYPE f;
    f.DEBUG = 0;
    f.SETDOSFILENAME(dir.file("r.txt"));
    ASSERT_EQ(f.DOSOPENREPLACE(), 0);
    ASSERT_EQ(f.DOSWRITE("new text", 8), 0);
    // The write under DOSOPENREPLACE does not touch r.txt until it is committed.
    EXPECT_EQ(dir.read("r.txt"), QByteArray("old"));
    f.KILL(); // never committed
    EXPECT_EQ(dir.read("r.txt"), QByteArray("old"));
    // After KILL without a commit, r.txt is the only entry in the folder, hidden ones included, so
    // no partial replacement is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("r.txt")});

    ASSERT_EQ(f.DOSOPENREPLACE(), 0);
    ASSERT_EQ(f.DOSWRITE("new text", 8), 0);
    // After DOSCOMMIT, r.txt holds the new bytes, keeps mode 0640 and is again the folder's only
    // entry.
    ASSERT_EQ(f.DOSCOMMIT(), 0);
    EXPECT_EQ(dir.read("r.txt"), QByteArray("new text"));
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(dir.file("r.txt")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 1);
}

TEST(DosFile, WholeFilesThroughMemoryAndBlobs)
{
    testsupport::TempFolder dir;
    freshMessages();
    DOSFMTYPE f;
    f.DEBUG = 0;
    dir.write("in.bin", "payload");
    dir.write("empty.bin", "");
    // FILETOHGLOBAL answers 5 for an empty file and 3 for a missing one. On success BUFSIZE is the
    // file's length and no handle stays open.
    EXPECT_EQ(f.FILETOHGLOBAL(dir.file("empty.bin"), 0), 5);
    EXPECT_EQ(f.FILETOHGLOBAL(dir.file("missing.bin"), 0), 3);
    ASSERT_EQ(f.FILETOHGLOBAL(dir.file("in.bin"), 0), 0);
    EXPECT_EQ(f.BUFSIZE, 7);
    EXPECT_EQ(f.HFILE, -1);

    dir.write("out.bin", "old");
    // With overwrite 0 an existing file is refused with 3 and left as it was. The call with a
    // third argument of 1 writes the buffer and then leaves HGLOBAL empty, so the next write finds
    // no buffer.
    EXPECT_EQ(f.HGLOBALTOFILE(dir.file("out.bin"), 0, 0), 3);
    EXPECT_EQ(f.ERRORSTR, QStringLiteral("parameter to overwrite is false and file exists."));
    EXPECT_EQ(dir.read("out.bin"), QByteArray("old"));
    ASSERT_EQ(f.HGLOBALTOFILE(dir.file("out.bin"), 1, 1), 0);
    EXPECT_EQ(dir.read("out.bin"), QByteArray("payload"));
    EXPECT_FALSE(f.HGLOBAL);
    EXPECT_EQ(f.HGLOBALTOFILE(dir.file("out.bin"), 1, 0), 3);
    EXPECT_EQ(f.ERRORSTR, QStringLiteral("no hglobal in hglobal to file."));

    // ATTACHHGLOBAL refuses a null buffer and an empty one with 3. Given four bytes and 100 as its
    // size argument, it sets BUFSIZE to 4, the buffer's own size.
    EXPECT_EQ(f.ATTACHHGLOBAL(nullptr, 0), 3);
    EXPECT_EQ(f.ERRORSTR, QStringLiteral("Attach hglobal called with a 0 hglobal"));
    EXPECT_EQ(f.ATTACHHGLOBAL(std::make_unique<std::vector<std::uint8_t>>(), 0), 3);
    EXPECT_EQ(f.ERRORSTR, QStringLiteral("could not get size of the hglobal with global size"));
    EXPECT_EQ(f.ATTACHHGLOBAL(std::make_unique<std::vector<std::uint8_t>>(4, 'z'), 100), 0);
    EXPECT_EQ(f.BUFSIZE, 4);
    EXPECT_EQ(f.ALLOCHGLOBAL(0), 3);
    // None of the failures above reached the presenter, since DEBUG is 0.
    EXPECT_TRUE(testsupport::presenter().calls().empty());

    DOSFMTYPE b;
    openWith(b, dir, QStringLiteral("blob.bin"), "12");
    // The blob write goes at the end of "12"; an empty blob is refused with 1.
    b.DOSSEEKFROMEND(0);
    EXPECT_EQ(b.WRITETOBLOB(QByteArray()), 1);
    ASSERT_EQ(b.WRITETOBLOB("345"), 0);
    // READTOBLOB replaces the stale contents with all five bytes, even though the position is at
    // the end after the write.
    QByteArray blob = "stale";
    ASSERT_EQ(b.READTOBLOB(blob), 0);
    EXPECT_EQ(blob, QByteArray("12345"));
}

TEST(DosFile, RenameRemoveAndReadOnly)
{
    testsupport::TempFolder dir;
    DOSFMTYPE f;
    openWith(f, dir, QStringLiteral("a.bin"), "x");
    // Renaming while the file is open returns 1.
    EXPECT_EQ(f.DOSRENAME(dir.file("b.bin")), 1); // still open
    EXPECT_EQ(f.ERRORSTR, QStringLiteral("File Not open. Rename failed."));
    f.DOSCLOSE();
    // A blank new name is refused. Trailing blanks on a new name are dropped, and FILENAME follows
    // the rename.
    EXPECT_EQ(f.DOSRENAME(QStringLiteral("   ")), 1);
    ASSERT_EQ(f.DOSRENAME(dir.file("b.bin") + QStringLiteral("  ")), 0);
    EXPECT_EQ(f.FILENAME, dir.file("b.bin"));
    // A rename into a missing folder fails, and the text names the current file.
    EXPECT_EQ(f.DOSRENAME(dir.file("nema/c.bin")), 1);
    EXPECT_TRUE(f.ERRORSTR.startsWith(QStringLiteral("Error reading file: ") + dir.file("b.bin")));

    ASSERT_EQ(f.DOSSETREADONLY(), 0);
    // DOSSETREADONLY clears every write bit; DOSSETREADWRITE gives the owner write permission
    // back.
    EXPECT_FALSE(QFileInfo(dir.file("b.bin")).permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther));
    ASSERT_EQ(f.DOSSETREADWRITE(), 0);
    EXPECT_TRUE(QFileInfo(dir.file("b.bin")).permissions() & QFile::WriteOwner);

    // DOSREMOVE deletes the file and clears EXISTS; a second remove finds nothing and returns 1.
    ASSERT_EQ(f.DOSREMOVE(), 0);
    EXPECT_EQ(f.EXISTS, 0);
    EXPECT_FALSE(QFileInfo::exists(dir.file("b.bin")));
    EXPECT_EQ(f.DOSREMOVE(), 1);
}

// A rename never replaces a file that is there, whatever guards it, and a file marked
// read-only or held by another open (here or in another process) is neither removed nor
// renamed: the call answers 1 and every file keeps its bytes.
TEST(DosFile, RenameAndRemoveKeepFilesThatAreThereOrHeld)
{
    enum Guard { None, ReadOnly, HeldHere, HeldElsewhere };
    const struct {
        const char* what;
        Guard guard;
    } guards[] = {{"plain", None}, {"marked read-only", ReadOnly}, {"held here", HeldHere}, {"held in another process", HeldElsewhere}};
    for (const auto& g : guards) {
        SCOPED_TRACE(g.what);
        testsupport::TempFolder dir;
        dir.write("a.bin", "source");
        dir.write("b.bin", "target");
        DOSFMTYPE f, target, holder, sourceHolder;
        f.DEBUG = target.DEBUG = holder.DEBUG = sourceHolder.DEBUG = 0;
        f.SETDOSFILENAME(dir.file("a.bin"));
        target.SETDOSFILENAME(dir.file("b.bin"));
        // fromChild carries the child's open result to the parent. toChild keeps the child, and
        // with it its open, alive until letGo writes to it.
        int fromChild[2] = {-1, -1}, toChild[2] = {-1, -1};
        pid_t child = -1;
        // `b.bin` guarded as the case asks: the rename onto it must fail whatever the guard.
        const auto guard = [&](DOSFMTYPE& other, const QString& file) {
            other.OPENMODE = 0x12; // read and write, sharing nothing
            other.SETDOSFILENAME(file);
            if (g.guard == ReadOnly) {
                ASSERT_EQ(other.DOSSETREADONLY(), 0);
            }
            if (g.guard == HeldHere) {
                ASSERT_EQ(other.DOSOPEN(), 0);
            }
            if (g.guard == HeldElsewhere) {
                ASSERT_EQ(::pipe(fromChild), 0);
                ASSERT_EQ(::pipe(toChild), 0);
                child = ::fork();
                ASSERT_GE(child, 0);
                if (child == 0) {
                    char c = other.DOSOPEN() == 0 ? 'o' : 'x';
                    (void)!::write(fromChild[1], &c, 1);
                    (void)!::read(toChild[0], &c, 1); // held until the parent is done
                    ::_exit(0);
                }
                // The parent blocks until the child reports, so the file is held before any rename
                // or remove is tried.
                char c = 0;
                ASSERT_EQ(::read(fromChild[0], &c, 1), 1);
                ASSERT_EQ(c, 'o');
            }
        };
        // letGo undoes any guard. It closes the open and restores write permission; for a child it
        // also releases and reaps it, closes all four pipe ends and resets child so a later guard
        // can fork again.
        const auto letGo = [&](DOSFMTYPE& other) {
            other.DOSCLOSE();
            other.DOSSETREADWRITE();
            if (child > 0) {
                (void)!::write(toChild[1], "x", 1);
                int status = 0;
                ::waitpid(child, &status, 0);
                for (int fd : {fromChild[0], fromChild[1], toChild[0], toChild[1]})
                    ::close(fd);
                child = -1;
            }
        };

        guard(holder, dir.file("b.bin"));
        // Whatever the guard, renaming onto the existing b.bin fails with EEXIST, FILENAME stays
        // a.bin and both files keep their bytes.
        EXPECT_EQ(f.DOSRENAME(dir.file("b.bin")), 1) << "onto a file that is there";
        EXPECT_EQ(f.APIERRORCODE, EEXIST);
        EXPECT_TRUE(f.ERRORSTR.startsWith(QStringLiteral("Error reading file: ") + dir.file("a.bin"))) << f.ERRORSTR.toStdString();
        EXPECT_EQ(f.FILENAME, dir.file("a.bin"));
        EXPECT_EQ(dir.read("a.bin"), QByteArray("source"));
        EXPECT_EQ(dir.read("b.bin"), QByteArray("target"));

        if (g.guard != None) {
            EXPECT_EQ(target.DOSREMOVE(), 1) << "a guarded file is not removed";
            EXPECT_EQ(target.EXISTS, 1);
            // A read-only mark gives EACCES; an open held here or in another process gives EBUSY.
            EXPECT_EQ(target.APIERRORCODE, g.guard == ReadOnly ? EACCES : EBUSY);
            EXPECT_TRUE(target.ERRORSTR.startsWith(dir.file("b.bin") + QStringLiteral(": "))) << target.ERRORSTR.toStdString();
            EXPECT_EQ(dir.read("b.bin"), QByteArray("target"));
        }
        letGo(holder);
        // A held file keeps its name too; once let go it moves.
        if (g.guard == HeldHere || g.guard == HeldElsewhere) {
            guard(sourceHolder, dir.file("a.bin"));
            EXPECT_EQ(f.DOSRENAME(dir.file("c.bin")), 1) << "a held file is not renamed";
            EXPECT_EQ(f.APIERRORCODE, EBUSY);
            EXPECT_FALSE(QFileInfo::exists(dir.file("c.bin")));
            letGo(sourceHolder);
        }
        // With every guard let go, the rename to the free name c.bin and the removal of b.bin both
        // succeed.
        ASSERT_EQ(f.DOSRENAME(dir.file("c.bin")), 0);
        EXPECT_EQ(dir.read("c.bin"), QByteArray("source"));
        ASSERT_EQ(target.DOSREMOVE(), 0);
        EXPECT_EQ(target.EXISTS, 0);
        EXPECT_FALSE(QFileInfo::exists(dir.file("b.bin")));
        // No lock file is left behind by the looks.
        struct stat st{};
        ASSERT_EQ(::stat(QFile::encodeName(dir.file("c.bin")).constData(), &st), 0);
        // The lock path is rebuilt from c.bin's device and inode, which a rename keeps, so it
        // matches any lock taken while a.bin was held.
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/velmora-share-%1/%2-%3").arg(::getuid()).arg(quint64(st.st_dev)).arg(quint64(st.st_ino))));
    }
}

// Processes renaming their files onto one name at once: one takes it, every other file is kept.
TEST(DosFile, RenamesOntoOneNameAtOnceKeepEveryFile)
{
    constexpr int kWriters = 6;
    testsupport::TempFolder dir;
    for (int i = 0; i < kWriters; ++i)
        dir.write(QStringLiteral("w%1.bin").arg(i), QByteArray::number(i));
    // Every child blocks reading go until the parent closes both its ends. Then all the children
    // see end of file at once, and their renames race.
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < kWriters; ++i) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(go[1]);
            char c;
            (void)!::read(go[0], &c, 1); // all start when the pipe closes
            DOSFMTYPE f;
            f.DEBUG = 0;
            f.SETDOSFILENAME(dir.file(QStringLiteral("w%1.bin").arg(i)));
            ::_exit(f.DOSRENAME(dir.file("one.bin")));
        }
        children.push_back(child);
    }
    ::close(go[0]);
    ::close(go[1]);
    int renamed = 0;
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        // An exit status of 0 is a successful DOSRENAME.
        renamed += WEXITSTATUS(status) == 0 ? 1 : 0;
    }
    EXPECT_EQ(renamed, 1);
    int kept = 0;
    for (int i = 0; i < kWriters; ++i)
        kept += QFileInfo::exists(dir.file(QStringLiteral("w%1.bin").arg(i))) ? 1 : 0;
    // Exactly one rename wins, and the other five source files stay where they were.
    EXPECT_EQ(kept, kWriters - 1);
}

// A FIFO, a socket's place or a folder under the name is refused at once, never opened to wait
// for a writer; a missing file is made.
TEST(DosFile, OpenRefusesAnythingButARegularFile)
{
    testsupport::TempFolder dir;
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file("pipe")).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    const struct {
        const char* name;
        int mode;
    } cases[] = {{"pipe", 64}, {"pipe", 66}, {"pipe", 65}, {"folder", 64}, {"folder", 66}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.mode);
        DOSFMTYPE f;
        f.DEBUG = 0;
        f.OPENMODE = c.mode;
        f.SETDOSFILENAME(dir.file(c.name));
        EXPECT_EQ(f.DOSOPEN(), 1);
        EXPECT_EQ(f.HFILE, -1);
        EXPECT_TRUE(f.ERRORSTR.startsWith(QStringLiteral("Error Opening File: ") + dir.file(c.name) + QLatin1Char(' ')));
        // For the FIFO the check is on the text that ends ERRORSTR; for the folder it is on errno
        // EISDIR.
        if (QLatin1String(c.name) == QLatin1String("pipe")) {
            EXPECT_TRUE(f.ERRORSTR.endsWith(QStringLiteral("Nije obična datoteka (cijev, utičnica ili uređaj)."))) << f.ERRORSTR.toStdString();
        } else {
            EXPECT_EQ(f.APIERRORCODE, EISDIR);
        }
    }
    DOSFMTYPE f;
    // A name that does not exist yet opens with the default mode and creates a regular file.
    f.SETDOSFILENAME(dir.file("new.bin"));
    ASSERT_EQ(f.DOSOPEN(), 0);
    EXPECT_TRUE(QFileInfo(dir.file("new.bin")).isFile());
}

TEST(DosFile, FileTimesRoundTripToTheHundredth)
{
    // TzGuard fixes a zone with daylight saving, so local times on either side of a clock change
    // must both round-trip.
    testsupport::TzGuard tz("Europe/Zagreb");
    testsupport::TempFolder dir;
    dir.write("t.bin", "x");
    const int day = vrt::dayFromDate(QDate(2024, 7, 15));
    struct Case {
        DOSFMTYPE::DateTime written;
        DOSFMTYPE::DateTime accessed;
    };
    // Times are hundredths of a second since midnight: 8640000 is 24 × 3600 × 100, and 4567891 is
    // 12:41:18.91.
    const Case cases[] = {
        {{day, 1}, {day, 8640000}},
        {{day, 4567891}, {day + 200, 123}}, // winter and summer time
    };
    for (const Case& c : cases) {
        DOSFMTYPE f;
        // std::nullopt leaves the creation time alone. The write and access times read back equal
        // to the hundredth, and no handle is left open.
        ASSERT_EQ(f.DOSSETFILETIME(std::nullopt, c.written, c.accessed, dir.file("t.bin")), 0);
        DOSFMTYPE::DateTime created, written, accessed;
        ASSERT_EQ(f.DOSGETFILETIME(created, &written, &accessed, dir.file("t.bin")), 0);
        EXPECT_EQ(written.date, c.written.date);
        EXPECT_EQ(written.time, c.written.time);
        EXPECT_EQ(accessed.date, c.accessed.date);
        EXPECT_EQ(accessed.time, c.accessed.time);
        EXPECT_EQ(f.HFILE, -1);
    }
    // A creation time cannot be set here: the call says so and still sets what it can.
    {
        DOSFMTYPE f;
        f.DEBUG = 0;
        const DOSFMTYPE::DateTime written{day + 3, 100};
        // Asking for a creation time answers 3 and fills ERRORSTR, yet the write time is still
        // set; a creation time of {0, 0} gets 0.
        EXPECT_EQ(f.DOSSETFILETIME(DOSFMTYPE::DateTime{day, 1}, written, std::nullopt, dir.file("t.bin")), 3);
        EXPECT_FALSE(f.ERRORSTR.isEmpty());
        DOSFMTYPE::DateTime created, got;
        ASSERT_EQ(f.DOSGETFILETIME(created, &got, nullptr, dir.file("t.bin")), 0);
        EXPECT_EQ(got.date, written.date);
        EXPECT_EQ(f.DOSSETFILETIME(DOSFMTYPE::DateTime{0, 0}, written, std::nullopt, dir.file("t.bin")), 0);
    }
    DOSFMTYPE f;
    DOSFMTYPE::DateTime created;
    // Reading the times of a missing file answers 3 and does not create it.
    EXPECT_EQ(f.DOSGETFILETIME(created, nullptr, nullptr, dir.file("missing")), 3);
    EXPECT_FALSE(QFileInfo::exists(dir.file("missing")));
}

TEST(DosFile, TemporaryFiles)
{
    testsupport::TempFolder dir;
    DOSFMTYPE f;
    QString temp;
    ASSERT_EQ(f.GETTEMPPATH(temp), 0);
    EXPECT_TRUE(temp.endsWith(QLatin1Char('/')));
    QString name;
    // The new file lies in the given folder, its name is returned and stored in FILENAME, and its
    // handle is left open.
    ASSERT_EQ(f.CREATETEMPFILEINFOLDER(dir.path(), name, 66), 0);
    EXPECT_EQ(QFileInfo(name).absolutePath(), dir.path());
    EXPECT_EQ(f.FILENAME, name);
    EXPECT_GE(f.HFILE, 0);
    f.DEBUG = 0;
    // A folder that does not exist gives 1 and an ERRORSTR that starts with the fixed prefix.
    EXPECT_EQ(f.CREATETEMPFILEINFOLDER(dir.file("nema"), name, 0), 1);
    EXPECT_TRUE(f.ERRORSTR.startsWith(QStringLiteral("Error creating temporary file. ")));

    // GETTEMPFILE returns the name of an empty file it has already created.
    ASSERT_EQ(f.GETTEMPFILE(&name), 0);
    EXPECT_TRUE(QFileInfo::exists(name));
    EXPECT_EQ(QFileInfo(name).size(), 0);
    EXPECT_EQ(f.DOSREMOVE(), 0);
}

TEST(HexDec, Conversions)
{
    struct ToHex {
        std::uint32_t value;
        int width;
        const char* text;
    };
    // With a nonzero width, DECTOHEX pads to that width and appends H; width 0 gives neither. A
    // value wider than the width is not cut: 0xABC at width 2 gives ABCH.
    for (const ToHex& c : {ToHex{255, 4, "00FFH"}, ToHex{0, 0, "0"}, ToHex{0xABC, 2, "ABCH"}, ToHex{4294967295u, 0, "FFFFFFFF"}})
        EXPECT_EQ(HEXDECTYPE::DECTOHEX(c.value, c.width), QString::fromLatin1(c.text)) << c.text;
    EXPECT_EQ(HEXDECTYPE::IDECTOHEX(0), QStringLiteral("0"));
    EXPECT_EQ(HEXDECTYPE::HEXCHR(11), QStringLiteral("B"));

    struct FromHex {
        const char* text;
        std::int32_t value;
        int isHex;
    };
    // HEXTODEC converts lowercase digits and a trailing H that ISHEX rejects, and trailing blanks
    // are accepted. Eight F's wrap to -1 in the signed result, while nine significant digits give
    // 0 though leading zeros beyond eight digits are fine; an empty string is hex with value 0.
    for (const FromHex& c : {FromHex{"ffh", 255, 0}, FromHex{"1fh", 31, 0}, FromHex{"1FH", 31, 1}, FromHex{"00FFH  ", 255, 1},
                             FromHex{"12G", 0, 0}, FromHex{"", 0, 1}, FromHex{"FFFFFFFF", -1, 1},
                             FromHex{"7FFFFFFFH", 2147483647, 1}, FromHex{"1FFFFFFFF", 0, 1}, FromHex{"000000001", 1, 1}}) {
        EXPECT_EQ(HEXDECTYPE::HEXTODEC(QString::fromLatin1(c.text)), c.value) << c.text;
        EXPECT_EQ(HEXDECTYPE::ISHEX(QString::fromLatin1(c.text)), c.isHex) << c.text;
    }

    QByteArray bytes;
    // The 17 bytes are i × 15, from 0 up to 240, which is F0.
    for (int i = 0; i < 17; ++i)
        bytes += char(i * 15);
    QString expected;
    for (int i = 0; i < 16; ++i)
        expected += HEXDECTYPE::DECTOHEX(std::uint32_t(i * 15), 2).left(2) + QLatin1Char(' ');
    expected += QStringLiteral("\r\nF0 \r\n");
    // With 1 as the third argument, a CR LF follows the sixteenth byte and the last byte; with 0
    // there are no breaks at all.
    EXPECT_EQ(HEXDECTYPE::BINARYTOHEX(bytes.constData(), 17, 1), expected);
    EXPECT_EQ(HEXDECTYPE::BINARYTOHEX(bytes.constData(), 2, 0), QStringLiteral("00 0F "));
}

// A whole-file replacement keeps to what the file's owner and its other opens asked: a file
// marked read-only (here by this class itself; root would pass the system's check) and a file
// another open holds denying writers are refused, their bytes and mode kept.
TEST(DosFile, AReplacementKeepsToReadOnlyMarksAndDenyWriteOpens)
{
    const struct {
        const char* what;
        bool markReadOnly;
        int otherOpen; // the other open's mode, 0 for none
    } cases[] = {{"marked read-only by this class", true, 0}, {"open elsewhere denying writers", false, 0x20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempFolder dir;
        dir.write("out.bin", "old");
        DOSFMTYPE f, other;
        f.DEBUG = other.DEBUG = 0;
        f.SETDOSFILENAME(dir.file("out.bin"));
        if (c.markReadOnly) {
            ASSERT_EQ(f.DOSSETREADONLY(), 0);
        }
        if (c.otherOpen) {
            other.OPENMODE = c.otherOpen;
            other.SETDOSFILENAME(dir.file("out.bin"));
            ASSERT_EQ(other.DOSOPEN(), 0);
        }
        struct stat before {};
        ASSERT_EQ(::stat(QFile::encodeName(dir.file("out.bin")).constData(), &before), 0);
        // ALLOCHGLOBAL(7) provides a buffer, so the 3 from HGLOBALTOFILE below is about the file
        // and not the missing-buffer case seen earlier.
        ASSERT_EQ(f.ALLOCHGLOBAL(7), 0);
        EXPECT_EQ(f.HGLOBALTOFILE(dir.file("out.bin"), 1, 0), 3);
        EXPECT_EQ(f.DOSOPENREPLACE(), 1);
        EXPECT_EQ(dir.read("out.bin"), QByteArray("old"));
        struct stat after {};
        ASSERT_EQ(::stat(QFile::encodeName(dir.file("out.bin")).constData(), &after), 0);
        // Unchanged mode bits and inode show the file was neither rewritten in place nor swapped
        // for a new one.
        EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
        EXPECT_EQ(after.st_ino, before.st_ino);
        // Closing the other open and restoring mode 0644 lifts both guards, after which the same
        // replacement succeeds.
        other.DOSCLOSE();
        ::chmod(QFile::encodeName(dir.file("out.bin")).constData(), 0644);
        // Let go, the file is replaced again.
        EXPECT_EQ(f.HGLOBALTOFILE(dir.file("out.bin"), 1, 0), 0) << f.ERRORSTR.toStdString();
    }
}
