#pragma once
#include <QString>

#include <map>
#include <optional>

#include "runtime/RowAsRead.h"

// The organiser's own records reached as the mail client's items: contacts (the address
// book), appointments and tasks (the calendar's events), notes and journal entries. An item
// is a set of the client's property names with their texts; it reads and writes the record's
// columns, and a property the organiser has no column for is refused, never dropped.
namespace vrt { class FileManager; }

namespace office {

enum class OrganiserKind { Appointment = 1, Contact = 2, Task = 3, Journal = 4, Note = 5 };

// The kind of a mail-client item type number (1 appointment ... 5 note), or nothing.
std::optional<OrganiserKind> organiserKindOf(int itemType);
// The kind kept in a default folder (9 calendar, 10 contacts, 11 journal, 12 notes, 13
// tasks), or nothing.
std::optional<OrganiserKind> organiserKindOfFolder(int folder);

// The organiser's mail folders that stand for a default folder of the client, by system name:
// 6 the inbox ("xInbox_1"), 5 sent mail ("xSent_1"), and 4 the outbox: the organiser sends a
// message at once and keeps no queue, so what waits to go out is what was saved unsent
// ("xDraft_1"). Nothing for any other folder.
const char* organiserMailFolder(int folder);
// How many messages every account keeps in the folders of that system name; -1 (with `why`)
// when the mail cannot be read.
long organiserMailCount(const char* systemName, QString* why);

class OrganiserItem {
public:
    explicit OrganiserItem(OrganiserKind kind) : m_kind(kind) {}

    OrganiserKind kind() const { return m_kind; }
    // Empty until saved: "contact-12", "event-3", "note-7", "journal-2".
    QString entryId() const;
    // Property names as the client spells them, in any case.
    std::optional<QString> get(const QString& property, QString* why) const;
    bool set(const QString& property, const QString& value, QString* why);

    // Writes the item as a new record, or over the one it was read from.
    bool save(QString* why);
    // Removes the record (a contact's notes and journal go with it).
    bool remove(QString* why);
    // The status of a task set to done.
    bool markComplete(QString* why);

    // The n-th record (1 = the first by number) of a kind; nothing past the end.
    static std::optional<OrganiserItem> at(OrganiserKind kind, long n, QString* why);
    static long count(OrganiserKind kind, QString* why);
    // The first record from position `from` on (0 = the first) that matches a filter of
    // "[Property] = 'value'" conditions joined by "and" (case of letters ignored); its position
    // in `found`.
    static std::optional<OrganiserItem> find(OrganiserKind kind, const QString& filter, long from, long* found,
                                             QString* why);
    static std::optional<OrganiserItem> byEntryId(const QString& entryId, QString* why);

private:
    // The record a reading sequence stands on, which it then ends.
    static OrganiserItem fromBuffer(OrganiserKind kind, vrt::FileManager& f);
    bool load(long row);
    void readRecord();
    bool writeRecord(QString* why);

    OrganiserKind m_kind;
    long m_row = 0;
    std::map<QString, QString> m_values; // lower-case property -> text
    vrt::RowAsRead m_asRead;             // the record as read, which a save writes over
};

} // namespace office
