/*
 * Fills a spreadsheet template from the finance data and saves it as a new workbook. Each public
 * export gathers its rows first and stops with a message if they cannot be read, then hands a
 * cell-filling callback to runExport. runExport opens the template, translates its fixed headings,
 * writes the company header and then runs the callback, so the callback's cells are written last.
 * It then saves under a fresh name in the Excel folder, closes the workbook and asks the desktop
 * to open the file. Template lookup, file naming and amount and date conversion are shared helpers
 * used by all four exports.
 */
#include "procedures/finance/FinanceExports.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QUrl>
#include <optional>

#include "procedures/documents/BusinessData.h"
#include "services/MsExcelClass.h"
#include "procedures/finance/FinanceCharts.h"
#include "procedures/finance/FinanceReports.h"
#include "runtime/DateTime.h"
#include "runtime/Dialogs.h"
#include "runtime/StepFault.h"
#include "runtime/IniFile.h"
#include "runtime/Odbc.h"
#include "runtime/PrivateFiles.h"

#include <cstring>

namespace finance {

namespace {

// A category name as part of a file name: no folder separators or characters a file system refuses.
QString fileNamePart(QString name)
{
    // Backslash, slash, colon, the wildcard and quote characters, angle brackets, the pipe and
    // every control character below 0x20 become underscores; trimming runs after replacement, so
    // only outer whitespace is dropped: "A/B: x " gives "A_B_ x".
    static const QRegularExpression refused(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]"));
    name.replace(refused, QStringLiteral("_"));
    return name.trimmed();
}

// Every user-visible text here passes through the side's translate, so the Croatian literals are
// source keys rather than final wording.
QString trText(const ExportDeps& d, const char* text)
{
    return d.side.translate(QString::fromUtf8(text));
}

// A decimal written as a number cell from toString(2), so sums appear as numbers the spreadsheet
// can calculate with, not as text.
office::CellNumber number(const vrt::Decimal& d) { return {QString::fromStdString(d.toString(2))}; }

// The templates' own texts (the headings and the sheet's name) in the program's language.
struct TemplateTexts {
    const char* templateName;
    const char* sheet;
    // Cell address paired with the heading to translate into it; these cells are written before
    // the export's own cells, so an export can still overwrite one.
    std::vector<std::pair<const char*, const char*>> cells;
};

const std::vector<TemplateTexts>& templateTexts()
{
    static const std::vector<TemplateTexts> texts = {
        {"income-expenses.xlsx", "Prihodi i troskovi", {{"E3", "Datum:"}, {"A16", "Naziv"}, {"F16", "Iznos"}, {"A20", "Saldo"}}},
        {"input-document.xlsx", "Ulazni dokument", {{"E3", "Datum:"}, {"A16", "Naziv"}, {"F16", "Iznos"}, {"A39", "Ukupno"}}},
        {"invoice-template.xlsx", "Racun",
         {{"E3", "Datum:"}, {"E4", "Oznaka:"}, {"E5", "Kupac:"}, {"A16", "Naziv"}, {"E16", "PDV"}, {"F16", "Iznos"},
          {"E34", "Osnovica"}, {"E35", "Rabat"}, {"E36", "PDV ukupno"}, {"A39", "Ukupno"}}},
        {"state.xlsx", "Stanje", {{"E3", "Datum:"}, {"A16", "Naziv"}, {"F16", "Iznos"}}},
    };
    return texts;
}

void translateTemplate(MSEXCELCLASS& excel, const ExportDeps& deps, const char* templateName)
{
    // Matches on the exact file name; a template not listed keeps its headings untranslated and
    // the sheet keeps its name.
    for (const TemplateTexts& t : templateTexts())
        if (std::strcmp(t.templateName, templateName) == 0) {
            // Renames the sheet that is current after opening, not a sheet found by name.
            excel.SETSHEETNAME(short(excel.GETSHEETINDEX()), trText(deps, t.sheet));
            for (const auto& [cell, text] : t.cells)
                excel.ASSIGN(QString::fromLatin1(cell), trText(deps, text));
        }
}

// The shared frame of every export: the template, the header, the export's own cells,
// then the new file, saved and opened. Any failure is told and nothing is opened.
int runExport(const ExportDeps& deps, const char* templateName, const QString& prefix,
              const std::function<void(MSEXCELCLASS&)>& cells)
{
    const QString folder = QDir(deps.dataFolder).filePath(QStringLiteral("Excel"));
    // Made private when missing; a folder that is there is the user's and keeps its mode (a
    // shared 02775 folder stays shared).
    vrt::makeMissingPrivateFolders(folder);
    // The data folder's own copy is preferred; when neither copy exists, the message names the
    // data-folder path, where a user would put one.
    const QString source = templatePath(deps, QString::fromLatin1(templateName));
    if (source.isEmpty()) {
        vrt::message(trText(deps, "Predložak nije pronađen:") + QLatin1Char(' ')
                         + QDir(deps.dataFolder).filePath(QStringLiteral("Templates/") + QLatin1String(templateName)),
                     QString(), vrt::Icon::Hand);
        return 0;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    MSEXCELCLASS excel;
    // OPENFILE runs only when INIT did not fail, and opened records whether a workbook is open, so
    // CLOSE is called only for a workbook that was actually opened.
    excel.INIT(deps.window, 50, 1, 1, 0);
    if (!excel.failed())
        excel.OPENFILE(source);
    bool ok = !excel.failed();
    const bool opened = ok;
    QString path;
    if (ok) {
        // The order matters: translated headings, then the company header, then the export's
        // cells, so later writes win for any cell they share.
        translateTemplate(excel, deps, templateName);
        WriteCompanyHeader(excel, deps);
        cells(excel);
        // Selects A1 so the saved workbook's selection is the top-left cell rather than the last
        // cell written.
        excel.SELECT(QStringLiteral("A1"));
        // The name is made only after the cells are written, just before saving, so the existence
        // check in exportPath is as close to the save as possible.
        path = exportPath(deps.dataFolder, fileNamePart(prefix), deps.side.now());
        if (!excel.failed())
            excel.SAVE(path);
        ok = !excel.failed();
    }
    // Read before closing, so the message reports the step that failed rather than anything the
    // close does.
    const QString error = excel.lastError();
    // The export went to its own file: closing saves nothing, so a failed one never writes
    // over the template it was opened from.
    if (opened)
        excel.CLOSE(0);
    // The wait cursor is restored before any message box, so the user is not left waiting at a
    // modal dialog.
    QApplication::restoreOverrideCursor();
    if (!ok) {
        vrt::message(trText(deps, "Izvoz u MS Excel nije uspio:") + QLatin1Char(' ') + error, QString(),
                     vrt::Icon::Hand);
        return 0;
    }
    // SaveAndOpenWorkbook: the desktop's handler for .xlsx.
    if (!deps.side.open(path))
        vrt::message(trText(deps, "Datoteka je spremljena, ali se ne može otvoriti:") + QLatin1Char(' ') + path,
                     QString(), vrt::Icon::Exclamation);
    // Every path answers 0; success, failure and a file that saved but could not be opened differ
    // only in the message shown.
    return 0;
}

// A stored amount as a number cell, to the cent as the program shows it (rows stored before
// amounts were kept to the cent may hold more places); text that holds no number stays the
// text it is.
QVariant amountCell(const QString& stored)
{
    // Whitespace around the stored text is ignored, so " 7 " becomes a number cell; text such as
    // "n/a" is written back unchanged as text.
    if (const auto d = vrt::Decimal::parse(QStringView(stored).trimmed()))
        return QVariant::fromValue(office::CellNumber{QString::fromStdString(d->round(2).toString())});
    return stored;
}

// A document's amount as it is shown: older rows hold the exact sum of the items.
QVariant documentAmountCell(const QString& stored)
{
    if (const auto d = vrt::Decimal::parse(QStringView(stored).trimmed()))
        return QVariant::fromValue(office::CellNumber{QString::fromStdString(d->round(2).toString())});
    return stored;
}

// A stored amount for a sum, to the cent as shown: text that holds no number counts as zero.
vrt::Decimal money(const QString& stored)
{
    // Each amount is rounded before it is added, so a total matches the shown rows: two items of
    // 1.004 add 1.00 + 1.00 = 2.00, not 2.008.
    return vrt::Decimal::parse(QStringView(stored).trimmed()).value_or(vrt::Decimal()).round(2);
}

QVariant dateCell(const QString& stored)
{
    // Only the first ten characters are read, so a stored ISO date followed by a time still
    // parses; anything else gives an empty text cell instead of an invalid date.
    const QDate d = QDate::fromString(stored.left(10), Qt::ISODate);
    return d.isValid() ? QVariant(d) : QVariant(QString());
}

// Columns are 1-based here; a NULL column reads as empty text.
QString column(vrt::odbc::Statement& s, int n) { return QString::fromStdString(s.text(n).value_or("")); }


// Both helpers return 0 so an export can report and return in one statement.
int noDocument(const ExportDeps& deps)
{
    vrt::message(trText(deps, "Prethodno odaberite dokument za izvoz."), trText(deps, "Velmora"), vrt::Icon::Information);
    return 0;
}

int unreadable(const ExportDeps& deps, const QString& why)
{
    vrt::message(trText(deps, "Izvoz u MS Excel nije uspio:") + QLatin1Char(' ') + why, QString(), vrt::Icon::Hand);
    return 0;
}

} // namespace

bool openWorkbook(const QString& path) { return vrt::openWithDesktop(QUrl::fromLocalFile(path)); }

QString exportPath(const QString& dataFolder, const QString& prefix, const QDateTime& now)
{
    static const QRegularExpression separators(QStringLiteral("[^0-9]+"));
    // The date follows the current locale's short format with every run of non-digits turned into
    // one dash, so "5/3/24" and "5.3.24" both give "5-3-24".
    QStringList parts = QLocale().toString(now.date(), QLocale::ShortFormat).split(separators, Qt::SkipEmptyParts);
    const QString date = parts.join(QLatin1Char('-'));
    // Hundredths of a second since midnight added to the day number: at 12:34:56.78 the offset is
    // 45,296,780 / 10 = 4,529,678.
    long long n = vrt::dayFromDate(now.date()) + now.time().msecsSinceStartOfDay() / 10;
    const QDir folder(QDir(dataFolder).filePath(QStringLiteral("Excel")));
    QString path;
    // n is raised by one until the path is free, so two exports within the same hundredth still
    // get distinct files.
    do
        path = folder.filePath(prefix + date + QLatin1Char('-') + QString::number(n++) + QStringLiteral(".xlsx"));
    while (QFileInfo::exists(path));
    return path;
}

QString shippedTemplateFolder() { return QCoreApplication::applicationDirPath() + QStringLiteral("/templates"); }

QString templatePath(const ExportDeps& deps, const QString& name)
{
    const QString own = QDir(deps.dataFolder).filePath(QStringLiteral("Templates/") + name);
    if (QFileInfo(own).isFile())
        return own;
    // An empty shipped folder is skipped outright, because QDir with an empty path would resolve
    // the name in the current directory.
    if (!deps.shippedTemplates.isEmpty()) {
        const QString shipped = QDir(deps.shippedTemplates).filePath(name);
        if (QFileInfo(shipped).isFile())
            return shipped;
    }
    return {};
}

void WriteCompanyHeader(MSEXCELCLASS& excel, const ExportDeps& deps)
{
    // Standard.ini is read fresh on every call, so changes to the company settings show in the
    // next export; a missing key is written as the empty value ini.get returns.
    const vrt::IniFile ini(QDir(deps.dataFolder).filePath(QStringLiteral("Standard.ini")));
    auto key = [&ini](const char* k) { return ini.get(QStringLiteral("License"), QString::fromLatin1(k)); };
    excel.ASSIGN(QStringLiteral("A1"), key("CompanyName"));
    excel.ASSIGN(QStringLiteral("A2"), key("CompanySlogan"));
    excel.ASSIGN(QStringLiteral("A4"), key("Street"));
    // City, state and zip go through joinGiven into one cell with ", " between them.
    excel.ASSIGN(QStringLiteral("A5"), business::joinGiven({key("City"), key("State"), key("Zip")}, QStringLiteral(", ")));
    excel.ASSIGN(QStringLiteral("A6"), trText(deps, "Telefon:") + QLatin1Char(' ') + key("Phone"));
    excel.ASSIGN(QStringLiteral("A7"), trText(deps, "Fax:") + QLatin1Char(' ') + key("Fax"));
}

int ExportExcelIncomeExpenses(const ExportDeps& deps, StateTotals* totals)
{
    return runExport(deps, "income-expenses.xlsx", trText(deps, "Prihodi_Rashodi_"), [&](MSEXCELCLASS& excel) {
        // These sums run inside the callback, so totals is filled only when the template opened; a
        // missing template leaves the caller's totals untouched, and a null totals is allowed.
        const vrt::Decimal income = sumOfType(1);
        const vrt::Decimal expenses = sumOfType(2);
        if (totals) {
            totals->income = income;
            totals->expenses = expenses;
        }
        excel.ASSIGN(QStringLiteral("D1"), trText(deps, "Prihodi/troškovi"));
        excel.ASSIGN(QStringLiteral("F3"), QVariant(deps.side.now().date()));
        excel.ASSIGN(QStringLiteral("A17"), trText(deps, "Prihod ukupno"));
        excel.ASSIGN(QStringLiteral("F17"), QVariant::fromValue(number(income)));
        excel.ASSIGN(QStringLiteral("A18"), trText(deps, "Trošak ukupno"));
        excel.ASSIGN(QStringLiteral("F18"), QVariant::fromValue(number(expenses)));
        // The balance is income minus expenses: 1500.00 and 400.00 give 1100.00.
        excel.ASSIGN(QStringLiteral("F39"), QVariant::fromValue(number(income - expenses)));
    });
}

int ExportExcelState(const ExportDeps& deps, const StateTotals& totals)
{
    return runExport(deps, "state.xlsx", trText(deps, "Stanje_"), [&](MSEXCELCLASS& excel) {
        excel.ASSIGN(QStringLiteral("D1"), trText(deps, "Stanje"));
        excel.ASSIGN(QStringLiteral("F3"), QVariant(deps.side.now().date()));
        // One row per line from stateLines, starting at row 17; unlike the invoice, no row limit
        // is checked here.
        int row = 17;
        for (const TotalsLine& line : stateLines(totals, [&deps](const QString& t) { return deps.side.translate(t); })) {
            excel.ASSIGN(QStringLiteral("A%1").arg(row), line.naziv);
            excel.ASSIGN(QStringLiteral("F%1").arg(row), QVariant::fromValue(number(line.iznos)));
            ++row;
        }
    });
}

// The document, its items and its customer are all read before runExport, so a read failure stops
// the export before any spreadsheet work.
int ExportExcelInvoice(const ExportDeps& deps, long documentId)
{
    if (documentId <= 0)
        return noDocument(deps);
    using business::table;
    // Opened before the first query, which reads through these tables.
    business::openBusinessTables();
    struct Head {
        QString category, date, mark, amount, note;
        long customer = 0;
    };
    std::optional<Head> head;
    QString error;
    business::query("SELECT k.NAZIV, d.DATUM, d.BROJDOKUMENTA, d.KUPACID, d.IZNOS_DECIMAL, d.NAPOMENA FROM " +
                        table(Tbl::IDokumenti) + " d LEFT JOIN " + table(Tbl::IDKategorija) +
                        " k ON k.ID = d.KATEGORIJAID WHERE d.ID = ?",
                    {(long long)documentId}, [&](vrt::odbc::Statement& s) {
                        // The LEFT JOIN keeps a document whose category is gone; its category, and
                        // with it the title and file prefix, is then empty text.
                        head = Head{column(s, 1), column(s, 2), column(s, 3), column(s, 5), column(s, 6),
                                    long(s.integer(4).value_or(0))};
                        // Returning false stops after the first row; the item query below returns
                        // true to read every row.
                        return false;
                    }, &error);
    // No row and no error text means the id matched nothing; with error text, the driver's message
    // is shown instead.
    if (!head)
        return unreadable(deps, error.isEmpty() ? trText(deps, "Dokument ne postoji.") : error);

    struct Item {
        QString name, tax, net, discount;
    };
    std::vector<Item> items;
    if (!business::query("SELECT p.NAZIV, t.POREZ_IZNOS_DECIMAL, t.IZNOS_DECIMAL, t.RABAT_JED_DECIMAL FROM " +
                             table(Tbl::IDStavke) + " t LEFT JOIN " + table(Tbl::ProizvodUsluga) +
                             " p ON p.ID = t.PROIZVODUSLUGAID WHERE t.DOKUMENTID = ? ORDER BY t.RBR, t.ID",
                         {(long long)documentId}, [&](vrt::odbc::Statement& s) {
                             // Items keep the ORDER BY sequence of RBR then ID, which fixes their
                             // rows 17 onward; 17 items fill rows 17 to 33, just above the totals
                             // in row 34.
                             items.push_back({column(s, 1), column(s, 2), column(s, 3), column(s, 4)});
                             return true;
                         }, &error))
        return unreadable(deps, error);
    // The template has rows for 17 items; more would run into its totals.
    if (items.size() > 17) {
        vrt::message(trText(deps, "Previše stavki za export u MS Excel !"), QString(), vrt::Icon::Hand);
        return 0;
    }

    // A document without a customer exports an empty customer block; a customer that is gone stops the export.
    QStringList customer(10);
    if (head->customer != 0) {
        bool found = false;
        // Cleared first, because the choice between RecordNotFound and DriverError below depends
        // on whether this query alone left error text.
        error.clear();
        business::query("SELECT PREZIME, SREDNJEIME, IME, TVRTKA, TADRESA1, TGRAD, TDRZAVA, TPOSTBROJ, TPHONE1, " +
                            business::partnerNameSql("c") + " FROM " + table(Tbl::CON_Contacts) + " c WHERE c.ID = ?",
                        {(long long)head->customer}, [&](vrt::odbc::Statement& s) {
                            found = true;
                            for (int i = 0; i < 10; ++i)
                                customer[i] = column(s, i + 1);
                            return false;
                        }, &error);
        if (!found) {
            vrt::stepFailed(QStringLiteral("W_First ExportExcelInvoice Fetch :") + QString::number(head->customer),
                            error.isEmpty() ? vrt::RecordNotFound : vrt::DriverError, error, vrt::StepKind::Read);
            return 0;
        }
    }

    // Read before runExport; key captures ini by reference, which holds because the callback runs
    // inside runExport before this function returns.
    const vrt::IniFile ini(QDir(deps.dataFolder).filePath(QStringLiteral("Standard.ini")));
    auto key = [&ini](const char* k) { return ini.get(QStringLiteral("License"), QString::fromLatin1(k)); };
    return runExport(deps, "invoice-template.xlsx", fileNamePart(head->category) + QLatin1Char('_'), [&](MSEXCELCLASS& excel) {
        excel.ASSIGN(QStringLiteral("D1"), head->category);
        excel.ASSIGN(QStringLiteral("F3"), dateCell(head->date));
        excel.ASSIGN(QStringLiteral("F4"), head->mark);
        // The customer by the name it goes by: its number means nothing to the reader.
        excel.ASSIGN(QStringLiteral("F5"), customer[9]);
        if (head->customer != 0) {
            const QString& middle = customer[1];
            // The columns go in query order, surname, middle name, first name: with no middle
            // name, one space separates surname and first name.
            excel.ASSIGN(QStringLiteral("A10"), middle.isEmpty() ? customer[0] + QLatin1Char(' ') + customer[2]
                                                                 : customer[0] + QLatin1Char(' ') + middle + QLatin1Char(' ') + customer[2]);
            excel.ASSIGN(QStringLiteral("A11"), customer[3]);
            excel.ASSIGN(QStringLiteral("A12"), customer[4]);
            excel.ASSIGN(QStringLiteral("A13"), business::joinGiven({customer[5], customer[6], customer[7]}, QStringLiteral(" ")));
            excel.ASSIGN(QStringLiteral("A14"), trText(deps, "Telefon:") + QLatin1Char(' ') + customer[8]);
        }
        // Only net and tax are written per row; the discount appears only as its total in F35.
        vrt::Decimal net, discount, tax;
        int row = 17;
        for (const Item& item : items) {
            excel.ASSIGN(QStringLiteral("A%1").arg(row), item.name);
            excel.ASSIGN(QStringLiteral("E%1").arg(row), amountCell(item.tax));
            excel.ASSIGN(QStringLiteral("F%1").arg(row), amountCell(item.net));
            net = net + money(item.net);
            discount = discount + money(item.discount);
            tax = tax + money(item.tax);
            ++row;
        }
        excel.ASSIGN(QStringLiteral("F34"), QVariant::fromValue(number(net)));
        excel.ASSIGN(QStringLiteral("F35"), QVariant::fromValue(number(discount)));
        excel.ASSIGN(QStringLiteral("F36"), QVariant::fromValue(number(tax)));
        // F39 shows the document's stored amount, not the sum of the items computed above.
        excel.ASSIGN(QStringLiteral("F39"), documentAmountCell(head->amount));
        excel.ASSIGN(QStringLiteral("A37"), head->note);
        // The three keys are joined with single spaces even when one is empty.
        excel.ASSIGN(QStringLiteral("A46"), QStringList{key("PerosnInCharge"), key("Phone"), key("Email")}.join(QLatin1Char(' ')));
    });
}

// Reads the incoming document's header only, with no items, so it has no row limit.
int ExportExcelInputDocument(const ExportDeps& deps, long documentId)
{
    if (documentId <= 0)
        return noDocument(deps);
    using business::table;
    business::openBusinessTables();
    bool found = false;
    QString category, date, partner, mark, amount, note, error;
    // Both joins are LEFT JOINs, so a document whose category or supplier is gone is still
    // exported, with those cells left empty.
    business::query("SELECT k.NAZIV, d.DATUM, " + business::partnerNameSql("c") + ", d.BROJDOKUMENTA, d.IZNOS_DECIMAL, d.NAPOMENA FROM " +
                        table(Tbl::UDokumenti) + " d LEFT JOIN " + table(Tbl::UDKategorija) +
                        " k ON k.ID = d.KATEGORIJAID LEFT JOIN " + table(Tbl::CON_Contacts) +
                        " c ON c.ID = d.DOBAVLJACID WHERE d.ID = ?",
                    {(long long)documentId}, [&](vrt::odbc::Statement& s) {
                        found = true;
                        category = column(s, 1);
                        date = column(s, 2);
                        partner = column(s, 3);
                        mark = column(s, 4);
                        amount = column(s, 5);
                        note = column(s, 6);
                        return false;
                    }, &error);
    if (!found)
        return unreadable(deps, error.isEmpty() ? trText(deps, "Dokument ne postoji.") : error);
    return runExport(deps, "input-document.xlsx", trText(deps, "Ulazni_dokument_"), [&](MSEXCELCLASS& excel) {
        excel.ASSIGN(QStringLiteral("D1"), category);
        excel.ASSIGN(QStringLiteral("F3"), dateCell(date));
        excel.ASSIGN(QStringLiteral("A17"), partner);
        excel.ASSIGN(QStringLiteral("A18"), mark);
        // The same stored amount is written both beside the supplier line and in the total cell
        // F39.
        excel.ASSIGN(QStringLiteral("F18"), documentAmountCell(amount));
        excel.ASSIGN(QStringLiteral("F39"), documentAmountCell(amount));
        excel.ASSIGN(QStringLiteral("A37"), note);
    });
}

} // namespace finance
