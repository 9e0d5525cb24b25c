/*
 * Turns a mail's HTML into a restricted HTML subset in two passes. BoundedMarkup tokenizes the
 * input once and writes it again unambiguously, with comments gone, attributes quoted and nesting
 * cut, so that the Gumbo parse stays cheap. SafeWriter then walks Gumbo's tree with an explicit
 * stack, keeping listed tags and attributes, flattening elements or tables that nest too deep, and
 * admitting images and links only as data images, web or mail addresses, or regular files inside
 * the message's folder. The remaining functions decode HTML bytes to text, reduce mail HTML to
 * plain text through the same passes, and read a bounded file found under a folder.
 */
#include "protocols/MailHtml.h"

#include "protocols/GumboLibrary.h"
#include "runtime/Text.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextDocument>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace controls {

namespace {

// Longer attribute values are dropped in the first pass, together with their attribute name.
constexpr qsizetype kMaxAttribute = 4096;
// 64*1024*4/3+64 is 87445 in integer arithmetic. A longer data: image is not returned as is; it
// falls through to localFile, whose "data" scheme yields no path, so the image is dropped.
constexpr qsizetype kMaxDataImage = 64 * 1024 * 4 / 3 + 64;
// Nesting the first pass lets through to the parser: its scope checks walk the open
// elements, so unbounded nesting costs it quadratic time (minutes for a 1 MB body).
constexpr int kParserNesting = 4 * kMaxHtmlNesting;

// A linear, case-sensitive comparison. Callers pass names that are already lowercase: tagName
// lowers them, and Gumbo's normalized tag names are lowercase.
bool isOneOf(QStringView name, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (name == QLatin1String(n))
            return true;
    return false;
}

// Void elements are written at once and never pushed onto the open list, because no end tag will
// close them.
bool isVoidElement(QStringView name)
{
    return isOneOf(name, {"area", "base", "basefont", "br", "col", "embed", "frame", "hr", "img", "input",
                          "keygen", "link", "meta", "param", "source", "track", "wbr"});
}

// Elements whose content is never markup, and which go with all of it.
bool isDroppedRawText(QStringView name)
{
    // startTag skips everything up to the matching end tag, so none of the content reaches the
    // output, not even as text.
    return isOneOf(name, {"script", "noscript", "iframe", "noembed", "noframes", "textarea", "title"});
}

// An element that opens while `top` is open closes `top` first, so runs of paragraphs, items
// or cells do not count as nesting.
bool closesImplicitly(QStringView opening, QStringView top)
{
    // Example: with the open list [div, p], an opening p pops p first. "<p>a<p>b" therefore stays
    // at depth 2 instead of nesting deeper with each paragraph.
    if (top == QLatin1String("p"))
        return isOneOf(opening, {"p", "div", "table", "ul", "ol", "dl", "pre", "blockquote", "h1", "h2", "h3",
                                 "h4", "h5", "h6", "hr", "form", "address", "center"});
    if (opening == QLatin1String("li"))
        return top == QLatin1String("li");
    if (isOneOf(opening, {"dt", "dd"}))
        return isOneOf(top, {"dt", "dd"});
    if (isOneOf(opening, {"td", "th"}))
        return isOneOf(top, {"td", "th"});
    if (opening == QLatin1String("tr"))
        return isOneOf(top, {"td", "th", "tr"});
    if (opening == QLatin1String("option"))
        return top == QLatin1String("option");
    return false;
}

bool isTablePart(QStringView name)
{
    return isOneOf(name, {"table", "tbody", "thead", "tfoot", "tr", "td", "th", "caption"});
}

// An end tag closes an open element only when nothing between holds it back, as in the parser:
// otherwise the parser ignores it, and counting it closed would let nesting through.
bool holdsBack(QStringView open, QStringView closing)
{
    // Example: with [div, table, td] open, "</div>" meets td first and stops there, so the end tag
    // is dropped and div stays counted as open, just as the parser keeps it.
    if (isTablePart(closing))
        return isOneOf(open, {"html", "table", "template"});
    return isOneOf(open, {"applet", "caption", "html", "table", "td", "th", "marquee", "object", "template"});
}

// Text and attribute values are passed through this, so a '<' cannot open markup and a '"' cannot
// end the double-quoted value it is written into. A single quote needs no escape because values
// are always written in double quotes.
void appendEscaped(QString& out, QStringView text)
{
    for (const QChar c : text) {
        if (c == QLatin1Char('<'))
            out += QLatin1String("&lt;");
        else if (c == QLatin1Char('>'))
            out += QLatin1String("&gt;");
        else if (c == QLatin1Char('"'))
            out += QLatin1String("&quot;");
        else
            out += c; // '&' stays: character references mean what they meant
    }
}

// Attribute and tag names made of anything else are dropped in the first pass.
bool isNameChar(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
           || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') || c == QLatin1Char('_')
           || c == QLatin1Char(':') || c == QLatin1Char('.');
}

// The first pass: the markup tokenized once, in linear time, and written again in a form that
// reads one way only (no comment, no stray '<', every attribute quoted), with element nesting
// cut at `maxDepth`. The parser then builds the tree from that.
class BoundedMarkup {
public:
    // Holds only a reference to `html`, which must stay alive while run works. In safeMailHtml it
    // is the caller's string.
    BoundedMarkup(const QString& html, int maxDepth) : m_in(html), m_all(html), m_n(html.size()), m_maxDepth(maxDepth) {}

    // Text between tags is copied escaped. Every markup() call moves m_i forward by at least one
    // character, so the loop ends. Unclosed constructs run to the end of the input.
    QString run()
    {
        m_out.reserve(m_n);
        while (m_i < m_n) {
            const qsizetype lt = m_in.indexOf(QLatin1Char('<'), m_i);
            const qsizetype stop = lt < 0 ? m_n : lt;
            appendEscaped(m_out, m_all.mid(m_i, stop - m_i));
            m_i = stop;
            if (m_i < m_n)
                markup();
        }
        // m_out is moved out, so each BoundedMarkup is meant for a single run.
        return std::move(m_out);
    }

private:
    // Returns a null QChar past the end, which lets the look-ahead tests below skip bounds checks.
    QChar at(qsizetype k) const { return k < m_n ? m_in.at(k) : QChar(); }
    bool isSpace(QChar c) const { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }
    // Without a match it answers the end of the input, so an unclosed comment or tag swallows the
    // rest of the input.
    qsizetype after(QStringView end, qsizetype from, Qt::CaseSensitivity cs = Qt::CaseSensitive) const
    {
        const qsizetype k = m_in.indexOf(end, from, cs);
        return k < 0 ? m_n : k + end.size();
    }

    void markup()
    {
        const QChar next = at(m_i + 1);
        // Example: "<!-->" has '>' at m_i+4, so m_i moves 5 characters and no further text is
        // eaten.
        if (m_all.mid(m_i, 4) == QLatin1String("<!--")) {
            // "<!-->" and "<!--->" end where they start.
            if (at(m_i + 4) == u'>')
                m_i += 5;
            else if (m_all.mid(m_i + 4, 2) == QLatin1String("->"))
                m_i += 6;
            else
                m_i = after(u"-->", m_i + 4);
            return;
        }
        // An end tag needs a letter after "</". "</ >" instead falls to the bogus-comment case
        // below.
        if (next == u'/' && at(m_i + 2).isLetter()) {
            const QString name = tagName(m_i + 2);
            m_i = after(u">", m_i);
            endTag(name);
            return;
        }
        if (next == u'!' || next == u'?' || next == u'/') {
            m_i = after(u">", m_i + 1); // doctype, processing instruction, bogus comment
            return;
        }
        // A '<' not followed by a letter, as in "a <3 b", is kept as the text "&lt;".
        if (!next.isLetter()) {
            m_out += QLatin1String("&lt;");
            ++m_i;
            return;
        }
        startTag();
    }

    // Reads up to a space, '/' or '>', leaves m_i there and answers the name in lowercase. Callers
    // have already checked that the first character is a letter.
    QString tagName(qsizetype from)
    {
        qsizetype k = from;
        while (k < m_n && !isSpace(m_in.at(k)) && m_in.at(k) != u'/' && m_in.at(k) != u'>')
            ++k;
        m_i = k;
        return m_in.mid(from, k - from).toLower();
    }

    // Example: `<img src=a.png alt>` is written as `<img src="a.png" alt="">`. Attributes are
    // collected before the name is judged, so even a tag that is rejected consumes its whole
    // attribute list.
    void startTag()
    {
        const QString name = tagName(m_i + 1);
        QString attributes;
        for (;;) {
            while (m_i < m_n && (isSpace(m_in.at(m_i)) || m_in.at(m_i) == u'/'))
                ++m_i;
            if (m_i >= m_n)
                break;
            if (m_in.at(m_i) == u'>') {
                ++m_i;
                break;
            }
            const qsizetype nameStart = m_i++; // a first '=' belongs to the name
            while (m_i < m_n && !isSpace(m_in.at(m_i)) && m_in.at(m_i) != u'/' && m_in.at(m_i) != u'>' && m_in.at(m_i) != u'=')
                ++m_i;
            const QStringView attribute = m_all.mid(nameStart, m_i - nameStart);
            while (m_i < m_n && isSpace(m_in.at(m_i)))
                ++m_i;
            QStringView value;
            if (at(m_i) == u'=') {
                ++m_i;
                while (m_i < m_n && isSpace(m_in.at(m_i)))
                    ++m_i;
                const QChar quote = at(m_i);
                if (quote == u'"' || quote == u'\'') {
                    const qsizetype end = m_in.indexOf(quote, m_i + 1);
                    const qsizetype stop = end < 0 ? m_n : end;
                    value = m_all.mid(m_i + 1, stop - m_i - 1);
                    // An unclosed quote makes the value run to the end of the input. Such a value
                    // usually exceeds kMaxAttribute and is dropped.
                    m_i = stop < m_n ? stop + 1 : m_n;
                } else {
                    const qsizetype from = m_i;
                    while (m_i < m_n && !isSpace(m_in.at(m_i)) && m_in.at(m_i) != u'>')
                        ++m_i;
                    value = m_all.mid(from, m_i - from);
                }
            }
            // Attribute names over 64 characters are dropped here too. Event handlers such as
            // onclick pass this check and are removed only in the second pass.
            if (attribute.size() > 64 || value.size() > kMaxAttribute
                || !std::all_of(attribute.begin(), attribute.end(), isNameChar))
                continue;
            attributes += u' ';
            attributes += attribute;
            attributes += QLatin1String("=\"");
            appendEscaped(attributes, value);
            attributes += u'"';
        }
        // A rejected tag name loses its tag and attributes, while its content still goes out as
        // text.
        if (name.size() > 32 || !std::all_of(name.begin(), name.end(), isNameChar))
            return;
        // Without the end tag, the rest of the input is dropped.
        if (isDroppedRawText(name)) {
            m_i = after(QString(QLatin1String("</") + name), m_i, Qt::CaseInsensitive);
            m_i = after(u">", m_i);
            return;
        }
        // plaintext runs to the end of the input and xmp up to "</xmp". Their content goes out as
        // escaped text, and the element itself is not written.
        if (name == QLatin1String("plaintext") || name == QLatin1String("xmp")) {
            const qsizetype end = name == QLatin1String("xmp") ? m_in.indexOf(QLatin1String("</xmp"), m_i, Qt::CaseInsensitive) : -1;
            const qsizetype stop = end < 0 ? m_n : end;
            appendEscaped(m_out, m_all.mid(m_i, stop - m_i));
            m_i = stop < m_n ? after(u">", stop) : m_n;
            return;
        }
        if (name == QLatin1String("style")) {
            // The rules whole, with no '<' that could end them early.
            const qsizetype end = m_in.indexOf(QLatin1String("</style"), m_i, Qt::CaseInsensitive);
            const qsizetype stop = end < 0 ? m_n : end;
            m_out += QLatin1String("<style>");
            // Replacing '<' keeps the rules from closing the style element early; safeCss filters
            // them again later.
            m_out += m_all.mid(m_i, stop - m_i).toString().replace(u'<', u' ');
            m_out += QLatin1String("</style>");
            m_i = stop < m_n ? after(u">", stop) : m_n;
            return;
        }
        if (isVoidElement(name)) {
            m_out += u'<' + name + attributes + u'>';
            return;
        }
        // Closes implicitly ended elements before checking depth, so runs of sibling items do not
        // count as nesting.
        while (!m_open.empty() && closesImplicitly(name, m_open.back()))
            m_open.pop_back();
        // At the limit the start tag is dropped with its attributes; its content still goes out
        // under the last kept element.
        if (int(m_open.size()) >= m_maxDepth)
            return;
        m_open.push_back(name);
        m_out += u'<' + name + attributes + u'>';
    }

    // Searches from the innermost element outward. An end tag that matches nothing, or is held
    // back, is dropped.
    void endTag(const QString& name)
    {
        for (auto k = m_open.size(); k-- > 0;) {
            if (m_open[k] == name) {
                // Truncating at k closes the matched element and everything inside it, which
                // agrees with the parser's own handling of the single end tag written.
                m_open.resize(k);
                m_out += QLatin1String("</") + name + u'>';
                return;
            }
            if (holdsBack(m_open[k], name))
                return;
        }
    }

    const QString& m_in;
    const QStringView m_all;
    const qsizetype m_n;
    const int m_maxDepth;
    qsizetype m_i = 0;
    QString m_out;
    // The names of the open non-void elements, innermost last; its size never exceeds m_maxDepth.
    std::vector<QString> m_open;
};

// ---- the safe subset ----------------------------------------------------------------------

enum class Kind { Keep, Unwrap, Drop };

// Keep writes the element with its tags, Unwrap writes only its children, and Drop skips the whole
// subtree. Tags in neither list are unwrapped.
Kind kindOf(QStringView tag)
{
    if (isOneOf(tag, {"a", "abbr", "address", "b", "big", "blockquote", "br", "caption", "center", "cite", "code", "dd",
                      "del", "dfn", "div", "dl", "dt", "em", "font", "h1", "h2", "h3", "h4", "h5", "h6", "hr", "i",
                      "img", "ins", "kbd", "li", "nobr", "ol", "p", "pre", "q", "s", "samp", "small", "span", "strike",
                      "strong", "sub", "sup", "table", "tbody", "td", "tfoot", "th", "thead", "tr", "tt", "u", "ul",
                      "var"}))
        return Kind::Keep;
    if (isOneOf(tag, {"script", "noscript", "iframe", "object", "embed", "applet", "frame", "frameset", "template",
                      "svg", "math", "title", "select", "textarea", "audio", "video", "canvas", "map", "noembed",
                      "noframes", "input", "option", "datalist", "link", "meta", "base", "param", "source", "track"}))
        return Kind::Drop;
    return Kind::Unwrap;
}

// What a flattened element leaves between its text and the next.
QLatin1String separatorOf(QStringView tag)
{
    // Example: a flattened row "<tr><td>a</td><td>b</td></tr>" becomes "a b <br>", so cells stay
    // apart and rows break.
    if (isOneOf(tag, {"td", "th"}))
        return QLatin1String(" ");
    if (isOneOf(tag, {"tr", "p", "div", "li", "dt", "dd", "blockquote", "pre", "address", "table", "caption", "h1", "h2",
                      "h3", "h4", "h5", "h6", "center", "ul", "ol", "dl"}))
        return QLatin1String("<br>");
    return QLatin1String("");
}

// style, background and href never reach this list: attributes() rewrites them first. Event
// handlers appear nowhere and are therefore dropped.
bool isAllowedAttribute(QStringView name)
{
    return isOneOf(name, {"align", "valign", "bgcolor", "color", "face", "size", "width", "height", "border",
                          "cellpadding", "cellspacing", "colspan", "rowspan", "dir", "start", "type", "value", "alt",
                          "title", "class", "id", "name", "nowrap", "lang"});
}

// Style text without anything that loads: comments and escapes go first (they could spell
// "url" otherwise), then every declaration or rule head naming an address.
QString safeCss(QString css)
{
    static const QRegularExpression comment(QStringLiteral("/\\*.*?(\\*/|$)"), QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression loads(
        QStringLiteral("[^;{}]*(url\\s*\\(|image-set|image\\s*\\(|@import|expression|behavior|binding|src\\s*:)[^;{}]*;?"),
        QRegularExpression::CaseInsensitiveOption);
    css.remove(comment);
    // Backslashes are removed entirely, so escapes such as a hex-coded letter cannot spell "url"
    // after the filter has run.
    css.remove(u'\\');
    // Removes the whole declaration around a match. Example: "color:red; background:url(x)"
    // becomes "color:red; ", trimmed to "color:red;".
    css.remove(loads);
    return css.replace(u'<', u' ').trimmed();
}

class SafeWriter {
public:
    // canonicalFilePath answers empty for a folder that does not exist. An empty m_folder makes
    // localFile refuse every file.
    explicit SafeWriter(const MailHtmlRules& rules)
        : m_rules(rules), m_folder(rules.folder.isEmpty() ? QString() : QFileInfo(rules.folder).canonicalFilePath())
    {
    }

    // Iterates with an explicit stack, so the depth of Gumbo's tree never deepens the call stack.
    QString write(GumboNode* root)
    {
        struct Frame {
            GumboNode* node;
            unsigned next;
            QString close; // written after the children
            int depth;     // kept elements above and including this one
            bool flat;     // beneath an element that lost its tags for depth
            int tables = 0; // kept tables above and including this one
        };
        m_out += QLatin1String("<html>");
        std::vector<Frame> stack{{root, 0, QString(), 0, false, 0}};
        while (!stack.empty()) {
            Frame& f = stack.back();
            const GumboVector* children = f.node->type == GUMBO_NODE_ELEMENT || f.node->type == GUMBO_NODE_TEMPLATE
                                              ? &f.node->v.element.children
                                              : &f.node->v.document.children;
            // Once the text cap is reached, m_full pops every remaining frame and writes its close
            // tag, so the output stays balanced.
            if (f.next >= children->length || m_full) {
                m_out += f.close;
                stack.pop_back();
                continue;
            }
            GumboNode* child = static_cast<GumboNode*>(children->data[f.next++]);
            // Copied before any push_back, because growing the vector may move the frame that `f`
            // refers to.
            const int depth = f.depth;
            const bool flat = f.flat;
            const int tables = f.tables;
            switch (child->type) {
            case GUMBO_NODE_TEXT:
            case GUMBO_NODE_CDATA:
            case GUMBO_NODE_WHITESPACE:
                text(QString::fromUtf8(child->v.text.text));
                continue;
            case GUMBO_NODE_ELEMENT:
            case GUMBO_NODE_TEMPLATE:
                break;
            default:
                continue;
            }
            const GumboElement& e = child->v.element;
            const QString tag = QString::fromLatin1(gumbo::api().gumbo_normalized_tagname(e.tag));
            // html and head are entered without writing tags. Their children are judged like any
            // other, and the title is dropped by kindOf.
            if (e.tag == GUMBO_TAG_HTML || e.tag == GUMBO_TAG_HEAD) {
                stack.push_back({child, 0, QString(), depth, flat, tables});
                continue;
            }
            if (e.tag == GUMBO_TAG_BODY) {
                m_out += QLatin1String("<body") + attributes(e) + u'>';
                stack.push_back({child, 0, QStringLiteral("</body>"), depth, flat, tables});
                continue;
            }
            // The text of the style element is filtered by safeCss rather than walked as children.
            if (e.tag == GUMBO_TAG_STYLE) {
                style(e);
                continue;
            }
            // Unknown tags are unwrapped, so their text survives.
            const Kind kind = e.tag == GUMBO_TAG_UNKNOWN ? Kind::Unwrap : kindOf(tag);
            if (kind == Kind::Drop)
                continue;
            // br and hr are written bare, with no attributes and no end tag. Like img and style,
            // they are written even beneath a flattened element.
            if (e.tag == GUMBO_TAG_BR || e.tag == GUMBO_TAG_HR) {
                m_out += u'<' + tag + u'>';
                continue;
            }
            // src is not in the attribute allow list, so attributes(e) does not repeat it.
            if (e.tag == GUMBO_TAG_IMG) {
                const QString src = imageSource(attribute(e, "src"));
                if (!src.isEmpty())
                    m_out += QLatin1String("<img src=\"") + src.toHtmlEscaped() + u'"' + attributes(e) + u'>';
                continue;
            }
            // An unwrapped element adds no depth and passes on its parent's flat state.
            if (kind == Kind::Unwrap) {
                stack.push_back({child, 0, QString(), depth, flat, tables});
                continue;
            }
            // A table keeps its tags only where its body, rows and cells fit under the limit,
            // within kMaxTableNesting tables (each level doubles the layout's work) and while
            // the mail has had fewer than kMaxTables.
            const bool table = e.tag == GUMBO_TAG_TABLE;
            // Example: were kMaxHtmlNesting 10, a table at depth 6 keeps its tags (6+1+3 = 10),
            // while one at depth 7 is flattened.
            if (flat || depth + 1 + (table ? 3 : 0) > kMaxHtmlNesting
                || (table && (tables >= kMaxTableNesting || m_tables >= kMaxTables))) {
                // Flat is passed down, so nothing beneath this element keeps its tags. Its close
                // is the separator instead of an end tag.
                stack.push_back({child, 0, QString(separatorOf(tag)), depth, true, tables});
                continue;
            }
            // m_tables counts every kept table in the mail, whether nested or not.
            m_out += u'<' + tag + attributes(e) + u'>';
            m_tables += table ? 1 : 0;
            stack.push_back({child, 0, QLatin1String("</") + tag + u'>', depth + 1, false, tables + (table ? 1 : 0)});
        }
        m_out += QLatin1String("</html>");
        return std::move(m_out);
    }

private:
    static QString attribute(const GumboElement& e, const char* name)
    {
        const GumboAttribute* a = gumbo::api().gumbo_get_attribute(&e.attributes, name);
        return a ? QString::fromUtf8(a->value) : QString();
    }

    // The cap counts characters before escaping. Example: with 3 characters left and a
    // 10-character t, 3 are written, then the marker, and m_full ends the walk.
    void text(const QString& t)
    {
        if (m_text + t.size() > kMaxMailHtmlText) {
            m_out += t.left(kMaxMailHtmlText - m_text).toHtmlEscaped();
            m_out += QLatin1String("<p><i>[…]</i></p>");
            m_full = true;
            return;
        }
        m_text += t.size();
        m_out += t.toHtmlEscaped();
    }

    // Only the text children of the style element are joined; when nothing survives safeCss, no
    // element is written.
    void style(const GumboElement& e)
    {
        QString css;
        for (unsigned k = 0; k < e.children.length; ++k) {
            const GumboNode* n = static_cast<const GumboNode*>(e.children.data[k]);
            if (n->type == GUMBO_NODE_TEXT || n->type == GUMBO_NODE_WHITESPACE || n->type == GUMBO_NODE_CDATA)
                css += QString::fromUtf8(n->v.text.text);
        }
        css = safeCss(css);
        if (!css.isEmpty())
            m_out += QLatin1String("<style>") + css + QLatin1String("</style>");
    }

    QString attributes(const GumboElement& e)
    {
        QString out;
        for (unsigned k = 0; k < e.attributes.length; ++k) {
            const GumboAttribute* a = static_cast<const GumboAttribute*>(e.attributes.data[k]);
            const QString name = QString::fromUtf8(a->name);
            QString value = QString::fromUtf8(a->value);
            // style, background and href are rewritten before the allow list is checked, so they
            // are kept although the list lacks them. href is rewritten only on <a>; on any other
            // element it is dropped.
            if (name == QLatin1String("style"))
                value = safeCss(value);
            else if (name == QLatin1String("background"))
                value = imageSource(value);
            else if (name == QLatin1String("href") && e.tag == GUMBO_TAG_A)
                value = link(value);
            else if (!isAllowedAttribute(name))
                continue;
            // Empty values are dropped, except for alt, where an empty value still means
            // something.
            if (!value.isEmpty() || name == QLatin1String("alt"))
                out += u' ' + name + QLatin1String("=\"") + value.toHtmlEscaped() + u'"';
        }
        return out;
    }

    // The local file `value` names, as an absolute address, when it is a regular file inside
    // the message's folder; else nothing.
    QString localFile(const QString& value) const
    {
        if (m_folder.isEmpty())
            return {};
        const QUrl url(value);
        // A scheme-relative address such as "//host/x" is refused before it could be resolved
        // against the folder.
        if (!url.isValid() || value.startsWith(QLatin1String("//")))
            return {};
        QString path;
        // Only file: URLs and scheme-less paths give a path. Other schemes, such as cid or http,
        // leave it empty and are refused.
        if (url.isLocalFile())
            path = url.toLocalFile();
        else if (url.scheme().isEmpty())
            path = QUrl::fromLocalFile(m_folder + u'/').resolved(url).toLocalFile();
        if (path.isEmpty())
            return {};
        // canonicalFilePath resolves links and "..", so "../x.png" lands outside the folder and is
        // refused; a file that does not exist yields an empty path and fails the prefix test.
        const QString canonical = QFileInfo(path).canonicalFilePath();
        if (!canonical.startsWith(m_folder + u'/'))
            return {};
        struct stat st {};
        // The stat of the resolved path must show a regular file of at most kMaxPreviewBytes.
        if (::stat(QFile::encodeName(canonical).constData(), &st) != 0 || !S_ISREG(st.st_mode)
            || st.st_size > kMaxPreviewBytes)
            return {};
        return QUrl::fromLocalFile(canonical).toString(QUrl::FullyEncoded);
    }

    // A remote http image goes to localFile, finds no path and is dropped. A data image is kept
    // only when the rules allow data images and it fits kMaxDataImage.
    QString imageSource(const QString& raw) const
    {
        const QString value = raw.trimmed();
        if (m_rules.dataImages && value.startsWith(QLatin1String("data:image/"), Qt::CaseInsensitive)
            && value.size() <= kMaxDataImage)
            return value;
        return localFile(value);
    }

    // A fragment such as "#top" is kept. A "javascript:" address has a scheme outside the list, so
    // localFile gives nothing and the href is dropped.
    QString link(const QString& raw) const
    {
        const QString value = raw.trimmed();
        if (value.startsWith(u'#'))
            return value;
        const QString scheme = QUrl(value).scheme().toLower();
        if (isOneOf(scheme, {"http", "https", "mailto"}))
            return value;
        return localFile(value);
    }

    // The writer keeps a reference, so `rules` must outlive it.
    const MailHtmlRules& m_rules;
    const QString m_folder;
    QString m_out;
    qsizetype m_text = 0;
    int m_tables = 0;
    bool m_full = false;
};

} // namespace

// The first pass caps nesting at kParserNesting before Gumbo sees the text. The writer then
// applies the tighter kMaxHtmlNesting.
QString safeMailHtml(const QString& html, const MailHtmlRules& rules)
{
    const QByteArray bounded = BoundedMarkup(html, kParserNesting).run().toUtf8();
    GumboOptions options = gumbo::defaultOptions();
    // Gumbo then records no parse errors, so broken markup does not build up an error list.
    options.max_errors = 0;
    GumboOutput* parsed = gumbo::api().gumbo_parse_with_options(&options, bounded.constData(), size_t(bounded.size()));
    if (!parsed)
        return {};
    QString out = SafeWriter(rules).write(parsed->document);
    // Freed only after writing, because the writer reads the parser's nodes; everything it keeps
    // has already been copied into QStrings.
    gumbo::api().gumbo_destroy_output(&options, parsed);
    return out;
}

// Strict UTF-8 is tried first. When it fails, a charset declared in the markup is used, unless it
// is UTF-8, which already failed; otherwise Latin-1 takes every byte as it stands.
QString decodeMailHtml(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    // With no BOM or meta charset, Qt answers a UTF-8 decoder, which the name test below turns
    // away.
    QStringDecoder declared = QStringDecoder::decoderForHtml(bytes);
    if (declared.isValid() && QLatin1String(declared.name()).compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) != 0)
        return declared.decode(bytes);
    return QString::fromLatin1(bytes);
}

std::optional<QString> decodeHtmlFile(const QByteArray& bytes)
{
    // Control codes are the same bytes in every charset a signature is written in.
    std::optional<QString> text = vrt::decodeTextFile(bytes);
    // A rejected file stays rejected, and text whose bytes start with a byte-order mark Qt
    // recognises is left as decoded.
    if (!text || QStringConverter::encodingForData(bytes))
        return text;
    // Only a declared charset other than UTF-8 re-decodes the whole file.
    QStringDecoder declared = QStringDecoder::decoderForHtml(bytes);
    if (!declared.isValid() || QLatin1String(declared.name()).compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0)
        return text;
    return declared.decode(bytes);
}

// Both passes run before QTextDocument sees the markup, so its layout gets bounded nesting and
// only the kept subset.
QString mailHtmlToPlainText(const QString& html)
{
    QTextDocument doc;
    doc.setHtml(safeMailHtml(html));
    return doc.toPlainText();
}

// `folder` must already be canonical, since the canonical path is compared with it as a prefix; an
// uncanonical folder matches nothing.
std::optional<QByteArray> readFileInside(const QString& folder, const QString& path, qint64 cap)
{
    if (folder.isEmpty())
        return std::nullopt;
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty() || !canonical.startsWith(folder + QLatin1Char('/')))
        return std::nullopt;
    // O_NOFOLLOW fails if the last component became a link after the check above, and O_NONBLOCK
    // keeps a FIFO from stalling the open.
    const int fd = ::open(QFile::encodeName(canonical).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::optional<QByteArray> out;
    struct stat st {};
    // Type and size are checked on the descriptor actually opened. A file that fails the check
    // gives nullopt, while an empty regular file gives an empty array.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= cap) {
        QByteArray bytes(qsizetype(st.st_size), Qt::Uninitialized);
        qsizetype got = 0;
        // Interrupted reads are retried and short reads continue. The loop stops at end of file or
        // on an error.
        while (got < bytes.size()) {
            const ssize_t r = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0)
                break;
            got += r;
        }
        // A file that shrank while being read yields only the bytes read; one that grew is read
        // only up to the size fstat reported.
        bytes.truncate(got);
        out = std::move(bytes);
    }
    ::close(fd);
    return out;
}

} // namespace controls
