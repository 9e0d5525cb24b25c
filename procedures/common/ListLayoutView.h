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

// Design widths are dialog units (a quarter of the font's average character width); 0 is a
// hidden column, which the user's drag never opens. The last column shown then fills what the list has left; where the list
// is too narrow for its columns, the column `givesWay` (none: -1) narrows, down to its header,
// so that the columns after it stay in view, and it keeps (and stores) its own width.
int dialogUnitsToPixels(const QHeaderView* header, int units);
void setDesignWidths(QHeaderView* header, const std::vector<int>& units, int givesWay = -1);

} // namespace VelmoraDll
