#pragma once
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <functional>
#include <vector>

class QPainter;

// Texts and pictures drawn over a window's empty client area, optionally clickable. The frame
// uses it for its "please wait" text while the organiser window opens.
namespace shell {

// Where an item of size w x h goes in the area L, T, R, B (modes 1..11; others give 0, 0).
// Centring takes half of R and B, not the middle of L..R: texts sit where users know them.
// Halves round half away from zero.
QPoint anchor(int mode, int left, int top, int right, int bottom, int width, int height,
              int xOffset, int yOffset, int xPos, int yPos);

// A colour as the settings give it: 0x00BBGGRR, -1 for none.
QColor colourFromRgbValue(long value);

struct PainterText {
    QString label; // stored upper case; adding the same label again replaces the item
    QString text;
    // Set: the text shown is what `field` reads when the item is drawn, not `text`.
    bool textToShowVar = false;
    std::function<QString()> field;
    QString fontName;
    int fontSize = 10; // points
    long colour = 0;
    long highlightColour = -1; // drawn up and left by highlightOffset
    long shadowColour = -1;    // drawn down and right by shadowOffset
    int align = 7;
    bool bold = false, italic = false, underline = false;
    int xOffset = 0, yOffset = 0;
    int highlightOffset = 0, shadowOffset = 0;
    int xPos = 0, yPos = 0;
};

// How a picture is combined with what is under it: the raster operation codes callers give.
namespace paintmode {
inline constexpr long SrcCopy = 0x00CC0020;
inline constexpr long SrcPaint = 0x00EE0086;   // OR
inline constexpr long SrcAnd = 0x008800C6;     // AND
inline constexpr long SrcInvert = 0x00660046;  // XOR
inline constexpr long SrcErase = 0x00440328;   // source AND NOT destination
inline constexpr long NotSrcCopy = 0x00330008;
inline constexpr long NotSrcErase = 0x001100A6; // NOT (source OR destination)
inline constexpr long MergePaint = 0x00BB0226;  // NOT source OR destination
inline constexpr long DstInvert = 0x00550009;
inline constexpr long Blackness = 0x00000042;
inline constexpr long Whiteness = 0x00FF0062;
} // namespace paintmode

struct PainterPicture {
    QString label; // stored upper case; adding the same label again replaces the item
    // A full path, a file of the data folder's Images, or "~name" for a built-in drawing.
    QString fileName;
    int xPos = 0, yPos = 0;
    int align = 3;
    int xOffset = 0, yOffset = 0;
    long paintMode = paintmode::SrcCopy; // other codes draw as a copy
    // The size drawn; 0 takes the picture's own (a built-in drawing has none: 32).
    int width = 0, height = 0;
    QImage image; // what fileName loaded; null: nothing is drawn
};

class WindowPainterClass {
public:
    struct Margins {
        int left = 0, top = 0, right = 0, bottom = 0;
    };

    // Top first, as callers have always passed them.
    void setTextMargins(int top, int left, int right, int bottom);
    void setPictureMargins(int top, int left, int right, int bottom);
    void addText(PainterText item);
    const PainterText* text(const QString& label) const;
    std::size_t textCount() const { return m_texts.size(); }
    // Loads the picture's file (`dataFolder` for its Images) at its size; false when it does
    // not load, and the item is kept without a picture: it draws nothing and takes no clicks.
    bool addPicture(PainterPicture item, const QString& dataFolder = {});
    const PainterPicture* picture(const QString& label) const;

    // A click on the drawn text or picture of `label` posts `eventId`.
    void addClickArea(const QString& label, int eventId);
    bool hasClickAreas() const { return !m_areas.empty(); }
    // The cursor shown over clickable areas; empty: the cursor is never changed.
    void setCursorName(const QString& name) { m_cursorName = name; }
    const QString& cursorName() const { return m_cursorName; }

    QFont fontFor(const PainterText& item, qreal dpiY) const;
    // The rectangle the text takes in a client area (the main drawing, without highlight
    // and shadow); also becomes the text's clickable area.
    QRect textRect(const PainterText& item, const QRect& client, qreal dpiY);
    // The rectangle the picture takes; also becomes its clickable area when it has a picture.
    QRect pictureRect(const PainterPicture& item, const QRect& client);
    // Every picture, then every text, each in the order added.
    void drawAll(QPainter& painter, const QRect& client, qreal dpiY);
    void drawText(QPainter& painter, const QString& label, const QRect& client, qreal dpiY);
    void drawPicture(QPainter& painter, const QString& label, const QRect& client);

    // Mouse buttons: an event is due when a button goes down and up inside the same area.
    // `otherButtonsHeld`: a button was already down, so the click under way goes on.
    void press(const QPoint& point, bool otherButtonsHeld = false);
    // The events of the areas under the point that the button went down in; those areas are
    // done with the press, the others keep theirs for the button still held.
    std::vector<int> release(const QPoint& point);
    // With a cursor name: whether the point is inside any area, which is when the area
    // cursor is shown and the mouse held. Without one, never.
    bool move(const QPoint& point) const;

private:
    struct Area {
        QString label;
        int eventId = 0;
        QRect rect; // inclusive of its far edges
        bool mouseDown = false;
    };
    static QString shown(const PainterText& item);
    static bool inside(const Area& area, const QPoint& p);
    void setAreaRect(const QString& label, const QRect& rect);
    QRect placeText(const PainterText& item, const QString& text, const QRect& client, qreal dpiY);
    void drawText(QPainter& painter, const PainterText& item, const QRect& client, qreal dpiY);
    void drawPicture(QPainter& painter, const PainterPicture& item, const QRect& client);
    std::vector<PainterText> m_texts;
    std::vector<PainterPicture> m_pictures;
    std::vector<Area> m_areas;
    Margins m_margins;
    Margins m_pictureMargins;
    QString m_cursorName;
};

} // namespace shell
