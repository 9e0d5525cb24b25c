#include "runtime/IniFile.h"

#include "runtime/FileReplace.h"
#include "runtime/PrivateFiles.h"
#include "runtime/RegionalTexts.h"
#include "runtime/Text.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QLockFile>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace vrt {
namespace {

// The file as lines of text, and beside each the bytes it was read from. A line that is not
// changed is written back as those bytes, so a line in the Central European code page, or one
// this build cannot decode, survives a write of another key unchanged.
struct Lines {
    QStringList lines;
    QList<QByteArray> raw; // with the line's own end; null for a line changed or added
    QByteArray bom;
    QString eol = QStringLiteral("\r\n");

    void set(qsizetype i, const QString& text)
    {
        lines[i] = text;
        raw[i] = QByteArray();
    }
    void insert(qsizetype i, const QString& text)
    {
        lines.insert(i, text);
        raw.insert(i, QByteArray());
    }
    void append(const QString& text) { insert(lines.size(), text); }
    void removeAt(qsizetype i)
    {
        lines.removeAt(i);
        raw.removeAt(i);
    }
    QByteArray bytes() const
    {
        const QByteArray end = eol.toLatin1();
        QByteArray out = bom;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QByteArray line = raw[i].isNull() ? lines[i].toUtf8() + end : raw[i];
            // The last line may have had no end of its own; a line after it needs one.
            if (!line.endsWith('\n'))
                line += end;
            out += line;
        }
        return out;
    }
};

// `readable` is false when the file exists but cannot be read: it is not the same as empty.
Lines readLines(const QString& path, bool* readable = nullptr)
{
    Lines out;
    QFile f(path);
    if (readable)
        *readable = true;
    // A FIFO or device under the name is not read, and counts as a file that cannot be.
    if (!openRegularFile(f)) {
        if (readable)
            *readable = !f.exists();
        return out;
    }
    QByteArray bytes = f.readAll();
    if (readable && f.error() != QFileDevice::NoError)
        *readable = false;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        out.bom = bytes.left(3);
        bytes.remove(0, 3);
    }
    const qsizetype firstEnd = bytes.indexOf('\n');
    if (firstEnd >= 0 && (firstEnd == 0 || bytes[firstEnd - 1] != '\r'))
        out.eol = QStringLiteral("\n");
    qsizetype at = 0;
    while (at < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', at);
        end = end < 0 ? bytes.size() : end + 1;
        const QByteArray line = bytes.mid(at, end - at);
        QByteArray body = line;
        if (body.endsWith('\n'))
            body.chop(1);
        if (body.endsWith('\r'))
            body.chop(1);
        // Each line on its own: one stray byte never turns the rest of the file into mojibake.
        out.lines << decodeTextLine(body);
        out.raw << line;
        at = end;
    }
    return out;
}

bool isSectionLine(const QString& line, QString* name)
{
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return false;
    const int close = t.indexOf(QLatin1Char(']'));
    if (close < 0)
        return false;
    if (name)
        *name = t.mid(1, close - 1).trimmed();
    return true;
}

bool splitKeyLine(const QString& line, QString* key, QString* value)
{
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')))
        return false;
    const int eq = t.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return false;
    if (key)
        *key = t.left(eq).trimmed();
    if (value) {
        QString v = t.mid(eq + 1).trimmed();
        if (v.size() >= 2 && v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')))
            v = v.mid(1, v.size() - 2);
        *value = v;
    }
    return true;
}

bool same(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Index range [begin, end) of the section's body lines, begin = -1 when absent.
std::pair<int, int> findSection(const QStringList& lines, const QString& section)
{
    int begin = -1;
    for (int i = 0; i < lines.size(); ++i) {
        QString name;
        if (isSectionLine(lines[i], &name)) {
            if (begin >= 0)
                return {begin, i};
            if (same(name, section))
                begin = i + 1;
        }
    }
    return {begin, int(lines.size())};
}

} // namespace

IniFile::IniFile(QString path, Access access) : m_path(std::move(path)), m_access(access) {}

std::optional<QString> IniFile::value(const QString& section, const QString& key) const
{
    const Lines l = readLines(m_path);
    auto [b, e] = findSection(l.lines, section);
    if (b < 0)
        return std::nullopt;
    for (int i = b; i < e; ++i) {
        QString k, v;
        if (splitKeyLine(l.lines[i], &k, &v) && same(k, key))
            return v;
    }
    return std::nullopt;
}

QString IniFile::get(const QString& section, const QString& key, const QString& def) const
{
    return value(section, key).value_or(def);
}

long long IniFile::getInt(const QString& section, const QString& key, long long def) const
{
    const auto v = value(section, key);
    if (!v)
        return def;
    const QString t = v->trimmed();
    int i = 0;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        ++i;
    const int digitsStart = i;
    while (i < t.size() && t[i].isDigit())
        ++i;
    if (i == digitsStart)
        return def;
    bool ok = false;
    const long long n = t.left(i).toLongLong(&ok);
    return ok ? n : def;
}

QStringList IniFile::sections() const
{
    QStringList out;
    for (const QString& line : readLines(m_path).lines) {
        QString name;
        if (isSectionLine(line, &name))
            out << name;
    }
    return out;
}

QStringList IniFile::keys(const QString& section) const
{
    QStringList out;
    const Lines l = readLines(m_path);
    auto [b, e] = findSection(l.lines, section);
    for (int i = b < 0 ? e : b; i < e; ++i) {
        QString k;
        if (splitKeyLine(l.lines[i], &k, nullptr))
            out << k;
    }
    return out;
}

std::vector<std::pair<QString, QString>> IniFile::entries(const QString& section) const
{
    return Reading(readLines(m_path).lines).entries(section);
}

std::vector<std::pair<QString, QString>> IniFile::Reading::entries(const QString& section) const
{
    std::vector<std::pair<QString, QString>> out;
    auto [b, e] = findSection(m_lines, section);
    for (int i = b < 0 ? e : b; i < e; ++i) {
        QString k, v;
        if (splitKeyLine(m_lines[i], &k, &v))
            out.emplace_back(k, v);
    }
    return out;
}

namespace {

// A lock left by a process that died is taken over at once; one older than this is taken
// over too (a process on another machine, whose life cannot be seen from here).
constexpr int kStaleLockMs = 30000;

QString lockPath(const QString& path) { return path + QStringLiteral(".lock"); }

// Why the lock file could not be written, when no other program holds it: QLockFile does not
// say, but the folder does.
int lockWriteFailure(const QString& folder)
{
    const QByteArray name = QFile::encodeName(folder);
    struct statvfs fs {};
    const bool known = ::statvfs(name.constData(), &fs) == 0;
    if (known && (fs.f_flag & ST_RDONLY))
        return EROFS;
    if (::access(name.constData(), W_OK | X_OK) != 0)
        return errno;
    // The lock's few bytes take a block of their own, and a file of its own: a disk out of
    // either is full (a file system that counts no files says 0 of 0).
    if (known && (fs.f_bavail == 0 || (fs.f_files > 0 && fs.f_favail == 0)))
        return ENOSPC;
    return EIO;
}

bool rewrite(const QString& path, mode_t mode, QString* error,
             const std::function<bool(Lines&)>& change)
{
    const QFileInfo info(path);
    makeMissingPrivateFolders(info.absolutePath());
    // QLockFile reads a lock file it finds with a blocking open: a FIFO or a device there
    // would hold the program for ever. Such a name is refused, and named.
    if (QFileInfo(lockPath(path)).exists() && !isRegularFile(lockPath(path))) {
        *error = QStringLiteral("%1: %2").arg(lockPath(path), translated(QStringLiteral("Nije obična datoteka (cijev, utičnica ili uređaj).")));
        return false;
    }
    QLockFile lock(lockPath(path));
    lock.setStaleLockTime(kStaleLockMs);
    if (!lock.tryLock(10000)) {
        if (lock.error() == QLockFile::LockFailedError)
            *error = translated(QStringLiteral("%1: datoteku drži drugi program.")).arg(path);
        else
            *error = QStringLiteral("%1: %2").arg(path, fileErrorText(lockWriteFailure(info.absolutePath())));
        return false;
    }
    bool readable = true;
    Lines l = readLines(path, &readable);
    if (!readable) {
        // Writing now would replace every other setting with this one key.
        *error = translated(QStringLiteral("%1: datoteka se ne može pročitati.")).arg(path);
        return false;
    }
    if (!change(l))
        return true; // nothing to change
    QString why;
    // The program's own settings: one only its owner reads (0400) is kept private, not marked
    // read-only against the program that keeps it.
    ReplaceRules rules;
    rules.refuseReadOnly = false;
    if (!replaceFile(path, l.bytes(), std::move(rules), &why, mode)) {
        *error = QStringLiteral("%1: %2").arg(path, why);
        return false;
    }
    return true;
}

// The permission a write gives the file. A private file that others may read is narrowed at
// once, also by a write that finds its value already there and so replaces nothing.
mode_t writeMode(const QString& path, IniFile::Access access)
{
    if (access == IniFile::Access::Shared)
        return 0666;
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0066))
        ::chmod(name.constData(), st.st_mode & 07711);
    return 0600;
}

bool hasLineBreak(const QString& s)
{
    return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'));
}

// What the line-based file would read back differently: a line break starts a line of its
// own (a new section or key), "]" ends a section name, "=" ends a key, and a key starting
// with "[" or ";" reads as a section or a comment.
QString unwritable(const QString& section, const QString& key, const QString& value)
{
    if (hasLineBreak(section) || hasLineBreak(key) || hasLineBreak(value))
        return QStringLiteral("a line break");
    if (section.contains(QLatin1Char(']')))
        return QStringLiteral("']' in the section name");
    const QString k = key.trimmed();
    if (k.isEmpty())
        return QStringLiteral("an empty key");
    if (k.contains(QLatin1Char('=')) || k.startsWith(QLatin1Char('[')) || k.startsWith(QLatin1Char(';')))
        return QStringLiteral("'=', or '[' or ';' first, in the key");
    return {};
}

// The value as its line holds it: a value the read would take quotes or blanks from (one
// wholly in quotes, or with blanks at either end) is written in quotes, so it reads back as
// it was written.
QString lineValue(const QString& value)
{
    const bool quoted = value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"'));
    return quoted || value.trimmed() != value ? QLatin1Char('"') + value + QLatin1Char('"') : value;
}

// Whether the key's line already reads key=value, so that writing it would change nothing.
bool holds(const Lines& l, const QString& section, const QString& key, const QString& value)
{
    auto [b, e] = findSection(l.lines, section);
    for (int i = b < 0 ? e : b; i < e; ++i) {
        QString k;
        if (splitKeyLine(l.lines[i], &k, nullptr) && same(k, key))
            return l.lines[i] == k + QLatin1Char('=') + lineValue(value);
    }
    return false;
}

} // namespace

namespace {

// Sets key=value in the lines; false when the line already reads so.
bool setLine(Lines& l, const QString& section, const QString& key, const QString& value)
{
    if (holds(l, section, key, value))
        return false;
    auto [b, e] = findSection(l.lines, section);
    const QString line = key + QLatin1Char('=') + lineValue(value);
    if (b < 0) {
        if (!l.lines.isEmpty() && !l.lines.last().trimmed().isEmpty())
            l.append(QString());
        l.append(QLatin1Char('[') + section + QLatin1Char(']'));
        l.append(line);
        return true;
    }
    int lastContent = b - 1;
    for (int i = b; i < e; ++i) {
        QString k;
        if (splitKeyLine(l.lines[i], &k, nullptr) && same(k, key)) {
            // Keep the key as it was first written.
            l.set(i, k + QLatin1Char('=') + lineValue(value));
            return true;
        }
        if (!l.lines[i].trimmed().isEmpty())
            lastContent = i;
    }
    l.insert(lastContent + 1, line);
    return true;
}

} // namespace

bool IniFile::put(const QString& section, const QString& key, const QString& value)
{
    return put(section, {{key, value}});
}

bool IniFile::put(const QString& section, const std::vector<std::pair<QString, QString>>& entries)
{
    std::vector<Entry> all;
    all.reserve(entries.size());
    for (const auto& [key, value] : entries)
        all.push_back({section, key, value});
    return put(all);
}

QString IniFile::refusal(const std::vector<Entry>& entries) const
{
    for (const Entry& e : entries)
        if (const QString why = unwritable(e.section, e.key, e.value); !why.isEmpty())
            return QStringLiteral("Not written to %1: [%2] %3 holds %4").arg(m_path, e.section, e.key, why);
    return {};
}

bool IniFile::put(const std::vector<Entry>& entries)
{
    m_error = refusal(entries);
    if (!m_error.isEmpty())
        return false;
    const auto allHeld = [&](const Lines& l) {
        return std::all_of(entries.begin(), entries.end(),
                           [&](const Entry& e) { return holds(l, e.section, e.key, e.value); });
    };
    writeMode(m_path, m_access);
    // A value written again as it stands costs no lock and no sync (a start writes several).
    bool readable = true;
    if (allHeld(readLines(m_path, &readable)) && readable)
        return true;
    return update([&](const Reading&) { return std::optional(entries); });
}

bool IniFile::update(const std::function<std::optional<std::vector<Entry>>(const Reading&)>& plan)
{
    m_error.clear();
    bool refused = false;
    const bool written = rewrite(m_path, writeMode(m_path, m_access), &m_error, [&](Lines& l) {
        const auto entries = plan(Reading(l.lines));
        if (entries)
            m_error = refusal(*entries);
        refused = !entries || !m_error.isEmpty();
        if (refused)
            return false;
        bool changed = false;
        for (const Entry& e : *entries)
            changed = setLine(l, e.section, e.key, e.value) || changed;
        return changed;
    });
    return written && !refused;
}

void IniFile::clearDeadLock(const QString& path)
{
    // Only a regular file is looked into: QLockFile would wait for ever on a FIFO.
    if (!isRegularFile(lockPath(path)))
        return;
    QLockFile lock(lockPath(path));
    lock.setStaleLockTime(kStaleLockMs);
    if (lock.tryLock(0))
        lock.unlock();
}

bool IniFile::remove(const QString& section, const QString& key)
{
    m_error.clear();
    return rewrite(m_path, writeMode(m_path, m_access), &m_error, [&](Lines& l) {
        auto [b, e] = findSection(l.lines, section);
        for (int i = b < 0 ? e : b; i < e; ++i) {
            QString k;
            if (splitKeyLine(l.lines[i], &k, nullptr) && same(k, key)) {
                l.removeAt(i);
                return true;
            }
        }
        return false;
    });
}

} // namespace vrt
