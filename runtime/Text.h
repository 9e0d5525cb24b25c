#pragma once
#include <QString>
#include <QByteArray>
#include <optional>
#include <string>

namespace vrt {

// Capacities count characters; a longer value is cut on a character boundary (never inside
// a UTF-8 sequence or a surrogate pair).
QString clip(const QString& text, int maxChars);
// The code units of the text's first `maxChars` characters (all of them when it has no more).
qsizetype clipLength(QStringView text, int maxChars);
std::string clipUtf8(const std::string& text, int maxChars);

// The runtime's CLIP: the text without trailing blanks.
QString clipTrailing(const QString& text);

// A line of a text file that may be UTF-8 or, as older tools wrote, the Central European
// code page: UTF-8 where the bytes are valid UTF-8, Windows-1250 otherwise.
QString decodeTextLine(const QByteArray& bytes);
// A whole text file read the same way (a UTF-16 or UTF-32 file by its byte-order mark), or
// nothing when the bytes hold control codes that no text holds: a picture, a program.
std::optional<QString> decodeTextFile(const QByteArray& bytes);
// Whether the bytes are valid UTF-8 (plain ASCII is).
bool isUtf8(const QByteArray& bytes);
// The text in Windows-1250 when every character has a place there, else nothing.
std::optional<QByteArray> encodeCp1250(const QString& text);

} // namespace vrt
