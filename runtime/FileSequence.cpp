// Reading in order: a sequence by key, order text or statement, let go of and resumed around
// writes.
#include "runtime/FileManager.h"

#include "runtime/SqliteDialect.h"
#include "runtime/Text.h"

#include <algorithm>

namespace vrt {

namespace {

std::vector<std::string> statementRow(odbc::Statement& s)
{
    const int n = s.columnCount();
    std::vector<std::string> row;
    row.reserve(size_t(std::max(n, 0)));
    for (int i = 0; i < n; ++i)
        row.push_back(s.text(i + 1).value_or(""));
    return row;
}

} // namespace

// A statement's columns go to the fields by position, as text.
void FileManager::loadStatementRow(const std::vector<std::string>& row)
{
    clearBuffer();
    for (size_t i = 0; i < row.size() && i < FILE->fields.size(); ++i) {
        const FieldDesc& f = FILE->fields[i];
        if (f.isText())
            *static_cast<std::string*>(f.at(BUFFER)) = clipUtf8(row[i], f.maxChars());
    }
}

void FileManager::suspendReading()
{
    if (m_cursor && m_seq.running && !m_seq.ended && m_seq.key < 0) {
        holdRows(); // statements and order texts cannot be resumed
        return;
    }
    if (!m_cursor || !m_seq.running || m_seq.ended)
        return;
    m_cursor.reset();
    m_seq.running = false;
    m_seq.resume.clear();
    if (!m_seq.haveRow)
        return; // nothing read yet: the sequence starts again from its beginning
    // The last row's key values as stored, to go on after it.
    const std::vector<KeyComponent> comps = sequenceComponents();
    const int pkField = FILE->keys[size_t(FILE->primaryKey())].components[0].field;
    std::string sql = "SELECT ";
    for (size_t i = 0; i < comps.size(); ++i)
        sql += (i ? ", " : "") + componentExpr(comps[i], false);
    sql += " FROM " + quoteName(m_openName) + " WHERE " + quoteName(FILE->fields[size_t(pkField)].name) + " = ?";
    odbc::Statement* s = cached(sql);
    if (!s)
        return;
    s->bindInt(1, m_seq.lastRow);
    if (s->execute() && s->fetch()) {
        for (size_t i = 0; i < comps.size(); ++i) {
            SqlParam p;
            const FieldKind kind = FILE->fields[size_t(comps[i].field)].kind;
            if (kind == FieldKind::Long || kind == FieldKind::Byte) {
                p.isInt = true;
                p.number = s->integer(int(i) + 1).value_or(0);
            } else {
                p.text = s->text(int(i) + 1).value_or(std::string());
            }
            m_seq.resume.push_back(p);
        }
    }
    s->closeCursor();
}

// A cursor left open (a lookup that read its one row, a search the user steps through) keeps
// the connection's read transaction, and with it the commit of the connection's next write,
// which then holds the database's write lock from every other connection. Its rows are read
// ahead instead, up to a bound past which the cursor stays open as before.
void FileManager::holdRows()
{
    constexpr size_t bound = 10000;
    const auto record = [this] { return std::shared_ptr<void>(FILE->ops.make(), FILE->ops.destroy); };
    const std::shared_ptr<void> buffer = record(); // the caller's row stays in the buffer
    FILE->ops.copy(buffer.get(), BUFFER);
    while (m_seq.held.size() < bound) {
        if (!m_cursor->fetch()) {
            // A failing read is told at the Next that comes to it.
            m_seq.heldError = m_cursor->error();
            m_cursor.reset();
            break;
        }
        loadCursorRow();
        std::shared_ptr<void> row = record();
        FILE->ops.copy(row.get(), BUFFER);
        m_seq.held.push_back(std::move(row));
    }
    FILE->ops.copy(BUFFER, buffer.get());
}

// The cursor's row into the buffer: a statement's columns by position, as text.
void FileManager::loadCursorRow()
{
    if (m_seq.passThrough) {
        loadStatementRow(statementRow(*m_cursor));
    } else {
        loadRow(*m_cursor);
    }
}

void FileManager::resetSequence()
{
    m_cursor.reset();
    m_seq = Sequence{};
}

int FileManager::Set(int key)
{
    resetSequence();
    if (key < 0 || key >= int(FILE->keys.size()))
        return fail(RecordNotAvailable, "No key " + std::to_string(key) + " in " + FILENAMEVALUE + ".", 0);
    m_seq.key = key;
    return UseFile();
}

int FileManager::SetFrom(int key)
{
    if (const int rc = Set(key))
        return rc;
    m_seq.fromBuffer = true;
    for (const KeyComponent& c : FILE->keys[size_t(key)].components)
        m_seq.start.push_back(componentValue(c));
    return NoError;
}

int FileManager::SetOrder(const std::string& orderText)
{
    resetSequence();
    std::string error;
    if (!translateOrder(*FILE, orderText, m_seq.order, error))
        return fail(FilterError, error, 0);
    return UseFile();
}

int FileManager::SetRange(int key, int components)
{
    if (key < 0 || key >= int(FILE->keys.size()))
        return fail(RecordNotAvailable, "No key " + std::to_string(key) + " in " + FILENAMEVALUE + ".", 0);
    m_cursor.reset();
    m_seq.running = false;
    m_seq.held.clear();
    m_seq.heldError = {};
    m_seq.range = {};
    m_seq.range.sql = keyCondition(key, components, m_seq.range.params);
    return NoError;
}

int FileManager::SetFilter(const std::string& filterText)
{
    m_cursor.reset();
    m_seq.running = false;
    m_seq.held.clear();
    m_seq.heldError = {};
    std::string error;
    if (!translateFilter(*FILE, filterText, m_seq.filter, error))
        return fail(FilterError, error, 0);
    return NoError;
}

std::string FileManager::orderClause(bool forward) const
{
    if (m_seq.key < 0 && !m_seq.order.sql.empty() && forward)
        return m_seq.order.sql;
    const bool noCase = m_seq.key < 0 || FILE->keys[size_t(m_seq.key)].noCase;
    std::string out;
    for (const KeyComponent& c : sequenceComponents()) {
        const FieldDesc& f = FILE->fields[size_t(c.field)];
        std::string e = c.datePart ? dialect::datePart(quoteName(f.name)) : quoteName(f.name);
        if (noCase && f.isText())
            e += dialect::noCase();
        out += (out.empty() ? "" : ", ") + e + ((c.descending != !forward) ? " DESC" : " ASC");
    }
    return out;
}

std::string FileManager::positionClause(bool forward, bool inclusive, std::vector<SqlParam>& params) const
{
    // Rows after the position in the sequence's order: (a > ?) OR (a = ? AND b > ?) ...
    const bool noCase = m_seq.key < 0 || FILE->keys[size_t(m_seq.key)].noCase;
    const std::vector<KeyComponent> comps = sequenceComponents();
    std::vector<SqlParam> values;
    if (inclusive) {
        values = m_seq.start; // SetFrom: the key values only, the first matching row included
    } else if (!m_seq.resume.empty()) {
        values = m_seq.resume; // the last row read before the cursor was let go
    } else {
        for (const KeyComponent& c : comps)
            values.push_back(componentValue(c));
    }
    std::string out = "(";
    for (size_t i = 0; i < comps.size() && i < values.size(); ++i) {
        out += i ? " OR (" : "(";
        for (size_t j = 0; j < i; ++j) {
            out += componentExpr(comps[j], noCase) + " = ? AND ";
            params.push_back(values[j]);
        }
        const bool greater = comps[i].descending != forward;
        const bool last = i + 1 == comps.size() || i + 1 == values.size();
        out += componentExpr(comps[i], noCase) + (greater ? " >" : " <") + (inclusive && last ? "= ?" : " ?");
        params.push_back(values[i]);
        out += ")";
    }
    return out + ")";
}

int FileManager::readStep(bool forward)
{
    if (m_seq.passThrough) {
        if (!forward)
            return fail(RecordNotAvailable, "A statement's rows are read forwards only.", 0);
    } else if (!m_seq.running || m_seq.forward != forward) {
        if (m_seq.key < 0 && m_seq.order.sql.empty())
            return fail(RecordNotAvailable, "No order was set for " + FILENAMEVALUE + ".", 0);
        if (m_seq.running && m_seq.key < 0)
            return fail(RecordNotAvailable, "An order text is read in one direction only.", 0);
        if (const int rc = UseFile())
            return rc;
        std::vector<SqlParam> params;
        std::vector<std::string> conds;
        if (!m_seq.filter.sql.empty()) {
            conds.push_back("(" + m_seq.filter.sql + ")");
            params.insert(params.end(), m_seq.filter.params.begin(), m_seq.filter.params.end());
        }
        if (!m_seq.range.sql.empty()) {
            conds.push_back("(" + m_seq.range.sql + ")");
            params.insert(params.end(), m_seq.range.params.begin(), m_seq.range.params.end());
        }
        if ((m_seq.running || !m_seq.resume.empty()) && m_seq.haveRow)
            conds.push_back(positionClause(forward, false, params));
        else if (m_seq.fromBuffer)
            conds.push_back(positionClause(forward, true, params));
        std::string sql = "SELECT " + columnList() + " FROM " + quoteName(m_openName);
        for (size_t i = 0; i < conds.size(); ++i)
            sql += (i ? " AND " : " WHERE ") + conds[i];
        sql += " ORDER BY " + orderClause(forward);
        odbc::Connection* c = conn();
        if (!c)
            return m_errorCode;
        m_cursor = std::make_unique<odbc::Statement>(*c);
        int pos = 1;
        bindParams(*m_cursor, params, pos);
        if (!m_cursor->execDirect(sql))
            return failFromDriver(m_cursor->error(), 0);
        m_seq.running = true;
        m_seq.forward = forward;
        m_seq.ended = false;
    }
    const bool fromHeld = !m_seq.held.empty();
    if (fromHeld) {
        FILE->ops.copy(BUFFER, m_seq.held.front().get());
        m_seq.held.pop_front();
    } else if (!m_cursor && !m_seq.heldError.ok()) {
        m_seq.ended = true;
        const odbc::Error e = m_seq.heldError;
        m_seq.heldError = {};
        return failFromDriver(e, 0);
    }
    if (!fromHeld && (!m_cursor || m_seq.ended))
        return fail(RecordNotAvailable, "No more rows.", 0);
    if (!fromHeld && !m_cursor->fetch()) {
        m_seq.ended = true;
        const odbc::Error e = m_cursor->error();
        // Ends the statement's read transaction, so it holds no snapshot once read through.
        m_cursor->closeCursor();
        if (!e.ok())
            return failFromDriver(e, 0);
        return fail(RecordNotAvailable, "No more rows.", 0);
    }
    if (!fromHeld)
        loadCursorRow();
    if (!m_seq.passThrough) {
        m_seq.lastRow = primaryValue();
        m_seq.resume.clear();
    }
    m_seq.haveRow = true;
    m_errorCode = 0;
    notifyRead();
    return NoError;
}

int FileManager::Next() { return readStep(true); }
int FileManager::Previous() { return readStep(false); }

int FileManager::ExecSql(const std::string& sql)
{
    resetSequence();
    m_seq.passThrough = true;
    odbc::Connection* c = conn();
    if (!c)
        return m_errorCode;
    m_cursor = std::make_unique<odbc::Statement>(*c);
    if (!m_cursor->execDirect(sql)) {
        m_seq.ended = true;
        return failFromDriver(m_cursor->error(), 0);
    }
    m_seq.running = true;
    if (m_cursor->columnCount() == 0)
        m_seq.ended = true;
    m_errorCode = 0;
    return NoError;
}

} // namespace vrt
