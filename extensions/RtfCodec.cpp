/*
 * Converts between QTextDocument and RTF bytes in both directions. Writer walks the document block
 * by block, emits each paragraph's controls and each fragment as its own group, and collects fonts
 * and colours into tables that are placed ahead of the body once it is complete. Reader is a
 * byte-level scanner with a stack of State copies, one per open group, whose top decides where
 * characters go: the text, the font table, the colour table or nowhere. read() runs Reader once
 * with no document just to count against the size bounds, and only if nothing is refused does it
 * run Reader again into a cleared document.
 */
#include "extensions/RtfCodec.h"

#include <QColor>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <map>
#include <set>
#include <vector>

namespace ext::rtf {

namespace {

// Converts points to twentieths of a point, rounded to the nearest integer: 12.5 points gives 250.
int twips(qreal points)
{
    return int(std::lround(points * 20));
}

// Only the first listed family is written, and the result is empty when the format names none.
QString familyOf(const QTextCharFormat& f)
{
    const QStringList families = f.fontFamilies().toStringList();
    return families.isEmpty() ? QString() : families.front();
}

// The upper halves of the two Windows code pages RTF files here come in (Croatian and West
// European); bytes of other code pages are read as Latin-1.
const char16_t kCp1250[128] = {
    0x20AC, 0xFFFD, 0x201A, 0xFFFD, 0x201E, 0x2026, 0x2020, 0x2021, 0xFFFD, 0x2030, 0x0160, 0x2039,
    0x015A, 0x0164, 0x017D, 0x0179, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141,
    0x00A4, 0x0104, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB,
    0x013D, 0x02DD, 0x013E, 0x017C, 0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3,
    0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, 0x010D, 0x00E9, 0x0119, 0x00EB,
    0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};
const char16_t kCp1252[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039,
    0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
};

// Bytes below 0x80 are ASCII in every code page. Code page 1250 replaces the whole upper half.
// Code page 1252 differs from Latin-1 only in 0x80 to 0x9F, so its table has just those 32
// entries. Any other code page, or 1252 from 0xA0 upward, keeps the byte as its Latin-1 character.
QChar fromCodePage(int codePage, int byte)
{
    if (byte < 0x80)
        return QChar(byte);
    if (codePage == 1250)
        return QChar(kCp1250[byte - 0x80]);
    if (codePage == 1252 && byte < 0xA0)
        return QChar(kCp1252[byte - 0x80]);
    return QChar(byte);
}

// ---- writing ------------------------------------------------------------------------------

class Writer {
public:
    // The document is held by reference and must outlive the Writer. run() is called once, because
    // the font and colour tables only ever grow.
    explicit Writer(const QTextDocument& doc) : m_doc(doc) {}

    // The body is built before the header because the font and colour tables fill up while runs
    // are written. Registering the default family first makes it font 0, which is the font that
    // \deff0 names.
    QByteArray run()
    {
        const QString defaultFamily = m_doc.defaultFont().family();
        font(defaultFamily);
        QByteArray body;
        for (QTextBlock block = m_doc.begin(); block.isValid(); block = block.next()) {
            body += paragraph(block);
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (fragment.isValid())
                    body += run(fragment.charFormat(), fragment.text());
            }
            // \par goes between paragraphs but not after the last one, so reading the file back
            // adds no empty final paragraph.
            if (block.next().isValid())
                body += "\\par\n";
        }
        QByteArray out = "{\\rtf1\\ansi\\ansicpg1250\\deff0\\uc1\n{\\fonttbl";
        for (size_t i = 0; i < m_fonts.size(); ++i)
            out += "{\\f" + QByteArray::number(qsizetype(i)) + "\\fnil " + text(m_fonts[i]) + ";}";
        // The colour table starts with an empty entry, the automatic colour, which is why colour()
        // hands out indices starting at 1.
        out += "}\n{\\colortbl;";
        for (const QColor& c : m_colours)
            out += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue" +
                   QByteArray::number(c.blue()) + ";";
        out += "}\n" + body + "}\n";
        return out;
    }

private:
    // A linear search keeps indices stable: a family seen again reuses its first index, and a new
    // family is appended with the next index.
    int font(const QString& family)
    {
        for (size_t i = 0; i < m_fonts.size(); ++i)
            if (m_fonts[i] == family)
                return int(i);
        m_fonts.push_back(family);
        return int(m_fonts.size()) - 1;
    }
    // Colours are compared by rgb() only, so two colours that differ only in alpha share one
    // entry. The returned index is 1-based: the first colour added gets 1, and 0 stays the
    // automatic colour.
    int colour(const QColor& c)
    {
        for (size_t i = 0; i < m_colours.size(); ++i)
            if (m_colours[i].rgb() == c.rgb())
                return int(i) + 1;
        m_colours.push_back(c);
        return int(m_colours.size());
    }

    // Writes a byte as \'hh with lowercase hex digits: 167 gives \'a7.
    static QByteArray hexByte(int byte)
    {
        static const char digits[] = "0123456789abcdef";
        QByteArray out = "\\'";
        out += digits[(byte >> 4) & 15];
        out += digits[byte & 15];
        return out;
    }

    // What a reader that does not know \uN shows in its place (the file says \uc1): the
    // letter's byte in code page 1250 (the file's \ansicpg), else the letter without its
    // marks, else a question mark. Always as \'hh, so it can never run into the next word.
    static QByteArray fallback(char16_t u)
    {
        // This reverse map from character to byte is built once, on first use. Undefined slots are
        // skipped so that U+FFFD never maps to a byte.
        static const std::map<char16_t, int> cp1250 = [] {
            std::map<char16_t, int> m;
            for (int b = 0x80; b < 0x100; ++b)
                if (kCp1250[b - 0x80] != 0xFFFD)
                    m.emplace(kCp1250[b - 0x80], b);
            return m;
        }();
        if (const auto it = cp1250.find(u); it != cp1250.end())
            return hexByte(it->second);
        // The decomposition splits a letter into its base letter and its marks. The fallback is
        // used only when the base letter is printable ASCII.
        const QString plain = QChar(u).decomposition();
        if (!plain.isEmpty() && plain.front().unicode() >= 0x20 && plain.front().unicode() < 0x7F)
            return hexByte(plain.front().unicode());
        return hexByte('?');
    }

    // Backslash and both braces are escaped, and tab, line break and non-breaking space become
    // their control words. Other control characters below 0x20 are dropped.
    static QByteArray text(const QString& s)
    {
        QByteArray out;
        for (const QChar ch : s) {
            const char16_t u = ch.unicode();
            if (ch == QLatin1Char('\\') || ch == QLatin1Char('{') || ch == QLatin1Char('}')) {
                out += '\\';
                out += char(u);
            } else if (ch == QLatin1Char('\t')) {
                out += "\\tab ";
            } else if (ch == QChar::LineSeparator || ch == QLatin1Char('\n')) {
                out += "\\line ";
            } else if (ch == QChar::Nbsp) {
                out += "\\~";
            } else if (u >= 0x20 && u < 0x80) {
                out += char(u);
            } else if (u >= 0x20 && u != 0xFFFC) { // an object's place holds no text
                out += "\\u" + QByteArray::number(qint16(u)) + fallback(u);
            }
        }
        return out;
    }

    // Every paragraph starts with \pard, so no property carries over from the previous paragraph.
    // Only indents and margins that are not zero are written.
    QByteArray paragraph(const QTextBlock& block)
    {
        const QTextBlockFormat f = block.blockFormat();
        QByteArray out = "\\pard";
        const Qt::Alignment a = f.alignment() & Qt::AlignHorizontal_Mask;
        // The checks run in a fixed order: centre, then right, then justify, and anything else is
        // written as left.
        if (a & Qt::AlignHCenter)
            out += "\\qc";
        else if (a & Qt::AlignRight)
            out += "\\qr";
        else if (a & Qt::AlignJustify)
            out += "\\qj";
        else
            out += "\\ql";
        if (f.textIndent() != 0)
            out += "\\fi" + QByteArray::number(twips(f.textIndent()));
        if (f.leftMargin() != 0)
            out += "\\li" + QByteArray::number(twips(f.leftMargin()));
        if (f.rightMargin() != 0)
            out += "\\ri" + QByteArray::number(twips(f.rightMargin()));
        // A left tab writes only \tx. Any other kind writes its type word first, because the
        // reader applies a type word to the next \tx only.
        for (const QTextOption::Tab& tab : f.tabPositions()) {
            if (tab.type == QTextOption::RightTab)
                out += "\\tqr";
            else if (tab.type == QTextOption::CenterTab)
                out += "\\tqc";
            else if (tab.type == QTextOption::DelimiterTab)
                out += "\\tqdec";
            out += "\\tx" + QByteArray::number(twips(tab.position));
        }
        QByteArray groups;
        // Two descriptions are written: a \pn group that other readers understand, which can only
        // say numbered or bulleted, and a starred \vlvelist group with the number of the exact Qt
        // style. The reader lets \vlvelist override the \pn kind.
        if (QTextList* list = block.textList()) {
            const auto style = list->format().style();
            const bool numbered = style == QTextListFormat::ListDecimal;
            // The bullet symbols are written as bytes in the file's code page.
            const QByteArray symbol = style == QTextListFormat::ListCircle ? "o" : style == QTextListFormat::ListSquare ? "\\'a7" : "\\'b7";
            if (numbered)
                groups += "{\\*\\pn\\pnlvlbody\\pndec\\pnstart1\\pnindent360{\\pntxta.}}";
            else
                groups += "{\\*\\pn\\pnlvlblt\\pnindent360{\\pntxtb" + symbol + "}}";
            groups += "{\\*\\vlvelist" + QByteArray::number(int(style)) + "}"; // the exact style, for this reader
        }
        // The groups end the paragraph's words; without them a blank does.
        return groups.isEmpty() ? out + " " : out + groups;
    }

    // Each fragment is enclosed in a group, so its character properties end at the closing brace
    // and never leak into the next fragment.
    QByteArray run(const QTextCharFormat& f, const QString& s)
    {
        QByteArray out = "{";
        const QString family = familyOf(f);
        out += "\\f" + QByteArray::number(font(family.isEmpty() ? m_doc.defaultFont().family() : family));
        // A size of 0 or less means the format sets none, and the document's default size is used
        // instead. \fs counts half-points: 10.5 points is written as \fs21.
        const qreal size = f.fontPointSize() > 0 ? f.fontPointSize() : m_doc.defaultFont().pointSizeF();
        out += "\\fs" + QByteArray::number(int(std::lround(size * 2)));
        if (f.fontWeight() >= QFont::Bold)
            out += "\\b";
        if (f.fontItalic())
            out += "\\i";
        if (f.fontUnderline())
            out += "\\ul";
        if (f.fontStrikeOut())
            out += "\\strike";
        // A colour is written only when a brush is set, so text without one keeps the automatic
        // colour.
        if (f.foreground().style() != Qt::NoBrush)
            out += "\\cf" + QByteArray::number(colour(f.foreground().color()));
        if (f.background().style() != Qt::NoBrush)
            out += "\\highlight" + QByteArray::number(colour(f.background().color()));
        return out + " " + text(s) + "}";
    }

    const QTextDocument& m_doc;
    std::vector<QString> m_fonts;
    std::vector<QColor> m_colours;
};

// ---- reading ------------------------------------------------------------------------------

struct State {
    // -1 means no \f has been read yet, and charFormat() then sets no family.
    int font = -1;
    qreal size = 12;
    bool bold = false, italic = false, underline = false, strike = false;
    // These are indices into the reader's colour table, and 0 means automatic.
    int fg = 0, bg = 0;
    int uc = 1;
    bool skip = false;             // a destination whose text is not the document's
    enum class Dest { Text, Fonts, Colours, Skip } dest = Dest::Text;
    // Paragraph
    Qt::Alignment align = Qt::AlignLeft;
    qreal fi = 0, li = 0, ri = 0;
    // Tab stops collected from \tx. nextTab holds the type announced for the next stop and goes
    // back to left once that stop is added.
    QList<QTextOption::Tab> tabs;
    QTextOption::TabType nextTab = QTextOption::LeftTab;
    int list = 0;                  // 0 none, else a QTextListFormat::Style (negative values)
};

// Sizes and lengths as Word takes them: a hostile number must not make a glyph of a million
// points or a margin of a kilometre, which the layout would then try to draw.
constexpr qreal kMaxPoints = 1638;
constexpr qreal kMaxIndentTwips = 31680; // 22 inches
constexpr int kMaxWordLetters = 32;      // a longer control word is not RTF's
constexpr int kMaxUnknownNamed = 40;

// Converts twips to points after clamping them: \li720 gives 36 points, and \li99999 is clamped to
// 31680, which gives 1584 points.
qreal boundedTwips(int n)
{
    return std::clamp<qreal>(n, -kMaxIndentTwips, kMaxIndentTwips) / 20.0;
}

// The reader runs twice: a count pass that touches no document and stops at the first bound
// met, then, only when all is within bounds, the pass that fills the document.
class Reader {
public:
    // The data is held by reference and must outlive the Reader. With a null document only the
    // counting happens, and with null warnings no messages are gathered.
    Reader(const QByteArray& data, QTextDocument* doc, QStringList* warnings)
        : m_data(data), m_doc(doc), m_warnings(warnings)
    {
    }

    bool run()
    {
        // Leading whitespace is ignored, and anything that does not open with {\rtf is rejected
        // without a refusal message.
        if (!m_data.trimmed().startsWith("{\\rtf"))
            return false;
        if (m_data.size() > kMaxFileBytes)
            return refuse(QStringLiteral("the file is larger than %1 MB").arg(kMaxFileBytes >> 20));
        if (m_doc)
            m_cursor = QTextCursor(m_doc);
        // The bottom State is the document's defaults. '}' never pops it, so surplus closing
        // braces do not empty the stack.
        m_stack.push_back(State());
        const qsizetype n = m_data.size();
        qsizetype i = 0;
        // The loop stops as soon as any count sets a refusal, so the counting pass ends at the
        // first bound it exceeds.
        while (i < n && m_refusal.isEmpty()) {
            const char c = m_data[i];
            if (c == '{') {
                flushText();
                // The limit is checked before pushing, so the stack holds at most kMaxGroupDepth +
                // 1 states.
                if (int(m_stack.size()) > kMaxGroupDepth)
                    return refuse(QStringLiteral("its groups nest deeper than %1 levels").arg(kMaxGroupDepth));
                // A new group starts as a copy of its parent's state. Whatever it changes is
                // thrown away at its '}', except the paragraph fields.
                m_stack.push_back(m_stack.back());
                ++i;
            } else if (c == '}') {
                flushText();
                const State closed = m_stack.back();
                if (m_stack.size() > 1)
                    m_stack.pop_back();
                // Without this, the last font of a table whose entry lacks a closing semicolon
                // would be lost when the table's group ends.
                if (closed.dest == State::Dest::Fonts && !m_fontName.trimmed().isEmpty())
                    endFont(); // an entry without its closing semicolon
                // Paragraph properties outlive the group they were set in until \pard.
                keepParagraph(closed);
                ++i;
            } else if (c == '\\') {
                i = control(i + 1);
            } else if (c == '\r' || c == '\n') {
                // Bare line breaks in RTF are layout of the file, not text. Only a backslash
                // followed by a line break ends a paragraph.
                ++i;
            } else {
                // A raw byte is taken as Latin-1, while \'hh escapes go through the code page.
                addChar(QChar(uchar(c)));
                ++i;
            }
        }
        flushText();
        if (!m_refusal.isEmpty())
            return false;
        if (m_doc) {
            // The last paragraph gets its format here, because no \par follows it to call
            // applyBlock().
            applyBlock();
            // A closing \par ends the last paragraph; it starts no empty one.
            if (m_cursor.block().length() <= 1 && m_doc->blockCount() > 1 && m_endedWithPar)
                m_cursor.deletePreviousChar();
        }
        // Warnings are appended to the list, never replacing it: first the names of ignored
        // control words, then each distinct limit that was hit.
        if (m_warnings) {
            if (!m_unknown.empty()) {
                QStringList names(m_unknown.begin(), m_unknown.end());
                if (m_unknownMore)
                    names << QStringLiteral("…");
                *m_warnings << QStringLiteral("Passed over: ") + names.join(' ');
            }
            *m_warnings << m_cut;
        }
        return true;
    }

    QString refusal() const { return m_refusal; }

private:
    // Only the reason is stored here. count() keeps the first reason, because it checks that none
    // is set yet.
    bool refuse(const QString& why)
    {
        m_refusal = why;
        return false;
    }

    State& st() { return m_stack.back(); }

    // A font of the East European character set (238) reads its bytes as code page 1250.
    int codePage() const
    {
        // The charset of the current font wins over \ansicpg. A font without a charset entry uses
        // m_codePage, which starts at 1252.
        const auto charset = m_fontCharsets.find(m_stack.back().font);
        if (charset != m_fontCharsets.end() && charset->second == 238)
            return 1250;
        return m_codePage;
    }

    // Each limit message is recorded once, however often it is reached.
    void cut(const QString& what)
    {
        if (!m_cut.contains(what))
            m_cut << what;
    }

    // Runs after the group's state is popped. It copies the paragraph fields of the closed group
    // onto the enclosing state. This is how a \pnlvlblt inside a skipped \pn group still marks the
    // paragraph as a list.
    void keepParagraph(const State& closed)
    {
        State& s = st();
        s.align = closed.align;
        s.fi = closed.fi;
        s.li = closed.li;
        s.ri = closed.ri;
        s.tabs = closed.tabs;
        s.list = closed.list;
    }

    void addChar(QChar ch)
    {
        const State& s = st();
        // Inside the font table, characters build the current font name and ';' ends the entry.
        if (s.dest == State::Dest::Fonts) {
            if (ch != QLatin1Char(';'))
                m_fontName += ch;
            else
                endFont();
            return;
        }
        if (s.dest == State::Dest::Colours) {
            // An entry with no \red, \green or \blue becomes an invalid QColor, which charFormat()
            // treats as automatic. This applies to the leading empty entry, which is index 0.
            if (ch == QLatin1Char(';')) {
                if (int(m_colours.size()) < kMaxTableEntries)
                    m_colours.push_back(m_colourSet ? m_colour : QColor());
                else
                    cut(QStringLiteral("Colours after the first %1 passed over").arg(kMaxTableEntries));
                m_colour = QColor(0, 0, 0);
                m_colourSet = false;
            }
            return;
        }
        // Destinations marked Skip and \pntext groups drop their characters. Plain text also
        // clears m_endedWithPar, so only a \par with nothing after it counts as a closing one.
        if (s.dest != State::Dest::Text || s.skip)
            return;
        m_endedWithPar = false;
        if (m_skipChars > 0) { // the stand-in after \uN
            --m_skipChars;
            return;
        }
        m_text += ch;
    }

    void endFont()
    {
        // Past the table limit only font numbers already present are updated, so \f references
        // that are already resolved keep working. Names are cut to 256 characters.
        if (m_fontNumber >= 0) {
            if (int(m_fonts.size()) < kMaxTableEntries || m_fonts.count(m_fontNumber))
                m_fonts[m_fontNumber] = m_fontName.trimmed().left(256);
            else
                cut(QStringLiteral("Fonts after the first %1 passed over").arg(kMaxTableEntries));
        }
        m_fontNumber = -1;
        m_fontName.clear();
    }

    QTextCharFormat charFormat() const
    {
        const State& s = m_stack.back();
        QTextCharFormat f;
        // A font number not in the table, or with an empty name, leaves the family unset, and the
        // document default applies.
        const auto font = m_fonts.find(s.font);
        if (font != m_fonts.end() && !font->second.isEmpty())
            f.setFontFamilies(QStringList{font->second});
        f.setFontPointSize(s.size);
        f.setFontWeight(s.bold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(s.italic);
        f.setFontUnderline(s.underline);
        f.setFontStrikeOut(s.strike);
        // Entry 0 of the colour table is the automatic colour (an empty entry).
        if (s.fg > 0 && s.fg < int(m_colours.size()) && m_colours[size_t(s.fg)].isValid())
            f.setForeground(m_colours[size_t(s.fg)]);
        if (s.bg > 0 && s.bg < int(m_colours.size()) && m_colours[size_t(s.bg)].isValid())
            f.setBackground(m_colours[size_t(s.bg)]);
        return f;
    }

    // Adds to a running total. Crossing the bound sets the refusal, which stops run()'s loop.
    void count(qint64& counter, qint64 bound, qint64 by, const char* what)
    {
        counter += by;
        if (counter > bound && m_refusal.isEmpty())
            refuse(QStringLiteral("it holds more than %1 %2").arg(bound).arg(QLatin1String(what)));
    }

    // Each flush is one run of uniform format, so every format change costs one run toward
    // kMaxRuns. Text is inserted only in the filling pass.
    void flushText()
    {
        if (m_text.isEmpty())
            return;
        count(m_chars, kMaxTextChars, m_text.size(), "characters");
        count(m_runs, kMaxRuns, 1, "pieces of differently formatted text");
        if (m_doc)
            m_cursor.insertText(m_text, charFormat());
        m_text.clear();
    }

    // Paragraph properties are applied when the paragraph ends, so the values in force at \par are
    // the ones that hold.
    void applyBlock()
    {
        const State& s = st();
        QTextBlockFormat f;
        f.setAlignment(s.align);
        f.setTextIndent(s.fi);
        f.setLeftMargin(s.li);
        f.setRightMargin(s.ri);
        f.setTabPositions(s.tabs);
        m_cursor.setBlockFormat(f);
        if (s.list != 0) {
            // Joining a list keeps the paragraph's own format (merged, so the list stays).
            QTextBlock previous = m_cursor.block().previous();
            QTextList* list = previous.isValid() ? previous.textList() : nullptr;
            // A paragraph whose previous block is a list of the same style continues that list.
            // Any other style starts a new list, so two adjacent lists of different styles stay
            // separate.
            if (list && int(list->format().style()) == s.list) {
                list->add(m_cursor.block());
            } else {
                QTextListFormat lf;
                lf.setStyle(QTextListFormat::Style(s.list));
                m_cursor.createList(lf);
            }
            m_cursor.mergeBlockFormat(f);
        }
    }

    // The paragraph break itself counts as one character. In the counting pass, or once a bound is
    // exceeded, nothing is inserted.
    void paragraphEnd()
    {
        m_endedWithPar = true;
        flushText();
        count(m_chars, kMaxTextChars, 1, "characters");
        count(m_paragraphs, kMaxParagraphs, 1, "paragraphs");
        if (!m_doc || !m_refusal.isEmpty())
            return;
        applyBlock();
        // The new block starts with the current character format, so an empty paragraph keeps the
        // font in force.
        m_cursor.insertBlock(QTextBlockFormat(), charFormat());
    }

    // Takes the index just after a backslash and returns the index where scanning resumes.
    qsizetype control(qsizetype i)
    {
        const qsizetype n = m_data.size();
        if (i >= n)
            return i;
        const char c = m_data[i];
        if (!std::isalpha(uchar(c))) {
            switch (c) {
            case '\\': case '{': case '}': addChar(QChar(uchar(c))); return i + 1;
            case '~': addChar(QChar::Nbsp); return i + 1;
            case '_': addChar(QChar(0x2011)); return i + 1;
            case '-': return i + 1;
            // \* marks the group as skipped, and the flag makes the next control word skip
            // quietly, without being listed as unknown.
            case '*':
                st().dest = State::Dest::Skip; // an optional destination
                m_starred = true;
                return i + 1;
            case '\'': {
                // \'hh needs two more bytes. When they are missing the escape is dropped and
                // scanning goes to the end of the data.
                if (i + 2 < n) {
                    bool ok = false;
                    const int v = QByteArrayView(m_data).sliced(i + 1, 2).toInt(&ok, 16);
                    if (ok && v >= 0 && v < 256)
                        addChar(fromCodePage(codePage(), v));
                }
                return std::min(i + 3, n);
            }
            // A backslash followed by a line break is a paragraph end, the same as \par.
            case '\r': case '\n': paragraphEnd(); return i + 1;
            default: return i + 1;
            }
        }
        qsizetype j = i;
        while (j < n && std::isalpha(uchar(m_data[j])))
            ++j;
        // Letters past the first kMaxWordLetters are still consumed but are not part of the name
        // that is compared and reported.
        const QByteArrayView word = QByteArrayView(m_data).sliced(i, std::min<qsizetype>(j - i, kMaxWordLetters));
        bool hasNumber = false;
        int number = 0;
        if (j < n && (m_data[j] == '-' || std::isdigit(uchar(m_data[j])))) {
            const bool negative = m_data[j] == '-';
            qsizetype k = negative ? j + 1 : j;
            qint64 value = 0;
            while (k < n && std::isdigit(uchar(m_data[k]))) {
                // The running value stops at 2^32, so a long run of digits cannot overflow.
                // \fs99999999999 ends up as INT_MAX.
                value = std::min<qint64>(value * 10 + (m_data[k] - '0'), qint64(1) << 32);
                hasNumber = true;
                ++k;
            }
            // RTF's numbers are 32-bit; a longer one is held at the end of that range.
            number = int(std::clamp<qint64>(negative ? -value : value, INT_MIN, INT_MAX));
            j = k;
        }
        // A single space after a control word is its delimiter and not text.
        if (j < n && m_data[j] == ' ')
            ++j;
        if (word == "bin" && hasNumber) // bytes that are not RTF; they belong to the destination
            return number > 0 && number < n - j ? j + number : n;
        controlWord(word, hasNumber, number);
        return j;
    }

    void controlWord(QByteArrayView w, bool has, int n)
    {
        // The order of these checks matters. Destination switches come first. Then the font and
        // colour tables consume their own words. Then skipped destinations, and only after those
        // the words that affect text.
        State& s = st();
        // The starred flag applies only to the word right after \*, so it is cleared here on every
        // call.
        const bool starred = m_starred;
        m_starred = false;
        if (w == "fonttbl") { s.dest = State::Dest::Fonts; return; }
        if (w == "colortbl") { s.dest = State::Dest::Colours; m_colour = QColor(0, 0, 0); m_colourSet = false; return; }
        if (w == "pn") {  // a list's description: read its kind, not its text
            s.dest = State::Dest::Skip;
            return;
        }
        if (w == "pnlvlblt") { s.list = int(QTextListFormat::ListDisc); return; }
        if (w == "pnlvlbody" || w == "pndec") { s.list = int(QTextListFormat::ListDecimal); return; }
        // The number is accepted only within Qt's list styles, from ListDisc (-1) down to
        // ListUpperRoman (-8): \vlvelist-4 gives a decimal list. This check comes before the
        // starred test, so the starred group still takes effect.
        if (w == "vlvelist" && has) {
            if (n <= int(QTextListFormat::ListDisc) && n >= int(QTextListFormat::ListUpperRoman))
                s.list = n;
            return;
        }
        if (w == "pntext") { s.skip = true; return; }
        if (w == "ansicpg" && has) { m_codePage = n; return; }
        if (s.dest == State::Dest::Fonts) {
            if (w == "f" && has) { endFont(); m_fontNumber = n; }
            if (w == "fcharset" && has && m_fontNumber >= 0 && int(m_fontCharsets.size()) < kMaxTableEntries)
                m_fontCharsets[m_fontNumber] = n;
            return;
        }
        if (s.dest == State::Dest::Colours) {
            if (w == "red") { m_colour.setRed(std::clamp(n, 0, 255)); m_colourSet = true; }
            else if (w == "green") { m_colour.setGreen(std::clamp(n, 0, 255)); m_colourSet = true; }
            else if (w == "blue") { m_colour.setBlue(std::clamp(n, 0, 255)); m_colourSet = true; }
            return;
        }
        if (starred || w == "stylesheet" || w == "info" || w == "pict" || w == "object" || w == "header" ||
            w == "footer" || w == "footnote" || w == "listtable" || w == "listoverridetable" || w == "themedata" ||
            w == "xmlnstbl" || w == "generator" || w == "field" || w == "fldinst") {
            if (!starred)
                unknown(w);
            s.dest = State::Dest::Skip;
            return;
        }
        if (w == "par") { paragraphEnd(); return; }
        if (w == "line") { addChar(QChar::LineSeparator); return; }
        if (w == "tab") { addChar(QLatin1Char('\t')); return; }
        if (w == "u" && has) {
            if (n >= -32768 && n <= 65535)
                addChar(QChar(char16_t(n < 0 ? n + 65536 : n)));
            m_skipChars = s.uc;
            return;
        }
        if (w == "uc") { s.uc = has ? std::clamp(n, 0, 16) : 1; return; }
        // \pard flushes pending text before resetting. These words are not followed by the general
        // flush further down.
        if (w == "pard") {
            flushText();
            s.align = Qt::AlignLeft;
            s.fi = s.li = s.ri = 0;
            s.tabs.clear();
            s.list = 0;
            return;
        }
        if (w == "plain") {
            flushText();
            s.bold = s.italic = s.underline = s.strike = false;
            s.fg = s.bg = 0;
            s.size = 12;
            return;
        }
        if (w == "ql") { s.align = Qt::AlignLeft; return; }
        if (w == "qc") { s.align = Qt::AlignHCenter; return; }
        if (w == "qr") { s.align = Qt::AlignRight; return; }
        if (w == "qj") { s.align = Qt::AlignJustify; return; }
        if (w == "fi") { s.fi = boundedTwips(n); return; }
        if (w == "li") { s.li = boundedTwips(n); return; }
        if (w == "ri") { s.ri = boundedTwips(n); return; }
        if (w == "tqr") { s.nextTab = QTextOption::RightTab; return; }
        if (w == "tqc") { s.nextTab = QTextOption::CenterTab; return; }
        if (w == "tqdec") { s.nextTab = QTextOption::DelimiterTab; return; }
        if (w == "tx") {
            if (s.tabs.size() >= kMaxTabStops) {
                cut(QStringLiteral("Tab stops after the first %1 of a paragraph passed over").arg(kMaxTabStops));
                return;
            }
            QTextOption::Tab tab;
            tab.position = boundedTwips(std::max(n, 0));
            tab.type = s.nextTab;
            s.tabs << tab;
            s.nextTab = QTextOption::LeftTab;
            return;
        }
        // Character formats change the text that follows.
        flushText();
        if (w == "f") { s.font = n; return; }
        // Sizes are in half-points: \fs24 gives 12 points. \fs with 0, no number or a negative
        // number gives 12, and sizes are capped at kMaxPoints.
        if (w == "fs") { s.size = has && n > 0 ? std::min(n / 2.0, kMaxPoints) : 12; return; }
        // A toggle without a number, or with any number other than 0, turns the property on: \b
        // on, \b0 off.
        if (w == "b") { s.bold = !has || n != 0; return; }
        if (w == "i") { s.italic = !has || n != 0; return; }
        if (w == "ul") { s.underline = !has || n != 0; return; }
        if (w == "ulnone") { s.underline = false; return; }
        if (w == "strike") { s.strike = !has || n != 0; return; }
        if (w == "cf") { s.fg = n; return; }
        if (w == "highlight" || w == "cb" || w == "chcbpat") { s.bg = n; return; }
        // Words in this list are ignored silently. Any word that no check matches is named in the
        // warning.
        static const char* const known[] = {"rtf", "ansi", "ansicpg", "deff", "fnil", "froman", "fswiss", "fmodern",
                                            "fscript", "fdecor", "ftech", "fcharset", "fprq", "viewkind", "lang",
                                            "pnindent", "pnstart", "pntxta", "pntxtb", "pnf", "nowidctlpar",
                                            "sa", "sb", "sl", "slmult", "deflang", "paperw", "paperh",
                                            "margl", "margr", "margt", "margb", "widowctrl", "cf0"};
        for (const char* k : known)
            if (w == k)
                return;
        unknown(w);
    }

    // The warning names what was passed over, up to a few dozen names.
    void unknown(QByteArrayView w)
    {
        // Up to kMaxUnknownNamed distinct names are kept. Any further new name only sets the flag
        // that adds "…" to the warning.
        const QString name = QString::fromLatin1(w);
        if (int(m_unknown.size()) < kMaxUnknownNamed)
            m_unknown.insert(name);
        else if (!m_unknown.count(name))
            m_unknownMore = true;
    }

    const QByteArray& m_data;
    QTextDocument* m_doc;
    QStringList* m_warnings;
    QTextCursor m_cursor;
    std::vector<State> m_stack;
    QString m_text;
    std::map<int, QString> m_fonts;
    int m_fontNumber = -1;
    QString m_fontName;
    std::vector<QColor> m_colours;
    QColor m_colour;
    bool m_colourSet = false;
    bool m_starred = false;
    int m_skipChars = 0;
    bool m_endedWithPar = false;
    int m_codePage = 1252;
    std::map<int, int> m_fontCharsets;
    std::set<QString> m_unknown;
    bool m_unknownMore = false;
    QStringList m_cut;
    qint64 m_chars = 0, m_paragraphs = 0, m_runs = 0;
    QString m_refusal;
};

} // namespace

QByteArray write(const QTextDocument& document)
{
    return Writer(document).run();
}

// On refusal the document is left untouched and refusal receives the reason. The counting pass
// gets no warnings list, so warnings are reported only once.
bool read(const QByteArray& data, QTextDocument& document, QStringList* warnings, QString* refusal)
{
    // The counting pass has no document, so none of its work is visible to the caller.
    Reader counting(data, nullptr, nullptr);
    if (!counting.run()) {
        if (refusal)
            *refusal = counting.refusal();
        return false;
    }
    // One step in the document, and none to undo: the text read is where its history starts.
    const bool undo = document.isUndoRedoEnabled();
    // Undo recording is switched off around the clear and the load, and then restored to its
    // previous setting.
    document.setUndoRedoEnabled(false);
    document.clear();
    QTextCursor block(&document);
    block.beginEditBlock();
    // The result of the filling pass is ignored, and true is returned once it has run.
    Reader(data, &document, warnings).run();
    block.endEditBlock();
    document.setUndoRedoEnabled(undo);
    return true;
}

} // namespace ext::rtf
