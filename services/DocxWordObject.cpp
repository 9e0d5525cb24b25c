#include "services/DocxWordObject.h"

#include "services/OfficeAutomation.h"
#include "services/OfficePackage.h"
#include "runtime/FileReplace.h"
#include "runtime/FileStamp.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QImageReader>
#include <QStandardPaths>
#include <QUrl>
#include <QLocale>
#include <QRegularExpression>
#include <pugixml.hpp>
#include <cstring>
#include <limits>
#include <optional>
#include <set>
#include <utility>

namespace office {

namespace {

struct Format {
    bool bold = false, italic = false, underline = false;
    QString font, colour; // colour as RRGGBB
    double size = 0;
};

struct Run {
    QString text;
    bool pageBreak = false;
    Format format;
    int picture = -1; // the drawing's number in the document, -1 for text
    QSize size;       // of the picture, in pixels
    std::string rel;  // the picture's relationship, when it is kept in the document
    std::string link; // the relationship to the picture's file, when it is linked
    const char* breakType = nullptr; // with pageBreak: "page", "column", or "" for a line break
};

const char* const WordNs = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const QLatin1String ReadOnlyText("the document is open read-only: save it under another name");
const char* const RelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// The word processor's colour indexes to colours.
const char* const IndexColours[] = {"auto",   "000000", "0000FF", "00FFFF", "00FF00", "FF00FF", "FF0000", "FFFF00", "FFFFFF",
                                    "000080", "008080", "008000", "800080", "800000", "808000", "808080", "C0C0C0"};

QString clean(const QString& text)
{
    QString s;
    for (QChar ch : text)
        s += (ch.unicode() < 0x20 && ch != '\t') ? QChar(' ') : ch;
    return s;
}

// Fills an empty run element.
void fillRun(pugi::xml_node run, const Run& r)
{
    const Format& f = r.format;
    if (f.bold || f.italic || f.underline || !f.font.isEmpty() || !f.colour.isEmpty() || f.size > 0) {
        pugi::xml_node pr = run.append_child("w:rPr");
        if (!f.font.isEmpty()) {
            pugi::xml_node fonts = pr.append_child("w:rFonts");
            for (const char* a : {"w:ascii", "w:hAnsi", "w:cs"})
                fonts.append_attribute(a) = f.font.toUtf8().constData();
        }
        if (f.bold)
            pr.append_child("w:b");
        if (f.italic)
            pr.append_child("w:i");
        if (!f.colour.isEmpty())
            pr.append_child("w:color").append_attribute("w:val") = f.colour.toUtf8().constData();
        if (f.size > 0)
            pr.append_child("w:sz").append_attribute("w:val") = int(f.size * 2);
        if (f.underline)
            pr.append_child("w:u").append_attribute("w:val") = "single";
    }
    if (r.pageBreak) {
        pugi::xml_node br = run.append_child("w:br");
        if (!r.breakType || *r.breakType)
            br.append_attribute("w:type") = r.breakType ? r.breakType : "page";
        return;
    }
    if (r.picture >= 0) {
        // A picture in line with the text, at its own size (96 pixels to the inch).
        const qint64 cx = qint64(r.size.width()) * 9525, cy = qint64(r.size.height()) * 9525;
        const std::string id = std::to_string(r.picture), rel = r.rel;
        pugi::xml_node inl = run.append_child("w:drawing").append_child("wp:inline");
        pugi::xml_node extent = inl.append_child("wp:extent");
        extent.append_attribute("cx") = cx;
        extent.append_attribute("cy") = cy;
        pugi::xml_node docPr = inl.append_child("wp:docPr");
        docPr.append_attribute("id") = id.c_str();
        docPr.append_attribute("name") = ("Picture " + id).c_str();
        pugi::xml_node graphic = inl.append_child("a:graphic");
        graphic.append_attribute("xmlns:a") = "http://schemas.openxmlformats.org/drawingml/2006/main";
        pugi::xml_node data = graphic.append_child("a:graphicData");
        data.append_attribute("uri") = "http://schemas.openxmlformats.org/drawingml/2006/picture";
        pugi::xml_node pic = data.append_child("pic:pic");
        pic.append_attribute("xmlns:pic") = "http://schemas.openxmlformats.org/drawingml/2006/picture";
        pugi::xml_node nv = pic.append_child("pic:nvPicPr");
        pugi::xml_node cNv = nv.append_child("pic:cNvPr");
        cNv.append_attribute("id") = id.c_str();
        cNv.append_attribute("name") = ("picture" + id).c_str();
        nv.append_child("pic:cNvPicPr");
        pugi::xml_node fill = pic.append_child("pic:blipFill");
        pugi::xml_node blip = fill.append_child("a:blip");
        if (!rel.empty())
            blip.append_attribute("r:embed") = rel.c_str();
        if (!r.link.empty())
            blip.append_attribute("r:link") = r.link.c_str();
        fill.append_child("a:stretch").append_child("a:fillRect");
        pugi::xml_node sp = pic.append_child("pic:spPr");
        pugi::xml_node xfrm = sp.append_child("a:xfrm");
        pugi::xml_node off = xfrm.append_child("a:off");
        off.append_attribute("x") = 0;
        off.append_attribute("y") = 0;
        pugi::xml_node ext = xfrm.append_child("a:ext");
        ext.append_attribute("cx") = cx;
        ext.append_attribute("cy") = cy;
        sp.append_child("a:prstGeom").append_attribute("prst") = "rect";
        return;
    }
    // Tabs inside typed text stay tabs.
    const QStringList pieces = clean(r.text).split(QLatin1Char('\t'));
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i)
            run.append_child("w:tab");
        pugi::xml_node t = run.append_child("w:t");
        t.append_attribute("xml:space") = "preserve";
        t.text().set(pieces[i].toUtf8().constData());
    }
}

const char* const WpNs = "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";
const char* const PackageRelNs = "http://schemas.openxmlformats.org/package/2006/relationships";
const char* const RelType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
const char* const MainPart = "word/document.xml";

const char* const SkeletonTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/word/document.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
    "</Types>";
const char* const SkeletonRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"word/document.xml\"/>"
    "</Relationships>";
const char* const SkeletonDocumentRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"/>";
const char* const SkeletonDocument =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\">"
    "<w:body><w:p/><w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/>"
    "<w:pgMar w:top=\"1440\" w:bottom=\"1440\" w:left=\"1440\" w:right=\"1440\" w:header=\"720\" w:footer=\"720\" w:gutter=\"0\"/>"
    "</w:sectPr></w:body></w:document>";

bool named(pugi::xml_node n, const char* name) { return std::strcmp(n.name(), name) == 0; }

// The local part of an element's name ("w:t" -> "t").
const char* localName(pugi::xml_node n)
{
    const char* colon = std::strchr(n.name(), ':');
    return colon ? colon + 1 : n.name();
}

// The next node in document order after `n` within `top`; with `skip`, n's children are passed over.
pugi::xml_node nextInOrder(pugi::xml_node n, pugi::xml_node top, bool skip = false)
{
    if (!skip && n.first_child())
        return n.first_child();
    while (n && n != top) {
        if (n.next_sibling())
            return n.next_sibling();
        n = n.parent();
    }
    return {};
}

// A break as the word processor gives it in text: a page break as a form feed, a column
// break as character 14, a line break as a vertical tab.
QString breakText(pugi::xml_node br)
{
    const char* type = br.attribute("w:type").value();
    return std::strcmp(type, "page") == 0 ? QStringLiteral("\f") : std::strcmp(type, "column") == 0 ? QString(QChar(14)) : QStringLiteral("\v");
}

// Subtrees whose text is not the document's own: the second form of content given twice
// (mc:Fallback), deleted text and field codes.
bool passedOver(pugi::xml_node n) { return named(n, "mc:Fallback"); }

// The pieces of a paragraph's own text in order: text elements, tabs and page breaks. Text of
// paragraphs nested inside it (text boxes) belongs to those.
struct Piece {
    pugi::xml_node node;
    QString text;
};
std::vector<Piece> piecesOf(pugi::xml_node p)
{
    std::vector<Piece> out;
    for (pugi::xml_node n = p.first_child(); n;) {
        bool skip = passedOver(n) || named(n, "w:p") || named(n, "w:txbxContent");
        if (named(n, "w:t"))
            out.push_back({n, QString::fromUtf8(n.text().get())}), skip = true;
        else if (named(n, "w:tab") && n.parent() && named(n.parent(), "w:r"))
            out.push_back({n, QStringLiteral("\t")});
        else if (named(n, "w:br") && n.parent() && named(n.parent(), "w:r"))
            out.push_back({n, breakText(n)});
        n = nextInOrder(n, p, skip);
    }
    return out;
}

QString paragraphText(pugi::xml_node p)
{
    QString t;
    for (const Piece& piece : piecesOf(p))
        t += piece.text;
    return t;
}

// A paragraph's text as a search sees it: field results (a merge field's «Name») are no
// text of the document's own, so they stand as object marks of the same length.
QString searchText(pugi::xml_node p)
{
    QString out;
    int depth = 0; // inside complex fields
    for (pugi::xml_node n = p.first_child(); n;) {
        bool skip = passedOver(n) || named(n, "w:p") || named(n, "w:txbxContent");
        if (named(n, "w:fldChar")) {
            const std::string type = n.attribute("w:fldCharType").value();
            depth = type == "begin" ? depth + 1 : type == "end" ? std::max(0, depth - 1) : depth;
        }
        QString piece;
        if (named(n, "w:t"))
            piece = QString::fromUtf8(n.text().get()), skip = true;
        else if (named(n, "w:tab") && n.parent() && named(n.parent(), "w:r"))
            piece = QStringLiteral("\t");
        else if (named(n, "w:br") && n.parent() && named(n.parent(), "w:r"))
            piece = breakText(n);
        if (!piece.isEmpty()) {
            bool inField = depth > 0;
            for (pugi::xml_node up = n.parent(); up && up != p && !inField; up = up.parent())
                inField = named(up, "w:fldSimple");
            out += inField ? QString(piece.size(), QChar(0xFFFC)) : piece;
        }
        n = nextInOrder(n, p, skip);
    }
    return out;
}

// Removes the text from..to of a paragraph (tabs and breaks included); runs stay.
void deleteText(pugi::xml_node p, int from, int to)
{
    int at = 0;
    for (Piece piece : piecesOf(p)) {
        const int s0 = at, s1 = at + int(piece.text.size());
        at = s1;
        if (s1 <= from || s0 >= to)
            continue;
        if (!named(piece.node, "w:t")) {
            piece.node.parent().remove_child(piece.node);
            continue;
        }
        const int a = std::max(from, s0) - s0, b = std::min(to, s1) - s0;
        piece.node.text().set(QString(piece.text).remove(a, b - a).toUtf8().constData());
        if (!piece.node.attribute("xml:space"))
            piece.node.append_attribute("xml:space") = "preserve";
    }
}

// Text copied or cut, for pasting within the program.
QString& ownClipboard()
{
    static QString text;
    return text;
}

// The text of a story in one pass: paragraphs end with a carriage return, table cells with
// their paragraphs; content given twice is read once.
QString storyText(pugi::xml_node story)
{
    QString out;
    for (pugi::xml_node n = story.first_child(); n;) {
        bool skip = passedOver(n);
        if (named(n, "w:t"))
            out += QString::fromUtf8(n.text().get()), skip = true;
        else if (named(n, "w:tab") && n.parent() && named(n.parent(), "w:r"))
            out += QLatin1Char('\t');
        else if (named(n, "w:br") && n.parent() && named(n.parent(), "w:r"))
            out += breakText(n);
        // A paragraph ends once its last descendant is passed.
        pugi::xml_node next = nextInOrder(n, story, skip);
        for (pugi::xml_node up = (skip || !n.first_child()) ? n : pugi::xml_node(); up && up != story; up = up.parent()) {
            if (named(up, "w:p"))
                out += QLatin1Char('\r');
            if (up.next_sibling())
                break;
        }
        n = next;
    }
    return out;
}

// A wildcard search text as a regular expression: ? is one character, * any run of them,
// [abc], [a-z] and [!...] one character of (or not of) the set; a backslash takes the next
// character as it stands; < and > are the start and end of a word, @ one or more of what
// precedes, {n}, {n,} and {n,m} that many, ( ) a group. Nothing for a malformed pattern.
std::optional<QString> wildcardPattern(const QString& pattern)
{
    // Taken by code points, so a letter outside the basic plane is one character.
    const QList<uint> text = pattern.toUcs4();
    auto literal = [](uint c) { return QStringLiteral("\\x{%1}").arg(c, 0, 16); };
    QString out;
    bool repeatable = false; // something stands before a repetition
    int depth = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const uint c = text[i];
        if (c == '?' || c == '*') {
            out += c == '?' ? QStringLiteral("[\\s\\S]") : QStringLiteral("[\\s\\S]*?");
            repeatable = c == '?';
        } else if (c == '[') {
            const qsizetype close = text.indexOf(uint(']'), i + 2);
            if (close < 0)
                return std::nullopt;
            QList<uint> set = text.mid(i + 1, close - i - 1);
            const bool negated = set.front() == '!';
            if (negated)
                set.removeFirst();
            if (set.isEmpty())
                return std::nullopt;
            QString cls = negated ? QStringLiteral("[^") : QStringLiteral("[");
            for (qsizetype k = 0; k < set.size(); ++k) {
                if (k + 2 < set.size() && set[k + 1] == '-') {
                    if (set[k] > set[k + 2])
                        return std::nullopt; // a range runs upwards
                    cls += literal(set[k]) + QLatin1Char('-') + literal(set[k + 2]);
                    k += 2;
                } else {
                    cls += literal(set[k]);
                }
            }
            out += cls + QLatin1Char(']');
            i = close;
            repeatable = true;
        } else if (c == '\\') {
            if (++i == text.size())
                return std::nullopt;
            out += literal(text[i]);
            repeatable = true;
        } else if (c == '<' || c == '>') {
            out += c == '<' ? QStringLiteral("(?<!\\w)(?=\\w)") : QStringLiteral("(?<=\\w)(?!\\w)");
            repeatable = false;
        } else if (c == '@') {
            if (!repeatable)
                return std::nullopt;
            out += QLatin1Char('+');
            repeatable = false;
        } else if (c == '{') {
            // {n}, {n,} or {n,m}; a semicolon stands for the comma where that is the list separator.
            qsizetype k = i + 1;
            QString low, high;
            bool comma = false;
            for (; k < text.size() && text[k] != '}'; ++k) {
                if ((text[k] == ',' || text[k] == ';') && !comma)
                    comma = true;
                else if (text[k] >= '0' && text[k] <= '9' && (comma ? high : low).size() < 4)
                    (comma ? high : low) += QChar(char16_t(text[k]));
                else
                    return std::nullopt;
            }
            if (!repeatable || k == text.size() || low.isEmpty() || (!high.isEmpty() && high.toInt() < low.toInt()))
                return std::nullopt;
            out += QLatin1Char('{') + low + (comma ? QLatin1Char(',') + high : QString()) + QLatin1Char('}');
            i = k;
            repeatable = false;
        } else if (c == '(') {
            out += QStringLiteral("(?:");
            ++depth;
            repeatable = false;
        } else if (c == ')') {
            if (depth-- == 0)
                return std::nullopt;
            out += QLatin1Char(')');
            repeatable = true;
        } else {
            out += literal(c);
            repeatable = true;
        }
    }
    if (depth != 0)
        return std::nullopt;
    return out;
}

pugi::xml_node rootElement(pugi::xml_node n)
{
    while (n.parent() && n.parent().type() != pugi::node_document)
        n = n.parent();
    return n;
}

// The element `n` belongs to directly under `top`.
pugi::xml_node topLevel(pugi::xml_node n, pugi::xml_node top)
{
    while (n && n.parent() != top)
        n = n.parent();
    return n;
}

// The text a paragraph belongs to: the text box it stands in, or the story.
pugi::xml_node frameOf(pugi::xml_node p, pugi::xml_node story)
{
    for (pugi::xml_node up = p.parent(); up && up != story; up = up.parent())
        if (named(up, "w:txbxContent"))
            return up;
    return story;
}

// A new w:r before `before` in `parent` (at the end when `before` is null).
pugi::xml_node newRun(pugi::xml_node parent, pugi::xml_node before, const Run& r)
{
    pugi::xml_node run = before ? parent.insert_child_before("w:r", before) : parent.append_child("w:r");
    fillRun(run, r);
    return run;
}

struct Document {
    QString path; // the file it was opened from or saved to; empty for a new one
    bool readOnly = false; // opened read-only: its own file is never written
    vrt::FileStamp readAs; // its file as it was read or last written here
    Package package;
    std::map<QString, std::unique_ptr<pugi::xml_document>> parts; // parsed parts, by entry name
    std::set<QString> changed;
};

struct Cursor {
    int paragraph = -1; // among the story's paragraphs; -1: the end
    int offset = -1;    // in the paragraph's text; -1: its end
    auto operator<=>(const Cursor&) const = default;
};

// A place found by a search: a paragraph and the match's ends in its text.
struct Found {
    pugi::xml_node paragraph;
    int from = 0, to = 0;
};

class DocxWordObject : public AutomationObject {
public:
    QString read(const QString& path) override;
    void write(const QString& path, const QVariant& value) override;

private:
    Document* doc()
    {
        if (m_docs.empty()) {
            fail(QStringLiteral("no active document"));
            return nullptr;
        }
        return m_docs[size_t(m_active)].get();
    }
    pugi::xml_document* part(Document* d, const QString& name);
    void changed(const QString& name) { doc()->changed.insert(name); }
    QString storyPart(bool make);
    pugi::xml_node story(bool make = true);
    std::vector<pugi::xml_node> paragraphs(pugi::xml_node story);
    pugi::xml_node lastParagraph(pugi::xml_node story);
    pugi::xml_node sectPr();
    QString relsOf(const QString& partName) const;
    std::string addRelationship(const QString& partName, const QString& type, const QString& target, bool external = false);
    bool sectionBreak(const char* type);
    QString resolved(const QString& file, int which) const;
    void addContentType(const QString& partName, const QString& contentType, const QString& extension = {});
    bool editable(pugi::xml_node root, bool drawing = false);
    Cursor& cursor() { return m_cursors[m_seek]; }
    pugi::xml_node cursorParagraph(int* offset);
    pugi::xml_node insertRun(const Run& r);
    pugi::xml_node runAt(pugi::xml_node p, int offset, const Run& r);
    std::pair<Cursor, Cursor> selection();
    void collapse() { m_anchors.erase(m_seek); }
    QString selectedText();
    bool deleteSelection();
    std::optional<Found> find(const QRegularExpression& search, bool fromCursor);
    bool addMergeField(const QString& name);
    void type(const QString& text);
    void newParagraph();
    bool convertToTable(int lines);
    int replaceAll(pugi::xml_node story, const QString& what, const QString& with);
    bool gotoBookmark(const QString& name);
    QString move(const PathMember& m, int direction);
    int lineStep(const std::vector<pugi::xml_node>& ps, const std::vector<int>& lane, pugi::xml_node frame, int at, int step);
    int enteredFromBelow(const std::vector<pugi::xml_node>& ps, const std::vector<int>& lane, int from, pugi::xml_node container);
    bool save(const QString& path);
    bool readyToClose(const QString& mode, int index);
    bool open(const QString& path, bool asTemplate, bool readOnly = false);
    void setPage(const char* which, const QString& value);
    void notAvailable(const QString& what) { fail(QStringLiteral("not available: ") + what); }

    std::vector<std::unique_ptr<Document>> m_docs;
    int m_active = 0;
    int m_seek = 0;
    std::map<int, Cursor> m_cursors;
    std::map<int, Cursor> m_anchors; // the other end of a selection, by story, while there is one
    Format m_format;
    int m_selectedLines = 0;
    bool m_tableMade = false;
    QString m_findText;
    bool m_findMatchCase = false;
    bool m_findWholeWord = false;
    bool m_findWildcards = false;
    bool m_findSoundsLike = false;
    bool m_findWordForms = false;
    QString m_rangeText; // the text of the range handed out last
    bool m_visible = false;
    int m_viewType = 3; // print layout
    std::map<int, QString> m_defaultPaths;
};

pugi::xml_document* DocxWordObject::part(Document* d, const QString& name)
{
    auto it = d->parts.find(name);
    if (it != d->parts.end())
        return it->second.get();
    const QByteArray* bytes = d->package.entry(name);
    if (!bytes)
        return nullptr;
    QString error;
    auto x = parsePart(*bytes, &error);
    if (!x)
        return fail(name + QStringLiteral(": ") + error), nullptr;
    return (d->parts[name] = std::move(x)).get();
}

QString DocxWordObject::relsOf(const QString& partName) const
{
    const qsizetype slash = partName.lastIndexOf(QLatin1Char('/'));
    return partName.left(slash + 1) + QStringLiteral("_rels/") + partName.mid(slash + 1) + QStringLiteral(".rels");
}

std::string DocxWordObject::addRelationship(const QString& partName, const QString& type, const QString& target, bool external)
{
    Document* d = doc();
    const QString relsName = relsOf(partName);
    if (!d->package.entry(relsName))
        d->package.put(relsName, QByteArray(SkeletonDocumentRels));
    pugi::xml_document* rels = part(d, relsName);
    if (!rels)
        return {};
    pugi::xml_node root = rels->child("Relationships");
    if (!root) {
        root = rels->append_child("Relationships");
        root.append_attribute("xmlns") = PackageRelNs;
    }
    std::string id;
    for (int k = 1; id.empty(); ++k) {
        const std::string candidate = "rIdVelmora" + std::to_string(k);
        if (!root.find_child_by_attribute("Relationship", "Id", candidate.c_str()))
            id = candidate;
    }
    pugi::xml_node rel = root.append_child("Relationship");
    rel.append_attribute("Id") = id.c_str();
    rel.append_attribute("Type") = (QString::fromLatin1(RelType) + type).toUtf8().constData();
    rel.append_attribute("Target") = target.toUtf8().constData();
    if (external)
        rel.append_attribute("TargetMode") = "External";
    changed(relsName);
    return id;
}

void DocxWordObject::addContentType(const QString& partName, const QString& contentType, const QString& extension)
{
    Document* d = doc();
    pugi::xml_document* types = part(d, QStringLiteral("[Content_Types].xml"));
    if (!types)
        return;
    pugi::xml_node root = types->child("Types");
    if (!extension.isEmpty()) {
        for (pugi::xml_node n : root.children("Default"))
            if (QString::fromUtf8(n.attribute("Extension").value()).compare(extension, Qt::CaseInsensitive) == 0)
                return;
        pugi::xml_node n = root.prepend_child("Default");
        n.append_attribute("Extension") = extension.toUtf8().constData();
        n.append_attribute("ContentType") = contentType.toUtf8().constData();
    } else {
        pugi::xml_node n = root.append_child("Override");
        n.append_attribute("PartName") = ("/" + partName).toUtf8().constData();
        n.append_attribute("ContentType") = contentType.toUtf8().constData();
    }
    changed(QStringLiteral("[Content_Types].xml"));
}

// Edits write elements under the usual prefixes; a part that binds them otherwise is left as
// it is rather than changed wrongly.
bool DocxWordObject::editable(pugi::xml_node root, bool drawing)
{
    const std::pair<const char*, const char*> needed[] = {{"xmlns:w", WordNs}, {"xmlns:r", RelNs}, {"xmlns:wp", WpNs}};
    for (const auto& [attribute, uri] : needed) {
        if (!drawing && std::strcmp(attribute, "xmlns:w") != 0)
            continue;
        pugi::xml_attribute a = root.attribute(attribute);
        if (!a)
            root.append_attribute(attribute) = uri;
        else if (std::strcmp(a.value(), uri) != 0)
            return notAvailable(QStringLiteral("changing a document whose markup binds its names otherwise")), false;
    }
    return true;
}

pugi::xml_node DocxWordObject::sectPr()
{
    Document* d = doc();
    pugi::xml_document* x = d ? part(d, QString::fromLatin1(MainPart)) : nullptr;
    if (!x)
        return {};
    pugi::xml_node body = x->document_element().child("w:body");
    pugi::xml_node s = body.last_child();
    if (!named(s, "w:sectPr"))
        s = body.append_child("w:sectPr");
    return s;
}

// The part of the story the seek view names: the document, or its header or footer (made
// when asked to and missing).
QString DocxWordObject::storyPart(bool make)
{
    if (m_seek == 0)
        return QString::fromLatin1(MainPart);
    Document* d = doc();
    const bool header = m_seek == 9;
    const char* reference = header ? "w:headerReference" : "w:footerReference";
    pugi::xml_node sect = sectPr();
    if (!sect)
        return {};
    pugi::xml_node chosen;
    for (pugi::xml_node r : sect.children(reference))
        if (!chosen || std::strcmp(r.attribute("w:type").value(), "default") == 0)
            chosen = r;
    if (chosen) {
        pugi::xml_document* rels = part(d, relsOf(QString::fromLatin1(MainPart)));
        const char* id = chosen.attribute("r:id").value();
        if (rels)
            for (pugi::xml_node rel : rels->child("Relationships").children("Relationship"))
                if (std::strcmp(rel.attribute("Id").value(), id) == 0) {
                    const QString target = QString::fromUtf8(rel.attribute("Target").value());
                    return target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("word/") + target;
                }
        return {};
    }
    if (!make)
        return {};
    const char* kind = header ? "header" : "footer";
    QString name;
    for (int k = 1; name.isEmpty() || d->package.entry(name); ++k)
        name = QStringLiteral("word/%1%2.xml").arg(QLatin1String(kind)).arg(k);
    const QByteArray root = header ? "w:hdr" : "w:ftr";
    d->package.put(name, "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<" + root + " xmlns:w=\"" + WordNs
                             + "\" xmlns:r=\"" + RelNs + "\" xmlns:wp=\"" + WpNs + "\"><w:p/></" + root + ">");
    changed(name);
    const std::string id = addRelationship(QString::fromLatin1(MainPart), QLatin1String(kind), name.mid(5));
    addContentType(name, QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.%1+xml").arg(QLatin1String(kind)));
    // References come first in a section's properties, headers before footers.
    pugi::xml_node before = sect.first_child();
    if (!header)
        while (before && named(before, "w:headerReference"))
            before = before.next_sibling();
    pugi::xml_node ref = before ? sect.insert_child_before(reference, before) : sect.append_child(reference);
    ref.append_attribute("w:type") = "default";
    ref.append_attribute("r:id") = id.c_str();
    changed(QString::fromLatin1(MainPart));
    return name;
}

pugi::xml_node DocxWordObject::story(bool make)
{
    Document* d = doc();
    if (!d)
        return {};
    const QString name = storyPart(make);
    pugi::xml_document* x = name.isEmpty() ? nullptr : part(d, name);
    if (!x)
        return {};
    pugi::xml_node root = x->document_element();
    return m_seek == 0 ? root.child("w:body") : root;
}

// Every paragraph of the story in the order of its text, those in table cells and text boxes
// included: the cursor stands in any of them.
std::vector<pugi::xml_node> DocxWordObject::paragraphs(pugi::xml_node story)
{
    std::vector<pugi::xml_node> out;
    for (pugi::xml_node n = story.first_child(); n; n = nextInOrder(n, story, passedOver(n)))
        if (named(n, "w:p"))
            out.push_back(n);
    return out;
}

// The paragraph at the end of the story's own text; a story that ends in a table gets one
// after it, as word processors keep.
pugi::xml_node DocxWordObject::lastParagraph(pugi::xml_node s)
{
    pugi::xml_node last = s.last_child();
    while (last && (named(last, "w:sectPr") || last.type() != pugi::node_element))
        last = last.previous_sibling();
    while (last && !named(last, "w:p") && !named(last, "w:tbl") && !named(last, "w:sdt"))
        last = last.previous_sibling();
    if (last && named(last, "w:p"))
        return last;
    pugi::xml_node p = last ? s.insert_child_after("w:p", last) : s.prepend_child("w:p");
    changed(storyPart(false));
    return p;
}

// The paragraph the cursor stands in, made when the story has none; `offset` within its text.
pugi::xml_node DocxWordObject::cursorParagraph(int* offset)
{
    pugi::xml_node s = story();
    if (!s)
        return {};
    std::vector<pugi::xml_node> ps = paragraphs(s);
    if (ps.empty()) {
        pugi::xml_node last = s.last_child();
        ps.push_back(named(last, "w:sectPr") ? s.insert_child_before("w:p", last) : s.append_child("w:p"));
    }
    Cursor& c = cursor();
    pugi::xml_node p;
    if (c.paragraph < 0 || c.paragraph >= int(ps.size()))
        p = lastParagraph(s);
    else
        p = ps[size_t(c.paragraph)];
    const int length = int(paragraphText(p).size());
    *offset = c.offset < 0 || c.offset > length ? length : c.offset;
    return p;
}

// A run at the cursor, splitting the run the cursor stands in; the cursor moves past it and
// nothing stays selected.
pugi::xml_node DocxWordObject::insertRun(const Run& r)
{
    int offset = 0;
    pugi::xml_node p = cursorParagraph(&offset);
    if (!p || !editable(rootElement(p), r.picture >= 0))
        return {};
    collapse();
    pugi::xml_node run = runAt(p, offset, r);
    Cursor& c = cursor();
    const std::vector<pugi::xml_node> ps = paragraphs(story());
    c.paragraph = int(std::find(ps.begin(), ps.end(), p) - ps.begin());
    c.offset = offset + int(r.pageBreak || r.picture >= 0 ? 1 : clean(r.text).size());
    changed(storyPart(false));
    return run;
}

// A run at `offset` in the text of `p`, splitting the run that stands there.
pugi::xml_node DocxWordObject::runAt(pugi::xml_node p, int offset, const Run& r)
{
    const std::vector<Piece> pieces = piecesOf(p);
    pugi::xml_node run;
    int at = 0;
    for (const Piece& piece : pieces) {
        const int end = at + int(piece.text.size());
        if (offset >= end) {
            at = end;
            continue;
        }
        // The cursor is before or inside this piece: split its run there.
        pugi::xml_node r0 = piece.node.parent();
        const int inside = offset - at;
        if (inside == 0 && piece.node == r0.first_child().next_sibling() && named(r0.first_child(), "w:rPr"))
            run = newRun(r0.parent(), r0, r);
        else if (inside == 0 && piece.node == r0.first_child())
            run = newRun(r0.parent(), r0, r);
        else {
            pugi::xml_node r1 = r0.parent().insert_copy_after(r0, r0);
            // r0 keeps what goes before the cursor, r1 what follows.
            int index = 0, pieceIndex = 0;
            for (pugi::xml_node k = r0.first_child(); k; k = k.next_sibling(), ++index)
                if (k == piece.node)
                    pieceIndex = index;
            index = 0;
            for (pugi::xml_node k = r0.first_child(); k;) {
                pugi::xml_node next = k.next_sibling();
                if (index > pieceIndex || (index == pieceIndex && inside == 0))
                    r0.remove_child(k);
                else if (index == pieceIndex)
                    k.text().set(piece.text.left(inside).toUtf8().constData());
                k = next, ++index;
            }
            index = 0;
            for (pugi::xml_node k = r1.first_child(); k;) {
                pugi::xml_node next = k.next_sibling();
                if (index < pieceIndex && !named(k, "w:rPr"))
                    r1.remove_child(k);
                else if (index == pieceIndex && inside > 0)
                    k.text().set(piece.text.mid(inside).toUtf8().constData());
                k = next, ++index;
            }
            for (pugi::xml_node t : {r0.child("w:t"), r1.child("w:t")})
                if (t && !t.attribute("xml:space"))
                    t.append_attribute("xml:space") = "preserve";
            run = newRun(r0.parent(), r1, r);
        }
        break;
    }
    // At the end of the text: right after its last run, so what stands after the text (a
    // bookmark, an anchored text box) stays after it.
    // A field that ends the text is passed as a whole.
    if (!run && !pieces.empty()) {
        pugi::xml_node after = pieces.back().node.parent();
        while (after.parent() != p && named(after.parent(), "w:fldSimple"))
            after = after.parent();
        for (pugi::xml_node k = after.next_sibling(); k && named(k, "w:r") && (k.child("w:fldChar") || k.child("w:instrText")); k = k.next_sibling())
            after = k;
        run = newRun(after.parent(), after.next_sibling(), r);
    }
    if (!run)
        run = newRun(p, {}, r);
    return run;
}

// The selection's two ends, the earlier first; the cursor twice when nothing is selected.
std::pair<Cursor, Cursor> DocxWordObject::selection()
{
    int offset = 0;
    pugi::xml_node p = cursorParagraph(&offset);
    if (!p)
        return {};
    const std::vector<pugi::xml_node> ps = paragraphs(story());
    Cursor c{int(std::find(ps.begin(), ps.end(), p) - ps.begin()), offset};
    const auto it = m_anchors.find(m_seek);
    if (it == m_anchors.end())
        return {c, c};
    Cursor a = it->second;
    if (a.paragraph < 0 || a.paragraph >= int(ps.size()))
        a.paragraph = int(ps.size()) - 1;
    const int length = int(paragraphText(ps[size_t(a.paragraph)]).size());
    if (a.offset < 0 || a.offset > length)
        a.offset = length;
    return a < c ? std::pair{a, c} : std::pair{c, a};
}

QString DocxWordObject::selectedText()
{
    const auto [a, b] = selection();
    const pugi::xml_node s = story();
    const std::vector<pugi::xml_node> ps = paragraphs(s);
    if (a.paragraph < 0 || b.paragraph >= int(ps.size()))
        return {};
    // A text box inside the selected text is no part of it.
    const pugi::xml_node frame = frameOf(ps[size_t(a.paragraph)], s);
    QString out;
    for (int i = a.paragraph; i <= b.paragraph; ++i) {
        if (frameOf(ps[size_t(i)], s) != frame)
            continue;
        const QString t = paragraphText(ps[size_t(i)]);
        const int from = i == a.paragraph ? a.offset : 0, to = i == b.paragraph ? b.offset : int(t.size());
        if (i > a.paragraph)
            out += QLatin1Char('\n');
        out += t.mid(from, to - from);
    }
    return out;
}

// What is selected goes; paragraphs it runs over become one. The cursor stands where it was.
// A selection that runs into or out of a table takes the text and leaves the cells: every
// cell keeps its paragraph.
bool DocxWordObject::deleteSelection()
{
    const auto [a, b] = selection();
    m_anchors.erase(m_seek);
    if (a == b)
        return true;
    pugi::xml_node s = story();
    const std::vector<pugi::xml_node> ps = paragraphs(s);
    pugi::xml_node first = ps[size_t(a.paragraph)], last = ps[size_t(b.paragraph)];
    if (!editable(rootElement(first)))
        return false;
    if (first == last) {
        deleteText(first, a.offset, b.offset);
    } else if (first.parent() == last.parent()) {
        pugi::xml_node parent = first.parent();
        deleteText(first, a.offset, std::numeric_limits<int>::max());
        deleteText(last, 0, b.offset);
        for (pugi::xml_node n = first.next_sibling(); n && n != last;) {
            pugi::xml_node next = n.next_sibling();
            parent.remove_child(n);
            n = next;
        }
        for (pugi::xml_node k = last.first_child(); k;) {
            pugi::xml_node next = k.next_sibling();
            if (!named(k, "w:pPr"))
                first.append_move(k);
            k = next;
        }
        parent.remove_child(last);
    } else {
        const pugi::xml_node frame = frameOf(first, s);
        deleteText(first, a.offset, std::numeric_limits<int>::max());
        deleteText(last, 0, b.offset);
        for (int i = a.paragraph + 1; i < b.paragraph; ++i) {
            pugi::xml_node p = ps[size_t(i)];
            if (frameOf(p, s) != frame)
                continue;
            deleteText(p, 0, std::numeric_limits<int>::max());
            // A paragraph goes when another stays beside it; a cell's last one, one that ends a
            // section and one that holds more than text stay.
            const bool needed = !p.next_sibling("w:p") && (named(p.parent(), "w:tc") || !p.previous_sibling("w:p"));
            const bool more = p.child("w:pPr").child("w:sectPr")
                              || p.find_child([](pugi::xml_node k) { return !named(k, "w:pPr") && !named(k, "w:r"); });
            if (!needed && !more)
                p.parent().remove_child(p);
        }
    }
    cursor() = a;
    changed(storyPart(false));
    return true;
}

// The first match after the cursor (or the selection's end), going on from the story's start;
// a match does not run over a paragraph's end or into a field's result.
std::optional<Found> DocxWordObject::find(const QRegularExpression& search, bool fromCursor)
{
    pugi::xml_node s = story(false);
    if (!s)
        return std::nullopt;
    const Cursor end = fromCursor ? selection().second : Cursor{};
    const std::vector<pugi::xml_node> all = paragraphs(s); // in tables and text boxes too
    int start = 0, startOffset = 0;
    if (end.paragraph >= 0 && end.paragraph < int(all.size()))
        start = end.paragraph, startOffset = end.offset;
    for (int pass = 0; pass < 2; ++pass)
        for (int i = pass == 0 ? start : 0; i < int(all.size()) && (pass == 0 || i <= start); ++i) {
            const QString text = searchText(all[size_t(i)]);
            for (auto it = search.globalMatch(text, pass == 0 && i == start ? startOffset : 0); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                if (m.capturedLength() > 0)
                    return Found{all[size_t(i)], int(m.capturedStart()), int(m.capturedEnd())};
            }
        }
    return std::nullopt;
}

// The selection (or the place of the cursor) becomes a merge field named `name`.
bool DocxWordObject::addMergeField(const QString& name)
{
    int at = 0;
    if (!deleteSelection())
        return false;
    pugi::xml_node p = cursorParagraph(&at);
    if (!p || !editable(rootElement(p)))
        return false;
    const QString shown = QStringLiteral("\u00AB") + name + QStringLiteral("\u00BB");
    // A field as word processors write it: its code, then the result shown until a merge.
    pugi::xml_node result = runAt(p, at, Run{shown, false, m_format, -1, {}, {}, {}, nullptr});
    pugi::xml_node parent = result.parent();
    const auto mark = [](pugi::xml_node run, const char* type) { run.append_child("w:fldChar").append_attribute("w:fldCharType") = type; };
    mark(parent.insert_child_before("w:r", result), "begin");
    pugi::xml_node code = parent.insert_child_before("w:r", result).append_child("w:instrText");
    code.append_attribute("xml:space") = "preserve";
    code.text().set((name.contains(QLatin1Char(' ')) ? QStringLiteral(" MERGEFIELD \"%1\" ").arg(name) : QStringLiteral(" MERGEFIELD %1 ").arg(name)).toUtf8().constData());
    mark(parent.insert_child_before("w:r", result), "separate");
    mark(parent.insert_child_after("w:r", result), "end");
    const std::vector<pugi::xml_node> ps = paragraphs(story());
    if (const auto it = std::find(ps.begin(), ps.end(), p); it != ps.end())
        cursor() = Cursor{int(it - ps.begin()), at + int(shown.size())};
    changed(storyPart(false));
    return true;
}

// Enter: what follows the cursor moves to a new paragraph of the same kind.
void DocxWordObject::newParagraph()
{
    pugi::xml_node marker = insertRun(Run{QString(), false, {}, -1, {}, {}, {}, nullptr});
    if (!marker)
        return;
    pugi::xml_node p = marker.parent();
    while (p && !named(p, "w:p"))
        p = p.parent();
    pugi::xml_node next = p.parent().insert_child_after("w:p", p);
    if (pugi::xml_node pr = p.child("w:pPr"))
        next.append_copy(pr);
    pugi::xml_node top = topLevel(marker, p);
    for (pugi::xml_node k = top.next_sibling(); k;) {
        pugi::xml_node after = k.next_sibling();
        next.append_move(k);
        k = after;
    }
    marker.parent().remove_child(marker);
    Cursor& c = cursor();
    const std::vector<pugi::xml_node> ps = paragraphs(story());
    c.paragraph = int(std::find(ps.begin(), ps.end(), next) - ps.begin());
    c.offset = 0;
}

void DocxWordObject::type(const QString& text)
{
    const QStringList lines = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n')).split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i)
            newParagraph();
        if (!lines[i].isEmpty() && !insertRun(Run{lines[i], false, m_format, -1, {}, {}, {}, nullptr}))
            return;
    }
}

// The `lines` paragraphs above the cursor (with the cursor's own when it stands inside text)
// become a table, their tabs separating the cells. The lines are those of the text around the
// cursor (a table cell's, inside a table): a table or text box above ends them.
bool DocxWordObject::convertToTable(int lines)
{
    int offset = 0;
    pugi::xml_node at = cursorParagraph(&offset);
    if (!at || !editable(rootElement(at)))
        return false;
    pugi::xml_node parent = at.parent();
    std::vector<pugi::xml_node> taken; // from the last line up
    auto above = [](pugi::xml_node n) {
        for (n = n.previous_sibling(); n && !named(n, "w:p") && !named(n, "w:tbl") && !named(n, "w:sdt"); n = n.previous_sibling()) {
        }
        return n;
    };
    for (pugi::xml_node p = offset == 0 ? above(at) : at; p && named(p, "w:p") && int(taken.size()) < lines; p = above(p))
        taken.push_back(p);
    if (lines <= 0 || taken.empty())
        return fail(QStringLiteral("no lines selected for a table")), false;
    std::reverse(taken.begin(), taken.end());
    std::vector<QStringList> rows;
    for (pugi::xml_node p : taken)
        rows.push_back(paragraphText(p).split(QLatin1Char('\t')));
    pugi::xml_node tbl = parent.insert_child_before("w:tbl", taken.front());
    pugi::xml_node pr = tbl.append_child("w:tblPr");
    pugi::xml_node w = pr.append_child("w:tblW");
    w.append_attribute("w:w") = 0;
    w.append_attribute("w:type") = "auto";
    pugi::xml_node borders = pr.append_child("w:tblBorders");
    for (const char* side : {"w:top", "w:left", "w:bottom", "w:right", "w:insideH", "w:insideV"}) {
        pugi::xml_node b = borders.append_child(side);
        b.append_attribute("w:val") = "single";
        b.append_attribute("w:sz") = 4;
    }
    qsizetype columns = 0;
    for (const QStringList& row : rows)
        columns = std::max(columns, row.size());
    pugi::xml_node grid = tbl.append_child("w:tblGrid");
    for (qsizetype c = 0; c < columns; ++c)
        grid.append_child("w:gridCol").append_attribute("w:w") = int(9000 / columns);
    for (const QStringList& row : rows) {
        pugi::xml_node tr = tbl.append_child("w:tr");
        for (qsizetype c = 0; c < columns; ++c) {
            pugi::xml_node p = tr.append_child("w:tc").append_child("w:p");
            if (c < row.size() && !row[c].isEmpty())
                newRun(p, {}, Run{row[c], false, {}, -1, {}, {}, {}, nullptr});
        }
    }
    for (pugi::xml_node p : taken)
        parent.remove_child(p);
    // The cursor goes below the table, to a paragraph of its own.
    pugi::xml_node after = tbl.next_sibling();
    if (!named(after, "w:p"))
        after = parent.insert_child_after("w:p", tbl);
    const std::vector<pugi::xml_node> now = paragraphs(story());
    cursor() = Cursor{int(std::find(now.begin(), now.end(), after) - now.begin()), offset == 0 ? 0 : -1};
    changed(storyPart(false));
    return true;
}

// Replaces every `what` in the story's paragraphs, also where it runs over several runs; the
// replacement takes the format of the run the match begins in. How many were replaced.
int DocxWordObject::replaceAll(pugi::xml_node s, const QString& what, const QString& with)
{
    int count = 0;
    std::vector<pugi::xml_node> all;
    for (pugi::xml_node n = s.first_child(); n; n = nextInOrder(n, s, passedOver(n)))
        if (named(n, "w:p"))
            all.push_back(n);
    for (pugi::xml_node p : all) {
        std::vector<Piece> pieces = piecesOf(p);
        QString full;
        std::vector<int> starts;
        for (const Piece& piece : pieces) {
            starts.push_back(int(full.size()));
            full += piece.text;
        }
        std::vector<int> matches;
        for (qsizetype at = full.indexOf(what); at >= 0; at = full.indexOf(what, at + what.size()))
            matches.push_back(int(at));
        // From the last match back, so the earlier places stay where they were.
        for (auto m = matches.rbegin(); m != matches.rend(); ++m) {
            const int a = *m, b = a + int(what.size());
            bool onlyText = true;
            for (size_t i = 0; i < pieces.size(); ++i)
                if (starts[i] < b && starts[i] + pieces[i].text.size() > a && !named(pieces[i].node, "w:t"))
                    onlyText = false;
            if (!onlyText)
                continue; // a match over a tab or a break is left
            for (size_t i = pieces.size(); i-- > 0;) {
                const int s0 = starts[i], s1 = s0 + int(pieces[i].text.size());
                if (s1 <= a || s0 >= b)
                    continue;
                const int from = std::max(a, s0) - s0, to = std::min(b, s1) - s0;
                QString t = pieces[i].text;
                t.replace(from, to - from, s0 <= a ? with : QString());
                pieces[i].text = t;
                pieces[i].node.text().set(t.toUtf8().constData());
                if (!pieces[i].node.attribute("xml:space"))
                    pieces[i].node.append_attribute("xml:space") = "preserve";
            }
            ++count;
        }
    }
    return count;
}

// The cursor goes to where the bookmark starts, in the story of the seek view.
bool DocxWordObject::gotoBookmark(const QString& name)
{
    pugi::xml_node s = story(false);
    const std::string wanted = name.toStdString();
    pugi::xml_node mark;
    for (pugi::xml_node n = s.first_child(); n && !mark; n = nextInOrder(n, s, passedOver(n)))
        if (named(n, "w:bookmarkStart") && wanted == n.attribute("w:name").value())
            mark = n;
    if (!mark)
        return fail(QStringLiteral("no bookmark named ") + name), false;
    pugi::xml_node p = mark.parent();
    while (p && !named(p, "w:p"))
        p = p.parent();
    // A bookmark between paragraphs (or cells) marks the start of the next one.
    if (!p) {
        p = mark;
        while (p && !named(p, "w:p"))
            p = nextInOrder(p, s, passedOver(p));
        if (!p)
            return fail(QStringLiteral("no text at the bookmark ") + name), false;
        mark = p.first_child();
    }
    const std::vector<pugi::xml_node> ps = paragraphs(s);
    const auto top = std::find(ps.begin(), ps.end(), p);
    if (top == ps.end())
        return fail(QStringLiteral("no text at the bookmark ") + name), false;
    // The paragraph's own text before the bookmark.
    int offset = 0;
    for (pugi::xml_node n = p.first_child(); n && n != mark;) {
        const bool skip = passedOver(n) || named(n, "w:p") || named(n, "w:txbxContent");
        if (named(n, "w:t"))
            offset += int(QString::fromUtf8(n.text().get()).size());
        else if ((named(n, "w:tab") || named(n, "w:br")) && named(n.parent(), "w:r"))
            ++offset;
        n = nextInOrder(n, p, skip);
    }
    collapse();
    cursor() = Cursor{int(top - ps.begin()), offset};
    return true;
}

namespace {

// Whether `box` holds `n`.
bool within(pugi::xml_node n, pugi::xml_node box)
{
    for (; n; n = n.parent())
        if (n == box)
            return true;
    return false;
}

// The first grid column of a table cell, counting the columns the cells before it span.
int gridColumn(pugi::xml_node cell)
{
    int column = 0;
    for (pugi::xml_node c = cell.previous_sibling("w:tc"); c; c = c.previous_sibling("w:tc"))
        column += std::max(1, c.child("w:tcPr").child("w:gridSpan").attribute("w:val").as_int(1));
    return column;
}

// The cell of `row` over grid column `column`; its last cell when the row is shorter.
pugi::xml_node cellOverColumn(pugi::xml_node row, int column)
{
    pugi::xml_node last;
    int at = 0;
    for (pugi::xml_node c = row.child("w:tc"); c; c = c.next_sibling("w:tc")) {
        at += std::max(1, c.child("w:tcPr").child("w:gridSpan").attribute("w:val").as_int(1));
        last = c;
        if (column < at)
            return c;
    }
    return last;
}

} // namespace

// One line down (`step` 1) or up (-1) from place `at` of `lane`: the next paragraph of the
// text, except that from a cell's last (first) paragraph the cell below (above) comes next,
// as the table stands on the page, and from its last (first) row the text after (before) it.
// A table is entered at its first column, from above into its first row, from below into its
// last. `at` itself when there is no line to go to.
int DocxWordObject::lineStep(const std::vector<pugi::xml_node>& ps, const std::vector<int>& lane, pugi::xml_node frame, int at, int step)
{
    const int next = at + step;
    if (next < 0 || next >= int(lane.size()))
        return at;
    pugi::xml_node cell;
    for (pugi::xml_node up = ps[size_t(lane[size_t(at)])].parent(); up && up != frame && !cell; up = up.parent())
        if (named(up, "w:tc"))
            cell = up;
    const pugi::xml_node to = ps[size_t(lane[size_t(next)])];
    // Up into a table from below, in the text around it or within the cell the cursor is in.
    if (step < 0 && (!cell || within(to, cell)))
        return enteredFromBelow(ps, lane, next, cell ? cell : frame);
    if (!cell || within(to, cell))
        return next;
    const pugi::xml_node row = cell.parent(), table = row.parent();
    const pugi::xml_node other = step > 0 ? row.next_sibling("w:tr") : row.previous_sibling("w:tr");
    const pugi::xml_node target = other ? cellOverColumn(other, gridColumn(cell)) : pugi::xml_node();
    for (int i = next; i >= 0 && i < int(lane.size()); i += step) {
        const pugi::xml_node p = ps[size_t(lane[size_t(i)])];
        if (target ? within(p, target) : !within(p, table)) {
            if (step > 0)
                return i;
            // Up into the cell above, or above the table within its own cell: a table there
            // is entered as from below.
            const pugi::xml_node around = target ? target : table.parent();
            return within(p, around) ? enteredFromBelow(ps, lane, i, around) : i;
        }
    }
    return at;
}

// Where a move up from below into `container` lands, `from` being its last line: that line,
// unless it lies in a table, which is entered at its last row's first cell, and so on into a
// table nested there.
int DocxWordObject::enteredFromBelow(const std::vector<pugi::xml_node>& ps, const std::vector<int>& lane, int from, pugi::xml_node container)
{
    for (;;) {
        pugi::xml_node entered;
        for (pugi::xml_node up = ps[size_t(lane[size_t(from)])].parent(); up && up != container; up = up.parent())
            if (named(up, "w:tbl"))
                entered = up;
        pugi::xml_node lastRow;
        for (pugi::xml_node row : entered.children("w:tr"))
            lastRow = row;
        const pugi::xml_node first = lastRow ? cellOverColumn(lastRow, 0) : pugi::xml_node();
        if (!first)
            return from;
        int i = from;
        while (i >= 0 && !within(ps[size_t(lane[size_t(i)])], first))
            --i;
        if (i < 0)
            return from;
        from = i;
        container = first;
    }
}

// Moves the cursor: by lines (paragraphs) up and down, by characters left and right, through
// table cells as through the text around them. A text box is a text of its own: a move stays
// inside the one the cursor is in, and the text around it passes it by. The answer is how far
// it went.
QString DocxWordObject::move(const PathMember& m, int direction)
{
    const int unit = m.arg(0).isEmpty() ? (direction == 1 || direction == -1 ? 1 : 5) : m.arg(0).toInt();
    const int count = m.arg(1).isEmpty() ? 1 : m.arg(1).toInt();
    const bool extend = toFlag(m.arg(2));
    if ((direction == 2 || direction == -2) && unit != 5 && unit != 4)
        return notAvailable(QStringLiteral("moving up or down by that unit")), QString();
    if ((direction == 1 || direction == -1) && unit != 1)
        return notAvailable(QStringLiteral("moving left or right by that unit")), QString();
    int offset = 0;
    pugi::xml_node p = cursorParagraph(&offset);
    if (!p)
        return {};
    const pugi::xml_node s = story();
    const std::vector<pugi::xml_node> ps = paragraphs(s);
    int index = int(std::find(ps.begin(), ps.end(), p) - ps.begin());
    // Extending keeps the selection's other end where it is; a plain move first drops the
    // selection, at its start going left or up, at its end going right or down.
    const bool selected = m_anchors.count(m_seek) && selection().first != selection().second;
    if (extend) {
        if (!m_anchors.count(m_seek))
            m_anchors[m_seek] = Cursor{index, offset};
    } else if (selected) {
        const auto [a, b] = selection();
        collapse();
        const Cursor to = direction < 0 ? a : b;
        index = to.paragraph, offset = to.offset;
        cursor() = to;
    } else
        collapse();
    // The paragraphs of the text the cursor is in, and its place among them.
    const pugi::xml_node frame = frameOf(ps[size_t(index)], s);
    std::vector<int> lane;
    for (int i = 0; i < int(ps.size()); ++i)
        if (frameOf(ps[size_t(i)], s) == frame)
            lane.push_back(i);
    int at = int(std::find(lane.begin(), lane.end(), index) - lane.begin());
    if (direction == 2 || direction == -2) { // up and down
        // Lines selected upwards are what a table is made of.
        if (extend && direction == -2)
            m_selectedLines = count;
        int moved = 0;
        for (int target = at; moved < count; ++moved, at = target)
            if ((target = lineStep(ps, lane, frame, at, direction > 0 ? 1 : -1)) == at)
                break;
        const int length = int(paragraphText(ps[size_t(lane[size_t(at)])]).size());
        cursor() = Cursor{lane[size_t(at)], unit == 4 ? 0 : std::min(offset, length)};
        return QString::number(moved);
    }
    // Dropping the selection is the first step to the side.
    const int steps = !extend && selected ? count - 1 : count;
    int moved = !extend && selected ? 1 : 0;
    for (int i = 0; i < steps; ++i, ++moved) {
        if (direction > 0) {
            if (offset < int(paragraphText(ps[size_t(lane[size_t(at)])]).size()))
                ++offset;
            else if (at + 1 < int(lane.size()))
                ++at, offset = 0;
            else
                break;
        } else {
            if (offset > 0)
                --offset;
            else if (at > 0)
                --at, offset = int(paragraphText(ps[size_t(lane[size_t(at)])]).size());
            else
                break;
        }
    }
    cursor() = Cursor{lane[size_t(at)], offset};
    return QString::number(moved);
}

// A section ends at the cursor's paragraph with the page set-up it had; the section after it
// starts as `type` says ("nextPage", "continuous", "evenPage", "oddPage").
bool DocxWordObject::sectionBreak(const char* type)
{
    if (m_seek != 0)
        return notAvailable(QStringLiteral("section breaks in headers and footers")), false;
    pugi::xml_node body = sectPr();
    if (!body || !editable(rootElement(body)))
        return false;
    int offset = 0;
    pugi::xml_node p = cursorParagraph(&offset);
    if (!p || p.parent() != body.parent())
        return notAvailable(QStringLiteral("section breaks inside tables and text boxes")), false;
    newParagraph();
    // The section properties that follow the break describe the section it starts.
    pugi::xml_node next = body;
    for (pugi::xml_node n = p.next_sibling(); n; n = n.next_sibling())
        if (pugi::xml_node sp = n.child("w:pPr").child("w:sectPr")) {
            next = sp;
            break;
        }
    pugi::xml_node pr = p.child("w:pPr") ? p.child("w:pPr") : p.prepend_child("w:pPr");
    pugi::xml_node ended = pr.append_copy(next);
    ended.remove_child("w:type");
    pugi::xml_node t = next.child("w:type");
    if (!t) {
        pugi::xml_node before = next.first_child();
        while (before && (named(before, "w:headerReference") || named(before, "w:footerReference") || named(before, "w:footnotePr") || named(before, "w:endnotePr")))
            before = before.next_sibling();
        t = before ? next.insert_child_before("w:type", before) : next.append_child("w:type");
    }
    (t.attribute("w:val") ? t.attribute("w:val") : t.append_attribute("w:val")) = type;
    changed(QString::fromLatin1(MainPart));
    return true;
}

// A file name without a folder is taken in the folder set for its kind (0 documents, 2
// templates), when one is set.
QString DocxWordObject::resolved(const QString& file, int which) const
{
    const auto it = m_defaultPaths.find(which);
    if (file.isEmpty() || QFileInfo(file).isAbsolute() || it == m_defaultPaths.end() || it->second.isEmpty())
        return file;
    return QDir(it->second).filePath(file);
}

bool DocxWordObject::open(const QString& path, bool asTemplate, bool readOnly)
{
    auto d = std::make_unique<Document>();
    // Stamped before it is read: a save meanwhile shows as a change.
    d->readAs = vrt::FileStamp::ofContents(path);
    QString error;
    if (!d->package.read(path, &error))
        return fail(QStringLiteral("not a document: ") + error), false;
    // A package without the document's text is no document: opened, it would show nothing
    // and a save would write a file no word processor reads.
    if (!d->package.entry(QString::fromLatin1(MainPart)))
        return fail(QStringLiteral("not a document: the file holds no document text (%1)").arg(QString::fromLatin1(MainPart))), false;
    // The name is fixed when the file is read: a later change of the current folder must not
    // send the save over another folder's file of the same name.
    d->path = asTemplate ? QString() : QFileInfo(path).absoluteFilePath();
    d->readOnly = readOnly && !asTemplate;
    m_docs.push_back(std::move(d));
    m_active = int(m_docs.size()) - 1;
    // Every part the text needs is read now, so a damaged file is told on opening.
    pugi::xml_document* x = part(m_docs.back().get(), QString::fromLatin1(MainPart));
    if (!x || !x->document_element().child("w:body")) {
        if (x)
            fail(QStringLiteral("not a document: ") + path);
        m_docs.pop_back();
        m_active = std::max(0, int(m_docs.size()) - 1);
        return false;
    }
    // A document made from a template is a document, not another template.
    if (asTemplate)
        if (pugi::xml_document* types = part(m_docs.back().get(), QStringLiteral("[Content_Types].xml")))
            for (pugi::xml_node o : types->child("Types").children("Override"))
                if (std::strcmp(o.attribute("PartName").value(), "/word/document.xml") == 0
                    && std::strstr(o.attribute("ContentType").value(), "template.main+xml")) {
                    o.attribute("ContentType") = "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";
                    m_docs.back()->changed.insert(QStringLiteral("[Content_Types].xml"));
                }
    m_seek = 0, m_cursors.clear(), m_anchors.clear(), m_format = {}, m_selectedLines = 0;
    return true;
}

// Writes the package: the parts changed here anew, every other entry as it was read.
bool DocxWordObject::save(const QString& path)
{
    Document* d = doc();
    if (!d)
        return false;
    Package out = d->package;
    for (const QString& name : d->changed)
        if (const auto it = d->parts.find(name); it != d->parts.end())
            out.put(name, serialisePart(*it->second, out.entry(name) ? out.entry(name)->size() : 0));
    // A document saves over its own file, unless it was opened read-only; any other existing
    // file is left alone.
    const bool own = !d->path.isEmpty() && QFileInfo(path).absoluteFilePath() == QFileInfo(d->path).absoluteFilePath();
    if (own && d->readOnly)
        return fail(ReadOnlyText), false;
    QString error;
    if (!writePackage(path, out, own, &error, own ? &d->readAs : nullptr))
        return fail(error), false;
    d->package = std::move(out);
    d->changed.clear();
    d->path = QFileInfo(path).absoluteFilePath();
    d->readAs = vrt::FileStamp::ofContents(d->path);
    d->readOnly = false; // the copy under a new name is the user's to change
    return true;
}

// What a close asks first: 0 (or nothing) drops the changes, -1 (255 as a byte) saves them. A
// document whose changes cannot be saved stays open.
bool DocxWordObject::readyToClose(const QString& mode, int index)
{
    const long n = mode.isEmpty() ? 0 : mode.toLong();
    if (n == 0)
        return true;
    if (n == -2 || n == 254)
        return notAvailable(QStringLiteral("asking whether to save needs a running word processor: close with 0 or -1")), false;
    if (n != -1 && n != 255)
        return fail(QStringLiteral("not a way to close: ") + mode), false;
    Document& d = *m_docs[size_t(index)];
    if (d.changed.empty() && !d.path.isEmpty())
        return true;
    if (d.path.isEmpty())
        return fail(QStringLiteral("the document has no file yet")), false;
    if (d.readOnly)
        return fail(ReadOnlyText), false;
    const int active = std::exchange(m_active, index);
    const bool saved = save(d.path);
    m_active = active;
    return saved;
}

void DocxWordObject::setPage(const char* which, const QString& value)
{
    pugi::xml_node sect = sectPr();
    if (!sect || !editable(rootElement(sect)))
        return;
    auto child = [&](const char* name) {
        pugi::xml_node n = sect.child(name);
        if (!n) {
            // Page size and margins follow the references and footnote settings.
            pugi::xml_node before = sect.first_child();
            while (before && (named(before, "w:headerReference") || named(before, "w:footerReference") || named(before, "w:footnotePr")
                              || named(before, "w:endnotePr") || named(before, "w:type") || (std::strcmp(name, "w:pgMar") == 0 && named(before, "w:pgSz"))))
                before = before.next_sibling();
            n = before ? sect.insert_child_before(name, before) : sect.append_child(name);
        }
        return n;
    };
    auto set = [](pugi::xml_node n, const char* attribute, long v) {
        pugi::xml_attribute a = n.attribute(attribute);
        (a ? a : n.append_attribute(attribute)) = v;
    };
    const QString member = QString::fromLatin1(which);
    const char* margins[][2] = {{"topmargin", "w:top"}, {"bottommargin", "w:bottom"}, {"leftmargin", "w:left"}, {"rightmargin", "w:right"}};
    for (const auto& [name, attribute] : margins)
        if (member == QLatin1String(name)) {
            pugi::xml_node mar = child("w:pgMar");
            for (const char* a : {"w:top", "w:bottom", "w:left", "w:right", "w:header", "w:footer", "w:gutter"})
                if (!mar.attribute(a))
                    set(mar, a, std::strcmp(a, "w:gutter") == 0 ? 0 : std::strlen(a) > 7 ? 720 : 1440);
            set(mar, attribute, std::lround(QLocale::c().toDouble(value) * 20));
            changed(QString::fromLatin1(MainPart));
            return;
        }
    const long n = toLong(value);
    pugi::xml_node size = child("w:pgSz");
    long w = size.attribute("w:w").as_int(11906), h = size.attribute("w:h").as_int(16838);
    bool landscape = w > h;
    if (member == QLatin1String("papersize")) {
        // The word processor's paper numbers, as width and height in twentieths of a point.
        static const std::pair<int, int> papers[] = {
            {14400, 20160}, {15840, 24480}, {12240, 15840}, {12240, 15840}, {12240, 20160}, // 10x14 in, 11x17 in, letter, small letter, legal
            {10440, 15120}, {16838, 23811}, {11906, 16838}, {11906, 16838}, {8391, 11906},  // executive, A3, A4, small A4, A5
            {14570, 20636}, {10318, 14570}, {24480, 31680}, {0, 0}, {0, 0},                 // B4 and B5 (JIS), C sheet; D and E sheets
            {12240, 18720}, {12240, 17280}, {15840, 21420}, {12240, 18720}, {15840, 24480}, // German legal and standard fanfold, US fanfold, folio, ledger
            {12240, 15840}, {12189, 15591}, {7920, 12240}, {15840, 24480},                  // note, quarto, statement, tabloid
            {5580, 12780}, {5940, 13680}, {6480, 14940}, {6840, 15840}, {7200, 16560},      // envelopes 9, 10, 11, 12, 14
            {14173, 20013}, {9978, 14173}, {7087, 9978}, {18368, 25965}, {12983, 18368},    // envelopes B4, B5, B6, C3, C4
            {9184, 12983}, {6463, 9184}, {6463, 12983}, {6236, 12472}, {6236, 13039},       // envelopes C5, C6, C65, DL, Italy
            {5580, 10800}, {5220, 9360}};                                                   // envelopes Monarch, Personal
        if (n == 41)
            return notAvailable(QStringLiteral("a custom paper size: set the page's width and height"));
        if (n < 0 || n >= long(std::size(papers)))
            return fail(QStringLiteral("not a paper size: ") + value);
        if (papers[n].first == 0) // wider than a page of the document can be
            return notAvailable(QStringLiteral("paper larger than 22 inches"));
        w = papers[n].first, h = papers[n].second;
    } else if (member == QLatin1String("orientation"))
        landscape = n == 1;
    else
        return notAvailable(QStringLiteral("that page setting"));
    if (std::min(w, h) != w)
        std::swap(w, h);
    if (landscape)
        std::swap(w, h);
    set(size, "w:w", w);
    set(size, "w:h", h);
    size.remove_attribute("w:orient");
    if (landscape)
        size.append_attribute("w:orient") = "landscape";
    changed(QString::fromLatin1(MainPart));
}

QString DocxWordObject::read(const QString& path)
{
    bool ok = false;
    auto m = parsePath(path, &ok);
    if (!ok || m.empty())
        return fail(QStringLiteral("malformed automation path: ") + path), QString();
    if (m.size() > 1 && m[0].name.compare(QLatin1String("Application"), Qt::CaseInsensitive) == 0 && !is(m, {"Application", "Version"}))
        m.erase(m.begin());
    const QString True = QStringLiteral("True");
    if (is(m, {"Application", "Version"}))
        return QStringLiteral("16.0");
    if (is(m, {"Application", "Activate"}) || is(m, {"Activate"}))
        return True;
    if (is(m, {"Visible"}))
        return m_visible ? True : QStringLiteral("False");
    if (is(m, {"Documents", "Add"})) {
        if (!m[1].arg(0).isEmpty()) {
            // A new document with the template's content, saved under a name of its own.
            if (!open(resolved(m[1].arg(0), 2), true))
                return {};
            return QStringLiteral("Document%1").arg(m_docs.size());
        }
        auto d = std::make_unique<Document>();
        d->package.put(QStringLiteral("[Content_Types].xml"), QByteArray(SkeletonTypes));
        d->package.put(QStringLiteral("_rels/.rels"), QByteArray(SkeletonRels));
        d->package.put(QString::fromLatin1(MainPart), QByteArray(SkeletonDocument));
        d->package.put(QStringLiteral("word/_rels/document.xml.rels"), QByteArray(SkeletonDocumentRels));
        m_docs.push_back(std::move(d));
        m_active = int(m_docs.size()) - 1;
        m_seek = 0, m_cursors.clear(), m_anchors.clear(), m_format = {}, m_selectedLines = 0;
        return QStringLiteral("Document%1").arg(m_docs.size());
    }
    if (is(m, {"Documents", "Open"})) {
        if (!m[1].arg(4).isEmpty())
            return notAvailable(QStringLiteral("password-protected documents")), QString();
        return open(resolved(m[1].arg(0), 0), false, toFlag(m[1].arg(2))) ? True : QString();
    }
    if (is(m, {"Documents", "Count"}))
        return QString::number(m_docs.size());
    if (is(m, {"Options", "DefaultFilePath"})) {
        const int which = m[1].arg(0).toInt();
        if (const auto it = m_defaultPaths.find(which); it != m_defaultPaths.end())
            return it->second;
        const QStandardPaths::StandardLocation places[] = {QStandardPaths::DocumentsLocation, QStandardPaths::PicturesLocation,
                                                           QStandardPaths::AppDataLocation};
        return which >= 0 && which < 3 ? QStandardPaths::writableLocation(places[which]) : QString();
    }
    if (is(m, {"ActiveWindow", "ActivePane", "View", "Type"}) || is(m, {"ActiveWindow", "View", "Type"}))
        return QString::number(m_viewType);
    if (is(m, {"Documents", "Item", "Name"})) {
        const int n = m[1].arg(0).toInt();
        if (n < 1 || n > int(m_docs.size()))
            return fail(QStringLiteral("no document %1").arg(n)), QString();
        const QString p = m_docs[size_t(n - 1)]->path;
        return p.isEmpty() ? QStringLiteral("Document%1").arg(n) : QFileInfo(p).fileName();
    }
    if (is(m, {"Documents", "Activate"}) && m[0].hasArgs) {
        const int n = m[0].arg(0).toInt();
        if (n < 1 || n > int(m_docs.size()))
            return fail(QStringLiteral("no document %1").arg(n)), QString();
        m_active = n - 1;
        m_seek = 0, m_cursors.clear(), m_anchors.clear();
        return True;
    }
    if (is(m, {"Documents", "Close"})) {
        for (size_t i = 0; i < m_docs.size(); ++i)
            if (!readyToClose(m[1].arg(0), int(i)))
                return {};
        m_docs.clear();
        return True;
    }
    if (is(m, {"ActiveDocument", "Close"})) {
        if (doc() && !readyToClose(m[1].arg(0), m_active))
            return {};
        if (doc())
            m_docs.erase(m_docs.begin() + m_active);
        m_active = std::max(0, int(m_docs.size()) - 1);
        m_seek = 0, m_cursors.clear(), m_anchors.clear();
        return True;
    }
    if (is(m, {"ActiveDocument", "SaveAs"})) {
        const long format = m[1].arg(1).toLong();
        if (format != 0 && format != 12 && format != 16)
            return notAvailable(QStringLiteral("documents are written as .docx only")), QString();
        if (!m[1].arg(3).isEmpty() || !m[1].arg(5).isEmpty())
            return notAvailable(QStringLiteral("password-protected documents")), QString();
        return save(resolved(m[1].arg(0), 0)) ? True : QString();
    }
    if (is(m, {"ActiveDocument", "Save"})) {
        Document* d = doc();
        if (!d)
            return {};
        if (d->path.isEmpty())
            return fail(QStringLiteral("the document has no file yet")), QString();
        if (d->readOnly)
            return fail(ReadOnlyText), QString();
        return save(d->path) ? True : QString();
    }
    if (is(m, {"Quit"})) {
        m_docs.clear();
        return True;
    }
    if (!doc())
        return {};
    if (is(m, {"Selection", "TypeText"}) || is(m, {"WordBasic", "Insert"})) {
        // Typed text takes the place of what is selected.
        if (!deleteSelection())
            return {};
        type(m[1].arg(0));
        return True;
    }
    if (is(m, {"Selection", "Copy"}) || is(m, {"Selection", "Cut"})) {
        const QString text = selectedText();
        if (text.isEmpty())
            return fail(QStringLiteral("nothing is selected")), QString();
        if (sameName(m[1].name, "Cut") && !deleteSelection())
            return {};
        ownClipboard() = text;
        return True;
    }
    if (is(m, {"Selection", "Paste"})) {
        if (ownClipboard().isEmpty())
            return fail(QStringLiteral("nothing was copied to paste")), QString();
        if (!deleteSelection())
            return {};
        type(ownClipboard());
        return True;
    }
    if (is(m, {"Selection", "Text"}))
        return selectedText();
    if (is(m, {"Selection", "Range"}))
        return QStringLiteral("SelectionRange");
    if (is(m, {"ActiveDocument", "Fields", "Add"})) {
        if (m[2].arg(0).compare(QLatin1String("SelectionRange"), Qt::CaseInsensitive) != 0)
            return fail(QStringLiteral("not a range: ") + m[2].arg(0)), QString();
        if (m[2].arg(1).toInt() != 59)
            return notAvailable(QStringLiteral("fields other than merge fields")), QString();
        const QString name = m[2].arg(2).trimmed();
        if (name.isEmpty() || name.contains(QLatin1Char('"')))
            return fail(QStringLiteral("not a merge field name: ") + m[2].arg(2)), QString();
        return addMergeField(name) ? True : QString();
    }
    if (is(m, {"Selection", "InsertBreak"})) {
        const int kind = m[1].arg(0).isEmpty() ? 7 : m[1].arg(0).toInt();
        const char* sections[] = {"nextPage", "continuous", "evenPage", "oddPage"};
        if (kind >= 2 && kind <= 5)
            return sectionBreak(sections[kind - 2]) ? True : QString();
        if (kind != 6 && kind != 7 && kind != 8)
            return fail(QStringLiteral("not a break: ") + m[1].arg(0)), QString();
        Run r{QString(), true, {}, -1, {}, {}, {}, nullptr};
        r.breakType = kind == 7 ? "page" : kind == 8 ? "column" : "";
        return insertRun(r) ? True : QString();
    }
    if (is(m, {"Selection", "InLineShapes", "AddPicture"}) || is(m, {"Selection", "InlineShapes", "AddPicture"})) {
        // A linked picture is drawn from its file; kept as well, it is drawn from the copy
        // when the file is gone.
        const bool link = toFlag(m[2].arg(1));
        const bool keep = !link || m[2].arg(2).isEmpty() || toFlag(m[2].arg(2));
        const QString pictureFile = resolved(m[2].arg(0), 1);
        // A FIFO or a device under the name would hold the script in the reader for ever.
        if (!vrt::isRegularFile(pictureFile))
            return fail(QStringLiteral("not a picture: ") + pictureFile), QString();
        QFile file(pictureFile);
        QImageReader reader(pictureFile);
        const QByteArray format = reader.format().toLower();
        const QSize size = reader.size();
        static const std::map<QByteArray, QString> kinds = {{"png", QStringLiteral("png")}, {"jpeg", QStringLiteral("jpeg")},
                                                            {"jpg", QStringLiteral("jpeg")}, {"gif", QStringLiteral("gif")},
                                                            {"bmp", QStringLiteral("bmp")}};
        const auto kind = kinds.find(format);
        // A picture is read whole: a bound keeps a wrong file from filling memory.
        if (kind == kinds.end() || !size.isValid() || file.size() > (qint64(64) << 20) || !file.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("not a picture: ") + pictureFile), QString();
        Document* d = doc();
        const QString storyName = storyPart(true);
        pugi::xml_document* x = part(d, storyName);
        if (!x || !editable(x->document_element(), true))
            return {};
        // Drawings are numbered throughout the document; the next free number.
        int number = 1;
        for (pugi::xml_node n = x->document_element(); n; n = nextInOrder(n, x->document_element()))
            if (std::strcmp(localName(n), "docPr") == 0 || std::strcmp(localName(n), "cNvPr") == 0)
                number = std::max(number, n.attribute("id").as_int() + 1);
        Run r;
        r.picture = number;
        r.size = size;
        if (keep) {
            QString media;
            for (int k = 1; media.isEmpty() || d->package.entry(media); ++k)
                media = QStringLiteral("word/media/velmora%1.%2").arg(k).arg(kind->second);
            d->package.put(media, file.readAll());
            addContentType(media, QStringLiteral("image/") + kind->second, kind->second);
            r.rel = addRelationship(storyName, QStringLiteral("image"), media.mid(5));
            if (r.rel.empty())
                return {};
        }
        if (link && (r.link = addRelationship(storyName, QStringLiteral("image"), QUrl::fromLocalFile(QFileInfo(pictureFile).absoluteFilePath()).toString(QUrl::FullyEncoded), true)).empty())
            return {};
        if (!insertRun(r))
            return {};
        return QStringLiteral("Picture%1").arg(number);
    }
    if (is(m, {"Selection", "HomeKey"}) || is(m, {"Selection", "EndKey"})) {
        const bool home = m[1].name.compare(QLatin1String("HomeKey"), Qt::CaseInsensitive) == 0;
        const int unit = m[1].arg(0).isEmpty() ? 5 : m[1].arg(0).toInt();
        collapse();
        if (unit == 6) {
            cursor() = home ? Cursor{0, 0} : Cursor{};
        } else if (unit == 5 || unit == 4) {
            int offset = 0;
            pugi::xml_node p = cursorParagraph(&offset);
            const std::vector<pugi::xml_node> ps = paragraphs(story());
            cursor() = Cursor{int(std::find(ps.begin(), ps.end(), p) - ps.begin()), home ? 0 : -1};
        } else {
            return notAvailable(QStringLiteral("that unit")), QString();
        }
        return QStringLiteral("0");
    }
    if (is(m, {"Selection", "MoveUp"}))
        return move(m[1], -2);
    if (is(m, {"Selection", "MoveDown"})) {
        // After a table is made the cursor is already below it.
        if (m_selectedLines == 0 && m[1].arg(0) == QLatin1String("5") && m[1].arg(2).isEmpty() && m[1].arg(1) == QLatin1String("1")
            && m_tableMade) {
            m_tableMade = false;
            return QStringLiteral("0");
        }
        return move(m[1], 2);
    }
    if (is(m, {"Selection", "MoveLeft"}))
        return move(m[1], -1);
    if (is(m, {"Selection", "MoveRight"}))
        return move(m[1], 1);
    if (is(m, {"Selection", "ConvertToTable"})) {
        const int lines = m_selectedLines;
        m_selectedLines = 0;
        // The lines counted from the selection's end up are the table's.
        const Cursor end = selection().second;
        collapse();
        cursor() = end;
        if (!convertToTable(lines))
            return {};
        m_tableMade = true;
        return True;
    }
    if (is(m, {"Selection", "Cells", "AutoFit"}))
        return True; // tables are written to fit their contents
    if (is(m, {"Selection", "GoTo"}))
        return gotoBookmark(m[1].arg(3)) ? True : QString();
    if (is(m, {"Selection", "Find", "ClearFormatting"}))
        return True;
    if (is(m, {"Selection", "Find", "Execute"})) {
        // A search that cannot be made here is refused, never answered as if nothing were found.
        if (m_findSoundsLike)
            return notAvailable(QStringLiteral("searching for words that sound alike")), QString();
        if (m_findWordForms)
            return notAvailable(QStringLiteral("searching for every form of a word")), QString();
        if (m_findText.isEmpty())
            return QStringLiteral("0");
        QString pattern = QRegularExpression::escape(m_findText);
        if (m_findWildcards) {
            const std::optional<QString> p = wildcardPattern(m_findText);
            if (!p)
                return fail(QStringLiteral("not a wildcard pattern: ") + m_findText), QString();
            pattern = *p;
        }
        if (m_findWholeWord)
            pattern = QStringLiteral("(?<!\\w)(?:") + pattern + QStringLiteral(")(?!\\w)");
        QRegularExpression search(pattern, QRegularExpression::UseUnicodePropertiesOption);
        if (!m_findMatchCase)
            search.setPatternOptions(search.patternOptions() | QRegularExpression::CaseInsensitiveOption);
        if (!search.isValid())
            return fail(QStringLiteral("not a wildcard pattern: ") + m_findText), QString();
        // What is found is selected, in a table cell or a text box as anywhere else.
        const std::optional<Found> found = find(search, true);
        if (!found)
            return QStringLiteral("0");
        collapse();
        const std::vector<pugi::xml_node> ps = paragraphs(story());
        const int at = int(std::find(ps.begin(), ps.end(), found->paragraph) - ps.begin());
        m_anchors[m_seek] = Cursor{at, found->from};
        cursor() = Cursor{at, found->to};
        return QStringLiteral("-1");
    }
    if (is(m, {"ActiveDocument", "Content", "Find", "Execute"}) && m[3].args.size() == 1) {
        // A look for the text alone: the selection stays.
        const QRegularExpression search(QRegularExpression::escape(m[3].arg(0)), QRegularExpression::CaseInsensitiveOption);
        return !m[3].arg(0).isEmpty() && find(search, false) ? QStringLiteral("-1") : QStringLiteral("0");
    }
    if (is(m, {"ActiveDocument", "Content", "Find", "Execute"}) && m[3].args.size() >= 11) {
        const QString what = m[3].arg(0), with = m[3].arg(9);
        const int seek = std::exchange(m_seek, 0);
        pugi::xml_node body = story();
        m_seek = seek;
        if (what.isEmpty() || !body || !editable(rootElement(body)))
            return QStringLiteral("0");
        const int n = replaceAll(body, what, with);
        if (n > 0)
            changed(QString::fromLatin1(MainPart));
        return n > 0 ? QStringLiteral("-1") : QStringLiteral("0");
    }
    if (is(m, {"ActiveDocument", "Range"})) {
        const int seek = std::exchange(m_seek, 0);
        const QString text = storyText(story());
        m_seek = seek;
        const int from = m[1].hasArgs ? m[1].arg(0).toInt() : 0;
        const int to = m[1].hasArgs ? m[1].arg(1).toInt() : int(text.size());
        m_rangeText = text.mid(from, std::max(0, to - from));
        return QStringLiteral("Range1");
    }
    if (is(m, {"Range1", "Text"}))
        return m_rangeText;
    if (is(m, {"Selection", "ParagraphFormat", "Alignment"})) {
        int offset = 0;
        const pugi::xml_node p = cursorParagraph(&offset);
        const std::string a = p.child("w:pPr").child("w:jc").attribute("w:val").value();
        return QString::number(a == "center" ? 1 : a == "right" || a == "end" ? 2 : a == "both" ? 3 : 0);
    }
    if (is(m, {"Selection", "Font", "Bold"}))
        return m_format.bold ? QStringLiteral("-1") : QStringLiteral("0");
    if (is(m, {"Selection", "Font", "Italic"}))
        return m_format.italic ? QStringLiteral("-1") : QStringLiteral("0");
    if (is(m, {"Selection", "Font", "Name"}))
        return m_format.font;
    if (is(m, {"Selection", "Font", "Size"}))
        return QLocale::c().toString(m_format.size > 0 ? m_format.size : 11);
    if (is(m, {"ActiveWindow", "ActivePane", "View", "SeekView"}))
        return QString::number(m_seek);
    notAvailable(QStringLiteral("printing, mail merge, spelling and window views need a running word processor"));
    return {};
}

void DocxWordObject::write(const QString& path, const QVariant& value)
{
    bool ok = false;
    auto m = parsePath(path, &ok);
    if (!ok || m.empty())
        return fail(QStringLiteral("malformed automation path: ") + path);
    if (m.size() > 1 && m[0].name.compare(QLatin1String("Application"), Qt::CaseInsensitive) == 0)
        m.erase(m.begin());
    const QString text = value.toString();
    const long n = toLong(text);
    if (is(m, {"Visible"}))
        return void(m_visible = toFlag(value));
    if (is(m, {"DisplayAlerts"}) || is(m, {"ScreenUpdating"}))
        return;
    if (is(m, {"Options", "DefaultFilePath"})) {
        const QString folder = text.trimmed();
        if (!folder.isEmpty() && !QFileInfo(folder).isDir())
            return fail(QStringLiteral("no such folder: ") + folder);
        m_defaultPaths[m[1].arg(0).toInt()] = folder;
        return;
    }
    if (is(m, {"ActiveWindow", "ActivePane", "View", "Type"}) || is(m, {"ActiveWindow", "View", "Type"})) {
        // The views a word processor offers; the document itself is the same in each.
        if (n < 1 || n > 7)
            return fail(QStringLiteral("not a view: ") + text);
        m_viewType = int(n);
        return;
    }
    if (is(m, {"ActiveWindow", "ActivePane", "View", "SeekView"})) {
        if (n != 0 && n != 9 && n != 10)
            return notAvailable(QStringLiteral("that view"));
        // A header or footer is entered at its end.
        if (n != m_seek && n != 0)
            m_cursors[int(n)] = Cursor{}, m_anchors.erase(int(n));
        m_seek = int(n);
        return;
    }
    if (!doc())
        return;
    if (is(m, {"Selection", "Font", "Bold"}))
        m_format.bold = toFlag(value);
    else if (is(m, {"Selection", "Font", "Italic"}))
        m_format.italic = toFlag(value);
    else if (is(m, {"Selection", "Font", "Underline"}))
        m_format.underline = toFlag(value);
    else if (is(m, {"Selection", "Font", "Name"}))
        m_format.font = text;
    else if (is(m, {"Selection", "Font", "Size"}))
        m_format.size = QLocale::c().toDouble(text);
    else if (is(m, {"Selection", "Font", "Color"}))
        m_format.colour = QStringLiteral("%1%2%3").arg(n & 0xff, 2, 16, QLatin1Char('0')).arg((n >> 8) & 0xff, 2, 16, QLatin1Char('0')).arg((n >> 16) & 0xff, 2, 16, QLatin1Char('0')).toUpper();
    else if (is(m, {"Selection", "Font", "ColorIndex"}))
        m_format.colour = n >= 1 && n <= 16 ? QString::fromLatin1(IndexColours[n]) : QString();
    else if (is(m, {"Selection", "ParagraphFormat", "Alignment"})) {
        int offset = 0;
        pugi::xml_node p = cursorParagraph(&offset);
        if (!p || !editable(rootElement(p)))
            return;
        pugi::xml_node pr = p.child("w:pPr");
        if (!pr)
            pr = p.prepend_child("w:pPr");
        pugi::xml_node jc = pr.child("w:jc");
        const char* name = n == 1 ? "center" : n == 2 ? "right" : n == 3 ? "both" : nullptr;
        if (!name) {
            pr.remove_child(jc);
        } else {
            if (!jc) // the alignment stands before the paragraph mark's run properties
                jc = pr.child("w:rPr") ? pr.insert_child_before("w:jc", pr.child("w:rPr")) : pr.append_child("w:jc");
            (jc.attribute("w:val") ? jc.attribute("w:val") : jc.append_attribute("w:val")) = name;
        }
        changed(storyPart(false));
    } else if (is(m, {"Selection", "Find", "Text"}))
        m_findText = text;
    else if (is(m, {"Selection", "Find", "MatchCase"}))
        m_findMatchCase = toFlag(value);
    else if (is(m, {"Selection", "Find", "MatchWholeWord"}))
        m_findWholeWord = toFlag(value);
    else if (is(m, {"Selection", "Find", "MatchWildcards"}))
        m_findWildcards = toFlag(value);
    else if (is(m, {"Selection", "Find", "MatchSoundsLike"}))
        m_findSoundsLike = toFlag(value);
    else if (is(m, {"Selection", "Find", "MatchAllWordForms"}))
        m_findWordForms = toFlag(value);
    else if (m.size() == 3 && m[0].name.compare(QLatin1String("Selection"), Qt::CaseInsensitive) == 0
             && m[1].name.compare(QLatin1String("Find"), Qt::CaseInsensitive) == 0)
        return; // direction, wrapping and format: a search here looks through the whole story
    else if (m.size() == 3 && is({m[0], m[1]}, {"ActiveDocument", "PageSetup"}))
        setPage(m[2].name.toLower().toLatin1().constData(), text);
    else
        notAvailable(QStringLiteral("mail merge, views and options need a running word processor"));
}

} // namespace

AutomationObject* makeWordObject() { return new DocxWordObject; }

} // namespace office
