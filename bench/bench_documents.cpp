// A document with 1,000 items: every item recomputed with the item arithmetic, the document's
// total summed exactly from its stored items (against the same rows summed by plain sqlite3),
// and the invoice laid out and written to PDF. Rounds are interleaved; medians count. Target:
// the invoice of 1,000 items printed in under 2 s.
#include <QGuiApplication>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/BenchSupport.h"
#include "data/Globals.h"
#include "data/TableManagers.h"
#include "procedures/documents/BusinessData.h"
#include "procedures/documents/DocumentReports.h"
#include "procedures/documents/ItemCalc.h"
#include "runtime/Odbc.h"
#include "runtime/Report.h"

namespace {

constexpr int kItems = 1000;
constexpr double kPrintTargetMs = 2000;

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// Inserts a category, a contact, a document that points at both, 20 products, then kItems items of
// that document, and returns the document's id. Any Insert that answers non-zero aborts the run,
// because timings over a partly filled document would say nothing.
long fill()
{
    IDK().NAZIV = "Račun";
    if (Access(Tbl::IDKategorija).Insert())
        std::abort();
    CON().TVRTKA = "Kupac d.o.o.";
    CON().PREZIME = "Horvat";
    CON().IME = "Ana";
    if (Access(Tbl::CON_Contacts).Insert())
        std::abort();
    // The document takes the ids the category and contact records hold after their inserts, so
    // those two inserts must come before this one.
    ID().KATEGORIJAID = IDK().ID;
    ID().KUPACID = CON().ID;
    ID().BROJDOKUMENTA = "Račun-1";
    ID().IZNOS_DECIMAL = "0";
    if (Access(Tbl::IDokumenti).Insert())
        std::abort();
    const long doc = ID().ID;
    // One transaction holds the 20 products and every item and is committed below; the three rows
    // inserted above are not in it.
    vrt::odbc::Transaction tx(*corvalde::ThreadSession().connection());
    for (int p = 0; p < 20; ++p) {
        PRU() = ProizvodUsluga_Rec{};
        PRU().NAZIV = "Proizvod " + std::to_string(p);
        PRU().JM = "kom";
        if (Access(Tbl::ProizvodUsluga).Insert())
            std::abort();
    }
    for (int i = 0; i < kItems; ++i) {
        IDS() = IDStavke_Rec{};
        IDS().DOKUMENTID = int32_t(doc);
        IDS().KATEGORIJAID = ID().KATEGORIJAID;
        // Product ids cycle 1 to 20, one for each of the twenty products inserted just above.
        IDS().PROIZVODUSLUGAID = 1 + i % 20;
        // Worked numbers for i = 123: the first field is "5" (1 + 123 % 7), the price is "23.43"
        // (123 % 100, then 10 + 123 % 90), the fourth field is "15" (123 % 4 * 5) and the fifth is
        // "25". The digits after the point always run from 10 to 99.
        business::ItemAmounts a{std::to_string(1 + i % 7), std::to_string(i % 100) + "." + std::to_string(10 + i % 90), "",
                                std::to_string(i % 4 * 5), "25", "", "", ""};
        // The amounts are worked out with calcLine and stored into the item record before the
        // insert, so each stored row already carries computed amounts.
        business::ItemCalc::calcLine(a);
        business::storeItemAmounts(IDS(), a);
        if (Access(Tbl::IDStavke).Insert())
            std::abort();
    }
    tx.commit();
    return doc;
}

// Every item read, recomputed from its quantity and written back, then the total: what the
// user waits for when every line changes.
double recomputeAll(long doc)
{
    const auto t = Clock::now();
    // Every row is collected before the transaction opens and any update is sent.
    std::vector<std::pair<long long, business::ItemAmounts>> items;
    business::query("SELECT ID, KOLICINA_DECIMAL, CIJENA_DECIMAL, RABAT_JED_DECIMAL, RABAT_POST_DECIMAL, "
                    "POREZ_STOPA_DECIMAL FROM " + business::table(Tbl::IDStavke) + " WHERE DOKUMENTID = ?",
                    {(long long)doc}, [&](vrt::odbc::Statement& s) {
                        business::ItemAmounts a;
                        // A missing id becomes 0, and each missing text becomes an empty string.
                        const long long id = s.integer(1).value_or(0);
                        a.quantity = s.text(2).value_or("");
                        a.price = s.text(3).value_or("");
                        a.discountAmount = s.text(4).value_or("");
                        a.discountPercent = s.text(5).value_or("");
                        a.taxRate = s.text(6).value_or("");
                        items.emplace_back(id, a);
                        return true;
                    });
    vrt::odbc::Transaction tx(*corvalde::ThreadSession().connection());
    for (auto& [id, a] : items) {
        // Each item is recomputed as if its quantity had changed; a failed calculation aborts.
        if (!business::ItemCalc::apply(a, business::ItemField::Quantity).ok)
            std::abort();
        // Only the four recomputed columns are written back, each row addressed by its id.
        business::execute("UPDATE " + business::table(Tbl::IDStavke) +
                              " SET RABAT_JED_DECIMAL = ?, POREZ_IZNOS_DECIMAL = ?, IZNOS_DECIMAL = ?, IZNOS_SPDVOM_DECIMAL = ? "
                              "WHERE ID = ?",
                          {a.discountAmount, a.taxAmount, a.net, a.gross, id});
    }
    tx.commit();
    // The document total is written after the item transaction is committed.
    if (!business::writeDocumentTotal(doc))
        std::abort();
    return msSince(t);
}

// The exact total from the stored items, returned as text through `total` so main can print it
// beside the floating-point sum.
double layerTotal(long doc, std::string* total)
{
    const auto t = Clock::now();
    const auto sums = business::itemSums(doc);
    if (!sums)
        std::abort();
    *total = sums->gross.toString();
    return msSince(t);
}

// The floor: the same rows summed by sqlite3 itself (in binary floating point).
double sqliteTotal(sqlite3* db, long doc, double* total)
{
    const auto t = Clock::now();
    sqlite3_stmt* st = nullptr;
    // Built once on the first call. The statement is still prepared on every call, so preparing
    // counts in the floor's time as well.
    static const std::string sql =
        "SELECT SUM(IZNOS_SPDVOM_DECIMAL) FROM " + business::table(Tbl::IDStavke) + " WHERE DOKUMENTID = ?";
    sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    sqlite3_bind_int64(st, 1, doc);
    // SUM always yields one row; with no matching items it is NULL, and sqlite3_column_double then
    // gives 0.
    if (sqlite3_step(st) == SQLITE_ROW)
        *total = sqlite3_column_double(st, 0);
    sqlite3_finalize(st);
    return msSince(t);
}

// Builds the invoice and writes it as a PDF; if either step fails, it prints the reason and
// aborts. The page count goes to `pages`.
double printInvoice(long doc, const std::string& pdf, int* pages)
{
    const auto t = Clock::now();
    vrt::Report report;
    QString why;
    if (!business::buildInvoice(doc, report, {}, &why) || !report.writePdf(QString::fromStdString(pdf), &why)) {
        std::fprintf(stderr, "print failed: %s\n", qPrintable(why));
        std::abort();
    }
    *pages = report.pageCount();
    return msSince(t);
}

} // namespace

int main(int argc, char** argv)
{
    // Offscreen platform, so the GUI application starts without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    char pattern[] = "/tmp/velmora-bench-XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (!dir || !bench::registerDriver(dir)) {
        std::fprintf(stderr, "libsqliteodbc is not installed\n");
        return 1;
    }
    const std::string db = std::string(dir) + "/bench.db";
    THISPCPATH = dir;
    GLO::OWNER = "Driver=SQLite3 ODBC Driver;Database=" + db + ";StepAPI=1;Timeout=100000;JournalMode=WAL";
    corvalde::setTableNames();
    // The table managers are created before the business tables are opened and filled, and they
    // are destroyed at the end of main.
    corvalde::CREATETABLEMANAGERS();
    business::openBusinessTables();
    const long doc = fill();

    sqlite3* lite = nullptr;
    // A second, read-only connection straight to the file for the floor, opened after fill has
    // committed its rows.
    if (sqlite3_open_v2(db.c_str(), &lite, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return 1;
    const int rounds = bench::roundsArg(argc, argv, bench::kRounds);
    std::string total;
    double floatTotal = 0;
    int pages = 0;
    bench::Samples s;
    // The answer of interleave is not checked: these variants never return a negative time, and
    // their failures abort instead.
    bench::interleave(rounds,
                      {{"recompute", [&] { return recomputeAll(doc); }},
                       {"layer total", [&] { return layerTotal(doc, &total); }},
                       {"sqlite3 total", [&] { return sqliteTotal(lite, doc, &floatTotal); }},
                       {"invoice", [&] { return printInvoice(doc, std::string(dir) + "/invoice.pdf", &pages); }}},
                      s);
    sqlite3_close(lite);

    bench::Report report("document with " + std::to_string(kItems) + " items", rounds);
    report.show("recompute every item and the total", s["recompute"]);
    std::printf("  total: exact decimal sum %s, sqlite3 SUM in binary floating point %.10g\n", total.c_str(), floatTotal);
    // Target 0: the ratio is shown, and the line is never counted as missed.
    report.ratio("total, exact sum / sqlite3 SUM", s["layer total"], s["sqlite3 total"], 0);
    std::printf("  the invoice has %d pages\n", pages);
    // Met when the median is at most 2000 ms, printed as "2.00 s" because the limit is a second or
    // more.
    report.limit("invoice laid out, written to PDF", s["invoice"], kPrintTargetMs);
    corvalde::KILLTABLEMANAGERS();
    // Removes the database, the ODBC configuration and the PDF along with the folder.
    std::filesystem::remove_all(dir);
    return report.finish();
}
