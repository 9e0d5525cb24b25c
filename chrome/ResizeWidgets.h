#pragma once
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <map>

#include "chrome/ResizeWindow.h"

// The resizer and splitter bars on real widgets: a window's controls by number, its resize
// and focus events to its resizer, the frame window's state to the frame area, and splitter
// handles that drag through a splitter bar's rules.
namespace MH {

// A window and its controls by number. Rectangles are in the window's coordinates, whichever
// widget holds the control.
class WidgetResizeAccess : public QObject, public ResizeAccess {
    Q_OBJECT
public:
    explicit WidgetResizeAccess(QWidget* window);

    void setControl(int number, QWidget* widget);
    QWidget* widget(int number) const;
    QWidget* windowWidget() const { return m_window; }

    QRect windowRect() const override;
    void setWindowRect(const QRect& r) override;
    bool isMaximized() const override;
    void maximize() override;
    bool isActive() const override;
    bool focusInside() const override;
    std::optional<QRect> control(int number) const override;
    void setControl(int number, const QRect& r) override;
    int rowCount(int number) const override;
    void beginBatch() override;
    void endBatch() override;
    void setSizeLimits(int minW, int minH, int maxW, int maxH) override;
    void beep() override;
    void setFill(int number, bool shown) override;
    void refresh(int number) override;
    void listen(RESIZEWINDOWCLASS* r) override { m_resizer = r; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
    std::map<int, QPointer<QWidget>> m_controls;
    // A rectangle asked for with no width or height left: the widget shows it empty, the
    // arithmetic goes on from what was asked.
    std::map<int, QRect> m_asked;
    RESIZEWINDOWCLASS* m_resizer = nullptr;
    bool m_batchHeld = false;
};

// The frame area follows the frame window: its size on every resize, and whether it is
// minimised.
class FrameTracker : public QObject {
    Q_OBJECT
public:
    FrameTracker(RESIZEFRAMECLASS& frame, QWidget* frameWindow);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    RESIZEFRAMECLASS& m_frame;
};

// A splitter bar's control: a thin bar, invisible while idle, that is dragged by the bar's
// rules: held within its limits, let go when it reaches one, shown in its fill colour while
// dragged. The resizer places it as any other control.
class SplitterBar : public QWidget {
    Q_OBJECT
public:
    SplitterBar(Qt::Orientation o, QWidget* parent = nullptr);

    void setBar(SPLITWINDOWCLASS* bar, QWidget* window);
    // The bar object, while it lives (it may end before this widget).
    SPLITWINDOWCLASS* bar() const { return m_barLife.expired() ? nullptr : m_bar; }
    Qt::Orientation orientation() const { return m_orientation; }
    void setFilled(bool on);
    bool filled() const { return m_filled; }
    // The colour the bar shows while dragged (none given: the window's background).
    void setFillColor(const QColor& colour);
    QColor fillColor() const;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    int along(QPoint p) const { return m_orientation == Qt::Horizontal ? p.x() : p.y(); }

    Qt::Orientation m_orientation;
    SPLITWINDOWCLASS* m_bar = nullptr;
    std::weak_ptr<const void> m_barLife;
    QPointer<QWidget> m_window;
    int m_grab = 0;
    bool m_filled = false;
    QColor m_fill;
};

} // namespace MH
