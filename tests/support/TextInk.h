#pragma once
// How many pixel rows of ink a text shows: on screen inside a widget, or drawn on an open
// canvas where nothing can cut it. A widget that cuts off an accent above a capital, or a
// descender, shows fewer rows than the canvas.
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace testsupport {

struct InkRows {
    int first = -1, last = -1;
    int count() const { return first < 0 ? 0 : last - first + 1; }
};

// The rows of `image` within [top, bottom) that hold a pixel not wholly transparent.
inline InkRows inkRows(const QImage& image, int top = 0, int bottom = -1)
{
    InkRows rows;
    if (bottom < 0)
        bottom = image.height();
    for (int y = std::max(0, top); y < std::min(bottom, image.height()); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0) {
                if (rows.first < 0)
                    rows.first = y;
                rows.last = y;
                break;
            }
    return rows;
}

// The widget with its children as it paints itself, over nothing: only its ink is opaque.
inline QImage paintedInk(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The rows `text` takes in `font` with room all round.
inline InkRows openInk(const QFont& font, const QString& text)
{
    const QFontMetrics metrics(font);
    const int room = metrics.height() * 2;
    QImage image(metrics.horizontalAdvance(text) + 2 * room, metrics.height() + 2 * room, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setFont(font);
    painter.drawText(QPoint(room, room + metrics.ascent()), text);
    painter.end();
    return inkRows(image);
}

} // namespace testsupport
