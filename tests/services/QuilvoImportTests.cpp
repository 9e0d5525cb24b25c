/*
 * Tests the import of translation and substitution tables from tab- or comma-separated bytes.
 * readTable parses bytes into an ImportedTable, and importTable writes the table file that a
 * translator started afterwards reads. The cases cover code pages per language column, quoted CSV
 * fields, refusal of malformed input while the old table survives, file-mode handling by both the
 * library call and the qvimport tool, and the table shipped beside the binaries.
 */
#include "tests/services/QuilvoFixture.h"

#include "services/QuilvoImport.h"
#include "services/StopWindow.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QStringEncoder>

#include <sys/stat.h>

using namespace quilvotest;

namespace {

// Produces the raw bytes a file written in that code page would hold.
QByteArray encoded(const char* codePage, const QString& text)
{
    QStringEncoder e(codePage);
    return e.encode(text);
}

class QuilvoImport : public TranslatorTest {};

// Returns the permission and special bits of the file, or -1 when stat fails.
int modeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

TEST_F(QuilvoImport, DecodesEachColumnWithTheCodePageOfItsLanguage)
{
    // DEFLANG is read as windows-1250, LANG2 as windows-1252 and LANG3 as windows-1251. LANG13 has
    // no code page of its own.
    QByteArray tsv = "DEFLANG\tSRCOFTEXT\tLANG2\tLANG3\tLANG13\r\n";
    tsv += encoded("windows-1250", QStringLiteral("Greška")) + "\tnaslov\t" + encoded("windows-1252", QStringLiteral("Fehler ß"))
         + "\t" + encoded("windows-1251", QStringLiteral("Ошибка")) + "\t" + encoded("ISO-8859-7", QStringLiteral("Σφάλμα")) + "\r\n";
    quilvo::ImportOptions options;
    // Without this entry the import fails with "language 13 has no code page", as the refusal test
    // shows.
    options.codePages[13] = QStringLiteral("ISO-8859-7");
    quilvo::ImportedTable table;
    QString error;
    ASSERT_TRUE(quilvo::readTable(tsv, options, &table, &error)) << error.toStdString();
    ASSERT_EQ(table.translations.size(), 1u);
    const auto& r = table.translations[0];
    EXPECT_EQ(r.deflang, QStringLiteral("Greška"));
    EXPECT_EQ(r.srcoftext, QStringLiteral("naslov"));
    EXPECT_EQ(r.lang[2], QStringLiteral("Fehler ß"));
    EXPECT_EQ(r.lang[3], QStringLiteral("Ошибка"));
    EXPECT_EQ(r.lang[13], QStringLiteral("Σφάλμα"));

    folder.write(QStringLiteral("in.tsv"), tsv);
    int rows = 0;
    ASSERT_TRUE(quilvo::importTable(folder.file(QStringLiteral("in.tsv")), folder.file(QStringLiteral("Velmora.qvl")),
                                    options, &rows, &error))
        << error.toStdString();
    EXPECT_EQ(rows, 1);
    auto t = started(3);
    // The upper-case lookup finds the row, so matching ignores case; language 3 yields the
    // Cyrillic text.
    EXPECT_EQ(t->QVSTR(QStringLiteral("GREŠKA")), QStringLiteral("Ошибка"));
}

TEST_F(QuilvoImport, ReadsQuotedCsvFields)
{
    // A DEFTEXT,SUBTEXT header makes a substitution table. Doubled quotes become one quote, the
    // blank line is skipped, leaving two rows, and a quoted newline stays inside the field.
    const QByteArray csv = "DEFTEXT,SUBTEXT\n"
                           "\"Ime, prezime\",\"Naziv \"\"osobe\"\"\"\n"
                           "\n"
                           "\"Dva\nretka\",Jedan\n";
    quilvo::ImportedTable table;
    QString error;
    ASSERT_TRUE(quilvo::readTable(csv, {}, &table, &error)) << error.toStdString();
    EXPECT_EQ(table.kind, quilvo::TableKind::Substitution);
    ASSERT_EQ(table.substitutions.size(), 2u);
    EXPECT_EQ(table.substitutions[0].deftext, QStringLiteral("Ime, prezime"));
    EXPECT_EQ(table.substitutions[0].subtext, QStringLiteral("Naziv \"osobe\""));
    EXPECT_EQ(table.substitutions[1].deftext, QStringLiteral("Dva\nretka"));
}

TEST_F(QuilvoImport, RefusesBadInputAndKeepsTheOldTable)
{
    quilvo::ImportOptions utf8;
    utf8.utf8 = true;
    // One character over the 512 limit.
    const QByteArray tooLong = QByteArray(513, 'a');
    const struct {
        QByteArray data;
        quilvo::ImportOptions options;
        const char* error;
    } cases[] = {
        {"DEFLANG\tLANG2\tNOTES\nA\tB\tC\n", {}, "column 3 is not a column"},
        {"DEFLANG\tDEFTEXT\nA\tB\n", {}, "not both"},
        {"DEFLANG\tLANG2\nA\tB\nC\n", {}, "line 3: 1 fields where the header has 2"},
        {"DEFLANG,LANG2\n\"A,B\n", {}, "line 2: a quote is not closed"},
        {"DEFLANG\tLANG13\nA\t\xE1\xE2\n", {}, "language 13 has no code page"},
        {"DEFLANG\tLANG2\nA\t\xC3\x28\n", utf8, "line 2, column 2: not valid UTF-8"},
        {"DEFLANG\tLANG2\nZatvori\tClose\nZATVORI \tShut\n", {}, "row 2: the text is listed twice"},
        {"DEFLANG\tLANG2\n" + tooLong + "\tx\n", {}, "has 513 characters, more than 512"},
        {"DEFLANG\tLANG2\n  \tx\n", {}, "row 1: the source text is empty"},
    };
    // Each case must fail with an error containing its fragment. The row "ZATVORI " counts as a
    // duplicate of "Zatvori", so comparison trims spaces and ignores case.
    for (const auto& c : cases) {
        folder.write(QStringLiteral("in.tsv"), c.data);
        QString error;
        EXPECT_FALSE(quilvo::importTable(folder.file(QStringLiteral("in.tsv")), folder.file(QStringLiteral("Velmora.qvl")),
                                         c.options, nullptr, &error));
        EXPECT_TRUE(error.contains(QLatin1String(c.error))) << error.toStdString();
    }
    auto t = started(2); // the fixture's table is still there, whole
    EXPECT_EQ(t->QVSTR(QStringLiteral("Zatvori")), QStringLiteral("Close"));
    // Every failed import left the existing table whole and removed its work file.
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("Velmora.qvl.new"))));
}

// The import replaces a table through the writer, by the program and by the qvimport tool: one
// marked read-only is refused and kept with its mode, one that may be written keeps its mode.
TEST_F(QuilvoImport, AReadOnlyTableIsRefusedAndAWritableOneKeepsItsMode)
{
    folder.write(QStringLiteral("in.tsv"), "DEFLANG\tLANG2\nZatvori\tShut\n");
    const QString table = folder.file(QStringLiteral("Velmora.qvl"));
    const auto tableBytes = [&] { QFile f(table); return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray(); };
    const QByteArray before = tableBytes();
    // Mode 0444.
    ASSERT_TRUE(QFile::setPermissions(table, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    QString error;
    EXPECT_FALSE(quilvo::importTable(folder.file(QStringLiteral("in.tsv")), table, {}, nullptr, &error));
    // The error begins with the table's path.
    EXPECT_TRUE(error.startsWith(table + QStringLiteral(": "))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("samo za čitanje"))) << error.toStdString();
    // The tool says so and fails.
    QProcess tool;
    tool.start(testsupport::binDir() + QStringLiteral("/qvimport"), {folder.file(QStringLiteral("in.tsv")), table});
    ASSERT_TRUE(tool.waitForFinished(60000));
    EXPECT_EQ(tool.exitCode(), 1);
    EXPECT_TRUE(QString::fromLocal8Bit(tool.readAllStandardError()).contains(QStringLiteral("samo za čitanje")));
    EXPECT_EQ(tableBytes(), before);
    EXPECT_EQ(modeOf(table), 0444);
    // Hidden files are included, so no work file of any name matching the pattern remains.
    EXPECT_TRUE(QDir(folder.path()).entryList({QStringLiteral("*Velmora.qvl.*")}, QDir::Files | QDir::Hidden).isEmpty())
        << "no work file left";

    // Writable by its owner and group only: replaced, the mode kept.
    ASSERT_TRUE(QFile::setPermissions(table, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup));
    tool.start(testsupport::binDir() + QStringLiteral("/qvimport"), {folder.file(QStringLiteral("in.tsv")), table});
    ASSERT_TRUE(tool.waitForFinished(60000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    EXPECT_EQ(modeOf(table), 0660);
    auto t = started(2);
    EXPECT_EQ(t->QVSTR(QStringLiteral("Zatvori")), QStringLiteral("Shut"));
}

TEST_F(QuilvoImport, ShippedTableSpeaksEnglish)
{
    // With both the .qvl and the .qvs removed from the data folder, started() has to fall back to
    // the table beside the programs.
    for (const QString& name : {QStringLiteral("Velmora.qvl"), QStringLiteral("Velmora.qvs")})
        QFile::remove(folder.file(name));
    // No table in the data folder: the one shipped beside the programs is used.
    auto t = started(2);
    // The fallback table is not copied into the data folder.
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("Velmora.qvl"))));
    installTranslatorHooks(*t);
    vrt::message(QStringLiteral("Ovaj program se ne može koristiti na ovaj način!"));
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].text, QStringLiteral("This program cannot be used this way!"));

    // Every text of the stop window has its English row.
    QStringList english;
    quilvo::TableFile shipped(quilvo::TableKind::Translation);
    ASSERT_EQ(shipped.open(testsupport::binDir() + QStringLiteral("/Velmora.qvl")), quilvo::ErrNone);
    shipped.forEachTranslation(2, [&](const QString&, const QString& value) { english << value; });
    // Empty setup and the program's real actions; the window is only translated and inspected,
    // never run.
    quilvo::StopWindow w({}, quilvo::StopActions::program()); // only its texts are read
    t->TRANSLATEWINDOW(&w);
    for (QWidget* c : w.findChildren<QWidget*>()) {
        QString text;
        if (auto* l = qobject_cast<QLabel*>(c))
            text = l->text();
        else if (auto* b = qobject_cast<QAbstractButton*>(c))
            text = b->text();
        // Each label or button text must be empty or one of the English values of the shipped
        // table.
        EXPECT_TRUE(text.isEmpty() || english.contains(text)) << text.toStdString();
    }
}

} // namespace
