/*
 * Records in the database itself the new rows that forms reserved but did not save, and removes
 * them on a later start. NewRow notes the key when its form opens. Its save runs the caller's
 * write and drops the note in one transaction, while cancelled drops the note alone. NotedTarget
 * hooks these into a browse source's open, save and cancel. removeUnconfirmed deletes every noted
 * row through its relation manager, together with its note, and commits once.
 */
#include "procedures/common/ReservedRows.h"

#include "data/TableManagers.h"
#include "runtime/Odbc.h"

#include <utility>
#include <vector>

namespace reserved {

namespace {

// Kept in the database itself: a note is written and dropped in the same transactions as the
// rows it speaks of, so a saved document can never be left noted.
constexpr const char* kNotes = "\"NepotvrdeniZapisi\"";

// The thread session's connection; when there is none, the session's error text goes to *error if
// one was given.
vrt::odbc::Connection* connection(QString* error)
{
    vrt::odbc::Error e;
    vrt::odbc::Connection* c = corvalde::ThreadSession().connection(&e);
    if (!c && error)
        *error = QString::fromStdString(e.text);
    return c;
}

// Every note statement takes the label as its first placeholder and the id as its second; the
// statement's error goes to *error on any failure.
bool run(vrt::odbc::Connection& c, const std::string& sql, const std::string& label, long long id, QString* error)
{
    vrt::odbc::Statement s(c);
    bool ok = s.prepare(sql);
    if (ok) {
        s.bindText(1, label);
        s.bindInt(2, id);
        ok = s.execute();
    }
    if (!ok && error)
        *error = QString::fromStdString(s.error().text);
    return ok;
}

// Created on first need; the primary key on (TABLICA, ID) lets INSERT OR IGNORE turn a second note
// of the same row into no change.
bool makeNotes(vrt::odbc::Connection& c, QString* error)
{
    vrt::odbc::Statement s(c);
    if (s.execDirect(std::string("CREATE TABLE IF NOT EXISTS ") + kNotes +
                     " (TABLICA TEXT NOT NULL, ID INTEGER NOT NULL, PRIMARY KEY (TABLICA, ID))"))
        return true;
    if (error)
        *error = QString::fromStdString(s.error().text);
    return false;
}

// A base table's label; an alias names the table it stands for.
std::string labelOf(Tbl t)
{
    // Notes made through an alias and through its base share one label, so they fall on one row of
    // the notes table.
    const vrt::TableDesc& d = corvalde::declaration(t);
    return d.base ? d.base->label : d.label;
}

} // namespace

bool note(Tbl t, long long id, QString* error)
{
    vrt::odbc::Connection* c = connection(error);
    if (!c || !makeNotes(*c, error))
        return false;
    corvalde::ThreadSession().suspendReaders();
    return run(*c, std::string("INSERT OR IGNORE INTO ") + kNotes + " (TABLICA, ID) VALUES (?, ?)", labelOf(t), id, error);
}

bool forget(Tbl t, long long id, QString* error)
{
    vrt::odbc::Connection* c = connection(error);
    if (!c)
        return false;
    // Readers are suspended only when no transaction is open; save suspends them itself before it
    // begins its transaction.
    if (c->transactionDepth() == 0)
        corvalde::ThreadSession().suspendReaders();
    return run(*c, std::string("DELETE FROM ") + kNotes + " WHERE TABLICA = ? AND ID = ?", labelOf(t), id, error);
}

bool isNoted(Tbl t, long long id)
{
    vrt::odbc::Connection* c = connection(nullptr);
    // The table is created here too, so asking in a database that never held a note answers false
    // after an empty lookup.
    if (!c || !makeNotes(*c, nullptr))
        return false;
    corvalde::ThreadSession().suspendReaders();
    vrt::odbc::Statement s(*c);
    if (!s.prepare(std::string("SELECT 1 FROM ") + kNotes + " WHERE TABLICA = ? AND ID = ?"))
        return false;
    s.bindText(1, labelOf(t));
    s.bindInt(2, id);
    return s.execute() && s.fetch();
}

bool NewRow::opened(QString* error)
{
    const vrt::TableDesc& d = corvalde::declaration(m_table);
    const int pk = d.primaryKey();
    if (pk < 0)
        return false;
    // The first component of the primary key, read as a 32-bit integer from the table's thread
    // buffer, where the form holds the new row.
    const long long id =
        *static_cast<int32_t*>(d.fields[size_t(d.keys[size_t(pk)].components[0].field)].at(corvalde::threadBuffer(m_table)));
    // A zero key reserved nothing, and m_id stays 0, so save then writes without a transaction and
    // cancelled does nothing.
    if (id == 0 || !note(m_table, id, error))
        return false;
    m_id = id;
    return true;
}

bool NewRow::save(const std::function<bool()>& write, QString* error)
{
    if (!m_id)
        return write();
    vrt::odbc::Connection* c = connection(error);
    if (!c)
        return false;
    corvalde::ThreadSession().suspendReaders();
    vrt::odbc::Transaction tx(*c);
    // When the write or the forget fails, it returns without commit and m_id is kept.
    if (!write() || !forget(m_table, m_id, error))
        return false;
    if (!tx.commit()) {
        if (error)
            *error = QString::fromStdString(c->error().text);
        return false;
    }
    // Cleared only after the commit, so a later cancelled cannot drop the note of a row whose save
    // failed.
    m_id = 0;
    return true;
}

// m_id is cleared only when the forget succeeded, so a failed forget can be tried again.
void NewRow::cancelled()
{
    // A note left behind would only remove a row that is gone already.
    if (m_id && forget(m_table, m_id))
        m_id = 0;
}

NotedTarget::NotedTarget(Tbl t) : vrt::FileBrowseSource(Access(t), Relate(t), {}), m_new(t) {}

bool NotedTarget::save()
{
    // Cleared so that lastError falls back to the base source's error unless this save sets one.
    m_error.clear();
    return m_new.save([this] { return vrt::FileBrowseSource::save(); }, &m_error);
}

bool NotedTarget::cancelAutoInc()
{
    // If the base cannot take the number back, the row and its note both stay.
    if (!vrt::FileBrowseSource::cancelAutoInc())
        return false;
    m_new.cancelled();
    return true;
}

int removeUnconfirmed(QString* error)
{
    vrt::odbc::Connection* c = connection(error);
    if (!c)
        return -1;
    corvalde::ThreadSession().suspendReaders();
    std::vector<std::pair<std::string, long long>> noted;
    {
        // A database no form ever noted a row in is not written to at all.
        vrt::odbc::Statement s(*c);
        // The table is looked up in sqlite_master rather than created, as note would create it.
        if (!s.execDirect("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'NepotvrdeniZapisi'")) {
            if (error)
                *error = QString::fromStdString(s.error().text);
            return -1;
        }
        if (!s.fetch())
            return 0;
    }
    {
        vrt::odbc::Statement s(*c);
        if (!s.execDirect(std::string("SELECT TABLICA, ID FROM ") + kNotes + " ORDER BY TABLICA, ID")) {
            if (error)
                *error = QString::fromStdString(s.error().text);
            return -1;
        }
        // Every note is read before the transaction, so this statement is finished before any
        // delete runs.
        while (s.fetch())
            noted.emplace_back(s.text(1).value_or(std::string()), s.integer(2).value_or(0));
        // A fetch that stopped on an error, not at the end, fails the whole run rather than giving
        // a shorter list.
        if (!s.error().ok()) {
            if (error)
                *error = QString::fromStdString(s.error().text);
            return -1;
        }
    }
    if (noted.empty())
        return 0;
    vrt::odbc::Transaction tx(*c);
    if (!tx.started()) {
        if (error)
            *error = QString::fromStdString(c->error().text);
        return -1;
    }
    int removed = 0;
    for (const auto& [label, id] : noted) {
        const Tbl t = corvalde::slotOf(label);
        // A row another part of the program saved meanwhile has no note; one whose table this
        // program no longer declares is only forgotten.
        if (t != Tbl::Count && id > 0) {
            const vrt::TableDesc& d = corvalde::declaration(t);
            const int pk = d.primaryKey();
            // The noted id goes into the key field of the table's thread buffer, the field opened
            // reads, before Delete is called.
            if (pk >= 0) {
                *static_cast<int32_t*>(d.fields[size_t(d.keys[size_t(pk)].components[0].field)].at(corvalde::threadBuffer(t))) =
                    int32_t(id);
                // Through the relation manager: the items of a document go with it.
                if (Relate(t).Delete(false) != 0) {
                    if (error)
                        *error = Access(t).ErrorText();
                    return -1;
                }
                ++removed;
            }
        }
        // Every note is deleted, also those whose row was skipped for an undeclared table, a
        // non-positive id or no primary key.
        if (!run(*c, std::string("DELETE FROM ") + kNotes + " WHERE TABLICA = ? AND ID = ?", label, id, error))
            return -1;
    }
    if (!tx.commit()) {
        if (error)
            *error = QString::fromStdString(c->error().text);
        return -1;
    }
    // Counts only rows deleted: 3 notes, one of them naming an undeclared table, give 2.
    return removed;
}

} // namespace reserved
