#include "extensions/LineFile.h"
#include "services/MsExcelClass.h"
#include "services/MsOutlookClass.h"
#include "services/MsWordClass.h"
#include "services/OutlookMailObject.h"
#include "tests/support/ShippedTranslations.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <functional>
#include <memory>
#include <sys/stat.h>

// Every class that writes a file back over the one it read: the workbook (closed with its
// changes, saved, saved under its own name), the document (saved, closed with its changes),
// the line file (a line rewritten) and the mail draft. Each refuses to write over a file that
// changed since it was read, and over one marked read-only.

namespace {

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A second program writing the file: a real process, as another user's program would.
bool otherProgramWrites(const QString& path, const char* script)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), path});
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Another program's save of an office file: an entry of its own added to the package.
const char* const PackageSave = "import sys, zipfile\n"
                                "z = zipfile.ZipFile(sys.argv[1], 'a')\n"
                                "z.writestr('docProps/drugi.xml', '<drugi/>')\n"
                                "z.close()\n";
// Another program's save of a text file: a longer first line, which moves the lines after it,
// written in place.
const char* const TextSave = "import sys\nopen(sys.argv[1], 'r+b').write(b'AAAAA\\r\\nbbb\\r\\nccc\\r\\n')\n";
// Another program's save of a mail draft: a line added to its body.
const char* const DraftSave = "import sys\nopen(sys.argv[1], 'ab').write(b'\\r\\ndrugi program\\r\\n')\n";

// One object holding the file: what it changes, and its save (true when it wrote).
struct Holder {
    std::shared_ptr<void> object;
    std::function<void()> change;
    std::function<bool(QString* error)> save;
};

struct Site {
    const char* name;
    std::function<QString(const testsupport::TempFolder&)> make; // the file, made; its path
    std::function<Holder(const QString& path)> open;
    const char* otherSave;
    const char* refusal; // what the refusal says
};

const char* const Changed = "U međuvremenu ju je promijenio drugi program ili prozor";

QString workbook(const testsupport::TempFolder& folder)
{
    MSEXCELCLASS excel;
    excel.INIT(nullptr, 50, 1, 1, 0);
    excel.OPENFILE("");
    excel.ASSIGN("A1", QStringLiteral("Ponuda"));
    excel.SAVE(folder.file("ponuda.xlsx"));
    return excel.failed() ? QString() : folder.file("ponuda.xlsx");
}

Holder openWorkbook(const QString& path, const std::function<bool(MSEXCELCLASS&)>& save)
{
    auto excel = std::make_shared<MSEXCELCLASS>();
    excel->INIT(nullptr, 50, 1, 1, 0);
    excel->SETDISPLAYALERTS(0);
    excel->OPENFILE(path);
    return {excel, [excel] { excel->ASSIGN("A2", QStringLiteral("čšž")); },
            [excel, save](QString* error) {
                excel->clearError();
                const bool saved = save(*excel) && !excel->failed();
                *error = excel->lastError();
                return saved;
            }};
}

QString document(const testsupport::TempFolder& folder)
{
    MSWORDCLASS word;
    word.INIT(nullptr, 50, 1, 1, 0);
    word.CREATEDOC();
    word.SENDTEXT(QStringLiteral("Dopis"));
    word.SAVE(folder.file("dopis.docx"));
    return word.failed() ? QString() : folder.file("dopis.docx");
}

Holder openDocument(const QString& path, const std::function<void(MSWORDCLASS&)>& save)
{
    auto word = std::make_shared<MSWORDCLASS>();
    word->INIT(nullptr, 50, 1, 1, 0);
    word->OPENDOC(path, 0);
    return {word,
            [word] {
                word->GOBOTTOM();
                word->SENDTEXT(QStringLiteral(" čšž"));
            },
            [word, save](QString* error) {
                word->clearError();
                save(*word);
                *error = word->lastError();
                return !word->failed();
            }};
}

QString textFile(const testsupport::TempFolder& folder)
{
    folder.write("popis.txt", "aaa\r\nbbb\r\nccc\r\n");
    return folder.file("popis.txt");
}

Holder openTextFile(const QString& path)
{
    auto file = std::make_shared<ext::ANYASCIIFILECLASS>();
    file->OPENFILE(path, 2);
    QString line;
    file->READ(line);
    file->READ(line); // "bbb", at 6
    return {file, [] {}, [file](QString* error) {
                const bool replaced = file->REPLACE(QStringLiteral("BBB")) == 0;
                *error = file->errorString();
                return replaced;
            }};
}

QString draft(const testsupport::TempFolder&)
{
    MSOUTLOOKCLASS outlook;
    outlook.INIT(nullptr, 50, 1, 1, 0);
    outlook.CREATEITEM("Mail");
    outlook.SETTO("ana@example.hr");
    outlook.SETSUBJECT(QStringLiteral("Ponuda"));
    const QString id = outlook.SAVE();
    return outlook.failed() ? QString() : QDir(office::mailDraftFolder()).filePath(id + ".eml");
}

Holder openDraft(const QString& path)
{
    auto outlook = std::make_shared<MSOUTLOOKCLASS>();
    outlook->INIT(nullptr, 50, 1, 1, 0);
    outlook->SEARCH(QFileInfo(path).completeBaseName());
    return {outlook, [outlook] { outlook->SETBODY(QStringLiteral("Dodatak čšž")); },
            [outlook](QString* error) {
                outlook->clearError();
                outlook->SAVE();
                *error = outlook->lastError();
                return !outlook->failed();
            }};
}

std::vector<Site> sites()
{
    return {
        {"a workbook closed with its changes", workbook,
         [](const QString& p) { return openWorkbook(p, [](MSEXCELCLASS& x) { x.CLOSE(1); return x.GETPROPERTY("Workbooks.Count") == "0"; }); },
         PackageSave, Changed},
        {"a workbook saved", workbook,
         [](const QString& p) { return openWorkbook(p, [](MSEXCELCLASS& x) { x.SENDCOMMAND("ActiveWorkbook.Save"); return true; }); },
         PackageSave, Changed},
        {"a workbook saved under its own name", workbook,
         [](const QString& p) { return openWorkbook(p, [p](MSEXCELCLASS& x) { x.SAVE(p); return true; }); }, PackageSave, Changed},
        {"a document saved", document, [](const QString& p) { return openDocument(p, [](MSWORDCLASS& w) { w.SAVE(); }); },
         PackageSave, Changed},
        {"a document closed with its changes", document,
         [](const QString& p) { return openDocument(p, [](MSWORDCLASS& w) { w.CLOSEDOC(255); }); }, PackageSave, Changed},
        {"a line rewritten", textFile, openTextFile, TextSave, Changed},
        {"a mail draft saved", draft, openDraft, DraftSave, Changed},
    };
}

class SavedBack : public ::testing::Test {
protected:
    testsupport::TempFolder folder;
    testsupport::ScopedValue<QString> drafts{office::mailDraftFolder(), folder.file("Drafts")};
};

} // namespace

// Another program writes the file between the read and the save: a save of its own is never
// written over (the save is refused with the reason, the other program's file stays as it
// wrote it), while the bytes put back as they were (a copy restored) are still the file read.
TEST_F(SavedBack, AFileAnotherProgramSavedMeanwhileIsNeverWrittenOver)
{
    const char* const sameBytes = "import sys\nd = open(sys.argv[1], 'rb').read()\nopen(sys.argv[1], 'wb').write(d)\n";
    for (const Site& site : sites())
        for (const char* write : {site.otherSave, sameBytes}) {
            const bool theirOwn = write != sameBytes;
            SCOPED_TRACE(std::string(site.name) + (theirOwn ? ", a save of its own" : ", the same bytes"));
            const QString path = site.make(folder);
            ASSERT_FALSE(path.isEmpty());
            Holder holder = site.open(path);
            holder.change();
            ASSERT_TRUE(otherProgramWrites(path, write));
            const QByteArray theirs = bytesOf(path);
            QString error;
            EXPECT_EQ(holder.save(&error), !theirOwn) << error.toStdString();
            if (theirOwn) {
                EXPECT_TRUE(error.contains(QString::fromUtf8(site.refusal))) << error.toStdString();
                EXPECT_EQ(bytesOf(path), theirs);
            }
            QFile::remove(path);
        }
}

// Two objects hold one file: the first one's save stands, the second one's is refused, and
// the first one's changes are in the file.
TEST_F(SavedBack, TheSecondOfTwoObjectsOnOneFileDoesNotUndoTheFirstsSave)
{
    for (const Site& site : sites()) {
        SCOPED_TRACE(site.name);
        const QString path = site.make(folder);
        ASSERT_FALSE(path.isEmpty());
        Holder first = site.open(path), second = site.open(path);
        first.change();
        second.change();
        QString error;
        ASSERT_TRUE(first.save(&error)) << error.toStdString();
        const QByteArray firsts = bytesOf(path);
        EXPECT_FALSE(second.save(&error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(bytesOf(path), firsts);
        QFile::remove(path);
    }
}

// A file marked read-only (0444) is not replaced behind the mark: the save is refused with the
// reason, and the file keeps its bytes and its mode.
TEST_F(SavedBack, AReadOnlyFileIsRefusedAndKeepsItsMode)
{
    for (const Site& site : sites()) {
        SCOPED_TRACE(site.name);
        const QString path = site.make(folder);
        ASSERT_FALSE(path.isEmpty());
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
        const QByteArray before = bytesOf(path);
        Holder holder = site.open(path);
        holder.change();
        QString error;
        EXPECT_FALSE(holder.save(&error));
        EXPECT_TRUE(error.contains(QStringLiteral("Datoteka je samo za čitanje."))) << error.toStdString();
        EXPECT_EQ(bytesOf(path), before);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0444u);
        ::chmod(QFile::encodeName(path).constData(), 0644);
        QFile::remove(path);
    }
}

// A save into a folder that is there, shared with a group, leaves the folder's permissions as
// they were; a folder the save makes is private.
TEST_F(SavedBack, ASaveNeverChangesAFolderItDidNotMake)
{
    const QString shared = folder.file("zajednicka");
    ASSERT_TRUE(QDir().mkpath(shared));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 02775), 0);
    MSEXCELCLASS excel;
    excel.INIT(nullptr, 50, 1, 1, 0);
    excel.OPENFILE("");
    excel.ASSIGN("A1", QStringLiteral("Ponuda"));
    excel.SAVE(shared + "/ponuda.xlsx");
    ASSERT_FALSE(excel.failed()) << excel.lastError().toStdString();
    MSWORDCLASS word;
    word.INIT(nullptr, 50, 1, 1, 0);
    word.CREATEDOC();
    word.SENDTEXT(QStringLiteral("Dopis"));
    word.SAVE(shared + "/nova/dopis.docx");
    ASSERT_FALSE(word.failed()) << word.lastError().toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(shared).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 02775u);
    ASSERT_EQ(::stat(QFile::encodeName(shared + "/nova").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

// Every reason a refused save gives is shipped in English too.
TEST(SavedBackTexts, EveryReasonHasItsEnglishRow)
{
    testsupport::expectEnglishRows({QString::fromUtf8("U međuvremenu ju je obrisao drugi program ili prozor."),
                                    QString::fromUtf8("U međuvremenu ju je promijenio drugi program ili prozor; otvorite je ponovo i "
                                                      "ponovite promjene."),
                                    QString::fromUtf8("Datoteka je samo za čitanje."), QString::fromUtf8("Datoteka već postoji.")});
}
