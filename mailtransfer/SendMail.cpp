#include "mailtransfer/SendMail.h"

#include "protocols/MailManager.h"
#include "protocols/MailNames.h"
#include "protocols/OutgoingMessage.h"
#include "data/Dictionary.h"
#include "data/TableManagers.h"
#include "mailtransfer/DatabaseStore.h"
#include "mailtransfer/MailStore.h"
#include "runtime/FileReplace.h"
#include "runtime/Paths.h"
#include "runtime/PrivateFiles.h"
#include "runtime/ProcessFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <tuple>

namespace korbelsteen {

QStringList splitAddressList(const QString& field)
{
    QString text = field;
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    QStringList out;
    const QStringList pieces = text.split(QLatin1Char(';'));
    for (int i = 0; i < pieces.size(); ++i) {
        const bool last = i == pieces.size() - 1;
        if (last && pieces[i].isEmpty())
            break;
        if (!out.contains(pieces[i]))
            out << pieces[i];
    }
    return out;
}

QString extractAddress(const QString& entry)
{
    QString result = entry;
    if (const int open = result.indexOf(QLatin1Char('<')); open >= 0)
        result = result.mid(open + 1);
    if (const int close = result.indexOf(QLatin1Char('>')); close >= 0)
        result = result.left(close);
    if (result.contains(QLatin1Char('<')) || result.contains(QLatin1Char('>')))
        return entry;
    return result;
}

QString sentAddress(const QString& entry)
{
    return (entry.contains(QLatin1Char('<')) ? extractAddress(entry) : entry).trimmed();
}

QString attachmentZipName(int day, int clock)
{
    return QString::number(day) + QString::number(clock) + QStringLiteral("_attachments.zip");
}

std::optional<SmtpAccount> sendingAccount(const std::vector<SmtpAccount>& accounts, int pickedId)
{
    for (const SmtpAccount& a : accounts)
        if (pickedId && a.id == pickedId && !a.host.trimmed().isEmpty())
            return a;
    for (const SmtpAccount& a : accounts)
        if (a.isDefault && !a.host.trimmed().isEmpty())
            return a;
    return std::nullopt;
}

DatabaseSendStore::DatabaseSendStore() : m_mail(std::make_unique<DatabaseStore>()) {}
DatabaseSendStore::~DatabaseSendStore() = default;

std::vector<SmtpAccount> DatabaseSendStore::smtpAccounts()
{
    std::vector<SmtpAccount> out;
    vrt::FileManager& f = Access(Tbl::AAccounts);
    if (f.Set(AACC.IDKey) != 0)
        return out;
    const auto text = [](const std::string& s) { return QString::fromStdString(s); };
    while (f.Next() == 0) {
        const Accounts_Rec& a = AACC();
        out.push_back({a.ID, text(a.EMAIL).trimmed(), text(a.SMTPHOST), text(a.SMTPUSERNAME), text(a.SMTPPASSWORD),
                       text(a.SMTPPORT).trimmed().toInt(), text(a.SMTPSSL).trimmed().toInt(), a.DEFAULT != 0});
    }
    f.EndSequence();
    return out;
}

std::optional<QString> DatabaseSendStore::senderNameFor(const QString& address)
{
    EMA().REPLYTO = address.toStdString();
    if (Access(Tbl::AEMAIL).TryFetch(EMA.ReplyToKey) != 0)
        return std::nullopt;
    const QString sender = QString::fromStdString(EMA().SENDER).trimmed();
    return sender.isEmpty() ? std::nullopt : std::optional<QString>(sender);
}

MailStore& DatabaseSendStore::mail() { return *m_mail; }

namespace {

QString clip(const QString& s, int n) { return s.size() > n ? s.left(n) : s; }

// The copy's lists as typed, the addresses alone and the names alone, as a received mail's
// are stored: a reply to all on the copy goes to the whole addresses the mail went to.
controls::RecipientColumns typedColumns(const QString& field)
{
    std::vector<controls::MailAddress> list;
    for (const QString& typed : splitAddressList(field)) {
        const QString entry = typed.trimmed();
        const QString address = sentAddress(typed);
        if (address.isEmpty())
            continue;
        list.push_back({controls::parseMailbox(entry).name, address, entry});
    }
    return controls::recipientColumns(list, 254);
}

// Copies whole or not at all, the user's alone from the first byte.
bool copyFile(const QString& from, const QString& to, QString* error)
{
    return vrt::replaceWithCopy(from, to, error, 0600) && vrt::makePrivate(to);
}

// A copy of `mail` in the folder with the system name `system` of account `accountId`: its
// row with the recipients as typed, its body file (the saved document) and its attachment
// files, in one transaction. Stored under the day and the clock as digits, moved on while
// another message holds them.
struct CopyResult {
    qint64 id = 0;         // the row; 0 when nothing was stored
    bool noFolder = false; // the account has no such folder
    StoreError error;
};

CopyResult storeCopy(const OutgoingMail& mail, const controls::OutgoingMessage& message, qint64 size, int accountId,
                     const QString& replyTo, const QString& system, const SendDeps& deps, SendSide& side)
{
    CopyResult result;
    MailStore& store = deps.store->mail();
    const std::optional<int> folder = store.folderOf(accountId, system, &result.error);
    if (!folder) {
        result.noFolder = true;
        return result;
    }
    const int day = side.today();
    int clock = side.clockNow();
    QString messageId = QString::number(day) + QString::number(clock);
    while (store.hasMessage(messageId))
        messageId = QString::number(day) + QString::number(++clock);
    EmailRow row;
    row.subject = mail.subject;
    row.inboxId = *folder;
    row.body = clip(message.plainBody, 7999);
    row.sender = mail.from;
    for (auto [field, full, addresses, names] :
         {std::tuple{&mail.to, &row.too, &row.toAddr, &row.toName}, std::tuple{&mail.cc, &row.cc, &row.ccAddr, &row.ccName},
          std::tuple{&mail.bcc, &row.bcc, &row.bccAddr, &row.bccName}}) {
        controls::RecipientColumns c = typedColumns(*field);
        *full = std::move(c.full);
        *addresses = std::move(c.addresses);
        *names = std::move(c.names);
    }
    row.replyTo = replyTo;
    row.datum = day;
    row.vrijeme = side.clockNow();
    row.sizeDecimal = QString::number(size);
    row.charset = mail.charset;
    row.read = 1;
    const QString emailFolder = vrt::joinPath(deps.dataFolder, QStringLiteral("Email"));
    const QString filesFolder = vrt::joinPath(emailFolder, QStringLiteral("Files"));
    vrt::prepareMailStore(emailFolder);
    QStringList written;
    for (int attempt = 0; attempt < 100; ++attempt) {
        row.messageId = messageId;
        const QString bodyPath = controls::bodyFilePath(deps.dataFolder, messageId);
        const auto prepare = [&](EmailRow& email, std::vector<AttachRow>& attachments, StoreError* error) {
            written << bodyPath;
            QString why;
            if (!copyFile(mail.htmlFile, bodyPath, &why)) {
                *error = {StoreError::AttachSave, 0, why};
                return false;
            }
            controls::PartNames names;
            for (qsizetype i = 0; i < message.attachmentPaths().size(); ++i) {
                const QString& file = message.attachmentPaths()[i];
                const QString name = names.take(clip(message.attachmentNames()[i], 254));
                const QString path = vrt::joinPath(filesFolder, controls::storedPartName(email.id, name));
                written << path;
                QString why;
                if (!vrt::isInsideFolder(filesFolder, path) || !copyFile(file, path, &why)) {
                    *error = {StoreError::AttachSave, 0, why};
                    return false;
                }
                attachments.push_back({0, email.id, name, QString::number(QFileInfo(file).size()), QString()});
            }
            return true;
        };
        result.error = {};
        if (store.storeMessage(row, prepare, &result.error)) {
            result.id = row.id;
            return result;
        }
        for (const QString& path : written)
            QFile::remove(path);
        written.clear();
        // Another copy took the id between the look and the insert: the next one is free.
        if (result.error.step != StoreError::EmailInsert || !store.hasMessage(messageId))
            return result;
        messageId = QString::number(day) + QString::number(++clock);
    }
    return result;
}

} // namespace

SendResult sendMail(const OutgoingMail& mail, const SendDeps& deps, SendSide& side)
{
    const auto tr = [&](const QString& s) { return side.translate(s); };
    SendResult result;
    const std::vector<SmtpAccount> accounts = deps.store->smtpAccounts();
    const std::optional<SmtpAccount> account = sendingAccount(accounts, mail.accountId);
    // The picked account is the sender even when another account's server carries the
    // message: its Sent folder keeps the copy, under its address.
    SmtpAccount sender = account.value_or(SmtpAccount{});
    for (const SmtpAccount& a : accounts)
        if (mail.accountId && a.id == mail.accountId)
            sender = a;
    if (!account) {
        result.error = tr(QStringLiteral("Standardni SMTP host nije definiran. Definirajte ga u postavkama Email-a!"));
        return result;
    }
    controls::MailManager& mm = *deps.mail;
    mm.SmtpHost = account->host.trimmed();
    if (!account->user.isEmpty())
        mm.SmtpUserName = account->user;
    if (!account->password.isEmpty())
        mm.SmtpPassword = account->password;
    if (account->port)
        mm.SmtpPort = account->port;
    mm.SmtpSsl = account->ssl;

    controls::HtmlToMime mime;
    std::optional<controls::OutgoingMessage> message = mime.GetEmail(mail.htmlFile);
    if (!message) {
        result.error = tr(QStringLiteral("Email nije poslan !")) + QLatin1Char('\n') + mime.LastErrorText();
        return result;
    }
    message->Charset = mail.charset;
    message->From = mail.from;
    message->subject = mail.subject;
    message->inReplyTo = mail.inReplyTo;
    const auto addAll = [&](const QString& field, void (controls::OutgoingMessage::*add)(const QString&, const QString&)) {
        for (const QString& typed : splitAddressList(field)) {
            const QString address = sentAddress(typed);
            if (address.isEmpty())
                continue;
            // The name earlier mail from the address carried, else the address itself: a name
            // typed with it goes no further than the Sent copy. A stored sender that holds its
            // address as well gives its name alone.
            QString name = deps.store->senderNameFor(address).value_or(QString());
            if (name.contains(QLatin1Char('<')))
                name = controls::parseMailbox(name).name;
            if (name.trimmed().isEmpty())
                name = address;
            (*message.*add)(name.remove(QLatin1Char('"')).trimmed(), address);
        }
    };
    addAll(mail.to, &controls::OutgoingMessage::AddTo);
    addAll(mail.cc, &controls::OutgoingMessage::AddCc);
    addAll(mail.bcc, &controls::OutgoingMessage::AddBCC);
    if (message->envelopeRecipients().isEmpty()) {
        result.error = tr(QStringLiteral("Primatelj nije upisan !"));
        return result;
    }
    for (qsizetype i = 0; i < mail.attachments.size(); ++i)
        if (!message->AddFileAttachment(mail.attachments[i], mail.attachmentNames.value(i))) {
            result.error = QStringLiteral("AddAttach ERROR :") + message->LastErrorText();
            return result;
        }

    if (mail.zipAttachments)
        message->ZipAttachments(attachmentZipName(side.today(), side.clockNow()));

    bool sent = false;
    const auto exchange = [&] {
        sent = mm.SendEmail(*message);
        // A connection the server dropped while idle is worth one more try; a server that
        // said nothing for the whole bound is not asked again, so the bound is the one told,
        // nor one that said no, nor a send given up.
        if (!sent && mm.LastSendStage() == controls::MailManager::SendStage::BeforeData
            && !(mm.abortFlag && mm.abortFlag->load())
            && mm.LastFailure() != controls::MailManager::Failure::Stalled
            && mm.LastFailure() != controls::MailManager::Failure::Refused) {
            mm.CloseSmtpConnection();
            sent = mm.SendEmail(*message);
        }
        mm.CloseSmtpConnection();
    };
    side.transmit(exchange);
    if (!sent) {
        // A server that answered no did not take the message, whenever it said so; only one
        // whose answer after the whole message never came may have taken it.
        if (const QString refusal = mm.LastRefusal(); !refusal.isEmpty()) {
            result.error = tr(QStringLiteral("Email nije poslan !")) + QLatin1Char('\n')
                           + tr(QStringLiteral("Poslužitelj je odbio poruku:")) + QLatin1Char(' ') + refusal;
            return result;
        }
        result.maybeSent = mm.LastSendStage() == controls::MailManager::SendStage::AfterData;
        result.error = tr(result.maybeSent ? QStringLiteral("Poslužitelj je primio cijelu poruku, ali nije potvrdio prijem: "
                                                            "možda je poslana. Provjerite prije ponovnog slanja.")
                                           : QStringLiteral("Email nije poslan !"))
                       + QLatin1Char('\n') + mm.LastErrorText();
        return result;
    }
    result.sent = true;

    // The Sent copy, with the recipients as typed.
    // The copy's size is the message's as it went out.
    const CopyResult copy = storeCopy(mail, *message, mm.uploadSize(), sender.id, sender.email.isEmpty() ? account->email : sender.email,
                                      QStringLiteral("xSent_1"), deps, side);
    if (copy.id) {
        result.sentCopyId = copy.id;
        QFile::remove(mail.htmlFile);
    } else if (copy.noFolder) {
        // The message went out; the account has no Sent folder left to keep its copy in.
        result.error = tr(QStringLiteral("Poruka je poslana, ali njezina kopija nije spremljena: račun više nema mapu Poslano."));
    } else {
        // The message went out; only its copy is missing, and the user is told why in words
        // (a file's in the user's language, the database's as it gave it).
        const QString why = copy.error.step == StoreError::AttachSave ? tr(copy.error.text) : copy.error.text;
        result.error = tr(QStringLiteral("Poruka je poslana, ali njezina kopija nije spremljena u mapu Poslano."))
                       + (why.isEmpty() ? QString() : QLatin1Char('\n') + why);
    }
    return result;
}

std::optional<qint64> storeDraft(const OutgoingMail& mail, const SendDeps& deps, SendSide& side, QString* error)
{
    controls::HtmlToMime mime;
    std::optional<controls::OutgoingMessage> message = mime.GetEmail(mail.htmlFile);
    if (!message) {
        *error = mime.LastErrorText();
        return std::nullopt;
    }
    // A file no longer there leaves the draft without it; the text is what matters.
    for (qsizetype i = 0; i < mail.attachments.size(); ++i)
        message->AddFileAttachment(mail.attachments[i], mail.attachmentNames.value(i));
    // The picked account's folder, else the one a send would use, else a default account's.
    const std::vector<SmtpAccount> accounts = deps.store->smtpAccounts();
    SmtpAccount sender = sendingAccount(accounts, mail.accountId).value_or(SmtpAccount{});
    for (const SmtpAccount& a : accounts)
        if ((mail.accountId && a.id == mail.accountId) || (!sender.id && a.isDefault))
            sender = a;
    // A draft is not built into a message yet: its size is its text's and its files'.
    qint64 size = QFileInfo(mail.htmlFile).size();
    for (const QString& file : message->attachmentPaths())
        size += QFileInfo(file).size();
    const CopyResult copy = storeCopy(mail, *message, size, sender.id, sender.email, QStringLiteral("xDraft_1"), deps, side);
    if (!copy.id) {
        *error = copy.noFolder ? QStringLiteral("Mapa Spremljeno nije pronađena.") : copy.error.text;
        return std::nullopt;
    }
    QFile::remove(mail.htmlFile);
    return copy.id;
}

} // namespace korbelsteen
