#pragma once
#include "tests/chrome/ToolbarWindow.h"

// The window's menu bar as a toolbar's menu band: the toolbar takes a host's place inside the
// window's central widget. The caller adds the menus before and shows the window after.
inline VOROVEVEVCLASS* addMenuBand(QMainWindow& main)
{
    auto* tb = new VOROVEVEVCLASS;
    tb->INITCONTROL(mainWindowHost(main), true);
    tb->ADDMENU(100);
    tb->INIT();
    return tb;
}
