#pragma once
#include <QString>

#include <functional>

#include "data/Dictionary.h"
#include "runtime/FileBrowse.h"

// New rows a form reserved when it opened (so that children may refer to them) and that were
// neither saved nor taken back yet. The notes live in the database beside the rows, so a
// process that dies with such a form open leaves its rows recorded, and the next start of the
// organiser removes them, as Cancel would have. A row that is not noted is never touched: a
// document that was saved stays however little it holds.
namespace reserved {

// Notes the reserved row `id` of `t`. False (with the driver's text) when it cannot be noted.
bool note(Tbl t, long long id, QString* error = nullptr);
// Forgets the note; inside the caller's transaction when one is open, so a saved row and its
// note go together.
bool forget(Tbl t, long long id, QString* error = nullptr);
bool isNoted(Tbl t, long long id);

// A form's new row, noted from the moment the form opens on it until it is saved or taken back.
class NewRow {
public:
    explicit NewRow(Tbl t) : m_table(t) {}
    // The form opened on the new row in the table's buffer; false when it could not be noted
    // (the form opens all the same).
    bool opened(QString* error = nullptr);
    // Runs `write` and ends the note in one transaction: a saved row is never removed at the
    // next start, and a row whose save failed stays noted.
    bool save(const std::function<bool()>& write, QString* error = nullptr);
    // The row was taken back: its note goes.
    void cancelled();
    long long noted() const { return m_id; }

private:
    Tbl m_table;
    long long m_id = 0;
};

// An update form's record in a table, its new row noted from the moment the form opens on it
// (whoever primed it) until it is saved or taken back.
class NotedTarget : public vrt::FileBrowseSource {
public:
    explicit NotedTarget(Tbl t);
    void openedNew() override { m_new.opened(&m_error); }
    bool save() override;
    bool cancelAutoInc() override;
    QString lastError() const override { return m_error.isEmpty() ? vrt::FileBrowseSource::lastError() : m_error; }

private:
    NewRow m_new;
    QString m_error;
};

// Removes every noted row, with what hangs from it, and the notes, in one transaction. The
// number of rows removed; -1 (nothing removed) when it failed.
int removeUnconfirmed(QString* error = nullptr);

} // namespace reserved
