#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>

#include <optional>

#include "runtime/FileStamp.h"

namespace vrt {
class FileReplacer;
}

// Any text file read and written line by line: open, create or open-or-create by name and
// open mode, read the line at a byte position (or the next one), append a line, rewrite the
// line read last, find where the next line would be written. Positions are 1-based byte
// offsets that count the line ends; lines end in CR LF as the runtime's text files do (the
// line end of the file's first line when it has one), and CR LF, LF and a CR alone are read.
// A line holds at most MaxLineCharacters: a longer one is read cut, and READ says so. A line
// is read as UTF-8 where it is valid and as Windows-1250 otherwise; a file that is not UTF-8
// throughout is written in Windows-1250, so the bytes of an older file stay what they were.
// Each object has its own file. Results: 0 done, 3 no file, 5 the file failed (errorString()).
namespace ext {

class ANYASCIIFILECLASS {
public:
    static constexpr int MaxLineCharacters = 64000;

    ANYASCIIFILECLASS() = default;
    ~ANYASCIIFILECLASS() { CLOSEFILE(); }
    ANYASCIIFILECLASS(const ANYASCIIFILECLASS&) = delete;
    ANYASCIIFILECLASS& operator=(const ANYASCIIFILECLASS&) = delete;

    // Open modes as the runtime numbers them: access in the low two bits (0 read, 1 write,
    // 2 read and write), sharing above them (kept, not enforced).
    int INITFILE(const std::optional<QString>& name, bool create, int mode);
    int OPENFILE(const QString& name, int mode) { return INITFILE(name, false, mode); }
    int CREATEFILE(const QString& name, int mode) { return INITFILE(name, true, mode); }
    int OPENORCREATEFILE(const QString& name, int mode);
    void CLOSEFILE();
    bool ISOPEN() const { return !FILENAME.isEmpty(); }
    QString GETNAME() const { return FILENAME; }
    void SETAUTOFLUSH(bool on) { AUTOFLUSH = on; }
    void SETREADPOSITION(qint64 position);
    qint64 GETREADPOSITION() const { return ISOPEN() ? READPOSITION : 0; }

    // The line at `position` (default: READPOSITION), without its line end and trailing
    // blanks. A line longer than MaxLineCharacters gives its first MaxLineCharacters and 5,
    // with READPOSITION after the whole line.
    int READ(QString& line, std::optional<qint64> position = std::nullopt);
    // Appends a line (trailing blanks dropped), whole or not at all: a line that does not fit
    // (a full disk) leaves the file as it was, and errorString() says why.
    int WRITE(const QString& line);
    // Rewrites the line read last with the whole of `line`: the file is copied anew beside
    // the old one, a piece at a time, and takes its place at once, so a failure leaves it as
    // it was and a file of any size needs little memory. Where the file changed since the
    // line was read (another object or program), the line is rewritten only if it still
    // stands where it was read, as it was read; otherwise 5 and nothing is written. A line
    // read cut is not rewritten.
    int REPLACE(const QString& line);
    // Where WRITE puts the next line (1 for an empty file).
    qint64 GETWRITEPOSITION();

    QString FILENAME;
    int OPENMODE = 0;
    qint64 READPOSITION = 1;
    qint64 PREVIOUSREADPOSITION = 0;
    bool AUTOFLUSH = false;
    QString errorString() const { return m_error; }

private:
    int fail(const QString& text);
    bool ensureOpen();
    // The file under FILENAME open and locked against every other writer of it (5 when it
    // cannot be); the caller lets go.
    bool holdFile();
    // The file's line end, decided once per file from its first line.
    QByteArray lineEnd();
    // A line as it stands in the file: its first bytes (all of them unless `cut`), its length
    // in bytes and that of its line end.
    struct Line {
        QByteArray bytes;
        qint64 length = 0;
        int endLength = 0;
        bool cut = false;
    };
    // The line at `position` (1-based), read within MaxLineCharacters' room.
    bool lineAt(qint64 position, Line& line);
    // Whether `now`, read at `position`, is still the line read last and begins a line there.
    bool stillInPlace(qint64 position, const Line& now);
    bool writable() const { return (OPENMODE & 3) != 0; }
    // A line as the file's encoding writes it.
    QByteArray encoded(const QString& line);
    // Forgets what was decided of another file than the one now open.
    void followFile();
    bool fileIsUtf8();
    // The file's last line has no line end.
    bool lastLineOpen();
    // Copies `length` bytes of the open file from `from` into `to`, a piece at a time.
    bool copyRange(vrt::FileReplacer& to, qint64 from, qint64 length, QString* why);

    enum class Encoding { Unknown, Utf8, Cp1250 };
    Encoding m_encoding = Encoding::Unknown;
    QByteArray m_lineEnd;
    unsigned long long m_fileDev = 0, m_fileIno = 0;
    vrt::FileStamp m_readStamp; // the file when the line read last was read
    Line m_readLine;

    QFile m_file;
    QString m_error;
};

} // namespace ext
