#pragma once
#include <QString>
#include <vector>

class QComboBox;
class QHeaderView;
class QWidget;

namespace VelmoraDll {

// The layout string of a list's columns (logical order), and its application to the list.
QString S_GetListFormat(const QHeaderView* header);
void S_SetListFormat(QHeaderView* header, const QString& layout);

// What a window does while it opens and while it closes, for one of its lists.
void restoreListLayout(QHeaderView* header, const QString& procedure, const QString& listName);
bool saveListLayout(const QHeaderView* header, const QString& procedure, const QString& listName);
// The columns of a drop list's open list, whose layout a window keeps like a list's: the list
// opens with one column of the names, as wide as the layout says (at first as its widest name).
QHeaderView* dropListColumns(QComboBox* combo);
// A window's place and size, kept by the settings object under the window's name.
void restoreWindowPlace(QWidget& window, const QString& name);
void saveWindowPlace(const QWidget& window, const QString& name);

// Design widths are dialog units (a quarter of the font's average character width); 0 stays
// 0, a hidden column. The last column shown then fills what the list has left.
int dialogUnitsToPixels(const QHeaderView* header, int units);
void setDesignWidths(QHeaderView* header, const std::vector<int>& units);

} // namespace VelmoraDll
