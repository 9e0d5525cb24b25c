// The organiser window as velmora assembles it: new tasks made beside the task categories and
// from a mail, with real clicks and keys.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>

#include "procedures/calendar/CalendarForms.h"
#include "procedures/contacts/ContactsBrowse.h"
#include "procedures/organiser/panes/PopupItems.h"
#include "controls/OrganiserControls.h"
#include "protocols/MailNames.h"
#include "runtime/PopupMenu.h"
#include "tests/procedures/AssembledFixture.h"
#include "tests/procedures/MenuChoice.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WaitFor.h"

using organiser::OrganiserList;
using organiser::OrganiserListView;
namespace ctl = organiser::ctl;
using testsupport::waitFor;

namespace {

class NewTasks : public AssembledOrganiserTest {
protected:
    void SetUp() override
    {
        AssembledOrganiserTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        openActiveWindow();
        testsupport::presenter().clear();
    }
    QAbstractButton* button(int n) { return window->findChild<QAbstractButton*>(QStringLiteral("Button%1").arg(n)); }
    std::string one(const std::string& sql)
    {
        const auto r = query(sql);
        return r.empty() ? std::string("(none)") : r[0];
    }
    long categoryId(const char* name) { return std::stol(one(std::string("SELECT ID FROM CAL_EventCategories WHERE CATEGORIENAME = '") + name + "'")); }
    void clickRow(int control, int row, int column = 0)
    {
        OrganiserListView* view = panes->view(control);
        ASSERT_NE(view, nullptr);
        const QModelIndex at = view->model()->index(row, column);
        view->scrollTo(at);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(at).center());
    }
    void clickCategory(long id)
    {
        OrganiserList& categories = list(ctl::TaskCategory);
        for (int r = 0; r < categories.rowCount(); ++r)
            if (categories.cell(QStringLiteral("CALC:ID"), r).toLong() == id) {
                clickRow(ctl::TaskCategory, r);
                ASSERT_TRUE(waitFor([&] { return categories.selectedId().toLongLong() == id; }));
                return;
            }
        ADD_FAILURE() << "no category row " << id;
    }
    // The task list shows every task of `category` and nothing else.
    bool showsTasksOf(long category)
    {
        OrganiserList& tasks = list(ctl::Zadaci);
        const int stored = std::stoi(one("SELECT COUNT(*) FROM CAL_CalendarEvents WHERE LABELID = " + std::to_string(category)));
        if (tasks.rowCount() != stored)
            return false;
        for (int r = 0; r < tasks.rowCount(); ++r)
            if (tasks.cell(QStringLiteral("CAL:LABELID"), r).toLong() != category)
                return false;
        return true;
    }
};

} // namespace

// A new task takes the category chosen beside the task list and shows in it; another page and
// back leaves that category's tasks shown; a new category cancelled leaves nothing of it for
// the next task.
TEST_F(NewTasks, ANewTaskTakesTheCategoryChosenOnScreen)
{
    showPage(3);
    ASSERT_TRUE(waitFor([&] { return list(ctl::TaskCategory).rowCount() > 5; }));
    const long projects = categoryId("Projekti");
    clickCategory(projects);
    WAIT_TRUE(showsTasksOf(projects));

    QString shownCategory;
    bool saveTask = true;
    int forms = 0;
    testsupport::ScopedDialogRunner runner([&](QDialog& d) -> int {
        if (qobject_cast<mailpeople::ContactsBrowse*>(&d)) // the task form asks for a partner first
            return QDialog::Rejected;
        ++forms;
        d.show();
        d.activateWindow();
        if (d.objectName() == QLatin1String("F_TaskCategorie")) { // a new category, cancelled
            QTest::keyClicks(d.findChild<QLineEdit*>(QStringLiteral("CATEGORIENAME")), QStringLiteral("Odustala"));
            QTest::keyClick(&d, Qt::Key_Escape);
            return d.result();
        }
        EXPECT_EQ(d.objectName(), QStringLiteral("F_Zadaci"));
        auto* category = d.findChild<QLineEdit*>(QStringLiteral("LABELID"));
        auto* subject = d.findChild<QLineEdit*>(QStringLiteral("SUBJECT"));
        EXPECT_TRUE(category && subject);
        if (!category || !subject)
            return QDialog::Rejected;
        shownCategory = category->text();
        if (!saveTask) {
            QTest::keyClick(&d, Qt::Key_Escape);
            return d.result();
        }
        auto* partner = d.findChild<QLineEdit*>(QStringLiteral("PARTNERID"));
        partner->setFocus();
        partner->selectAll();
        QTest::keyClicks(partner, QStringLiteral("0")); // no partner
        subject->setFocus();
        QTest::keyClicks(subject, QStringLiteral("Zadatak odabrane kategorije"));
        QTest::mouseClick(d.findChild<QAbstractButton*>(QStringLiteral("OK")), Qt::LeftButton);
        return d.result();
    });
    QTest::mouseClick(button(38), Qt::LeftButton); // Unos beside the tasks
    WAIT_EQ(forms, 1);
    EXPECT_EQ(shownCategory, QString::number(projects));
    EXPECT_EQ(one("SELECT LABELID FROM CAL_CalendarEvents WHERE SUBJECT = 'Zadatak odabrane kategorije'"), std::to_string(projects))
        << testsupport::presenter().texts().join('|').toStdString();
    WAIT_TRUE(showsTasksOf(projects));

    // Another page and back: still the chosen category's tasks.
    showPage(1);
    showPage(3);
    WAIT_TRUE(showsTasksOf(projects));
    EXPECT_EQ(list(ctl::TaskCategory).selectedId().toLongLong(), projects);

    // A new category given up with Esc, then a new task: it offers the category chosen.
    const std::string categories = one("SELECT COUNT(*) FROM CAL_EventCategories");
    saveTask = false;
    QTest::mouseClick(button(33), Qt::LeftButton); // Unos beside the categories
    WAIT_EQ(forms, 2);
    EXPECT_EQ(one("SELECT COUNT(*) FROM CAL_EventCategories"), categories);
    WAIT_EQ(list(ctl::TaskCategory).selectedId().toLongLong(), projects);
    QTest::mouseClick(button(38), Qt::LeftButton);
    WAIT_EQ(forms, 3);
    EXPECT_EQ(shownCategory, QString::number(projects));
    EXPECT_EQ(one("SELECT COUNT(*) FROM CAL_CalendarEvents WHERE LABELID <> 0 AND LABELID NOT IN (SELECT ID FROM CAL_EventCategories)"), "0");
    WAIT_TRUE(showsTasksOf(projects));
}

// "Dodaj u zadatke" takes the mail's text as the preview shows it; a mail whose text file is
// not on disk shows a notice of the program's, and the notice never becomes the task's text.
TEST_F(NewTasks, AMailWithoutItsTextOnDiskGivesTheTaskNoNotice)
{
    showPage(2);
    OrganiserList& mails = list(ctl::Email);
    ASSERT_TRUE(waitFor([&] { return mails.rowCount() > 2; }));
    auto* preview = qobject_cast<controls::PreviewBrowser*>(window->hostedOn(organiser::page::Mail).preview);
    ASSERT_NE(preview, nullptr);
    const QString notice = QStringLiteral("Tekst ove poruke nije na disku");

    QString taskText;
    int forms = 0;
    testsupport::ScopedDialogRunner runner([&](QDialog& d) -> int {
        ++forms;
        if (auto* task = qobject_cast<mailpeople::TaskForm*>(&d))
            taskText = task->body()->toPlainText();
        return QDialog::Rejected;
    });
    const struct {
        int row;
        bool onDisk;
    } cases[] = {{1, false}, {0, true}}; // row 1 first: row 0 is then shown afresh, file and all
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        const QString path = controls::bodyFilePath(m_folder->path(), mails.cell(QStringLiteral("EM:MESSAGEID"), c.row));
        ASSERT_FALSE(path.isEmpty());
        if (c.onDisk) { // its text is written where the receive puts it, before it is shown
            QDir().mkpath(QFileInfo(path).path());
            QFile body(path);
            ASSERT_TRUE(body.open(QIODevice::WriteOnly));
            body.write("Tekst poruke s diska");
        }
        clickRow(ctl::Email, c.row, 3);
        WAIT_EQ(mails.selected(), c.row);
        WAIT_EQ(preview->location(), path);
        if (c.onDisk)
            WAIT_TRUE(preview->toPlainText().contains(QStringLiteral("Tekst poruke s diska")));
        else
            WAIT_TRUE(preview->toPlainText().contains(notice));
        const std::string stored = one("SELECT COALESCE(BODY, '') FROM EMAIL WHERE ID = " + mails.cell(QStringLiteral("EM:ID")).toStdString());
        const int before = forms;
        testsupport::presenter().clear();
        ASSERT_TRUE(chooseEntry(panes->menus().menu(organiser::Popup::Mail), QStringLiteral("Dodaj u zadatke")));
        WAIT_EQ(forms, before + 1);
        EXPECT_FALSE(taskText.contains(notice)) << taskText.toStdString();
        if (c.onDisk)
            EXPECT_TRUE(taskText.contains(QStringLiteral("Tekst poruke s diska"))) << taskText.toStdString();
        else
            EXPECT_EQ(taskText.toStdString(), stored) << "the mail's own stored text, if any";
    }
}
