/*
 * Damages one leaf page of a table in an SQLite file by writing zeros straight into the file with
 * QFile. A private connection first truncate-checkpoints the write-ahead log. It then lists the
 * table's leaf pages from the dbstat virtual table in page order and reads the page size. The
 * connection is closed before the file is opened for writing.
 */
#include "tests/support/DamagedPage.h"

#include <QFile>

#include <sqlite3.h>

#include <vector>

namespace testsupport {

QString damageMiddleLeafPage(const QString& database, const QString& table, bool whole)
{
    sqlite3* db = nullptr;
    std::vector<sqlite3_int64> leaves;
    sqlite3_int64 pageSize = 0;
    QString failed;
    if (sqlite3_open(QFile::encodeName(database).constData(), &db) == SQLITE_OK &&
        sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        const QByteArray sql = "SELECT pageno FROM dbstat WHERE name = ?1 AND pagetype = 'leaf' ORDER BY pageno";
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &s, nullptr) == SQLITE_OK) {
            const QByteArray name = table.toUtf8();
            sqlite3_bind_text(s, 1, name.constData(), -1, SQLITE_TRANSIENT);
            while (sqlite3_step(s) == SQLITE_ROW)
                leaves.push_back(sqlite3_column_int64(s, 0));
        }
        sqlite3_finalize(s);
        if (sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
            pageSize = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
    } else {
        // The open or the checkpoint failed, and the reason comes from the connection's last
        // error.
        failed = QString::fromUtf8(sqlite3_errmsg(db));
    }
    sqlite3_close(db);
    if (!failed.isEmpty())
        return failed;
    // With five or more leaves, the middle one (index size/2) has leaves on both sides. A page
    // size above 96 leaves bytes to zero after the kept header.
    if (leaves.size() < 5 || pageSize <= 96)
        return QStringLiteral("%1 has %2 leaf pages of %3 bytes").arg(table).arg(leaves.size()).arg(pageSize);
    QFile file(database);
    const qint64 kept = whole ? 0 : 96;
    // Page numbers start at 1, so page n begins at (n-1)*pageSize. For example, leaves 3,4,7,9,12
    // with 4096-byte pages pick page 7: the write starts at 6*4096+96 = 24672 and puts 4000 zeros
    // there.
    if (!file.open(QIODevice::ReadWrite) || !file.seek((leaves[leaves.size() / 2] - 1) * pageSize + kept) ||
        file.write(QByteArray(pageSize - kept, '\0')) != pageSize - kept)
        return file.errorString();
    return {};
}

} // namespace testsupport
