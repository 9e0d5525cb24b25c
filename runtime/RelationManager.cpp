// Opening with the related tables, and deletes that cascade along the declared relations.
#include "runtime/FileManager.h"

namespace vrt {

// Registers a parent only. Open and Close reach this parent, but deletes never walk upward.
void RelationManager::AddRelation(RelationManager* parent) { m_parents.push_back(parent); }

// Children are kept in the order they are registered, and deleteTree visits them in that order.
void RelationManager::AddRelation(RelationManager* child, int childKey, const std::string& parentField,
                                  const std::string& childField)
{
    m_children.push_back({child, childKey, parentField, childField});
}

void RelationManager::ensureRelations()
{
    if (m_relationsAdded)
        return;
    // The flag is set before the callback runs, so a Children() or Parents() call made from inside
    // the callback does not run it again.
    m_relationsAdded = true;
    if (m_addRelations)
        m_addRelations(*this);
}

const std::vector<RelationManager::Child>& RelationManager::Children()
{
    // An alias returns its base's lists, and ensureRelations never runs for the alias itself.
    if (m_alias)
        return m_alias->Children();
    ensureRelations();
    return m_children;
}

const std::vector<RelationManager*>& RelationManager::Parents()
{
    if (m_alias)
        return m_alias->Parents();
    ensureRelations();
    return m_parents;
}

int RelationManager::Open()
{
    // This table opens first, and its error code stops everything. Related tables open only after
    // SetOpenRelated: children before parents, each through its FileManager, so opening goes one
    // level deep. The first failing code is returned at once.
    if (const int rc = m_file->Open())
        return rc;
    if (!m_openRelated)
        return NoError;
    for (const Child& c : Children())
        if (const int rc = c.child->Me().Open())
            return rc;
    for (RelationManager* p : Parents())
        if (const int rc = p->Me().Open())
            return rc;
    return NoError;
}

int RelationManager::Close()
{
    // Related tables close first and their results are ignored; only this table's Close result is
    // returned.
    if (m_openRelated) {
        for (const Child& c : Children())
            c.child->Me().Close();
        for (RelationManager* p : Parents())
            p->Me().Close();
    }
    return m_file->Close();
}

void RelationManager::Kill()
{
    m_file->Kill();
    m_children.clear();
    m_parents.clear();
    // Clearing the flag lets the next Children() or Parents() call register the relations again.
    m_relationsAdded = false;
}

int RelationManager::deleteTree(RelationManager& rm, const std::string& rows, int64_t id,
                                std::string& failedLabel, odbc::Error& err)
{
    // Children first, each level chosen through its parents' rows, so every statement is a
    // DELETE: the transaction writes from its first statement and never upgrades an old read.
    // Opened without a box: the failure is told once the transaction is taken back.
    FileManager& f = rm.Me();
    // useFile(false) opens the table without a message box. A failure records this table's label
    // and text and stops the whole tree.
    if (const int rc = f.useFile(false)) {
        failedLabel = f.FILENAMEVALUE;
        err = {rc, "", f.m_errorText};
        return rc;
    }
    const std::string table = quoteName(f.m_openName);
    for (const Child& ch : rm.Children()) {
        if (const int rc = ch.child->Me().useFile(false)) {
            failedLabel = ch.child->Me().FILENAMEVALUE;
            err = {rc, "", ch.child->Me().m_errorText};
            return rc;
        }
        // Each level's condition nests its parent's. With rows id = ?, a child linked by parentId
        // gets parentId IN (SELECT id FROM A WHERE id = ?), and a grandchild wraps that condition
        // again, so a single ? serves every depth.
        const std::string childRows = quoteName(ch.childField) + " IN (SELECT " + quoteName(ch.parentField) +
                                      " FROM " + table + " WHERE " + rows + ")";
        if (const int rc = deleteTree(*ch.child, childRows, id, failedLabel, err))
            return rc;
    }
    // A child table with callbacks hears of each of its rows that goes with the parent.
    if (&rm != this && f.hasCallbacks())
        return f.deleteRowsTold(rows, id, failedLabel, err);
    odbc::Statement s(f.m_session.raw());
    // Parameter 1 is the one ? carried by the innermost condition.
    s.bindInt(1, id);
    if (!s.execDirect("DELETE FROM " + table + " WHERE " + rows)) {
        failedLabel = f.FILENAMEVALUE;
        err = s.error();
        return DriverError;
    }
    return NoError;
}

// Delete may ask first and reports failures through messages; TryDelete neither asks nor reports.
int RelationManager::Delete(bool ask) { return remove(ask, true); }

int RelationManager::TryDelete() { return remove(false, false); }

int RelationManager::remove(bool ask, bool tell)
{
    FileManager& f = *m_file;
    // The steps run in a fixed order: the file in use, a primary key, the user's yes, the
    // taken-along check, a connection, the before-notice, and then the transactional delete, whose
    // code the after-notice receives.
    if (const int rc = f.useFile(tell))
        return rc;
    if (f.FILE->primaryKey() < 0)
        return f.fail(RecordNotAvailable, f.FILENAMEVALUE + " has no primary key to delete by.", tell ? Msg_DeleteFailed : 0);
    if (ask && ConfirmDelete() != LEVEL_BENIGN)
        return LEVEL_CANCEL;
    const FileManager::AskedRows asked(f);
    // A declined confirmation returns DeleteDeclined with no further message. A guard failure maps
    // to Msg_RestrictDelete, and any other failure maps to Msg_DeleteFailed.
    if (const int rc = f.confirmTakenAlong(f.primaryValue()))
        return rc == DeleteDeclined ? rc
                                    : f.fail(rc, f.m_errorText, !tell ? 0 : rc == DeleteGuardedError ? Msg_RestrictDelete : Msg_DeleteFailed);
    odbc::Connection* c = f.conn();
    if (!c)
        return f.m_errorCode;
    if (!f.notifyBefore(FileOperation::Delete))
        return f.fail(f.m_errorCode, f.m_errorText, tell ? Msg_DeleteFailed : 0);
    return f.notifyAfter(FileOperation::Delete, deleteWithChildren(tell));
}

int RelationManager::ConfirmDelete()
{
    FileManager& f = *m_file;
    // With no error handler there is nothing to ask, so the delete goes on.
    if (f.m_errors && f.m_errors->throwMessage(Msg_ConfirmDelete) != LEVEL_BENIGN)
        return LEVEL_CANCEL;
    return LEVEL_BENIGN;
}

int RelationManager::deleteWithChildren(bool tell)
{
    FileManager& f = *m_file;
    odbc::Connection* c = f.conn();
    if (!c)
        return f.m_errorCode;
    const int64_t id = f.primaryValue();
    f.m_session.suspendReaders();
    std::string failedLabel;
    odbc::Error err;
    int rc = NoError;
    {
        // The transaction lives only in this block, and a failure is reported after the block
        // ends, so no message box is open while the database is held.
        odbc::Transaction tx(*c);
        if (!tx.started()) {
            failedLabel = f.FILENAMEVALUE;
            err = c->error();
            rc = DriverError;
        } else if ((rc = f.checkDeleteGuards(*c, id)) != NoError) {
            // Looked at under the write lock: what the user was told would go is what goes.
            failedLabel = f.FILENAMEVALUE;
            err = {rc, "", f.m_errorText};
        } else {
            const int pk = f.FILE->primaryKey();
            const int pkField = f.FILE->keys[size_t(pk)].components[0].field;
            // The condition on the first field of the primary key, such as Id = ?, roots the tree
            // at this row.
            const std::string self = quoteName(f.FILE->fields[size_t(pkField)].name) + " = ?";
            // The row as read, compared under the same write lock as its delete.
            rc = f.checkStoredRow(pkField);
            if (rc != NoError) {
                failedLabel = f.FILENAMEVALUE;
                err = {rc, "", f.m_errorText};
            } else {
                rc = deleteTree(*this, self, id, failedLabel, err);
            }
            if (rc == NoError && !tx.commit()) {
                failedLabel = f.FILENAMEVALUE;
                err = c->error();
                rc = DriverError;
            }
        }
    }
    if (rc != NoError) {
        const std::string own = f.FILENAMEVALUE;
        f.FILENAMEVALUE = failedLabel; // %File names the table whose delete failed
        f.fail(rc, err.text, !tell ? 0 : rc == DeleteGuardedError ? Msg_RestrictDelete : Msg_DeleteFailed);
        // The label is restored at once, so the swapped label reaches only the failure message.
        f.FILENAMEVALUE = own;
        return rc;
    }
    f.forgetRow(id);
    // A reservation held for the deleted row is dropped along with the row.
    if (f.m_reserved == id)
        f.m_reserved = 0;
    return NoError;
}

} // namespace vrt
