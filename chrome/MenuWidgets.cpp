/*
 * Draws the bar's one-pixel bottom line over Qt's own painting, and repaints only that strip when
 * the colour changes.
 */
#include "chrome/MenuWidgets.h"

#include <QPainter>

void CfcMenuBarWidget::setBottomLine(const QColor& colour)
{
    if (colour == m_line)
        return;
    m_line = colour;
    update(0, height() - 1, width(), 1);
}

void CfcMenuBarWidget::paintEvent(QPaintEvent* event)
{
    QMenuBar::paintEvent(event);
    if (!m_line.isValid())
        return;
    QPainter p(this);
    p.fillRect(QRect(0, height() - 1, width(), 1), m_line);
}
