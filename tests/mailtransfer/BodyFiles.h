#pragma once
// What the receive must make of a mail the test put on the server: the body file a whole
// receive writes for it, and the size its row shows.
#include "mailtransfer/ReceiveAccount.h"
#include "protocols/MailNames.h"
#include "protocols/MimeMessage.h"
#include "tests/support/TestSupport.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace bodyfiles {

// The body file of mail `raw` stored as row `rowId` (inline parts are named after the row), as
// a receive that wrote it to its end leaves it. A stored body file equal to it is whole.
inline QByteArray expectedBody(const QByteArray& raw, qint64 rowId)
{
    controls::MimeMessage message = controls::MimeMessage::fromBytes(raw);
    const testsupport::TempFolder folder;
    const QString path = folder.file(QStringLiteral("body.htm"));
    const int unpacked = message.UnpackHtml(folder.path(), path, folder.file(QStringLiteral("Files")),
                                            controls::storedPartPrefix(rowId));
    if (unpacked == 0)
        return korbelsteen::plainBodyHtml(message.GetPlainTextBody(), message.messageIdHeader(), message.FromAddress());
    QFile f(path);
    return unpacked > 0 && f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The size of mail `raw` as the test's Dovecot hands it out: every line ended by CR LF, the
// last one too (testsupport::FakePop3::received says what the small server hands out).
inline qint64 servedSize(const QByteArray& raw)
{
    QByteArray served = raw;
    served.replace("\r\n", "\n").replace('\n', "\r\n");
    if (!served.endsWith("\r\n"))
        served += "\r\n";
    return served.size();
}

// The index, in the order they were put on the server, of the mail stored as `messageId`
// (mailboxes whose unique ids are the message numbers).
inline int serverIndex(const QString& messageId) { return controls::uidlOfStoredId(messageId).toInt() - 1; }

} // namespace bodyfiles
