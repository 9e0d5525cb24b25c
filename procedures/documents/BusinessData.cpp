/*
 * Reads and writes the business records (outgoing and incoming documents, their items, categories,
 * products, contacts) with SQL on the thread's ODBC connection. query and execute bind parameters
 * by position, and query hands each row to a callback that can stop the read. The two document
 * saves run the record's write, the drawing of its running number and, for outgoing documents, the
 * item total in one transaction, then read the stored values back into the record buffer.
 * RecordTarget gives the forms save, remove and cancel on one table. TableListSource feeds a
 * browse list with sorted rows and loads, primes or deletes a row through the table's buffer.
 */
#include "procedures/documents/BusinessData.h"

#include <algorithm>

#include "data/TableManagers.h"
#include "procedures/common/ReadableRows.h"
#include "procedures/common/HeaderSort.h"
#include "procedures/documents/ItemCalc.h"
#include "runtime/Odbc.h"
#include "runtime/SqliteDialect.h"

namespace business {

using vrt::Decimal;
using vrt::odbc::Statement;

namespace {

vrt::odbc::Connection* connection(QString* error)
{
    // The error text is filled only when no connection comes back and a place for it was given.
    vrt::odbc::Error e;
    vrt::odbc::Connection* c = corvalde::ThreadSession().connection(&e);
    if (!c && error)
        *error = QString::fromStdString(e.text);
    return c;
}

void bind(Statement& s, const std::vector<Param>& params)
{
    // Positions start at 1 and follow the order of params; a Param holding a long long binds as an
    // integer, anything else as text.
    int pos = 1;
    for (const Param& p : params) {
        if (const auto* n = std::get_if<long long>(&p))
            s.bindInt(pos++, *n);
        else
            s.bindText(pos++, std::get<std::string>(p));
    }
}

int32_t& primaryOf(Tbl t)
{
    const vrt::TableDesc& d = corvalde::declaration(t);
    // The table's first declared field, seen in the thread's record buffer as an int32. A
    // reference is returned so callers can write the key before a fetch.
    return *static_cast<int32_t*>(d.fields[0].at(corvalde::threadBuffer(t)));
}

long long firstNumber(const std::string& sql, const std::vector<Param>& params)
{
    long long out = 0;
    query(sql, params, [&](Statement& s) {
        // Only the first row's first column is taken; no row, a NULL or a failed query leave 0,
        // and the error is not passed on.
        out = s.integer(1).value_or(0);
        return false;
    });
    return out;
}

QString firstText(const std::string& sql, const std::vector<Param>& params)
{
    QString out;
    query(sql, params, [&](Statement& s) {
        // As firstNumber, but the answer is empty when there is no row, the value is NULL or the
        // query fails.
        out = QString::fromStdString(s.text(1).value_or(std::string()));
        return false;
    });
    return out;
}

// Rows open on the thread's other statements would hold an old snapshot across a write.
void beforeWrite() { corvalde::ThreadSession().suspendReaders(); }

} // namespace

// For example, a table whose SQL name is X becomes "X" in double quotes, so the name is quoted in
// every statement built here.
std::string table(Tbl t) { return "\"" + Access(t).SqlName() + "\""; }

bool openBusinessTables()
{
    // Opened in the listed order; the first failure stops the loop, and the tables opened before
    // it stay open.
    for (Tbl t : {Tbl::IDokumenti, Tbl::IDStavke, Tbl::IDKategorija, Tbl::UDokumenti, Tbl::UDKategorija,
                  Tbl::ProizvodUsluga, Tbl::CON_Contacts})
        if (Access(t).TryOpen() != 0)
            return false;
    return true;
}

bool query(const std::string& sql, const std::vector<Param>& params, const std::function<bool(Statement&)>& row,
           QString* error)
{
    vrt::odbc::Connection* c = connection(error);
    if (!c)
        return false;
    // A cursor the thread left open would keep this read on an old snapshot.
    if (c->transactionDepth() == 0)
        corvalde::ThreadSession().suspendReaders();
    Statement s(*c);
    bool ok = s.prepare(sql);
    if (ok) {
        bind(s, params);
        ok = s.execute();
    }
    if (!ok) {
        if (error)
            *error = QString::fromStdString(s.error().text);
        return false;
    }
    // The callback answering false ends the read early, and that still counts as success.
    while (s.fetch())
        if (!row(s))
            break;
    // A false fetch may be the end of the rows or an error, so the statement's error is checked to
    // tell them apart.
    if (!s.error().ok()) {
        if (error)
            *error = QString::fromStdString(s.error().text);
        return false;
    }
    return true;
}

bool execute(const std::string& sql, const std::vector<Param>& params, QString* error)
{
    vrt::odbc::Connection* c = connection(error);
    if (!c)
        return false;
    Statement s(*c);
    bool ok = s.prepare(sql);
    if (ok) {
        bind(s, params);
        ok = s.execute();
    }
    if (!ok && error)
        *error = QString::fromStdString(s.error().text);
    return ok;
}

std::optional<ItemSums> itemSums(long documentId, QString* error)
{
    ItemSums sums;
    bool bad = false;
    // The callback returns true after each item so that every item of the document is summed.
    const bool ok = query("SELECT IZNOS_DECIMAL, RABAT_JED_DECIMAL, POREZ_IZNOS_DECIMAL, IZNOS_SPDVOM_DECIMAL FROM " +
                              table(Tbl::IDStavke) + " WHERE DOKUMENTID = ?",
                          {(long long)documentId},
                          [&](Statement& s) {
                              try {
                                  sums.net += ItemCalc::value(s.text(1).value_or(""));
                                  sums.discount += ItemCalc::value(s.text(2).value_or(""));
                                  sums.tax += ItemCalc::value(s.text(3).value_or(""));
                                  const vrt::Decimal gross = ItemCalc::value(s.text(4).value_or(""));
                                  sums.gross += gross;
                                  // gross adds the items unrounded, while total is rounded to two
                                  // places after each item is added, so total follows the shown
                                  // amounts.
                                  sums.total = (sums.total + gross).round(2);
                              } catch (const vrt::DecimalError&) {
                                  bad = true;
                                  return false;
                              }
                              return true;
                          },
                          error);
    // A failed read keeps query's own error text; the bad flag is checked only after a read that
    // succeeded.
    if (!ok)
        return std::nullopt;
    if (bad) {
        if (error)
            *error = QStringLiteral("Zbroj stavki je prevelik.");
        return std::nullopt;
    }
    return sums;
}

namespace {
// The amount of the document from its items, inside the caller's transaction.
bool storeTotal(long documentId, QString* error)
{
    const auto sums = itemSums(documentId, error);
    if (!sums)
        return false;
    // Stored with its two places, as shown; a cut sum would be a wrong amount.
    const std::string text = sums->total.toString();
    // A total whose text is longer than kDocumentAmountChars is refused with its own message, and
    // nothing is written.
    if (int(text.size()) > kDocumentAmountChars) {
        if (error)
            *error = QStringLiteral("Zbroj stavki je prevelik za iznos dokumenta.");
        return false;
    }
    return execute("UPDATE " + table(Tbl::IDokumenti) + " SET IZNOS_DECIMAL = ? WHERE ID = ?",
                   {text, (long long)documentId}, error);
}
} // namespace

bool writeDocumentTotal(long documentId, QString* error)
{
    vrt::odbc::Connection* c = connection(error);
    if (!c)
        return false;
    beforeWrite();
    // Every return before commit below leaves the transaction uncommitted, so the total is written
    // only together with the read that produced it.
    vrt::odbc::Transaction tx(*c);
    // Writing first takes the database's write lock, so the sum is read with no writer between.
    if (!execute("UPDATE " + table(Tbl::IDokumenti) + " SET IZNOS_DECIMAL = IZNOS_DECIMAL WHERE ID = ?",
                 {(long long)documentId}, error))
        return false;
    if (!storeTotal(documentId, error))
        return false;
    // The document's form, open over its items, saves over this total as its own; what else
    // it read stays its own, so another program's change meanwhile is still found.
    Access(Tbl::IDokumenti).HoldStoredColumn(documentId, "IZNOS_DECIMAL");
    return tx.commit();
}

long proposedNumber(long categoryId, long documentId)
{
    // The next running number in a category, not counting the document itself. For example, others
    // holding 1, 2 and 5 give 6; an empty category gives 1. If the document itself holds 5 and the
    // others 1 and 2, the answer is 3.
    return long(firstNumber("SELECT COALESCE(MAX(RBR), 0) + 1 FROM " + table(Tbl::IDokumenti) +
                                " WHERE KATEGORIJAID = ? AND ID <> ?",
                            {(long long)categoryId, (long long)documentId}));
}

QString joinGiven(const QStringList& parts, const QString& separator)
{
    // For example " A ", "" and "B" joined with ", " give "A, B": blank parts are dropped and the
    // rest trimmed.
    QStringList given;
    for (const QString& p : parts)
        if (!p.trimmed().isEmpty())
            given << p.trimmed();
    return given.join(separator);
}

QString contactCompany(long contactId)
{
    // partnerNameSql is given the alias c used in this statement; a missing contact gives an empty
    // text.
    return firstText("SELECT " + partnerNameSql("c") + " FROM " + table(Tbl::CON_Contacts) + " c WHERE c.ID = ?",
                     {(long long)contactId});
}

QString categoryName(Tbl categories, long categoryId)
{
    return firstText("SELECT NAZIV FROM " + table(categories) + " WHERE ID = ?", {(long long)categoryId});
}

QString productName(long productId)
{
    return firstText("SELECT NAZIV FROM " + table(Tbl::ProizvodUsluga) + " WHERE ID = ?", {(long long)productId});
}

bool rowExists(Tbl t, long id)
{
    // Id 0 answers false without a query.
    return id != 0 && firstNumber("SELECT EXISTS(SELECT 1 FROM " + table(t) + " WHERE ID = ?)", {(long long)id}) != 0;
}

std::optional<Terms> latestOtherTerms(long documentId)
{
    std::optional<Terms> out;
    // Takes the outgoing document with the highest ID other than this one; with no other document
    // the answer is empty. A NULL payment term reads as 0.
    query("SELECT ROKPLACANJA, NACINPLACANJA, NACINOTPREME, NAPOMENA FROM " + table(Tbl::IDokumenti) +
              " WHERE ID <> ? ORDER BY ID DESC LIMIT 1",
          {(long long)documentId}, [&](Statement& s) {
              Terms t;
              t.paymentTerm = int32_t(s.integer(1).value_or(0));
              t.paymentMethod = s.text(2).value_or("");
              t.shipping = s.text(3).value_or("");
              t.note = s.text(4).value_or("");
              out = t;
              return false;
          });
    return out;
}

bool saveOutgoingDocument(long storedCategory, const QString& proposedMark, QString* error)
{
    IDokumenti_Rec& doc = ID();
    vrt::FileManager& file = Access(Tbl::IDokumenti);
    vrt::odbc::Connection* c = connection(error);
    if (!c)
        return false;
    // Both flags are taken from the buffer before the write. renumber holds for a new document
    // (RBR 0) or one whose category differs from the stored one. autoMark holds when the mark is
    // empty or still the proposed one.
    const bool renumber = doc.RBR == 0 || doc.KATEGORIJAID != storedCategory;
    const bool autoMark = doc.BROJDOKUMENTA.empty() || QString::fromStdString(doc.BROJDOKUMENTA) == proposedMark;
    beforeWrite();
    vrt::odbc::Transaction tx(*c);
    if (file.TryUpdate() != 0) {
        if (error)
            *error = file.ErrorText();
        return false;
    }
    const long long id = doc.ID;
    if (renumber) {
        // Drawn inside the write: two windows saving at once cannot draw one number.
        const std::string next = "(SELECT COALESCE(MAX(RBR), 0) + 1 FROM " + table(Tbl::IDokumenti) +
                                 " WHERE KATEGORIJAID = ? AND ID <> ?)";
        const std::string name = categoryName(Tbl::IDKategorija, doc.KATEGORIJAID).toStdString();
        const long long cat = doc.KATEGORIJAID;
        // The generated mark is the category name, a dash and the new number, cut to 49
        // characters: for example category "R" and number 7 give "R-7". Both subqueries leave this
        // row out, so the number and the mark get the same value. The parameters follow the
        // placeholders: cat and id, name, cat and id, id.
        const bool ok = autoMark
            ? execute("UPDATE " + table(Tbl::IDokumenti) + " SET RBR = " + next + ", BROJDOKUMENTA = SUBSTR(? || '-' || " +
                          next + ", 1, 49) WHERE ID = ?",
                      {cat, id, name, cat, id, id}, error)
            : execute("UPDATE " + table(Tbl::IDokumenti) + " SET RBR = " + next + " WHERE ID = ?", {cat, id, id}, error);
        if (!ok)
            return false;
    }
    // The items always follow the document's category, whether or not it changed.
    if (!execute("UPDATE " + table(Tbl::IDStavke) + " SET KATEGORIJAID = ? WHERE DOKUMENTID = ?",
                 {(long long)doc.KATEGORIJAID, id}, error))
        return false;
    if (!storeTotal(id, error))
        return false;
    // Its number and total are this program's own writes, not another's change.
    file.HoldStored(id);
    if (!tx.commit()) {
        if (error)
            *error = QString::fromStdString(c->error().text);
        return false;
    }
    // Reads back the drawn number, the mark and the total into the buffer so the form shows what
    // was stored; the read's own result is not checked.
    query("SELECT RBR, BROJDOKUMENTA, IZNOS_DECIMAL FROM " + table(Tbl::IDokumenti) + " WHERE ID = ?", {id},
          [&](Statement& s) {
              doc.RBR = int32_t(s.integer(1).value_or(0));
              doc.BROJDOKUMENTA = s.text(2).value_or("");
              doc.IZNOS_DECIMAL = s.text(3).value_or("");
              return false;
          });
    return true;
}

bool saveIncomingDocument(long storedCategory, QString* error)
{
    UDokumenti_Rec& doc = UD();
    vrt::FileManager& file = Access(Tbl::UDokumenti);
    vrt::odbc::Connection* c = connection(error);
    if (!c)
        return false;
    beforeWrite();
    vrt::odbc::Transaction tx(*c);
    if (file.TryUpdate() != 0) {
        if (error)
            *error = file.ErrorText();
        return false;
    }
    // The running number belongs to the category: a document moved to another one gets the
    // next number there, drawn inside the write.
    if (doc.KATEGORIJAID != storedCategory || doc.RBR == 0) {
        const long long id = doc.ID, cat = doc.KATEGORIJAID;
        if (!execute("UPDATE " + table(Tbl::UDokumenti) + " SET RBR = (SELECT COALESCE(MAX(RBR), 0) + 1 FROM " +
                         table(Tbl::UDokumenti) + " WHERE KATEGORIJAID = ? AND ID <> ?) WHERE ID = ?",
                     {cat, id, id}, error))
            return false;
    }
    file.HoldStored(doc.ID); // its running number is this program's own write
    if (!tx.commit()) {
        if (error)
            *error = QString::fromStdString(c->error().text);
        return false;
    }
    // Only RBR is read back, as the only value drawn by the database here.
    query("SELECT RBR FROM " + table(Tbl::UDokumenti) + " WHERE ID = ?", {(long long)doc.ID}, [&](Statement& s) {
        doc.RBR = int32_t(s.integer(1).value_or(0));
        return false;
    });
    return true;
}

const std::vector<QString>& paymentMethods()
{
    // The order gives the numbers: "1" is the first name and "8" the last.
    static const std::vector<QString> names{
        QStringLiteral("Virman"),           QStringLiteral("Gotovina"),        QStringLiteral("Ček građana"),
        QStringLiteral("Kreditna kartica"), QStringLiteral("Devizna doznaka"), QStringLiteral("Kompenzacija"),
        QStringLiteral("Kreditna rata"),    QStringLiteral("Ostalo")};
    return names;
}

QString paymentMethodName(const std::string& number)
{
    // For example "3" gives the third name, while "0", "9", "12" and an empty text give an empty
    // name.
    if (number.size() == 1 && number[0] >= '1' && number[0] <= '8')
        return paymentMethods()[size_t(number[0] - '1')];
    return {};
}

// ---- RecordTarget ---------------------------------------------------------------------------

bool RecordTarget::primed() const { return Access(m_table).HasReservedRow(); }

QString RecordTarget::fileName() const { return QString::fromStdString(Access(m_table).FILENAMEVALUE); }

vrt::FileManager* RecordTarget::rowFile() const { return &Access(m_table); }

// On failure the file's error text stays in m_error for the form to show.
bool RecordTarget::prime()
{
    vrt::FileManager& f = Access(m_table);
    if (f.PrimeRecord() != 0) {
        m_error = f.ErrorText();
        return false;
    }
    return true;
}

bool RecordTarget::save()
{
    // The error text and code are reset first, so a save that fails shows only this attempt's
    // outcome.
    m_error.clear();
    written(vrt::NoError);
    return m_new.save(
        [this] {
            if (write(m_error))
                return true;
            // What the row's own write answered: a row gone or changed meanwhile is told apart.
            if (!gone() && !changed())
                written(Access(m_table).ErrorCode());
            return false;
        },
        &m_error);
}

bool RecordTarget::write(QString& error)
{
    vrt::FileManager& f = Access(m_table);
    // An item is kept only under a stored document: another program may have deleted it
    // while the item was being filled in. Then the item is as gone as its document.
    if (m_table == Tbl::IDStavke &&
        !firstNumber("SELECT EXISTS(SELECT 1 FROM " + table(Tbl::IDokumenti) + " WHERE ID = ?)",
                     {(long long)IDS().DOKUMENTID})) {
        written(vrt::RecordNotAvailable);
        return false;
    }
    if (f.TryUpdate() != 0) {
        // A duplicate key gets its own message; any other failure uses the file's error text.
        error = f.ErrorCode() == vrt::DupKeyError ? QStringLiteral("Zapis s tim nazivom već postoji.") : f.ErrorText();
        return false;
    }
    return true;
}

bool RecordTarget::remove()
{
    written(vrt::NoError);
    // m_mayRemove is optional; when it is set and answers false, nothing is deleted.
    if (m_mayRemove && !m_mayRemove()) {
        m_error = QStringLiteral("Brisanje nije dopušteno.");
        return false;
    }
    // Through the relation manager, so what hangs from the row goes with it in one
    // transaction; a failure it told itself when the file has an error manager.
    if (!written(Relate(m_table).Delete(false), Access(m_table).Errors() != nullptr)) {
        m_error = Access(m_table).ErrorText();
        return false;
    }
    return true;
}

bool RecordTarget::cancelAutoInc()
{
    vrt::FileManager& f = Access(m_table);
    // The reserved auto-increment row is given back through the relation manager; only when that
    // succeeds is m_new told the new record was cancelled.
    if (f.CancelAutoInc(&Relate(m_table)) != 0) {
        m_error = f.ErrorText();
        return false;
    }
    m_new.cancelled();
    return true;
}

// ---- TableListSource ------------------------------------------------------------------------

TableListSource::TableListSource(Tbl t, std::vector<ListColumn> columns, std::string order, std::function<void()> primeFields)
    : m_table(t), m_columns(std::move(columns)), m_order(std::move(order)), m_primeFields(std::move(primeFields)),
      m_ownOrder(m_order)
{
}

QStringList TableListSource::sortFields() const
{
    QStringList out;
    // The column expressions themselves serve as the sort field names that sortBy matches.
    for (const ListColumn& c : m_columns)
        out << QString::fromStdString(c.expr);
    return out;
}

void TableListSource::sortBy(const QString& order)
{
    std::string sql;
    for (const VelmoraDll::OrderTerm& t : VelmoraDll::parseOrderText(order)) {
        const auto c = std::find_if(m_columns.begin(), m_columns.end(), [&](const ListColumn& col) {
            return t.field.compare(QString::fromStdString(col.expr), Qt::CaseInsensitive) == 0;
        });
        // A field that matches no column expression, compared without regard to case, is skipped.
        if (c == m_columns.end())
            continue;
        // Amounts are decimal text: they order by value; other texts by the alphabet (a number
        // column is compared as a number all the same).
        const std::string expr = c->amount ? "CAST(" + c->expr + " AS REAL)" : c->expr + vrt::dialect::alphabetical();
        sql += expr + (t.descending ? " DESC, " : " ASC, ");
    }
    // The list's own order is always appended, so it breaks ties between the chosen terms. An
    // order text that matches nothing gives back the own order alone.
    m_order = sql + m_ownOrder;
}

QStringList TableListSource::headers() const
{
    QStringList out;
    for (const auto& c : m_columns)
        out << c.header;
    return out;
}

std::vector<vrt::BrowseRow> TableListSource::fetchRows(const vrt::BrowseQuery& q)
{
    std::string cols;
    for (const auto& c : m_columns)
        cols += ", " + c.expr;
    // With a from clause the table is expected under the alias t, so its ID is named t.ID.
    const std::string idExpr = from.empty() ? "ID" : "t.ID";
    std::string sql = "SELECT " + idExpr + cols + " FROM " + (from.empty() ? table(m_table) : from);
    std::vector<Param> params;
    if (!rangeCondition.empty()) {
        sql += " WHERE " + rangeCondition;
        // The range condition takes one placeholder, bound to the query's range value as an
        // integer.
        params.emplace_back(std::in_place_type<long long>, q.rangeValue.toLongLong());
    }
    sql += " ORDER BY " + m_order;
    std::vector<vrt::BrowseRow> rows;
    const auto read = [&](const std::string& statement) {
        rows.clear();
        m_error.clear();
        return query(statement, params, [&](Statement& s) {
            vrt::BrowseRow r;
            r.id = QVariant::fromValue<qlonglong>(s.integer(1).value_or(0));
            for (size_t i = 0; i < m_columns.size(); ++i) {
                // Column 1 is the ID, so the list's columns start at column 2.
                const std::string v = s.text(int(i) + 2).value_or("");
                // Price columns go through formatPrice and amount columns through formatAmount; a
                // column marked as both is shown as a price.
                r.cells << (m_columns[i].price ? formatPrice(v) : m_columns[i].amount ? formatAmount(v) : QString::fromStdString(v));
            }
            rows.push_back(std::move(r));
            return true;
        }, &m_error);
    };
    // A damaged page fails the whole read: the list is read again over the rows that read.
    if (!read(sql) && from.empty() && vrt::odbc::isDamageText(m_error.toStdString()))
        if (vrt::odbc::Connection* c = connection(nullptr))
            if (const std::string around = VelmoraDll::readableRows(*c, Access(m_table).SqlName()); !around.empty()) {
                const std::string whole = " FROM " + table(m_table);
                read(sql.replace(sql.find(whole), whole.size(), " FROM " + around));
            }
    return rows;
}

bool TableListSource::load(const QVariant& id)
{
    // The id is written into the key field of the buffer first, because the fetch by the first key
    // reads the row from there.
    primaryOf(m_table) = int32_t(id.toLongLong());
    vrt::FileManager& f = Access(m_table);
    // The code is kept in m_errorCode alongside the text, so callers can tell the kind of failure.
    m_errorCode = f.TryFetch(0);
    if (m_errorCode != 0) {
        m_error = f.ErrorText();
        return false;
    }
    return true;
}

std::optional<QVariant> TableListSource::primeRecord()
{
    vrt::FileManager& f = Access(m_table);
    f.clearBuffer();
    // The field defaults are set after the buffer is cleared and before the record is primed, so
    // priming works on them.
    if (m_primeFields)
        m_primeFields();
    if (f.PrimeRecord(true) != 0) {
        m_error = f.ErrorText();
        return std::nullopt;
    }
    // The new row's id is read back from its key field.
    return QVariant::fromValue<qlonglong>(primaryOf(m_table));
}

bool TableListSource::deleteRecord(const QVariant& id)
{
    // Loading first puts the row in the buffer, because the relation manager deletes whatever the
    // buffer holds, together with what hangs from it.
    if (!load(id))
        return false;
    if (Relate(m_table).Delete(false) != 0) {
        m_error = Access(m_table).ErrorText();
        m_errorCode = Access(m_table).ErrorCode();
        return false;
    }
    return true;
}

void storeItemAmounts(IDStavke_Rec& item, const ItemAmounts& a)
{
    // Only copies the computed amounts into the item's decimal fields; nothing is written to the
    // table here.
    item.KOLICINA_DECIMAL = a.quantity;
    item.CIJENA_DECIMAL = a.price;
    item.RABAT_JED_DECIMAL = a.discountAmount;
    item.RABAT_POST_DECIMAL = a.discountPercent;
    item.POREZ_STOPA_DECIMAL = a.taxRate;
    item.POREZ_IZNOS_DECIMAL = a.taxAmount;
    item.IZNOS_DECIMAL = a.net;
    item.IZNOS_SPDVOM_DECIMAL = a.gross;
}

} // namespace business
