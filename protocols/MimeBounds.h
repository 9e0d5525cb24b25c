#pragma once
#include <QByteArray>

#include <vector>

namespace controls {

// How much structure a received message may have before it is kept as plain text instead of
// read part by part. Each part costs the parser objects, a file and a row; each level of
// nesting costs it stack and a boundary to compare every later line with.
inline constexpr int kMaxMimeDepth = 32;                 // multiparts and messages inside each other
inline constexpr int kMaxMimeParts = 1000;               // header blocks in one message
inline constexpr qsizetype kMaxMimeHeaderBytes = 1 << 20; // one header block

enum class MimeBound { None, Depth, Parts, Header };

struct MimeShape {
    MimeBound beyond = MimeBound::None;
    // Where the message's own header block ends (after its empty line), or where it was cut
    // when it is the block beyond the bound.
    qsizetype headerEnd = 0;
    int deepest = 0; // as far as the scan went
    int parts = 0;
    // Where a boundary that is not UTF-8 stands (in its Content-Type field and on each of its
    // delimiter lines), in the order of the message. The parser reads a parameter through a
    // charset, so such a boundary would no longer match the body's lines.
    struct Span {
        qsizetype start = 0;
        qsizetype size = 0;
    };
    std::vector<Span> foreignBoundaries;
};

// One pass over the raw message, following its boundaries the way the parser will, that
// stops at the first bound met. Linear in the message's size.
MimeShape scanMimeShape(const QByteArray& raw);

// The message with each of `shape`'s foreign boundaries written as UTF-8 (its bytes read as
// Latin-1), the same in its field and on its lines, so the parser finds its parts.
QByteArray withUtf8Boundaries(const QByteArray& raw, const MimeShape& shape);

} // namespace controls
