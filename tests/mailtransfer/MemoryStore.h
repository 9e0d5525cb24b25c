/*
 * Supplies an in-memory MailStore for receive tests. A MemoryDb holds accounts, folders, email and
 * attachment rows and the set of stored message ids. Every MemoryStore made from one shared
 * MemoryDb sees the same rows. Each store method holds the Db's mutex for its whole run, so a
 * store used on the receive's worker thread and the test's own reads do not interleave inside a
 * call. Tests seed and inspect the Db's fields directly.
 */
#pragma once
#include "mailtransfer/MailStore.h"

#include <QSet>
#include <QString>
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

// The receive's store kept in memory, shared by every store object made from one Db (the
// receive makes its own on its worker thread). Writes can be made to fail on demand.
struct MemoryDb {
    struct Folder {
        int id;
        int accountId;
        QString systemName;
    };
    // Every MemoryStore method takes this lock before touching any field below.
    std::mutex mutex;
    std::vector<korbelsteen::Account> accounts;
    std::vector<Folder> folders;
    std::vector<korbelsteen::EmailRow> emails; // rows put here directly are not in messageIds
    // Holds only the first 99 characters of each message id, matching hasMessage, so two ids that
    // agree on those 99 characters count as the same mail.
    QSet<QString> messageIds;
    std::vector<korbelsteen::AttachRow> attachments;
    // Taken by every storeMessage call even when the store then fails, so email ids can have gaps.
    int nextEmailId = 1;
    int nextAttachId = 1;
    // A message with at least one attachment and this exact subject fails in storeMessage with an
    // AttachInsert error, code 90.
    QString failAttachInsertForSubject;

    // An account with its inbox and junk folders (ids 10*id+1 and 10*id+5).
    void addAccount(int id, const QString& name, const QString& host, int port, const QString& user,
                    const QString& password)
    {
        accounts.push_back({id, name, host, user, password, port, 0});
        // Only these two system names exist for the account, so folderOf with any other name for
        // it fails.
        folders.push_back({id * 10 + 1, id, QStringLiteral("xInbox_1")});
        folders.push_back({id * 10 + 5, id, QStringLiteral("xJunk_1")});
    }
    std::vector<korbelsteen::EmailRow> inFolder(int folderId)
    {
        std::vector<korbelsteen::EmailRow> out;
        for (const auto& e : emails)
            if (e.inboxId == folderId)
                out.push_back(e);
        return out;
    }
};

class MemoryStore : public korbelsteen::MailStore {
public:
    explicit MemoryStore(std::shared_ptr<MemoryDb> db) : m_db(std::move(db)) {}

    std::vector<korbelsteen::Account> accounts() override
    {
        std::lock_guard<std::mutex> l(m_db->mutex);
        return m_db->accounts;
    }
    bool hasMessage(const QString& messageId) override
    {
        std::lock_guard<std::mutex> l(m_db->mutex);
        return m_db->messageIds.contains(messageId.left(99));
    }
    bool isJunkAddress(const QString& address) override
    {
        std::lock_guard<std::mutex> l(m_db->mutex);
        // Matches the address against the junkDomain field of stored email rows, as a whole string
        // ignoring case. No separate junk list exists.
        for (const auto& e : m_db->emails)
            if (e.junkDomain.compare(address, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }
    std::optional<int> folderOf(int accountId, const QString& systemName, korbelsteen::StoreError* error) override
    {
        std::lock_guard<std::mutex> l(m_db->mutex);
        // When nothing matches, error is written without a null check and carries code 35, so
        // callers must pass a valid pointer.
        for (const auto& f : m_db->folders)
            if (f.accountId == accountId && f.systemName == systemName)
                return f.id;
        *error = {korbelsteen::StoreError::EmailInsert, 35, QStringLiteral("Record Not Found")};
        return std::nullopt;
    }
    bool storeMessage(korbelsteen::EmailRow& email, const Prepare& prepare, korbelsteen::StoreError* error) override
    {
        std::lock_guard<std::mutex> l(m_db->mutex);
        // The id is assigned before prepare runs so prepare can use it. The id is used up even if
        // prepare or the attachment check fails.
        email.id = m_db->nextEmailId++;
        std::vector<korbelsteen::AttachRow> attachments;
        if (!prepare(email, attachments, error))
            return false;
        // This check comes before any push, so a simulated failure leaves neither the email nor
        // its attachments stored.
        if (!attachments.empty() && email.subject == m_db->failAttachInsertForSubject) {
            *error = {korbelsteen::StoreError::AttachInsert, 90, QStringLiteral("disk I/O error")};
            return false;
        }
        for (auto& a : attachments) {
            a.id = m_db->nextAttachId++;
            m_db->attachments.push_back(a);
        }
        m_db->emails.push_back(email);
        m_db->messageIds.insert(email.messageId.left(99));
        return true;
    }

    bool refillMessage(korbelsteen::EmailRow& email, const Prepare& prepare, korbelsteen::StoreError* error) override
    {
        std::lock_guard<std::mutex> l(m_db->mutex);
        // Matches on the full message id, not the 99-character form used by hasMessage.
        const auto row = std::find_if(m_db->emails.begin(), m_db->emails.end(),
                                      [&email](const korbelsteen::EmailRow& e) { return e.messageId == email.messageId; });
        if (row == m_db->emails.end()) {
            // Only gone is set. The other fields of error are left as the caller passed them.
            error->gone = true;
            return false;
        }
        email.id = row->id;
        std::vector<korbelsteen::AttachRow> attachments;
        if (!prepare(email, attachments, error))
            return false;
        // Of the stored row, only sizeDecimal is updated. Its other fields keep their first
        // values.
        row->sizeDecimal = email.sizeDecimal;
        // An attachment is added only when no stored one has the same idEmail and naziv. Each
        // accepted attachment is pushed before the next is checked, so a repeated refill, or
        // duplicates within one batch, add it once.
        for (auto& a : attachments)
            if (std::none_of(m_db->attachments.begin(), m_db->attachments.end(), [&a](const korbelsteen::AttachRow& had) {
                    return had.idEmail == a.idEmail && had.naziv == a.naziv;
                })) {
                a.id = m_db->nextAttachId++;
                m_db->attachments.push_back(a);
            }
        return true;
    }
    QStringList receivedIds(int accountId) override
    {
        std::lock_guard<std::mutex> l(m_db->mutex);
        QStringList ids;
        // The underscore keeps accounts apart. Account 1 looks for "1_", so "12_x" belongs only to
        // account 12.
        const QString prefix = QString::number(accountId) + QLatin1Char('_');
        for (const auto& e : m_db->emails)
            if (e.messageId.startsWith(prefix))
                ids << e.messageId;
        return ids;
    }
    std::optional<korbelsteen::StoredMail> storedMail(const QString& messageId) override
    {
        std::lock_guard<std::mutex> l(m_db->mutex);
        for (const auto& e : m_db->emails)
            if (e.messageId == messageId)
                return korbelsteen::StoredMail{messageId, e.subject, e.sender};
        return std::nullopt;
    }

private:
    std::shared_ptr<MemoryDb> m_db;
};
