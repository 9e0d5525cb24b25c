#pragma once
// A save the database refused, told to the user: what the table is called for the user, and
// the one sentence for a disk with no room.
#include <QString>

#include <functional>
#include <string>

namespace vrt {

// The name a table goes by for the user, in the program's base language, from the label the
// data layer gives it; the data layer registers its names. An unknown label: none.
using TableNames = std::function<QString(const QString& label)>;
void setTableNames(TableNames names);
QString tableShownName(const QString& label);

// The database's words for a write refused because the disk is full.
bool isFullDiskText(const QString& text);

// The sentence for a change or a new record refused for want of room on the disk, in the
// user's language, naming the table as the user knows it (by its label).
QString fullDiskText(const QString& tableLabel);

} // namespace vrt
