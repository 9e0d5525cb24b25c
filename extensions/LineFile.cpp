#include "extensions/LineFile.h"

#include "runtime/FileReplace.h"
#include "runtime/FileStamp.h"
#include "runtime/RegionalTexts.h"
#include "runtime/Text.h"

#include <QDeadlineTimer>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <utility>

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ext {

namespace {

// The most of the file held at once while it is scanned or copied.
constexpr qint64 Piece = qint64(1) << 20;
// A line's reading piece: most lines end within the first.
constexpr qint64 LinePiece = qint64(64) << 10;
// Bytes kept of one line: room for the most characters a line holds in any encoding. The rest
// of a longer line is passed over, never held.
constexpr qsizetype MaxLineBytes = qsizetype(ANYASCIIFILECLASS::MaxLineCharacters) * 4;

QString clippedText(const QString& line)
{
    QString s = line;
    while (!s.isEmpty() && s.back() == QLatin1Char(' '))
        s.chop(1);
    return s;
}

// Every writer of a line file, in any process, holds this lock on the file while it writes:
// two appends never interleave or land on one place, and no append falls between a
// replacement's copy and its rename. Waited for within a bound: a replacement holds it for
// its copy of the file.
constexpr int LockWaitMs = 30000;

bool lockExclusive(int fd, const QDeadlineTimer& deadline)
{
    for (useconds_t pause = 0;; pause = std::min<useconds_t>(pause + 20, 1000)) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        if (deadline.hasExpired())
            return errno = EWOULDBLOCK, false;
        if (pause == 0)
            ::sched_yield();
        else
            ::usleep(pause);
    }
}

// Lets go of the lock when the write is over, however it ends.
class Unlock {
public:
    explicit Unlock(int fd) : m_fd(fd) {}
    Unlock(const Unlock&) = delete;
    Unlock& operator=(const Unlock&) = delete;
    ~Unlock() { now(); }
    void now()
    {
        if (m_fd >= 0)
            ::flock(std::exchange(m_fd, -1), LOCK_UN);
    }

private:
    int m_fd;
};

QString tr(const char* text) { return vrt::translated(QString::fromUtf8(text)); }

QIODevice::OpenMode qtMode(int mode)
{
    switch (mode & 3) {
    case 0: return QIODevice::ReadOnly;
    default: return QIODevice::ReadWrite; // appends and rewrites read the file too
    }
}

} // namespace

int ANYASCIIFILECLASS::fail(const QString& text)
{
    m_error = text;
    return 5;
}

int ANYASCIIFILECLASS::INITFILE(const std::optional<QString>& name, bool create, int mode)
{
    if (!name) {
        if (FILENAME.isEmpty())
            return 3;
        if (m_file.isOpen() && m_file.fileName() == FILENAME)
            return 0;
    }
    // Named as it will be kept before the file opens: a name set on an open file is refused.
    const QString given = name ? name->trimmed() : QString();
    const QString file = !name ? FILENAME : given.isEmpty() ? given : QFileInfo(given).absoluteFilePath();
    const int useMode = name ? mode : OPENMODE;
    if (m_file.isOpen())
        m_file.close();
    m_file.setFileName(file);
    if (create) {
        bool made = false;
        for (int attempt = 0; attempt < 50 && !made; ++attempt) {
            QFile::remove(file);
            QFile fresh(file);
            made = fresh.open(QIODevice::WriteOnly | QIODevice::Truncate);
        }
        if (!made)
            return fail(tr("Datoteka %1 ne može se napraviti.").arg(file));
    }
    // A pipe or a device would hold the first open or read for ever.
    if (QFileInfo::exists(file) && !vrt::isRegularFile(file))
        return fail(tr("Datoteka %1 ne može se otvoriti: %2").arg(file, tr("Pod tim imenom nije obična datoteka.")));
    bool opened = false;
    int code = 0;
    for (int attempt = 0; attempt < 50 && !opened; ++attempt) {
        // Read-only, a pipe swapped in after the look is still refused rather than waited on.
        opened = qtMode(useMode) == QIODevice::ReadOnly ? vrt::openRegularFile(m_file) : m_file.open(qtMode(useMode));
        code = errno;
    }
    if (!opened)
        return fail(tr("Datoteka %1 ne može se otvoriti: %2").arg(file, vrt::fileErrorText(code)));
    if (name) {
        FILENAME = file;
        OPENMODE = mode;
        READPOSITION = 1;
        PREVIOUSREADPOSITION = 0;
    }
    return 0;
}

int ANYASCIIFILECLASS::OPENORCREATEFILE(const QString& name, int mode)
{
    return INITFILE(name, !QFileInfo::exists(name.trimmed()), mode);
}

void ANYASCIIFILECLASS::CLOSEFILE()
{
    if (FILENAME.isEmpty())
        return;
    m_file.close();
    FILENAME.clear();
}

void ANYASCIIFILECLASS::SETREADPOSITION(qint64 position)
{
    if (ISOPEN())
        READPOSITION = position;
}

bool ANYASCIIFILECLASS::ensureOpen()
{
    if (m_file.isOpen()) {
        // Another object (or program) may have replaced the file since it was opened: the
        // handle then holds the old file, and a line written there would be lost.
        struct stat held {}, now {};
        if (::fstat(m_file.handle(), &held) == 0 && ::stat(QFile::encodeName(FILENAME).constData(), &now) == 0
            && held.st_dev == now.st_dev && held.st_ino == now.st_ino)
            return true;
        m_file.close();
    }
    return INITFILE(std::nullopt, false, OPENMODE) == 0;
}

bool ANYASCIIFILECLASS::holdFile()
{
    // Within the one bound however often the file is replaced while this one waits.
    const QDeadlineTimer deadline(LockWaitMs);
    while (!deadline.hasExpired()) {
        if (!ensureOpen())
            return false;
        const int fd = m_file.handle();
        if (!lockExclusive(fd, deadline))
            return fail(vrt::notSavedText(FILENAME, tr("Datoteku drži drugi program.")));
        // Replaced while this one waited: the lock is then the old file's.
        struct stat held {}, now {};
        if (::fstat(fd, &held) == 0 && ::stat(QFile::encodeName(FILENAME).constData(), &now) == 0 && held.st_dev == now.st_dev
            && held.st_ino == now.st_ino)
            return true;
        ::flock(fd, LOCK_UN);
        m_file.close();
    }
    return fail(vrt::notSavedText(FILENAME, tr("Datoteku drži drugi program.")));
}

void ANYASCIIFILECLASS::followFile()
{
    struct stat held {};
    if (::fstat(m_file.handle(), &held) != 0 || held.st_dev != m_fileDev || held.st_ino != m_fileIno) {
        m_encoding = Encoding::Unknown;
        m_lineEnd.clear();
    }
    m_fileDev = held.st_dev;
    m_fileIno = held.st_ino;
}

namespace {

// How many bytes at the end of `piece` begin a character that goes on past it.
qsizetype unfinishedTail(const QByteArray& piece)
{
    qsizetype cut = piece.size();
    int continuation = 0;
    while (continuation < 3 && cut > 0 && (uchar(piece[cut - 1]) & 0xC0) == 0x80)
        --cut, ++continuation;
    if (cut > 0 && uchar(piece[cut - 1]) >= 0xC0) {
        const uchar lead = uchar(piece[cut - 1]);
        const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        if (length > continuation + 1)
            return continuation + 1;
    }
    return 0;
}

} // namespace

// Read through piece by piece, so a file of any size is judged within little memory, and an
// older tool's lines are found wherever they stand; the first that is not UTF-8 decides.
bool ANYASCIIFILECLASS::fileIsUtf8()
{
    const qint64 at = m_file.pos();
    bool utf8 = m_file.seek(0);
    QByteArray carry; // a character begun at the end of the piece before
    while (utf8 && !m_file.atEnd()) {
        const QByteArray read = m_file.read(Piece);
        if (read.isEmpty())
            break;
        QByteArray piece = carry + read;
        carry = piece.right(m_file.atEnd() ? 0 : unfinishedTail(piece));
        piece.chop(carry.size());
        utf8 = vrt::isUtf8(piece);
    }
    m_file.seek(at);
    return utf8 && carry.isEmpty();
}

QByteArray ANYASCIIFILECLASS::encoded(const QString& line)
{
    const QString text = clippedText(line);
    // Plain ASCII is the same bytes in either encoding: the file need not be read for it.
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; }))
        return text.toLatin1();
    // Decided once per file: an append of our own keeps to it, another file decides anew.
    // The file's own encoding: one that is not UTF-8 was written by an older tool in the
    // Central European code page, and a line written to it keeps to that.
    followFile();
    if (m_encoding == Encoding::Unknown)
        m_encoding = fileIsUtf8() ? Encoding::Utf8 : Encoding::Cp1250;
    if (m_encoding == Encoding::Cp1250)
        if (const auto bytes = vrt::encodeCp1250(text))
            return *bytes;
    return text.toUtf8();
}

bool ANYASCIIFILECLASS::lineAt(qint64 position, Line& line)
{
    line = Line{};
    if (position < 1 || !m_file.seek(position - 1) || m_file.atEnd())
        return false;
    // A line ends at CR LF, LF or a CR alone, whichever comes first. Read in growing pieces:
    // a short line costs a short read.
    for (qint64 size = 512;; size = std::min(size * 2, LinePiece)) {
        const QByteArray piece = m_file.read(size);
        if (piece.isEmpty())
            return true; // the last line, without an end
        qsizetype end = 0;
        while (end < piece.size() && piece[end] != '\n' && piece[end] != '\r')
            ++end;
        const qsizetype room = MaxLineBytes - line.bytes.size();
        line.bytes.append(piece.constData(), std::min(end, room));
        line.cut = line.cut || end > room;
        line.length += end;
        if (end == piece.size())
            continue;
        line.endLength = 1;
        if (piece[end] == '\r') {
            const char next = end + 1 < piece.size() ? piece[end + 1] : m_file.peek(1).append('\0').at(0);
            if (next == '\n')
                line.endLength = 2;
        }
        return true;
    }
}

int ANYASCIIFILECLASS::READ(QString& line, std::optional<qint64> position)
{
    if (!ISOPEN())
        return 3;
    if (!ensureOpen())
        return 5;
    const qint64 at = position.value_or(READPOSITION);
    // Stamped before the line is read: a change meanwhile shows at REPLACE.
    const vrt::FileStamp stamp = vrt::FileStamp::of(FILENAME);
    Line read;
    if (!lineAt(at, read))
        return fail(tr("U datoteci %2 nema retka na mjestu %1.").arg(at).arg(FILENAME));
    PREVIOUSREADPOSITION = at;
    READPOSITION = at + read.length + read.endLength;
    m_readStamp = stamp;
    m_readLine = read;
    if (read.cut)
        read.bytes.chop(unfinishedTail(read.bytes));
    line = vrt::decodeTextLine(read.bytes);
    // Characters, not UTF-16 units: an emoji is one.
    const qsizetype kept = vrt::clipLength(line, MaxLineCharacters);
    const bool cut = read.cut || kept < line.size();
    line.truncate(kept);
    while (!line.isEmpty() && line.back() == QLatin1Char(' '))
        line.chop(1);
    if (cut) {
        m_readLine.cut = true;
        return fail(tr("Redak na mjestu %1 datoteke %2 dulji je od %3 znakova: pročitano je samo prvih %3.")
                        .arg(QString::number(at), FILENAME, QString::number(MaxLineCharacters)));
    }
    return 0;
}

QByteArray ANYASCIIFILECLASS::lineEnd()
{
    followFile();
    if (!m_lineEnd.isEmpty())
        return m_lineEnd;
    // The end of the first line decides: only as far as it is read. A file without one yet
    // takes CR LF and is asked again next time.
    const qint64 at = m_file.pos();
    m_file.seek(0);
    bool carriageReturn = false; // the piece before ended in CR
    for (;;) {
        const QByteArray piece = m_file.read(Piece);
        if (piece.isEmpty()) {
            if (carriageReturn)
                m_lineEnd = "\r";
            break;
        }
        if (carriageReturn) {
            m_lineEnd = piece[0] == '\n' ? QByteArray("\r\n") : QByteArray("\r");
            break;
        }
        qsizetype n = 0;
        while (n < piece.size() && piece[n] != '\n' && piece[n] != '\r')
            ++n;
        if (n == piece.size())
            continue;
        if (piece[n] == '\n') {
            m_lineEnd = "\n";
            break;
        }
        if (n + 1 == piece.size()) {
            carriageReturn = true;
            continue;
        }
        m_lineEnd = piece[n + 1] == '\n' ? QByteArray("\r\n") : QByteArray("\r");
        break;
    }
    m_file.seek(at);
    return m_lineEnd.isEmpty() ? QByteArray("\r\n") : m_lineEnd;
}

bool ANYASCIIFILECLASS::copyRange(vrt::FileReplacer& to, qint64 from, qint64 length, QString* why)
{
    if (!m_file.seek(from))
        return *why = m_file.errorString(), false;
    while (length > 0) {
        const QByteArray piece = m_file.read(std::min(length, Piece));
        if (piece.isEmpty())
            return *why = tr("Datoteka se ne može pročitati."), false;
        if (!to.write(piece))
            return *why = to.errorString(), false;
        length -= piece.size();
    }
    return true;
}

int ANYASCIIFILECLASS::WRITE(const QString& line)
{
    if (!ISOPEN())
        return 3;
    if (!ensureOpen())
        return 5;
    if (!writable())
        return fail(tr("Datoteka %1 otvorena je samo za čitanje.").arg(FILENAME));
    // Where the file ends, and how, is looked at under the lock: another writer may be
    // appending this very moment.
    if (!holdFile())
        return 5;
    Unlock unlock(m_file.handle());
    const QByteArray end = lineEnd();
    QByteArray out;
    if (lastLineOpen())
        out += end; // a new line starts after the last one
    out += encoded(line) + end;
    // Whole or not at all: a line that does not fit is taken back, never left torn.
    QString why;
    if (!m_file.flush() || !vrt::appendWhole(m_file.handle(), out, &why))
        return fail(vrt::notSavedText(FILENAME, why.isEmpty() ? m_file.errorString() : why));
    unlock.now();
    if (AUTOFLUSH)
        m_file.close();
    return 0;
}

int ANYASCIIFILECLASS::REPLACE(const QString& line)
{
    if (!ISOPEN())
        return 3;
    if (!ensureOpen())
        return 5;
    if (PREVIOUSREADPOSITION < 1)
        return fail(tr("Iz datoteke %1 još nije pročitan nijedan redak.").arg(FILENAME));
    if (!writable())
        return fail(tr("Datoteka %1 otvorena je samo za čitanje.").arg(FILENAME));
    if (m_readLine.cut)
        return fail(tr("Zadnji pročitani redak datoteke %1 dulji je od %2 znakova i ne piše se ponovo.")
                        .arg(FILENAME, QString::number(MaxLineCharacters)));
    // Held from the look at the file to the rename: an append of this or another process
    // waits, and then goes to the new file.
    if (!holdFile())
        return 5;
    Unlock unlock(m_file.handle());
    // What the copy reads: checked again as the new file takes the name, for a writer that
    // takes no lock.
    vrt::ReplaceRules rules;
    rules.readAs = vrt::FileStamp::of(FILENAME);
    Line old;
    if (!lineAt(PREVIOUSREADPOSITION, old))
        return fail(tr("Zadnji pročitani redak više nije u datoteci %1.").arg(FILENAME));
    // The line is rewritten only where it still is what was read: another object or program
    // may have changed the file since, and moved or changed the line.
    QString why;
    if (!m_readStamp.unchanged(FILENAME, &why) && !stillInPlace(PREVIOUSREADPOSITION, old))
        return fail(vrt::notSavedText(FILENAME, why));
    followFile();
    const QByteArray text = encoded(line);
    const Encoding encoding = m_encoding;
    const QByteArray end = m_lineEnd;
    struct stat st {};
    const qint64 start = PREVIOUSREADPOSITION - 1, size = ::fstat(m_file.handle(), &st) == 0 ? qint64(st.st_size) : m_file.size();
    vrt::FileReplacer out(FILENAME);
    out.setRules(std::move(rules));
    if (!out.open() || !copyRange(out, 0, start, &why) || !out.write(text)
        || !copyRange(out, start + old.length, size - start - old.length, &why) || !out.commit())
        return fail(vrt::notSavedText(FILENAME, why.isEmpty() ? out.errorString() : why));
    // The file was replaced: read on in the new one, and the line read last is the new one.
    unlock.now();
    m_file.close();
    if (READPOSITION > PREVIOUSREADPOSITION)
        READPOSITION += text.size() - old.length;
    m_readStamp = vrt::FileStamp::of(FILENAME);
    m_readLine = Line{text, text.size(), old.endLength, false};
    if (!AUTOFLUSH && !ensureOpen())
        return 5;
    // The new file is written as the old one was.
    if (m_file.isOpen()) {
        followFile();
        m_encoding = encoding;
        m_lineEnd = end;
    }
    return 0;
}

bool ANYASCIIFILECLASS::stillInPlace(qint64 position, const Line& now)
{
    if (now.bytes != m_readLine.bytes || now.endLength != m_readLine.endLength)
        return false;
    if (position == 1)
        return true;
    // It begins a line, and is not the tail of a longer one that moved over it.
    if (!m_file.seek(position - 2))
        return false;
    const QByteArray before = m_file.read(1);
    return before == "\n" || before == "\r";
}

qint64 ANYASCIIFILECLASS::GETWRITEPOSITION()
{
    if (!ISOPEN() || !ensureOpen())
        return 0;
    // Where WRITE puts the next line: after the line end it adds to a last line without one.
    return m_file.size() + 1 + (lastLineOpen() ? lineEnd().size() : 0);
}

bool ANYASCIIFILECLASS::lastLineOpen()
{
    const qint64 size = m_file.size();
    if (size <= 0 || !m_file.seek(size - 1))
        return false;
    const QByteArray last = m_file.read(1);
    return last != "\n" && last != "\r";
}

} // namespace ext
