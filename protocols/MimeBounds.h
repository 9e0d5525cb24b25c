#pragma once
#include <QByteArray>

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
};

// One pass over the raw message, following its boundaries the way the parser will, that
// stops at the first bound met. Linear in the message's size.
MimeShape scanMimeShape(const QByteArray& raw);

} // namespace controls
