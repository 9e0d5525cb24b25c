#pragma once
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "mailtransfer/MailStore.h"
#include "mailtransfer/ReceiveAccount.h"
#include "runtime/Dialogs.h"
#include "runtime/Odbc.h"

namespace controls { class MailManager; }

namespace korbelsteen {

// While it lives, a modal window left open for `limitTicks` ticks of `tickMs` closes itself as
// nobody pressing would close it (its escape: OK, No; a stop window goes on), and at once when
// the session ends: an unattended receive never waits on a box, whoever opened it.
class UnattendedBoxes : public QObject {
public:
    UnattendedBoxes(int tickMs, int limitTicks);
    // Closes `box` as described above.
    static void answer(QWidget* box);

private:
    void tick();

    QTimer m_timer;
    QPointer<QWidget> m_box;
    int m_ticks = 0;
    const int m_limit;
};

// The receive of every account (the hidden window W_Korbelsteen): loads the accounts,
// receives each in turn on a worker thread, counts timer ticks on this (the GUI) thread to
// ask whether to keep trying a server that has been silent for ten seconds, and ends three
// seconds after the last account. Only a wait on the server counts as silence, never the
// program's own work; a question nobody answers within another ten seconds gives the receive
// up, and one that the server's return or the end of the receive makes moot closes by itself.
// What a server did wrong (silence, a message above a cap) is told once at the end, in a
// notice that closes by itself too, so an unattended receive always ends; any other window
// opened while it runs closes itself as well (`UnattendedBoxes`). Writes [SR] START = 1 when it
// starts and 2 when it ends (a failed write is told once, in a notice of its own when the
// receive ends, and the receive goes on). A session end (SIGTERM, once the program routes it)
// stops the receive as Prekid does.

//
// The worker opens its own store, so every database write happens on that one thread with
// its own connection; this thread only sees texts and counters.
class ReceiveController : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString dataFolder;
        int tickMs = 500;
        std::function<std::unique_ptr<MailStore>()> makeStore;
        // A fresh mail manager; tests set trust and timeouts here.
        std::function<void(controls::MailManager&)> setUpMail;
        // Below this much room on the data folder's disk each message is committed on its own.
        qint64 batchRoom = ReceiveContext{}.batchRoom;
    };

    explicit ReceiveController(Options options, QObject* parent = nullptr);
    ~ReceiveController() override;

    // Runs the whole receive in a local event loop and returns when it has ended.
    void exec();

    // A notice of the receive in a message that closes itself after as long as the end notice
    // stays (half a minute at the usual tick of `tickMs`), so a receive nobody watches ends.
    static void showNotice(const QString& text, int tickMs);

    // One line per account: its name, then the progress texts.
    QStringList displayTexts() const { return m_texts; }
    int questionsAsked() const { return m_questions; }
    // The end-of-receive notice, empty when nothing went wrong.
    QString notice() const { return m_notice; }
    int storedMessages() const { return m_stored; }
    // Accounts whose server could not be reached, refused the login or failed before any
    // mail was listed.
    int unreachedAccounts() const { return m_unreached; }

    // What kept the receive from taking every account's mail, read once it has ended.
    struct Outcome {
        bool databaseDamaged = false;
        bool databaseHeld = false; // another program held the database past the wait
        bool diskFull = false;
        bool loginRefused = false;
        // A server could not be reached, did not greet, fell silent or dropped the connection.
        bool serverFailed = false;
        // Messages left on the server for their own sake (above a bound, an id given twice),
        // or not stored for a failed write.
        bool mailLeft = false;
        bool cancelled = false;
    };
    Outcome outcome() const
    {
        Outcome o = m_outcome;
        o.cancelled = o.cancelled || m_cancelled;
        o.serverFailed = o.serverFailed || m_unanswered;
        return o;
    }

    // The ticks a notice of the receive stays open.
    static constexpr int NoticeTicks = 60;

public slots:
    void cancel(); // Prekid

signals:
    void textChanged(int row, const QString& text);
    void closed();

private:
    void start();
    void tick();
    void close();
    void work();
    void writeStart(int value);
    // Runs on the GUI thread and waits there; the worker's stop messages go through here.
    void stopOnGuiThread(const QString& text);
    void appendText(int row, const QString& text);
    // Shows a message whose wait is bounded: its own timer closes it after `limitTicks`, or
    // as soon as `moot` says the answer no longer matters; `how` tells which closed it.
    enum class Closed { ByUser, Moot, Unanswered };
    int boundedMessage(const QString& text, vrt::Icon icon, int buttons, int defaultButton, int limitTicks,
                       std::function<bool()> moot, Closed* how);
    void watchOpenMessage();
    // While the receive runs its statements give up once another program has held the
    // database for the wait, then at once, and the receive stops writing.
    void setBusyPolicy();
    void restoreBusyPolicy();
    void noteProblems(const QString& account, const ReceiveResult& r, const controls::MailManager& mail);
    // Another program held the database past the wait (`account`: the one being received).
    void noteHeld(const QString& account);
    // The stored mails left without their text, each of the first named, the rest counted.
    void noteWithoutText(const QString& account, const ReceiveResult::WithoutText& mails, const QString& text,
                         const QString& more);

    Options m_options;
    QTimer m_timer;
    std::thread m_worker;
    QStringList m_texts;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_finished{false};
    std::atomic<bool> m_abandoned{false};
    std::atomic<bool> m_startWriteFailed{false};
    QString m_startWriteText; // written once, by whoever set m_startWriteFailed
    std::unique_ptr<UnattendedBoxes> m_boxes;
    std::atomic<int> m_state{0}; // 1 while an account is received, 2 when it is done
    std::atomic<int> m_ticks{0};
    std::atomic<int> m_stored{0};
    // Writes refused for the account being received (the worker's own count).
    int m_refusals = 0;
    std::atomic<bool> m_waiting{false}; // the worker waits on a server
    bool m_closeRequested = false;
    bool m_asking = false;
    // The message open now: its window, how long it has been open, and when it closes itself.
    QPointer<QWidget> m_openBox;
    int m_openTicks = 0;
    int m_openLimit = 0;
    std::function<bool()> m_openMoot;
    Closed m_openClosed = Closed::ByUser;
    // What servers did wrong: written by the worker, read once it has been joined.
    struct Problem {
        Problem(QString account, QString text, qint64 number, int count, QString detail, QString words = {}, bool note = false)
            : account(std::move(account)), text(std::move(text)), number(number), count(count), detail(std::move(detail)),
              words(std::move(words)), note(note)
        {
        }
        QString account;
        QString text; // untranslated, with %1 for the number
        qint64 number = 0;
        int count = 0;
        QString detail; // which mail or file, when it adds something
        QString words;  // the mail component's own words, on a line of their own
        bool note = false; // the mail was received all the same (stored in another form)
    };
    std::vector<Problem> m_problems;
    QString m_notice;
    bool m_closed = false;
    int m_questions = 0;
    bool m_questionPrinted = false; // asked once where nobody can see it
    int m_unreached = 0; // written by the worker, read once it has been joined
    Outcome m_outcome;     // the same
    // Set on this thread: the user stopped the receive, or nobody answered the question about a
    // silent server.
    bool m_cancelled = false;
    std::atomic<bool> m_unanswered{false}; // read by the worker as it notes the account's end
    // Set by the busy policy of the receive once a statement gave up on a held database.
    std::atomic<bool> m_databaseHeld{false};
    std::atomic<qint64> m_heldMs{0};
    vrt::odbc::BusyPolicy m_previousPolicy;
    bool m_policySet = false;
    bool m_damageTold = false; // the notice names the damage once, whichever accounts met it
};

} // namespace korbelsteen
