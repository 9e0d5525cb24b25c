/*
 * Lists the call-out sites of the extensions/ classes that the call-out site test finds off the
 * guard, each as a file, a call string and the reason it needs no guard. Each reason constant is
 * shared by every row that names it. The test gathers ExtensionsFiltersListed with the other
 * parts' vectors, matches a site by file and call together, and fails on any row that no unguarded
 * site uses. So a call that is renamed, or moved into the guard, must have its row changed or
 * dropped as well.
 */
#pragma once
#include <vector>

#include "tests/chrome/callout_sites/Listed.h"

// The call-out sites of the process manager, quick filter, QBE, filter builder and security classes (extensions/) that need no guard, each with its reason.
namespace calloutsites {

// Each reason text also becomes the "Made through" cell of the table the test builds for
// docs/architecture.md. Rewording one makes that doc differ until the test is run with
// VELMORA_WRITE_CALLOUT_TABLE=1.
constexpr const char* FiltersAskAText =
    "asks the window's side for its translation of one of the filter's texts; the caller reads only the answer";
constexpr const char* StoreClosesItsFiles =
    "the store's own close of its SQLite files, in its destructor: the store is no widget and calls no one's code";
constexpr const char* BoxesMadeJustNow =
    "a check box the load window made a moment before in the same function, with nothing connected to it yet: "
    "no handler runs";
constexpr const char* EditorBeingFilled =
    "sets the choice of a cell editor the delegate has just made, from inside Qt's own filling of it: nothing is "
    "connected to that editor, and Qt goes on with it and the list after";
constexpr const char* InsideQtsCurrentChange =
    "moves the list's current cell through Qt's own change of it, which goes on using the list after it told the "
    "selection's handlers (it marks the list's current cell as set): deleting the list there is not supported by "
    "Qt, so a handler ends it with deleteLater";
constexpr const char* LastOfProgress =
    "the last step of the window's progress(), on its own bar: Qt's setValue goes on using the bar after telling "
    "its handlers, so deleting the window there is not supported by Qt (a handler ends it with deleteLater); the "
    "process calls progress() through its guard and reads its controls afresh after";
constexpr const char* SearchAskedWhileMade =
    "a const question of the search (whether it loads and saves, whether a set is saved), asked while this window "
    "is made, to decide which buttons it shows; the window reads only the answer";
constexpr const char* OwnPageStack =
    "the wizard's own page stack, made in its constructor and never handed out: nothing is connected to it, so no "
    "handler runs";
constexpr const char* UnderItsOwnLock =
    "called while the security object holds its own lock (SYNC) across the whole step: deleting the object there "
    "would destroy a lock in use, which no code may do, so the object is still there after the call";
constexpr const char* LastOfRuntimeEvent =
    "the last step of TAKERUNTIMEEVENT; its callers (the window's run-time shortcut and its event filter) touch "
    "nothing of the security object after";
constexpr const char* BarsRange =
    "the window's progress bar given a new range: a QProgressBar tells no one of its range, nor of the value the new "
    "range resets (it only repaints), so no one's code runs";

// A row covers every site with its call string in its file, so one row stands for any number of
// calls on different lines.
inline const std::vector<CallOutListed> ExtensionsFiltersListed = {
    {"extensions/QuickFilter.cpp", "m_side->translate", FiltersAskAText},
    {"extensions/QuickFilterStore.cpp", "close", StoreClosesItsFiles},
    {"extensions/QuickFilterWindows.cpp", "clearAll->setChecked", BoxesMadeJustNow},
    {"extensions/QuickFilterWindows.cpp", "withOr->setChecked", BoxesMadeJustNow},
    {"extensions/FilterBuilderView.cpp", "combo->setCurrentIndex", EditorBeingFilled},
    {"extensions/FilterBuilderView.cpp", "setCurrentIndex", InsideQtsCurrentChange},
    {"extensions/ProcessWindow.cpp", "m_bar->setValue", LastOfProgress},
    {"extensions/ProcessWindow.cpp", "m_bar->setRange", BarsRange},
    {"extensions/QbeWindows.cpp", "search->canLoadSave", SearchAskedWhileMade},
    {"extensions/QbeWindows.cpp", "search->hasSavedCriteria", SearchAskedWhileMade},
    {"extensions/QbeWindows.cpp", "m_pages->setCurrentIndex", OwnPageStack},
    {"extensions/Security.cpp", "GET_USERNO", UnderItsOwnLock},
    {"extensions/Security.cpp", "SET_USERNO", UnderItsOwnLock},
    {"extensions/Security.cpp", "SET_USERNAME", UnderItsOwnLock},
    {"extensions/Security.cpp", "TRANSLATE", UnderItsOwnLock},
    {"extensions/Security.cpp", "FETCHUSER", UnderItsOwnLock},
    {"extensions/Security.cpp", "clock", UnderItsOwnLock},
    {"extensions/Security.cpp", "today", UnderItsOwnLock},
    {"extensions/SecurityView.cpp", "UPDATERUNTIME", LastOfRuntimeEvent},
};

} // namespace calloutsites
