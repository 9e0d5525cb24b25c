#pragma once
#include "chrome/VorovevevClass.h"

#include <QMainWindow>
#include <QVBoxLayout>
#include <QWidget>

// The window's menu bar as a toolbar's menu band: the toolbar takes a host's place inside the
// window's central widget. The caller adds the menus before and shows the window after.
inline VOROVEVEVCLASS* addMenuBand(QMainWindow& main)
{
    auto* host = new QWidget;
    auto* central = new QWidget;
    (new QVBoxLayout(central))->addWidget(host);
    main.setCentralWidget(central);
    main.resize(400, 200);
    auto* tb = new VOROVEVEVCLASS;
    tb->INITCONTROL(host, true);
    tb->ADDMENU(100);
    tb->INIT();
    return tb;
}
