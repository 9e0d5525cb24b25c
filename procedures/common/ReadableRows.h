#pragma once
// Reading around a damaged page of a table.
#include "runtime/Odbc.h"

#include <string>

namespace VelmoraDll {

// The rows of `table` that read, as a query over their row numbers, or empty when the whole
// table reads (or there is no index to read around with). The row numbers come from one of the
// table's indexes, which holds them all without the table's pages; each is then looked up in
// the table by its number, a few hundred at a time and a failing lot halved until the rows
// that fail stand alone. A row on a page overwritten is not found, one on a zeroed page fails:
// neither is listed. An index entry whose row is missing fails a statement that reads the
// table through the index, which is why a list's own order meets the damage too.
std::string readableRows(vrt::odbc::Connection& c, const std::string& table);

} // namespace VelmoraDll
