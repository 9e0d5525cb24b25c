#include "extensions/LineFile.h"

#include "runtime/FileReplace.h"
#include "runtime/Text.h"

#include <QFileInfo>

#include <algorithm>

#include <sys/stat.h>

namespace ext {

namespace {

// The most of the file held at once while it is scanned or copied.
constexpr qint64 Piece = qint64(1) << 20;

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

bool ANYASCIIFILECLASS::lineAt(qint64 position, QByteArray& bytes, int& endLength)
{
    if (position < 1 || !m_file.seek(position - 1) || m_file.atEnd())
        return false;
    bytes = m_file.readLine();
    endLength = 0;
    if (bytes.endsWith('\n')) {
        bytes.chop(1);
        endLength = 1;
        if (bytes.endsWith('\r')) {
            bytes.chop(1);
            endLength = 2;
        }
    }
    return true;
}

int ANYASCIIFILECLASS::READ(QString& line, std::optional<qint64> position)
{
    if (!ISOPEN())
        return 3;
    if (!ensureOpen())
        return 5;
    const qint64 at = position.value_or(READPOSITION);
    QByteArray bytes;
    int endLength = 0;
    if (!lineAt(at, bytes, endLength))
        return fail(QStringLiteral("No line at position %1 of %2.").arg(at).arg(FILENAME));
    PREVIOUSREADPOSITION = at;
    READPOSITION = at + bytes.size() + endLength;
    line = vrt::decodeTextLine(bytes);
    while (!line.isEmpty() && line.back() == QLatin1Char(' '))
        line.chop(1);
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
    char before = 0;
    for (;;) {
        const QByteArray piece = m_file.read(Piece);
        if (piece.isEmpty())
            break;
        if (const qsizetype n = piece.indexOf('\n'); n >= 0) {
            m_lineEnd = (n > 0 ? piece[n - 1] : before) == '\r' ? QByteArray("\r\n") : QByteArray("\n");
            break;
        }
        before = piece.back();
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
    QByteArray old;
    int endLength = 0;
    if (!lineAt(PREVIOUSREADPOSITION, old, endLength))
        return fail(QStringLiteral("The line read last is no longer in %1.").arg(FILENAME));
    followFile();
    const QByteArray text = encoded(line);
    const Encoding encoding = m_encoding;
    const QByteArray end = m_lineEnd;
    const qint64 start = PREVIOUSREADPOSITION - 1, size = m_file.size();
    vrt::FileReplacer out(FILENAME);
    QString why;
    if (!out.open() || !copyRange(out, 0, start, &why) || !out.write(text)
        || !copyRange(out, start + old.size(), size - start - old.size(), &why) || !out.commit())
        return fail(vrt::notSavedText(FILENAME, why.isEmpty() ? out.errorString() : why));
    // The file was replaced: read on in the new one.
    m_file.close();
    if (READPOSITION > PREVIOUSREADPOSITION)
        READPOSITION += text.size() - old.size();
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
    return size > 0 && m_file.seek(size - 1) && m_file.read(1) != "\n";
}

} // namespace ext
