/*
 * Answers automation paths in the manner of a mail client's object model. Mail items are kept as
 * MIME draft files in a folder, and organiser folders and records are passed to OrganiserItem.
 * read parses each path and dispatches on its members: application and namespace calls answer
 * fixed texts, and CreateItem and GetItemFromID hand out handles such as "Item3" or "Org4". Later
 * paths begin with such a handle to read or write a field, or to call Save, Display, Close or
 * Delete on it. Mail handles and organiser handles draw their numbers from one counter, m_next, so
 * no number names two items. Saving writes a file named by the item's entry id and checks its file
 * stamp first, so a draft someone else changed is not overwritten.
 */
#include "services/OutlookMailObject.h"

#include "protocols/OutgoingMessage.h"
#include "services/OfficeAutomation.h"
#include "services/OutlookOrganiserItems.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>

#include "runtime/FileStamp.h"
#include "runtime/PrivateFiles.h"
#include "runtime/FileReplace.h"

namespace office {

QString& mailDraftFolder()
{
    // An empty folder means the default Email/Drafts under the current directory; each mail object
    // fixes its folder when it is made, so setting this later affects only objects made
    // afterwards.
    static QString folder;
    return folder;
}

std::function<bool(const QString&, const QStringList&)>& mailEditorOpener()
{
    // Display calls the opener with the draft's path and the To addresses; when no opener is set,
    // Display reports that none is set up and leaves the saved draft in place.
    static std::function<bool(const QString&, const QStringList&)> opener;
    return opener;
}

namespace {

// A draft is read whole to be changed; a bound keeps a wrong file from filling memory.
constexpr qint64 DraftLimit = qint64(256) << 20;

struct MailItem {
    // to, cc and bcc hold whole lists as the scripts write them, which save splits with
    // recipients; drafts read back are joined with "; ".
    QString to, cc, bcc, subject, body, html, from;
    // Absolute paths of files added through an Attach handle; they are read only when the item is
    // saved.
    QStringList attachments;
    // What a draft read back from its file carries: its attachments and the pictures its
    // HTML shows, kept as they were for the next save.
    std::vector<controls::MailPart> keptAttachments, keptRelated;
    // entryId stays empty until the first save or until the item is read from a draft; draftPath
    // is set by the same two steps.
    QString entryId, draftPath;
    // The draft file as this object last read or wrote it: a file that differs now was changed
    // by another object or process since.
    vrt::FileStamp draftStamp;
};

// Whether the draft file is still the one `item` was read from or last saved as; when not,
// `why` says what happened to it.
bool draftUnchanged(const MailItem& item, QString* why)
{
    // The reason (changed, deleted) in the user's language, as every save over a file gives it.
    return !item.draftStamp.isSet() || item.draftStamp.unchanged(item.draftPath, why);
}

QString draftFolder()
{
    const QString folder = mailDraftFolder();
    // With no folder set, for example, a current directory of /work gives /work/Email/Drafts.
    return folder.isEmpty() ? QDir::current().filePath(QStringLiteral("Email/Drafts")) : folder;
}

// A recipient as the lists of a message write it; a name holding a separator is quoted.
QString mailboxText(const QString& name, const QString& address)
{
    if (name.isEmpty())
        return address;
    static const QRegularExpression special(QStringLiteral("[,;\"<>\\\\]"));
    QString shown = name;
    if (shown.contains(special))
        shown = QLatin1Char('"') + shown.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\"")) + QLatin1Char('"');
    return shown + QStringLiteral(" <") + address + QLatin1Char('>');
}

// A draft saved earlier, by any object or process, read back from its file in the draft
// folder. Nothing (and `why` empty) when there is no draft of that id.
std::optional<MailItem> savedDraft(const QString& folder, const QString& entryId, QString* why)
{
    // Only the names drafts are given: an id never names a file outside the folder.
    static const QRegularExpression id(QStringLiteral("^draft-[0-9A-Za-z-]{1,100}$"));
    // An id that does not match answers nothing and leaves why untouched, so the caller goes on as
    // for an unknown id.
    if (!id.match(entryId).hasMatch())
        return std::nullopt;
    const QString path = QDir(folder).filePath(entryId + QStringLiteral(".eml"));
    QFile file(path);
    if (!file.exists())
        return std::nullopt;
    // The stamp is taken before the file is read and is then given the bytes read, so a later save
    // compares the file against exactly what this object read.
    vrt::FileStamp stamp = vrt::FileStamp::of(path);
    if (file.size() > DraftLimit || !vrt::openRegularFile(file)) {
        *why = file.size() > DraftLimit ? QStringLiteral("the draft is too large to be read back: ") + path
                                        : QStringLiteral("the draft cannot be read: ") + path;
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    const controls::MimeMessage message = controls::MimeMessage::fromBytes(bytes);
    // Saved again, a draft read only in part would lose the rest.
    if (message.boundMet() != controls::MimeBound::None) {
        *why = QStringLiteral("the draft cannot be read back whole: ") + path;
        return std::nullopt;
    }
    MailItem item;
    item.entryId = entryId;
    item.draftPath = path;
    stamp.setContents(bytes);
    item.draftStamp = stamp;
    // The lists are joined with "; ", which recipients splits again on save.
    auto list = [](int n, const std::function<QString(int)>& name, const std::function<QString(int)>& address) {
        QStringList out;
        for (int i = 0; i < n; ++i)
            out << mailboxText(name(i), address(i));
        return out.join(QStringLiteral("; "));
    };
    item.to = list(message.NumTo(), [&](int i) { return message.GetToName(i); }, [&](int i) { return message.GetToAddr(i); });
    item.cc = list(message.NumCc(), [&](int i) { return message.GetCcName(i); }, [&](int i) { return message.GetCcAddr(i); });
    item.bcc = list(message.NumBCc(), [&](int i) { return message.GetBCcName(i); }, [&](int i) { return message.GetBCcAddr(i); });
    if (!message.FromAddress().isEmpty())
        item.from = mailboxText(message.FromName(), message.FromAddress());
    item.subject = message.subject();
    item.body = message.GetPlainTextBody();
    if (message.HasHtmlBody())
        item.html = message.GetHtmlBody();
    for (int i = 0; i < message.NumAttachments(); ++i)
        item.keptAttachments.push_back({message.GetAttachmentFilename(i), {}, {}, message.attachmentData(i), false});
    item.keptRelated = message.relatedParts();
    return item;
}

// "Ana <ana@x.hr>; b@y.hr" -> (name, address) pairs. A comma or semicolon inside a quoted
// display name ("Horvat, Ana") or inside angle brackets does not end the recipient.
std::vector<std::pair<QString, QString>> recipients(const QString& list)
{
    QStringList parts;
    QString current;
    bool quoted = false;
    bool angled = false;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QChar c = list[i];
        // A backslash inside quotes keeps the next character with it, so an escaped quote does not
        // end the quoted name.
        if (quoted && c == QLatin1Char('\\') && i + 1 < list.size()) {
            current += c;
            current += list[++i];
            continue;
        }
        // A quote inside angle brackets is part of the address and does not start a quoted name.
        if (c == QLatin1Char('"') && !angled)
            quoted = !quoted;
        else if (!quoted && c == QLatin1Char('<'))
            angled = true;
        else if (!quoted && c == QLatin1Char('>'))
            angled = false;
        else if (!quoted && !angled && (c == QLatin1Char(',') || c == QLatin1Char(';'))) {
            parts << current;
            current.clear();
            continue;
        }
        current += c;
    }
    parts << current;

    std::vector<std::pair<QString, QString>> out;
    // The greedy first group takes everything before the last angle-bracket pair; text without a
    // closing bracket at its end is taken whole as an address.
    static const QRegularExpression named(QStringLiteral("^(.*)<([^>]*)>\\s*$"));
    for (const QString& part : parts) {
        const QString p = part.trimmed();
        if (p.isEmpty())
            continue;
        const auto m = named.match(p);
        if (!m.hasMatch()) {
            out.emplace_back(QString(), p);
            continue;
        }
        QString name = m.captured(1).trimmed();
        if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"'))) {
            const QString inner = name.mid(1, name.size() - 2);
            name.clear();
            // Unescaping undoes mailboxText, so "\"A \\\"B\\\"\"" becomes the name A "B".
            for (qsizetype i = 0; i < inner.size(); ++i)
                name += (inner[i] == QLatin1Char('\\') && i + 1 < inner.size()) ? inner[++i] : inner[i];
        }
        out.emplace_back(name, m.captured(2).trimmed());
    }
    return out;
}

class OutlookMailObject : public AutomationObject {
public:
    QString read(const QString& path) override;
    void write(const QString& path, const QVariant& value) override;

private:
    MailItem* itemOf(const QString& handle)
    {
        // "Item3" and "Attach3" both name mail item 3; an unknown number is reported through fail
        // and gives null.
        static const QRegularExpression h(QStringLiteral("^(Item|Attach)(\\d+)$"));
        const auto m = h.match(handle.trimmed());
        auto it = m.hasMatch() ? m_items.find(m.captured(2).toInt()) : m_items.end();
        if (it == m_items.end()) {
            fail(QStringLiteral("no such item: ") + handle.trimmed());
            return nullptr;
        }
        return &it->second;
    }
    bool save(MailItem& item);
    void notAvailable(const QString& what) { fail(QStringLiteral("not available: ") + what); }
    // Paths on the organiser's own records: a default folder or one of its items.
    QString readFolder(const std::vector<PathMember>& m);
    QString readOrganiserItem(const std::vector<PathMember>& m);
    // The record is stored under the current counter before the counter advances, so the handle
    // returned names exactly this record.
    QString handleOf(OrganiserItem item)
    {
        m_organiser.emplace(m_next, std::move(item));
        return QStringLiteral("Org%1").arg(m_next++);
    }
    OrganiserItem* organiserItemOf(const QString& handle)
    {
        // Unlike itemOf, this reports nothing itself; each caller gives its own error.
        static const QRegularExpression h(QStringLiteral("^Org(\\d+)$"));
        const auto m = h.match(handle.trimmed());
        auto it = m.hasMatch() ? m_organiser.find(m.captured(1).toInt()) : m_organiser.end();
        return it == m_organiser.end() ? nullptr : &it->second;
    }

    // Fixed when the object is made: drafts saved earlier are found after the current folder
    // changes.
    const QString m_draftFolder = QDir(draftFolder()).absolutePath();
    std::map<int, MailItem> m_items;
    std::map<int, OrganiserItem> m_organiser;
    // Where each folder's last Find stopped, for FindNext: its filter and position.
    std::map<int, std::pair<QString, long>> m_finds;
    int m_next = 1;
};

QString OutlookMailObject::readFolder(const std::vector<PathMember>& m)
{
    // "Folder" has six letters, so "Folder6" gives folder 6.
    const int folder = m[0].name.mid(6).toInt();
    if (const char* mail = organiserMailFolder(folder)) {
        // A mail folder answers only a two-member Count path; any other path on it is reported as
        // not available.
        if (m.size() != 2 || !is(m, {"Count"}, 1))
            return notAvailable(QStringLiteral("the organiser's mail folders are counted here; their messages are read in the organiser")),
                   QString();
        QString why;
        const long n = organiserMailCount(mail, &why);
        return n < 0 ? (fail(why), QString()) : QString::number(n);
    }
    const auto kind = organiserKindOfFolder(folder);
    if (!kind)
        return notAvailable(QStringLiteral("the organiser keeps no such folder")), QString();
    if (m.size() != 2)
        return notAvailable(QStringLiteral("that part of a folder")), QString();
    QString why;
    std::optional<OrganiserItem> item;
    if (is(m, {"Count"}, 1)) {
        const long n = OrganiserItem::count(*kind, &why);
        // A count is trusted only when why stays empty; the number itself is not checked.
        if (!why.isEmpty())
            return fail(why), QString();
        return QString::number(n);
    }
    if (is(m, {"Item"}, 1))
        item = OrganiserItem::at(*kind, m[1].arg(0).toLong(), &why);
    else if (is(m, {"Find"}, 1) || is(m, {"FindNext"}, 1)) {
        const bool next = is(m, {"FindNext"}, 1);
        const auto last = m_finds.find(folder);
        if (next && last == m_finds.end())
            return fail(QStringLiteral("FindNext without a Find before it")), QString();
        // FindNext reuses the filter and position of the last Find on this folder, while Find
        // starts again from 0 with its own filter.
        const QString filter = next ? last->second.first : m[1].arg(0);
        long found = 0;
        item = OrganiserItem::find(*kind, filter, next ? last->second.second : 0, &found, &why);
        m_finds[folder] = {filter, item ? found : std::numeric_limits<long>::max()};
    } else
        return notAvailable(QStringLiteral("that part of a folder")), QString();
    if (!why.isEmpty())
        return fail(why), QString();
    // No such item is an empty answer, as the client gives it.
    return item ? handleOf(std::move(*item)) : QString();
}

QString OutlookMailObject::readOrganiserItem(const std::vector<PathMember>& m)
{
    OrganiserItem* item = organiserItemOf(m[0].name);
    if (!item)
        return fail(QStringLiteral("no such item: ") + m[0].name), QString();
    // "Org" has three letters, so "Org4" gives 4, the key under which the record is held.
    const int number = m[0].name.mid(3).toInt();
    const QString True = QStringLiteral("True");
    QString why;
    if (m.size() != 2)
        return notAvailable(QStringLiteral("only an organiser record's own fields are kept")), QString();
    const QString member = m[1].name.toLower();
    if (member == QLatin1String("save"))
        return item->save(&why) ? True : (fail(why), QString());
    if (member == QLatin1String("close")) {
        // Only Close(0) saves before closing; any other argument discards changes. Either way the
        // handle is gone afterwards.
        if (m[1].arg(0) == QLatin1String("0") && !item->save(&why))
            return fail(why), QString();
        // After the erase, item points at a removed entry, so nothing more is read through it.
        m_organiser.erase(number);
        return True;
    }
    if (member == QLatin1String("delete")) {
        if (!item->remove(&why))
            return fail(why), QString();
        m_organiser.erase(number);
        return True;
    }
    if (member == QLatin1String("markcomplete"))
        return item->markComplete(&why) ? True : (fail(why), QString());
    if (member == QLatin1String("display"))
        return notAvailable(QStringLiteral("the organiser shows its records in its own windows")), QString();
    if (member == QLatin1String("printout"))
        return notAvailable(QStringLiteral("printing needs a running mail client")), QString();
    if (member == QLatin1String("send") || member == QLatin1String("attachments"))
        return notAvailable(QStringLiteral("only mail messages are sent or carry attachments")), QString();
    // Organiser fields take no arguments; a member with arguments is refused before get is asked.
    if (!m[1].args.isEmpty())
        return notAvailable(QStringLiteral("an organiser record keeps no ") + m[1].name), QString();
    const auto value = item->get(m[1].name, &why);
    if (!value)
        return notAvailable(why), QString();
    return *value;
}

bool OutlookMailObject::save(MailItem& item)
{
    const QString& folder = m_draftFolder;
    controls::OutgoingMessage message;
    // Bcc is written into the headers so that savedDraft can read Bcc recipients back when the
    // draft is reopened.
    message.keepBccInHeaders(true);
    message.From = item.from;
    message.subject = item.subject;
    message.plainBody = item.body;
    message.htmlBody = item.html;
    for (const auto& [name, address] : recipients(item.to))
        message.AddTo(name, address);
    for (const auto& [name, address] : recipients(item.cc))
        message.AddCc(name, address);
    for (const auto& [name, address] : recipients(item.bcc))
        message.AddBCC(name, address);
    // The attachments a draft read back carries go out again from a private scratch copy.
    QTemporaryDir scratch;
    for (size_t i = 0; i < item.keptAttachments.size(); ++i) {
        const controls::MailPart& part = item.keptAttachments[i];
        // Copies are named by index and carry their real file names separately, so two attachments
        // with the same name cannot collide.
        const QString path = scratch.filePath(QString::number(i));
        QFile copy(path);
        // The scratch directory is checked only inside the loop, so a draft with no kept
        // attachments saves even when the directory could not be made.
        if (!scratch.isValid() || !copy.open(QIODevice::WriteOnly) || copy.write(part.data) != part.data.size() || !copy.flush()) {
            fail(QStringLiteral("cannot keep the draft's attachment ") + part.filename + QStringLiteral(": ") + copy.errorString());
            return false;
        }
        copy.close();
        if (!message.AddFileAttachment(path, part.filename)) {
            fail(message.LastErrorText());
            return false;
        }
    }
    for (const controls::MailPart& part : item.keptRelated)
        message.addRelated(part);
    for (const QString& file : item.attachments)
        if (!message.AddFileAttachment(file)) {
            fail(message.LastErrorText());
            return false;
        }
    // The time orders drafts; the random part keeps two drafts of one millisecond, from any
    // object or process, apart.
    if (item.entryId.isEmpty())
        item.entryId = QStringLiteral("draft-%1-%2")
                           .arg(QDateTime::currentMSecsSinceEpoch())
                           .arg(QUuid::createUuid().toString(QUuid::Id128));
    // Saved over a draft another object changed since, this object's copy would undo that change.
    QString why;
    // This check uses the path the draft was read from or last saved to, before draftPath is
    // recomputed below.
    if (!draftUnchanged(item, &why)) {
        fail(vrt::notSavedText(item.draftPath, why));
        return false;
    }
    item.draftPath = QDir(folder).filePath(item.entryId + QStringLiteral(".eml"));
    const std::optional<QByteArray> bytes = message.toBytes();
    if (!bytes) {
        fail(QStringLiteral("cannot write the draft: ") + message.LastErrorText());
        return false;
    }
    // An earlier save of the draft stays until this one is whole, and is replaced only while
    // it is what this object read or wrote, never when marked read-only. A drafts folder that
    // is there keeps its mode (a shared one stays shared); a missing one is made private.
    vrt::ReplaceRules rules;
    if (item.draftStamp.isSet())
        rules.readAs = item.draftStamp;
    rules.makeFolders = true;
    // 0600 sets the mode of a newly created file, so only its owner can read a new draft.
    if (!vrt::replaceFile(item.draftPath, *bytes, std::move(rules), &why, 0600)) {
        fail(vrt::notSavedText(item.draftPath, why));
        return false;
    }
    // The stamp is renewed from the bytes just written, so the next save compares against this
    // save and not the earlier one.
    item.draftStamp = vrt::FileStamp::of(item.draftPath, bytes.operator->());
    return true;
}

QString OutlookMailObject::read(const QString& path)
{
    bool ok = false;
    auto m = parsePath(path, &ok);
    if (!ok || m.empty())
        return fail(QStringLiteral("malformed automation path: ") + path), QString();
    const QString True = QStringLiteral("True");
    // The version is a fixed text; no mail client is asked.
    if (is(m, {"Application", "Version"}))
        return QStringLiteral("16.0");
    if (is(m, {"Application", "Activate"}) || is(m, {"Quit"}))
        return True;
    if (is(m, {"GetNameSpace"}))
        return QStringLiteral("NameSpace");
    // For example, "NameSpace.GetDefaultFolder(6).Items" answers "Folder6", which readFolder later
    // takes apart.
    if (is(m, {"NameSpace", "GetDefaultFolder", "Items"}))
        return QStringLiteral("Folder") + m[1].arg(0);
    if (is(m, {"CreateItem"})) {
        // Only the exact argument "0" makes a mail item, and the new item has no file until it is
        // saved.
        if (m[0].arg(0) == QLatin1String("0")) {
            m_items[m_next] = MailItem{};
            return QStringLiteral("Item%1").arg(m_next++);
        }
        // An argument that parses as 0 without being exactly "0", such as "00", is not taken as an
        // organiser kind.
        if (const auto kind = organiserKindOf(m[0].arg(0).toInt()); kind && m[0].arg(0).toInt() != 0)
            return handleOf(OrganiserItem(*kind));
        return notAvailable(QStringLiteral("posts to public folders need a mail server that keeps them")), QString();
    }
    if (is(m, {"NameSpace", "GetItemFromID"})) {
        const QString id = m[1].arg(0);
        // Items never saved have an empty id and are never matched.
        const auto held = std::find_if(m_items.begin(), m_items.end(),
                                       [&](const auto& i) { return !i.second.entryId.isEmpty() && i.second.entryId == id; });
        QString why;
        if (held != m_items.end()) {
            // A draft another object deleted is gone here too; one it changed is read again.
            if (draftUnchanged(held->second, &why))
                return QStringLiteral("Item%1").arg(held->first);
            // The item's number is kept, so handles a script already holds keep working after the
            // draft is read again.
            const int number = held->first;
            m_items.erase(held);
            why.clear();
            // When reading again fails, the lookup continues below as for an id that is not held,
            // and that step reads the file once more.
            if (auto draft = savedDraft(m_draftFolder, id, &why)) {
                m_items[number] = std::move(*draft);
                return QStringLiteral("Item%1").arg(number);
            }
        }
        if (auto draft = savedDraft(m_draftFolder, id, &why)) {
            m_items[m_next] = std::move(*draft);
            return QStringLiteral("Item%1").arg(m_next++);
        }
        // A draft that exists but cannot be read reports its reason, and the organiser is not
        // asked about the id.
        if (!why.isEmpty())
            return fail(why), QString();
        if (auto item = OrganiserItem::byEntryId(id, &why))
            return handleOf(std::move(*item));
        return fail(why.isEmpty() ? QStringLiteral("no such item: ") + id : why), QString();
    }
    if (!m.empty() && m[0].name.startsWith(QLatin1String("Folder")))
        return readFolder(m);
    if (!m.empty() && m[0].name.startsWith(QLatin1String("Org")))
        return readOrganiserItem(m);
    // "Attach3.Add(path)" checks now that the file is readable and stores its absolute path; the
    // file itself is read only when the item is saved.
    if (m.size() == 2 && m[0].name.startsWith(QLatin1String("Attach")) && is(m, {"Add"}, 1)) {
        MailItem* item = itemOf(m[0].name);
        if (!item)
            return {};
        const QFileInfo file(m[1].arg(0));
        if (!file.isFile() || !file.isReadable())
            return fail(QStringLiteral("not a readable file: ") + m[1].arg(0)), QString();
        item->attachments << file.absoluteFilePath();
        return True;
    }
    if (m.size() < 2 || !m[0].name.startsWith(QLatin1String("Item")))
        return notAvailable(QStringLiteral("that part of the mail client")), QString();
    MailItem* item = itemOf(m[0].name);
    if (!item)
        return {};
    // "Item" has four letters, so "Item3" gives 3.
    const int number = m[0].name.mid(4).toInt();
    const QString member = m[1].name.toLower();
    if (m.size() == 2) {
        if (member == QLatin1String("to"))
            return item->to;
        if (member == QLatin1String("cc"))
            return item->cc;
        if (member == QLatin1String("bcc"))
            return item->bcc;
        if (member == QLatin1String("subject"))
            return item->subject;
        if (member == QLatin1String("body"))
            return item->body;
        if (member == QLatin1String("from"))
            return item->from;
        if (member == QLatin1String("entryid"))
            return item->entryId;
        // The Attach handle shares the item's number, so a later "Attach3.Add" adds to item 3.
        if (member == QLatin1String("attachments"))
            return QStringLiteral("Attach%1").arg(number);
        // On failure, save has already called fail, so only the empty answer is returned here.
        if (member == QLatin1String("save"))
            return save(*item) ? True : QString();
        if (member == QLatin1String("display")) {
            // The draft is saved first, so the editor opens the message as it stands; only the To
            // addresses are passed along.
            if (!save(*item))
                return {};
            QStringList to;
            for (const auto& [name, address] : recipients(item->to))
                to << address;
            if (!mailEditorOpener())
                return notAvailable(QStringLiteral("no mail editor is set up; the message is kept as a draft: ") + item->draftPath), QString();
            if (!mailEditorOpener()(item->draftPath, to))
                return fail(QStringLiteral("the mail editor could not be started; the message is kept as a draft: ") + item->draftPath), QString();
            return True;
        }
        if (member == QLatin1String("close")) {
            // As with organiser records, only Close(0) saves; the draft file stays on disk after
            // the handle is dropped.
            if (m[1].arg(0) == QLatin1String("0") && !save(*item))
                return {};
            m_items.erase(number);
            return True;
        }
        if (member == QLatin1String("delete")) {
            QFile draft(item->draftPath);
            // An item that was never saved, or whose file is already gone, is simply dropped.
            if (!item->draftPath.isEmpty() && draft.exists() && !draft.remove())
                return fail(QStringLiteral("the draft cannot be removed: ") + draft.errorString()), QString();
            m_items.erase(number);
            return True;
        }
        if (member == QLatin1String("send"))
            return notAvailable(QStringLiteral("messages are sent from the mail editor; save or display the message")), QString();
        if (member == QLatin1String("markcomplete"))
            return fail(QStringLiteral("only a task is marked complete; a draft is finished by changing it and saving or displaying it")),
                   QString();
        if (member == QLatin1String("printout"))
            return notAvailable(QStringLiteral("printing needs a running mail client")), QString();
    }
    // Deeper paths on an item and unknown members both end here.
    notAvailable(QStringLiteral("only a message's recipients, subject, body and attachments are kept"));
    return {};
}

void OutlookMailObject::write(const QString& path, const QVariant& value)
{
    bool ok = false;
    auto m = parsePath(path, &ok);
    if (!ok || m.empty())
        return fail(QStringLiteral("malformed automation path: ") + path);
    // Display settings are accepted and ignored, so scripts that set them do not fail.
    if (is(m, {"Visible"}) || is(m, {"DisplayAlerts"}) || is(m, {"ScreenUpdating"}))
        return;
    if (m.size() == 2 && m[0].name.startsWith(QLatin1String("Org"))) {
        OrganiserItem* item = organiserItemOf(m[0].name);
        QString why;
        if (!item)
            return fail(QStringLiteral("no such item: ") + m[0].name);
        if (!m[1].args.isEmpty())
            return notAvailable(QStringLiteral("an organiser record keeps no ") + m[1].name);
        // get is asked first, so an unknown field is reported as not available rather than as a
        // failed set.
        if (!item->get(m[1].name, &why))
            return notAvailable(why);
        if (!item->set(m[1].name, value.toString(), &why))
            return fail(why);
        return;
    }
    if (m.size() != 2 || !m[0].name.startsWith(QLatin1String("Item")))
        return notAvailable(QStringLiteral("only a message's recipients, subject, body and attachments are kept"));
    MailItem* item = itemOf(m[0].name);
    if (!item)
        return;
    // Writes change only the object's copy of the item; nothing reaches the draft file until Save,
    // Display or Close(0).
    const QString member = m[1].name.toLower(), text = value.toString();
    if (member == QLatin1String("to"))
        item->to = text;
    else if (member == QLatin1String("cc"))
        item->cc = text;
    else if (member == QLatin1String("bcc"))
        item->bcc = text;
    else if (member == QLatin1String("subject"))
        item->subject = text;
    else if (member == QLatin1String("body"))
        item->body = text;
    else if (member == QLatin1String("htmlbody"))
        item->html = text;
    else if (member == QLatin1String("from"))
        item->from = text;
    else
        notAvailable(QStringLiteral("only a message's recipients, subject, body and attachments are kept"));
}

} // namespace

// Each call makes a separate object with its own items, handles and counter, and it fixes the
// draft folder at that moment.
AutomationObject* makeOutlookObject() { return new OutlookMailObject; }

} // namespace office
