#pragma once
#include <QColor>
#include <QMenu>
#include <QMenuBar>

// The widgets of the chrome's menus. Classes of their own, so the program's skin, which styles
// plain QMenus, leaves them to their look.
class CfcMenuWidget : public QMenu {
    Q_OBJECT
public:
    using QMenu::QMenu;
};

class CfcMenuBarWidget : public QMenuBar {
    Q_OBJECT
public:
    using QMenuBar::QMenuBar;

    // The one-pixel line along the bar's bottom edge is drawn in `colour` with every paint
    // of the bar. Asking again for the colour it already has paints nothing, so a window
    // that asks for the line whenever it paints does not paint for ever.
    void setBottomLine(const QColor& colour);
    QColor bottomLine() const { return m_line; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_line;
};
