/*
 * Runs what showing one organiser page needs. It clears the shared texts, frees the chart queues,
 * saves the page as the last tab and shows it. It then does that page's own filling through Side,
 * the pane routines and the Gantt API, and finally notifies the frame. A nonzero failure flag from
 * any fill returns at once, skipping the frame notice and the force resets after it.
 */
#include "procedures/organiser/window/TabSwitcher.h"

#include "procedures/organiser/window/ControlNumbers.h"

namespace organiser {

int TabSwitcher::tabChanged(int page)
{
    m_side.clearWorkTexts();
    m_side.freeChartQueues();
    m_side.writeLastTab(page);
    m_side.showPage(page);
    // Pages 1 to 8 set the overview chart, visible only on page 1; any other page number leaves it
    // as it was.
    if (page >= 1 && page <= 8)
        m_side.showOverviewChart(page == 1);
    switch (page) {
    case 2:
        // An empty folder queue means the tree was never filled: fill it, set icons, read mails
        // and select row 2. Otherwise only the mail list gets focus.
        if (m_side.mailFolderQueueEmpty()) {
            if (int failed = m_side.fillInboxTree())
                return failed;
            if (int failed = m_panes.SetMailFolderIcons())
                return failed;
            if (int failed = m_panes.ReadEmailsSQL())
                return failed;
            m_side.selectMailFolderRow(2);
        } else {
            m_side.focusMailList();
        }
        break;
    case 3:
        // A task category id of 0 means none is chosen, so the task list opens filtered on
        // category 1.
        if (m_side.taskCategoryId() == 0) {
            m_side.setTaskFilter(1, QStringLiteral("CAL:LABELID = '1'"));
            m_side.resetForce();
        }
        break;
    case 4:
        if (int failed = m_panes.PopulateCalendar())
            return failed;
        break;
    case 5: {
        const int width = m_gantt.paneWidth(0);
        // A width outside 100–750 is reset, e.g. 40 becomes kGanttPaneWidth while 300 stays.
        if (width < 100 || width > 750)
            m_gantt.setPaneWidth(0, kGanttPaneWidth);
        break;
    }
    case 6:
        if (m_side.categoryQueueEmpty()) {
            if (int failed = m_panes.FillFinanceCategoryTree())
                return failed;
            // Row 1 follows a first fill; a refill uses row 0 instead, keeping the category chosen
            // before.
            m_side.selectCategoryRow(1);
        } else if (m_side.treeHoldsGone(ctl::CategoryTree)) {
            // Read again, on the category chosen before when it is still there.
            if (int failed = m_panes.FillFinanceCategoryTree())
                return failed;
            m_side.selectCategoryRow(0);
        }
        m_side.showFinancePage(1);
        m_frame.notify(1, 101);
        break;
    case 7:
        m_side.resetForce();
        break;
    case 8:
        if (m_side.contactGroupQueueEmpty()) {
            if (int failed = m_side.fillContactGroupTree())
                return failed;
            m_side.contactGroupTree(true);
        } else {
            if (m_side.treeHoldsGone(ctl::ContactGroupTree))
                if (int failed = m_side.fillContactGroupTree())
                    return failed;
            m_side.contactGroupTree(false);
        }
        break;
    }
    m_frame.notify(1, page);
    m_side.resetForce();
    // Category colours are applied only after the frame notice and force reset, then the force is
    // reset again.
    if (page == 3) {
        if (int failed = m_panes.T_CategoriesColor())
            return failed;
        m_side.resetForce();
    }
    return 0;
}

} // namespace organiser
