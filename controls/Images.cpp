#include "controls/Images.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QApplication>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOption>
#include <QThread>
#include <QSvgRenderer>

#include <algorithm>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "runtime/FileReplace.h"
#include "runtime/Paths.h"

namespace controls {

namespace {

// Drawings read ahead by prepareDrawings(), waiting for their first use; each file is read
// once, by whichever side comes to it first.
struct ReadAhead {
    std::mutex lock;
    std::unordered_set<QString> claimed;
    std::unordered_map<QString, std::shared_ptr<QSvgRenderer>> ready;
    // Drawn at the sizes most asked for (lists, ribbon), keyed by file and side.
    std::unordered_map<QString, QImage> drawn;
};

ReadAhead& readAhead()
{
    static ReadAhead r;
    return r;
}

// The sizes read-ahead drawings are drawn at.
constexpr int kReadAheadSides[] = {16, 32};

QString drawnKey(const QString& file, int side) { return file + QLatin1Char(':') + QString::number(side); }

QImage render(QSvgRenderer& renderer, const QSize& pixels)
{
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        renderer.render(&p);
    }
    return image;
}

// A drawing drawn ahead at these pixels, taken; a null image when there is none.
QImage takeDrawn(const QString& file, const QSize& pixels)
{
    if (pixels.width() != pixels.height())
        return {};
    ReadAhead& r = readAhead();
    const std::lock_guard guard(r.lock);
    auto it = r.drawn.find(drawnKey(file, pixels.width()));
    if (it == r.drawn.end())
        return {};
    QImage image = std::move(it->second);
    r.drawn.erase(it);
    return image;
}

std::shared_ptr<QSvgRenderer> readDrawing(const QString& file)
{
    {
        ReadAhead& r = readAhead();
        const std::lock_guard guard(r.lock);
        if (auto it = r.ready.find(file); it != r.ready.end()) {
            auto renderer = std::move(it->second);
            r.ready.erase(it);
            return renderer;
        }
        // Still being read ahead, it is read here as well rather than waited for.
        r.claimed.insert(file);
    }
    return std::make_shared<QSvgRenderer>(file);
}

// A built-in drawing read once, when it is first drawn: most of the program's icons (ribbon
// tabs not shown, menus not opened) are never drawn, and one drawn at several sizes and in
// several modes is parsed only once.
class DrawingEngine : public QIconEngine {
public:
    explicit DrawingEngine(const QString& file) : m_file(file) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal scale = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        const QSize side = actualSize(rect.size(), mode, state);
        const QRect at(rect.topLeft() + QPoint((rect.width() - side.width()) / 2, (rect.height() - side.height()) / 2), side);
        painter->drawPixmap(at, scaledPixmap(side, mode, state, scale));
    }
    // Every drawing is square: the largest square within the size asked for, without reading it.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        const int side = std::max(0, std::min(size.width(), size.height()));
        return {side, side};
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }
    // Drawn from the drawing read once, whatever the sizes and modes asked for; each pixmap is
    // kept in the pixmap cache.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        const QSize side = actualSize(size, mode, state);
        if (side.isEmpty() || !renderer().isValid())
            return {};
        const QSize pixels = side * scale;
        const QString key = QStringLiteral("velmora-drawing:%1:%2:%3:%4")
                                .arg(m_file)
                                .arg(pixels.width())
                                .arg(int(mode))
                                .arg(int(state));
        QPixmap pm;
        if (QPixmapCache::find(key, &pm))
            return pm;
        QImage image = takeDrawn(m_file, pixels);
        if (image.isNull())
            image = render(renderer(), pixels);
        pm = QPixmap::fromImage(std::move(image));
        if (mode != QIcon::Normal && qobject_cast<QApplication*>(QCoreApplication::instance())) {
            QStyleOption option;
            option.palette = QGuiApplication::palette();
            const QPixmap generated = QApplication::style()->generatedIconPixmap(mode, pm, &option);
            if (!generated.isNull())
                pm = generated;
        }
        pm.setDevicePixelRatio(scale);
        QPixmapCache::insert(key, pm);
        return pm;
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {}; }
    // Only drawings that exist get an engine; reading one to answer this would parse it.
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("velmora-drawing"); }
    QIconEngine* clone() const override { return new DrawingEngine(*this); }

private:
    QSvgRenderer& renderer()
    {
        if (!m_renderer)
            m_renderer = readDrawing(m_file);
        return *m_renderer;
    }

    QString m_file;
    std::shared_ptr<QSvgRenderer> m_renderer; // shared by the icon's copies
};

// The built-in drawing of a base name. Image names ignore letter case ("Mail.ico" is the
// drawing "mail"), and a few short names stand for a drawing kept under its long one.
QString drawingFile(const QString& base)
{
    static const QHash<QString, QString> drawings = [] {
        QHash<QString, QString> byName;
        QDirIterator files(QStringLiteral(":/velmora/icons"), {QStringLiteral("*.svg")}, QDir::Files);
        while (files.hasNext()) {
            const QString file = files.next();
            byName.insert(QFileInfo(file).completeBaseName().toLower(), file);
        }
        const std::pair<const char*, const char*> others[] = {{"down", "1311020795_down-64"},
                                                              {"1309987722_document-new", "1311020299_document-new"}};
        for (const auto& [name, drawing] : others)
            byName.insert(QLatin1String(name), byName.value(QLatin1String(drawing)));
        return byName;
    }();
    return drawings.value(base.toLower());
}

} // namespace

QIcon imageIcon(const QString& dataFolder, const QString& file)
{
    if (file.isEmpty())
        return {};
    // "~name" is an image built into the program; a full path is a file as it stands.
    const bool builtIn = file.startsWith(u'~');
    if (!builtIn && QFileInfo(file).isAbsolute() && vrt::isRegularFile(file))
        return QIcon(file);
    if (!builtIn && !dataFolder.isEmpty()) {
        const QString own = vrt::joinPath(vrt::joinPath(dataFolder, QStringLiteral("Images")), QFileInfo(file).fileName());
        if (vrt::isRegularFile(own))
            return QIcon(own);
    }
    const QString drawn = drawingFile(QFileInfo(builtIn ? file.mid(1) : file).completeBaseName());
    if (drawn.isEmpty())
        return {};
    // The drawings are built in and never change: each is made once and shared (the start-up
    // alone asks for the same ones many times).
    static QHash<QString, QIcon> drawings;
    auto known = drawings.constFind(drawn);
    if (known == drawings.constEnd())
        known = drawings.insert(drawn, QFileInfo::exists(drawn) ? QIcon(new DrawingEngine(drawn)) : QIcon());
    return *known;
}

void prepareDrawings()
{
    QThread* gui = QCoreApplication::instance() ? QCoreApplication::instance()->thread() : nullptr;
    if (!gui)
        return;
    ReadAhead& r = readAhead();
    QDirIterator files(QStringLiteral(":/velmora/icons"), {QStringLiteral("*.svg")}, QDir::Files);
    while (files.hasNext()) {
        const QString file = files.next();
        {
            const std::lock_guard guard(r.lock);
            if (!r.claimed.insert(file).second)
                continue;
        }
        auto renderer = std::make_shared<QSvgRenderer>(file);
        std::vector<std::pair<QString, QImage>> drawn;
        if (renderer->isValid())
            for (int side : kReadAheadSides)
                drawn.emplace_back(drawnKey(file, side), render(*renderer, QSize(side, side)));
        renderer->moveToThread(gui); // drawn and ended on the window's thread
        const std::lock_guard guard(r.lock);
        r.ready.emplace(file, std::move(renderer));
        for (auto& [key, image] : drawn)
            r.drawn.emplace(key, std::move(image));
    }
}

} // namespace controls
