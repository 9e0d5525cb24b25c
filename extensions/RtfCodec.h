#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

class QTextDocument;

// Rich text as RTF: the writer gives what the editor's documents hold (fonts, sizes, bold,
// italic, underline, text and background colours, paragraph alignment, first/left/right
// indents, tab stops, bullet and numbered lists, tabs and line breaks, any Unicode letter as
// \uN followed by its code page 1250 byte or, for a letter outside it, the nearest ASCII
// letter), and the reader takes the same back. RTF from elsewhere is read for its text and
// for what of this it carries; the rest is passed over and named in the warnings. Lengths in
// the document are points; RTF counts twips (20 to the point).
namespace ext::rtf {

// What the reader takes on: a file beyond one of these is refused whole, with the reason.
inline constexpr qint64 kMaxFileBytes = qint64(64) << 20;
inline constexpr int kMaxGroupDepth = 256;          // groups inside groups
inline constexpr qint64 kMaxTextChars = 8 << 20;    // letters, tabs and paragraph ends
inline constexpr qint64 kMaxParagraphs = 1 << 20;
inline constexpr qint64 kMaxRuns = 1 << 20;         // pieces of text in one format
// Tables and lists beyond these are cut there, with a warning.
inline constexpr int kMaxTableEntries = 4096;       // fonts, colours
inline constexpr int kMaxTabStops = 64;             // per paragraph

QByteArray write(const QTextDocument& document);
// Replaces the document's content (one step that cannot be undone); false when the data is
// not RTF, or, with the reason in `refusal`, when it is beyond the reader's bounds. On false
// nothing is changed.
bool read(const QByteArray& data, QTextDocument& document, QStringList* warnings = nullptr,
          QString* refusal = nullptr);

} // namespace ext::rtf
