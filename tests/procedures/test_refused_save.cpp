// The database on a disk with no room left: the forms that change a row tell the refused save
// once, in the user's words, with the table as the user knows it, and keep the form open
// with nothing stored. A stored amount with more places than the form shows stays as stored
// when only the name changes.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>

#include "data/Globals.h"
#include "procedures/calendar/CalendarForms.h"
#include "procedures/documents/BusinessForms.h"
#include "procedures/finance/FinanceForms.h"
#include "runtime/RefusedSave.h"
#include "runtime/RequestCodes.h"
#include "runtime/UpdateDialog.h"
#include "runtime/WindowManager.h"
#include "tests/procedures/OrganiserFixture.h"
#include "tests/procedures/FormDriving.h"
#include "tests/procedures/OtherProgram.h"
#include "tests/procedures/RowAsRead.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/WaitFor.h"

using testsupport::presenter;
using testsupport::waitFor;

namespace {

class RefusedSave : public OrganiserListsTest {
protected:
    void SetUp() override
    {
        OrganiserListsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        disk = std::make_unique<testsupport::SmallDisk>(16384);
        ASSERT_TRUE(disk->ok());
        if (!disk->real())
            GTEST_SKIP() << "no disk of its own can be mounted here";
        // The data folder on the small disk, opened as the program opens it.
        THISPCPATH = disk->path().toStdString();
        ASSERT_EQ(W_First::OpenFilez(), 0);
        corvalde::BindThreadManagers(&errors); // the program's own error manager: its boxes show
        fill();
    }
    void TearDown() override
    {
        corvalde::KILLTABLEMANAGERS();
        OrganiserListsTest::TearDown();
        disk.reset();
    }
    // No room for a single further page.
    void fillDisk()
    {
        query("PRAGMA wal_checkpoint(TRUNCATE)");
        ASSERT_TRUE(disk->fill(0));
    }
    std::string one(const std::string& sql)
    {
        const auto r = query(sql);
        return r.empty() ? std::string("(none)") : r[0];
    }

    std::unique_ptr<testsupport::SmallDisk> disk;
    vrt::ErrorClass errors;
};

QLineEdit* entryNamed(QDialog& d, const QString& name)
{
    for (QLineEdit* e : d.findChildren<QLineEdit*>())
        if (e->objectName() == name || e->objectName().endsWith(QLatin1Char(':') + name))
            return e;
    return nullptr;
}

// Enter on the form's OK, for a save that is refused: what was told of it.
QStringList okRefused(QDialog& d)
{
    QAbstractButton* ok = vrt::FormKeys::okButton(d);
    EXPECT_NE(ok, nullptr);
    if (!ok)
        return {};
    ok->setFocus();
    QTest::keyClick(ok, Qt::Key_Return);
    EXPECT_TRUE(waitFor([&] { return !presenter().texts().isEmpty(); }));
    QApplication::processEvents();
    return presenter().texts();
}

} // namespace

TEST_F(RefusedSave, AChangeOnAFullDiskIsToldOnceAndTheFormStaysOpen)
{
    struct Case {
        const char* form;
        const char* table; // its label
        const char* entry; // where a change is typed
        std::function<void(long id)> open;
        std::string stored; // SQL giving the row's text that the change would alter
    };
    const long entry = std::stol(one("SELECT MAX(ID) FROM PrihodiRashodi"));
    const long task = std::stol(one("SELECT MAX(EVENTID) FROM CAL_CalendarEvents"));
    const long category = std::stol(one("SELECT MAX(ID) FROM PrihodiRashodiKategorija"));
    const std::vector<Case> cases = {
        {"Prihodi/troškovi", "PrihodiRashodi", "NAZIV",
         [](long id) {
             readRowAsAListDoes(Tbl::PrihodiRashodi, id);
             GLOBALREQUEST = vrt::CHANGE_RECORD;
             finance::F_PrihodiRashodi(PR().KATEGORIJAID, PR().TIPID);
         },
         "SELECT NAZIV FROM PrihodiRashodi WHERE ID = " + std::to_string(entry)},
        {"Kategorija", "PrihodiRashodiKategorija", "NAZIV",
         [](long id) {
             readRowAsAListDoes(Tbl::PrihodiRashodiKategorija, id);
             GLOBALREQUEST = vrt::CHANGE_RECORD;
             finance::F_PrihodiRashodiKategorija();
         },
         "SELECT NAZIV FROM PrihodiRashodiKategorija WHERE ID = " + std::to_string(category)},
        {"F_Zadaci", "CAL_CalendarEvents", "SUBJECT",
         [this](long id) {
             readRowAsAListDoes(Tbl::CAL_CalendarEvents, id);
             GLOBALREQUEST = vrt::CHANGE_RECORD;
             mailpeople::TaskFormArgs args;
             args.eventId = id;
             args.partnerId = CAL().PARTNERID;
             mailpeople::F_Zadaci(nullptr, args, {}, disk->path());
         },
         "SELECT SUBJECT FROM CAL_CalendarEvents WHERE EVENTID = " + std::to_string(task)},
    };
    const long ids[] = {entry, category, task};
    std::vector<std::string> before;
    for (const Case& c : cases)
        before.push_back(one(c.stored));
    fillDisk();
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.form);
        presenter().clear();
        bool driven = false, open = false;
        QStringList told;
        testsupport::ScopedDialogRunner runner([&](QDialog& d) -> int {
            if (d.objectName() != QLatin1String(c.form) &&
                !(d.objectName().isEmpty() && d.windowTitle() == QString::fromUtf8(c.form)))
                return QDialog::Rejected;
            driven = true;
            d.show();
            QLineEdit* typed = entryNamed(d, QString::fromLatin1(c.entry));
            EXPECT_NE(typed, nullptr);
            if (!typed)
                return QDialog::Rejected;
            typed->setFocus();
            QTest::keyClicks(typed, QStringLiteral(" izmjena"));
            told = okRefused(d);
            open = d.isVisible();
            d.reject();
            return d.result();
        });
        c.open(ids[i]);
        EXPECT_TRUE(driven);
        EXPECT_TRUE(open) << "a refused save keeps the form open";
        EXPECT_EQ(told, QStringList{vrt::fullDiskText(QString::fromLatin1(c.table))});
        EXPECT_EQ(one(c.stored), before[i]) << "nothing was stored";
    }
}

// A stored amount with a third place, left as the form shows it while the name changes.
TEST_F(RefusedSave, AnAmountTheUserDidNotTouchStaysAsStored)
{
    const long id = std::stol(one("SELECT MAX(ID) FROM PrihodiRashodi"));
    ASSERT_EQ(otherProgramRuns("UPDATE PrihodiRashodi SET IZNOS_DECIMAL = '12.505' WHERE ID = " + std::to_string(id)), "");
    testsupport::ScopedDialogRunner runner([&](QDialog& d) -> int {
        QLineEdit* name = entryNamed(d, QStringLiteral("NAZIV"));
        EXPECT_NE(name, nullptr);
        if (!name)
            return QDialog::Rejected;
        name->setFocus();
        QTest::keyClicks(name, QStringLiteral(" novo"));
        pressOk(d);
        return d.result();
    });
    readRowAsAListDoes(Tbl::PrihodiRashodi, id);
    GLOBALREQUEST = vrt::CHANGE_RECORD;
    finance::F_PrihodiRashodi(PR().KATEGORIJAID, PR().TIPID);
    EXPECT_EQ(presenter().texts(), QStringList{});
    EXPECT_EQ(one("SELECT IZNOS_DECIMAL FROM PrihodiRashodi WHERE ID = " + std::to_string(id)), "12.505");
    EXPECT_TRUE(QString::fromStdString(one("SELECT NAZIV FROM PrihodiRashodi WHERE ID = " + std::to_string(id))).endsWith(QLatin1String(" novo")));
}

// A delete on a full disk is refused and told; OK again in the same form once there is room is
// told as it ended: done, no word, the form ends. "Prekid" on a full disk writes nothing and
// says nothing. Through the category's and the document's own delete forms.
TEST_F(RefusedSave, ADeleteTriedAgainAfterAFullDiskIsToldAsItEnded)
{
    const long category = std::stol(one("SELECT KATEGORIJAID FROM IDokumenti GROUP BY KATEGORIJAID ORDER BY COUNT(*) DESC LIMIT 1"));
    const long document = std::stol(one("SELECT MAX(ID) FROM IDokumenti WHERE KATEGORIJAID <> " + std::to_string(category)));
    business::Forms forms;
    const struct {
        const char* form;
        const char* table; // its label
        Tbl slot;
        long id;
        std::function<void()> open;
        std::string left; // what stays of the row and what hangs from it
    } cases[] = {
        {"F_ID_Kategorija", "IDKategorija", Tbl::IDKategorija, category, [&] { forms.F_ID_Kategorija(); },
         "SELECT (SELECT COUNT(*) FROM IDKategorija WHERE ID = " + std::to_string(category) +
             ") || '|' || (SELECT COUNT(*) FROM IDokumenti WHERE KATEGORIJAID = " + std::to_string(category) +
             ") || '|' || (SELECT COUNT(*) FROM IDStavke WHERE DOKUMENTID IN (SELECT ID FROM IDokumenti WHERE KATEGORIJAID = " +
             std::to_string(category) + "))"},
        {"F_ID_Dokumenti", "IDokumenti", Tbl::IDokumenti, document, [&] { forms.F_ID_Dokumenti(std::nullopt); },
         "SELECT (SELECT COUNT(*) FROM IDokumenti WHERE ID = " + std::to_string(document) +
             ") || '|' || (SELECT COUNT(*) FROM IDStavke WHERE DOKUMENTID = " + std::to_string(document) + ")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        const std::string before = one(c.left);
        ASSERT_NE(before.substr(0, 2), "0|");
        fillDisk();
        // "Prekid" on a full disk: nothing written, nothing said.
        presenter().clear();
        bool driven = false;
        {
            testsupport::ScopedDialogRunner runner([&](QDialog& d) -> int {
                if (d.objectName() != QLatin1String(c.form))
                    return QDialog::Rejected;
                driven = true;
                d.show();
                QApplication::processEvents();
                d.reject();
                return d.result();
            });
            readRowAsAListDoes(c.slot, c.id);
            GLOBALREQUEST = vrt::DELETE_RECORD;
            c.open();
        }
        EXPECT_TRUE(driven);
        EXPECT_EQ(presenter().texts(), QStringList{}) << "a cancel says nothing";
        EXPECT_EQ(one(c.left), before);
        // OK on the full disk, then OK again once there is room; a category's delete asks first
        // what goes along with it, and is answered yes each time.
        const QString asked = c.slot == Tbl::IDKategorija
            ? QString::fromUtf8("Brisanjem zapisa obrisat će se i: dokumenti u kategoriji (%1) s njihovim stavkama. Želite li nastaviti?")
                  .arg(QString::fromStdString(one("SELECT COUNT(*) FROM IDokumenti WHERE KATEGORIJAID = " + std::to_string(c.id))))
            : QString();
        const auto answerYes = [&] {
            if (!asked.isEmpty())
                presenter().queueButton(vrt::BUTTON_YES);
        };
        const auto withQuestion = [&](QStringList texts) {
            if (!asked.isEmpty())
                texts.prepend(asked);
            return texts;
        };
        presenter().clear();
        QStringList first, second;
        bool stayed = false, ended = false;
        {
            testsupport::ScopedDialogRunner runner([&](QDialog& d) -> int {
                if (d.objectName() != QLatin1String(c.form))
                    return QDialog::Rejected;
                d.show();
                answerYes();
                first = okRefused(d);
                stayed = d.isVisible();
                EXPECT_EQ(one(c.left), before) << "nothing deleted on the full disk";
                presenter().clear();
                disk->release();
                answerYes();
                ended = pressOk(d);
                second = presenter().texts();
                return d.result();
            });
            readRowAsAListDoes(c.slot, c.id);
            GLOBALREQUEST = vrt::DELETE_RECORD;
            c.open();
        }
        EXPECT_EQ(first, withQuestion({vrt::fullDiskText(QString::fromLatin1(c.table))}));
        EXPECT_TRUE(stayed) << "a refused delete keeps the form open";
        EXPECT_TRUE(ended) << "the delete done ends the form";
        EXPECT_EQ(second, withQuestion({})) << "a delete done is told as done";
        EXPECT_EQ(one(c.left).substr(0, 2), "0|") << "the row went, with what hangs from it";
        EXPECT_EQ(GLOBALRESPONSE, vrt::REQUEST_COMPLETED);
    }
}
