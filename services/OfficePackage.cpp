#include "services/OfficePackage.h"

#include "runtime/FileReplace.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <pugixml.hpp>
#include "protocols/ZipLibrary.h"

#include "protocols/ZipLimits.h"
#include "runtime/FileStamp.h"
#include "runtime/PrivateFiles.h"
#include "runtime/RegionalTexts.h"

#include <cerrno>
#include <sys/statvfs.h>

namespace office {

namespace {

struct Writer : pugi::xml_writer {
    QByteArray out;
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), qsizetype(size)); }
};

} // namespace

bool Package::read(const QString& path, QString* error)
{
    entries.clear();
    order.clear();
    int code = 0;
    // A FIFO or a device under the name is never opened: the archive library would wait on it.
    zip_t* z = vrt::isRegularFile(path) ? controls::libzip::api().zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code)
                                        : nullptr;
    if (!z) {
        *error = QStringLiteral("not a package: ") + path;
        return false;
    }
    // Read within caps, and names that would climb out of a folder are refused.
    controls::CappedZipReader reader(z);
    const qint64 n = reader.checkEntries();
    for (qint64 i = 0; i < n; ++i) {
        QByteArray bytes;
        if (!reader.readAll(uint64_t(i), &bytes))
            break;
        const QString name = reader.name(uint64_t(i));
        if (!entries.count(name))
            order.push_back(name);
        entries[name] = bytes;
    }
    controls::libzip::api().zip_close(z);
    if (!reader.error().isEmpty()) {
        entries.clear();
        order.clear();
        *error = path + QStringLiteral(": ") + reader.error();
        return false;
    }
    return true;
}

void Package::put(const QString& name, const QByteArray& bytes)
{
    if (!entries.count(name))
        order.push_back(name);
    entries[name] = bytes;
}

void Package::remove(const QString& name)
{
    entries.erase(name);
    order.erase(std::remove(order.begin(), order.end(), name), order.end());
}

int nestingDepth(const pugi::xml_document& doc)
{
    int depth = 0, deepest = 0;
    pugi::xml_node n = doc.first_child();
    while (n) {
        if (n.first_child()) {
            n = n.first_child();
            deepest = std::max(deepest, ++depth);
            continue;
        }
        while (n && !n.next_sibling()) {
            n = n.parent();
            --depth;
            if (n == doc)
                return deepest;
        }
        if (n)
            n = n.next_sibling();
    }
    return deepest;
}

std::unique_ptr<pugi::xml_document> parsePart(const QByteArray& bytes, QString* error, bool keepAll)
{
    if (bytes.size() > PackageLimits::MaxPartBytes) {
        *error = QStringLiteral("a part of the file is larger than %1 MB").arg(PackageLimits::MaxPartBytes >> 20);
        return nullptr;
    }
    auto doc = std::make_unique<pugi::xml_document>();
    // A document type is refused: packages have none, and its entities are never expanded.
    const unsigned flags = keepAll ? (pugi::parse_full | pugi::parse_ws_pcdata) : (pugi::parse_default | pugi::parse_doctype);
    const pugi::xml_parse_result r = doc->load_buffer(bytes.constData(), size_t(bytes.size()), flags);
    if (!r) {
        *error = QStringLiteral("a part of the file is not XML (%1)").arg(QString::fromUtf8(r.description()));
        return nullptr;
    }
    for (pugi::xml_node n = doc->first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_doctype) {
            *error = QStringLiteral("a part of the file declares a document type");
            return nullptr;
        }
    if (nestingDepth(*doc) > PackageLimits::MaxDepth) {
        *error = QStringLiteral("a part of the file nests deeper than %1 levels").arg(PackageLimits::MaxDepth);
        return nullptr;
    }
    return doc;
}

QByteArray serialisePart(const pugi::xml_document& doc, qsizetype expected)
{
    Writer w;
    // Appending piece by piece to a buffer without room copies it over and over.
    w.out.reserve(std::max<qsizetype>(expected, 4096));
    doc.save(w, "", pugi::format_raw, pugi::encoding_utf8);
    return w.out;
}

namespace {

// Why a write into `folder` failed when the archive gave no system error of its own: a disk
// with no room left is the usual cause, and is named as such.
QString writeFailure(const QString& folder, int code)
{
    if (code <= 0) {
        struct statvfs fs {};
        code = ::statvfs(QFile::encodeName(folder).constData(), &fs) == 0 && fs.f_bavail == 0 ? ENOSPC : EIO;
    }
    return vrt::fileErrorText(code);
}

// The system's error behind a failed archive operation, or 0.
int systemError(zip_error_t* e)
{
    auto& zip = controls::libzip::api();
    return e && zip.zip_error_system_type(e) == ZIP_ET_SYS ? zip.zip_error_code_system(e) : 0;
}

} // namespace

bool writePackage(const QString& path, const Package& package, bool replace, QString* error, const vrt::FileStamp* readAs)
{
    const QString folder = QFileInfo(path).absolutePath();
    auto failed = [&](const QString& why) {
        *error = vrt::notSavedText(path, why);
        return false;
    };
    // May the file be replaced, and is it still the one its caller read? Asked again at the
    // last moment below, as a program may save it while this one writes.
    auto mayReplace = [&](QString* why) {
        if (!QFileInfo::exists(path))
            return !readAs || readAs->unchanged(path, why);
        if (!replace)
            return *why = vrt::translated(QStringLiteral("Datoteka već postoji.")), false;
        return !vrt::isMarkedReadOnly(path, why) && (!readAs || readAs->unchanged(path, why));
    };
    QString why;
    if (!mayReplace(&why))
        return failed(why);
    // Folders missing on the way are made private; one that is there is the user's, and keeps
    // the permissions it has.
    if (!vrt::makeMissingPrivateFolders(folder))
        return failed(writeFailure(folder, errno));
    const QString temp = path + QStringLiteral(".part");
    QFile::remove(temp);
    auto& zip = controls::libzip::api();
    int code = 0;
    zip_t* z = zip.zip_open(QFile::encodeName(temp).constData(), ZIP_CREATE | ZIP_EXCL, &code);
    if (!z)
        return failed(writeFailure(folder, code == ZIP_ER_EXISTS ? EEXIST : 0));
    // The content types first, as office programs expect.
    std::vector<QString> names{QStringLiteral("[Content_Types].xml")};
    for (const QString& n : package.order)
        if (package.entries.count(n) && n != names.front())
            names.push_back(n);
    for (const QString& n : names) {
        const QByteArray* bytes = package.entry(n);
        if (!bytes)
            continue;
        // The archive reads the bytes when it is closed; the package outlives that.
        zip_source_t* src = zip.zip_source_buffer(z, bytes->constData(), zip_uint64_t(bytes->size()), 0);
        const zip_int64_t index = src ? zip.zip_file_add(z, n.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
        // The quickest deflate: the parts are text that packs well at any level.
        if (index < 0 || zip.zip_set_file_compression(z, zip_uint64_t(index), ZIP_CM_DEFLATE, 1) != 0) {
            if (src && index < 0) // once added, the archive owns it
                zip.zip_source_free(src);
            zip.zip_discard(z);
            QFile::remove(temp);
            return failed(vrt::fileErrorText(ENOMEM));
        }
    }
    if (zip.zip_close(z) != 0) {
        // Where the system refused the writing (a full disk), that reason is the one to tell.
        const int system = systemError(zip.zip_get_error(z));
        zip.zip_discard(z);
        QFile::remove(temp);
        return failed(writeFailure(folder, system));
    }
    if (!mayReplace(&why)) {
        QFile::remove(temp);
        return failed(why);
    }
    // Swapped in whole: the old file stays until the new one is written and synced.
    // The stamp is asked once more as the copy takes the name.
    vrt::ReplaceRules rules;
    if (readAs)
        rules.readAs = *readAs;
    const bool replaced = vrt::replaceWithCopy(temp, path, &why, 0600, std::move(rules)); // the user's own records
    QFile::remove(temp);
    return replaced || failed(why);
}

} // namespace office
