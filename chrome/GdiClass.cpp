/*
 * Resolves icons by module and resource name, and builds the derived images the menus and toolbars
 * draw. IconRegistry keeps a map from upper-cased module name to a loader function, guarded by a
 * mutex and seeded with the application's loader, which reads the data folder's Images files and
 * then the built-in SVG drawings. load asks the registered loader first and falls back to a Qt
 * resource path; find chains the module, the program's icons, the drawings and finally the name as
 * a file path. The icon lookups pass their results through sized, so they come back as ARGB32 at
 * exactly the requested size. CFCGDICLASS adds the pixel helpers for greying, backgrounds,
 * lightening and gradient vertices.
 */
#include "chrome/GdiClass.h"
#include "runtime/FileReplace.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIcon>
#include <QMutex>
#include <QPainter>
#include <QtEndian>
#include <map>

#include "controls/Images.h"
#include "data/Globals.h"
#include "runtime/Paths.h"

namespace {

// Held only while the map is read or changed, never while a loader runs, so a loader may call back
// into the registry without blocking on this non-recursive mutex.
QMutex g_modulesLock;

// The map key ignores case and surrounding blanks: " abc " and "ABC" share one entry, and "" or "
// " resolve to applicationModule().
QString moduleKey(const QString& module)
{
    return (module.trimmed().isEmpty() ? IconRegistry::applicationModule() : module.trimmed()).toUpper();
}

// Stretches without keeping the aspect ratio, so a 32x16 source asked for at 16x16 is squashed,
// not letterboxed. A null input stays null.
QImage sized(const QImage& image, int width, int height)
{
    if (image.isNull())
        return {};
    // The conversion runs even when the size already matches, so callers always get the same pixel
    // format.
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    if (out.size() != QSize(width, height))
        out = out.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return out;
}

// Resource names are not case-sensitive: "SAVE_ICO" is the drawing "Save" or the file "Save.ico".
QString builtInDrawing(const QString& base)
{
    // Built once on first call. It maps each upper-cased base name to the name as spelled in the
    // resource folder. When two files differ only in case, the first one the iterator yields wins.
    static const QHash<QString, QString> names = [] {
        QHash<QString, QString> found;
        QDirIterator it(QStringLiteral(":/velmora/icons"), {QStringLiteral("*.svg")}, QDir::Files);
        while (it.hasNext())
            if (const QString name = QFileInfo(it.next()).completeBaseName(); !found.contains(name.toUpper()))
                found.insert(name.toUpper(), name);
        return found;
    }();
    // An empty result means no drawing has that name, and applicationIcon treats that as not
    // found.
    return names.value(base.toUpper());
}

// Gives the full path of the named file in the data folder's Images subfolder, or empty when there
// is no data folder or no match.
QString imageFile(const QString& dataFolder, const QString& file)
{
    if (dataFolder.isEmpty())
        return {};
    const QDir images(vrt::joinPath(dataFolder, QStringLiteral("Images")));
    // When several entries match, the first one in the listing is taken.
    const QStringList found = images.entryList({file}, QDir::Files); // not case-sensitive
    return found.isEmpty() ? QString() : images.filePath(found.first());
}

// The application's icons ("<name>_ICO") and bitmaps ("<name>_BMP") are the image files of
// the data folder, else the built-in drawings.
QImage applicationIcon(const QString& resourceName, int width, int height)
{
    // Only names ending in _ICO or _BMP, in any case, belong to the application. "Save_ico" gives
    // base "Save" and file "Save.ico". A plain "Save" returns null, so load goes on to the Qt
    // resource path.
    const QString kind = resourceName.right(4).toUpper();
    if (kind != QLatin1String("_ICO") && kind != QLatin1String("_BMP"))
        return {};
    const QString base = resourceName.chopped(4);
    const QString file = base + (kind == QLatin1String("_ICO") ? QStringLiteral(".ico") : QStringLiteral(".bmp"));
    QIcon icon;
    // A data-folder file takes precedence over a built-in drawing of the same base name. The '~'
    // prefix with an empty folder asks controls::imageIcon for the built-in drawing.
    if (const QString own = imageFile(corvalde::dataFolder(), file); vrt::isRegularFile(own))
        icon = QIcon(own);
    else if (const QString drawing = builtInDrawing(base); !drawing.isEmpty())
        icon = controls::imageIcon(QString(), u'~' + drawing + QStringLiteral(".svg"));
    // The pixmap can come back at another size than asked for, so sized rescales it.
    return icon.isNull() ? QImage() : sized(icon.pixmap(width, height).toImage(), width, height);
}

// As a function-local static, the map is built on first use whatever the order of static
// initialisation. Every caller must hold g_modulesLock around access.
std::map<QString, IconRegistry::Loader>& modules()
{
    static std::map<QString, IconRegistry::Loader> m{{moduleKey({}), applicationIcon}};
    return m;
}

} // namespace

// Rejects non-positive sizes and blank names. It then tries the module's registered loader, then
// the Qt resource ":/<module>/<resource>". A null answer from the loader is not final: the
// resource path is still tried.
QImage IconRegistry::load(const QString& module, const QString& resourceName, int width, int height)
{
    if (width <= 0 || height <= 0 || resourceName.trimmed().isEmpty())
        return {};
    // The loader is copied out under the lock and called after the lock is released. A concurrent
    // registerModule therefore cannot destroy it mid-call, and a slow loader does not block other
    // lookups.
    Loader loader;
    {
        QMutexLocker lock(&g_modulesLock);
        const auto it = modules().find(moduleKey(module));
        if (it != modules().end())
            loader = it->second;
    }
    if (loader)
        if (QImage found = loader(resourceName.trimmed(), width, height); !found.isNull())
            return sized(found, width, height);
    // Unlike the map key, this path keeps the module name's own spelling, because Qt resource
    // paths are matched case-sensitively.
    const QString path = QStringLiteral(":/%1/%2").arg(module.trimmed().isEmpty() ? applicationModule() : module.trimmed(),
                                                       resourceName.trimmed());
    if (!QFile::exists(path))
        return {};
    return sized(QIcon(path).pixmap(width, height).toImage(), width, height);
}

// A blank name is never a module here, even though load treats it as the application. A registered
// loader counts; otherwise a resource directory ":/<name>" must exist.
bool IconRegistry::hasModule(const QString& module)
{
    if (module.trimmed().isEmpty())
        return false;
    {
        QMutexLocker lock(&g_modulesLock);
        if (modules().count(moduleKey(module)))
            return true;
    }
    return QFileInfo(QStringLiteral(":/%1").arg(module.trimmed())).isDir();
}

// An unknown module name is replaced by the empty name, so the application's loader and resources
// answer instead.
QImage IconRegistry::loadFromModuleOrProgram(const QString& module, const QString& resourceName, int width, int height)
{
    return load(hasModule(module) ? module : QString(), resourceName, width, height);
}

namespace {

// An image file of a module's or the program's icon folder whose name, with every "." as
// "_", is the resource name in any case; else one of the same base name.
QString folderIcon(const QString& folder, const QString& resource, const QString& stem)
{
    // An exact match after the dots are replaced returns at once. A stem match is only remembered
    // if it comes first, and it is used only when the whole listing has no exact match. For
    // example, resource "Open_ico" matches "open.ico" directly, while stem "Open" would fall back
    // to "Open.png".
    const QDir dir(folder);
    QString byStem;
    for (const QString& entry : dir.entryList(QDir::Files)) {
        if (QString(entry).replace(u'.', u'_').compare(resource, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
        if (byStem.isEmpty() && !stem.isEmpty() && QFileInfo(entry).completeBaseName().compare(stem, Qt::CaseInsensitive) == 0)
            byStem = dir.filePath(entry);
    }
    return byStem;
}

// Has the same null handling and size normalisation as sized, applied to a QIcon.
QImage imageOf(const QIcon& icon, int width, int height)
{
    return icon.isNull() ? QImage() : sized(icon.pixmap(width, height).toImage(), width, height);
}

// What an icon name stands for: the name without trailing blanks, the resource it is in a
// module ("Open.ico" is "Open_ICO"; a name without a suffix is taken as it stands) and the
// stem its image files may carry ("Open", also for the resource name "Open_ICO").
struct IconName {
    explicit IconName(const QString& iconFile) : name(iconFile)
    {
        while (!name.isEmpty() && name.back() == u' ')
            name.chop(1);
        // A dot suffix decides the resource form: "Open.ico" becomes "Open_ICO" through
        // resourceName, while "Open_ICO" and "Open" are kept as given.
        const bool hasSuffix = !QFileInfo(name).suffix().isEmpty();
        resource = hasSuffix ? CFCGDICLASS::resourceName(name) : name;
        stem = QFileInfo(name).completeBaseName();
        // completeBaseName of a name without a suffix is the whole name, so only the _ICO and _BMP
        // endings need stripping here.
        if (!hasSuffix && (name.endsWith(QLatin1String("_ICO"), Qt::CaseInsensitive) ||
                           name.endsWith(QLatin1String("_BMP"), Qt::CaseInsensitive)))
            stem = name.chopped(4);
    }
    QString name, resource, stem;
};

QImage moduleIcon(const QString& module, const IconName& icon, int width, int height)
{
    if (QImage own = IconRegistry::load(module, icon.resource, width, height); !own.isNull())
        return own;
    if (const QString file =
            folderIcon(QStringLiteral(":/%1/icons").arg(module), QString(icon.name).replace(u'.', u'_'), icon.stem);
        !file.isEmpty())
        return imageOf(QIcon(file), width, height);
    return {};
}

} // namespace

// Unlike find, a blank or unknown module gives null here rather than falling back to the program's
// icons.
QImage IconRegistry::findInModule(const QString& module, const QString& iconFile, int width, int height)
{
    const IconName icon(iconFile);
    const QString named = module.trimmed();
    if (width <= 0 || height <= 0 || icon.name.trimmed().isEmpty() || named.isEmpty() || !hasModule(named))
        return {};
    return moduleIcon(named, icon, width, height);
}

QImage IconRegistry::find(const QString& module, const QString& iconFile, int width, int height)
{
    const IconName icon(iconFile);
    const QString& name = icon.name;
    const QString& stem = icon.stem;
    const QString& resource = icon.resource;
    if (width <= 0 || height <= 0 || name.trimmed().isEmpty())
        return {};
    const QString named = module.trimmed();
    // Any spelling of the application module skips this step; the application's loader is reached
    // by the load call below with an empty module.
    if (!named.isEmpty() && moduleKey(named) != moduleKey({}) && hasModule(named))
        if (QImage own = moduleIcon(named, icon, width, height); !own.isNull())
            return own;
    // The lookup uses the resource form here: "Folder.ico" is asked for as "Folder_ICO", which the
    // application loader maps to the data folder's Folder.ico or the built-in "Folder" drawing.
    if (QImage program = load(QString(), resource, width, height); !program.isNull())
        return program;
    if (QImage drawn = imageOf(controls::imageIcon(corvalde::dataFolder(), name), width, height); !drawn.isNull())
        return drawn;
    if (const QString file = folderIcon(QStringLiteral(":/velmora/icons"), QString(name).replace(u'.', u'_'), stem);
        !file.isEmpty())
        return imageOf(QIcon(file), width, height);
    // As a last resort, the name itself is used as a file path.
    if (vrt::isRegularFile(name))
        return imageOf(QIcon(name), width, height);
    return {};
}

// Lists resource names the application loader resolves: each built-in drawing as <NAME>_ICO, plus
// each .ico and .bmp in the data folder's Images as <NAME>_ICO or <NAME>_BMP. A drawing and a file
// with the same base collapse into one entry.
QStringList IconRegistry::programImages()
{
    QStringList names;
    QDirIterator it(QStringLiteral(":/velmora/icons"), {QStringLiteral("*.svg")}, QDir::Files);
    while (it.hasNext())
        names << QFileInfo(it.next()).completeBaseName().toUpper() + QStringLiteral("_ICO");
    const QDir images(vrt::joinPath(corvalde::dataFolder(), QStringLiteral("Images")));
    if (!corvalde::dataFolder().isEmpty())
        for (const QFileInfo& f : images.entryInfoList({QStringLiteral("*.ico"), QStringLiteral("*.bmp")}, QDir::Files))
            names << f.completeBaseName().toUpper() + u'_' + f.suffix().toUpper();
    names.removeDuplicates();
    // Every entry is upper-cased, so the default case-sensitive sort still orders by letter.
    names.sort();
    return names;
}

// Returns the previous loader, empty when there was none. Passing an empty loader erases the
// entry, so registering the returned loader restores the earlier state. For example,
// registerModule("X", f) returns empty, and registering that empty result removes "X" again.
IconRegistry::Loader IconRegistry::registerModule(const QString& module, Loader loader)
{
    QMutexLocker lock(&g_modulesLock);
    Loader& slot = modules()[moduleKey(module)];
    Loader old = std::move(slot);
    slot = std::move(loader);
    if (!slot)
        modules().erase(moduleKey(module));
    return old;
}

// Strips trailing blanks, then replaces the last four characters, whatever they are, with "_ICO".
// "Open.ico " becomes "Open_ICO", and a name of four or fewer characters becomes just "_ICO".
QString CFCGDICLASS::resourceName(const QString& iconFile)
{
    QString name = iconFile;
    while (!name.isEmpty() && name.back() == u' ')
        name.chop(1);
    return name.chopped(std::min<qsizetype>(4, name.size())) + QStringLiteral("_ICO");
}

// Forwards to IconRegistry::find, which takes the module first.
QImage CFCGDICLASS::LOADICONFROMDLL(const QString& iconFile, const QString& module, int width, int height) const
{
    return IconRegistry::find(module, iconFile, width, height);
}

QImage CFCGDICLASS::CREATEDISABLEDICON(const QImage& icon)
{
    if (icon.isNull())
        return {};
    QImage out = icon.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            // Any alpha above zero counts as opaque, so anti-aliased edges come out as solid grey
            // with alpha 255.
            if (qAlpha(row[x]) == 0) {
                row[x] = qRgba(0, 0, 0, 0);
                continue;
            }
            // The weighted grey is truncated, then lightened with amount 100. Grey 0 gives num
            // 25500 and q (51000+255)/510 = 100, so the pixel becomes 100.
            const int grey = int(0.30 * qRed(row[x]) + 0.59 * qGreen(row[x]) + 0.11 * qBlue(row[x]));
            const int light = pxp::redOf(LIGHTENCOLOR(100, pxp::rgb(grey, grey, grey)));
            row[x] = qRgba(light, light, light, 255);
        }
    }
    return out;
}

// Sizes below one are raised to one, and an invalid QColor selects the system button face. The
// icon is drawn unscaled at the top-left, so a larger icon is cropped to the square.
QImage CFCGDICLASS::CONVERTICOTOBMP(const QImage& icon, QColor fill, int width, int height)
{
    QImage out(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    out.fill(fill.isValid() ? fill : toQColor(pxp::sysColor(pxp::COLOR_BTNFACE)));
    QPainter p(&out);
    if (!icon.isNull())
        p.drawImage(QPoint(0, 0), icon);
    return out;
}

pxp::COLORREF CFCGDICLASS::LIGHTENCOLOR(long amount, pxp::COLORREF colour)
{
    // MulDiv rounds half away from zero.
    const auto lighten = [amount](int c) {
        const long num = long(255 - c) * amount;
        // q is |num|/255 rounded half up. With c=200 and amount 50, num is 2750 and q is
        // (5500+255)/510 = 11, giving 211. A negative amount darkens by the same rule.
        const long q = (std::abs(num) * 2 + 255) / 510;
        return int(c + (num < 0 ? -q : q));
    };
    return pxp::rgb(lighten(pxp::redOf(colour)), lighten(pxp::greenOf(colour)), lighten(pxp::blueOf(colour)));
}

// Bytes 0 to 7 and 14 to 15 stay zero from the constructor. Each channel goes in the high byte:
// red 0x12 is written as 0x1200, so byte 8 is 00 and byte 9 is 12.
QByteArray CFCGDICLASS::CREATEVERTEX(pxp::COLORREF colour)
{
    QByteArray v(16, '\0');
    auto* d = reinterpret_cast<uchar*>(v.data());
    qToLittleEndian<quint16>(quint16(pxp::redOf(colour) << 8), d + 8);
    qToLittleEndian<quint16>(quint16(pxp::greenOf(colour) << 8), d + 10);
    qToLittleEndian<quint16>(quint16(pxp::blueOf(colour) << 8), d + 12);
    return v;
}
