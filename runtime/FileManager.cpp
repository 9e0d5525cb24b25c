// A file manager's life: first use, opening, creating the table and its indexes, errors and
// the statements it keeps.
#include "runtime/FileManager.h"

#include "runtime/SqliteDialect.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <map>
#include <mutex>
#include <strings.h>

namespace vrt {
namespace {

// Upper-cases byte by byte. The cast to unsigned char keeps bytes above 127, such as those of
// UTF-8 letters, out of toupper's undefined range, and those bytes come back as they were.
std::string upper(std::string s)
{
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Whether a stored column type can hold a field of this kind.
bool typeFits(FieldKind kind, const std::string& storedType)
{
    // Matches by substring on the upper-cased stored type. So "integer", "BIGINT" and "SMALLINT"
    // all fit Long and Byte, and "varchar(20)" fits Text. The default branch takes Date, Time and
    // DateTime, and "TIMESTAMP" fits them because it contains TIME.
    const std::string t = upper(storedType);
    auto has = [&](const char* w) { return t.find(w) != std::string::npos; };
    switch (kind) {
    case FieldKind::Long:
    case FieldKind::Byte:
        return has("INT");
    case FieldKind::Text:
    case FieldKind::Decimal:
        return has("CHAR") || has("TEXT") || has("CLOB");
    default:
        return has("DATE") || has("TIME");
    }
}

std::string columnType(const FieldDesc& f)
{
    // Gives the type for a column that is created. typeFits is its reading side, and each type
    // given here passes typeFits for its own kind.
    switch (f.kind) {
    case FieldKind::Long: return "INTEGER";
    case FieldKind::Byte: return "SMALLINT";
    // VARCHAR has TEXT affinity: decimal text stays text, never a binary float.
    case FieldKind::Text:
    // The width is the field's maxChars(). For example, a text field of 30 characters becomes
    // VARCHAR(30).
    case FieldKind::Decimal: return "VARCHAR(" + std::to_string(f.maxChars()) + ")";
    case FieldKind::Date: return "DATE";
    case FieldKind::Time: return "TIME";
    case FieldKind::DateTime: return "TIMESTAMP";
    }
    // Reached only for a kind that the switch does not list.
    return "TEXT";
}

} // namespace

// --- lifecycle, errors, statements ---

FileManager::FileManager(const TableDesc& desc, void* buffer, Session& session)
    : FILENAMEVALUE(desc.label), BUFFER(buffer), FILE(&desc), m_session(session)
{
    // The session knows the manager from construction until the destructor detaches it.
    m_session.attach(this);
}

FileManager::~FileManager()
{
    // The cached statements and the cursor are released before the manager leaves the session.
    dropStatements();
    m_session.detach(this);
}

void FileManager::forgetStatements()
{
    // Another connection or table name: what was read before may be another row by now.
    m_held.clear();
    // Every cache keyed by SQL text or by plan is emptied together, so no statement prepared on an
    // old connection is reused.
    m_insertPlans.clear();
    m_fetchPlans.clear();
    m_statements.clear();
}

void FileManager::dropStatements()
{
    m_cursor.reset();
    forgetStatements();
    // Besides forgetting statements, this ends any running sequence and marks the table closed, so
    // the next useFile opens it again.
    m_seq.running = false;
    m_open = false;
}

int FileManager::UseFile() { return useFile(true); }

int FileManager::useFile(bool report)
{
    // Keys and declaration are data here: nothing is registered at run time, so first use only
    // marks the manager and opens the table.
    m_initialised = true;
    // The connection first: a changed owner string reconnects, and the table opens again.
    odbc::Error e;
    // The connection is asked for even on the fast path below, so a lost or changed connection is
    // found before the open state is trusted.
    if (!m_session.connection(&e))
        return fail(DriverError, e.text, report ? Msg_OpenFailed : 0);
    // This is the fast path: the table is open on the same connection generation, and any FILENAME
    // has not changed version since the open. When FILENAME is null, only the generation matters.
    if (m_open && m_generation == m_session.generation() && (!FILENAME || FILENAME->version() == m_nameVersion))
        return NoError;
    return openInternal(report);
}

void FileManager::Kill()
{
    // Beyond dropStatements, the manager counts as never used, and the reserved-row count returns
    // to zero.
    dropStatements();
    m_initialised = false;
    m_reserved = 0;
}

std::string FileManager::SqlName() const
{
    // A FILENAME that is set wins over the name declared in the descriptor. An empty result makes
    // openInternal and Create fail with NoNameError.
    return FILENAME ? FILENAME->get() : FILE->sqlName;
}

int FileManager::fail(int code, const std::string& text, int messageId, const std::string& keyLabel)
{
    // Code, text and key are recorded on every call. A message is raised only when messageId is
    // nonzero and an error manager is attached. The code is returned so that callers can write
    // "return fail(...)".
    m_errorCode = code;
    m_errorText = text;
    m_errorKey = keyLabel;
    if (messageId && m_errors) {
        m_errors->setFile(QString::fromStdString(FILENAMEVALUE));
        m_errors->setKey(QString::fromStdString(keyLabel));
        m_errors->setErrorText(QString::fromStdString(text), code);
        m_errors->throwMessage(messageId);
    }
    return code;
}

int FileManager::failFromDriver(const odbc::Error& e, int messageId)
{
    // A constraint violation is named as a duplicate only when its columns equal, in order and
    // ignoring case, the fields of a unique key. The first such key wins. For example, a clash on
    // (NAME, CITY) against a unique key with exactly those components gives that key's label. A
    // NOT NULL violation, or one matching no unique key, falls through to DriverError.
    if (dialect::isConstraintViolation(e)) {
        const std::vector<std::string> cols = dialect::uniqueViolationColumns(e.text);
        std::string keyLabel;
        for (size_t k = 0; k < FILE->keys.size() && keyLabel.empty(); ++k) {
            const KeyDesc& key = FILE->keys[k];
            if (!key.unique || key.components.size() != cols.size())
                continue;
            bool same = true;
            for (size_t i = 0; i < cols.size(); ++i)
                same = same && strcasecmp(FILE->fields[size_t(key.components[i].field)].name, cols[i].c_str()) == 0;
            if (same)
                keyLabel = FILE->keyLabel(int(k));
        }
        // A caller that asked for a message gets Msg_DuplicateKey in place of its own.
        if (!keyLabel.empty())
            return fail(DupKeyError, e.text, messageId ? Msg_DuplicateKey : 0, keyLabel);
    }
    return fail(DriverError, e.text, messageId);
}

odbc::Connection* FileManager::conn()
{
    odbc::Error e;
    odbc::Connection* c = m_session.connection(&e);
    // The failure is recorded without a message, so callers such as Create can return m_errorCode.
    if (!c)
        fail(DriverError, e.text, 0);
    return c;
}

// Statements are reused by their exact SQL text. A statement that fails to prepare is not stored,
// so the next call tries again. The pointer stays owned by the map until forgetStatements.
odbc::Statement* FileManager::cached(const std::string& sql)
{
    auto it = m_statements.find(sql);
    if (it != m_statements.end())
        return it->second.get();
    odbc::Connection* c = conn();
    if (!c)
        return nullptr;
    auto s = std::make_unique<odbc::Statement>(*c);
    if (!s->prepare(sql)) {
        failFromDriver(s->error(), 0);
        return nullptr;
    }
    return m_statements.emplace(sql, std::move(s)).first->second.get();
}

int FileManager::Open() { return openInternal(true); }
int FileManager::TryOpen() { return openInternal(false); }

int FileManager::openInternal(bool report)
{
    m_initialised = true;
    // The name version is taken together with the name, so the open state records the version that
    // the open actually used.
    const int nameVersion = FILENAME ? FILENAME->version() : 0;
    const std::string name = SqlName();
    if (name.empty())
        return fail(NoNameError, "The table name of " + FILENAMEVALUE + " is not set.",
                    report ? Msg_OpenFailed : 0);
    odbc::Error e;
    odbc::Connection* c = m_session.connection(&e);
    if (!c)
        return fail(DriverError, e.text, report ? Msg_OpenFailed : 0);
    // Open already on this connection under this name: its catalogue was read and its indexes
    // aligned then. Relations and forms open their tables again and again (the start opens
    // each two or three times), and each opening would read the catalogue anew.
    if (m_open && m_generation == m_session.generation() && m_openName == name && m_nameVersion == nameVersion) {
        // A repeated open also clears the error of an earlier failure.
        m_errorCode = 0;
        m_errorText.clear();
        return NoError;
    }
    // The catalogue is read once: whether the table is there, its key's numbering, its indexes.
    dialect::TableInfo table;
    if (!dialect::describeTable(*c, name, table, &e))
        return fail(DriverError, e.text, report ? Msg_OpenFailed : 0);
    // A missing table is created only when CREATE is set; otherwise the open fails with
    // NoFileError.
    if (!table.exists) {
        if (!CREATE)
            return fail(NoFileError, "The table " + name + " does not exist.", report ? Msg_OpenFailed : 0);
        const int rc = Create();
        // Made now, or (should that have failed) by another connection in the meantime.
        if (!dialect::describeTable(*c, name, table, &e) || !table.exists) {
            // If Create failed, its own code and text are kept, and the report names the create
            // rather than the open.
            if (rc)
                return report ? fail(rc, m_errorText, Msg_CreateFailed) : rc;
            // This is the case where Create reported success yet the table still cannot be seen.
            return fail(DriverError, e.text.empty() ? "The table " + name + " was not made." : e.text,
                        report ? Msg_OpenFailed : 0);
        }
    }
    std::vector<dialect::ColumnInfo> cols;
    if (!dialect::tableColumns(*c, name, cols, &e))
        return fail(DriverError, e.text, report ? Msg_OpenFailed : 0);
    // Stored columns must match the declaration one to one: the same count, and the same name
    // ignoring case at each position, with a fitting type. For example, a Long field stored as
    // BIGINT matches, while one stored as REAL gives BadDeclarationError.
    bool matches = cols.size() == FILE->fields.size();
    for (size_t i = 0; matches && i < cols.size(); ++i)
        matches = strcasecmp(cols[i].name.c_str(), FILE->fields[i].name) == 0 &&
                  typeFits(FILE->fields[i].kind, cols[i].type);
    if (!matches)
        return fail(BadDeclarationError, "The table " + name + " does not match its declaration.",
                    report ? Msg_DeclarationMismatch : 0);
    // Indexes are aligned on every full open, before the table counts as open.
    alignIndexes(*c, name, table.indexes);
    // The high-water mark counts only when the table has a primary key.
    m_highWater = FILE->primaryKey() >= 0 && table.highWaterMark;
    // Cached statements survive a reopen only on the same connection generation and under the same
    // table name.
    if (m_generation != m_session.generation() || m_openName != name) {
        forgetStatements();
        m_cursor.reset();
    }
    m_generation = m_session.generation();
    m_nameVersion = nameVersion;
    m_openName = name;
    m_open = true;
    m_errorCode = 0;
    m_errorText.clear();
    return NoError;
}

int FileManager::Close()
{
    // Unlike dropStatements, Close keeps the prepared statements. It resets only the cursor and
    // the sequence.
    m_cursor.reset();
    m_seq = Sequence{};
    m_open = false;
    return NoError;
}

std::string FileManager::CreateTableSql(const TableDesc& t, const std::string& name)
{
    const int pk = t.primaryKey();
    int highWaterField = -1;
    // A key column with a high-water mark is used only for a single-component primary key with
    // autoNumber 1 over a Long field.
    if (pk >= 0 && t.keys[size_t(pk)].components.size() == 1 && t.keys[size_t(pk)].autoNumber == 1 &&
        t.fields[size_t(t.keys[size_t(pk)].components[0].field)].kind == FieldKind::Long)
        highWaterField = t.keys[size_t(pk)].components[0].field;
    std::string sql = "CREATE TABLE " + quoteName(name) + " (";
    for (size_t i = 0; i < t.fields.size(); ++i) {
        if (i)
            sql += ", ";
        const std::string col = quoteName(t.fields[i].name);
        // Suppose a table has ID (Long, auto-numbered primary key) and NAME (Text, 30 characters).
        // This gives CREATE TABLE followed by the dialect's high-water key definition for ID and
        // then NAME VARCHAR(30).
        sql += int(i) == highWaterField ? dialect::highWaterPrimaryKey(col) : col + " " + columnType(t.fields[i]);
    }
    // Any other primary key becomes a table-level PRIMARY KEY clause, listed in the key's
    // component order.
    if (pk >= 0 && highWaterField < 0) {
        sql += ", PRIMARY KEY (";
        for (size_t c = 0; c < t.keys[size_t(pk)].components.size(); ++c)
            sql += (c ? ", " : "") + quoteName(t.fields[size_t(t.keys[size_t(pk)].components[c].field)].name);
        sql += ")";
    }
    return sql + ")";
}

void FileManager::alignIndexes(odbc::Connection& c, const std::string& name, const std::vector<dialect::IndexInfo>& stored)
{
    // An index made by an earlier build may compare its text otherwise than its key does now
    // (a key over outside identifiers that became exact, a name key that now folds every
    // letter). It is made again in one transaction, each index on its own: one that cannot be
    // made (its rows now clash) stays as it was, and so does the table's use of it.
    m_keyClashes.clear();
    // The list holds one statement per non-primary key and then one per speed index. The counter
    // "at" walks it in step, so both loops below must skip primary keys exactly as CreateIndexSql
    // does.
    const std::vector<std::string> wanted = CreateIndexSql(*FILE, name);
    struct Renewal {
        std::string stored;
        std::string sql;
        const KeyDesc* key;
    };
    std::vector<Renewal> renew;
    size_t at = 0;
    for (const KeyDesc& k : FILE->keys) {
        if (k.primary)
            continue;
        const std::string index = indexName(name, k);
        // A stored index is renewed only when its name matches ignoring case and sameIndex finds
        // its SQL different. A key index that is absent from the catalogue is not created here.
        for (const dialect::IndexInfo& i : stored)
            if (strcasecmp(i.name.c_str(), index.c_str()) == 0 && !dialect::sameIndex(i.sql, wanted[at]))
                renew.push_back({i.name, wanted[at], &k});
        ++at;
    }
    // A file written before a speed index was declared gets it once, here.
    std::vector<std::string> missing;
    for (const SpeedIndexDesc& i : FILE->speedIndexes) {
        const std::string index = indexName(name, i);
        if (std::none_of(stored.begin(), stored.end(), [&](const dialect::IndexInfo& s) {
                return strcasecmp(s.name.c_str(), index.c_str()) == 0;
            }))
            missing.push_back(wanted[at]);
        ++at;
    }
    // When nothing differs, no readers are suspended and no transaction starts.
    if (renew.empty() && missing.empty())
        return;
    m_session.suspendReaders();
    odbc::Transaction tx(c);
    // If the transaction cannot start, alignment is skipped silently and no clashes are reported.
    if (!tx.started())
        return;
    std::vector<const KeyDesc*> clashing;
    for (const Renewal& r : renew) {
        // Each renewal runs in its own part, so one failure undoes only that drop and create.
        odbc::TransactionPart part(c);
        if (!part.started())
            return;
        if (c.exec("DROP INDEX " + quoteName(r.stored)) && c.exec(r.sql)) {
            if (!part.keep())
                return;
        } else if (r.key->unique && dialect::isConstraintViolation(c.error())) {
            clashing.push_back(r.key); // the part is undone as it ends: the old index stays
        }
    }
    // A speed index that cannot be made ends alignment before the commit.
    for (const std::string& sql : missing)
        if (!c.exec(sql))
            return;
    tx.commit();
    // The clashing rows are read after the commit, and keys that yield no groups are left out.
    for (const KeyDesc* k : clashing)
        if (KeyClash clash = clashesOf(c, name, *k); !clash.groups.empty())
            m_keyClashes.push_back(std::move(clash));
}

FileManager::KeyClash FileManager::clashesOf(odbc::Connection& c, const std::string& name, const KeyDesc& key) const
{
    // Rows fall together by the key's text in upper case, as its index compares them.
    KeyClash out{FILE->keyLabel(int(&key - FILE->keys.data())), {}};
    std::string group, shown, present;
    for (size_t i = 0; i < key.components.size(); ++i) {
        const KeyComponent& kc = key.components[i];
        const FieldDesc& f = FILE->fields[size_t(kc.field)];
        std::string e = kc.datePart ? dialect::datePart(quoteName(f.name)) : quoteName(f.name);
        // Rows with a null in any component are left out; only rows with every component set are
        // grouped.
        present += (i ? " AND " : "") + e + " IS NOT NULL";
        shown += (i ? " || ', ' || " : "") + e;
        // Components are joined with char(31), so "AB" with "C" and "A" with "BC" form different
        // groups.
        group += (i ? " || char(31) || " : "") + (key.noCase && f.isText() ? "UPPER(" + e + ")" : "CAST(" + e + " AS TEXT)");
    }
    odbc::Statement s(c);
    // Ordering by the group and then by rowid puts equal groups next to each other, with the older
    // rows first. If the query fails, the label is returned with no groups.
    if (!s.execDirect("SELECT " + group + ", " + shown + " FROM " + quoteName(name) + " WHERE " + present +
                      " ORDER BY 1, rowid"))
        return out;
    std::string last;
    std::vector<std::string> rows;
    // A run becomes a group only with two or more rows. For example, under a case-folding key,
    // "Ana", "ANA" and "Ivo" give a single group, ["Ana", "ANA"].
    const auto close = [&] {
        if (rows.size() > 1)
            out.groups.push_back(rows);
        rows.clear();
    };
    while (s.fetch()) {
        // A null group value reads as an empty string. The first row still starts a run cleanly,
        // because closing an empty run adds nothing.
        const std::string g = s.text(1).value_or("");
        if (g != last)
            close();
        last = g;
        rows.push_back(s.text(2).value_or(""));
    }
    close();
    return out;
}

std::string FileManager::indexName(const std::string& table, const KeyDesc& key) { return table + "_" + key.name; }

std::string FileManager::indexName(const std::string& table, const SpeedIndexDesc& index)
{
    return table + "_" + index.name;
}

std::vector<std::string> FileManager::CreateIndexSql(const TableDesc& t, const std::string& name)
{
    std::vector<std::string> out;
    for (const KeyDesc& k : t.keys) {
        if (k.primary)
            continue; // the primary key is the table's own order
        // The statements come out in the order that alignIndexes relies on: keys in declaration
        // order, then speed indexes.
        std::string sql = std::string("CREATE ") + (k.unique ? "UNIQUE " : "") + "INDEX " +
                          quoteName(indexName(name, k)) + " ON " + quoteName(name) + " (";
        for (size_t c = 0; c < k.components.size(); ++c) {
            const FieldDesc& f = t.fields[size_t(k.components[c].field)];
            sql += (c ? ", " : "") + (k.components[c].datePart ? dialect::datePart(quoteName(f.name)) : quoteName(f.name));
            // Case folding is applied per text component, so date and number components of the
            // same key keep their own comparison.
            if (k.noCase && f.isText())
                sql += dialect::noCase();
            if (k.components[c].descending)
                sql += " DESC";
        }
        out.push_back(sql + ")");
    }
    for (const SpeedIndexDesc& i : t.speedIndexes) {
        std::string sql = "CREATE INDEX " + quoteName(indexName(name, i)) + " ON " + quoteName(name) + " (" +
                          quoteName(i.column) + ")";
        // A speed index with onlyIf is partial. For example, column X with onlyIf Y and value 1
        // gives an index on X with WHERE Y = 1.
        if (!i.onlyIf.empty())
            sql += " WHERE " + quoteName(i.onlyIf) + " = " + std::to_string(i.onlyIfValue);
        out.push_back(sql);
    }
    return out;
}

int FileManager::Create()
{
    const std::string name = SqlName();
    if (name.empty())
        return fail(NoNameError, "The table name of " + FILENAMEVALUE + " is not set.", 0);
    odbc::Connection* c = conn();
    if (!c)
        return m_errorCode;
    // Readers are suspended before the schema changes. The table and all its indexes are made in
    // one transaction, and any failure returns before the commit.
    m_session.suspendReaders();
    odbc::Transaction tx(*c);
    if (!tx.started())
        return fail(DriverError, c->error().text, 0);
    if (!c->exec(CreateTableSql(*FILE, name)))
        return fail(DriverError, c->error().text, 0);
    for (const std::string& sql : CreateIndexSql(*FILE, name))
        if (!c->exec(sql))
            return fail(DriverError, c->error().text, 0);
    if (!tx.commit())
        return fail(DriverError, c->error().text, 0);
    return NoError;
}

// ---- callbacks ---------------------------------------------------------------------------

namespace {

std::mutex g_callbackMutex;
std::map<const TableDesc*, std::vector<FileCallback*>> g_callbacks;
// The count lets callbacksOf skip the lock when no callback is registered for any table.
std::atomic<int> g_callbackCount{0};
// While this is above zero, callbacksOf returns nothing, so file operations done by a hook do not
// notify hooks again.
thread_local int t_notifying = 0; // a notice of this thread is being handled
// This is a stack with one entry per notifyBefore that succeeded, popped by notifyAfter.
thread_local std::vector<bool> t_levels; // per open operation: whether its callbacks were told

// The callbacks of a table as they stand, also for an operation counted as being handled.
std::vector<FileCallback*> registeredFor(const TableDesc* table)
{
    std::lock_guard lock(g_callbackMutex);
    const auto it = g_callbacks.find(table);
    // The list is returned as a copy, so hooks run without the lock and may register or unregister
    // during the call.
    return it == g_callbacks.end() ? std::vector<FileCallback*>() : it->second;
}

// Whether `callback` is still registered for `table`: a hook may unregister (and delete) another
// callback of its table, so a copied list is checked again before each call.
bool stillRegistered(const TableDesc* table, const FileCallback* callback)
{
    std::lock_guard lock(g_callbackMutex);
    const auto it = g_callbacks.find(table);
    return it != g_callbacks.end() && std::find(it->second.begin(), it->second.end(), callback) != it->second.end();
}

bool operationTold() { return !t_levels.empty() && t_levels.back(); }

std::vector<FileCallback*> callbacksOf(const TableDesc* table)
{
    if (g_callbackCount.load(std::memory_order_relaxed) == 0 || t_notifying > 0)
        return {};
    return registeredFor(table);
}

} // namespace

void FileManager::registerCallback(const TableDesc& table, FileCallback* callback)
{
    std::lock_guard lock(g_callbackMutex);
    auto& list = g_callbacks[&table];
    // A repeated registration is ignored, so the count always equals the number of entries across
    // all lists.
    if (std::find(list.begin(), list.end(), callback) != list.end())
        return;
    list.push_back(callback);
    ++g_callbackCount;
}

void FileManager::unregisterCallback(const TableDesc& table, FileCallback* callback)
{
    std::lock_guard lock(g_callbackMutex);
    auto& list = g_callbacks[&table];
    const auto it = std::find(list.begin(), list.end(), callback);
    if (it == list.end())
        return;
    list.erase(it);
    --g_callbackCount;
}

bool FileManager::notifyBefore(FileOperation op)
{
    const auto callbacks = callbacksOf(FILE);
    if (callbacks.empty()) {
        // A level is pushed even when there are no callbacks, so the notifyAfter that follows pops
        // its own entry.
        t_levels.push_back(false);
        return true;
    }
    ++t_notifying;
    for (FileCallback* callback : callbacks) {
        if (!stillRegistered(FILE, callback))
            continue;
        int code = 0;
        std::string text;
        // The first refusal stops the remaining hooks. No level is pushed, so only a true return
        // is to be paired with notifyAfter. A refusal without a code becomes DriverError, with a
        // default text that names the file.
        if (!callback->functionCalled(op, *this, code, text)) {
            --t_notifying;
            m_errorCode = code ? code : DriverError;
            m_errorText = text.empty() ? FILENAMEVALUE + ": the change was refused." : text;
            return false;
        }
    }
    // The operation itself counts as being handled until notifyAfter.
    t_levels.push_back(true);
    return true;
}

void FileManager::notifyNumberingAttempt()
{
    // An attempt is a step of the insert under way: those told of the insert hear of it.
    if (!operationTold())
        return;
    for (FileCallback* callback : registeredFor(FILE))
        if (stillRegistered(FILE, callback))
            callback->numberingAttempt(*this);
}

int FileManager::notifyAfter(FileOperation op, int result)
{
    // The level is read before it is popped. An operation that was not told returns its result
    // unchanged and leaves t_notifying alone, because it was never raised.
    const bool told = operationTold();
    if (!t_levels.empty())
        t_levels.pop_back();
    if (!told)
        return result;
    int answer = result;
    for (FileCallback* callback : registeredFor(FILE)) {
        if (!stillRegistered(FILE, callback))
            continue;
        int code = 0;
        std::string text;
        // Every hook still hears writeDone, but only the first refusal of a successful result
        // changes the answer. A failed result is never replaced. For example, NoError refused with
        // code 0 becomes DriverError.
        if (!callback->writeDone(op, *this, result, code, text) && answer == NoError) {
            answer = code ? code : DriverError;
            m_errorCode = answer;
            m_errorText = text.empty() ? FILENAMEVALUE + ": the change was made but not accepted." : text;
        }
    }
    --t_notifying;
    return answer;
}

bool FileManager::hasCallbacks() const
{
    return g_callbackCount.load(std::memory_order_relaxed) > 0 && !registeredFor(FILE).empty();
}

int FileManager::deleteRowsTold(const std::string& rows, int64_t id, std::string& failedLabel, odbc::Error& err)
{
    const int pk = FILE->primaryKey();
    // Rows are addressed by the primary key's first component only, written into the buffer as a
    // 32-bit integer.
    const int pkField = pk < 0 ? -1 : FILE->keys[size_t(pk)].components[0].field;
    const auto failWith = [&](int code, const std::string& text) {
        failedLabel = FILENAMEVALUE;
        err = {code, "", text};
        return code;
    };
    if (pkField < 0)
        return failWith(RecordNotAvailable, FILENAMEVALUE + " has no primary key to delete by.");
    const std::string table = quoteName(m_openName);
    const std::string pkName = quoteName(FILE->fields[size_t(pkField)].name);
    std::vector<int64_t> ids;
    {
        odbc::Statement s(m_session.raw());
        s.bindInt(1, id);
        // The condition "rows" carries one parameter, which is bound to id. Every matching id is
        // collected before anything is deleted, so the reading statement is finished first.
        if (!s.execDirect("SELECT " + pkName + " FROM " + table + " WHERE " + rows)) {
            failedLabel = FILENAMEVALUE;
            err = s.error();
            return DriverError;
        }
        // A null key value reads as 0.
        while (s.fetch())
            ids.push_back(s.integer(1).value_or(0));
    }
    // The record buffer is the program's: the rows pass through it and it is put back.
    std::unique_ptr<void, void (*)(void*)> saved(FILE->ops.make(), FILE->ops.destroy);
    FILE->ops.copy(saved.get(), BUFFER);
    const auto restore = [&] { FILE->ops.copy(BUFFER, saved.get()); };
    const auto callbacks = registeredFor(FILE);
    // Raising the counter keeps TryFetch's own notices from reaching the hooks. The hook list is
    // taken once, before the loop.
    ++t_notifying;
    int rc = NoError;
    for (const int64_t rowId : ids) {
        // Each row is fetched into the buffer, so that hooks see its whole content. A row deleted
        // meanwhile is skipped without any hook being told.
        clearBuffer();
        *static_cast<int32_t*>(FILE->fields[size_t(pkField)].at(BUFFER)) = int32_t(rowId);
        if (TryFetch(pk) != NoError)
            continue; // gone meanwhile
        for (FileCallback* callback : callbacks) {
            if (!stillRegistered(FILE, callback))
                continue;
            int code = 0;
            std::string text;
            // A refusal stops before this row is deleted. Rows deleted earlier in the loop are not
            // restored here.
            if (!callback->functionCalled(FileOperation::Delete, *this, code, text)) {
                rc = failWith(code ? code : DriverError, text.empty() ? FILENAMEVALUE + ": the change was refused." : text);
                break;
            }
        }
        if (rc)
            break;
        odbc::Statement d(m_session.raw());
        d.bindInt(1, rowId);
        // A failed delete is still told to each hook through writeDone, with DriverError.
        if (!d.execDirect("DELETE FROM " + table + " WHERE " + pkName + " = ?")) {
            failedLabel = FILENAMEVALUE;
            err = d.error();
            rc = DriverError;
        }
        for (FileCallback* callback : callbacks) {
            if (!stillRegistered(FILE, callback))
                continue;
            int code = 0;
            std::string text;
            // A hook can turn only a successful delete into a failure. The first failure of any
            // kind ends the loop.
            if (!callback->writeDone(FileOperation::Delete, *this, rc, code, text) && rc == NoError)
                rc = failWith(code ? code : DriverError, text.empty() ? FILENAMEVALUE + ": the change was made but not accepted." : text);
        }
        if (rc)
            break;
    }
    --t_notifying;
    restore();
    return rc;
}

void FileManager::notifyRead()
{
    // Reads can only be told, not refused; t_notifying is raised so that reads made inside a hook
    // notify nothing.
    const auto callbacks = callbacksOf(FILE);
    if (callbacks.empty())
        return;
    ++t_notifying;
    for (FileCallback* callback : callbacks)
        if (stillRegistered(FILE, callback))
            callback->functionDone(FileOperation::Read, *this, NoError);
    --t_notifying;
}

} // namespace vrt
