/*
 * Lists the window, menu, toolbar, task panel and Outlook bar call-out sites that need no guard,
 * each with its reason. The shape is the same as the painters' list: named reason strings, then an
 * inline vector of path, call text and reason triples. Several files reach the same call text
 * under different reasons, for example vrt::message and BUTTONCLICKEDON. So an entry is identified
 * by its path and call text together, and the reason must fit that exact call.
 */
#pragma once
#include <vector>

#include "tests/chrome/callout_sites/Listed.h"

// The call-out sites of the window, menu, toolbar, task panel and Outlook bar classes (chrome/) that need no guard, each with its reason.
namespace calloutsites {

// Used by WCB->ADDBUTTONS and WCB->BUTTONCLICKEDON. The bare BUTTONCLICKEDON in the same file is
// the queued click report and takes QueuedReport instead.
constexpr const char* CaptionHandOver =
    "the whole of the caption buttons' default, handing the step to the outside handler: nothing runs after it; the "
    "window's opening calls the handler or the default through the guard and stops once anything went, and the click "
    "report is the whole of a queued call";
// Shared by four entries: BUTTONCLICKEDON in CaptionButtons.cpp and the three tray icon reports in
// WindowExtender.cpp. TRAYICONMOUSELEFT and TRAYICONMOUSELEFT2 are listed separately.
constexpr const char* QueuedReport =
    "the whole of a queued report (a caption button's click, a tray icon's click), which Qt drops once the object "
    "that queued it went; nothing of the object is touched after the call";
// Shared by all six DRAWINGCLASS calls in Menus.cpp, from ONDRAWITEM through UPDATEMENUITEM.
constexpr const char* EntryHandOver =
    "the whole of a menu entry's default, handing the step to the entry's painter: nothing runs after it; the library "
    "calls these defaults through the guard (a change of painter, the menu manager opening a popup) or as the last "
    "step of the manager's activation and erase handling, or from inside Qt's painting of the menu, where deleting "
    "the menu is not supported (a handler ends it with deleteLater)";
// Covers the manager's own i->DRAWMENUBAR1PX. It is safe through a chain of last steps: the
// member, then CALLBACKPROC, then the guarded window procedure.
constexpr const char* ManagerActivation =
    "the last step of the menu manager's activation and erase handling, whose only caller in the library is its "
    "CALLBACKPROC, itself the last step there and run through the guard by the window procedure";
// Used by host->barKilled in OutlookBar.cpp and host->panelGone in TaskPanel.cpp. Both are safe
// only while KILL's callers are destructors.
constexpr const char* HostLetGo =
    "a bar or panel telling its host that it let go of it, the last step of its KILL; the library calls KILL only "
    "from the bar's or the panel's destructor and from the view's destructor, which touch nothing after";
// Shared by the panel's m_host calls: refresh, tooltipModeChanged and scrolled.
constexpr const char* HostTold =
    "the last step of the panel's member that tells its host (a refresh, a scroll, a tooltip mode); the panel's own "
    "callers of it end with it, at most answering a value read before, and the view runs its scrolling and mouse "
    "moves into the panel through the guard";
// Used by refresh in both OutlookBarWidget.cpp and TaskPanelView.cpp.
constexpr const char* ViewLastStep =
    "the last step of a member of the view or the bar whose callers in the library make it through the guard "
    "(mirroring a button while laying out, the panel's scrolling) or touch nothing after";
constexpr const char* ViewLetsGo =
    "the view's destructor letting go of its panel, the last thing it does: nothing of the view is used after";
// Used by sendEvent in TaskPanelView.cpp and Toolbar.cpp.
constexpr const char* InsideQtsDelivery =
    "made from inside Qt's delivery of an event to the widget (its painting, its tooltip), which Qt itself goes on "
    "with after; deleting the widget or its toolbar or panel there is not supported by Qt (a handler ends them with "
    "deleteLater)";
constexpr const char* AsksAValue =
    "a const hook asked for a value (whether a button is barred, a text in the user's language); the caller reads "
    "only the answer";
// Shared by seven ResizeWindow.cpp queries, through either window or m_window. A query that began
// to send an event would no longer fit this reason.
constexpr const char* ResizeQuery =
    "a const query of the window's access (a control's or the window's rectangle, a list's row count, whether the "
    "window is active, maximised or holds the focus), answered from the widgets as they stand: it changes nothing, so "
    "no event is sent and no handler runs in it";
// Covers both m_window->listen and window->listen.
constexpr const char* ResizeListen =
    "tells the window's access which resizer hears its events, as the last step of the resizer's set-up, its KILL or "
    "its destructor: nothing of the resizer or the window is touched after";
constexpr const char* TooltipWindowAsked =
    "asks a registered tooltip for its window, a const getter; the manager compares or posts to the answer, and "
    "posting only queues";
constexpr const char* TooltipNotice =
    "the last step of a queued notice, made only while the manager is there and the tooltip still registered; "
    "nothing after";
// Covers m_window->close and window->close in WindowExtender.cpp.
constexpr const char* WindowClosed =
    "closing the window is the last step of the Close the tray menu or the session's end asks for: the extender "
    "touches nothing after, and both run as queued calls with nothing after them";
constexpr const char* RefusedAttach =
    "the box telling that caption buttons go on MDI windows only, the last step of INIT, which then answers 0 "
    "touching nothing of the object; no class of the library calls INIT";
constexpr const char* DefaultAction =
    "the box of the default ExecuteAction, its last step, answering the box's answer as it stands; the library "
    "makes ExecuteAction only through the guard (a header's or a task's click)";

// Forty-two entries. The three vrt::message ones come first, ahead of the per-file groups.
inline const std::vector<CallOutListed> ChromeWindowsListed = {
    {"chrome/CaptionButtons.cpp", "vrt::message", RefusedAttach},
    {"chrome/OutlookBar.cpp", "vrt::message", DefaultAction},
    {"chrome/TaskPanel.cpp", "vrt::message", DefaultAction},
    {"chrome/CaptionButtons.cpp", "WCB->ADDBUTTONS", CaptionHandOver},
    {"chrome/CaptionButtons.cpp", "WCB->BUTTONCLICKEDON", CaptionHandOver},
    {"chrome/CaptionButtons.cpp", "BUTTONCLICKEDON", QueuedReport},
    {"chrome/MenuManager.cpp", "i->DRAWMENUBAR1PX", ManagerActivation},
    {"chrome/Menus.cpp", "DRAWINGCLASS->ONDRAWITEM", EntryHandOver},
    {"chrome/Menus.cpp", "DRAWINGCLASS->SETOWNERDRAW", EntryHandOver},
    {"chrome/Menus.cpp", "DRAWINGCLASS->REMOVEOWNERDRAW", EntryHandOver},
    {"chrome/Menus.cpp", "DRAWINGCLASS->DRAWTOPLEVELITEM", EntryHandOver},
    {"chrome/Menus.cpp", "DRAWINGCLASS->DRAWMENUBAR1PX", EntryHandOver},
    {"chrome/Menus.cpp", "DRAWINGCLASS->UPDATEMENUITEM", EntryHandOver},
    {"chrome/OutlookBar.cpp", "host->barKilled", HostLetGo},
    {"chrome/OutlookBarWidget.cpp", "refresh", ViewLastStep},
    {"chrome/ResizeWindow.cpp", "m_window->listen", ResizeListen},
    {"chrome/ResizeWindow.cpp", "window->listen", ResizeListen},
    {"chrome/ResizeWindow.cpp", "window->windowRect", ResizeQuery},
    {"chrome/ResizeWindow.cpp", "m_window->windowRect", ResizeQuery},
    {"chrome/ResizeWindow.cpp", "m_window->control", ResizeQuery},
    {"chrome/ResizeWindow.cpp", "m_window->rowCount", ResizeQuery},
    {"chrome/ResizeWindow.cpp", "m_window->isActive", ResizeQuery},
    {"chrome/ResizeWindow.cpp", "m_window->focusInside", ResizeQuery},
    {"chrome/ResizeWindow.cpp", "m_window->isMaximized", ResizeQuery},
    {"chrome/TaskPanel.cpp", "host->panelGone", HostLetGo},
    {"chrome/TaskPanel.cpp", "m_host->refresh", HostTold},
    {"chrome/TaskPanel.cpp", "m_host->tooltipModeChanged", HostTold},
    {"chrome/TaskPanel.cpp", "m_host->scrolled", HostTold},
    {"chrome/TaskPanelView.cpp", "m_panel->KILL", ViewLetsGo},
    {"chrome/TaskPanelView.cpp", "refresh", ViewLastStep},
    {"chrome/TaskPanelView.cpp", "sendEvent", InsideQtsDelivery},
    {"chrome/Toolbar.cpp", "button->CHECKBUTTONACCESS", AsksAValue},
    {"chrome/Toolbar.cpp", "sendEvent", InsideQtsDelivery},
    {"chrome/Toolbar.cpp", "translate", AsksAValue},
    {"chrome/TooltipManager.cpp", "tooltip->tooltipWindow", TooltipWindowAsked},
    {"chrome/TooltipManager.cpp", "t->tooltipWindow", TooltipWindowAsked},
    {"chrome/TooltipManager.cpp", "tooltip->tooltipNotify", TooltipNotice},
    {"chrome/WindowExtender.cpp", "m_window->close", WindowClosed},
    {"chrome/WindowExtender.cpp", "window->close", WindowClosed},
    {"chrome/WindowExtender.cpp", "TRAYICONMOUSELEFT", QueuedReport},
    {"chrome/WindowExtender.cpp", "TRAYICONMOUSERIGHT", QueuedReport},
    {"chrome/WindowExtender.cpp", "TRAYICONMOUSELEFT2", QueuedReport},
};

} // namespace calloutsites
