#include "procedures/organiser/window/WindowSides.h"

#include <QApplication>

#include "procedures/common/BalanceRow.h"
#include "procedures/common/TreeLists.h"
#include "procedures/common/VelmoraDll.h"
#include "procedures/organiser/lists/ListSet.h"
#include "procedures/organiser/window/ControlNumbers.h"
#include "procedures/organiser/window/DispatcherSide.h"
#include "procedures/organiser/window/KorbelsteenStart.h"
#include "procedures/organiser/window/SettingsWrites.h"
#include "runtime/IniFile.h"
#include "runtime/Odbc.h"
#include "data/Globals.h"

namespace organiser {

namespace {
// The library's tree fills over the data layer's tables; left out while there are none.
int fillTree(Unattached& unattached, const char* name, VelmoraDll::TreeTableSource* table,
             void (*filler)(VelmoraDll::TreeTableSource&))
{
    if (table)
        filler(*table);
    else
        unattached.skipped(QString::fromLatin1(name));
    return 0;
}

// A window given no record buffers has no current record.
template<typename Value>
Value orNone(RecordBuffers* records, Value (RecordBuffers::*read)())
{
    return records ? (records->*read)() : Value();
}
} // namespace

// ---- tab switcher -------------------------------------------------------------------------

void OrganiserWindow::TabSide::clearWorkTexts() { m_w.m_textBuffer.clear(); }

void OrganiserWindow::TabSide::freeChartQueues() { m_w.m_dispatcherSide->freeChartQueues(); }

void OrganiserWindow::TabSide::writeLastTab(int page)
{
    vrt::IniFile ini(m_w.dataPath(QStringLiteral("Standard.ini")));
    putSetting(ini, QStringLiteral("LastTab"), QStringLiteral("Last"), QString::number(page));
}

void OrganiserWindow::TabSide::showPage(int page) { m_w.selectPage(page); }

void OrganiserWindow::TabSide::showOverviewChart(bool on)
{
    if (QWidget* chart = m_w.m_manager->control(ctl::Chart))
        chart->setVisible(on);
}

bool OrganiserWindow::TabSide::mailFolderQueueEmpty() { return VelmoraDll::InboxQ().empty(); }

int OrganiserWindow::TabSide::fillInboxTree()
{
    return fillTree(*m_w.m_deps.unattached, "S_FillInboxTree", m_w.m_deps.folders, &VelmoraDll::S_FillInboxTree);
}

// The row chosen is taken as a new selection even when it was the current one already, so the
// lists that follow the tree are read for it.
void OrganiserWindow::TabSide::selectMailFolderRow(int row)
{
    m_w.parts().selectTreeRow(ctl::MailFolderTree, row);
    m_w.m_dispatcherSide->postNewSelection(ctl::MailFolderTree);
}

void OrganiserWindow::TabSide::focusMailList()
{
    if (QWidget* list = m_w.m_manager->control(ctl::Email))
        list->setFocus();
    m_w.m_dispatcherSide->postNewSelection(ctl::Email);
}

long OrganiserWindow::TabSide::taskCategoryId()
{
    return m_w.m_deps.records ? m_w.m_deps.records->taskCategoryId() : m_w.m_taskCategoryId;
}

// The filter text names the category; the task list takes it as a bound value.
void OrganiserWindow::TabSide::setTaskFilter(long id, const QString&)
{
    m_w.m_taskCategoryId = id;
    m_w.parts().showTasksOf(id);
}

bool OrganiserWindow::TabSide::categoryQueueEmpty() { return m_w.m_dispatcherSide->categoryTreeEmpty(); }

void OrganiserWindow::TabSide::selectCategoryRow(int row) { m_w.parts().selectTreeRow(ctl::CategoryTree, row); }

// The page opens with the keyboard on its categories, not on the first button beside them.
void OrganiserWindow::TabSide::showFinancePage(int page)
{
    m_w.m_dispatcherSide->showFinancePage(page);
    if (QWidget* tree = m_w.m_manager->control(ctl::CategoryTree); tree && tree->isVisible())
        tree->setFocus(Qt::OtherFocusReason);
}

bool OrganiserWindow::TabSide::contactGroupQueueEmpty() { return VelmoraDll::KontaktiGrupaQ().empty(); }

int OrganiserWindow::TabSide::fillContactGroupTree()
{
    return fillTree(*m_w.m_deps.unattached, "S_FillContactGroupTree", m_w.m_deps.groups,
                    &VelmoraDll::S_FillContactGroupTree);
}

// A tree filled just now shows from its first group; one filled before keeps its row and takes
// the keyboard. Either way the contacts are read for the group shown.
void OrganiserWindow::TabSide::contactGroupTree(bool filled)
{
    m_w.parts().selectTreeRow(ctl::ContactGroupTree, filled ? 1 : 0);
    if (!filled)
        if (QWidget* tree = m_w.m_manager->control(ctl::ContactGroupTree))
            tree->setFocus();
    m_w.m_dispatcherSide->postNewSelection(ctl::ContactGroupTree);
}

bool OrganiserWindow::TabSide::treeHoldsGone(int tree)
{
    const bool groups = tree == ctl::ContactGroupTree;
    std::vector<long> ids;
    for (const VelmoraDll::TreeRow& r : groups ? VelmoraDll::KontaktiGrupaQ() : VelmoraDll::PrihodiRashodiQ())
        if (r.ID > 0 && r.ID != VelmoraDll::kBalanceRowId)
            ids.push_back(r.ID);
    return anyGone(groups ? Tbl::CON_Group : Tbl::PrihodiRashodiKategorija, ids);
}

void OrganiserWindow::TabSide::resetForce() { m_w.m_dispatcherSide->resetForce(); }

// ---- heartbeat ----------------------------------------------------------------------------

bool OrganiserWindow::HeartbeatSide::markShownRead()
{
    return m_w.m_deps.records ? m_w.m_deps.records->markShownRead() : true;
}

long long OrganiserWindow::HeartbeatSide::emailCount() { return orNone(m_w.m_deps.records, &RecordBuffers::emailCount); }

std::optional<std::pair<long long, unsigned long long>> OrganiserWindow::HeartbeatSide::emailChangeStamp()
{
    return m_w.m_deps.records ? m_w.m_deps.records->emailChangeStamp() : std::nullopt;
}

void OrganiserWindow::HeartbeatSide::emailsChanged()
{
    if (m_w.m_deps.records)
        m_w.m_deps.records->emailsChanged();
}

bool OrganiserWindow::HeartbeatSide::receiveRunning() { return m_w.m_deps.launcher->lastStillRunning(); }

bool OrganiserWindow::HeartbeatSide::startReceive() { return m_w.startReceive(); }

bool OrganiserWindow::HeartbeatSide::databaseDamaged()
{
    return !GLO::OWNER.empty() && vrt::odbc::isDamaged(vrt::odbc::databaseOf(GLO::OWNER));
}

void OrganiserWindow::HeartbeatSide::receiveStartFailed() { korbelsteen::reportStartFailure(m_w.m_deps.translate); }

int OrganiserWindow::HeartbeatSide::readStartFlag() { return m_w.m_startFlag->read(m_w.m_deps.clock->hundredths()); }

bool OrganiserWindow::HeartbeatSide::writeStartFlag(int value)
{
    if (m_w.m_startFlag->write(value))
        return true;
    return reportSettingsNotSaved(m_w.m_startFlag->path(), m_w.m_startFlag->errorString());
}

// The ribbon and the caption follow the page that is shown: a receive that ends while
// another page is shown leaves both where they are.
void OrganiserWindow::HeartbeatSide::notifyFrame(int code, int number)
{
    if (code == 1 && number != m_w.m_sel)
        return;
    m_w.m_deps.frame->notify(code, number);
}

void OrganiserWindow::HeartbeatSide::normalCursor()
{
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

// ---- update numbers -----------------------------------------------------------------------

long OrganiserWindow::RunnerValues::eventId() { return orNone(m_w.m_deps.records, &RecordBuffers::eventId); }

long OrganiserWindow::RunnerValues::taskCategoryId() { return orNone(m_w.m_deps.records, &RecordBuffers::taskCategoryId); }

long OrganiserWindow::RunnerValues::financeCategoryId() { return orNone(m_w.m_deps.records, &RecordBuffers::financeCategoryId); }

int OrganiserWindow::RunnerValues::financeCategoryType() { return orNone(m_w.m_deps.records, &RecordBuffers::financeCategoryType); }

long OrganiserWindow::RunnerValues::selectedContactId()
{
    return m_w.m_deps.records ? m_w.m_deps.records->selectedContactId() : m_w.m_selectedContactId;
}

QString OrganiserWindow::RunnerValues::textBuffer() { return m_w.m_textBuffer; }

long OrganiserWindow::RunnerValues::outgoingDocumentsRow() { return orNone(m_w.m_deps.records, &RecordBuffers::outgoingDocumentsRow); }

} // namespace organiser
