#pragma once
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "runtime/FileSession.h"
#include "runtime/LifeToken.h"

namespace vrt {

class ErrorClass;
class FileManager;

// The record an update form edits: a table manager over its record buffer. It carries a life
// token: a refusal it tells itself runs the program's code, which may end it.
class FormTarget : public LifeToken {
public:
    virtual ~FormTarget() = default;
    // A new record was primed (numbered and stored) by the caller and sits in the buffer.
    virtual bool primed() const = 0;
    virtual bool prime() = 0;
    // Writes the buffer back: the primed row of an insert, or the changed row.
    virtual bool save() = 0;
    virtual bool remove() = 0;
    // Takes a primed row away again (its form was cancelled).
    virtual bool cancelAutoInc() = 0;
    // The form opens on a new record primed for it (by its caller or by the form itself) and
    // not yet saved.
    virtual void openedNew() {}
    virtual QString lastError() const { return {}; }
    // The last save found the record no longer stored (another program deleted it).
    virtual bool gone() const { return m_written == RecordNotAvailable || m_written == RecordNotFound; }
    // The last save found the record changed by another program since it was read: nothing
    // was written.
    virtual bool changed() const { return m_written == RecordChangedError; }
    // The last delete was refused by a guard: it would have taken along rows another program
    // added meanwhile. Nothing was deleted, and the refusal was told.
    bool guardRefused() const { return m_written == DeleteGuardedError; }
    // The last write's answer (NoError when it wrote or the target refused by itself).
    int writtenCode() const { return m_written; }
    // The table the record goes to, as its errors name it.
    virtual QString fileName() const { return {}; }
    // The file whose buffer holds the record: while the form is open, its row as read stays
    // the one a save compares with. None: the target compares by itself.
    virtual FileManager* rowFile() const { return nullptr; }

    // The last save's failure was told to the user already (by the file, which alone can
    // name what it refused): the form tells no more.
    bool toldItself() const { return m_told; }

protected:
    // Keeps the result of the save's write (or the delete's) for gone(), changed() and
    // guardRefused(); true when it wrote. `told`: a failure was told to the user already.
    bool written(int rc, bool told = false)
    {
        // No to the data layer's question of what goes along: as the target's own no.
        if (rc == DeleteDeclined)
            return refusedItself();
        m_written = rc;
        m_told = rc != NoError && told;
        return rc == NoError;
    }
    // The target refused by itself and has said why, or the user answered no to its question:
    // nothing was written, the form stays and says no more. False, for save() or remove().
    bool refusedItself()
    {
        m_written = NoError;
        m_told = true;
        return false;
    }

private:
    int m_written = NoError;
    bool m_told = false;
};

using Translate = std::function<QString(const QString&)>;

// The one message for a change that finds its record deleted meanwhile by another program:
// in the user's language through `translate`, naming no table.
void sayRecordGone(const Translate& translate);
// The one message for a change that finds its record changed meanwhile by another program.
void sayRecordChanged(const Translate& translate);

// An entry of the form bound to a field of the record buffer: it is read and written through
// the two functions it is made with.
class FormField {
public:
    using Read = std::function<QString()>;
    using Write = std::function<void(const QString&)>;
    FormField(QString name, QString prompt, Read read, Write write, bool readOnly = false);

    QString name; // the field's label, also the key of its history
    QString prompt;
    bool readOnly = false;

    QString get() const { return m_read(); }
    void set(const QString& value) const { m_write(value); }

private:
    Read m_read;
    Write m_write;
};

// A number field filled by picking a row in a list (request 4), with its name shown beside.
class LookupField {
public:
    // `hasValue`: the number refers to a row; `pick` runs the picker, true when a row was
    // taken over.
    LookupField(QString name, std::function<bool()> hasValue, std::function<bool()> pick);

    QString name; // the field the focus goes to when the pick fails
    bool hasValue() const { return m_hasValue(); }
    bool pick() const { return m_pick(); }

private:
    std::function<bool()> m_hasValue;
    std::function<bool()> m_pick;
};

// The request protocol of an update form, apart from its window: what the title says, what
// OK and Cancel do for each request, lookups, and the field history (Ctrl+H).
class UpdateFormController : public LifeToken {
public:
    // Texts pass `translate` before they are shown (none: as they are).
    UpdateFormController(FormTarget& target, int request, QString procedure = {}, Translate translate = {});

    int request() const { return m_request; }
    int response() const { return m_response; }
    QString procedure() const { return m_procedure; }

    void setErrors(ErrorClass* errors) { m_errors = errors; }
    // Asks "Are you sure..." before a delete; off for the forms whose delete window itself
    // is the confirmation.
    void setAskDelete(bool ask) { m_askDelete = ask; }

    // "Unos novog zapisa", "Izmjena zapisa", "BRISANJE zapisa" (red); a view keeps the design.
    QString title(const QString& designTitle) const;
    bool titleRed() const;
    // "Zapis će biti dodan", "Zapis će biti promijenjen", "Pregled zapisa" (translated).
    QString actionMessage() const;
    bool editable() const;

    void setFields(std::vector<FormField> fields) { m_fields = std::move(fields); }
    const std::vector<FormField>& fields() const { return m_fields; }
    void addLookup(LookupField lookup) { m_lookups.push_back(std::move(lookup)); }

    // Before the window shows: an insert without a primed record primes one, and lookups
    // without a value open their picker. False: the form cannot open (response cancelled).
    bool open();
    // OK: completes the request. False: the form stays open; focusField() names the entry.
    bool ok();
    // Cancel: nothing is stored; a primed row is taken back.
    void cancel();
    QString focusField() const { return m_focus; }

    // The value `field` had in the record this form saved last (per procedure).
    std::optional<QString> history(const QString& field) const;
    bool restoreHistory(const QString& field);

private:
    QString tr(const QString& text) const { return m_translate ? m_translate(text) : text; }
    bool checkLookups();
    // Tells the refusal; false when telling it ended this form.
    bool fail(int message);
    // Another program deleted or changed the row the write was refused for: told, and the form
    // ends; false for any other refusal.
    bool endedByAnother();
    void remember();

    FormTarget& m_target;
    int m_request;
    QString m_procedure;
    Translate m_translate;
    int m_response = 0;
    ErrorClass* m_errors = nullptr;
    bool m_askDelete = false;
    bool m_primed = false;
    std::vector<FormField> m_fields;
    std::vector<LookupField> m_lookups;
    QString m_focus;
    std::shared_ptr<void> m_keptRow; // while the form is open
};

} // namespace vrt
