/*
 * Tests the list, form and report layers over a passwords table. A Browse lists rows through a
 * FileBrowseSource, whose orders and range choose the rows and their order; its record requests go
 * by update number to a WindowManager, which answers with an UpdateDialog. The fixture inserts
 * four passwords before each test, and every expected list comes from those rows. Dialogs are
 * answered by runners that type a name and click OK or Cancel, and a Process feeds a view's
 * records to a Report written as PDF.
 */
#include "tests/data/DataFixture.h"

#include "runtime/Browse.h"
#include "runtime/FileBrowse.h"
#include "runtime/Process.h"
#include "runtime/Report.h"
#include "runtime/UpdateDialog.h"
#include "runtime/WindowManager.h"

#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

using namespace vrt;

namespace {

// The passwords table in a category's order: the range is the category.
class PasswordSource : public FileBrowseSource {
public:
    using FileBrowseSource::FileBrowseSource;

protected:
    // Puts the range value into the buffer's category field; with the category-keyed order,
    // setRange(1) then lists only category 1 rows.
    void applyRange(const QVariant& v) override { PAS().KATEGORIJAID = v.toInt(); }
};

// A test window over the passwords table: one list (update number 14) and its form.
class PasswordsWindow : public WindowManager {
public:
    // Set by the fixture to its own table, which is declared before this window and so outlives
    // it; run uses it without a check.
    FileBrowseSource* table = nullptr;
    // Only update number 14 opens the password form; any other number goes to the base
    // WindowManager.
    int run(int number, int request) override
    {
        if (number != 14)
            return WindowManager::run(number, request);
        // The form gets the request the Browse made (insert, change, delete or view) and works on
        // the same source the list reads.
        UpdateFormController form(*table, request, "F_PASS_Password");
        form.setErrors(corvalde::ThreadManagersErrors());
        // Each field pairs an entry name and label with a getter and setter on the PAS buffer.
        form.setFields({{"PAS:NAZIV", "Naziv:", [] { return QString::fromStdString(PAS().NAZIV); },
                         [](const QString& v) { PAS().NAZIV = v.toStdString(); }},
                        {"PAS:LOGIN", "Login:", [] { return QString::fromStdString(PAS().LOGIN); },
                         [](const QString& v) { PAS().LOGIN = v.toStdString(); }}});
        UpdateDialog dialog(form, "Password");
        // The dialog's result is what the Browse's request returns, such as REQUEST_COMPLETED or
        // REQUEST_CANCELLED.
        return dialog.run();
    }
};

// Types name into the Naziv entry unless it is empty, clicks OK or Cancel and returns the result;
// the dynamic_cast throws std::bad_cast for any dialog that is not an UpdateDialog.
DialogRunner typeAndPress(QString name, bool ok)
{
    return [=](QDialog& d) {
        auto& dialog = dynamic_cast<UpdateDialog&>(d);
        if (!name.isEmpty())
            dialog.entry("PAS:NAZIV")->setText(name);
        QTest::mouseClick(ok ? dialog.okButton() : dialog.cancelButton(), Qt::LeftButton);
        return dialog.result();
    };
}

// The ASSERT ends only this helper, so a failed insert shows the table's error text and SetUp goes
// on.
void addPassword(int category, const char* name, const char* login)
{
    Access(Tbl::Passwords).clearBuffer();
    PAS().KATEGORIJAID = category;
    PAS().NAZIV = name;
    PAS().LOGIN = login;
    ASSERT_EQ(Access(Tbl::Passwords).Insert(), 0) << Access(Tbl::Passwords).ErrorText().toStdString();
}

class WindowFramework : public DataTest {
protected:
    void SetUp() override
    {
        DataTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_EQ(Relate(Tbl::PasswordsKategorija).Open(), 0);
        ASSERT_EQ(Relate(Tbl::Passwords).Open(), 0);
        // Inserted in this order, the rows get IDs 1 to 4, and the update test selects ID 3 as
        // Alarm; three are in category 1.
        addPassword(1, "banka", "ana");
        addPassword(2, "Posta", "ivo");
        addPassword(1, "Alarm", "ana");
        addPassword(1, "cloud", "marko");
        table = std::make_unique<PasswordSource>(
            Access(Tbl::Passwords), Relate(Tbl::Passwords),
            std::vector<FileBrowseSource::Column>{
                {"ID", [] { return QString::number(PAS().ID); }},
                {"Naziv", [] { return QString::fromStdString(PAS().NAZIV); }},
                {"Login", [] { return QString::fromStdString(PAS().LOGIN); }}});
        // Order 0 follows the category key, so a range picks a category; order 1 has no key and
        // sorts by upper-cased name, so case does not decide.
        table->addOrder({PAS.KategorijaKey, {}, 1});
        table->addOrder({-1, "+UPPER(PAS:NAZIV)", 0});
        window.table = table.get();
    }
    QStringList names(Browse& b)
    {
        QStringList out;
        for (const auto& r : b.model().rows())
            out << r.cells[1];
        return out;
    }
    std::unique_ptr<FileBrowseSource> table;
    PasswordsWindow window;
};

} // namespace

TEST_F(WindowFramework, ListOverATable)
{
    Browse browse(*table, &window);
    browse.addOrder({"Kategorija", -1});
    browse.addOrder({"Naziv", 1});
    // Order 0 with range 1 gives the category 1 rows banka, Alarm and cloud, in the order they
    // were inserted.
    browse.setRange(1);
    EXPECT_EQ(names(browse), QStringList({"banka", "Alarm", "cloud"}));
    browse.setOrder(1); // an order text has no range: the whole table
    browse.setRange({});
    EXPECT_EQ(names(browse), QStringList({"Alarm", "banka", "cloud", "Posta"}));
    // locate("p") gives the index of Posta's row, the only name beginning with p.
    EXPECT_EQ(browse.model().rows()[size_t(browse.locate("p"))].cells[1], "Posta");
    browse.setFilter("PAS:LOGIN = 'ana'");
    EXPECT_EQ(names(browse), QStringList({"Alarm", "banka"}));
}

TEST_F(WindowFramework, UpdateRequestsWriteTheTable)
{
    Browse browse(*table, &window);
    browse.addOrder({"Kategorija", -1});
    browse.addOrder({"Naziv", 1});
    browse.setOrder(1);
    // With update number 14, each record request below runs PasswordsWindow::run with number 14.
    browse.setUpdateNumber(14);
    browse.resetFromView();
    {
        testsupport::ScopedDialogRunner r(typeAndPress("Dropbox", true));
        EXPECT_EQ(browse.insertRecord(), REQUEST_COMPLETED);
    }
    EXPECT_EQ(count("Passwords"), 5);
    EXPECT_EQ(browse.model().rows()[size_t(browse.selected())].cells[1], "Dropbox");
    {
        testsupport::ScopedDialogRunner r(typeAndPress("Nothing", false));
        EXPECT_EQ(browse.insertRecord(), REQUEST_CANCELLED);
    }
    EXPECT_EQ(count("Passwords"), 5); // the primed row went again
    EXPECT_TRUE(query("SELECT ID FROM Passwords WHERE NAZIV = 'Nothing'").empty());

    ASSERT_TRUE(browse.selectId(3)); // Alarm
    {
        testsupport::ScopedDialogRunner r(typeAndPress("Alarm kuća", true));
        EXPECT_EQ(browse.changeRecord(), REQUEST_COMPLETED);
    }
    EXPECT_EQ(query("SELECT NAZIV FROM Passwords WHERE ID = 3"), std::vector<std::string>{"Alarm kuća"});
    {
        // An empty name leaves the entry untouched; Cancel on a delete keeps the row.
        testsupport::ScopedDialogRunner r(typeAndPress("", false));
        EXPECT_EQ(browse.deleteRecord(), REQUEST_CANCELLED);
    }
    EXPECT_EQ(count("Passwords"), 5);
    {
        testsupport::ScopedDialogRunner r(typeAndPress("", true));
        EXPECT_EQ(browse.deleteRecord(), REQUEST_COMPLETED);
    }
    EXPECT_EQ(count("Passwords"), 4);
    EXPECT_TRUE(query("SELECT ID FROM Passwords WHERE ID = 3").empty());
    {
        testsupport::ScopedDialogRunner r(typeAndPress("Changed", true));
        // A view request ends cancelled even when OK is clicked, and the typed name is not stored.
        EXPECT_EQ(browse.viewRecord(), REQUEST_CANCELLED);
    }
    EXPECT_TRUE(query("SELECT ID FROM Passwords WHERE NAZIV = 'Changed'").empty());
}

TEST_F(WindowFramework, ReportOfATableToPdf)
{
    // The PDF is read back as text with pdftotext, so the test is skipped without it.
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) {
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    }
    ViewManager view(Access(Tbl::Passwords));
    view.SetOrder("+UPPER(PAS:NAZIV)");
    ViewSource source(view);
    Report report;
    QFont font("DejaVu Sans", 10);
    report.pageHeader.height = 10;
    report.pageHeader.addText({0, 0, 100, 8}, "Passwords", font);
    ReportBand detail;
    detail.height = 6;
    detail.addValue({0, 0, 60, 6}, [] { return QString::fromStdString(PAS().NAZIV); }, font);
    detail.addValue({70, 0, 60, 6}, [] { return QString::fromStdString(PAS().LOGIN); }, font);
    // Called for each record of the view, printing one detail band with name and login; Take::Next
    // goes on to the next record.
    Process process(source, [&] {
        report.print(detail);
        return Process::Take::Next;
    });
    ASSERT_EQ(process.run(), Process::Result::Completed);
    EXPECT_EQ(process.taken(), 4);
    const QString pdf = m_folder->file("passwords.pdf");
    ASSERT_TRUE(report.writePdf(pdf));
    QProcess p;
    // -layout keeps the two values of a band on one line; - writes the text to standard output.
    p.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(p.waitForFinished(30000));
    // Blank lines are dropped, and simplified turns the gap between name and login into one space,
    // giving lines such as Alarm ana.
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QStringList simplified;
    for (const auto& l : lines)
        if (!l.simplified().isEmpty()) // the page's form feed
            simplified << l.simplified();
    EXPECT_EQ(simplified, QStringList({"Passwords", "Alarm ana", "banka ana", "cloud marko", "Posta ivo"}));
}

// The program's code ends the list (its browse and the table it reads) while the form's
// duplicate-name box is open: the form, still on the stack, ends as cancelled and touches
// nothing of the list; the first row stays as it was.
TEST_F(WindowFramework, AListEndedUnderItsFormsDuplicateBoxIsTouchedNoMore)
{
    ASSERT_EQ(Relate(Tbl::ProizvodUsluga).Open(), 0);
    Access(Tbl::ProizvodUsluga).clearBuffer();
    PRU().NAZIV = "Vijak";
    ASSERT_EQ(Access(Tbl::ProizvodUsluga).Insert(), 0);

    // response keeps how the form ended, which the test reads after the list and its source are
    // gone.
    struct ProductsWindow : WindowManager {
        FileBrowseSource* products = nullptr;
        int response = RESPONSE_NONE;
        int run(int number, int request) override
        {
            if (number != 15)
                return WindowManager::run(number, request);
            UpdateFormController form(*products, request, "F_PRU_Proizvod");
            form.setErrors(corvalde::ThreadManagersErrors());
            form.setFields({{"PRU:NAZIV", "Naziv:", [] { return QString::fromStdString(PRU().NAZIV); },
                             [](const QString& v) { PRU().NAZIV = v.toStdString(); }}});
            UpdateDialog dialog(form, "Proizvod");
            response = dialog.run();
            return response;
        }
    };
    auto products = std::make_unique<FileBrowseSource>(
        Access(Tbl::ProizvodUsluga), Relate(Tbl::ProizvodUsluga),
        std::vector<FileBrowseSource::Column>{{"ID", [] { return QString::number(PRU().ID); }},
                                              {"Naziv", [] { return QString::fromStdString(PRU().NAZIV); }}});
    products->addOrder({-1, "+UPPER(PRU:NAZIV)", 0});
    auto productsWindow = std::make_unique<ProductsWindow>();
    productsWindow->products = products.get();
    // Held by a raw pointer so the message hook can delete it while insertRecord is still running.
    auto* browse = new Browse(*products, productsWindow.get());
    browse->addOrder({"Naziv", 0});
    browse->setOrder(0);
    browse->setUpdateNumber(15);
    browse->resetFromView();

    bool ended = false;
    // Runs while an error message is shown; only the first duplicate-key message ends the list,
    // deleting the browse and then the source it reads.
    m_errors.whileShown = [&] {
        if (ended || m_errors.raised.back().first != Msg_DuplicateKey)
            return;
        ended = true;
        delete std::exchange(browse, nullptr);
        products.reset();
    };
    {
        testsupport::ScopedDialogRunner r([](QDialog& d) {
            auto& dialog = dynamic_cast<UpdateDialog&>(d);
            // Vijak in capitals; the test expects this to raise Msg_DuplicateKey.
            dialog.entry("PRU:NAZIV")->setText("VIJAK");
            QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
            return dialog.result();
        });
        browse->insertRecord();
    }
    // The hook captures locals by reference, so it is cleared before they go.
    m_errors.whileShown = nullptr;
    ASSERT_TRUE(ended) << "the duplicate was told";
    EXPECT_EQ(productsWindow->response, REQUEST_CANCELLED);
    EXPECT_EQ(query("SELECT NAZIV FROM ProizvodUsluga WHERE UPPER(NAZIV) = 'VIJAK'"), std::vector<std::string>{"Vijak"});
}
