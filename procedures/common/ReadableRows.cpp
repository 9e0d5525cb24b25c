/*
 * Lists the rows of a possibly damaged table that read in full, as a subquery over their rowids.
 * When every row reached through the first full index reads whole, the answer is empty. Otherwise
 * the index's rowids are read in lots of 500, and any lot whose statement fails is halved again
 * until the failing rows stand alone and drop out.
 */
#include "procedures/common/ReadableRows.h"

#include "runtime/SqlFilter.h"

#include <algorithm>
#include <utility>

namespace VelmoraDll {

namespace {

// The row numbers `sql` gives on `c`; false when it failed.
bool rowNumbers(vrt::odbc::Connection& c, const std::string& sql, std::vector<long long>& out)
{
    vrt::odbc::Statement s(c);
    out.clear();
    return s.execDirect(sql) && s.fetchIntegers(out);
}

// Joins ids[from, to) with commas: {7, 9, 12} with from 0 and to 2 gives "7,9".
std::string numberList(const std::vector<long long>& ids, size_t from, size_t to)
{
    std::string list;
    for (size_t i = from; i < to; ++i)
        list += (list.empty() ? "" : ",") + std::to_string(ids[i]);
    return list;
}

} // namespace

std::string readableRows(vrt::odbc::Connection& c, const std::string& table)
{
    constexpr size_t kLot = 500;
    const std::string name = vrt::quoteName(table);
    std::string index;
    {
        vrt::odbc::Statement s(c);
        // A partial index need not list every row, so only full indexes qualify; the first by seq
        // is used.
        if (!s.execDirect("SELECT name FROM pragma_index_list('" + table + "') WHERE partial = 0 ORDER BY seq LIMIT 1") || !s.fetch())
            return {};
        index = s.text(1).value_or("");
    }
    // Every column read, and the key there: a row overwritten with zeros reads as all nulls.
    std::string everyColumn, key;
    {
        vrt::odbc::Statement s(c);
        if (index.empty() || !s.execDirect("SELECT name, pk FROM pragma_table_info('" + table + "')"))
            return {};
        while (s.fetch()) {
            const std::string column = vrt::quoteName(s.text(1).value_or(""));
            // quote() of every column joined into one text, so each cell of the row has to be
            // decoded for the condition to hold.
            everyColumn += (everyColumn.empty() ? "quote(" : " || quote(") + column + ")";
            if (s.integer(2).value_or(0) != 0)
                key += " AND " + column + " IS NOT NULL";
        }
    }
    // For columns A and B with A the key, this reads length(quote(A) || quote(B)) IS NOT NULL AND
    // A IS NOT NULL, with the names quoted.
    const std::string readsAll = "length(" + everyColumn + ") IS NOT NULL" + key;
    std::vector<long long> listed, found, kept;
    // Every row through the index, each read whole: the table is sound.
    if (rowNumbers(c, "SELECT rowid FROM main." + name + " INDEXED BY " + vrt::quoteName(index) + " WHERE " + readsAll, found))
        return {};
    if (!rowNumbers(c, "SELECT rowid FROM main." + name + " INDEXED BY " + vrt::quoteName(index), listed))
        return {};
    std::sort(listed.begin(), listed.end());
    listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
    std::vector<std::pair<size_t, size_t>> lots;
    // 1203 numbers give the lots [0,500), [500,1000) and [1000,1203).
    for (size_t at = 0; at < listed.size(); at += kLot)
        lots.push_back({at, std::min(listed.size(), at + kLot)});
    while (!lots.empty()) {
        const auto [from, to] = lots.back();
        lots.pop_back();
        if (rowNumbers(c, "SELECT rowid FROM main." + name + " WHERE rowid IN (" + numberList(listed, from, to) + ") AND " + readsAll,
                       found)) {
            // Only the numbers asked for: a page overwritten with zeros holds rows numbered 0.
            for (long long id : found)
                if (std::binary_search(listed.begin() + long(from), listed.begin() + long(to), id))
                    kept.push_back(id);
        } else if (to - from > 1) {
            lots.push_back({from, from + (to - from) / 2});
            lots.push_back({from + (to - from) / 2, to});
        }
    }
    // Lots are taken last first, so the kept numbers are sorted before they are listed.
    std::sort(kept.begin(), kept.end());
    // With nothing readable, IN (NULL) gives an empty result rather than a malformed statement.
    return "(SELECT * FROM main." + name + " WHERE rowid IN (" + (kept.empty() ? std::string("NULL") : numberList(kept, 0, kept.size())) + "))";
}


} // namespace VelmoraDll
