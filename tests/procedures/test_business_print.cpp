// The printed documents: rendered to PDF and read back as text with pdftotext; the print
// commands of the organiser window print the row selected in their own list.
#include "tests/procedures/BusinessFixture.h"
#include "tests/procedures/OtherProgram.h"

#include <QDate>
#include <QLocale>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include "procedures/documents/DocumentReports.h"
#include "procedures/organiser/lists/ListDefs.h"
#include "procedures/organiser/lists/ListSet.h"
#include "procedures/organiser/panes/OrganiserPanes.h"
#include "runtime/DateTime.h"
#include "runtime/IniFile.h"
#include "runtime/Process.h"
#include "runtime/Report.h"
#include "tests/support/PdfWords.h"
#include "tests/support/PreviewZoom.h"

using namespace bt;

namespace {

// The text of a PDF, one line per printed line, runs of blanks made one.
QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // If pdftotext does not finish within 20 seconds the text is empty, so every later contains()
    // check fails and prints an empty page instead of hanging the test.
    if (!p.waitForFinished(20000))
        return {};
    QString text = QString::fromUtf8(p.readAllStandardOutput());
    // pdftotext -layout pads columns with runs of spaces, so collapsing every run of blanks or
    // tabs to one space lets the tests match whole printed rows such as "Rbr Opis Jmj" with single
    // spaces.
    text.replace(QRegularExpression(QStringLiteral("[ \\t]+")), QStringLiteral(" "));
    return text;
}

// Fixture that renders documents to PDF and reads them back. It skips every print test on a
// machine without pdftotext instead of letting the tests fail.
class PrintTest : public BusinessTest {
protected:
    void SetUp() override
    {
        BusinessTest::SetUp();
        // The base setup may already have skipped or failed the test, and then there is nothing to
        // check the tool for.
        if (IsSkipped() || HasFatalFailure())
            return;
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
            GTEST_SKIP() << "pdftotext is not installed";
        }
    }
    // Builds the outgoing invoice (outgoing true) or the incoming document for id, writes it to
    // out.pdf in the test folder and returns its text. Each call overwrites the same file. The
    // checks are EXPECT rather than ASSERT, so a failed build is reported and the test still reads
    // back whatever was written.
    QString render(bool outgoing, long id)
    {
        vrt::Report report;
        QString why;
        const bool ok = outgoing ? business::buildInvoice(id, report, {}, &why) : business::buildInputDocument(id, report, {}, &why);
        EXPECT_TRUE(ok) << why.toStdString();
        const QString pdf = m_folder->file(QStringLiteral("out.pdf"));
        EXPECT_TRUE(report.writePdf(pdf, &why)) << why.toStdString();
        return pdfText(pdf);
    }
    // The words of the rendered PDF with the boxes they print in.
    std::vector<testsupport::PdfWord> renderWords(bool outgoing, long id)
    {
        // The returned text is discarded; render is called only to leave out.pdf in place for
        // pdfWords to read.
        render(outgoing, id);
        return testsupport::pdfWords(m_folder->file(QStringLiteral("out.pdf")));
    }
};

} // namespace

TEST_F(PrintTest, AnInvoiceCarriesTheLetterheadTheCustomerItsItemsAndTotals)
{
    vrt::IniFile ini(m_folder->file("Standard.ini"));
    // Letterhead values written to the License section of Standard.ini before rendering; the
    // expected lines below repeat each one as printed.
    const std::pair<const char*, QString> keys[] = {
        {"CompanyName", "Velmora d.o.o."}, {"CompanySlogan", "Red u knjigama"}, {"Street", "Ilica 1"},
        {"City", "Zagreb"}, {"State", "Hrvatska"}, {"Zip", "10000"}, {"Phone", "01 234 567"}, {"Fax", "01 234 568"},
        // Longer than 49 characters: printed whole, never cut.
        {"Email", "racunovodstvo.glavnog.ureda@jako-duga-domena-tvrtke.example.hr"}};
    for (const auto& [k, v] : keys)
        ASSERT_TRUE(ini.put("License", k, v));
    const long cat = addCategory(Tbl::IDKategorija, "Račun");
    const long customer = addContact("Kupac d.o.o.", "Horvat", "", "Ana");
    CON().TADRESA1 = "Vukovarska";
    CON().TADRESA2 = "12";
    CON().TGRAD = "Split";
    CON().TDRZAVA = "Hrvatska";
    CON().TPOSTBROJ = "21000";
    // The insert and update calls in these tests return 0 on success, as every ASSERT_EQ here
    // requires.
    ASSERT_EQ(Access(Tbl::CON_Contacts).Update(), 0);
    const long vijak = addProduct("Vijak M8");
    const long usluga = addProduct("Montaža");
    const long doc = addDocument(cat, customer);
    ID().BROJDOKUMENTA = "Račun-7";
    ID().NACINPLACANJA = "4";
    ID().ROKPLACANJA = 15;
    ID().NACINOTPREME = "Dostava";
    ID().NAPOMENA = "Hvala na povjerenju";
    ID().DATUM = int32_t(vrt::dayFromDate(QDate(2026, 3, 15)));
    ASSERT_EQ(Access(Tbl::IDokumenti).Update(), 0);
    // The expected row below shows how these values print: 1234.5 as price and amount "1.234,50",
    // 308.63 in the PDV column and 10 as the discount "10,00".
    addItem(doc, vijak, "1234.5", "308.63", "1543.13", "10");
    addItem(doc, usluga, "100", "25.00", "125", "0");
    // The totals are stored before rendering so the printed totals come from these two items:
    // Ukupno 1234.50 + 100.00 = 1.334,50, PDV 308.63 + 25.00 = 333,63, Sveukupno 1543.13 + 125 =
    // 1.668,13.
    ASSERT_TRUE(business::writeDocumentTotal(doc));

    const QString text = render(true, doc);
    for (const char* line : {"Velmora d.o.o.", "Red u knjigama", "Ilica 1", "Zagreb, Hrvatska, 10000", "Telefon: 01 234 567",
                             "Fax: 01 234 568", "Email: racunovodstvo.glavnog.ureda@jako-duga-domena-tvrtke.example.hr",
                             "Račun-7", "Naziv kupca:", "Kupac d.o.o.", "Horvat Ana", "Vukovarska 12",
                             "Split, Hrvatska, 21000", "Rbr Opis Jmj Količina Cijena Rabat PDV Iznos",
                             "1 Vijak M8 kom 1,00 1.234,50 10,00 308,63 1.234,50", "2 Montaža kom 1,00 100,00 25,00 100,00",
                             "Hvala na povjerenju", "Rok plaćanja: 15", "Način plaćanja: Kreditna kartica",
                             "Način otpreme: Dostava", "Ukupno: 1.334,50", "Rabat: 10,00", "PDV: 333,63",
                             "Sveukupno: 1.668,13"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line << "\n" << text.toStdString();
    // The day the invoice was issued.
    const QString issued = QStringLiteral("Datum: ") + QLocale().toString(QDate(2026, 3, 15), QLocale::ShortFormat);
    // The date is formatted with the default QLocale short format, so the check holds under any
    // locale the test runs in.
    EXPECT_TRUE(text.contains(issued)) << issued.toStdString() << "\n" << text.toStdString();
}

// An item an older build kept with a three-place quantity prints and lists that quantity as
// stored: quantity × price is the amount printed beside them, and the total is their sum.
TEST_F(PrintTest, AThreePlaceQuantityIsPrintedAsStoredSoTheLineMultipliesOut)
{
    const long cat = addCategory(Tbl::IDKategorija, "Račun");
    const long doc = addDocument(cat);
    const long item = addItem(doc, addProduct("Kabel"), "80.02", "0", "80.02");
    // Raw SQL stores a three-place quantity and price that the add helper does not write: 2.505 ×
    // 31.944 = 80.01972, which rounds to the 80,02 already stored as the amount.
    query("UPDATE " + tableName(Tbl::IDStavke) + " SET KOLICINA_DECIMAL = '2.505', CIJENA_DECIMAL = '31.944' WHERE ID = "
          + std::to_string(item));
    ASSERT_TRUE(business::writeDocumentTotal(doc));
    const QString text = render(true, doc);
    EXPECT_TRUE(text.contains(QStringLiteral("1 Kabel kom 2,505 31,944 80,02"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Sveukupno: 80,02"))) << text.toStdString();

    organiser::OrganiserPanes* p = window->findChild<organiser::OrganiserPanes*>();
    ASSERT_NE(p, nullptr);
    // The category is selected first and the document second, because the document list holds only
    // the rows of the selected category.
    ASSERT_TRUE(p->lists().list(organiser::ctl::IDK).selectId(QVariant::fromValue<qlonglong>(cat)));
    ASSERT_TRUE(p->lists().list(organiser::ctl::ID).selectId(QVariant::fromValue<qlonglong>(doc)));
    organiser::OrganiserList& items = p->lists().list(organiser::ctl::Stavke);
    // The item list is polled until it shows the document's single item, since reading it at once
    // could find no rows.
    ASSERT_TRUE(testsupport::waitFor([&] { return items.rowCount() == 1; }));
    // The quantity column is looked up by its name, so a change in column order does not break the
    // check.
    const int quantity = items.def().columnOf(QStringLiteral("IDS:KOLICINA_DECIMAL"));
    EXPECT_EQ(items.model().index(0, quantity).data().toString(), QStringLiteral("2,505"));
}

TEST_F(PrintTest, EmptyKeysNoMiddleNameNoCustomerAndNoPaymentMethod)
{
    const long cat = addCategory(Tbl::IDKategorija, "Ponuda");
    const long customer = addContact("", "Kovač", "Marija", "Ivana");
    const long doc = addDocument(cat, customer);
    ID().NACINPLACANJA = "0";
    ASSERT_EQ(Access(Tbl::IDokumenti).Update(), 0);
    QString text = render(true, doc);
    // No town, country or post code: the city lines keep their two commas (which the text
    // taken from the page may set closer).
    const QRegularExpression bareCommas(QStringLiteral("^ *, ?, *$"), QRegularExpression::MultilineOption);
    EXPECT_EQ(text.count(bareCommas), 2) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Kovač Marija Ivana"))) << text.toStdString();
    // With payment method "0" no payment method name is printed, so "Virman" must not appear.
    EXPECT_FALSE(text.contains(QStringLiteral("Virman")));
    EXPECT_TRUE(text.contains(QStringLiteral("Ukupno:"))) << text.toStdString();

    // A document without a customer prints an empty customer block instead of stopping.
    const long alone = addDocument(cat, 0);
    text = render(true, alone);
    EXPECT_TRUE(text.contains(QStringLiteral("Naziv kupca:"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Kovač")));

    // A hundred items and more keep their numbers whole.
    const long product = addProduct("Sitno");
    // 101 items make the row number reach three digits, which must print as "101" and not be cut
    // short.
    for (int i = 0; i < 101; ++i)
        addItem(alone, product, "1", "0", "1");
    text = render(true, alone);
    EXPECT_TRUE(text.contains(QStringLiteral("101 Sitno kom"))) << text.toStdString();
}

// An invoice whose customer another program deleted prints an empty customer block and says
// so; one with its customer, or with none, says nothing.
TEST_F(PrintTest, AnInvoiceWhoseCustomerWentSaysSo)
{
    const long cat = addCategory(Tbl::IDKategorija, "Račun");
    const long customer = addContact("Kupac d.o.o.", "Horvat", "", "Ana");
    const struct {
        const char* what;
        long customer;
        bool gone;
    } cases[] = {{"its customer", customer, false}, {"no customer", 0, false}, {"its customer deleted", customer, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const long doc = addDocument(cat, c.customer);
        if (c.gone) {
            // The deletion runs through another program after the document exists, so the invoice
            // is built against a customer row that has gone. An empty return string means the
            // statement ran without error.
            ASSERT_EQ(otherProgramRuns("DELETE FROM CON_Contacts WHERE ID = " + std::to_string(c.customer)), "");
        }
        vrt::Report report;
        QString why, notice;
        // The progress sink is passed as nullptr here; the notice out-parameter receives the
        // message about the missing customer, or stays empty.
        ASSERT_TRUE(business::buildInvoice(doc, report, {}, &why, nullptr, &notice)) << why.toStdString();
        EXPECT_EQ(notice, c.gone ? QStringLiteral("Kupca ovog dokumenta je u međuvremenu obrisao drugi program ili korisnik: "
                                                  "ispisuje se bez kupca.")
                                 : QString());
    }
}

TEST_F(PrintTest, AnIncomingDocumentPrintsItsBlock)
{
    const long cat = addCategory(Tbl::UDKategorija, "Ulazni računi");
    const long supplier = addContact("Dobavljač d.o.o.");
    // The record is reset to a default UDokumenti_Rec so that no values left by earlier inserts
    // reach this document.
    UD() = UDokumenti_Rec{};
    UD().KATEGORIJAID = int32_t(cat);
    UD().DOBAVLJACID = int32_t(supplier);
    UD().BROJDOKUMENTA = "UR-12";
    // 9876.5 is expected to print as "9.876,50": a dot groups the thousands, a comma marks the
    // decimals, and there are always two places.
    UD().IZNOS_DECIMAL = "9876.5";
    UD().NAPOMENA = "Plaćeno";
    UD().DATUM = vrt::dayFromDate(QDate(2026, 3, 4));
    ASSERT_EQ(Access(Tbl::UDokumenti).Insert(), 0);
    const QString text = render(false, UD().ID);
    for (const char* line : {"Kategorija: Ulazni računi", "Dobavljač: Dobavljač d.o.o.", "Oznaka: UR-12",
                             "Iznos: 9.876,50", "Napomena: Plaćeno", "Datum:"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line << "\n" << text.toStdString();

    // A supplier who is a person without a company is named by surname and name.
    const long person = addContact("", "Šimić", "", "Željko");
    // The same incoming document is updated to point at a person without a company name, so only
    // the supplier line changes between the two renders.
    UD().DOBAVLJACID = int32_t(person);
    ASSERT_EQ(Access(Tbl::UDokumenti).Update(), 0);
    const QString byPerson = render(false, UD().ID);
    EXPECT_TRUE(byPerson.contains(QStringLiteral("Dobavljač: Šimić Željko"))) << byPerson.toStdString();
}

// A note of several lines or of one long line, and long product names, print every word: each
// line below the one before it, the terms below the note, the totals beside it, nothing over
// anything else.
TEST_F(PrintTest, LongNotesAndNamesWrapAndPrintWhole)
{
    using testsupport::boxOf;
    using testsupport::findPhrase;
    // The first note has four short lines to test that lines stack; the second is one long line
    // that has to wrap on its own.
    const QStringList notes[] = {
        {QStringLiteral("Plaćanje na IBAN HR1234567890123456789"), QStringLiteral("Poziv na broj 7-2026"),
         QStringLiteral("Rok isporuke: 8 dana"), QStringLiteral("Hvala na povjerenju")},
        {QStringLiteral("Molimo uplatu izvršiti u roku dospijeća na navedeni račun uz poziv na broj "
                        "računa, a za sva pitanja javite se našoj službi za korisnike.")},
    };
    const QString longName = QStringLiteral("Proizvod s vrlo dugim nazivom koji se nikako ne može smjestiti u jedan redak");
    const long cat = addCategory(Tbl::IDKategorija, "Račun");
    const long doc = addDocument(cat);
    // Each product name adds a distinct last word to the same long text, so the two items can be
    // told apart after wrapping.
    addItem(doc, addProduct((longName + QStringLiteral(" Alfa")).toUtf8().constData()), "10", "2.50", "12.50");
    addItem(doc, addProduct((longName + QStringLiteral(" Beta")).toUtf8().constData()), "20", "5", "25");
    ASSERT_TRUE(business::writeDocumentTotal(doc));
    for (const QStringList& note : notes) {
        SCOPED_TRACE(note.join(QLatin1Char('|')).toStdString());
        // The note lines are joined with newlines and written directly into the table, so each
        // render below prints one of the two notes.
        query("UPDATE " + tableName(Tbl::IDokumenti) + " SET NAPOMENA = '" + note.join(QLatin1Char('\n')).toStdString()
              + "' WHERE ID = " + std::to_string(doc));
        const auto words = renderWords(true, doc);
        // Before any position check, no printed word may overlap another word.
        testsupport::expectNoWordOverWord(words);
        QStringList all;
        for (const auto& w : words)
            all << w.text;
        QRectF above;
        // The page's margin is 10 mm: the note stands in 10-120 mm, "Opis" in 24-80 mm.
        const auto noteColumn = testsupport::inColumn(words, 10, 120);
        for (const QString& line : note) {
            const auto found = findPhrase(noteColumn, line);
            ASSERT_FALSE(found.empty()) << line.toStdString() << "\n" << all.join(QLatin1Char(' ')).toStdString();
            if (!above.isNull()) {
                // The 1-unit tolerance lets a line touch the one above it and still count as below
                // it.
                EXPECT_GE(boxOf(found).top(), above.bottom() - 1) << line.toStdString();
            }
            above = boxOf(found);
        }
        // The totals stand beside the note's first line, the terms below its last.
        const auto first = findPhrase(noteColumn, note.front().section(QLatin1Char(' '), 0, 0));
        const auto totals = findPhrase(words, QStringLiteral("Ukupno:"));
        const auto terms = findPhrase(words, QStringLiteral("Rok plaćanja:"));
        ASSERT_FALSE(first.empty() || totals.empty() || terms.empty()) << all.join(QLatin1Char(' ')).toStdString();
        // "Ukupno:" must start within 2 units of the note's first line, which places the totals
        // beside the note.
        EXPECT_NEAR(totals.front().box.top(), first.front().box.top(), 2);
        // above holds the box of the note's last line after the loop, so this puts the payment
        // terms below the whole note.
        EXPECT_GT(terms.front().box.top(), above.bottom() - 1);
        // Each name whole in its column, the second item below the first name's last line.
        const auto names = testsupport::inColumn(words, 24, 80);
        const auto alfa = findPhrase(names, longName + QStringLiteral(" Alfa"));
        const auto beta = findPhrase(names, longName + QStringLiteral(" Beta"));
        ASSERT_FALSE(alfa.empty() || beta.empty()) << all.join(QLatin1Char(' ')).toStdString();
        // A name box taller than twice one word's height shows the name took more than one line.
        EXPECT_GT(boxOf(alfa).height(), 2 * alfa.front().box.height()) << "the name wraps";
        EXPECT_GE(boxOf(beta).top(), boxOf(alfa).bottom() - 1);
        // The wrapped name must end left of the "Jmj" header, so it stays in its own column.
        EXPECT_LT(boxOf(alfa).right(), boxOf(findPhrase(words, QStringLiteral("Jmj"))).left());
    }
}

// The incoming document's long supplier, mark and note print whole, one below the other.
TEST_F(PrintTest, AnIncomingDocumentsLongTextsPrintWhole)
{
    using testsupport::boxOf;
    using testsupport::findPhrase;
    const QString supplier = QStringLiteral("Dobavljač s iznimno dugim nazivom tvrtke koji se proteže preko cijele širine stranice d.o.o.");
    // Two short lines followed by a phrase repeated eight times, long enough to wrap on the page.
    const QString note = QStringLiteral("Plaćeno virmanom na žiro-račun\nRoba preuzeta u skladištu\n") + QStringLiteral("Napomena o isporuci ").repeated(8);
    UD() = UDokumenti_Rec{};
    UD().KATEGORIJAID = int32_t(addCategory(Tbl::UDKategorija, "Ulazni računi"));
    UD().DOBAVLJACID = int32_t(addContact(supplier.toUtf8().constData()));
    UD().BROJDOKUMENTA = "UR-12";
    UD().IZNOS_DECIMAL = "10";
    UD().NAPOMENA = note.toStdString();
    ASSERT_EQ(Access(Tbl::UDokumenti).Insert(), 0);
    const auto words = renderWords(false, UD().ID);
    testsupport::expectNoWordOverWord(words);
    const auto named = findPhrase(words, supplier);
    const auto mark = findPhrase(words, QStringLiteral("Oznaka: UR-12"));
    ASSERT_FALSE(named.empty() || mark.empty());
    // The document mark must print below the last line of the wrapped supplier name.
    EXPECT_GE(mark.front().box.top(), boxOf(named).bottom() - 1);
    // Each note line is then checked against the box of the line before it, starting from the
    // mark.
    QRectF above = boxOf(mark);
    for (const QString& line : note.split(QLatin1Char('\n'))) {
        const auto found = findPhrase(words, line);
        ASSERT_FALSE(found.empty()) << line.toStdString();
        EXPECT_GE(boxOf(found).top(), above.bottom() - 1) << line.toStdString();
        above = boxOf(found);
    }
}

TEST_F(PrintTest, ThePrintCommandsPrintTheRowOfTheirOwnList)
{
    const long cat = addCategory(Tbl::IDKategorija, "Račun");
    const long doc = addDocument(cat);
    ID().BROJDOKUMENTA = "Račun-1";
    ASSERT_EQ(Access(Tbl::IDokumenti).Update(), 0);
    QStringList previewed;
    // The preview runner is replaced by a hook that records each report title and opens no window,
    // so every print that reaches the preview shows up in previewed.
    const testsupport::ScopedHook<vrt::Report::PreviewRunner> preview(&vrt::Report::setPreviewRunner, [&](vrt::Report& r) {
        previewed << r.title();
        return false;
    });
    auto& panes = *window->routineTable();
    organiser::OrganiserPanes* p = window->findChild<organiser::OrganiserPanes*>();
    ASSERT_NE(p, nullptr);
    auto& categories = p->lists().list(organiser::ctl::IDK);
    auto& list = p->lists().list(organiser::ctl::ID);
    // Nothing selected in the outgoing documents' list (its category has none): refused with
    // a message.
    const long empty = addCategory(Tbl::IDKategorija, "Ponuda");
    ASSERT_TRUE(categories.selectId(QVariant::fromValue<qlonglong>(empty)));
    // Precondition: the empty category's document list has no rows, so nothing in it can be
    // selected.
    ASSERT_EQ(list.rowCount(), 0);
    panes.PrintInvoice();
    EXPECT_TRUE(previewed.isEmpty());
    ASSERT_FALSE(testsupport::presenter().calls("message").empty());
    // The refusal is shown as a message to the user and produces no report.
    EXPECT_EQ(testsupport::presenter().calls("message").back().text, QStringLiteral("Prethodno odaberite dokument za ispis."));
    // Its row selected, that document prints; the incoming list's selection does not count.
    ASSERT_TRUE(categories.selectId(QVariant::fromValue<qlonglong>(cat)));
    ASSERT_TRUE(list.selectId(QVariant::fromValue<qlonglong>(doc)));
    panes.PrintInvoice();
    EXPECT_EQ(previewed, QStringList{QStringLiteral("Račun-1")});
    // The incoming list has no selection, so this command previews nothing even though an outgoing
    // document is selected; the count stays at one.
    panes.PrintInputDocument();
    EXPECT_EQ(previewed.size(), 1);
}

TEST_F(PrintTest, CancelInTheProgressWindowEndsWithoutAReport)
{
    const long cat = addCategory(Tbl::IDKategorija, "Račun");
    const long doc = addDocument(cat);
    const long product = addProduct("Vijak");
    // Ten items give the build more progress steps than the sink lets through.
    for (int i = 0; i < 10; ++i)
        addItem(doc, product, "1", "0", "1");
    struct CancelAfter : vrt::ProgressSink {
        long long seen = 0;
        bool progress(int, long long done) override
        {
            seen = done;
            // Returning false asks the build to stop. It returns true for 1 and 2 and false at 3,
            // so seen stays at 3 only if the build stops at the first refusal.
            return done < 3;
        }
    } sink;
    vrt::Report report;
    QString why;
    EXPECT_FALSE(business::buildInvoice(doc, report, {}, &why, &sink));
    // Cancelling leaves why empty, which is how a cancel differs from a failed build.
    EXPECT_TRUE(why.isEmpty());
    EXPECT_EQ(sink.seen, 3);

    // An incoming document's block goes through the progress window too: cancelled there, no report.
    UD() = UDokumenti_Rec{};
    UD().KATEGORIJAID = int32_t(addCategory(Tbl::UDKategorija, "Ulazni"));
    UD().IZNOS_DECIMAL = "0";
    ASSERT_EQ(Access(Tbl::UDokumenti).Insert(), 0);
    const long incoming = UD().ID;
    struct CancelAtOnce : vrt::ProgressSink {
        int calls = 0;
        // Refuses at the first call and counts the calls, showing that the incoming build asks for
        // progress at least once.
        bool progress(int, long long) override { return ++calls, false; }
    } stop;
    // The report and why from the invoice case are reused; why is empty after that cancel.
    EXPECT_FALSE(business::buildInputDocument(incoming, report, {}, &why, &stop));
    EXPECT_TRUE(why.isEmpty());
    EXPECT_GT(stop.calls, 0);
}

// The printed document's preview opens with the page at its real size (zoom 100), through
// the preview window itself.
TEST_F(PrintTest, ThePreviewOpensAtItsRealSize)
{
    const long cat = addCategory(Tbl::IDKategorija, "Račun");
    const long doc = addDocument(cat);
    addItem(doc, addProduct("Vijak"), "1", "10", "12.5");
    organiser::OrganiserPanes* p = window->findChild<organiser::OrganiserPanes*>();
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->lists().list(organiser::ctl::IDK).selectId(QVariant::fromValue<qlonglong>(cat)));
    ASSERT_TRUE(p->lists().list(organiser::ctl::ID).selectId(QVariant::fromValue<qlonglong>(doc)));
    // The zoom observer is created before the print command, so it sees the preview that command
    // opens.
    testsupport::PreviewZoom zoom;
    window->routineTable()->PrintInvoice();
    EXPECT_EQ(zoom.previews, 1);
    EXPECT_EQ(zoom.mode, QPrintPreviewWidget::CustomZoom);
    // Custom zoom with a factor of exactly 1.0 means the page is shown at its real size.
    EXPECT_DOUBLE_EQ(zoom.factor, 1.0);
}
