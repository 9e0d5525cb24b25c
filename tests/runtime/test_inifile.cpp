#include "runtime/FileReplace.h"
#include "runtime/IniClass.h"
#include "runtime/IniFile.h"
#include "tests/support/FileModes.h"
#include "tests/support/OrdinaryUser.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using testsupport::TempFolder;

namespace {

const QByteArray kSample =
    "; settings\r\n"
    "[QuilvoLang]\r\n"
    "UseLanguage=2\r\n"
    "\r\n"
    "[W_First]\r\n"
    "?L:DfQ=0010000200\r\n"
    "Spaced Key =  \"quoted value\"  \r\n"
    "[SR]\r\n"
    "START=1\r\n";

struct ReadCase {
    const char* section;
    const char* key;
    const char* def;
    const char* expected;
};

} // namespace

TEST(IniFile, ReadsLikePrivateProfile)
{
    TempFolder dir;
    dir.write("Standard.ini", kSample);
    vrt::IniFile ini(dir.file("Standard.ini"));
    const ReadCase cases[] = {
        {"QuilvoLang", "UseLanguage", "1", "2"},
        {"quilvolang", "uselanguage", "1", "2"}, // case-insensitive section and key
        {"W_First", "?L:DfQ", "", "0010000200"},
        {"w_first", "?l:dfq", "", "0010000200"},
        {"W_First", "Spaced Key", "", "quoted value"},
        {"SR", "START", "0", "1"},
        {"SR", "Missing", "dflt", "dflt"},
        {"NoSection", "START", "x", "x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ini.get(c.section, c.key, c.def), QString::fromUtf8(c.expected)) << c.section << "/" << c.key;
    EXPECT_EQ(ini.getInt("SR", "START", 0), 1);
    EXPECT_EQ(ini.getInt("SR", "Missing", 7), 7);
    EXPECT_EQ(ini.sections(), (QStringList{"QuilvoLang", "W_First", "SR"}));
}

TEST(IniFile, MissingFileGivesDefaults)
{
    TempFolder dir;
    vrt::IniFile ini(dir.file("none.ini"));
    EXPECT_FALSE(ini.value("A", "B").has_value());
    EXPECT_EQ(ini.getInt("A", "B", 5), 5);
}

TEST(IniFile, WriteChangesOneLineAndKeepsTheRest)
{
    TempFolder dir;
    dir.write("Standard.ini", kSample);
    vrt::IniFile ini(dir.file("Standard.ini"));
    ASSERT_TRUE(ini.put("sr", "start", "2"));          // existing key, other case
    ASSERT_TRUE(ini.put("W_First", "NewKey", "v"));     // new key in a section
    ASSERT_TRUE(ini.put("Company", "Naziv", "Tvrtka d.o.o. Čakovec")); // new section
    const QByteArray after = dir.read("Standard.ini");
    EXPECT_TRUE(after.contains("START=2\r\n")) << after.constData(); // keeps the key's spelling
    EXPECT_TRUE(after.startsWith("; settings\r\n[QuilvoLang]\r\nUseLanguage=2\r\n"));
    EXPECT_TRUE(after.contains("?L:DfQ=0010000200\r\nSpaced Key =  \"quoted value\"  \r\nNewKey=v\r\n"));
    EXPECT_EQ(ini.get("company", "naziv"), QStringLiteral("Tvrtka d.o.o. Čakovec"));
    ASSERT_TRUE(ini.remove("W_First", "NewKey"));
    EXPECT_FALSE(ini.value("W_First", "NewKey").has_value());

    // The value a key already holds is not written again: the file stays the same file.
    const auto inode = [&] { struct stat st {}; ::stat(QFile::encodeName(dir.file("Standard.ini")).constData(), &st); return st.st_ino; };
    const auto before = inode();
    ASSERT_TRUE(ini.put("SR", "START", "2"));
    EXPECT_EQ(inode(), before);
    ASSERT_TRUE(ini.put("SR", "START", "3"));
    EXPECT_NE(inode(), before);
    EXPECT_EQ(ini.get("SR", "START"), QStringLiteral("3"));
}

// A line of Windows-1250 among UTF-8 lines (one byte an older tool left) is read as the
// letters it holds, every other line as UTF-8; writing another key keeps each untouched
// line's bytes, so nothing turns into mojibake however often the file is written.
TEST(IniFile, EachLineKeepsItsOwnEncodingAcrossWrites)
{
    const QByteArray cp1250Name = "Obrt \xC8" "akovec \x8Aime \x8E" "u\x9Ei\xE6"; // Windows-1250
    const QString name = QStringLiteral("Obrt Čakovec Šime Žužić");
    const struct {
        const char* what;
        QByteArray file;
    } cases[] = {
        {"one old line among UTF-8", "[License]\r\nCompanyName=" + cp1250Name + "\r\n[Grad]\r\nIme=" +
                                         QStringLiteral("Đakovo Ždralovi").toUtf8() + "\r\n"},
        {"a whole old file with LF ends", "[License]\nCompanyName=" + cp1250Name + "\n[Grad]\nIme=\xD0" "akovo \x8E" "dralovi\n"},
        {"no end after the last line", "[Grad]\r\nIme=" + QStringLiteral("Đakovo Ždralovi").toUtf8() +
                                           "\r\n[License]\r\nCompanyName=" + cp1250Name},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        dir.write("Standard.ini", c.file);
        vrt::IniFile ini(dir.file("Standard.ini"));
        EXPECT_EQ(ini.get("License", "CompanyName"), name);
        EXPECT_EQ(ini.get("Grad", "Ime"), QStringLiteral("Đakovo Ždralovi"));
        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(ini.put("SR", "START", QString::number(round + 1))) << ini.errorString().toStdString();
            ASSERT_TRUE(ini.put("Grad", "Novi", QStringLiteral("Čćžšđ ČĆŽŠĐ"))) << ini.errorString().toStdString();
        }
        EXPECT_EQ(ini.get("License", "CompanyName"), name);
        EXPECT_EQ(ini.get("Grad", "Ime"), QStringLiteral("Đakovo Ždralovi"));
        EXPECT_EQ(ini.get("Grad", "Novi"), QStringLiteral("Čćžšđ ČĆŽŠĐ"));
        EXPECT_EQ(ini.get("SR", "START"), QStringLiteral("2"));
        // Every line of the old file is still there, byte for byte.
        const QByteArray now = dir.read("Standard.ini");
        for (QByteArray line : c.file.split('\n')) {
            if (line.endsWith('\r'))
                line.chop(1);
            EXPECT_TRUE(now.contains(line)) << line.toStdString();
        }
    }
}

TEST(IniFile, SeveralKeysOfASectionGoInOneWrite)
{
    using Entries = std::vector<std::pair<QString, QString>>;
    struct Case {
        const char* name;
        const char* section;
        Entries entries;
        bool written; // the file was replaced (a new inode)
        QByteArray expected;
    };
    const Case cases[] = {
        {"both keys new", "QuilvoLang", {{"Ok", "&Ok"}, {"Cancel", "&Prekid"}}, true,
         "; settings\r\n[QuilvoLang]\r\nUseLanguage=2\r\nOk=&Ok\r\nCancel=&Prekid\r\n\r\n[W_First]\r\n"
         "?L:DfQ=0010000200\r\nSpaced Key =  \"quoted value\"  \r\n[SR]\r\nSTART=1\r\n"},
        {"one held, one changed", "SR", {{"start", "1"}, {"Filter", "Čćžšđ"}}, true,
         kSample + QByteArray("Filter=Čćžšđ\r\n")},
        {"the section is new", "Šifre", {{"A", "1"}, {"B", "2"}}, true,
         kSample + QByteArray("\r\n[Šifre]\r\nA=1\r\nB=2\r\n")},
        {"every key already holds", "QuilvoLang", {{"uselanguage", "2"}}, false, kSample},
        {"one key refused, none written", "SR", {{"START", "5"}, {"A=B", "1"}}, false, kSample},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        dir.write("Standard.ini", kSample);
        struct stat before {};
        ASSERT_EQ(::stat(dir.file("Standard.ini").toLocal8Bit().constData(), &before), 0);
        vrt::IniFile ini(dir.file("Standard.ini"));
        const bool refused = std::string(c.name).find("refused") != std::string::npos;
        EXPECT_EQ(ini.put(QString::fromUtf8(c.section), c.entries), !refused) << ini.errorString().toStdString();
        EXPECT_EQ(dir.read("Standard.ini"), c.expected);
        struct stat after {};
        ASSERT_EQ(::stat(dir.file("Standard.ini").toLocal8Bit().constData(), &after), 0);
        EXPECT_EQ(after.st_ino != before.st_ino, c.written);
    }
}

// Settings name the user's mail (a receive's problem lines), so they are the user's alone
// whatever the umask: a new file, a replaced one and one a write finds already holding its
// value; a share's file that other users' programs read keeps its permission.
TEST(IniFile, SettingsAreWrittenForTheirOwnerAlone)
{
    testsupport::ScopedUmask openToAll(022);
    const auto modeOf = [](const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 07777;
    };
    const struct {
        const char* what;
        int before; // -1: no file yet
        vrt::IniFile::Access access;
        const char* value;
        mode_t after;
    } cases[] = {
        {"a new file", -1, vrt::IniFile::Access::Private, "1", 0600},
        {"a readable file replaced", 0644, vrt::IniFile::Access::Private, "2", 0600},
        {"a readable file whose value is already there", 0664, vrt::IniFile::Access::Private, "1", 0600},
        {"a private file", 0600, vrt::IniFile::Access::Private, "2", 0600},
        {"a file only its owner reads", 0400, vrt::IniFile::Access::Private, "1", 0400},
        {"a share's new file", -1, vrt::IniFile::Access::Shared, "1", 0644},
        {"a share's file keeps its permission", 0664, vrt::IniFile::Access::Shared, "2", 0664},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        const QString path = dir.file("Standard.ini");
        if (c.before >= 0) {
            dir.write("Standard.ini", "[SR]\r\nPROBLEM=1\r\n");
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(c.before)), 0);
        }
        vrt::IniFile ini(path, c.access);
        ASSERT_TRUE(ini.put("SR", "PROBLEM", c.value)) << ini.errorString().toStdString();
        EXPECT_EQ(ini.get("SR", "PROBLEM"), QString::fromLatin1(c.value));
        EXPECT_EQ(modeOf(path), c.after);
        ASSERT_TRUE(ini.remove("SR", "PROBLEM")) << ini.errorString().toStdString();
        EXPECT_EQ(modeOf(path), c.after);
    }
}

// A replacement that narrows the permission does so before the first byte goes in: the
// temporary file is never readable by others.
TEST(FileReplacer, APrivateReplacementIsPrivateBeforeItsContent)
{
    testsupport::ScopedUmask openToAll(022);
    TempFolder dir;
    dir.write("Standard.ini", "[SR]\r\nPROBLEM=Ana: Ponuda\r\n");
    ASSERT_EQ(::chmod(QFile::encodeName(dir.file("Standard.ini")).constData(), 0644), 0);
    vrt::FileReplacer out(dir.file("Standard.ini"));
    ASSERT_TRUE(out.open(0600));
    const QStringList temps = QDir(dir.path()).entryList({QStringLiteral(".Standard.ini.*")}, QDir::Files | QDir::Hidden);
    ASSERT_EQ(temps.size(), 1);
    QFile temp(dir.file(temps[0]));
    EXPECT_EQ(temp.size(), 0);
    EXPECT_EQ(temp.permissions() & 0x0077, 0);
    ASSERT_TRUE(out.write("[SR]\r\n") && out.commit());
    EXPECT_EQ(QFileInfo(dir.file("Standard.ini")).permissions() & 0x0077, 0);
}

TEST(IniFile, UnwritableFileIsReportedNotIgnored)
{
    TempFolder dir;
    vrt::IniFile ro("/proc/velmora-cannot-write.ini");
    EXPECT_FALSE(ro.put("A", "B", "C"));
    EXPECT_FALSE(ro.errorString().isEmpty());
}

// A pipe where the settings' lock goes is never opened, and the refusal names it for what it
// is: no other program holds the settings.
TEST(IniFile, APipeInPlaceOfTheLockIsNamedNotTakenForAHolder)
{
    TempFolder dir;
    const QString ini = dir.file(QStringLiteral("Standard.ini"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(ini + QStringLiteral(".lock")).constData(), 0600), 0);
    vrt::IniFile settings(ini);
    EXPECT_FALSE(settings.put("A", "B", "C"));
    EXPECT_EQ(settings.errorString(),
              ini + QStringLiteral(".lock: Nije obična datoteka (cijev, utičnica ili uređaj)."));
    EXPECT_FALSE(QFileInfo::exists(ini)) << "nothing written past the lock";
}

TEST(IniFile, RefusesWhatWouldReadBackAsOtherLines)
{
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    const Case refused[] = {
        {"QuilvoLang", "Ok", "&Ok\r\n[SR]\r\nSTART=1"}, // would add a section and a key
        {"QuilvoLang", "Ok", "&Ok\nSTART=1"},
        {"QuilvoLang", "Ok", "&Ok\rx"},
        {"QuilvoLang", "Ok\r\n[SR]\r\nSTART", "1"},
        {"SR]\r\nSTART=1\r\n[X", "A", "1"},
        {"SR] x", "A", "1"},
        {"SR", "START=1\r\nA", "2"},
        {"SR", "A=B", "1"},
        {"SR", "[SR]", "1"},
        {"SR", ";A", "1"},
        {"SR", " ", "1"},
    };
    TempFolder dir;
    dir.write("Standard.ini", kSample);
    vrt::IniFile ini(dir.file("Standard.ini"));
    for (const Case& c : refused) {
        SCOPED_TRACE(std::string(c.section) + " / " + c.key + " / " + c.value);
        EXPECT_FALSE(ini.put(QString::fromUtf8(c.section), QString::fromUtf8(c.key), QString::fromUtf8(c.value)));
        EXPECT_FALSE(ini.errorString().isEmpty());
        EXPECT_EQ(dir.read("Standard.ini"), kSample);
    }
    // What reads back as written stays allowed: "=" and "]" inside a value, "[" inside a key.
    ASSERT_TRUE(ini.put("SR", "Filter", "A=B ]"));
    ASSERT_TRUE(ini.put("SR", "a[1]", "x"));
    EXPECT_EQ(ini.get("SR", "Filter"), QStringLiteral("A=B ]"));
    EXPECT_EQ(ini.get("SR", "a[1]"), QStringLiteral("x"));
    EXPECT_EQ(ini.get("SR", "START"), QStringLiteral("1"));
    EXPECT_EQ(ini.sections(), (QStringList{"QuilvoLang", "W_First", "SR"}));
}

// A value reads back as it was written, whatever quotes or blanks it starts or ends with (a
// company name written wholly in quotes), and one read from a file written by hand keeps
// reading as it did.
TEST(IniFile, AValueReadsBackAsWritten)
{
    TempFolder dir;
    dir.write("Standard.ini", kSample);
    vrt::IniFile ini(dir.file("Standard.ini"));
    const char* values[] = {"\"Tvrtka\"", "\"\"", "\"", "\"Ča\" d.o.o.", "Tvrtka \"Ša\"", " razmak", "razmak ",
                            "\" \"", "\"\"\"", "obično", ""};
    for (const char* v : values) {
        SCOPED_TRACE(v);
        const QString value = QString::fromUtf8(v);
        ASSERT_TRUE(ini.put("License", "CompanyName", value));
        EXPECT_EQ(ini.get("License", "CompanyName"), value);
        const QByteArray file = dir.read("Standard.ini");
        ASSERT_TRUE(ini.put("License", "CompanyName", value)); // held: not written again
        EXPECT_EQ(dir.read("Standard.ini"), file);
    }
    ASSERT_TRUE(ini.put("License", "CompanyName", "Tvrtka"));
    EXPECT_TRUE(dir.read("Standard.ini").contains("CompanyName=Tvrtka\r\n")) << "a plain value is written plain";
    EXPECT_EQ(ini.get("W_First", "Spaced Key"), QStringLiteral("quoted value"));
}

TEST(IniFile, AFileThatCannotBeReadIsNeverReplaced)
{
    TempFolder dir;
    dir.write("Standard.ini", kSample);
    const QString path = dir.file("Standard.ini");
    // The folder is the writer's, the file is not readable to it: a replace would succeed.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(QFile::encodeName(dir.path()).constData(), 65534, 65534), 0);
    }
    ASSERT_TRUE(QFile::setPermissions(path, QFile::WriteOwner));
    {
        testsupport::OrdinaryUser user;
        if (::geteuid() == 0) {
            GTEST_SKIP() << "cannot act as an ordinary user";
        }
        vrt::IniFile ini(path);
        EXPECT_FALSE(ini.put("SR", "START", "0"));
        EXPECT_TRUE(ini.errorString().contains(path)) << ini.errorString().toStdString();
        EXPECT_FALSE(ini.remove("SR", "START"));
    }
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    EXPECT_EQ(dir.read("Standard.ini"), kSample) << "every other setting is still there";
}

TEST(IniFile, TwoProcessesWritingDifferentKeysLoseNothing)
{
    TempFolder dir;
    const QString file = dir.file("Standard.ini");
    const QString self = QCoreApplication::applicationFilePath();
    QProcess a, b;
    a.start(self, {"--ini-writer", file, "SR", "a", "40"});
    b.start(self, {"--ini-writer", file, "SR", "b", "40"});
    ASSERT_TRUE(a.waitForFinished(60000));
    ASSERT_TRUE(b.waitForFinished(60000));
    EXPECT_EQ(a.exitCode(), 0);
    EXPECT_EQ(b.exitCode(), 0);
    vrt::IniFile ini(file);
    EXPECT_EQ(ini.keys("SR").size(), 80);
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(ini.get("SR", QStringLiteral("a%1").arg(i)), QString::number(i));
        EXPECT_EQ(ini.get("SR", QStringLiteral("b%1").arg(i)), QString::number(i));
    }
}

// With no byte left, even the write's lock file cannot be made: the reason given is the full
// disk, not another program holding the file.
TEST(IniFile, AFullDiskIsNamedAsTheCause)
{
    testsupport::SmallDisk disk(256);
    ASSERT_TRUE(disk.ok());
    vrt::IniFile ini(disk.file("Standard.ini"));
    ASSERT_TRUE(ini.put("License", "CompanyName", "Obrt Šime Žužić"));
    ASSERT_TRUE(disk.fill(0));
    EXPECT_FALSE(ini.put("License", "CompanyName", "Obrt Đurđa Čačić"));
    EXPECT_TRUE(ini.errorString().contains("Na disku nema dovoljno mjesta.")) << ini.errorString().toStdString();
    EXPECT_FALSE(ini.errorString().contains("drugi program")) << ini.errorString().toStdString();
    EXPECT_EQ(ini.get("License", "CompanyName"), "Obrt Šime Žužić");
}

// A disk with free blocks but no file left to make is a full disk as well: the settings'
// lock file cannot be made there.
TEST(IniFile, ADiskOutOfFilesIsAFullDisk)
{
    testsupport::SmallDisk disk(16 * 1024, 64);
    if (!disk.real())
        GTEST_SKIP() << "no file system can be mounted here";
    vrt::IniFile ini(disk.file("Standard.ini"));
    ASSERT_TRUE(ini.put("License", "CompanyName", "Obrt Šime Žužić"));
    ASSERT_TRUE(disk.fillFiles());
    EXPECT_FALSE(ini.put("License", "CompanyName", "Obrt Đurđa Čačić"));
    EXPECT_TRUE(ini.errorString().contains("Na disku nema dovoljno mjesta.")) << ini.errorString().toStdString();
    EXPECT_EQ(ini.get("License", "CompanyName"), "Obrt Šime Žužić");
    disk.release();
    EXPECT_TRUE(ini.put("License", "CompanyName", "Obrt Đurđa Čačić")) << ini.errorString().toStdString();
}

// The user's settings store (accounts, folders, window places) is the user's alone whatever the
// umask: a new store, and one an earlier run left open to all, once QSettings has saved into it.
// A run that only reads makes no file; one left open is closed as soon as it is opened.
TEST(IniClass, TheUsersSettingsStoreIsTheirsAloneWhateverTheUmask)
{
    testsupport::ScopedUmask openToAll(0);
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Velmora");
    const auto modeOf = [](const QString& path) {
        struct stat st {};
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 07777;
    };
    for (const bool leftOpen : {false, true}) {
        SCOPED_TRACE(leftOpen ? "left open" : "new");
        const QString name = leftOpen ? QStringLiteral("Otvoreno") : QStringLiteral("Novo");
        const QString file = folder + QLatin1Char('/') + name + QStringLiteral(".conf");
        if (leftOpen) {
            ASSERT_TRUE(QDir().mkpath(folder));
            ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
            QFile old(file);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("[Prije]\nVrijednost=1\n");
            old.close();
            ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0666), 0);
        }
        vrt::IniClass settings;
        settings.init(name);
        EXPECT_EQ(settings.fetch(QStringLiteral("Email"), QStringLiteral("Interval")), QString());
        settings.update();
        if (leftOpen) {
            EXPECT_EQ(modeOf(folder), 0700u);
            EXPECT_EQ(modeOf(file), 0600u);
        } else {
            settings.kill();
            EXPECT_FALSE(QFileInfo::exists(file) || QFileInfo(file).isSymLink()) << "a run that wrote nothing made the store";
            settings.init(name);
        }
        settings.update(QStringLiteral("Email"), QStringLiteral("Interval"), 5);
        settings.kill();
        EXPECT_EQ(modeOf(folder), 0700u);
        EXPECT_EQ(modeOf(file), 0600u);
        settings.init(name);
        EXPECT_EQ(settings.fetch(QStringLiteral("Email"), QStringLiteral("Interval")), QStringLiteral("5"));
        EXPECT_EQ(settings.fetch(QStringLiteral("Prije"), QStringLiteral("Vrijednost")), leftOpen ? QStringLiteral("1") : QString());
        settings.kill();
        QFile::remove(file);
    }
}
