#include <gtest/gtest.h>

#include "protocols/ZipKit.h"
#include "tests/support/OrdinaryUser.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Watchdog.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <memory>

#include "protocols/ZipLibrary.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

using namespace controls;

namespace {

struct RecordingSink : ZipKitSink {
    std::vector<int> progress;
    int abortAt = -1;
    bool confirmAnswer = false;
    QStringList askedOverwrite;
    void archiveProgress(int p, bool& abort) override
    {
        progress.push_back(p);
        if (abortAt >= 0 && p >= abortAt)
            abort = true;
    }
    bool confirmOverwrite(const QString& name) override
    {
        askedOverwrite << name;
        return confirmAnswer;
    }
};

struct Kit {
    ZipKit* kit = new ZipKit;
    ~Kit() { kit->Release(); }
    ZipKit* operator->() const { return kit; }
};

// An archive whose entries carry exactly the given names, as a hostile tool could write it.
void writeRawArchive(const QString& path, const QList<QByteArray>& names)
{
    int err = 0;
    zip_t* za = controls::libzip::api().zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(za, nullptr);
    static const char payload[] = "pwned";
    for (const QByteArray& n : names) {
        zip_source_t* s = controls::libzip::api().zip_source_buffer(za, payload, sizeof payload - 1, 0);
        ASSERT_GE(controls::libzip::api().zip_file_add(za, n.constData(), s, ZIP_FL_ENC_RAW), 0) << n.constData();
    }
    ASSERT_EQ(controls::libzip::api().zip_close(za), 0);
}

bool folderIsEmpty(const QString& path)
{
    return QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty();
}

// The files under `path`, at any depth (folders left out).
QStringList filesUnder(const QString& path)
{
    QStringList out;
    QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next().mid(path.size() + 1);
    return out;
}

// A Unix socket bound at `path` (left there when the descriptor closes).
bool makeSocket(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a {};
    a.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    if (fd < 0 || size_t(native.size()) >= sizeof a.sun_path)
        return false;
    std::memcpy(a.sun_path, native.constData(), size_t(native.size()));
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return bound;
}


QString reasonFor(const std::vector<ZipPassedOver>& list, const QString& path)
{
    for (const ZipPassedOver& p : list)
        if (p.path == path)
            return p.reason;
    return QStringLiteral("(not named)");
}

QStringList pythonNames(const QString& archive)
{
    QProcess p;
    p.start("python3", {"-c", "import sys,zipfile\nfor n in zipfile.ZipFile(sys.argv[1]).namelist(): print(n)", archive});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

} // namespace

TEST(ZipKit, BackupSequenceRoundTripsCroatianNamesWithRisingProgress)
{
    testsupport::TempFolder t;
    t.write("Files/Database.db", QByteArray(200000, 'd'));
    t.write("Files/Priloži/Račun čćžšđ.pdf", "PDF body");
    t.write("Email/.hidden", "h");
    t.write("Email/poruka.html", "<p>Šifra</p>");
    const QString archive = t.file("out/Velmora 2026-12-10.zip");
    QDir().mkpath(t.file("out"));

    Kit kit;
    RecordingSink sink;
    const uint32_t cookie = kit->advise(&sink);
    ASSERT_NE(cookie, 0u);
    kit->setFileName(archive);
    kit->setAutoSave(false);
    kit->setStoreOptions(24);
    kit->setExtractOptions(1);
    EXPECT_TRUE(kit->add(t.path() + "\\Files\\*.*"));
    EXPECT_TRUE(kit->add(t.path() + "/Email\\*.*"));
    EXPECT_FALSE(QFileInfo::exists(archive)) << "nothing is written before Save";
    ASSERT_TRUE(kit->save()) << kit->errorText().toStdString();

    ASSERT_FALSE(sink.progress.empty());
    EXPECT_EQ(sink.progress.front(), 0);
    EXPECT_EQ(sink.progress.back(), 100);
    for (size_t i = 1; i < sink.progress.size(); ++i)
        EXPECT_LT(sink.progress[i - 1], sink.progress[i]);

    EXPECT_EQ(kit->count(), std::optional<int>(4));

    const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    if (!unzip.isEmpty()) {
        QProcess p;
        p.start(unzip, {QStringLiteral("-t"), archive});
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
    }

    const QString restored = t.file("restored");
    ASSERT_TRUE(kit->extract(QString(), restored)) << kit->errorText().toStdString();
    for (const char* name : {"Files/Database.db", "Files/Priloži/Račun čćžšđ.pdf", "Email/.hidden",
                             "Email/poruka.html"}) {
        const QString rel = QString::fromUtf8(name);
        QFile f(restored + '/' + rel);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        EXPECT_EQ(f.readAll(), t.read(rel)) << name;
    }
    EXPECT_TRUE(kit->unadvise(cookie));
    EXPECT_FALSE(kit->unadvise(cookie));
}

TEST(ZipKit, HostileEntryNamesAreRefusedAndNothingIsWritten)
{
    const QList<QByteArray> hostile = {"../x", "/etc/x", "a/../../x", "C:/x", "a\\..\\..\\x",
                                       "./../x", "a//b"};
    for (const QByteArray& name : hostile) {
        testsupport::TempFolder t;
        const QString archive = t.file("bad.zip");
        writeRawArchive(archive, {"fine.txt", name});
        Kit kit;
        kit->setFileName(archive);
        QDir().mkpath(t.file("deep/target"));
        EXPECT_FALSE(kit->extract(QString(), t.file("deep/target"))) << name.constData();
        EXPECT_EQ(kit->errorText(), "Unsafe name in archive: " + QString::fromUtf8(name));
        EXPECT_TRUE(folderIsEmpty(t.file("deep/target"))) << name.constData();
        EXPECT_FALSE(QFileInfo::exists(t.file("deep/x")));
        EXPECT_FALSE(QFileInfo::exists(t.file("x")));
    }
    for (const char* ok : {"a/b.txt", "dir/", "Račun.pdf", "..hidden", "a/.b"})
        EXPECT_TRUE(isSafeEntryName(QString::fromUtf8(ok))) << ok;
}

TEST(ZipKit, ExtractDoesNotFollowLinksOutOfTheTarget)
{
    testsupport::TempFolder t;
    const QString archive = t.file("a.zip");
    writeRawArchive(archive, {"link/x", "file"});
    QDir().mkpath(t.file("target"));
    QDir().mkpath(t.file("outside"));
    ASSERT_TRUE(QFile::link(t.file("outside"), t.file("target/link")));
    t.write("outside/victim", "keep");
    ASSERT_TRUE(QFile::link(t.file("outside/victim"), t.file("target/file")));

    Kit kit;
    kit->setFileName(archive);
    kit->setExtractOptions(ZipKit::ExtractOverwrite);
    EXPECT_FALSE(kit->extract(QString(), t.file("target")));
    EXPECT_TRUE(kit->errorText().startsWith("Unsafe name in archive: link/x"));
    EXPECT_FALSE(QFileInfo::exists(t.file("outside/x")));

    // A link in place of a file is replaced by the file, never written through.
    writeRawArchive(archive, {"file"});
    EXPECT_TRUE(kit->extract(QString(), t.file("target"))) << kit->errorText().toStdString();
    EXPECT_EQ(t.read("outside/victim"), QByteArray("keep"));
    EXPECT_FALSE(QFileInfo(t.file("target/file")).isSymLink());
    EXPECT_EQ(t.read("target/file"), QByteArray("pwned"));
}

TEST(ZipKit, ExistingFilesAreKeptUnlessConfirmed)
{
    testsupport::TempFolder t;
    writeRawArchive(t.file("a.zip"), {"a.txt"});
    t.write("target/a.txt", "mine");
    Kit kit;
    RecordingSink sink;
    const uint32_t cookie = kit->advise(&sink);
    kit->setFileName(t.file("a.zip"));
    ASSERT_TRUE(kit->extract(QStringLiteral("*.txt"), t.file("target")));
    EXPECT_EQ(sink.askedOverwrite, QStringList{"a.txt"});
    EXPECT_EQ(t.read("target/a.txt"), QByteArray("mine"));
    sink.confirmAnswer = true;
    ASSERT_TRUE(kit->extract(QString(), t.file("target")));
    EXPECT_EQ(t.read("target/a.txt"), QByteArray("pwned"));
    kit->unadvise(cookie);
}

TEST(ZipKit, AbortFromTheSinkDropsTheArchive)
{
    testsupport::TempFolder t;
    for (int i = 0; i < 20; ++i)
        t.write(QStringLiteral("data/f%1.bin").arg(i), QByteArray(50000, char('a' + i)));
    const QString archive = t.file("b.zip");
    t.write("b.zip", "");
    QFile::remove(archive);
    writeRawArchive(archive, {"old.txt"});
    const QByteArray before = t.read("b.zip");

    Kit kit;
    RecordingSink sink;
    sink.abortAt = 0;
    const uint32_t cookie = kit->advise(&sink);
    kit->setFileName(archive);
    kit->setAutoSave(false);
    ASSERT_TRUE(kit->add(t.file("data") + "\\*.*"));
    EXPECT_FALSE(kit->save());
    EXPECT_TRUE(kit->cancelled());
    EXPECT_FALSE(kit->errorText().isEmpty());
    EXPECT_EQ(t.read("b.zip"), before) << "the old archive stays whole";
    EXPECT_TRUE(QDir(t.path()).entryList({"b.zip*"}, QDir::Files | QDir::Hidden).size() == 1)
        << "no temporary file is left";
    kit->unadvise(cookie);
}

// A sink told of progress may disconnect and delete another sink (or itself): the sink that
// went hears nothing more, and the work goes on to its end.
TEST(ZipKit, AProgressSinkMayRemoveAnotherOrItself)
{
    testsupport::TempFolder t;
    for (int i = 0; i < 20; ++i)
        t.write(QStringLiteral("data/f%1.bin").arg(i), QByteArray(50000, char('a' + i)));
    for (const bool itself : {false, true}) {
        SCOPED_TRACE(itself ? "itself" : "another");
        struct Removing : RecordingSink {
            std::function<void()> act;
            void archiveProgress(int p, bool& abort) override
            {
                RecordingSink::archiveProgress(p, abort);
                if (act)
                    std::exchange(act, nullptr)();
            }
        };
        Kit kit;
        auto first = std::make_unique<Removing>();
        auto second = std::make_unique<RecordingSink>();
        const uint32_t firstCookie = kit->advise(first.get());
        const uint32_t secondCookie = kit->advise(second.get());
        first->act = [&] {
            kit->unadvise(itself ? firstCookie : secondCookie);
            itself ? first.reset() : second.reset();
        };
        const QString archive = t.file(itself ? "itself.zip" : "another.zip");
        kit->setFileName(archive);
        kit->setAutoSave(false);
        ASSERT_TRUE(kit->add(t.file("data") + "\\*.*"));
        EXPECT_TRUE(kit->save()) << kit->errorText().toStdString();
        EXPECT_FALSE(kit->cancelled());
        RecordingSink* left = itself ? static_cast<RecordingSink*>(second.get()) : first.get();
        ASSERT_TRUE(left);
        EXPECT_GT(left->progress.size(), 1u);
        EXPECT_EQ(left->progress.back(), 100);
        kit->unadvise(itself ? secondCookie : firstCookie);
    }
}

// Unpacking stops at the caps on entries, an entry's size and the total, counted while
// inflating; what a refused archive would have written is not there.
TEST(ZipKit, ExtractStopsAtItsCaps)
{
    testsupport::TempFolder t;
    t.write("d/a.txt", QByteArray(3000, 'a'));
    t.write("d/b.txt", QByteArray(3000, 'b'));
    t.write("d/c.txt", QByteArray(100, 'c'));
    {
        Kit kit;
        kit->setFileName(t.file("three.zip"));
        ASSERT_TRUE(kit->add(t.file("d"))) << kit->errorText().toStdString();
    }
    const struct {
        ZipCaps caps;
        const char* says;
    } cases[] = {
        {{2, 1 << 20, 1 << 20}, "more than 2 entries"},
        {{10, 2000, 1 << 20}, "An entry larger than"},
        {{10, 4000, 5000}, "unpacks to more than"},
    };
    for (const auto& c : cases) {
        Kit kit;
        kit->setFileName(t.file("three.zip"));
        kit->setExtractCaps(c.caps);
        const QString target = t.file(QString("out-%1").arg(c.says).replace(' ', '_'));
        EXPECT_FALSE(kit->extract(QString(), target)) << c.says;
        EXPECT_TRUE(kit->errorText().contains(c.says)) << kit->errorText().toStdString();
        // What the run had written before it stopped is taken back: nothing is left as if whole.
        EXPECT_EQ(filesUnder(target), QStringList()) << c.says;
    }
    Kit kit;
    kit->setFileName(t.file("three.zip"));
    kit->setExtractCaps({3, 3000, 6100});
    EXPECT_TRUE(kit->extract(QString(), t.file("all"))) << kit->errorText().toStdString();
}

TEST(ZipKit, FailuresCarryADescription)
{
    testsupport::TempFolder t;
    t.write("d/a.txt", "a");
    struct Case {
        const char* what;
        std::function<bool(ZipKit&)> call;
    };
    const Case cases[] = {
        {"missing folder", [&](ZipKit& k) { return k.add(t.file("nema") + "\\*.*"); }},
        {"missing file", [&](ZipKit& k) { return k.add(t.file("d/b.txt")); }},
        {"no file name", [&](ZipKit& k) { return k.save(); }},
        {"unwritable place", [&](ZipKit& k) {
             k.setFileName(t.file("nema/x.zip"));
             k.setAutoSave(false);
             k.add(t.file("d"));
             return k.save();
         }},
        {"not an archive", [&](ZipKit& k) {
             k.setFileName(t.file("d/a.txt"));
             return k.extract({}, t.file("x"));
         }},
        {"count of no archive", [&](ZipKit& k) {
             k.setFileName(t.file("d/a.txt"));
             return k.count().has_value();
         }},
    };
    for (const Case& c : cases) {
        Kit kit;
        EXPECT_FALSE(c.call(*kit.kit)) << c.what;
        EXPECT_FALSE(kit->errorText().isEmpty()) << c.what;
        EXPECT_FALSE(kit->cancelled()) << c.what;
    }
    Kit kit;
    kit->setFileName(t.file("empty.zip"));
    EXPECT_FALSE(kit->hasPending());
    EXPECT_TRUE(kit->save()) << "nothing added: nothing to write";
    EXPECT_FALSE(QFileInfo::exists(t.file("empty.zip")));
    EXPECT_TRUE(kit->errorText().isEmpty());
}

TEST(ZipKit, LinksAndExcludedPathsStayOutAndAFileGoesInUnderAGivenName)
{
    testsupport::TempFolder t;
    t.write("data/a.txt", "a");
    t.write("data/skip/b.txt", "b");
    t.write("data/live.db", "live");
    t.write("outside/secret.txt", "secret");
    t.write("snapshot.db", "snapshot");
    ASSERT_TRUE(QFile::link(t.file("outside/secret.txt"), t.file("data/link.txt")));
    ASSERT_TRUE(QFile::link(t.file("outside"), t.file("data/linkdir")));
    Kit zip;
    zip->setFileName(t.file("out.zip"));
    zip->setAutoSave(false);
    zip->setStoreOptions(ZipKit::StoreRecurse | ZipKit::StoreFolderName);
    zip->setExcludedPaths({t.file("data/skip"), t.file("data/live.db")});
    ASSERT_TRUE(zip->add(t.file("data") + "/*.*"));
    ASSERT_TRUE(zip->addFileAs(t.file("snapshot.db"), "data/live.db"));
    for (const char* bad : {"../x", "/abs", "a/../../x", "dir/"})
        EXPECT_FALSE(zip->addFileAs(t.file("snapshot.db"), bad)) << bad;
    EXPECT_FALSE(zip->addFileAs(t.file("data/link.txt"), "l.txt")) << "a link is no file to archive";
    ASSERT_TRUE(zip->save());

    int err = 0;
    zip_t* za = controls::libzip::api().zip_open(QFile::encodeName(t.file("out.zip")).constData(), ZIP_RDONLY, &err);
    ASSERT_NE(za, nullptr);
    QStringList names;
    for (zip_int64_t i = 0; i < controls::libzip::api().zip_get_num_entries(za, 0); ++i)
        names << QString::fromUtf8(controls::libzip::api().zip_get_name(za, zip_uint64_t(i), 0));
    names.sort();
    EXPECT_EQ(names, QStringList({"data/a.txt", "data/live.db"}));
    // Neither link is a silent gap: each is named with its reason.
    const QString link = QStringLiteral("Simbolička veza (ne arhivira se ono na što vodi).");
    EXPECT_EQ(reasonFor(zip->passedOver(), t.file("data/link.txt")), link);
    EXPECT_EQ(reasonFor(zip->passedOver(), t.file("data/linkdir")), link);
    EXPECT_EQ(zip->passedOver().size(), 2u);
    zip_stat_t st;
    ASSERT_EQ(controls::libzip::api().zip_stat(za, "data/live.db", 0, &st), 0);
    EXPECT_EQ(st.size, 8u) << "the snapshot's bytes under the live file's name";
    controls::libzip::api().zip_discard(za);
}

TEST(ZipKit, ExcludedPathsHoldWhicheverWayTheFolderOrTheExclusionIsReached)
{
    struct Case {
        const char* listed;   // the folder handed to add()
        const char* excluded; // the file kept out, as the caller names it
    };
    const Case cases[] = {
        {"data", "data/sub/live.db"},
        {"via", "data/sub/live.db"},        // listed through a link to the folder
        {"data", "via/sub/live.db"},        // excluded through the link
        {"via", "via/sub/live.db"},
        {"data", "data/subvia/live.db"},    // through a link to a subfolder
        {"deep/via2", "data/sub/live.db"},  // through a link to a link
    };
    for (const Case& c : cases) {
        testsupport::TempFolder t;
        t.write("data/a.txt", "a");
        t.write("data/sub/live.db", "live");
        t.write("data/sub/kept.txt", "kept");
        ASSERT_TRUE(QDir().mkpath(t.file("deep")));
        ASSERT_TRUE(QFile::link(t.file("data"), t.file("via")));
        ASSERT_TRUE(QFile::link(t.file("data/sub"), t.file("data/subvia")));
        ASSERT_TRUE(QFile::link(t.file("via"), t.file("deep/via2")));
        Kit zip;
        zip->setFileName(t.file("out.zip"));
        zip->setAutoSave(false);
        zip->setStoreOptions(ZipKit::StoreRecurse);
        zip->setExcludedPaths({t.file(c.excluded)});
        ASSERT_TRUE(zip->add(t.file(c.listed) + "/*.*")) << c.listed;
        ASSERT_TRUE(zip->save());

        int err = 0;
        zip_t* za = controls::libzip::api().zip_open(QFile::encodeName(t.file("out.zip")).constData(), ZIP_RDONLY, &err);
        ASSERT_NE(za, nullptr);
        QStringList names;
        for (zip_int64_t i = 0; i < controls::libzip::api().zip_get_num_entries(za, 0); ++i)
            names << QString::fromUtf8(controls::libzip::api().zip_get_name(za, zip_uint64_t(i), 0));
        controls::libzip::api().zip_discard(za);
        names.sort();
        EXPECT_EQ(names, QStringList({"a.txt", "sub/kept.txt"})) << c.listed << " " << c.excluded;
    }
}

// The disk's free room bounds an extraction: an archive that unpacks to more than it (here 2 MB
// of zeros, packed into a few KB) is refused before anything is written, with the reason.
TEST(ZipKit, AnArchiveLargerThanTheDisksRoomIsRefusedBeforeAnythingIsWritten)
{
    testsupport::SmallDisk disk(512);
    ASSERT_TRUE(disk.ok());
    if (!disk.real())
        GTEST_SKIP() << "no disk of its own can be mounted here";
    testsupport::TempFolder t;
    t.write("d/mala.txt", "mala");
    t.write("d/velika.bin", QByteArray(2 << 20, '\0'));
    {
        Kit kit;
        kit->setFileName(t.file("bomba.zip"));
        ASSERT_TRUE(kit->add(t.file("d"))) << kit->errorText().toStdString();
    }
    ASSERT_LT(QFileInfo(t.file("bomba.zip")).size(), 64 << 10);
    Kit kit;
    kit->setFileName(t.file("bomba.zip"));
    EXPECT_FALSE(kit->extract(QString(), disk.file("van")));
    EXPECT_TRUE(kit->errorText().contains(QStringLiteral("Na disku nema dovoljno mjesta"))) << kit->errorText().toStdString();
    EXPECT_EQ(filesUnder(disk.path()), QStringList());
    // What fits is extracted.
    EXPECT_TRUE(kit->extract("mala.txt", disk.file("van"))) << kit->errorText().toStdString();
    EXPECT_EQ(filesUnder(disk.file("van")), QStringList{"d/mala.txt"});
}

// A folder as users have it: a pipe, a socket and a device node are never opened (a pipe
// without a writer would hold open() for ever, a device would be read for ever), a name that
// is not UTF-8 and a folder of such a name are told, never left out unseen; a backslash is a
// name's own character. Everything else is archived and read back alike by unzip, Python's
// zipfile and the component's own extraction.
TEST(ZipKit, OnlyRegularFilesAreArchivedAndWhatIsLeftOutIsNamed)
{
    const testsupport::Watchdog guard(std::chrono::seconds(120), "a save reading a pipe or a device");
    testsupport::TempFolder t;
    const QString data = t.file("data");
    t.write("data/račun.txt", "račun");
    t.write("data/sub/a\\b.txt", "backslash");
    t.write("data/sub/x\\..\\y.txt", "looks like a way out where a backslash parts names");
    ASSERT_EQ(::mkfifo(QFile::encodeName(data + "/cijev").constData(), 0600), 0);
    ASSERT_TRUE(makeSocket(data + "/sub/utičnica"));
    const bool device = ::mknod(QFile::encodeName(data + "/nula").constData(), S_IFCHR | 0600, makedev(1, 5)) == 0;
    const QByteArray oldName = QFile::encodeName(data) + "/ra\xe8un.txt";
    const QByteArray oldFolder = QFile::encodeName(data) + "/mapa\xe8";
    // Qt cannot name these to remove them with the temporary folder.
    const std::shared_ptr<void> removeOldNames(nullptr, [&](void*) {
        ::unlink(oldName.constData());
        ::unlink((oldFolder + "/unutra.txt").constData());
        ::rmdir(oldFolder.constData());
    });
    {
        const int fd = ::open(oldName.constData(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "x", 1), 1);
        ::close(fd);
        ASSERT_EQ(::mkdir(oldFolder.constData(), 0700), 0);
        const int inner = ::open((oldFolder + "/unutra.txt").constData(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(inner, 0);
        ::close(inner);
    }

    Kit kit;
    kit->setFileName(t.file("a.zip"));
    kit->setAutoSave(false);
    ASSERT_TRUE(kit->add(data)) << kit->errorText().toStdString();
    ASSERT_TRUE(kit->save()) << kit->errorText().toStdString();

    const QString notAFile = QStringLiteral("Nije obična datoteka (cijev, utičnica ili uređaj).");
    const QString notUtf8 = QStringLiteral("Ime nije zapisano u UTF-8.");
    const std::vector<ZipPassedOver> passed = kit->passedOver();
    EXPECT_EQ(reasonFor(passed, data + "/cijev"), notAFile);
    EXPECT_EQ(reasonFor(passed, data + "/sub/utičnica"), notAFile);
    if (device) {
        EXPECT_EQ(reasonFor(passed, data + "/nula"), notAFile);
    }
    EXPECT_EQ(reasonFor(passed, QFile::decodeName(oldName)), notUtf8);
    EXPECT_EQ(reasonFor(passed, QFile::decodeName(oldFolder)), notUtf8);
    EXPECT_EQ(reasonFor(passed, data + "/sub/x\\..\\y.txt"), QStringLiteral("Ime se ne može spremiti u arhivu."));
    EXPECT_EQ(passed.size(), device ? 6u : 5u);

    const QStringList expected{"data/račun.txt", "data/sub/a\\b.txt"};
    QStringList unzipNames;
    QProcess unzip;
    unzip.start("unzip", {"-Z1", t.file("a.zip")});
    ASSERT_TRUE(unzip.waitForFinished(60000));
    for (const QString& n : QString::fromUtf8(unzip.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
        if (!n.endsWith('/'))
            unzipNames << n;
    unzipNames.sort();
    EXPECT_EQ(unzipNames, expected);
    QStringList python = pythonNames(t.file("a.zip")).filter(QRegularExpression("[^/]$"));
    python.sort();
    EXPECT_EQ(python, expected);

    // Unpacked again, each name is the one it had.
    ASSERT_TRUE(kit->extract(QString(), t.file("back"))) << kit->errorText().toStdString();
    EXPECT_EQ(t.read("back/data/sub/a\\b.txt"), QByteArray("backslash"));
    EXPECT_EQ(t.read("back/data/račun.txt"), QByteArray("račun"));
    QProcess out;
    out.start("unzip", {"-q", t.file("a.zip"), "-d", t.file("byunzip")});
    ASSERT_TRUE(out.waitForFinished(60000));
    EXPECT_EQ(t.read("byunzip/data/sub/a\\b.txt"), QByteArray("backslash"));
}

// What changes between the walk and the save: a file that became a pipe is passed over and
// named, the save never waiting on it; one the user may no longer read is named with that
// reason; a file added by name must be readable, or the save fails and names it.
TEST(ZipKit, AFileThatCannotBeReadWhenSavedIsPassedOverAndNamed)
{
    const testsupport::Watchdog guard(std::chrono::seconds(120), "a save opening a pipe");
    testsupport::TempFolder t;
    // Open to the ordinary user the case switches to.
    ::chmod(QFile::encodeName(t.path()).constData(), 0777);
    t.write("data/keep.txt", "keep");
    t.write("data/pipe-later", "a file first");
    t.write("data/private.txt", "only mine");
    ::chmod(QFile::encodeName(t.file("data")).constData(), 0777);
    ::chmod(QFile::encodeName(t.file("data/keep.txt")).constData(), 0666);
    ::chmod(QFile::encodeName(t.file("data/private.txt")).constData(), 0666);
    ::chmod(QFile::encodeName(t.file("data/pipe-later")).constData(), 0666);
    (void)::chown(QFile::encodeName(t.file("data/private.txt")).constData(), 65534, 65534);

    testsupport::OrdinaryUser user;
    Kit kit;
    kit->setFileName(t.file("a.zip"));
    kit->setAutoSave(false);
    ASSERT_TRUE(kit->add(t.file("data")));
    ASSERT_TRUE(kit->passedOver().empty());
    ASSERT_TRUE(QFile::remove(t.file("data/pipe-later")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(t.file("data/pipe-later")).constData(), 0666), 0);
    const bool privateToOthers = user.switched || ::geteuid() != 0;
    if (privateToOthers) {
        ASSERT_EQ(::chmod(QFile::encodeName(t.file("data/private.txt")).constData(), 0), 0);
    }
    ASSERT_TRUE(kit->save()) << kit->errorText().toStdString();
    const std::vector<ZipPassedOver> passed = kit->passedOver();
    EXPECT_EQ(reasonFor(passed, t.file("data/pipe-later")), QStringLiteral("Nije obična datoteka (cijev, utičnica ili uređaj)."));
    if (privateToOthers) {
        EXPECT_EQ(reasonFor(passed, t.file("data/private.txt")), QStringLiteral("Nema dozvole za čitanje."));
    }
    EXPECT_EQ(pythonNames(t.file("a.zip")).filter(QRegularExpression("[^/]$")),
              privateToOthers ? QStringList{"data/keep.txt"} : (QStringList{"data/keep.txt", "data/private.txt"}));

    // Found again by the next walk, before anything is written.
    Kit again;
    again->setFileName(t.file("b.zip"));
    again->setAutoSave(false);
    ASSERT_TRUE(again->add(t.file("data")));
    EXPECT_EQ(again->passedOver().size(), privateToOthers ? 2u : 1u);
    ASSERT_TRUE(again->addFileAs(t.file("data/keep.txt"), "by-name.txt"));
    if (privateToOthers) {
        ASSERT_TRUE(again->addFileAs(t.file("data/private.txt"), "private.txt"));
        EXPECT_FALSE(again->save());
        EXPECT_EQ(again->errorText(), t.file("data/private.txt") + ": Nema dozvole za čitanje.");
        EXPECT_FALSE(QFileInfo::exists(t.file("b.zip")));
    }
}

// An extraction that fails part way leaves every file as it was before: those it had already
// replaced get their old contents back, those it made are gone, and nothing of its own is left
// beside them. One that succeeds leaves only the new contents.
TEST(ZipKit, AFailedExtractionLeavesWhatWasThere)
{
    testsupport::TempFolder t;
    const QString archive = t.file("a.zip");
    writeRawArchive(archive, {"a.txt", "sub/b.txt", "new.txt", "taken"});
    t.write("target/a.txt", "old a");
    t.write("target/sub/b.txt", "old b");
    ASSERT_TRUE(QFile::link(t.file("target/a.txt"), t.file("target/link.txt")));
    QDir().mkpath(t.file("target/taken")); // a folder where the last entry's file would go
    const auto state = [&] {
        QStringList out;
        QDirIterator it(t.file("target"), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            out << QDir(t.file("target")).relativeFilePath(path) + "=" + QString::fromUtf8(it.fileInfo().isFile() ? t.read(QDir(t.path()).relativeFilePath(path)) : "");
        }
        out.sort();
        return out;
    };
    const QStringList before = state();

    Kit kit;
    kit->setFileName(archive);
    kit->setExtractOptions(ZipKit::ExtractOverwrite);
    EXPECT_FALSE(kit->extract(QString(), t.file("target")));
    EXPECT_TRUE(kit->errorText().contains("A folder has this name")) << kit->errorText().toStdString();
    EXPECT_EQ(state(), before);

    RecordingSink sink;
    sink.abortAt = 60;
    const uint32_t cookie = kit->advise(&sink);
    QDir(t.file("target/taken")).removeRecursively();
    EXPECT_FALSE(kit->extract(QString(), t.file("target")));
    EXPECT_TRUE(kit->cancelled());
    QStringList withoutTaken = before;
    withoutTaken.removeAll("taken=");
    EXPECT_EQ(state(), withoutTaken);
    kit->unadvise(cookie);

    ASSERT_TRUE(kit->extract(QString(), t.file("target"))) << kit->errorText().toStdString();
    EXPECT_EQ(state(), (QStringList{"a.txt=pwned", "link.txt=pwned", "new.txt=pwned", "sub/b.txt=pwned", "sub=", "taken=pwned"}));
}

// An extraction killed part way, in a second process after it replaced two files, leaves the
// old files under second names beside the new ones. While it still runs, another extraction
// into the folder leaves them alone; once it is gone, the next one puts right what it left as
// a failed extraction would have: the old contents come back where the new file was not
// changed since; a file the user changed since keeps the change and the old one its second
// name; a second name of the same file goes; a file gone gets its old contents back.
TEST(ZipKit, TheNextExtractionPutsRightWhatAKilledOneLeft)
{
    const testsupport::Watchdog guard(std::chrono::seconds(60), "a killed extraction");
    testsupport::TempFolder t;
    writeRawArchive(t.file("a.zip"), {"a.txt", "sub/b.txt", "c.txt", "d.txt"});
    writeRawArchive(t.file("other.zip"), {"other.txt", "sub/other.txt"});
    t.write("target/a.txt", "old a");
    t.write("target/sub/b.txt", "old b");
    t.write("target/c.txt", "old c");
    const auto state = [&] {
        QStringList out;
        QDirIterator it(t.file("target"), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString name = QDir(t.file("target")).relativeFilePath(it.next());
            out << name.section(QLatin1String(".kept-"), 0, 0) + "=" + QString::fromUtf8(t.read("target/" + name));
        }
        out.sort();
        return out;
    };
    const auto extractOther = [&] {
        Kit other;
        other->setFileName(t.file("other.zip"));
        other->setExtractOptions(ZipKit::ExtractOverwrite);
        EXPECT_TRUE(other->extract(QString(), t.file("target"))) << other->errorText().toStdString();
    };

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Halfway (two of four files replaced) it says so and waits to be killed.
        struct Halfway : ZipKitSink {
            int fd = -1;
            void archiveProgress(int p, bool&) override
            {
                if (p < 50)
                    return;
                const char c = 'x';
                if (::write(fd, &c, 1) != 1)
                    ::_exit(1);
                for (;;)
                    ::pause();
            }
        } halfway;
        halfway.fd = ready[1];
        Kit kit;
        kit->setFileName(t.file("a.zip"));
        kit->setExtractOptions(ZipKit::ExtractOverwrite);
        kit->advise(&halfway);
        kit->extract(QString(), t.file("target"));
        ::_exit(2);
    }
    ::close(ready[1]);
    char c = 0;
    const bool halfwayReached = ::read(ready[0], &c, 1) == 1;
    ::close(ready[0]);
    const QStringList killedHalfway{".a.txt=old a", "a.txt=pwned", "sub/.b.txt=old b", "sub/b.txt=pwned", "c.txt=old c"};
    if (halfwayReached) {
        extractOther();
        QStringList expected = killedHalfway + QStringList{"other.txt=pwned", "sub/other.txt=pwned"};
        expected.sort();
        EXPECT_EQ(state(), expected) << "an extraction that runs keeps its second names";
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(halfwayReached);
    ASSERT_TRUE(WIFSIGNALED(status));

    // The user changes one file after the kill; by hand, a second name of the same file and
    // one whose file is gone.
    t.write("target/sub/b.txt", "user's b");
    const timespec later[2] = {{0, UTIME_OMIT}, {::time(nullptr) + 2, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(t.file("target/sub/b.txt")).constData(), later, 0), 0);
    ASSERT_EQ(::link(QFile::encodeName(t.file("target/c.txt")).constData(),
                     QFile::encodeName(t.file("target/.c.txt.kept-0000abcd")).constData()), 0);
    t.write("target/.gone.txt.kept-0000abcd", "old gone");

    extractOther();
    QStringList expected{"a.txt=old a", "sub/b.txt=user's b", "sub/.b.txt=old b", "c.txt=old c", "gone.txt=old gone",
                         "other.txt=pwned", "sub/other.txt=pwned"};
    expected.sort();
    EXPECT_EQ(state(), expected);
}

// An archive name that is a pipe is refused at once by every operation that would open it,
// reading or writing, and a log file that is one is never opened.
TEST(ZipKit, AnArchiveOrALogThatIsAPipeIsRefusedAtOnce)
{
    const testsupport::Watchdog guard(std::chrono::seconds(60), "an archive that is a pipe");
    testsupport::TempFolder t;
    ASSERT_EQ(::mkfifo(QFile::encodeName(t.file("a.zip")).constData(), 0600), 0);
    t.write("data/x.txt", "x");
    const QString reason = t.file("a.zip") + QStringLiteral(": Nije obična datoteka (cijev, utičnica ili uređaj).");
    Kit kit;
    kit->setFileName(t.file("a.zip"));
    EXPECT_FALSE(kit->count());
    EXPECT_EQ(kit->errorText(), reason);
    EXPECT_FALSE(kit->items());
    EXPECT_FALSE(kit->extract(QString(), t.file("out")));
    EXPECT_EQ(kit->errorText(), reason);
    EXPECT_FALSE(kit->add(t.file("data")));
    EXPECT_EQ(kit->errorText(), reason);
    EXPECT_FALSE(kit->remove("*.txt"));
    EXPECT_EQ(kit->errorText(), reason);
    ASSERT_TRUE(kit->setTempDirectory(t.path()));
    EXPECT_FALSE(kit->add(t.file("data")));
    EXPECT_EQ(kit->errorText(), reason);
    kit->setLogFile(t.file("a.zip"));
    EXPECT_FALSE(kit->setLogging(true));
    EXPECT_EQ(kit->errorText(), reason);
}
