/*
 * Classifies link texts, builds their web, mail and Skype forms, and finds and starts the program
 * that opens a link. The string helpers are independent and keep no state. findFileHandler asks a
 * HandlerLookup for keys in a fixed order, and the desktop lookup here turns those
 * association-style keys into URL-scheme and MIME-type defaults. The detached opener starts a
 * program that outlives this process. Given a callback, it forks a watcher that sends the
 * program's exit code back through a pipe, and a socket notifier owned by the QCoreApplication
 * instance reads it on the event loop.
 */
#include "procedures/common/Hyperlinks.h"
#include "runtime/DesktopHandlers.h"

#include "runtime/Text.h"

#include <QCoreApplication>
#include <QFile>
#include <QMimeDatabase>
#include <QProcess>
#include <QRegularExpression>
#include <QSocketNotifier>

#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace VelmoraDll::links {

namespace {

// The suffix that turns a name into a lookup key; DesktopLookup::read strips it again, so both
// sides depend on this one constant.
const QString kOpenCommand = QStringLiteral("\\shell\\open\\command");

bool isHexDigit(QChar c)
{
    // toUpper makes the letter test case-insensitive: 'b' becomes 'B' and falls within A..F.
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c.toUpper() >= QLatin1Char('A') && c.toUpper() <= QLatin1Char('F'));
}

bool followedByMailField(const QString& text, int pos)
{
    // Only a prefix is tested, right after `pos`: at the '?' of "?Subject=Hi" this returns true.
    const QString rest = text.mid(pos + 1);
    for (const char* f : {"body", "subject", "cc", "bcc"})
        if (rest.startsWith(QLatin1String(f), Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace

Kind kindOf(const QString& text, int skypeFunction, bool notAnEmail)
{
    // Whitespace-only text is None; the order of the tests below decides overlaps.
    if (text.trimmed().isEmpty())
        return Kind::None;
    if (text.startsWith(QLatin1String("www."), Qt::CaseInsensitive) || text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return Kind::Web;
    if (text.contains(QLatin1Char('@')) && !notAnEmail)
        return Kind::Mail;
    // Reached only for text without a web prefix that has no '@' or has notAnEmail set; e.g. "bob"
    // with action 2 is Skype, and with 0 it is File.
    if (skypeFunction >= 1 && skypeFunction <= 5)
        return Kind::Skype;
    return Kind::File;
}

QString GetHREF(const QString& text, int kind)
{
    // A text that already holds an anchor is returned unchanged, whatever `kind` is.
    if (text.contains(QLatin1String("<a href="), Qt::CaseInsensitive))
        return text;
    QString t = text;
    const bool mail = t.contains(QLatin1Char('@'));
    const QString scheme = mail ? QStringLiteral("mailto:") : QStringLiteral("http://");
    const bool quoted = t.startsWith(QLatin1Char('"'));
    if (!t.contains(scheme, Qt::CaseInsensitive)
        && !(!mail && t.contains(QLatin1String("https://"), Qt::CaseInsensitive)))
        t = quoted ? QStringLiteral("\"") + scheme + t.mid(1) : scheme + t;
    switch (kind) {
    case 0:
        return quoted ? QStringLiteral("<a href=") + t + QStringLiteral(">")
                      : QStringLiteral("<a href=\"") + t + QStringLiteral("\">");
    case 1:
        return QStringLiteral("\"") + t + QStringLiteral("\"");
    default:
        return t;
    }
}

QString GetQuoted(const QString& text)
{
    const int first = text.indexOf(QLatin1Char('"'));
    const int second = first < 0 ? -1 : text.indexOf(QLatin1Char('"'), first + 1);
    // Fewer than two quotes gives an empty string; "a\"b\"c" gives "b".
    return second < 0 ? QString() : text.mid(first + 1, second - first - 1);
}

QString MakeEmailURLSafe(const QString& text)
{
    const QString t = vrt::clipTrailing(text);
    const int bodyAt = t.indexOf(QLatin1String("&body="), 0, Qt::CaseInsensitive);
    // Without "&body=", encoding runs from the first character.
    const int start = bodyAt < 0 ? 0 : bodyAt;
    QString out = t.left(start);
    for (int i = start; i < t.size(); ++i) {
        const QChar c = t[i];
        // Control characters and space (codes up to 32), ';', '<' and '>' are encoded; a double
        // quote (34) is not.
        bool encode = c.unicode() <= 32 || c == QLatin1Char(';') || c == QLatin1Char('<') || c == QLatin1Char('>');
        if (c == QLatin1Char('%'))
            encode = !(i + 2 < t.size() && isHexDigit(t[i + 1]) && isHexDigit(t[i + 2]));
        if ((c == QLatin1Char('&') || c == QLatin1Char('?')) && !followedByMailField(t, i))
            encode = true;
        if (encode)
            out += QStringLiteral("%%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    // Surrounding quotes are stripped after encoding, because quotes are never encoded.
    if (out.size() >= 2 && out.startsWith(QLatin1Char('"')) && out.endsWith(QLatin1Char('"')))
        out = out.mid(1, out.size() - 2);
    return out;
}

QString skypeLink(const QString& name, int function)
{
    static const char* const suffix[] = {"?call", "?chat", "?add", "?voicemail", "?userinfo"};
    // Any action outside 1..5 returns the name unchanged; 2 gives "skype:bob?chat".
    if (function < 1 || function > 5)
        return name;
    return QStringLiteral("skype:") + name + QLatin1String(suffix[function - 1]);
}

QString mailCommand(const QString& text, int limit, int handlerLength)
{
    QString command = vrt::clipTrailing(text);
    if (!command.contains(QLatin1String("mailto:"), Qt::CaseInsensitive))
        command.prepend(QStringLiteral("mailto:"));
    // The length is cut only when it is over the limit. With limit 20, handler 8 and a
    // 15-character command, 23 > 20, so the command is cut to 12; a handler at least as long as
    // the limit leaves the command empty.
    if (limit > 0 && limit < command.size() + handlerLength)
        command.truncate(std::max(0, limit - handlerLength));
    return command;
}

ShellError shellError(int code, const QString& command)
{
    const char* text = nullptr;
    switch (code) {
    case 0: text = "The Operating system is out of memory/resources. File:|"; break;
    case 2: text = "The specified file was not found. File:|"; break;
    case 3: text = "The specified path was not found. File:|"; break;
    case 5: text = "The operating system denied access to the specified file. File:|"; break;
    case 8: text = "There was not enough memory to complete the operation. File:|"; break;
    case 11: text = "The .exe file is invalid (non-Win32\u00AE .exe or error in .exe image). File:|"; break;
    case 26: text = "A sharing violation occurred. File:|"; break;
    case 27: text = "The file name association is incomplete or invalid. File:|"; break;
    case 28: text = "The DDE transaction could not be completed because the request timed out. File:|"; break;
    case 29: text = "The DDE transaction failed. File:|"; break;
    case 30: text = "The DDE transaction could not be completed because other DDE transactions were being processed. File:|"; break;
    case 31: text = "There is no application associated with the given file name extension. File:|"; break;
    case 32: text = "The specified dynamic-link library was not found. File:|"; break;
    default: text = "Unknown ShellExecute Error occured. File:|"; break;
    }
    QString body = QString::fromUtf8(text);
    // The '|' in each text becomes a line break, so code 2 with "a.txt" gives "(2) The specified
    // file was not found. File:\na.txt".
    body.replace(QLatin1Char('|'), QLatin1Char('\n'));
    return {QStringLiteral("(%1) ").arg(code) + body + command, QStringLiteral("Shell Execute Error:%1").arg(code)};
}

QString findFileHandler(HandlerLookup& lookup, const QString& text, const std::function<bool(const QString&)>& trace)
{
    const int dot = text.lastIndexOf(QLatin1Char('.'));
    // With no dot the whole text is the extension; "report.PDF" gives "PDF", and keys keep its
    // case.
    const QString ext = dot < 0 ? text : text.mid(dot + 1);
    // A trace may end the lookup's owner: the look-up then stops before asking it again.
    bool stopped = false;
    // After a trace has answered false, each try returns empty, and the callers check `stopped`
    // before asking the lookup again.
    const auto attempt = [&](const QString& label, const QString& key) {
        const QString value = lookup.read(key);
        if (trace)
            stopped = !trace(QStringLiteral("Tried(") + label + QStringLiteral("): ") + key + QStringLiteral("\r\nReturned:") + value);
        return stopped ? QString() : value;
    };
    QString found = attempt(QStringLiteral("1"), ext + QStringLiteral("file") + kOpenCommand);
    if (found.isEmpty() && !stopped)
        found = attempt(QStringLiteral("2"), ext + QStringLiteral("_auto_file") + kOpenCommand);
    if (found.isEmpty() && !stopped) {
        // This read of the type name is not traced; an empty type ends the search.
        const QString type = lookup.read(QLatin1Char('.') + ext);
        if (!type.isEmpty())
            found = attempt(QStringLiteral("3+"), type + kOpenCommand);
    }
    return found;
}

namespace {

// The desktop file of the default program answers for a link; link types known by the
// old association names map onto URL schemes and MIME types.
class DesktopLookup : public HandlerLookup {
public:
    QString read(const QString& key) override
    {
        // An ".ext" key is resolved by extension only, through a dummy file name. The default type
        // means "unknown" and gives an empty answer.
        if (key.startsWith(QLatin1Char('.'))) {
            const QMimeType t = QMimeDatabase().mimeTypeForFile(QStringLiteral("x") + key, QMimeDatabase::MatchExtension);
            return t.isDefault() ? QString() : t.name();
        }
        if (!key.endsWith(kOpenCommand, Qt::CaseInsensitive))
            return {};
        // The comparisons below ignore case; the scheme is lowered for the MIME name, e.g.
        // "MAILTO" gives x-scheme-handler/mailto.
        const QString name = key.left(key.size() - kOpenCommand.size());
        for (const char* scheme : {"mailto", "callto", "skype", "http", "https"})
            if (name.compare(QLatin1String(scheme), Qt::CaseInsensitive) == 0)
                return queryDefault(QStringLiteral("x-scheme-handler/") + name.toLower());
        // Names holding '/' are MIME types, as the ".ext" read returns them, which is what lets
        // the third try of findFileHandler succeed.
        if (name.contains(QLatin1Char('/')))
            return queryDefault(name);
        return {}; // "<ext>file" names exist only in the old association store
    }

private:
    static QString queryDefault(const QString& mimeType) { return vrt::desktopDefaultProgram(mimeType); }
};

// The program runs outside this process (it outlives it) under a small watcher that hands
// back its exit code through a pipe: xdg-open says only so whether anything opened the link.
class DetachedOpener : public LinkOpener {
public:
    explicit DetachedOpener(std::function<void(const QStringList&, int)> ended) : m_ended(std::move(ended)) {}

    bool start(const QString& program, const QStringList& arguments) override
    {
        // Without a callback there is no watcher and no exit report.
        if (!m_ended)
            return QProcess::startDetached(program, arguments);
        // Everything the child needs is made before the fork: after it only calls safe there.
        std::vector<QByteArray> bytes{QFile::encodeName(program)};
        // `bytes` is fully built before any data() pointer is taken, since a later push_back could
        // move the arrays and leave argv dangling.
        for (const QString& a : arguments)
            bytes.push_back(a.toLocal8Bit());
        std::vector<char*> argv;
        for (QByteArray& b : bytes)
            argv.push_back(b.data());
        argv.push_back(nullptr);
        int fds[2];
        // O_CLOEXEC keeps both pipe ends out of the started program, so only the watcher can write
        // or hold the write end.
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return false;
        const pid_t watcher = ::fork();
        if (watcher < 0) {
            ::close(fds[0]);
            ::close(fds[1]);
            return false;
        }
        if (watcher == 0) {
            ::setsid();
            const pid_t child = ::fork();
            if (child == 0) {
                ::execvp(argv[0], argv.data());
                ::_exit(127);
            }
            int status = 0;
            while (child > 0 && ::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            // Exit code for a normal exit, 255 when a signal ended the program.
            const unsigned char code = child < 0 ? 127 : WIFEXITED(status) ? WEXITSTATUS(status) : 255;
            (void)!::write(fds[1], &code, 1);
            ::_exit(0);
        }
        ::close(fds[1]);
        auto* notifier = new QSocketNotifier(fds[0], QSocketNotifier::Read, QCoreApplication::instance());
        // The lambda holds copies of the callback and arguments, so the opener may be destroyed
        // before the program ends.
        QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier, watcher, arguments, ended = m_ended] {
            unsigned char code = 0;
            // On EOF or a failed read, `told` is false and the callback is not called.
            const bool told = ::read(int(notifier->socket()), &code, 1) == 1;
            // Disabled before the descriptor closes, so the notifier does not fire on a closed
            // descriptor.
            notifier->setEnabled(false);
            ::close(int(notifier->socket()));
            // Reaps the watcher, which exits right after its write, so no zombie remains.
            while (::waitpid(watcher, nullptr, 0) < 0 && errno == EINTR) {
            }
            // deleteLater because the notifier is still emitting this signal.
            notifier->deleteLater();
            if (told)
                ended(arguments, code);
        });
        return true;
    }

private:
    std::function<void(const QStringList&, int)> m_ended;
};

} // namespace

std::unique_ptr<HandlerLookup> makeDesktopLookup() { return std::make_unique<DesktopLookup>(); }
std::unique_ptr<LinkOpener> makeDetachedOpener(std::function<void(const QStringList&, int)> ended)
{
    return std::make_unique<DetachedOpener>(std::move(ended));
}

} // namespace VelmoraDll::links
