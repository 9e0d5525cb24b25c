#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>

#include <optional>

namespace vrt {
class FileReplacer;
}

// Any text file read and written line by line: open, create or open-or-create by name and
// open mode, read the line at a byte position (or the next one), append a line, rewrite the
// line read last, find where the next line would be written. Positions are 1-based byte
// offsets that count the line ends; lines end in CR LF as the runtime's text files do (the
// line end of the file's first line when it has one), and both CR LF and LF are read. A line
// is read as UTF-8 where it is valid and as Windows-1250 otherwise; a file that is not UTF-8
// throughout is written in Windows-1250, so the bytes of an older file stay what they were.
// Each object has its own file. Results: 0 done, 3 no file, 5 the file failed (errorString()).
namespace ext {

class ANYASCIIFILECLASS {
public:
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
    // blanks.
    int READ(QString& line, std::optional<qint64> position = std::nullopt);
    // Appends a line (trailing blanks dropped), whole or not at all: a line that does not fit
    // (a full disk) leaves the file as it was, and errorString() says why.
    int WRITE(const QString& line);
    // Rewrites the line read last with the whole of `line`: the file is copied anew beside
    // the old one, a piece at a time, and takes its place at once, so a failure leaves it as
    // it was and a file of any size needs little memory.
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
    // The file's line end, decided once per file from its first line.
    QByteArray lineEnd();
    // The bytes of the line at `position` (1-based) and the length of its line end.
    bool lineAt(qint64 position, QByteArray& bytes, int& endLength);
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

    QFile m_file;
    QString m_error;
};

} // namespace ext
