// Every kind of file the program replaces, on a disk with no room for the new contents: the
// write is refused with a reason, the old file is still there byte for byte, and nothing
// half-written is left beside it.
#include <gtest/gtest.h>

#include "chrome/ToolbarState.h"
#include "controls/GanttModel.h"
#include "controls/HtmlEditor.h"
#include "extensions/FilterBuilder.h"
#include "extensions/LineFile.h"
#include "extensions/RtfControl.h"
#include "protocols/MimeMessage.h"
#include "protocols/ZipKit.h"
#include "runtime/FileReplace.h"
#include "runtime/IniFile.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTextEdit>

#include <functional>

namespace {

// Text that does not fit in the room left: several times the free space, in lines.
QString bigText(int lines = 2000)
{
    // About 2000 lines of roughly 60 characters each, several of them two bytes in UTF-8, which is
    // well over 100 KB and far past the few KB left free.
    QString out;
    for (int i = 0; i < lines; ++i)
        out += QStringLiteral("Redak %1: Obrt Čakovec Šime Žužić, ulica Đure Đakovića %1.\n").arg(i);
    return out;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // A missing file reads as a fixed marker, which never equals real contents.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// What a write told: false with a reason, or true.
struct Told {
    bool ok = false;
    QString why;
};

// One kind of replaced file: how to write its old version, and the write that must fail once only
// room bytes are free.
struct Kind {
    const char* what;
    const char* file;
    // Writes the old file in a fresh folder (the disk still has room).
    std::function<void(const QString& path)> before;
    // The write that runs out of room.
    std::function<Told(const QString& path)> replace;
    qint64 room = 4096; // bytes left free on the disk
};

// A filter list whose messages are kept in `told`.
struct QueryList : ext::FilterListWindows {
    // Messages from the filter list come back to this object's overrides through setWindows. Saves
    // are stored under CURRENTQUERY in the ini at path.
    explicit QueryList(const QString& path)
    {
        filter.APPNAME = QStringLiteral("Velmora");
        filter.PROCNAME = QStringLiteral("Imenik");
        filter.INIT();
        filter.ADDCOL(QStringLiteral("Grad"), QStringLiteral("CON:Grad"), 18, QStringLiteral("@s40"), false);
        filter.INITINI(path);
        filter.setWindows(this);
        filter.CURRENTQUERY = QStringLiteral("Zagrepčani");
    }
    // Rebuilds FILTERQ with the given number of conditions, each joined to the next by OR and the
    // last ended by DONE; for example, 3 gives OR, OR, DONE.
    void save(int conditions)
    {
        filter.FILTERQ.clear();
        for (int i = 0; i < conditions; ++i)
            filter.FILTERQ.push_back({QStringLiteral("Grad"), QStringLiteral("Equal"),
                                      QStringLiteral("Grad Čakovec Šime Žužić %1").arg(i),
                                      i + 1 < conditions ? QStringLiteral("OR") : QStringLiteral("DONE")});
        filter.SAVE();
    }
    // Never supplies a name, so saves go under CURRENTQUERY.
    bool nameWindow(QString&, const std::function<QString(const QString&)>&) override { return false; }
    // Deletes the first listed query only when deleteFirst is set, and records whether remove
    // reported success.
    QString listWindow(QStringList& names, const std::function<bool(const QString&)>& remove) override
    {
        if (deleteFirst)
            deleted = remove(names.value(0));
        return {};
    }
    // Keeps the last message's text as the reason the test checks.
    void inform(const QString& text, const QString&) override { told = text; }
    bool deleteFirst = false;
    bool deleted = false;
    // Always answers yes, so a delete is never stopped by the question.
    bool confirm(const QString&, const QString&) override { return true; }
    ext::CFILTERLIST filter;
    QString told;
};

// 300 long conditions are far more than the free room holds. The result is SAVED and the last
// message told.
Told saveQuery(const QString& path)
{
    QueryList list(path);
    list.save(300);
    return Told{list.filter.SAVED, list.told};
}

// Builds a multipart mail with a plain-text part and one base64-encoded part marked as an
// attachment named prilog.txt, with the given payload.
QByteArray mailWithAttachment(const QByteArray& payload)
{
    return "From: ana@velmora.test\r\nTo: ivo@velmora.test\r\nSubject: Prilog\r\nMIME-Version: 1.0\r\n"
           "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\nTekst\r\n"
           "--b\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=\"prilog.txt\"\r\n"
           "Content-Transfer-Encoding: base64\r\n\r\n"
           + payload.toBase64(QByteArray::Base64Encoding) + "\r\n--b--\r\n";
}

std::vector<Kind> kinds(const testsupport::TempFolder& scratch)
{
    // Writes two CRLF-terminated lines as the old file; a failed ASSERT returns only from the
    // lambda.
    const auto twoLines = [](const QString& p) {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("prvi\r\ndrugi\r\n");
    };
    return {
        {"settings", "Standard.ini",
         [](const QString& p) {
             ASSERT_TRUE(vrt::IniFile(p).put(QStringLiteral("License"), QStringLiteral("CompanyName"),
                                             QStringLiteral("Obrt Čakovec Šime Žužić")));
         },
         [](const QString& p) {
             vrt::IniFile ini(p);
             // Newlines become spaces so the big value stays a single ini line.
             const bool ok = ini.put(QStringLiteral("W_Email"), QStringLiteral("Veliko"), bigText().replace('\n', ' '));
             return Told{ok, ini.errorString()};
         }},
        {"plan", "Plan.xml",
         [](const QString& p) {
             controls::GanttModel m;
             m.InsertItem(0, QStringLiteral("Temelji"));
             ASSERT_TRUE(m.save(p));
         },
         [](const QString& p) {
             controls::GanttModel m;
             for (int i = 0; i < 1500; ++i)
                 m.InsertItem(0, QStringLiteral("Zadatak čćžšđ broj %1").arg(i));
             QString why;
             const bool ok = m.save(p, &why);
             return Told{ok, why};
         }},
        {"mail file", "prilog.txt",
         [](const QString& p) {
             controls::MimeMessage m = controls::MimeMessage::fromBytes(mailWithAttachment("staro"));
             ASSERT_TRUE(m.SaveAttachment(0, p)) << m.LastErrorText().toStdString();
         },
         [](const QString& p) {
             controls::MimeMessage m = controls::MimeMessage::fromBytes(mailWithAttachment(bigText().toUtf8()));
             const bool ok = m.SaveAttachment(0, p);
             return Told{ok, m.LastErrorText()};
         }},
        {"extracted attachment", "Racun.txt",
         [](const QString& p) {
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("stari račun");
         },
         [&scratch](const QString& p) {
             // The big file is written and zipped in the scratch folder, which is not on the small
             // disk, so only the extraction into the file's folder runs out of room.
             scratch.write(QStringLiteral("Racun.txt"), bigText().toUtf8());
             controls::ZipKit* kit = new controls::ZipKit;
             kit->setFileName(scratch.file(QStringLiteral("arhiva.zip")));
             // Store options are set to 0 before the file is added.
             kit->setStoreOptions(0);
             EXPECT_TRUE(kit->addFileAs(scratch.file(QStringLiteral("Racun.txt")), QStringLiteral("Racun.txt")));
             EXPECT_TRUE(kit->save()) << kit->errorText().toStdString();
             kit->setExtractOptions(controls::ZipKit::ExtractOverwrite);
             const bool ok = kit->extract(QString(), QFileInfo(p).absolutePath());
             const Told told{ok, kit->errorText()};
             // The kit was made with new and is let go through Release, after its error text was
             // copied into the result.
             kit->Release();
             return told;
         }},
        {"line file", "Redovi.txt",
         twoLines,
         [](const QString& p) {
             ext::ANYASCIIFILECLASS lines;
             EXPECT_EQ(lines.OPENFILE(p, 2), 0);
             QString first;
             // One line is read first, so REPLACE acts on a line just read.
             EXPECT_EQ(lines.READ(first), 0);
             const int code = lines.REPLACE(bigText().replace('\n', ' '));
             return Told{code == 0, lines.errorString()};
         }},
        {"line appended", "Dnevnik.txt",
         twoLines,
         [](const QString& p) {
             ext::ANYASCIIFILECLASS lines;
             EXPECT_EQ(lines.OPENFILE(p, 2), 0);
             // A single huge line is written, with the newlines replaced by spaces.
             const int code = lines.WRITE(bigText().replace('\n', ' '));
             return Told{code == 0, lines.errorString()};
         }},
        {"saved query", "Upiti.ini", [](const QString& p) { QueryList(p).save(3); }, saveQuery},
        // No room even for the lock beside the file: still the disk, not another program.
        {"saved query, no room at all", "Upiti.ini", [](const QString& p) { QueryList(p).save(3); }, saveQuery, 0},
        {"RTF", "Dopis.rtf",
         [](const QString& p) {
             QTextEdit edit;
             ext::RTFCONTROLCLASS rtf;
             rtf.INIT(&edit);
             edit.setPlainText(QStringLiteral("Poštovani"));
             ASSERT_TRUE(rtf.SAVE(p));
         },
         [](const QString& p) {
             QTextEdit edit;
             ext::RTFCONTROLCLASS rtf;
             rtf.INIT(&edit);
             edit.setPlainText(bigText());
             // The presenter is emptied first, so the first message shown afterwards is the one
             // from this SAVE.
             testsupport::presenter().clear();
             const bool ok = rtf.SAVE(p);
             const auto shown = testsupport::presenter().calls(QStringLiteral("message"));
             return Told{ok, shown.empty() ? QString() : shown.front().text};
         }},
        {"toolbar layout", "Alati.tb",
         [](const QString& p) { ASSERT_TRUE(tbstate::writeFile(p, {CFC_TBBUTTON{}})); },
         [](const QString& p) {
             // There are 2000 buttons, each with a distinct nonzero command id.
             std::vector<CFC_TBBUTTON> many(2000);
             for (size_t i = 0; i < many.size(); ++i)
                 many[i].idCommand = int32_t(i + 1);
             QString why;
             const bool ok = tbstate::writeFile(p, many, &why);
             return Told{ok, why};
         }},
        {"mail being written", "HtmlFile_1.html",
         [](const QString& p) {
             controls::HtmlEditor editor;
             editor.setDocumentHtml(QStringLiteral("<p>Staro</p>"));
             ASSERT_TRUE(editor.saveDocument(p));
         },
         [](const QString& p) {
             controls::HtmlEditor editor;
             editor.setDocumentHtml(QStringLiteral("<p>") + bigText().toHtmlEscaped() + QStringLiteral("</p>"));
             QString why;
             const bool ok = editor.saveDocument(p, &why);
             return Told{ok, why};
         }},
    };
}

} // namespace

TEST(FullDisk, EveryKindOfFileKeepsTheOldFileWholeAndSaysWhy)
{
    testsupport::TempFolder scratch;
    for (const Kind& kind : kinds(scratch)) {
        SCOPED_TRACE(kind.what);
        // Each kind gets a fresh disk, so one kind's leftovers or fill cannot affect the next.
        testsupport::SmallDisk disk(256);
        ASSERT_TRUE(disk.ok());
        const QString path = disk.file(QString::fromLatin1(kind.file));
        kind.before(path);
        const QByteArray old = readAll(path);
        ASSERT_FALSE(old.isEmpty());
        // The fill leaves only kind.room bytes free: 4096 by default, or 0 for the case with no
        // room at all.
        ASSERT_TRUE(disk.fill(kind.room));
        const Told told = kind.replace(path);
        EXPECT_FALSE(told.ok) << "a write that did not fit is reported as done";
        // The reason must carry the disk-full phrase, not just any error text.
        EXPECT_TRUE(told.why.contains(QStringLiteral("nema dovoljno mjesta"))) << told.why.toStdString();
        EXPECT_EQ(readAll(path), old) << "the old file is no longer whole";
        // Nothing half-written is left under another name either.
        QStringList left = QDir(disk.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        // The disk's own filler file and a lock beside the file are allowed; any other name would
        // be a half-written leftover.
        left.removeAll(QStringLiteral(".filler"));
        left.removeAll(QString::fromLatin1(kind.file) + QStringLiteral(".lock"));
        EXPECT_EQ(left, QStringList{QString::fromLatin1(kind.file)});
    }
}

// The routine itself: a write the disk cuts short, or one refused at the sync, leaves the old
// file; a write that fits replaces it whole, keeps its permission, and follows no link.
TEST(FullDisk, TheReplacingRoutineChecksEveryStep)
{
    testsupport::TempFolder t;
    const QString path = t.file(QStringLiteral("a.txt"));
    t.write(QStringLiteral("a.txt"), "staro");
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    struct Case {
        const char* what;
        vrt::FileWriteCall call;
        bool ok;
    };
    // Each case swaps the low-level write the routine uses. With short writes that all land, the
    // routine has to loop, and the replacement succeeds.
    const Case cases[] = {
        {"short writes that all land", [](int fd, const void* d, size_t n) { return ::write(fd, d, std::min<size_t>(n, 3)); }, true},
        {"no room after a few bytes",
         [left = std::make_shared<int>(4)](int fd, const void* d, size_t n) -> ssize_t {
             if (*left <= 0) {
                 errno = ENOSPC;
                 return -1;
             }
             const ssize_t w = ::write(fd, d, std::min<size_t>(n, size_t(*left)));
             *left -= int(w);
             return w;
         },
         false},
        {"a device error", [](int, const void*, size_t) -> ssize_t { errno = EIO; return -1; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous write call is put back right after, so later cases and tests use the real
        // write.
        vrt::FileWriteCall previous = vrt::setFileWriteCall(c.call);
        QString why;
        const bool ok = vrt::replaceFile(path, "novi sadržaj datoteke", &why);
        vrt::setFileWriteCall(std::move(previous));
        EXPECT_EQ(ok, c.ok) << why.toStdString();
        EXPECT_EQ(t.read(QStringLiteral("a.txt")), c.ok ? QByteArray("novi sadržaj datoteke") : QByteArray("staro"));
        // A reason is given exactly when the replace failed.
        EXPECT_EQ(ok, why.isEmpty());
        // The owner read and write set above survive the replace, success or not; Qt also reports
        // the User bits for a file the running user owns.
        EXPECT_EQ(QFile::permissions(path), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
        // Only a.txt remains: no temporary file is left, whether the replace succeeded or failed.
        EXPECT_EQ(QDir(t.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"a.txt"});
        // Restores the old contents so each case starts from the same file.
        t.write(QStringLiteral("a.txt"), "staro");
    }

    // A link planted under the name is replaced; its target is left alone.
    t.write(QStringLiteral("target.txt"), "tuđe");
    const QString link = t.file(QStringLiteral("link.txt"));
    ASSERT_TRUE(QFile::link(t.file(QStringLiteral("target.txt")), link));
    // Replacing through the link's path swaps the link itself for a plain file rather than writing
    // into its target.
    ASSERT_TRUE(vrt::replaceFile(link, "naše"));
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_EQ(t.read(QStringLiteral("link.txt")), QByteArray("naše"));
    EXPECT_EQ(t.read(QStringLiteral("target.txt")), QByteArray("tuđe"));
}

// A name as long as a file name may be, in bytes, of one-byte and two-byte letters: replaced
// whole, and nothing of the temporary file left.
TEST(FullDisk, ANameAtTheLengthLimitIsReplacedToo)
{
    testsupport::TempFolder t;
    // The names are 255 one-byte letters; 127 two-byte letters plus x, which is also 255 bytes;
    // and 250 letters plus .pdf, which is 254 bytes, as the assert below checks.
    for (const QString& name : {QString(255, QLatin1Char('a')), QString(127, QChar(0x17E)) + QLatin1Char('x'),
                                QString(250, QLatin1Char('b')) + QStringLiteral(".pdf")}) {
        SCOPED_TRACE(name.size());
        ASSERT_EQ(QFile::encodeName(name).size(), name.startsWith(QLatin1Char('b')) ? 254 : 255);
        const QString path = t.file(name);
        // The first write creates the file and the second replaces it, so both paths run at the
        // length limit.
        for (const char* content : {"prvi", "drugi"}) {
            QString why;
            ASSERT_TRUE(vrt::replaceFile(path, content, &why)) << why.toStdString();
            EXPECT_EQ(t.read(name), QByteArray(content));
        }
        ASSERT_TRUE(vrt::replaceWithCopy(path, t.file(QStringLiteral("copy"))));
        QStringList left = QDir(t.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        left.sort();
        QStringList expected{name, "copy"};
        expected.sort();
        // Only the long name and copy may remain; sorting both lists makes the order irrelevant.
        EXPECT_EQ(left, expected);
        // Cleared so the next name starts in an empty folder.
        QFile::remove(path);
        QFile::remove(t.file(QStringLiteral("copy")));
    }
}

// Files written to be synced later (a receive's mail) are whole under their names at once and
// synced together; a file gone meanwhile is passed over, a folder that is not there is named.
TEST(FullDisk, FilesSyncedTogetherAreWholeAndAMissingFolderIsNamed)
{
    testsupport::TempFolder t;
    QStringList paths;
    for (int i = 0; i < 3; ++i) {
        vrt::FileReplacer out(t.file(QStringLiteral("posta%1.html").arg(i)));
        // With sync later, commit puts the whole file under its name at once, and the sync is left
        // to syncFiles.
        out.setSyncLater(true);
        ASSERT_TRUE(out.open(0600) && out.write(QByteArray("pošta ") + QByteArray::number(i)) && out.commit())
            << out.errorString().toStdString();
        paths << out.path();
    }
    EXPECT_EQ(t.read(QStringLiteral("posta2.html")), QByteArray("pošta 2"));
    EXPECT_EQ(QDir(t.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).size(), 3) << "no temporary left";
    // A listed file that no longer exists is skipped, and the call still returns 0.
    EXPECT_EQ(vrt::syncFiles(paths + QStringList{t.file(QStringLiteral("nema.html"))}), 0);
    // When the folder itself is missing, the call returns ENOENT instead.
    EXPECT_EQ(vrt::syncFiles({t.file(QStringLiteral("nema/posta.html"))}), ENOENT);
}

// A saved query with more conditions than the disk has room for: saved over an older one or
// deleted, in one write or not at all. The older query and the list stay whole, and the
// builder says why.
TEST(FullDisk, ASavedQueryIsReplacedOrDeletedWholeOrNotAtAll)
{
    // Three amounts of free room, each on a fresh disk; 1200 conditions fit in none of them.
    for (const qint64 room : {8 * 1024, 16 * 1024, 32 * 1024}) {
        SCOPED_TRACE(room);
        testsupport::SmallDisk disk(512);
        ASSERT_TRUE(disk.ok());
        const QString path = disk.file(QStringLiteral("Upiti.ini"));
        QueryList(path).save(3);
        const QByteArray old = readAll(path);
        ASSERT_TRUE(disk.fill(room));
        QueryList list(path);
        list.save(1200);
        EXPECT_FALSE(list.filter.SAVED);
        EXPECT_TRUE(list.told.contains(QStringLiteral("nema dovoljno mjesta"))) << list.told.toStdString();
        EXPECT_EQ(readAll(path), old) << "the query was saved in part";
    }

    // The second half saves the 1200 conditions while there is room, then fills the disk before
    // trying to delete them.
    testsupport::SmallDisk disk(512);
    ASSERT_TRUE(disk.ok());
    const QString path = disk.file(QStringLiteral("Upiti.ini"));
    QueryList list(path);
    list.save(1200);
    ASSERT_TRUE(list.filter.SAVED) << list.told.toStdString();
    const QByteArray saved = readAll(path);
    ASSERT_TRUE(disk.fill(8 * 1024));
    list.deleteFirst = true;
    // LOAD offers the saved queries through listWindow, which, with deleteFirst set, tries to
    // delete the first one on the full disk.
    list.filter.LOAD();
    EXPECT_FALSE(list.deleted);
    EXPECT_TRUE(list.told.contains(QStringLiteral("nema dovoljno mjesta"))) << list.told.toStdString();
    // The refused delete leaves the saved query in the list.
    EXPECT_EQ(list.filter.queryNames(), QStringList{QStringLiteral("Zagrepčani")});
    EXPECT_EQ(readAll(path), saved) << "the query was deleted in part";
}
