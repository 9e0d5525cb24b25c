/*
 * Fills tree queues from three database tables, and answers the category table's row-count and
 * root-insert requests. Each readAll gives readInOrder a table, an ordering key and a row builder.
 * After every successful Next, the builder reads the table's current record buffer, so rows come
 * out in ordering-key order. Each source keeps its last failure in m_code and m_text; a read that
 * ends only at the end of the table clears them. CategorySource also counts rows with a direct SQL
 * query on the calling thread's connection, and inserts root categories inside one transaction on
 * that connection.
 */
#include "procedures/common/TreeTableSources.h"

#include "data/TableManagers.h"
#include "runtime/Odbc.h"

#include <QDebug>

namespace VelmoraDll {

namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }

// Reads the whole table in `orderKey` order, one tree row per table row. Only the end of the
// table ends a clean read; any other code is kept in `error` and logged with the driver's text.
bool readInOrder(Tbl table, int orderKey, TreeRow (*row)(), TreeQueue& rows, int& code, QString& message)
{
    vrt::FileManager& f = Access(table);
    // A file that is already open is read as it stands. Otherwise the code from TryOpen decides
    // whether the read starts at all.
    int rc = f.Opened() ? 0 : f.TryOpen();
    if (rc == 0)
        rc = f.Set(orderKey);
    // The loop stops at the first nonzero code, whether it comes from Set or from Next. A row is
    // built only after Next returned 0, so the builder always sees the record just fetched.
    while (rc == 0 && (rc = f.Next()) == 0)
        rows.push_back(row());
    // The sequence is ended whatever code stopped the loop, including a failed open or Set.
    f.EndSequence();
    // Only RecordNotAvailable counts as a clean end. An open failure, a Set failure or any other
    // read code falls through as an error. Rows pushed before the failure stay in `rows`.
    if (rc == vrt::RecordNotAvailable) {
        code = 0;
        message.clear();
        return true;
    }
    code = rc;
    message = f.ErrorText();
    qWarning().noquote() << QString::fromStdString(f.FILENAMEVALUE) << "read stopped:" << code << message;
    return false;
}

// Copies the fields that all three tables share: the name, the id, and TATAID as the parent link.
template <class Rec>
TreeRow linkedRow(const Rec& r)
{
    TreeRow t;
    t.NAZIV = text(r.NAZIV);
    t.ID = r.ID;
    t.RODITELJ = r.TATAID;
    return t;
}

TreeRow folderRow()
{
    // Reads the record that the preceding Next filled. The numeric account id is stored as text in
    // POPID.
    const Inbox_Rec& r = INBA();
    TreeRow t = linkedRow(r);
    t.REDOSLIJED = r.REDOSLIJED;
    t.POPID = QString::number(r.ACCOUNTID);
    t.ENNAZIV = text(r.ENNAZIV);
    return t;
}

TreeRow groupRow() { return linkedRow(CONGA()); }

TreeRow categoryRow()
{
    // Categories add only their ordering number to the shared fields; they have no account id and
    // no second name.
    TreeRow t = linkedRow(APRK());
    t.REDOSLIJED = APRK().REDOSLIJED;
    return t;
}

} // namespace

bool InboxFolderSource::readAll(TreeQueue& rows)
{
    return readInOrder(Tbl::AInbox, Inba.Redoslijedi, &folderRow, rows, m_code, m_text);
}

bool ContactGroupSource::readAll(TreeQueue& rows)
{
    return readInOrder(Tbl::ACON_GrupaAlias, CONGA.Redoslijedi, &groupRow, rows, m_code, m_text);
}

bool CategorySource::readAll(TreeQueue& rows)
{
    return readInOrder(Tbl::APrihodiRashodiKategorija, APRK.Redoslijedi, &categoryRow, rows, m_code, m_text);
}

// Returns -1 on an open, connection or query failure, with the reason put in m_code and m_text.
// The file is opened first so that its SqlName is available. An empty integer answer also gives
// -1, but leaves the error fields as they were.
int64_t CategorySource::rowCount()
{
    vrt::FileManager& f = Access(Tbl::APrihodiRashodiKategorija);
    if (!f.Opened() && f.TryOpen() != 0) {
        m_code = f.ErrorCode();
        m_text = f.ErrorText();
        return -1;
    }
    vrt::odbc::Error why;
    vrt::odbc::Connection* c = corvalde::ThreadSession().connection(&why);
    if (!c) {
        m_code = vrt::DriverError;
        m_text = QString::fromStdString(why.text);
        return -1;
    }
    vrt::odbc::Statement s(*c);
    if (!s.execDirect("SELECT COUNT(*) FROM \"" + f.SqlName() + "\"") || !s.fetch()) {
        m_code = vrt::DriverError;
        m_text = QString::fromStdString(s.error().text);
        return -1;
    }
    return s.integer(1).value_or(-1);
}

bool CategorySource::insertRoots(const std::vector<Root>& roots, int* errorCode, QString* errorText, size_t* failed)
{
    vrt::FileManager& f = Access(Tbl::APrihodiRashodiKategorija);
    // Writes the same code and text to the caller's outputs and to the source's own fields, and
    // records in `failed` the index of the root that failed. The outputs are written only on
    // failure.
    const auto refusedAt = [&](size_t at, int code, const QString& why) {
        *failed = at;
        m_code = *errorCode = code;
        m_text = *errorText = why;
        return false;
    };
    vrt::odbc::Error why;
    vrt::odbc::Connection* c = corvalde::ThreadSession().connection(&why);
    if (!c)
        return refusedAt(0, vrt::DriverError, QString::fromStdString(why.text));
    vrt::odbc::Transaction tx(*c);
    if (!tx.started())
        return refusedAt(0, vrt::DriverError, QString::fromStdString(c->error().text));
    // Every root is inserted with TATAID 0, so each one is a top-level category. The first insert
    // that fails returns at once, without reaching the commit.
    for (size_t i = 0; i < roots.size(); ++i) {
        // The buffer is cleared before each insert, so no field from the previous root or from an
        // earlier read carries over. Only NAZIV, TATAID and TIP are set.
        f.clearBuffer();
        PrihodiRashodiKategorija_Rec& r = APRK();
        r.NAZIV = roots[i].name.toStdString();
        r.TATAID = 0;
        r.TIP = static_cast<uint8_t>(roots[i].type);
        if (f.TryInsert() != 0)
            return refusedAt(i, f.ErrorCode(), f.ErrorText());
    }
    // A failed commit is charged to the last root, or to index 0 when the list is empty.
    if (!tx.commit())
        return refusedAt(roots.empty() ? 0 : roots.size() - 1, vrt::DriverError, QString::fromStdString(c->error().text));
    return true;
}

} // namespace VelmoraDll
