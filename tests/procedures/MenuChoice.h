#pragma once
#include "runtime/PopupMenu.h"

// Chooses the entry of `menu` shown as `text` as a user would; false when there is none or it
// has nothing to run.
inline bool chooseEntry(vrt::PopupMenu& menu, const QString& text)
{
    for (const auto& item : menu.items())
        if (item.text == text)
            return menu.acts(item.id) && menu.choose(item.id) == item.id;
    return false;
}
