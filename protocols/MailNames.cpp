/*
 * Builds the names under which fetched mail is kept: stored message ids that join an account
 * number and a server id, body file names escaped byte by byte, attachment names and paths, and
 * column texts made of whole entries. The id helpers are each other's inverse for digit-only
 * account numbers.
 */
#include "protocols/MailNames.h"
#include "protocols/MimeMessage.h"

#include "runtime/Paths.h"
#include "runtime/Text.h"

#include <QCryptographicHash>
#include <QFileInfo>

namespace controls {

// Account 3 and id "abc" give "3_abc"; uidlOfStoredId turns that back into "abc".
QString storedMessageId(int accountId, const QString& uidl)
{
    return QString::number(accountId) + QLatin1Char('_') + uidl;
}

// The prefix is taken off only when the text before the first underscore is non-empty and all
// digits, so "3_a_b" gives "a_b", while "_x" and "a_b" come back unchanged.
QString uidlOfStoredId(const QString& messageId)
{
    const qsizetype cut = messageId.indexOf(QLatin1Char('_'));
    if (cut <= 0)
        return messageId;
    for (qsizetype i = 0; i < cut; ++i)
        if (!messageId.at(i).isDigit())
            return messageId;
    return messageId.mid(cut + 1);
}

QString bodyFileName(const QString& messageId)
{
    const QByteArray utf8 = messageId.toUtf8();
    QString out;
    out.reserve(utf8.size() + 5);
    // Each UTF-8 byte outside letters, digits, '-', '_' and a '.' past the first place becomes %XX
    // in upper-case hex: "a b" gives "a%20b" and ".x" gives "%2Ex".
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8.at(i));
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
                           || c == '-' || c == '_' || (c == '.' && i > 0);
        if (plain)
            out.append(QLatin1Char(char(c)));
        else
            out.append(QStringLiteral("%%1").arg(int(c), 2, 16, QLatin1Char('0')).toUpper());
    }
    // NAME_MAX is 255 bytes; hashed names carry a prefix no encoded name can have.
    if (out.isEmpty() || out.size() > 200)
        out = QStringLiteral("~")
              + QString::fromLatin1(QCryptographicHash::hash(utf8, QCryptographicHash::Sha1).toHex());
    return out + QStringLiteral(".html");
}

QString bodyFilePath(const QString& dataFolder, const QString& messageId)
{
    return vrt::joinPath(vrt::joinPath(dataFolder, QStringLiteral("Email")), bodyFileName(messageId));
}

QString storedPartPrefix(qint64 emailId) { return QString::number(emailId) + QLatin1Char('_'); }

QString storedPartName(qint64 emailId, const QString& partName) { return storedPartPrefix(emailId) + partName; }

QString attachmentFile(const QString& filesFolder, qint64 emailId, const QString& storedName)
{
    // A name column holds a base name; anything else names no file of ours.
    if (storedName.isEmpty() || storedName.contains(QLatin1Char('/')) || storedName.contains(QLatin1Char('\\'))
        || storedName == QLatin1String("..") || storedName == QLatin1String("."))
        return {};
    // The emailId-prefixed file is preferred. The bare name is returned only when the prefixed
    // file is missing, the stored name already starts with this email's prefix, and the bare file
    // exists.
    const QString path = vrt::joinPath(filesFolder, storedPartName(emailId, storedName));
    const QString older = vrt::joinPath(filesFolder, storedName);
    if (!QFileInfo::exists(path) && storedName.startsWith(storedPartPrefix(emailId)) && QFileInfo::exists(older))
        return older;
    return path;
}

QString safeAttachmentName(const QString& name, const QString& fallback, int maxChars)
{
    QString base = name;
    base.replace(QLatin1Char('\\'), QLatin1Char('/'));
    base = base.mid(base.lastIndexOf(QLatin1Char('/')) + 1);
    base = vrt::safeFileName(base, QString());
    while (base.startsWith(QLatin1Char('.')))
        base.remove(0, 1);
    if (base.isEmpty())
        return fallback;
    // The extension, cut to 16 characters, is kept after shortening: maxChars 10 and
    // "longname12.pdf" keep 6 characters, giving "longna.pdf".
    if (base.size() > maxChars) {
        const QString ext = QFileInfo(base).suffix().left(16);
        const int keep = maxChars - int(ext.size()) - (ext.isEmpty() ? 0 : 1);
        base = base.left(keep) + (ext.isEmpty() ? QString() : QLatin1Char('.') + ext);
    }
    return base;
}

namespace {
// Counted in code units first: the column counts characters, which are never more.
bool fitsColumn(const QString& s, int maxChars) { return s.size() <= maxChars || vrt::clipLength(s, maxChars) == s.size(); }
} // namespace

QString joinWholeEntries(const QStringList& entries, int maxChars)
{
    QString out;
    bool first = true;
    const auto fits = [maxChars](const QString& s) { return fitsColumn(s, maxChars); };
    // Entries join with ';' and stop at the first one that would overflow: maxChars 5 and "ab",
    // "cd", "ef" give "ab;cd", because "ab;cd;ef" has 8.
    for (const QString& entry : entries) {
        // An entry the column cannot hold on its own is passed over: cut, it would be written to.
        if (!fits(entry))
            continue;
        const QString joined = first ? entry : out + QLatin1Char(';') + entry;
        if (!fits(joined))
            break;
        out = joined;
        first = false;
    }
    return out;
}

RecipientColumns recipientColumns(const std::vector<MailAddress>& recipients, int maxChars)
{
    const auto fits = [maxChars](const QString& s) { return fitsColumn(s, maxChars); };
    QStringList full, addresses, names;
    for (const MailAddress& r : recipients) {
        const QString whole = r.full.isEmpty() ? r.address : r.full;
        // A name too long for the column leaves the address shown alone, and the names their
        // places beside the addresses.
        full << (fits(whole) ? whole : r.address);
        addresses << r.address;
        names << (fits(r.name) ? r.name : QString());
    }
    // Each column is cut on its own, so the three can hold different numbers of recipients.
    return {joinWholeEntries(full, maxChars), joinWholeEntries(addresses, maxChars), joinWholeEntries(names, maxChars)};
}

QString numberedName(const QString& name, int n)
{
    const QFileInfo fi(name);
    return fi.completeBaseName() + QStringLiteral("(%1)").arg(n)
           + (fi.suffix().isEmpty() ? QString() : QLatin1Char('.') + fi.suffix());
}

// Names are compared case-insensitively, so a second "A.txt" after "a.txt" becomes "A(2).txt".
// numberedName splits at the last dot, so "x.tar.gz" becomes "x.tar(2).gz".
QString PartNames::take(const QString& name)
{
    QString out = name;
    for (int n = 2; m_taken.contains(out.toLower()); ++n)
        out = numberedName(name, n);
    m_taken.insert(out.toLower());
    return out;
}

} // namespace controls
