#include "extensions/LineFile.h"

#include "runtime/FileReplace.h"
#include "runtime/FileStamp.h"
#include "runtime/Text.h"

#include <QFileInfo>

#include <algorithm>

#include <sys/stat.h>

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
            return fail(QStringLiteral("%1 cannot be created.").arg(file));
    }
    bool opened = false;
    for (int attempt = 0; attempt < 50 && !opened; ++attempt)
        opened = m_file.open(qtMode(useMode));
    if (!opened)
        return fail(QStringLiteral("%1 cannot be opened: %2").arg(file, m_file.errorString()));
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
        return fail(QStringLiteral("No line at position %1 of %2.").arg(at).arg(FILENAME));
    PREVIOUSREADPOSITION = at;
    READPOSITION = at + read.length + read.endLength;
    m_readStamp = stamp;
    m_readLine = read;
    if (read.cut)
        read.bytes.chop(unfinishedTail(read.bytes));
    line = vrt::decodeTextLine(read.bytes);
    const bool cut = read.cut || line.size() > MaxLineCharacters;
    line.truncate(MaxLineCharacters);
    while (!line.isEmpty() && line.back() == QLatin1Char(' '))
        line.chop(1);
    if (cut) {
        m_readLine.cut = true;
        return fail(QStringLiteral("The line at position %1 of %2 is longer than %3 characters: only its first %3 were read.")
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
            return *why = QStringLiteral("%1 cannot be read: %2").arg(FILENAME, m_file.errorString()), false;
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
        return fail(QStringLiteral("%1 is open for reading only.").arg(FILENAME));
    const QByteArray end = lineEnd();
    QByteArray out;
    if (lastLineOpen())
        out += end; // a new line starts after the last one
    out += encoded(line) + end;
    // Whole or not at all: a line that does not fit is taken back, never left torn.
    QString why;
    if (!m_file.flush() || !vrt::appendWhole(m_file.handle(), out, &why))
        return fail(vrt::notSavedText(FILENAME, why.isEmpty() ? m_file.errorString() : why));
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
        return fail(QStringLiteral("No line of %1 has been read.").arg(FILENAME));
    if (!writable())
        return fail(QStringLiteral("%1 is open for reading only.").arg(FILENAME));
    if (m_readLine.cut)
        return fail(QStringLiteral("The line read last from %1 was longer than %2 characters and is not rewritten.")
                        .arg(FILENAME, QString::number(MaxLineCharacters)));
    Line old;
    if (!lineAt(PREVIOUSREADPOSITION, old))
        return fail(QStringLiteral("The line read last is no longer in %1.").arg(FILENAME));
    // The line is rewritten only where it still is what was read: another object or program
    // may have changed the file since, and moved or changed the line.
    QString why;
    if (!m_readStamp.unchanged(FILENAME, &why) && !stillInPlace(PREVIOUSREADPOSITION, old))
        return fail(vrt::notSavedText(FILENAME, why));
    followFile();
    const QByteArray text = encoded(line);
    const Encoding encoding = m_encoding;
    const QByteArray end = m_lineEnd;
    const qint64 start = PREVIOUSREADPOSITION - 1, size = m_file.size();
    vrt::FileReplacer out(FILENAME);
    if (!out.open() || !copyRange(out, 0, start, &why) || !out.write(text)
        || !copyRange(out, start + old.length, size - start - old.length, &why) || !out.commit())
        return fail(vrt::notSavedText(FILENAME, why.isEmpty() ? out.errorString() : why));
    // The file was replaced: read on in the new one, and the line read last is the new one.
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
