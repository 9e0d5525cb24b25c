#pragma once
#include <QByteArray>
#include <QString>
#include <map>
#include <memory>
#include <vector>

namespace pugi {
class xml_document;
}
namespace vrt {
class FileStamp;
}

// The zip packages behind .xlsx and .docx files: read whole within bounds, their XML parts
// parsed within bounds, and written back entry by entry through one write point.
namespace office {

// Bounds on a package a user can put in place. A part deeper or larger than these is refused
// with a message rather than parsed: a hostile file would otherwise take memory and time out
// of all proportion to its size.
struct PackageLimits {
    static constexpr int MaxDepth = 256;                      // element nesting of one part
    static constexpr qsizetype MaxPartBytes = qsizetype(32) << 20; // one XML part, unpacked
};

struct Package {
    std::map<QString, QByteArray> entries; // name -> bytes
    std::vector<QString> order;            // the names in the file's order

    // False with `error` when the file is no package or passes a bound.
    bool read(const QString& path, QString* error);
    const QByteArray* entry(const QString& name) const
    {
        const auto it = entries.find(name);
        return it == entries.end() ? nullptr : &it->second;
    }
    void put(const QString& name, const QByteArray& bytes);
    void remove(const QString& name);
};

// A part parsed, or nullptr with `error` when it is no XML, too large or too deep. With
// `keepAll` every node is kept (declarations, comments, white space between elements), so a
// part written back differs only where it was changed.
std::unique_ptr<pugi::xml_document> parsePart(const QByteArray& bytes, QString* error, bool keepAll = true);
// The part as XML text, unindented.
QByteArray serialisePart(const pugi::xml_document& doc, qsizetype expected = 0);
// How deeply the elements under `doc` nest; the walk keeps no stack of its own.
int nestingDepth(const pugi::xml_document& doc);

// Writes the entries, "[Content_Types].xml" first and then in `order`, to a temporary file
// beside `path`, then puts it in place. `replace` allows an existing file at `path` to be
// replaced, unless it is marked read-only; otherwise an existing file is an error. With
// `readAs`, the file must still be the one stamped there (as its caller read it): a file
// another object or program changed, deleted or made since is never written over. False with
// `error` (in the user's language); nothing is left behind, and a folder that was there keeps
// its permissions.
bool writePackage(const QString& path, const Package& package, bool replace, QString* error, const vrt::FileStamp* readAs = nullptr);

} // namespace office
