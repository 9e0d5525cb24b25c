/*
 * Measures how deeply a raw message nests, how many header blocks it has and how large each one
 * is, in one pass over its lines, stopping at the first bound exceeded. A stack holds the open
 * multiparts (by boundary) and embedded messages (by an empty entry). A delimiter line may close
 * parts above its own. When a header block ends, its collected Content-Type decides whether a
 * multipart or a message opens. Boundaries that are not valid UTF-8 are recorded as spans, in
 * their field and on each delimiter line, in message order; withUtf8Boundaries rewrites only those
 * spans.
 */
#include "protocols/MimeBounds.h"

#include <QByteArrayView>
#include <QHash>
#include <QSet>
#include <QString>

#include <vector>

namespace controls {

namespace {

QByteArrayView trimmedEnd(QByteArrayView s)
{
    // Delimiter lines may carry trailing blanks, so "--abc  \r" still names "abc".
    while (!s.isEmpty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.chop(1);
    return s;
}

bool startsWithNoCase(QByteArrayView s, QByteArrayView prefix)
{
    return s.size() >= prefix.size() && s.first(prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0;
}

// The media type and the boundary parameter of a Content-Type value.
void contentType(QByteArrayView value, QByteArray& type, QByteArray& boundary)
{
    // Only the first boundary parameter is read. For example, ` multipart/mixed; charset=x;
    // boundary="a;b"` gives "multipart/mixed" and "a;b"; a quote that never closes takes the rest
    // of the value.
    const qsizetype semi = value.indexOf(';');
    type = value.first(semi < 0 ? value.size() : semi).trimmed().toByteArray().toLower();
    boundary.clear();
    if (semi < 0)
        return;
    QByteArrayView rest = value.sliced(semi + 1);
    while (!rest.isEmpty()) {
        const qsizetype eq = rest.indexOf('=');
        if (eq < 0)
            return;
        const QByteArrayView name = rest.first(eq).trimmed();
        rest = rest.sliced(eq + 1).trimmed();
        QByteArrayView v;
        if (rest.startsWith('"')) {
            const qsizetype close = rest.indexOf('"', 1);
            v = rest.sliced(1, close < 0 ? rest.size() - 1 : close - 1);
            rest = close < 0 ? QByteArrayView() : rest.sliced(close + 1);
        } else {
            const qsizetype end = rest.indexOf(';');
            v = (end < 0 ? rest : rest.first(end)).trimmed();
            // The ';' is left in `rest` so the search below steps past it.
            rest = end < 0 ? QByteArrayView() : rest.sliced(end);
        }
        if (name.compare("boundary", Qt::CaseInsensitive) == 0) {
            boundary = v.toByteArray();
            return;
        }
        const qsizetype next = rest.indexOf(';');
        if (next < 0)
            return;
        rest = rest.sliced(next + 1);
    }
}

} // namespace

MimeShape scanMimeShape(const QByteArray& raw)
{
    MimeShape shape;
    shape.parts = 1;
    // The open multiparts and messages, outermost first; a message's boundary is empty.
    std::vector<QByteArray> stack;
    // Nested multiparts may reuse one boundary; the count keeps it findable until its last copy is
    // popped.
    QHash<QByteArray, int> open; // boundary -> how often it is on the stack
    bool inHeaders = true, top = true, inContentType = false;
    qsizetype headerBytes = 0;
    QByteArray typeLine;
    qsizetype typeStart = 0, typeEnd = 0; // the Content-Type field in `raw`
    QSet<QByteArray> foreign;             // boundaries that are not UTF-8

    const auto beyond = [&](MimeBound b, qsizetype at) {
        shape.beyond = b;
        // Only a cut inside the top block moves headerEnd, so that it marks where the header was
        // cut.
        if (top)
            shape.headerEnd = at;
        return shape;
    };
    const auto pop = [&] {
        // Message entries are empty and never counted in `open`.
        if (!stack.back().isEmpty() && --open[stack.back()] == 0)
            open.remove(stack.back());
        stack.pop_back();
    };
    const auto startHeaders = [&] {
        inHeaders = true;
        inContentType = false;
        headerBytes = 0;
        typeLine.clear();
    };

    const qsizetype n = raw.size();
    qsizetype pos = 0;
    while (pos < n) {
        const qsizetype lineStart = pos;
        const qsizetype eol = raw.indexOf('\n', pos);
        const qsizetype end = eol < 0 ? n : eol;
        pos = eol < 0 ? n : eol + 1;
        QByteArrayView line(raw.constData() + lineStart, end - lineStart);
        if (line.endsWith('\r'))
            line.chop(1);

        // A delimiter may belong to any open multiparts, not only the innermost one.
        if (!open.isEmpty() && line.startsWith("--")) {
            QByteArrayView b = trimmedEnd(line.sliced(2));
            bool closing = false;
            auto found = open.constFind(b.toByteArray());
            // The exact match is tried first, so a boundary ending in "--" still opens a part;
            // otherwise "--x--" is read as x's closing line.
            if (found == open.cend() && b.endsWith("--")) {
                found = open.constFind(b.chopped(2).toByteArray());
                closing = found != open.cend();
                b.chop(2);
            }
            if (found != open.cend()) {
                const QByteArray key = found.key();
                if (foreign.contains(key))
                    shape.foreignBoundaries.push_back({lineStart + 2, key.size()});
                // Everything nested above the matched boundary ends implicitly; the key is in
                // `open`, so the stack holds it.
                while (stack.back() != key)
                    pop();
                if (closing) {
                    pop();
                    // What follows a closing delimiter is epilogue, not headers.
                    inHeaders = false;
                } else {
                    if (++shape.parts > kMaxMimeParts)
                        return beyond(MimeBound::Parts, lineStart);
                    startHeaders();
                }
                continue;
            }
        }
        if (!inHeaders)
            continue;
        // The line counts with its line end.
        headerBytes += pos - lineStart;
        if (headerBytes > kMaxMimeHeaderBytes)
            return beyond(MimeBound::Header, lineStart);
        if (!line.isEmpty()) {
            // A folded line extends Content-Type only when the field being folded is Content-Type.
            if (line.front() == ' ' || line.front() == '\t') {
                if (inContentType) {
                    typeLine += line;
                    typeEnd = end;
                }
            } else {
                inContentType = startsWithNoCase(line, "content-type:");
                if (inContentType) {
                    // 13 is the length of "content-type:".
                    typeLine = line.sliced(13).toByteArray();
                    typeStart = lineStart;
                    typeEnd = end;
                }
            }
            continue;
        }
        // The empty line that ends a header block: what follows depends on the type.
        if (top) {
            // The top block ends after its empty line; the bound's cut point is taken from here.
            shape.headerEnd = pos;
            top = false;
        }
        inHeaders = false;
        QByteArray type, boundary;
        contentType(typeLine, type, boundary);
        if (type.startsWith("multipart/") && !boundary.isEmpty()) {
            if (!QByteArrayView(boundary).isValidUtf8()) {
                foreign.insert(boundary);
                // The boundary's bytes are located within the raw field so that exactly those
                // bytes can be rewritten.
                const qsizetype at = QByteArrayView(raw).sliced(typeStart, typeEnd - typeStart).indexOf(boundary);
                if (at >= 0)
                    shape.foreignBoundaries.push_back({typeStart + at, boundary.size()});
            }
            stack.push_back(boundary);
            ++open[boundary];
        } else if (type == "message/rfc822" || type == "message/global") {
            // An embedded message's headers start at once, and they count as one more part.
            stack.emplace_back();
            if (++shape.parts > kMaxMimeParts)
                return beyond(MimeBound::Parts, lineStart);
            startHeaders();
        } else {
            // A leaf's body is skipped until a delimiter line; depth is unchanged.
            continue;
        }
        shape.deepest = std::max(shape.deepest, int(stack.size()));
        if (int(stack.size()) > kMaxMimeDepth)
            return beyond(MimeBound::Depth, lineStart);
    }
    // No empty line ended the top block, so the whole message is its header.
    if (top)
        shape.headerEnd = n;
    return shape;
}

QByteArray withUtf8Boundaries(const QByteArray& raw, const MimeShape& shape)
{
    if (shape.foreignBoundaries.empty())
        return raw;
    QByteArray out;
    out.reserve(raw.size() + qsizetype(shape.foreignBoundaries.size()) * 16);
    qsizetype done = 0;
    for (const MimeShape::Span& s : shape.foreignBoundaries) {
        out += QByteArrayView(raw).sliced(done, s.start - done);
        // Each byte from 0x80 up becomes two bytes, for example 0xE9 becomes C3 A9. The field and
        // the delimiter lines get the same bytes, so they still match.
        out += QString::fromLatin1(QByteArrayView(raw).sliced(s.start, s.size)).toUtf8();
        done = s.start + s.size;
    }
    out += QByteArrayView(raw).sliced(done);
    return out;
}

} // namespace controls
