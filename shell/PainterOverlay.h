#pragma once
#include <QEvent>
#include <QWidget>

#include "shell/WindowPainterClass.h"

namespace shell {

// Posted to the painted window when a clickable text or picture is clicked.
class PainterEvent : public QEvent {
public:
    // The key codes of the released button, as windows see the buttons.
    static constexpr int MouseLeft = 1;
    static constexpr int MouseRight = 2;

    PainterEvent(int id, int keyCode) : QEvent(type()), m_id(id), m_keyCode(keyCode) {}
    static QEvent::Type type();
    int id() const { return m_id; }
    // MouseLeft or MouseRight: the button that ended the click.
    int keyCode() const { return m_keyCode; }

private:
    int m_id;
    int m_keyCode;
};

// Paints a WindowPainterClass's items on the workspace background and turns clicks on its
// areas into PainterEvents for `target`. With a cursor name, the cursor over an area is that
// cursor, and the mouse is held by the overlay until the pointer leaves every area, so that
// leaving by way of another window puts the normal cursor back as well.
class PainterOverlay : public QWidget {
    Q_OBJECT
public:
    PainterOverlay(WindowPainterClass& painter, QObject* target, QWidget* parent = nullptr);
    ~PainterOverlay() override;
    // Call after adding click areas or setting the cursor name; without areas the mouse
    // passes through.
    void updateMouseHandling();
    // The cursor shown over areas for a cursor name: the built-in drawing of that name, else
    // the pointing hand.
    static QCursor areaCursor(const QString& cursorName);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void letGo();
    WindowPainterClass& m_painter;
    QObject* m_target;
    bool m_holding = false; // the area cursor is shown and the mouse held
};

} // namespace shell
