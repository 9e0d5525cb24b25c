/*
 * Keeps texts, pictures and click areas in vectors, in the order added, with labels stored trimmed
 * and upper case. Placing an item (placeText or pictureRect) anchors it inside the client area
 * less the margins and writes the rectangle into every click area of that label, so an area
 * follows the item's last placement and takes no clicks before the item is first placed or drawn.
 * press marks the areas under the point, and release returns the event ids of the marked areas
 * that the point is still inside. drawAll draws pictures first, so texts appear over them.
 */
#include "shell/WindowPainterClass.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QIcon>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "controls/Images.h"
#include "runtime/FileReplace.h"
#include "runtime/Paths.h"

namespace shell {
namespace {
QString upperLabel(const QString& label)
{
    return label.trimmed().toUpper();
}

// The item of a label in any case; null when there is none.
template <class Items>
auto* findLabel(Items& items, const QString& label)
{
    // Stored labels are compared as they are, so they must already be normalised, which addText
    // and addPicture do.
    const QString key = upperLabel(label);
    const auto it = std::find_if(items.begin(), items.end(), [&](const auto& item) { return item.label == key; });
    return it == items.end() ? nullptr : &*it;
}

// Adding an item of a label that is there replaces that item where it stands.
template <class Item>
void putItem(std::vector<Item>& items, Item item)
{
    // Replacing in place keeps the old item's position in the drawing order.
    if (Item* known = findLabel(items, item.label))
        *known = std::move(item);
    else
        items.push_back(std::move(item));
}

// How far the text's ink rises above the font's ascent. Some fonts put accents there (the
// caron of "č" in Tahoma); the text's area grows by that much so that what is drawn stays
// inside the area a click is tested against.
int accentOverhang(const QFontMetrics& metrics, const QString& text)
{
    // Example: a bounding top of -15 with an ascent of 13 gives 2; ink that stays within the
    // ascent gives a negative value, which is clamped to 0.
    return qMax(0, -metrics.boundingRect(text).top() - metrics.ascent());
}

// The side a built-in drawing is drawn at when the item gives no size: drawings have none.
constexpr int kDrawingSide = 32;

QImage loadPicture(const QString& fileName, const QString& dataFolder, int width, int height)
{
    // A blank name gives a null image, so addPicture reports false.
    if (fileName.trimmed().isEmpty())
        return {};
    // A "~" name skips both file lookups and leaves the path empty; any other name is taken as it
    // is when it is an absolute regular file, else only its file name is looked up in the data
    // folder's Images.
    const bool builtIn = fileName.startsWith(u'~');
    QString path;
    if (!builtIn && QFileInfo(fileName).isAbsolute() && vrt::isRegularFile(fileName))
        path = fileName;
    else if (!builtIn && !dataFolder.isEmpty())
        path = vrt::joinPath(vrt::joinPath(dataFolder, QStringLiteral("Images")), QFileInfo(fileName).fileName());
    QImage image;
    if (vrt::isRegularFile(path)) {
        QImageReader reader(path);
        image = reader.read();
    }
    // A read that fails also lands here and falls back to the built-in drawing.
    if (image.isNull()) {
        // A file that is not there may still be a drawing built into the program.
        const QIcon drawing = controls::imageIcon(QString(), u'~' + QFileInfo(builtIn ? fileName.mid(1) : fileName).completeBaseName());
        if (drawing.isNull())
            return {};
        // A missing side takes the other one, and 32 is used when both are missing: 48 x 0 gives
        // 48 x 48, and 0 x 0 gives 32 x 32.
        const QSize side(width > 0 ? width : height > 0 ? height : kDrawingSide, height > 0 ? height : width > 0 ? width : kDrawingSide);
        image = drawing.pixmap(side).toImage();
        if (image.isNull())
            return {};
    }
    // Example: a 100 x 50 image with width 200 and height 0 becomes 200 x 50, stretched without
    // keeping its aspect ratio.
    const QSize size(width > 0 ? width : image.width(), height > 0 ? height : image.height());
    if (image.size() != size)
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

QPainter::CompositionMode compositionFor(long paintMode)
{
    switch (paintMode) {
    case paintmode::SrcPaint: return QPainter::RasterOp_SourceOrDestination;
    case paintmode::SrcAnd: return QPainter::RasterOp_SourceAndDestination;
    case paintmode::SrcInvert: return QPainter::RasterOp_SourceXorDestination;
    case paintmode::SrcErase: return QPainter::RasterOp_SourceAndNotDestination;
    case paintmode::NotSrcCopy: return QPainter::RasterOp_NotSource;
    case paintmode::NotSrcErase: return QPainter::RasterOp_NotSourceAndNotDestination;
    case paintmode::MergePaint: return QPainter::RasterOp_NotSourceOrDestination;
    case paintmode::DstInvert: return QPainter::RasterOp_NotDestination;
    case paintmode::Blackness: return QPainter::RasterOp_ClearDestination;
    case paintmode::Whiteness: return QPainter::RasterOp_SetDestination;
    // A copy keeps what shows through a drawing's transparent parts.
    default: return QPainter::CompositionMode_SourceOver;
    }
}
} // namespace

QPoint anchor(int mode, int l, int t, int r, int b, int w, int h, int xOffset, int yOffset, int xPos, int yPos)
{
    // Example: r = 200 and w = 51 give lround(100 - 25.5) = lround(74.5) = 75.
    auto centre = [](int edge, int size) { return int(std::lround(edge / 2.0 - size / 2.0)); };
    int x = 0, y = 0;
    switch (mode) {
    // Modes 3 to 11 run through the left, centre and right columns, each from the top to the
    // middle to the bottom; the offsets are added in every mode except the default.
    case 1:
    case 2: x = xPos; y = yPos; break;
    case 3: x = l; y = t; break;
    case 4: x = l; y = centre(b, h); break;
    case 5: x = l; y = b - h; break;
    case 6: x = centre(r, w); y = t; break;
    case 7: x = centre(r, w); y = centre(b, h); break;
    case 8: x = centre(r, w); y = b - h; break;
    case 9: x = r - w; y = t; break;
    case 10: x = r - w; y = centre(b, h); break;
    case 11: x = r - w; y = b - h; break;
    default: return {0, 0};
    }
    return {x + xOffset, y + yOffset};
}

QColor colourFromRgbValue(long value)
{
    // A negative value gives an invalid QColor; for the rest the low byte is red, so 0x00FF8000
    // gives red 0, green 0x80, blue 0xFF.
    if (value < 0)
        return {};
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

void WindowPainterClass::setTextMargins(int top, int left, int right, int bottom)
{
    // Stored left-first, although it is passed top-first.
    m_margins = {left, top, right, bottom};
}

void WindowPainterClass::setPictureMargins(int top, int left, int right, int bottom)
{
    m_pictureMargins = {left, top, right, bottom};
}

void WindowPainterClass::addText(PainterText item)
{
    item.label = upperLabel(item.label);
    // Dropping the reader means shown never calls it for a fixed text.
    if (!item.textToShowVar)
        item.field = nullptr;
    putItem(m_texts, std::move(item));
}

const PainterText* WindowPainterClass::text(const QString& label) const
{
    return findLabel(m_texts, label);
}

bool WindowPainterClass::addPicture(PainterPicture item, const QString& dataFolder)
{
    item.label = upperLabel(item.label);
    // A loaded image replaces a width or height of 0 with its real size, so the later placement
    // uses that size.
    item.image = loadPicture(item.fileName, dataFolder, item.width, item.height);
    if (!item.image.isNull()) {
        item.width = item.image.width();
        item.height = item.image.height();
    }
    const bool loaded = !item.image.isNull();
    // The item is kept even when nothing loaded, and it replaces an earlier picture of the same
    // label.
    putItem(m_pictures, std::move(item));
    return loaded;
}

const PainterPicture* WindowPainterClass::picture(const QString& label) const
{
    return findLabel(m_pictures, label);
}

void WindowPainterClass::addClickArea(const QString& label, int eventId)
{
    // Labels are not deduplicated here: two areas of one label both get the item's rectangle, and
    // both post their events.
    m_areas.push_back({upperLabel(label), eventId, {}, false});
}

void WindowPainterClass::setAreaRect(const QString& label, const QRect& rect)
{
    // Each area of the label is updated.
    for (Area& a : m_areas)
        if (a.label == label)
            a.rect = rect;
}

QString WindowPainterClass::shown(const PainterText& item)
{
    // A variable text with no reader shows as empty; the text is cut to 1024 characters before its
    // trailing spaces are removed.
    QString s = item.textToShowVar ? (item.field ? item.field() : QString()) : item.text;
    s.truncate(1024);
    while (!s.isEmpty() && s.back() == QLatin1Char(' '))
        s.chop(1);
    return s;
}

QFont WindowPainterClass::fontFor(const PainterText& item, qreal dpiY) const
{
    QFont font(item.fontName.trimmed());
    // Points to pixels: 10 pt at 96 dpi gives round(13.33) = 13 px, and never less than 1.
    font.setPixelSize(qMax(1, qRound(item.fontSize * dpiY / 72.0)));
    // Regular texts are drawn a little heavier than normal, as they always were.
    font.setWeight(item.bold ? QFont::Bold : QFont::Medium);
    font.setItalic(item.italic);
    font.setUnderline(item.underline);
    return font;
}

QRect WindowPainterClass::textRect(const PainterText& item, const QRect& client, qreal dpiY)
{
    return placeText(item, shown(item), client, dpiY);
}

QRect WindowPainterClass::placeText(const PainterText& item, const QString& text, const QRect& client, qreal dpiY)
{
    // The offsets count only when their colour is set: the highlight moves the left and top edges
    // inward, and the shadow pulls in the right and bottom edges, so the offset copies stay within
    // the client area.
    const int lo = item.highlightColour < 0 ? 0 : item.highlightOffset;
    const int so = item.shadowColour < 0 ? 0 : item.shadowOffset;
    const int l = client.left() + lo + m_margins.left;
    const int t = client.top() + lo + m_margins.top;
    // client.left() + width is one past the last column, not QRect::right().
    const int r = client.left() + client.width() - so - m_margins.right;
    const int b = client.top() + client.height() - so - m_margins.bottom;
    const QFontMetrics metrics(fontFor(item, dpiY));
    // Measured with no flags, so line breaks in the text add lines; the height grows by the accent
    // overhang.
    const QSize size = metrics.size(0, text) + QSize(0, accentOverhang(metrics, text));
    const QPoint at = anchor(item.align, l, t, r, b, size.width(), size.height(), item.xOffset,
                             item.yOffset, item.xPos, item.yPos);
    const QRect rect(at, size);
    // Measuring alone moves the text's click area.
    setAreaRect(item.label, rect);
    return rect;
}

QRect WindowPainterClass::pictureRect(const PainterPicture& item, const QRect& client)
{
    const int l = client.left() + m_pictureMargins.left;
    const int t = client.top() + m_pictureMargins.top;
    const int r = client.left() + client.width() - m_pictureMargins.right;
    const int b = client.top() + client.height() - m_pictureMargins.bottom;
    const QPoint at = anchor(item.align, l, t, r, b, item.width, item.height, item.xOffset, item.yOffset,
                             item.xPos, item.yPos);
    const QRect rect(at, QSize(item.width, item.height));
    // Nothing drawn is nothing to click.
    setAreaRect(item.label, item.image.isNull() ? QRect() : rect);
    return rect;
}

void WindowPainterClass::drawAll(QPainter& painter, const QRect& client, qreal dpiY)
{
    // Pictures first, so texts are drawn over them.
    for (const PainterPicture& item : m_pictures)
        drawPicture(painter, item, client);
    for (const PainterText& item : m_texts)
        drawText(painter, item, client, dpiY);
}

void WindowPainterClass::drawText(QPainter& painter, const QString& label, const QRect& client, qreal dpiY)
{
    if (const PainterText* item = text(label))
        drawText(painter, *item, client, dpiY);
}

void WindowPainterClass::drawPicture(QPainter& painter, const QString& label, const QRect& client)
{
    if (const PainterPicture* item = picture(label))
        drawPicture(painter, *item, client);
}

void WindowPainterClass::drawPicture(QPainter& painter, const PainterPicture& item, const QRect& client)
{
    // Placed even when the image is null, so that its click area is cleared.
    const QRect rect = pictureRect(item, client);
    if (item.image.isNull())
        return;
    // save and restore keep the composition mode from reaching the texts drawn afterwards.
    painter.save();
    painter.setCompositionMode(compositionFor(item.paintMode));
    painter.drawImage(rect.topLeft(), item.image);
    painter.restore();
}

void WindowPainterClass::drawText(QPainter& painter, const PainterText& item, const QRect& client, qreal dpiY)
{
    // A variable's value is read once per drawing: what is measured is what is drawn.
    const QString s = shown(item);
    const QFont font = fontFor(item, dpiY);
    // The box's top moves down by the overhang so that accents drawn above the ascent land in the
    // rows placeText added for them.
    const QRect rect = placeText(item, s, client, dpiY).adjusted(0, accentOverhang(QFontMetrics(font), s), 0, 0);
    painter.setFont(font);
    // The highlight, then the shadow, then the main colour, so the main text ends up on top.
    if (item.highlightColour >= 0) {
        painter.setPen(colourFromRgbValue(item.highlightColour));
        painter.drawText(rect.translated(-item.highlightOffset, -item.highlightOffset), 0, s);
    }
    if (item.shadowColour >= 0) {
        painter.setPen(colourFromRgbValue(item.shadowColour));
        painter.drawText(rect.translated(item.shadowOffset, item.shadowOffset), 0, s);
    }
    painter.setPen(colourFromRgbValue(item.colour));
    painter.drawText(rect, 0, s);
}

bool WindowPainterClass::inside(const Area& a, const QPoint& p)
{
    // Far edges count: a rectangle at (10,10) sized 20 x 5 takes x from 10 to 30 and y from 10 to
    // 15.
    return !a.rect.isNull() && p.x() >= a.rect.left() && p.x() <= a.rect.left() + a.rect.width() &&
           p.y() >= a.rect.top() && p.y() <= a.rect.top() + a.rect.height();
}

void WindowPainterClass::press(const QPoint& point, bool otherButtonsHeld)
{
    for (Area& a : m_areas) {
        // Areas under the point are marked; the others are cleared only when no other button is
        // held.
        if (inside(a, point))
            a.mouseDown = true;
        else if (!otherButtonsHeld)
            // A new click begins: a press that ended outside its area must not let this one,
            // which went down elsewhere, post that area's event.
            a.mouseDown = false;
    }
}

std::vector<int> WindowPainterClass::release(const QPoint& point)
{
    std::vector<int> events;
    for (Area& a : m_areas)
        if (inside(a, point) && a.mouseDown) {
            events.push_back(a.eventId);
            a.mouseDown = false;
        }
    return events;
}

bool WindowPainterClass::move(const QPoint& point) const
{
    // One state for all areas: moving from one area straight into the next keeps the cursor.
    return !m_cursorName.isEmpty() &&
           std::any_of(m_areas.begin(), m_areas.end(), [&](const Area& a) { return inside(a, point); });
}

} // namespace shell
