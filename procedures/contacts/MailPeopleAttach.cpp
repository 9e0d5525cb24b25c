#include "procedures/contacts/MailPeopleAttach.h"

#include "procedures/organiser/window/ProcedureTables.h"

#include "procedures/contacts/AccountsWindow.h"
#include "procedures/contacts/Contacts.h"
#include "procedures/contacts/ContactGroups.h"
#include "procedures/contacts/MailPeople.h"
#include "procedures/common/TreeLists.h"
#include "runtime/StepFault.h"
#include "runtime/UpdateForm.h"
#include "data/TableManagers.h"
#include "procedures/common/TreeQueueModel.h"
#include "procedures/organiser/lists/ListWidgets.h"
#include "procedures/organiser/panes/OrganiserPanes.h"

#include <QTreeView>
#include "procedures/organiser/window/OrganiserWindow.h"

namespace mailpeople {

namespace {

// Moves dragged contacts into a group. A read or write that fails is told once (a contact
// another program deleted in the one sentence), and the rest stay where they were.
void moveContactsToGroup(const QList<long>& ids, long group)
{
    vrt::FileManager& f = Access(Tbl::CON_Contacts);
    for (long id : ids) {
        f.clearBuffer();
        CON().ID = int32_t(id);
        if (const int rc = f.TryFetch(CON.IDKey)) {
            vrt::stepFailed(QStringLiteral("W_First contact to group :") + QString::number(id), rc, f.ErrorText());
            return;
        }
        if (CON().GRUPAID == group)
            continue;
        CON().GRUPAID = int32_t(group);
        if (f.Update() != vrt::NoError)
            return;
    }
}

} // namespace

void attachMailPeople(organiser::FeatureHost& host)
{
    organiser::OrganiserWindow& window = host.window;
    organiser::OrganiserPanes& panes = host.panes;
    host.forms.attach(organiser::Form::T_Accounti, [&window, &panes](const organiser::FormArgs& a) {
        const int pick = a.pick.value_or(0);
        T_Accounti(pick, &window);
        // New accounts' folders show at once on the mail page.
        if (pick != 1 && window.shownPage() == 2)
            panes.selectTreeRow(organiser::tree::MailFolders, 0);
    });
    host.forms.attach(organiser::Form::F_Contact, [&window](const organiser::FormArgs&) { F_Contact(&window); });
    // A contact dragged from the address book onto a group moves into it and leaves the group shown.
    if (QTreeView* groups = panes.tree(organiser::tree::ContactGroups))
        new organiser::TreeDropTarget(groups, organiser::draggedContacts, [&panes, &window](const QList<long>& ids, const QModelIndex& at) {
            const long group = at.isValid() ? long(at.data(VelmoraDll::TreeQueueModel::IdRole).toLongLong()) : 0;
            // A group another program deleted meanwhile takes no contact: said, the tree read
            // again on the group shown before, when it is still there.
            if (group != 0 && !groupStored(group)) {
                vrt::sayRecordGone(tx);
                if (VelmoraDll::TreeTableSource* source = window.contactGroups())
                    VelmoraDll::S_FillContactGroupTree(*source);
                panes.selectTreeRow(organiser::tree::ContactGroups, 0);
                return;
            }
            if (group == 0)
                return;
            // Moved or refused, the list shows the contacts as stored now.
            moveContactsToGroup(ids, group);
            panes.lists().list(organiser::ctl::Kontakti).reset();
        });
}

} // namespace mailpeople
