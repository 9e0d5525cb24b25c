/*
 * Lists the unguarded call-out sites of runtime/ and services/ with their reasons, in the same
 * file, call and reason rows the call-out site test matches. The reasons are named constants
 * shared by every row that uses them. RuntimeServicesListed joins the test's own table and the
 * other parts' vectors into one list that listed() searches. The first row there with the same
 * file and call string decides a site's reason.
 */
#pragma once
#include <vector>

#include "tests/chrome/callout_sites/Listed.h"

// The call-out sites of the runtime (runtime/) and the translation and stop windows (services/) that need no guard, each with its reason.
namespace calloutsites {

constexpr const char* RsLastOfThrow =
    "the last step of throwMessage and throwFile, which touch nothing of the error manager after; what a caller "
    "of theirs touches after is that caller's own call-out";
constexpr const char* RsTableManager =
    "a table's file manager telling its failure: the manager is one of its thread's table managers, which only "
    "that thread's end deletes (its thread-end hook), and the message runs inside one of that thread's operations, "
    "so nothing it runs reaches the thread's end first";
constexpr const char* RsOwnBar = "a value set on the progress window's own bar, whose signals nothing is connected to";
constexpr const char* RsNewAction =
    "the tick of an entry of a menu being built: the action was made a line before, and nothing is connected to "
    "its signals yet";
constexpr const char* RsClockLast =
    "the clock asked once everything of the calculator is read: only the answer and locals are used after it";
constexpr const char* RsFormTarget =
    "asks the form's record target whether another program removed or changed the row it wrote, as the form "
    "needs to know; a target that deletes the form it serves is not supported";
// The callers rely on QPointers, which turn null if a window was deleted, rather than on raw
// pointers to the windows.
constexpr const char* RsEndWindow =
    "the last step of ending a modal window; its callers go on over QPointers of the windows, or end there";
constexpr const char* RsFilterTook =
    "the last step of an event filter that then answers it took the event: nothing of the filter or its window is "
    "used after, and Qt looks no further once a filter took the event";
constexpr const char* RsTurnPage =
    "the last step of turning a form's page, whose caller (the form's key filter) then answers it took the key";
constexpr const char* RsDialogText =
    "the translator's lookup of a dialog's or message's text: what follows uses only the answer and what was copied "
    "before it (the handler below, the thread's own mark), and the hook forwarders return the answer as it stands";
// This and RsStackWindow below both rest on the actions being copied before the stop window ran,
// so nothing of the translator is read again.
constexpr const char* RsEndProgram =
    "the last step of the stop operation, on the actions copied before the window ran: nothing of the translator "
    "is used after, and the stop hook's forwarder returns at once";
constexpr const char* RsStackWindow =
    "the stop window's own helper start: the window is made on runStopWindow's stack without a parent, so nothing "
    "but its scope's end deletes it, and nothing of the actions is used after";
constexpr const char* RsPresenterForwarder =
    "a free function handing a box to the presenter, which it holds for the box's run (a presenter replaced "
    "meanwhile lives until the box returns); no object is used after, only the answer (and the quit a halt asks)";
constexpr const char* RsStopPresenter =
    "the stop operation handing its window to the presenter, which it holds for the run; after it only the "
    "actions copied before are used (see endProgram's row), nothing of the translator";
constexpr const char* RsQueuedOrLast =
    "the box telling that translation is off: from a worker it is queued to the GUI thread carrying only a copy of "
    "its text, nothing of the translator; on the GUI thread (and for an unknown language) it is made through the guard";
constexpr const char* RsConversionLast =
    "the debug box of a failed conversion, the last step of TAKEERROR: its callers go on only with their own "
    "arguments and locals (freeing the caller's buffer, the one blank, the error they answer), nothing of the converter";
constexpr const char* RsXmlLast =
    "the debug box of a failed step, the last of fail() (whose callers return at once, touching only their own "
    "arguments) and of VIEWXML; nothing of the document object is used after";

// The order of the rows changes nothing: the doc table follows the order of the sources, not of
// this list.
inline const std::vector<CallOutListed> RuntimeServicesListed = {
    {"runtime/Dialogs.cpp", "heldPresenter()->message", RsPresenterForwarder},
    {"runtime/Dialogs.cpp", "heldPresenter()->stop", RsPresenterForwarder},
    {"runtime/Dialogs.cpp", "heldPresenter()->halt", RsPresenterForwarder},
    {"runtime/Dialogs.cpp", "heldPresenter()->colorDialog", RsPresenterForwarder},
    {"runtime/Dialogs.cpp", "heldPresenter()->fileDialog", RsPresenterForwarder},
    {"runtime/Dialogs.cpp", "heldPresenter()->fontDialog", RsPresenterForwarder},
    {"runtime/Dialogs.cpp", "heldPresenter()->printerDialog", RsPresenterForwarder},
    {"runtime/Dialogs.cpp", "heldPresenter()->openUrl", RsPresenterForwarder},
    {"runtime/ErrorClass.cpp", "vrt::message", RsLastOfThrow},
    {"runtime/ProgressWindow.cpp", "m_bar->setRange", RsOwnBar},
    {"services/QuilvoCore.cpp", "vrt::message", RsQueuedOrLast},
    {"services/StopWindow.cpp", "heldPresenter()->stopWindow", RsStopPresenter},
    {"services/StringConversion.cpp", "vrt::message", RsConversionLast},
    {"services/XmlDom.cpp", "vrt::message", RsXmlLast},
    {"runtime/ErrorClass.cpp", "present", RsLastOfThrow},
    {"runtime/ErrorClass.cpp", "throwMessage", RsLastOfThrow},
    {"runtime/FileManager.cpp", "m_errors->throwMessage", RsTableManager},
    {"runtime/PopupMenu.cpp", "a->setChecked", RsNewAction},
    {"runtime/ProgressWindow.cpp", "m_bar->setValue", RsOwnBar},
    {"runtime/QuickDate.cpp", "today", RsClockLast},
    {"runtime/UpdateForm.cpp", "m_target->gone", RsFormTarget},
    {"runtime/UpdateForm.cpp", "m_target->changed", RsFormTarget},
    {"runtime/WindowManager.cpp", "w->close", RsEndWindow},
    {"runtime/WindowManager.cpp", "sendEvent", RsFilterTook},
    {"runtime/WindowManager.cpp", "tabs->setCurrentIndex", RsTurnPage},
    {"services/Quilvo.cpp", "QVSTR", RsDialogText},
    {"services/StopWindow.cpp", "m_actions->launch", RsStackWindow},
    {"services/StopWindow.cpp", "actions->endProgram", RsEndProgram},
};

} // namespace calloutsites
