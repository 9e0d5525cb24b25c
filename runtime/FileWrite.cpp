// Adding, numbering, updating and deleting rows.
#include "runtime/FileManager.h"
#include "runtime/Dialogs.h"
#include "runtime/RegionalTexts.h"

#include "runtime/SqliteDialect.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

namespace vrt {

namespace {
std::string storedName(const TableDesc& t, const NameVar* name)
{
    const TableDesc& table = t.base ? *t.base : t;
    return name ? name->get() : table.sqlName;
}

std::string primaryColumn(const TableDesc& t)
{
    const int pk = t.primaryKey();
    return pk < 0 ? std::string("rowid") : t.fields[size_t(t.keys[size_t(pk)].components[0].field)].name;
}

// A rule's rows are read whole, so the check under the lock compares them one by one: bounded,
// a table this size is no one's to be asked about row by row.
constexpr size_t kMostNamedRows = 1000000;
} // namespace


int FileManager::addRow(bool drawAll)
{
    m_session.suspendReaders();
    // Which numbered fields get drawn: all when priming, the zero ones otherwise.
    uint64_t mask = 0;
    for (const KeyDesc& k : FILE->keys) {
        if (k.autoNumber < 1 || size_t(k.autoNumber) > k.components.size())
            continue;
        const int f = k.components[size_t(k.autoNumber - 1)].field;
        if (drawAll || componentValue(f).number == 0)
            mask |= uint64_t(1) << f;
    }
    auto found = m_insertPlans.find(mask);
    if (found == m_insertPlans.end()) {
        const std::string table = quoteName(m_openName);
        const int pk = FILE->primaryKey();
        InsertPlan plan;
        plan.partner.assign(FILE->fields.size(), -1);
        std::vector<std::string> expr(FILE->fields.size());
        for (const KeyDesc& k : FILE->keys) {
            if (k.autoNumber < 1 || size_t(k.autoNumber) > k.components.size())
                continue;
            const int f = k.components[size_t(k.autoNumber - 1)].field;
            if (!(mask & (uint64_t(1) << f)) || !expr[size_t(f)].empty())
                continue;
            const std::string col = quoteName(FILE->fields[size_t(f)].name);
            if (k.autoNumber == 1 && k.primary && m_highWater && pk >= 0 &&
                FILE->keys[size_t(pk)].components[0].field == f) {
                expr[size_t(f)] = "NULL"; // the table's high-water mark numbers it
            } else if (k.autoNumber == 1) {
                expr[size_t(f)] = "(SELECT COALESCE(MAX(" + col + "), 0) + 1 FROM " + table + ")";
            } else {
                // Drawn and inserted in one statement, so two writers cannot draw one number.
                const int parentField = k.components[0].field;
                plan.partner[size_t(f)] = parentField;
                expr[size_t(f)] = "(SELECT COALESCE(MAX(" + col + "), 0) + 1 FROM " + table + " WHERE " +
                                  quoteName(FILE->fields[size_t(parentField)].name) + " = ?)";
            }
            plan.drawn.push_back(f);
        }
        std::string sql = "INSERT INTO " + table + " (" + columnList() + ") VALUES (";
        for (size_t i = 0; i < FILE->fields.size(); ++i)
            sql += (i ? ", " : "") + (expr[i].empty() ? std::string("?") : expr[i]);
        plan.statement = cached(sql + ")");
        if (!plan.statement)
            return m_errorCode;
        if (!plan.drawn.empty()) {
            plan.readBack = "SELECT ";
            for (size_t i = 0; i < plan.drawn.size(); ++i)
                plan.readBack += (i ? ", " : "") + quoteName(FILE->fields[size_t(plan.drawn[i])].name);
            plan.readBack += " FROM " + table + " WHERE " + dialect::lastInsertedRow();
        }
        found = m_insertPlans.emplace(mask, std::move(plan)).first;
    }
    const InsertPlan& plan = found->second;
    odbc::Statement& s = *plan.statement;
    int pos = 1;
    for (size_t i = 0; i < FILE->fields.size(); ++i) {
        if (!(mask & (uint64_t(1) << i)))
            bindValue(s, pos, int(i));
        else if (plan.partner[i] >= 0)
            bindValue(s, pos, plan.partner[i]);
    }
    if (!s.execute())
        return failFromDriver(s.error(), 0);
    if (plan.drawn.empty()) {
        holdRow();
        return NoError;
    }
    // A fresh statement each time: with this driver a re-executed prepared read of
    // last_insert_rowid() found no row.
    odbc::Statement r(*conn());
    if (!r.execDirect(plan.readBack) || !r.fetch())
        return fail(DriverError, r.error().text.empty() ? "The new row could not be read back." : r.error().text, 0);
    for (size_t i = 0; i < plan.drawn.size(); ++i)
        *static_cast<int32_t*>(FILE->fields[size_t(plan.drawn[i])].at(BUFFER)) = int32_t(r.integer(int(i) + 1).value_or(0));
    holdRow();
    return NoError;
}

int FileManager::PrimeRecord(bool suppressClear)
{
    if (!suppressClear)
        clearBuffer();
    m_reserved = 0;
    if (const int rc = UseFile())
        return rc;
    bool numbered = false;
    for (const KeyDesc& k : FILE->keys)
        numbered = numbered || k.autoNumber > 0;
    if (!numbered)
        return NoError;
    if (!validate())
        return m_errorCode;
    // The reserved row is an insert: the callbacks may refuse it.
    if (!notifyBefore(FileOperation::Insert))
        return m_errors ? fail(m_errorCode, m_errorText, Msg_InsertFailed) : m_errorCode;
    const auto done = [this](int rc) { return notifyAfter(FileOperation::Insert, rc); };
    for (;;) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            notifyNumberingAttempt();
            if (addRow(true) == NoError) {
                m_reserved = primaryValue();
                return done(NoError);
            }
        }
        std::string key = m_errorKey;
        if (key.empty())
            for (size_t k = 0; k < FILE->keys.size() && key.empty(); ++k)
                if (FILE->keys[k].autoNumber > 0)
                    key = FILE->keyLabel(int(k));
        if (!m_errors)
            return done(m_errorCode);
        m_errors->setFile(QString::fromStdString(FILENAMEVALUE));
        m_errors->setKey(QString::fromStdString(key));
        m_errors->setErrorText(QString::fromStdString(m_errorText), m_errorCode);
        if (m_errors->throwMessage(Msg_RetryAutoInc) != LEVEL_BENIGN)
            return done(m_errorCode);
    }
}

int FileManager::CancelAutoInc(RelationManager* relate)
{
    if (!m_reserved)
        return NoError;
    if (relate && &relate->Me() != this)
        return fail(RecordNotAvailable, "The relation manager given belongs to " + relate->Me().FILENAMEVALUE + ".", 0);
    const int pk = FILE->primaryKey();
    *static_cast<int32_t*>(FILE->fields[size_t(FILE->keys[size_t(pk)].components[0].field)].at(BUFFER)) =
        int32_t(m_reserved);
    m_reserved = 0;
    return relate ? relate->Delete(false) : DeleteRecord();
}

int FileManager::checkSaveRules(odbc::Connection& c)
{
    for (const SaveRuleDesc& rule : FILE->saveRules) {
        const int field = FILE->fieldIndex(rule.column);
        if (field < 0)
            continue;
        const SqlParam value = componentValue(field);
        if (!rule.parent) {
            if (QString::fromStdString(value.text).trimmed().isEmpty())
                return fail(SaveRuleError, rule.text, 0);
            continue;
        }
        if (value.number == 0)
            continue;
        odbc::Statement s(c);
        s.bindInt(1, value.number);
        if (!s.execDirect("SELECT COUNT(*) FROM " + quoteName(storedName(*rule.parent, rule.parentName)) + " WHERE " +
                          quoteName(primaryColumn(*rule.parent)) + " = ?") ||
            !s.fetch())
            return failFromDriver(s.error(), 0);
        // The row it was made under is gone: as gone as the row itself would be.
        if (s.integer(1).value_or(0) == 0)
            return fail(RecordNotAvailable, "The row " + FILENAMEVALUE + " was made under is no longer there.", 0);
    }
    return NoError;
}

int FileManager::insertChecked()
{
    odbc::Connection* c = conn();
    if (!c)
        return m_errorCode;
    m_session.suspendReaders();
    // A table with no rules has nothing to look at, so its insert takes no transaction of its own.
    std::optional<odbc::Transaction> tx;
    if (!FILE->saveRules.empty() && c->transactionDepth() == 0) {
        tx.emplace(*c);
        if (!tx->started())
            return failFromDriver(c->error(), 0);
    }
    if (const int rc = checkSaveRules(*c))
        return rc;
    if (const int rc = addRow(false))
        return rc;
    if (tx && !tx->commit())
        return failFromDriver(c->error(), 0);
    return NoError;
}

int FileManager::Insert()
{
    if (const int rc = UseFile())
        return rc;
    if (!validate())
        return m_errorCode;
    int rc = m_errorCode;
    if (notifyBefore(FileOperation::Insert)) {
        rc = insertChecked();
        rc = notifyAfter(FileOperation::Insert, rc);
    }
    if (rc && m_errors)
        return fail(rc, m_errorText, rc == DupKeyError ? Msg_DuplicateKey : Msg_InsertFailed, m_errorKey);
    return rc;
}

int FileManager::TryInsert()
{
    if (const int rc = useFile(false))
        return rc;
    if (!validate(false))
        return m_errorCode;
    if (!notifyBefore(FileOperation::Insert))
        return m_errorCode;
    return notifyAfter(FileOperation::Insert, insertChecked());
}

int FileManager::TryUpdate()
{
    if (const int rc = useFile(false))
        return rc;
    if (!validate(false))
        return m_errorCode;
    if (!notifyBefore(FileOperation::Update))
        return m_errorCode;
    return notifyAfter(FileOperation::Update, updateRow());
}

int FileManager::updateRow()
{
    const int pk = FILE->primaryKey();
    if (pk < 0)
        return fail(RecordNotAvailable, FILENAMEVALUE + " has no primary key to update by.", 0);
    m_session.suspendReaders();
    const int pkField = FILE->keys[size_t(pk)].components[0].field;
    odbc::Connection* c = conn();
    if (!c)
        return m_errorCode;
    // The check and the write are one step: the write lock is taken before the stored row is
    // read again, so no other program can commit between what the check sees and what the
    // write overwrites. A caller's transaction holds the lock already.
    std::optional<odbc::Transaction> tx;
    if (c->transactionDepth() == 0) {
        tx.emplace(*c);
        if (!tx->started())
            return failFromDriver(c->error(), 0);
    }
    if (const int rc = checkStoredRow(pkField))
        return rc;
    if (const int rc = checkSaveRules(*c))
        return rc;
    std::string sql = "UPDATE " + quoteName(m_openName) + " SET ";
    bool first = true;
    for (size_t i = 0; i < FILE->fields.size(); ++i) {
        if (int(i) == pkField)
            continue;
        sql += (first ? "" : ", ") + quoteName(FILE->fields[i].name) + " = ?";
        first = false;
    }
    sql += " WHERE " + quoteName(FILE->fields[size_t(pkField)].name) + " = ?";
    odbc::Statement* s = cached(sql);
    if (!s)
        return m_errorCode;
    int pos = 1;
    for (size_t i = 0; i < FILE->fields.size(); ++i)
        if (int(i) != pkField)
            bindValue(*s, pos, int(i));
    bindValue(*s, pos, pkField);
    if (!s->execute())
        return failFromDriver(s->error(), 0);
    if (s->rowCount() == 0)
        return fail(RecordNotAvailable, "The row of " + FILENAMEVALUE + " is no longer there.", 0);
    if (tx && !tx->commit())
        return failFromDriver(c->error(), 0);
    m_reserved = 0;
    m_errorCode = NoError;
    holdRow(); // the row's own write is no change by another
    return NoError;
}

int FileManager::Update()
{
    const int rc = TryUpdate();
    if (rc && m_errors)
        return fail(rc, m_errorText, rc == DupKeyError ? Msg_DuplicateKey : Msg_PutFailed, m_errorKey);
    return rc;
}

uint64_t FileManager::fieldDigest(int field) const
{
    // Every value as it is bound, so a row read back digests as it was written. Texts are
    // hashed a word at a time: a mail's row holds its whole text, and every insert digests it.
    uint64_t h = 14695981039346656037ull;
    const auto mix = [&h](uint64_t v) {
        h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    };
    const SqlParam p = componentValue(field);
    if (p.isInt) {
        mix(uint64_t(p.number));
    } else {
        mix(p.text.size());
        mix(std::hash<std::string_view>()(p.text));
    }
    return h;
}

std::vector<uint64_t> FileManager::rowDigest() const
{
    // A digest per column: a write of one column follows that column alone in the row as held.
    std::vector<uint64_t> digest(FILE->fields.size());
    for (size_t i = 0; i < digest.size(); ++i)
        digest[i] = fieldDigest(int(i));
    return digest;
}

void FileManager::holdRow()
{
    if (FILE->primaryKey() < 0)
        return;
    const int64_t id = primaryValue();
    // Written inside a transaction, the row as held before stays held too: when the
    // transaction is taken back (a later step failed) that is what is stored again, and a save
    // tried once more must not take it for another program's change.
    if (m_session.raw().transactionDepth() == 0)
        forgetRow(id);
    m_held.push_back({id, rowDigest()});
    dropOldHolds();
}

void FileManager::dropOldHolds()
{
    // Lookups hold every row they read; a few of theirs are enough for a form over a form.
    // A row an open form keeps is never dropped: past it, nothing would be compared.
    constexpr size_t kHeld = 32;
    const auto loose = [this](const HeldRow& h) { return m_kept.find(h.id) == m_kept.end(); };
    size_t count = size_t(std::count_if(m_held.begin(), m_held.end(), loose));
    for (auto it = m_held.begin(); count > kHeld && it != m_held.end();) {
        if (loose(*it)) {
            it = m_held.erase(it);
            --count;
        } else {
            ++it;
        }
    }
}

void FileManager::KeepHeld(int64_t id) { ++m_kept[id]; }

void FileManager::ReleaseHeld(int64_t id)
{
    const auto it = m_kept.find(id);
    if (it != m_kept.end() && --it->second == 0)
        m_kept.erase(it);
    dropOldHolds();
}

void FileManager::forgetRow(int64_t id)
{
    m_held.erase(std::remove_if(m_held.begin(), m_held.end(), [id](const HeldRow& h) { return h.id == id; }), m_held.end());
}

bool FileManager::heldRow(int64_t id) const
{
    return std::any_of(m_held.begin(), m_held.end(), [id](const HeldRow& h) { return h.id == id; });
}

int FileManager::readStored(int pkField)
{
    odbc::Statement* s = cached(fetchSql(quoteName(FILE->fields[size_t(pkField)].name) + " = ?"));
    if (!s)
        return -1;
    int pos = 1;
    bindValue(*s, pos, pkField);
    if (!s->execute()) {
        failFromDriver(s->error(), 0);
        return -1;
    }
    const bool found = s->fetch();
    if (found)
        loadRow(*s);
    const odbc::Error e = s->error();
    s->closeCursor();
    if (!e.ok()) {
        failFromDriver(e, 0);
        return -1;
    }
    return found ? 1 : 0;
}

int FileManager::checkStoredRow(int pkField)
{
    const int64_t id = primaryValue();
    if (!heldRow(id))
        return NoError; // read in a sequence or set by hand: nothing to compare with
    const TableDesc& t = *FILE;
    std::unique_ptr<void, void (*)(void*)> edited(t.ops.make(), t.ops.destroy);
    t.ops.copy(edited.get(), BUFFER);
    const int stored = readStored(pkField);
    const std::vector<uint64_t> now = stored == 1 ? rowDigest() : std::vector<uint64_t>();
    if (stored == 1 && std::none_of(m_held.begin(), m_held.end(), [&](const HeldRow& h) { return h.id == id && h.digest == now; })) {
        // The buffer keeps the row as it now stands, for the form to show; it is the row
        // the next change starts from, whatever becomes of the transaction the check ran in.
        forgetRow(id);
        holdRow();
        return fail(RecordChangedError, "The row of " + FILENAMEVALUE + " was changed by another program.", 0);
    }
    t.ops.copy(BUFFER, edited.get());
    if (stored < 0)
        return m_errorCode;
    if (stored == 0)
        return fail(RecordNotAvailable, "The row of " + FILENAMEVALUE + " is no longer there.", 0);
    return NoError;
}

int FileManager::HoldStored(int64_t id)
{
    if (const int rc = useFile(false))
        return rc;
    const int pk = FILE->primaryKey();
    if (pk < 0)
        return NoError;
    const int pkField = FILE->keys[size_t(pk)].components[0].field;
    const TableDesc& t = *FILE;
    std::unique_ptr<void, void (*)(void*)> kept(t.ops.make(), t.ops.destroy);
    t.ops.copy(kept.get(), BUFFER);
    *static_cast<int32_t*>(FILE->fields[size_t(pkField)].at(BUFFER)) = int32_t(id);
    const int stored = readStored(pkField);
    if (stored == 1)
        holdRow();
    else
        forgetRow(id);
    t.ops.copy(BUFFER, kept.get());
    return stored < 0 ? m_errorCode : NoError;
}

int FileManager::HoldStoredColumn(int64_t id, const std::string& column)
{
    if (const int rc = useFile(false))
        return rc;
    const int pk = FILE->primaryKey();
    const int field = FILE->fieldIndex(column);
    if (pk < 0 || field < 0 || !heldRow(id))
        return NoError; // no form holds the row: nothing to follow
    const int pkField = FILE->keys[size_t(pk)].components[0].field;
    const TableDesc& t = *FILE;
    std::unique_ptr<void, void (*)(void*)> kept(t.ops.make(), t.ops.destroy);
    t.ops.copy(kept.get(), BUFFER);
    *static_cast<int32_t*>(FILE->fields[size_t(pkField)].at(BUFFER)) = int32_t(id);
    const int stored = readStored(pkField);
    if (stored == 1) {
        const uint64_t now = fieldDigest(field);
        // Inside a transaction the rows as held stay too, as for a whole row: taken back, the
        // column is what it was.
        const bool alsoOld = m_session.raw().transactionDepth() > 0;
        std::vector<HeldRow> followed;
        for (HeldRow& h : m_held) {
            if (h.id != id || h.digest[size_t(field)] == now)
                continue;
            if (alsoOld) {
                followed.push_back(h);
                followed.back().digest[size_t(field)] = now;
            } else {
                h.digest[size_t(field)] = now;
            }
        }
        m_held.insert(m_held.end(), followed.begin(), followed.end());
        dropOldHolds();
    }
    t.ops.copy(BUFFER, kept.get());
    return stored < 0 ? m_errorCode : NoError;
}

int FileManager::DeleteRecord() { return deleteRecord(true); }

int FileManager::TryDeleteRecord() { return deleteRecord(false); }

int FileManager::deleteRecord(bool tell)
{
    const int box = tell ? Msg_DeleteFailed : 0;
    if (const int rc = useFile(tell))
        return rc;
    const int pk = FILE->primaryKey();
    if (pk < 0)
        return fail(RecordNotAvailable, FILENAMEVALUE + " has no primary key to delete by.", box);
    const AskedRows asked(*this);
    if (const int rc = confirmTakenAlong(primaryValue()))
        return rc == DeleteDeclined || !box ? rc : fail(rc, m_errorText, rc == DeleteGuardedError ? Msg_RestrictDelete : box);
    if (!notifyBefore(FileOperation::Delete))
        return fail(m_errorCode, m_errorText, box);
    m_session.suspendReaders();
    const int pkField = FILE->keys[size_t(pk)].components[0].field;
    int rc = NoError;
    {
        // The row compared with the row as read and deleted under one write lock: a change
        // another program commits cannot fall between the two.
        odbc::Transaction tx(m_session.raw());
        if (!tx.started())
            rc = failFromDriver(m_session.raw().error(), 0);
        if (rc == NoError)
            rc = checkStoredRow(pkField);
        // What the delete would take along, looked at again under the same lock.
        if (rc == NoError)
            rc = checkDeleteGuards(m_session.raw(), primaryValue());
        if (rc == NoError) {
            odbc::Statement* s = cached("DELETE FROM " + quoteName(m_openName) + " WHERE " +
                                        quoteName(FILE->fields[size_t(pkField)].name) + " = ?");
            rc = m_errorCode;
            if (s) {
                int pos = 1;
                bindValue(*s, pos, pkField);
                rc = s->execute() ? NoError : failFromDriver(s->error(), 0);
            }
        }
        if (rc == NoError && !tx.commit())
            rc = failFromDriver(m_session.raw().error(), 0);
    }
    if (rc && box)
        fail(rc, m_errorText, rc == DeleteGuardedError ? Msg_RestrictDelete : box, m_errorKey); // told once the write lock is let go
    rc = notifyAfter(FileOperation::Delete, rc);
    if (rc)
        return rc;
    forgetRow(primaryValue());
    if (m_reserved == primaryValue())
        m_reserved = 0;
    return NoError;
}

FileManager::DeleteGuard FileManager::DeleteGuard::noneAdded(std::string table, std::string column)
{
    return {std::move(table), std::move(column), 0, recordsAddedText().toStdString()};
}


bool FileManager::ruleRows(odbc::Connection& c, const DeleteRuleDesc& rule, int64_t id, std::vector<long long>& ids,
                           odbc::Error& error) const
{
    std::string where = quoteName(rule.column) + " = ?";
    if (rule.viaTable)
        where = quoteName(rule.column) + " IN (SELECT " + quoteName(primaryColumn(*rule.viaTable)) + " FROM " +
                quoteName(storedName(*rule.viaTable, rule.viaName)) + " WHERE " + quoteName(rule.viaColumn) + " = ?)";
    odbc::Statement s(c);
    s.bindInt(1, id);
    ids.clear();
    if (!s.execDirect("SELECT " + quoteName(primaryColumn(*rule.other)) + " FROM " +
                      quoteName(storedName(*rule.other, rule.otherName)) + " WHERE " + where) ||
        !s.fetchIntegers(ids, kMostNamedRows + 1)) {
        error = s.error();
        // A table not made yet (no form of it was ever opened) holds no row.
        dialect::TableInfo other, via;
        odbc::Error ignored;
        if (ids.empty() && dialect::describeTable(c, storedName(*rule.other, rule.otherName), other, &ignored) &&
            (!other.exists ||
             (rule.viaTable && dialect::describeTable(c, storedName(*rule.viaTable, rule.viaName), via, &ignored) && !via.exists)))
            return true;
        return false;
    }
    std::sort(ids.begin(), ids.end());
    return true;
}

int FileManager::brokenGuard(odbc::Connection& c, int64_t id, odbc::Error& error, std::string& refusal,
                             bool underLock) const
{
    if (id == m_guardedRow) {
        for (size_t i = 0; i < m_deleteGuards.size(); ++i) {
            const DeleteGuard& g = m_deleteGuards[i];
            odbc::Statement s(c);
            s.bindInt(1, id);
            if (!s.execDirect("SELECT COUNT(*) FROM " + quoteName(g.table) + " WHERE " + quoteName(g.column) + " = ?") ||
                !s.fetch()) {
                error = s.error();
                return -2;
            }
            if (s.integer(1).value_or(0) > g.allowed) {
                refusal = g.refusal;
                return int(i);
            }
        }
    }
    // The table's own rules hold on every route, whoever guarded the delete or none did.
    const std::vector<DeleteRuleDesc>& rules = FILE->deleteRules;
    std::vector<long long> ids;
    for (size_t i = 0; i < rules.size(); ++i) {
        const DeleteRuleDesc& rule = rules[i];
        if (rule.asked && !underLock)
            continue;
        if (!ruleRows(c, rule, id, ids, error))
            return -2;
        if (!rule.asked) {
            if (!ids.empty()) {
                refusal = rule.text;
                return int(m_deleteGuards.size() + i);
            }
            continue;
        }
        // Only the rows the question named go with the row.
        const auto asked = m_asked.find(id);
        const std::vector<long long>* named = asked != m_asked.end() && i < asked->second.size() ? &asked->second[i] : nullptr;
        for (long long row : ids)
            if (!named || !std::binary_search(named->begin(), named->end(), row)) {
                refusal = recordsAddedText().toStdString();
                return int(m_deleteGuards.size() + i);
            }
    }
    if (underLock && id == m_guardedRow && m_deleteRead && !m_deleteRead(c, id, &error))
        return -2;
    return -1;
}

int FileManager::checkDeleteGuards(odbc::Connection& c, int64_t id)
{
    odbc::Error e;
    std::string refusal;
    const int broken = brokenGuard(c, id, e, refusal);
    if (broken == -2)
        return failFromDriver(e, 0);
    if (broken >= 0)
        return fail(DeleteGuardedError, refusal, 0);
    return NoError;
}

int FileManager::confirmTakenAlong(const std::vector<int64_t>& ids)
{
    const std::vector<DeleteRuleDesc>& rules = FILE->deleteRules;
    // Asked already, for several deleted together.
    if (rules.empty() || (ids.size() == 1 && m_asked.count(ids.front())))
        return NoError;
    odbc::Connection* c = conn();
    if (!c)
        return m_errorCode;
    odbc::Error e;
    std::map<int64_t, std::vector<std::vector<long long>>> named;
    std::vector<size_t> counts(rules.size(), 0);
    for (const int64_t id : ids) {
        std::string refusal;
        // A row in use is refused before anything is asked of it.
        if (const int broken = brokenGuard(*c, id, e, refusal, false); broken == -2)
            return failFromDriver(e, 0);
        else if (broken >= 0)
            return fail(DeleteGuardedError, refusal, 0);
        std::vector<std::vector<long long>>& rows = named[id];
        rows.resize(rules.size());
        for (size_t i = 0; i < rules.size(); ++i) {
            if (!rules[i].asked)
                continue;
            if (!ruleRows(*c, rules[i], id, rows[i], e))
                return failFromDriver(e, 0);
            counts[i] += rows[i].size();
            if (counts[i] > kMostNamedRows)
                return fail(DeleteGuardedError,
                            translated(QStringLiteral("Zapis nije obrisan: s njim bi se obrisalo previše drugih zapisa.")).toStdString(), 0);
        }
    }
    QStringList parts;
    for (size_t i = 0; i < rules.size(); ++i)
        if (counts[i] > 0)
            parts << translated(QString::fromStdString(rules[i].text)).arg(counts[i]);
    if (!parts.isEmpty()) {
        const QString along = parts.join(QStringLiteral("; "));
        // No one to ask, or a caller's transaction would hold the database while the box is open.
        if (m_unasked > 0 || c->transactionDepth() > 0)
            return fail(DeleteGuardedError,
                        translated(QStringLiteral("Zapis nije obrisan jer bi se s njim obrisali i: %1.")).arg(along).toStdString(),
                        0);
        // The question runs other code (the window's events): the row to delete is kept aside.
        const TableDesc& t = *FILE;
        std::unique_ptr<void, void (*)(void*)> kept(t.ops.make(), t.ops.destroy);
        t.ops.copy(kept.get(), BUFFER);
        const int answer = message(translated(QStringLiteral("Brisanjem zapisa obrisat će se i: %1. Želite li nastaviti?")).arg(along),
                                   translated(QStringLiteral("Velmora")), Icon::Question, BUTTON_YES | BUTTON_NO, BUTTON_NO);
        t.ops.copy(BUFFER, kept.get());
        if (answer != BUTTON_YES)
            return fail(DeleteDeclined, "The user kept the rows the delete would take along.", 0);
    }
    for (auto& [id, rows] : named)
        m_asked[id] = std::move(rows);
    return NoError;
}

GuardedDelete::GuardedDelete(FileManager& file, int64_t id, std::vector<FileManager::DeleteGuard> guards,
                             FileManager::DeleteRead read)
    : m_file(file), m_beforeRow(std::exchange(file.m_guardedRow, id)),
      m_before(std::exchange(file.m_deleteGuards, std::move(guards))),
      m_beforeRead{std::exchange(file.m_deleteRead, std::move(read))}
{
}

GuardedDelete::~GuardedDelete()
{
    m_file.m_guardedRow = m_beforeRow;
    m_file.m_deleteGuards = std::move(m_before);
    m_file.m_deleteRead = std::move(m_beforeRead);
}

std::string GuardedDelete::refusal() const
{
    odbc::Connection* c = m_file.m_session.connection();
    odbc::Error e;
    std::string refusal;
    const int broken = c ? m_file.brokenGuard(*c, m_file.m_guardedRow, e, refusal, false) : -1;
    return broken >= 0 ? refusal : std::string();
}

} // namespace vrt
