#pragma once
#include "runtime/ErrorClass.h"
#include "runtime/FileSession.h"
#include "runtime/Odbc.h"
#include "runtime/SqlFilter.h"
#include "runtime/TableDesc.h"

#include <QString>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vrt {

namespace dialect {
struct IndexInfo;
}
class RelationManager;
class FileManager;

// What a file manager tells the callbacks registered for its declaration.
enum class FileOperation { Insert, Update, Delete, Read };

// Before-and-after notice of the inserts, updates and deletes made through the file managers
// (and relation managers) of one declaration, on every thread, and of the rows they read.
// The child rows a relation manager's delete takes with it are told one by one. Statements
// written by hand and other processes (Korbelsteen) are not seen. Operations started while a
// notice of the same thread is being handled pass over the callbacks.
class FileCallback {
public:
    virtual ~FileCallback() = default;
    // Before a write, with the record in file.BUFFER; false refuses it: the operation fails
    // with `errorCode` (DriverError when left 0) and `errorText`.
    virtual bool functionCalled(FileOperation op, FileManager& file, int& errorCode, std::string& errorText) = 0;
    // After every row read (result 0), and after a write unless writeDone is overridden.
    virtual void functionDone(FileOperation op, FileManager& file, int result) = 0;
    // After a write with its result: false makes the write, though it was made, answer
    // `errorCode` (DriverError when left 0) and `errorText`. The base tells functionDone.
    virtual bool writeDone(FileOperation op, FileManager& file, int result, int& errorCode, std::string& errorText)
    {
        (void)errorCode;
        (void)errorText;
        functionDone(op, file, result);
        return true;
    }
    // Before each attempt of PrimeRecord to number and reserve a new row.
    virtual void numberingAttempt(FileManager& file) {}
};

// The file manager of one table declaration on one thread: its record buffer, its open state
// and its current position. Every failure sets errorCode()/errorText() and, where the
// operation is one that reports, raises the numbered message through the bound error manager
// with the label as %File and the key's label as %Key.
class FileManager {
public:
    FileManager(const TableDesc& desc, void* buffer, Session& session);
    ~FileManager();
    FileManager(const FileManager&) = delete;
    FileManager& operator=(const FileManager&) = delete;

    // Configuration (names as the framework has them).
    std::string FILENAMEVALUE;           // label, shown as %File
    void* BUFFER;
    const TableDesc* FILE;
    NameVar* FILENAME = nullptr;         // the table's name variable; null: FILE->sqlName
    FileManager* ALIASEDFILE = nullptr;  // aliases: the base table's manager of this thread
    int CREATE = 1;                      // a missing table is created on open
    int LOCKRECOVER = 10;                // nothing to map to: lock waits are the driver's

    void SetErrors(ErrorClass* errors) { m_errors = errors; }
    ErrorClass* Errors() const { return m_errors; }

    // First use: key registration and the framework's initialisation, once per thread.
    int UseFile();
    bool Initialised() const { return m_initialised; }
    void Kill();

    int Open();       // reports failures
    int TryOpen();    // the same without a message
    int Close();
    bool Opened() const { return m_open; }
    std::string SqlName() const;

    // Creation from the declaration, under the stored name (or another, for a copy).
    int Create();
    static std::string CreateTableSql(const TableDesc& t, const std::string& name);
    static std::vector<std::string> CreateIndexSql(const TableDesc& t, const std::string& name);

    // Clears the buffer (unless told not to), numbers every auto-numbered key and adds the row
    // at once, so children may refer to it while a form edits it. Retries a failed add three
    // times, then asks through message 35 whether to try three more.
    int PrimeRecord(bool suppressClear = false);
    // Removes the row PrimeRecord reserved, through the relation manager when given.
    int CancelAutoInc(RelationManager* relate = nullptr);
    bool HasReservedRow() const { return m_reserved != 0; }

    // Adds the buffer as a new row; auto-numbered components that are 0 get their numbers.
    int Insert();
    int TryInsert();
    // Writes the buffer over the row with its primary key value. A row this manager read by
    // its key (or wrote) is compared first with what is stored: when another program changed
    // it meanwhile, nothing is written, the buffer holds the row as it now stands and the
    // answer is RecordChangedError.
    int Update();
    int TryUpdate();
    // The buffer is the row as now stored: this program wrote it otherwise than through
    // Update (a statement of its own) and read it back. Its next Update compares with it.
    void HoldBuffer() { holdRow(); }
    // The stored row with primary key value `id` is this program's own (it wrote it with a
    // statement of its own): its next Update compares with it. The buffer is kept.
    int HoldStored(int64_t id);
    // This program wrote `column` of the stored row `id` alone: the row as held takes that
    // column's stored value, every other column stays as its reader read it.
    int HoldStoredColumn(int64_t id, const std::string& column);
    // While a form shows row `id`, the row as held stays, however many other rows are read;
    // each KeepHeld is ended by one ReleaseHeld.
    void KeepHeld(int64_t id);
    void ReleaseHeld(int64_t id);
    // Deletes the row with the buffer's primary key value (no cascade: see RelationManager).
    // A row this manager read by its key is compared first, as for Update: changed by another
    // program meanwhile, it stays, the buffer holds it as it now stands and the answer is
    // RecordChangedError; gone, RecordNotAvailable. TryDeleteRecord shows no box.
    int DeleteRecord();
    int TryDeleteRecord();

    // What a delete of a row of this table may take along, as its user was told before the
    // form or question that leads to it: rows of `table` (as stored) whose `column` holds the
    // row's primary key value, at most `allowed` of them. The delete (the relation manager's or
    // DeleteRecord) looks again inside its transaction, where no other program can add one: more refuse the
    // delete with `refusal` (in the user's words), nothing deleted, DeleteGuardedError.
    struct DeleteGuard {
        std::string table;
        std::string column;
        int64_t allowed = 0;
        std::string refusal;
        // None were there, so the user was asked nothing of them: one another program adds
        // meanwhile refuses the delete with the one sentence for that.
        static DeleteGuard noneAdded(std::string table, std::string column);
    };
    // What the caller of a guarded delete must know of the rows it takes along (the files they
    // name), read under the delete's write lock just before it, so that nothing another program
    // adds meanwhile goes unseen. False, with the driver's error, ends the delete as a failed
    // read does.
    using DeleteRead = std::function<bool(odbc::Connection&, int64_t id, odbc::Error* error)>;

    int Fetch(int key);     // not found: clears the buffer and reports
    int TryFetch(int key);  // not found: RecordNotFound, no message, buffer unchanged
    // The statement TryFetch runs for the buffer's values (to see its plan); empty when the
    // table cannot be used.
    std::string FetchSql(int key);

    // Reading in order. Set* start a new sequence; Next/Previous read it on.
    int Set(int key);             // the whole table in key order
    int SetFrom(int key);         // from the buffer's key values on (inclusive)
    int SetOrder(const std::string& orderText); // a free order text instead of a key
    // Only rows whose first `components` key values equal the buffer's (call after Set*).
    int SetRange(int key, int components);
    int SetFilter(const std::string& filterText); // "" removes it; call after Set*
    int Next();
    int Previous();
    void EndSequence() { resetSequence(); }

    // Pass-through: runs a statement; Next then fills the fields by position, as text.
    int ExecSql(const std::string& sql);

    // Rows of a unique key that now compare equal, found when its index was to be made again
    // with another comparison (names that differ only in the case of a letter outside A-Z):
    // the old index stays and every row is kept. Filled by the last opening.
    struct KeyClash {
        std::string key;                              // the key's label
        std::vector<std::vector<std::string>> groups; // each: the clashing rows' key values
    };
    const std::vector<KeyClash>& KeyClashes() const { return m_keyClashes; }

    int ErrorCode() const { return m_errorCode; }
    QString ErrorText() const { return QString::fromStdString(m_errorText); }
    // Label of the key a duplicate failure named, "" when none.
    QString ErrorKey() const { return QString::fromStdString(m_errorKey); }

    // Registering a callback twice keeps one registration.
    static void registerCallback(const TableDesc& table, FileCallback* callback);
    static void unregisterCallback(const TableDesc& table, FileCallback* callback);

    Session& session() { return m_session; }
    void dropStatements();
    void suspendReading();
    void holdRows();
    void loadCursorRow();
    void loadStatementRow(const std::vector<std::string>& row);
    void clearBuffer() { FILE->ops.clear(BUFFER); }

private:
    friend class RelationManager;
    friend class GuardedDelete;
    friend class HeldRowKeeper;
    friend class UnaskedDeletes;
    friend class DeletesAsked;
    int fail(int code, const std::string& text, int messageId, const std::string& keyLabel = {});
    // The registered callbacks: false when one refused (the error is set); after() only
    // follows a before() that answered true.
    bool notifyBefore(FileOperation op);
    void notifyNumberingAttempt();
    // The write's result, or the error an after-write callback answered (then set).
    int notifyAfter(FileOperation op, int result);
    // Deletes the rows of `rows` (a condition with one bound id) one by one, telling the
    // callbacks of each: the rows a cascade takes with it.
    int deleteRowsTold(const std::string& rows, int64_t id, std::string& failedLabel, odbc::Error& err);
    bool hasCallbacks() const;
    void notifyRead();
    int updateRow();
    // The guards of the delete of row `id`, looked at on `c` inside the delete's transaction:
    // NoError, or the refusal set as the error.
    int checkDeleteGuards(odbc::Connection& c, int64_t id);
    // The first guard of row `id` the stored rows break: its place, -1 for none, -2 when they
    // could not be read (`error`); the declared rules' after the caller's (`refusal` gets the
    // sentence). Outside the delete (`underLock` false) only the rows that refuse it are seen.
    int brokenGuard(odbc::Connection& c, int64_t id, odbc::Error& error, std::string& refusal,
                    bool underLock = true) const;
    // The rows of `rule` that hang from row `id`, by primary key; false on a read error.
    bool ruleRows(odbc::Connection& c, const DeleteRuleDesc& rule, int64_t id, std::vector<long long>& ids,
                  odbc::Error& error) const;
    // Before a delete's transaction: a row in use is refused, and what the row takes along is
    // named in the question the declared rules give; NoError to go on (what was named kept for
    // the check under the lock), DeleteDeclined when the user answered no, else the refusal.
    int confirmTakenAlong(int64_t id) { return confirmTakenAlong(std::vector<int64_t>{id}); }
    // The same for several rows deleted together: one question naming all they take along.
    int confirmTakenAlong(const std::vector<int64_t>& ids);
    // The table's declared save rules over the buffer, read on `c` in the write's transaction:
    // NoError, or the refusal set as the error.
    int checkSaveRules(odbc::Connection& c);
    // An insert (not a reservation) with the save rules looked at in its transaction.
    int insertChecked();
    // The rows as this manager last read or wrote them, by primary key value: a digest of
    // their values, the last few only and those open forms keep.
    struct HeldRow {
        int64_t id;
        std::vector<uint64_t> digest; // one per column
    };
    void holdRow();
    void dropOldHolds();
    void forgetRow(int64_t id);
    bool heldRow(int64_t id) const;
    uint64_t fieldDigest(int field) const;
    std::vector<uint64_t> rowDigest() const;
    // Compares the stored row of the buffer's key with the held one; NoError when they agree
    // (or none is held).
    int checkStoredRow(int pkField);
    int deleteRecord(bool tell);
    // Reads the stored row of the buffer's key into the buffer: 1 found, 0 none, else the error.
    int readStored(int pkField);
    int failFromDriver(const odbc::Error& e, int messageId);
    int openInternal(bool report);
    void alignIndexes(odbc::Connection& c, const std::string& name, const std::vector<dialect::IndexInfo>& stored);
    KeyClash clashesOf(odbc::Connection& c, const std::string& name, const KeyDesc& key) const;
    static std::string indexName(const std::string& table, const KeyDesc& key);
    static std::string indexName(const std::string& table, const SpeedIndexDesc& index);
    odbc::Connection* conn();
    odbc::Statement* cached(const std::string& sql);
    bool validate(bool report = true);
    int useFile(bool report);
    void bindValue(odbc::Statement& s, int& pos, int field);
    void loadRow(odbc::Statement& s, int firstColumn = 1);
    static void bindParams(odbc::Statement& s, const std::vector<SqlParam>& params, int& pos);
    std::string columnList() const;
    int addRow(bool drawAll);
    int64_t primaryValue() const;
    // Equality on the key's first `components` components with the buffer's values;
    // *emptyAsNull is set when an empty value is looked up as NULL or ''.
    std::string fetchSql(const std::string& where) const;
    std::string keyCondition(int key, int components, std::vector<SqlParam>& params, bool* emptyAsNull = nullptr) const;
    SqlParam componentValue(int field) const;
    SqlParam componentValue(const KeyComponent& c) const;
    std::string componentExpr(const KeyComponent& c, bool noCase) const;
    // The sequence key's components, then the primary key's (ascending) when it is not one.
    std::vector<KeyComponent> sequenceComponents() const;
    int readStep(bool forward);
    std::string orderClause(bool forward) const;
    std::string positionClause(bool forward, bool inclusive, std::vector<SqlParam>& params) const;
    void resetSequence();

    Session& m_session;
    ErrorClass* m_errors = nullptr;
    bool m_initialised = false;
    bool m_open = false;
    bool m_highWater = false;
    int m_generation = -1;
    std::string m_openName;
    int64_t m_reserved = 0;
    std::vector<HeldRow> m_held; // oldest first
    std::map<int64_t, int> m_kept; // rows open forms show, with how many
    int64_t m_guardedRow = 0;
    // The rows of each declared rule the question named, by the row whose delete it was for.
    std::map<int64_t, std::vector<std::vector<long long>>> m_asked;
    int m_askedDepth = 0;
    int m_unasked = 0; // UnaskedDeletes alive over this manager
    // What a question named holds for the deletes it was asked for, until the outermost ends.
    struct AskedRows {
        explicit AskedRows(FileManager& f) : file(f) { ++file.m_askedDepth; }
        ~AskedRows()
        {
            if (--file.m_askedDepth == 0)
                file.m_asked.clear();
        }
        FileManager& file;
    };
    std::vector<DeleteGuard> m_deleteGuards;
    DeleteRead m_deleteRead;

    std::map<std::string, std::unique_ptr<odbc::Statement>> m_statements;
    // Plans made once per open: the insert for each set of drawn fields, the fetch per key.
    struct InsertPlan {
        odbc::Statement* statement = nullptr;
        std::vector<int> drawn;
        std::vector<int> partner; // per field: component 1 of its within-parent number, or -1
        std::string readBack;
    };
    std::map<uint64_t, InsertPlan> m_insertPlans;
    std::vector<odbc::Statement*> m_fetchPlans;
    int m_nameVersion = -1;
    void forgetStatements();

    // The reading sequence.
    struct Sequence {
        int key = -1;                 // -1: free order text or pass-through
        SqlPart order;                // order text, when no key
        SqlPart filter;
        SqlPart range;
        bool fromBuffer = false;      // start at the position values (SetFrom)
        std::vector<SqlParam> start;  // key values SetFrom captured
        bool passThrough = false;
        bool forward = true;
        bool running = false;
        bool ended = false;
        bool haveRow = false;
        int64_t lastRow = 0;          // primary key value of the last row read
        std::vector<SqlParam> resume; // its key values, when the cursor was let go
        // Rows read ahead at a write (a statement's, an order text's), so the cursor ends
        // before the write commits.
        std::deque<std::shared_ptr<void>> held;
        odbc::Error heldError; // the read that ended the read-ahead, told after its rows
    } m_seq;
    std::unique_ptr<odbc::Statement> m_cursor;

    int m_errorCode = 0;
    std::string m_errorText;
    std::string m_errorKey;
    std::vector<KeyClash> m_keyClashes;
};

// The guards of a table's deletes while the object lives: from the check made before a form
// or question to the end of what that opened.
class GuardedDelete {
public:
    // The guards of the delete of row `id` (its primary key value).
    GuardedDelete(FileManager& file, int64_t id, std::vector<FileManager::DeleteGuard> guards,
                  FileManager::DeleteRead read = {});
    ~GuardedDelete();
    GuardedDelete(const GuardedDelete&) = delete;
    GuardedDelete& operator=(const GuardedDelete&) = delete;
    // The refusal of the first guard the stored rows break now, "" for none: the check before
    // the form or question. Rows that cannot be read refuse nothing here; the delete looks again.
    std::string refusal() const;

private:
    FileManager& m_file;
    int64_t m_beforeRow;
    std::vector<FileManager::DeleteGuard> m_before;
    FileManager::DeleteRead m_beforeRead;
};

// The row of the buffer's primary key, as its file holds it, stays held while this lives.
class HeldRowKeeper {
public:
    explicit HeldRowKeeper(FileManager& file) : m_file(file), m_id(file.primaryValue()) { file.KeepHeld(m_id); }
    ~HeldRowKeeper() { m_file.ReleaseHeld(m_id); }
    HeldRowKeeper(const HeldRowKeeper&) = delete;
    HeldRowKeeper& operator=(const HeldRowKeeper&) = delete;

private:
    FileManager& m_file;
    int64_t m_id;
};

// Several rows to be deleted together (in a transaction of the caller's, where no question may
// be asked): what they take along is asked once, now, and each delete takes only what it named.
class DeletesAsked {
public:
    DeletesAsked(FileManager& file, const std::vector<int64_t>& ids) : m_rows(file), m_result(file.confirmTakenAlong(ids)) {}
    // NoError to go on; DeleteDeclined for a no; else the refusal (the manager's error text).
    int result() const { return m_result; }

private:
    FileManager::AskedRows m_rows;
    int m_result;
};

// While it lives, the manager's deletes ask nothing (a caller with no user to ask, a delete
// inside a transaction of its own): a delete that would take rows along is refused, naming them.
class UnaskedDeletes {
public:
    explicit UnaskedDeletes(FileManager& file) : m_file(file) { ++m_file.m_unasked; }
    ~UnaskedDeletes() { --m_file.m_unasked; }
    UnaskedDeletes(const UnaskedDeletes&) = delete;
    UnaskedDeletes& operator=(const UnaskedDeletes&) = delete;

private:
    FileManager& m_file;
};

} // namespace vrt

// Callers of the file managers use the relation manager beside them.
#include "runtime/RelationManager.h"
