// The organiser's lists as velmora shows them, driven with the mouse on their headers and with
// the keyboard: the header sort's Shift+click and marks, Home and End.
#include <gtest/gtest.h>

#include "data/Globals.h"
#include "procedures/common/TranslationRefresh.h"
#include "procedures/organiser/lists/ListWidgets.h"
#include "procedures/organiser/lists/OrganiserLists.h"
#include "procedures/organiser/window/ControlNumbers.h"
#include "tests/procedures/AssembledFixture.h"
#include "tests/support/ProgramLanguage.h"
#include "tests/support/LanguageChange.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WaitFor.h"

#include <QApplication>
#include <QHeaderView>
#include <QTest>

using namespace organiser;
using testsupport::waitFor;

namespace {

class ListHeadersAndKeys : public AssembledOrganiserTest {
protected:
    // The list on its page, shown with its rows, the keyboard in it.
    OrganiserListView* shownList(int page, int control)
    {
        showPage(page);
        if (HasFatalFailure())
            return nullptr;
        OrganiserListView* view = panes->view(control);
        EXPECT_NE(view, nullptr) << control;
        if (!view)
            return nullptr;
        if (control == ctl::Zadaci) { // the tasks of "*** Sve kategorije ***"
            OrganiserList& categories = list(ctl::TaskCategory);
            EXPECT_TRUE(waitFor([&] { return categories.rowCount() > 1; }));
            for (int r = 0; r < categories.rowCount(); ++r)
                if (categories.cell("CALC:ORDER", r) == QStringLiteral("999999"))
                    categories.select(r);
        }
        EXPECT_TRUE(waitFor([&] { return view->isVisible() && list(control).rowCount() > 2; }))
            << control << " visible " << view->isVisible() << " rows " << list(control).rowCount();
        view->setFocus(Qt::OtherFocusReason);
        return view;
    }
    void clickHeader(OrganiserListView* view, int column, Qt::KeyboardModifiers keys = {})
    {
        QHeaderView* h = view->horizontalHeader();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, keys, QPoint(h->sectionViewportPosition(column) + 5, h->height() / 2));
        QApplication::processEvents();
    }
    // The rows as the list shows them, top to bottom.
    static QStringList rows(OrganiserList& l)
    {
        QStringList out;
        for (int r = 0; r < l.rowCount(); ++r)
            out << l.model().rowCells(r).join(QLatin1Char('|'));
        return out;
    }
};

} // namespace

// Shift+click on a header gives the list back its own order (the notes by date, not by their
// key), with no mark left; the next plain click sorts ascending, whichever column it is on.
TEST_F(ListHeadersAndKeys, ShiftClickGivesTheListsOwnOrderAndThenAPlainClickSortsAscending)
{
    openActiveWindow();
    struct Case {
        int page, control;
        const char* sorted; // the column clicked
        const char* other;
    };
    for (const Case& c : {Case{1, ctl::Notes, "NOTE:NASLOV", "NOTE:OPIS"}, Case{3, ctl::Zadaci, "CAL:SUBJECT", "CAL:LOCATION"},
                          Case{6, ctl::Pr, "PR:NAZIV", "PR:IZNOS_DECIMAL"}}) {
        SCOPED_TRACE(c.control);
        OrganiserListView* view = shownList(c.page, c.control);
        ASSERT_NE(view, nullptr);
        OrganiserList& l = list(c.control);
        const QStringList own = rows(l);
        const int sorted = l.def().columnOf(QLatin1String(c.sorted)), other = l.def().columnOf(QLatin1String(c.other));
        const QString header = l.model().headerData(sorted, Qt::Horizontal, Qt::DisplayRole).toString();
        for (const int second : {sorted, other}) {
            clickHeader(view, sorted);
            clickHeader(view, sorted); // descending
            ASSERT_TRUE(l.source().orderText().startsWith(QLatin1Char('-'))) << l.source().orderText().toStdString();
            clickHeader(view, second, Qt::ShiftModifier);
            EXPECT_TRUE(l.source().orderText().isEmpty()) << l.source().orderText().toStdString();
            EXPECT_EQ(rows(l), own) << "the list's own order";
            EXPECT_EQ(l.model().headerData(sorted, Qt::Horizontal, Qt::DisplayRole).toString(), header) << "no mark";
            clickHeader(view, second);
            EXPECT_TRUE(l.source().orderText().startsWith(QLatin1Char('+'))) << second << ": " << l.source().orderText().toStdString();
            EXPECT_TRUE(l.model().headerData(second, Qt::Horizontal, Qt::DisplayRole).toString().endsWith(QLatin1String("[+]")));
            clickHeader(view, second, Qt::ShiftModifier);
        }
    }
}

// In English the headers of an order of several columns read in English with their marks.
TEST_F(ListHeadersAndKeys, CtrlClickedHeadersKeepTheirLanguage)
{
    const testsupport::ScopedEnglish inEnglish;
    openActiveWindow();
    OrganiserListView* view = shownList(8, ctl::Kontakti);
    ASSERT_NE(view, nullptr);
    OrganiserList& l = list(ctl::Kontakti);
    const int name = l.def().columnOf(QStringLiteral("LC:FIRSTLAST"));
    int second = -1; // the next column shown
    for (int c = name + 1; c < l.model().columnCount() && second < 0; ++c)
        if (view->horizontalHeader()->sectionSize(c) > 0)
            second = c;
    ASSERT_GE(second, 0);
    const QString nameText = l.model().headerData(name, Qt::Horizontal, Qt::DisplayRole).toString();
    const QString secondText = l.model().headerData(second, Qt::Horizontal, Qt::DisplayRole).toString();
    ASSERT_NE(nameText, QStringLiteral("Prezime i ime")) << "the header is in English to begin with";
    clickHeader(view, name);
    clickHeader(view, second, Qt::ControlModifier);
    clickHeader(view, second, Qt::ControlModifier);
    EXPECT_EQ(l.model().headerData(name, Qt::Horizontal, Qt::DisplayRole).toString(), nameText + QStringLiteral("[+1]"));
    EXPECT_EQ(l.model().headerData(second, Qt::Horizontal, Qt::DisplayRole).toString(), secondText + QStringLiteral("[-2]"));
}

// Home and End go to the first and last row of a list that chooses whole rows, as Ctrl+Home and
// Ctrl+End do: End then Delete moves the last mail to the deleted folder, not the first.
TEST_F(ListHeadersAndKeys, HomeAndEndGoToTheFirstAndLastRow)
{
    openActiveWindow();
    struct Case {
        int page, control;
    };
    for (const Case& c : {Case{2, ctl::Email}, Case{1, ctl::Notes}, Case{8, ctl::Kontakti}, Case{6, ctl::Pr}}) {
        SCOPED_TRACE(c.control);
        OrganiserListView* view = shownList(c.page, c.control);
        ASSERT_NE(view, nullptr);
        OrganiserList& l = list(c.control);
        ASSERT_TRUE(l.select(1));
        view->syncSelection();
        // The last row may be one after the records (the finance list's totals).
        const int last = view->model()->rowCount() - 1;
        QTest::keyClick(view, Qt::Key_End);
        WAIT_EQ(view->currentIndex().row(), last);
        QTest::keyClick(view, Qt::Key_Home);
        WAIT_EQ(l.selected(), 0);
        QTest::keyClick(view, Qt::Key_End, Qt::KeypadModifier);
        WAIT_EQ(view->currentIndex().row(), last);
    }
    // The last mail goes, by the keys alone.
    OrganiserListView* mails = shownList(2, ctl::Email);
    ASSERT_NE(mails, nullptr);
    OrganiserList& l = list(ctl::Email);
    const QString first = l.cell("EM:ID", 0);
    QTest::keyClick(mails, Qt::Key_End);
    WAIT_EQ(l.selected(), l.model().recordRows() - 1);
    const QString last = l.cell("EM:ID");
    ASSERT_NE(last, first);
    QTest::keyClick(mails, Qt::Key_Delete);
    WAIT_TRUE(query("SELECT INBOXID FROM EMAIL WHERE ID = " + last.toStdString()) != std::vector<std::string>{std::to_string(sample.inboxId)});
    EXPECT_EQ(query("SELECT INBOXID FROM EMAIL WHERE ID = " + first.toStdString()), std::vector<std::string>{std::to_string(sample.inboxId)});
}
