#include "procedures/mail/MailDelete.h"
#include "procedures/mail/MailPane.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <thread>

#include "protocols/MailManager.h"
#include "protocols/MailNames.h"
#include "data/TableManagers.h"
#include "procedures/common/VelmoraDll.h"
#include "services/Quilvo.h"
#include "procedures/common/MailSettings.h"
#include "procedures/common/Shorthand.h"
#include "runtime/Odbc.h"
#include "runtime/SqlFilter.h"
#include "runtime/Paths.h"
#include "runtime/Process.h"
#include "runtime/Termination.h"
#include "runtime/Threads.h"
#include "runtime/StepFault.h"

namespace organiser {

namespace {

using shorthand::tx;

struct Row {
    long id = 0;
    QString messageId, sender, subject;
};

void keep(ForGood& result, const Row& r, const QString& why)
{
    result.kept.push_back({r.id, r.sender, r.subject, why});
    if (result.why.isEmpty())
        result.why = why;
}

void keepAll(ForGood& result, const std::vector<Row>& rows, const QString& why)
{
    for (const Row& r : rows)
        keep(result, r, why);
}

using shorthand::table;

using shorthand::connection;

// The mails among `ids` still in `folder`: one another program moved elsewhere meanwhile is
// no longer the user's choice and stays where it is.
std::vector<Row> readRows(long folder, const std::vector<long>& ids, QString* why)
{
    std::vector<Row> rows;
    vrt::odbc::Statement s(connection());
    if (!s.prepare("SELECT \"MESSAGEID\", COALESCE(NULLIF(TRIM(\"SENDER\"), ''), \"REPLYTO\"), \"SUBJECT\" FROM "
                   + table(Tbl::EMAIL) + " WHERE \"ID\" = ? AND \"INBOXID\" = ?")) {
        *why = QString::fromStdString(s.error().text);
        return rows;
    }
    for (long id : ids) {
        s.bindInt(1, id);
        s.bindInt(2, folder);
        if (!s.execute()) {
            *why = QString::fromStdString(s.error().text);
            return {};
        }
        if (s.fetch())
            rows.push_back({id, QString::fromStdString(s.text(1).value_or(std::string())),
                            QString::fromStdString(s.text(2).value_or(std::string())),
                            QString::fromStdString(s.text(3).value_or(std::string()))});
        s.closeCursor();
    }
    return rows;
}

// Waits this long before it shows the progress: a server that answers at once shows none.
constexpr int kQuietMs = 300;

// The exchange with the server runs on a thread of its own, so the window keeps painting;
// after a moment a progress window lets the user cancel it. A cancel or a session end sets
// `stop`, which every transfer honours within about a second. False when no thread could be
// started (nothing ran).
bool besideTheWindow(const std::function<void()>& exchange, std::atomic<bool>& stop)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread()) {
        exchange();
        return true;
    }
    std::atomic<bool> done{false};
    std::thread worker = vrt::startPlainThread([&] {
        exchange();
        done = true;
    });
    if (!worker.joinable())
        return false;
    std::unique_ptr<vrt::ProgressSink> progress;
    QElapsedTimer since;
    since.start();
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(25);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (done) {
            loop.quit();
            return;
        }
        if (vrt::terminationRequested())
            stop = true;
        if (stop)
            return;
        if (!progress && since.elapsed() >= kQuietMs) {
            progress = vrt::makeProgressWindow(tx("Progress..."), tx("Cancel"));
            progress->start(QStringLiteral("MailDeleteForGood"));
        }
        if (progress && !progress->progress(-1, 0))
            stop = true;
    });
    tick.start();
    // Until the progress shows, the window paints but takes no clicks or keys.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // A loop ended from outside (the application ending) does not wait out the server either.
    if (!done)
        stop = true;
    worker.join();
    if (progress)
        progress->finish();
    return true;
}

// The received mails among `rows` that the server deleted or no longer holds, and the sent
// copies; the others stay. The server is asked off the window's thread; `stop` set when the
// user cancelled or the session ended.
std::vector<Row> clearedOnServer(long accountId, long folder, const std::vector<Row>& rows, const QString& dataFolder,
                                 ForGood& result, std::atomic<bool>& stop)
{
    const QString prefix = QString::number(accountId) + QLatin1Char('_');
    std::vector<Row> cleared, received;
    for (const Row& r : rows)
        (r.messageId.startsWith(prefix) ? received : cleared).push_back(r);
    if (received.empty())
        return cleared;

    const auto keepReceived = [&](const QString& why) {
        keepAll(result, received, why);
        return cleared;
    };
    vrt::FileManager& accounts = Access(Tbl::AAccounts);
    accounts.clearBuffer();
    AACC().ID = int32_t(accountId);
    if (const int rc = accounts.TryFetch(AACC.IDKey)) // the account gone meanwhile, or not read: told in a sentence
        return keepReceived(VelmoraDll::translator().QVSTR(
            vrt::faultSentence(vrt::faultOf(rc, accounts.ErrorText()), vrt::StepKind::Read)));
    std::unique_ptr<controls::MailManager> mail = controls::MailManager::createByProgId();
    if (!mail)
        return keepReceived(QStringLiteral("W_First RegisterMail IF NOT oPOP_PROP:Object_ !"));
    const Accounts_Rec& a = AACC();
    mail->MailHost = QString::fromStdString(a.POPHOSTNAME).trimmed();
    mail->PopUsername = QString::fromStdString(a.POPUSERNAME).trimmed();
    mail->PopPassword = QString::fromStdString(a.POPPASSWORD);
    mail->MailPort = QString::fromStdString(a.POPPORT).trimmed().toInt();
    mail->PopSsl = QString::fromStdString(a.POPSSL).trimmed().toInt();
    mailpeople::applyTransferLimits(*mail, dataFolder);
    mail->abortFlag = &stop;
    const QString unconfirmed = tx("Poslužitelj nije potvrdio kraj veze, pa brisanje nije provedeno.");

    ForGood onServer;
    std::vector<Row> gone = cleared;
    std::optional<QStringList> listed;
    const auto list = [&] {
        listed = mail->GetUidls();
        if (!listed) {
            const QString why = mail->LastFailureText();
            mail->Pop3EndSession();
            keepAll(onServer, received, why);
        }
    };
    if (!besideTheWindow(list, stop))
        return keepReceived(vrt::notEnoughMemoryText());
    // Looked at again once the server has answered, just before anything is deleted there: a
    // mail moved out of the folder while the server was asked keeps its server copy.
    if (listed && !stop) {
        QString why;
        std::vector<long> ids;
        for (const Row& r : received)
            ids.push_back(r.id);
        const std::vector<Row> still = readRows(folder, ids, &why);
        if (!why.isEmpty()) {
            mail->Pop3EndSession();
            keepAll(onServer, received, why);
            listed.reset();
        } else {
            received = still;
        }
    }
    const auto exchange = [&] {
        if (!listed || stop)
            return;
        const QSet<QString> held(listed->begin(), listed->end());
        std::vector<Row> deleted; // marked on the server: gone only once it has let them go
        for (const Row& r : received) {
            const QString uidl = controls::uidlOfStoredId(r.messageId);
            if (!held.contains(uidl)) {
                gone.push_back(r);
            } else if (mail->DeleteByUidl(uidl)) {
                deleted.push_back(r);
            } else {
                keep(onServer, r, mail->LastFailureText());
            }
        }
        if (deleted.empty()) {
            mail->Pop3EndSession();
            return;
        }
        // A POP3 server deletes only when the session ends well. A refused command also ends the
        // connection (with a QUIT of its own), so an end not confirmed on the same connection is
        // checked against what the server still holds: a mail it still holds, or when it cannot
        // be asked, stays here too, or the next receive would bring it back.
        if (mail->Pop3EndSessionConfirmed()) {
            gone.insert(gone.end(), deleted.begin(), deleted.end());
            return;
        }
        const QString why = unconfirmed + QLatin1Char('\n') + mail->LastFailureText();
        const std::optional<QStringList> after = mail->GetUidls();
        mail->Pop3EndSession();
        const QSet<QString> still = after ? QSet<QString>(after->begin(), after->end()) : QSet<QString>();
        for (const Row& r : deleted) {
            if (after && !still.contains(controls::uidlOfStoredId(r.messageId)))
                gone.push_back(r);
            else
                keep(onServer, r, why);
        }
    };
    if (!besideTheWindow(exchange, stop))
        return keepReceived(vrt::notEnoughMemoryText());
    for (const KeptMail& k : onServer.kept)
        result.kept.push_back(k);
    if (result.why.isEmpty())
        result.why = onServer.why;
    return gone;
}

} // namespace

QString keptMailText(const KeptMail& mail)
{
    return tx("Ovaj email nije obrisan:") + QLatin1Char('\n') + tx("Šalje") + QStringLiteral(": ") + mail.sender + QLatin1Char('\n')
           + tx("Naslov") + QStringLiteral(": ") + mail.subject + QStringLiteral("\n\n") + mail.why;
}

std::vector<long> mailsOfFolder(long folderId)
{
    std::vector<long> ids;
    vrt::odbc::Statement s(connection());
    if (!s.prepare("SELECT \"ID\" FROM " + table(Tbl::EMAIL) + " WHERE \"INBOXID\" = ? ORDER BY \"ID\""))
        return ids;
    s.bindInt(1, folderId);
    if (s.execute())
        while (s.fetch())
            ids.push_back(long(s.integer(1).value_or(0)));
    return ids;
}

ForGood deleteMailsForGood(long accountId, long folderId, const std::vector<long>& ids, const QString& dataFolder,
                           const AfterMails& last)
{
    ForGood result;
    const std::vector<Row> rows = readRows(folderId, ids, &result.why);
    if (!result.why.isEmpty())
        return result;
    std::atomic<bool> stop{false};
    const std::vector<Row> cleared
        = rows.empty() ? rows : clearedOnServer(accountId, folderId, rows, dataFolder, result, stop);
    // A cancel, or the session's end, deletes nothing and tells no mail's reason.
    if (stop) {
        result.kept.clear();
        result.cancelled = true;
        result.why = tx("Prekinuto.");
        return result;
    }
    const bool runLast = last && result.kept.empty();
    if (cleared.empty() && !runLast)
        return result;

    const QString files = vrt::joinPath(dataFolder, QStringLiteral("Email/Files"));
    QStringList doomed;
    vrt::odbc::Connection& c = connection();
    vrt::odbc::Transaction t(c);
    vrt::odbc::Statement names(c), attachments(c), mails(c);
    const auto failed = [&](vrt::odbc::Statement& s) {
        keepAll(result, cleared, QString::fromStdString(s.error().text));
        return result;
    };
    if (!t.started())
        return failed(mails);
    if (!names.prepare("SELECT \"NAZIV\" FROM " + table(Tbl::EMAILATTACH) + " WHERE \"IDEMAIL\" = ?"))
        return failed(names);
    if (!attachments.prepare("DELETE FROM " + table(Tbl::EMAILATTACH) + " WHERE \"IDEMAIL\" = ?"))
        return failed(attachments);
    if (!mails.prepare("DELETE FROM " + table(Tbl::EMAIL) + " WHERE \"ID\" = ? AND \"INBOXID\" = ?"))
        return failed(mails);
    int deleted = 0;
    for (const Row& r : cleared) {
        // Moved out of the folder during the server's answer: the row, its attachments and its
        // files stay with it.
        mails.bindInt(1, r.id);
        mails.bindInt(2, folderId);
        if (!mails.execute())
            return failed(mails);
        if (mails.rowCount() != 1)
            continue;
        ++deleted;
        names.bindInt(1, r.id);
        if (!names.execute())
            return failed(names);
        while (names.fetch()) {
            const QString file = controls::attachmentFile(files, r.id, QString::fromStdString(names.text(1).value_or(std::string())));
            if (!file.isEmpty())
                doomed << file;
        }
        names.closeCursor();
        if (!r.messageId.isEmpty())
            doomed << controls::bodyFilePath(dataFolder, r.messageId);
        doomed << attachmentPagePath(dataFolder, r.id); // its attachment strip, when it was shown
        attachments.bindInt(1, r.id);
        if (!attachments.execute())
            return failed(attachments);
    }
    if (runLast) {
        QString why;
        if (!last(&why)) {
            keepAll(result, cleared, why.isEmpty() ? QStringLiteral("?") : why);
            return result;
        }
    }
    if (!t.commit())
        return failed(mails);
    for (const QString& file : doomed)
        QFile::remove(file);
    result.deleted = deleted;
    return result;
}

} // namespace organiser
