#pragma once
#include "mailtransfer/MailStore.h"
#include "runtime/Odbc.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace korbelsteen {

// The receive's store over the data folder's database, through the calling thread's own
// managers and connection (AACCOUNTS, AEMAIL, AEMAILATTACH, AINBOX). Make it on the thread
// that uses it.
class DatabaseStore : public MailStore {
public:
    DatabaseStore();
    ~DatabaseStore() override;

    std::vector<Account> accounts() override;
    bool hasMessage(const QString& messageId) override;
    bool isJunkAddress(const QString& address) override;
    std::optional<int> folderOf(int accountId, const QString& systemName, StoreError* error) override;
    bool storeMessage(EmailRow& email, const Prepare& prepare, StoreError* error) override;
    bool refillMessage(EmailRow& email, const Prepare& prepare, StoreError* error) override;
    QStringList receivedIds(int accountId) override;
    std::vector<StoredAttachment> receivedAttachments(int accountId) override;
    std::optional<StoredMail> storedMail(const QString& messageId) override;
    bool beginBatch() override;
    bool commitBatch(StoreError* error) override;
    void abandonBatch() override;
    void settle() override;

private:
    bool storeOne(EmailRow& email, const Prepare& prepare, StoreError* error);
    bool refillOne(EmailRow& email, const Prepare& prepare, StoreError* error);
    // Inserts the attachment rows of message `emailId`.
    bool insertAttachments(int emailId, std::vector<AttachRow>& attachments, StoreError* error);

    // Checkpoints the log on a thread and connection of its own while batches go on being
    // committed, so that no commit waits for a checkpoint.
    class Checkpoints {
    public:
        ~Checkpoints() { finish(); }
        void request();
        // Waits for a checkpoint under way; one only asked for is dropped.
        void finish();

    private:
        void run();
        std::thread m_thread;
        std::mutex m_mutex;
        std::condition_variable m_wake;
        bool m_requested = false;
        bool m_finishing = false;
    };

    std::optional<vrt::odbc::Transaction> m_batch;
    int64_t m_batchLast = 0; // the number of the batch's last stored message
    bool m_highWater = false;
    bool m_highWaterKnown = false;
    int m_sinceCheckpoint = 0; // messages committed since the last checkpoint was asked for
    Checkpoints m_checkpoints;
};

} // namespace korbelsteen
