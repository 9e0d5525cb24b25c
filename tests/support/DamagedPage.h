#pragma once
#include <QString>

namespace testsupport {

// Overwrites all but the first 96 bytes of the middle leaf page of `table` in the SQLite file
// `database`, as a failing disk leaves a page: its header and the numbers of its rows stay,
// what they hold is gone. The log is first copied into the file, so the page is read from the
// file alone; connections open on it may still hold the page as it was. Empty on success,
// otherwise what went wrong (a table of fewer than five pages among them).
// With `whole`, the page is zeroed from its first byte: SQLite then fails every statement that
// reads it with "database disk image is malformed".
QString damageMiddleLeafPage(const QString& database, const QString& table, bool whole = false);

} // namespace testsupport
