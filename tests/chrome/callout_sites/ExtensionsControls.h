/*
 * Lists the call-out sites in extensions/ and controls/ that need no guard, with a reason for
 * each. The reasons live in a nested namespace. The vector outside it therefore has to qualify
 * every reason with extensionscontrols::, and an unqualified name would not find them. Most
 * reasons rest on the receiver being a part or control the calling code made itself. Some rest on
 * the call reaching the runtime's own code rather than program code.
 */
#pragma once
#include <vector>

#include "tests/chrome/callout_sites/Listed.h"

// The call-out sites of the other extensions (extensions/) and the controls (controls/) that need no guard, each with its reason.
namespace calloutsites {

// Each reason once; in a namespace of this part's own, so no other part's reason of the same name meets them.
namespace extensionscontrols {

// Used for b->setChecked in CalendarControl.cpp and setChecked in GanttView.cpp. Connecting a
// handler to toggled would void this reason.
constexpr const char* OwnButtons =
    "checks the control's own checkable buttons to show the state it is in: their only handlers answer clicked, "
    "which setChecked never sends, and nothing is connected to their toggled";
// Shared by six entries: four in GanttView.cpp, m_stack in HtmlEditor.cpp and m_pages in
// RibbonBar.cpp.
constexpr const char* OwnParts =
    "a page, scroll position or current row set on a part the control made (a page stack, a scroll bar, its rows), "
    "whose signals only Qt and the control's own handlers hear: those repaint the control, or do nothing while it "
    "syncs its rows, and raise nothing to the program";
// One entry, GanttView.cpp's sendEvent.
constexpr const char* WheelToRows =
    "hands the chart's wheel on to its rows from inside Qt's delivery of that wheel: the rows scroll, which only the "
    "chart's repaint hears, the view's filter on them raises nothing for a wheel, and the chart touches nothing after";
// Shared by eight entries across EditInPlaceView.cpp, RtfControl.cpp and TabPopup.cpp. It holds
// only while the setting comes before any connect in the same function.
constexpr const char* FreshControl =
    "sets a control or entry made just before in the same function, before anything is connected to it: no one's "
    "handler runs";
// Covers value->setValue and the bare setValue in RtfControl.cpp. value->setRange there is set
// before any connection and takes FreshControl.
constexpr const char* DialogsOwnBoxes =
    "sets a spin box of the dialog this function made and runs: nothing is connected to its value, and the dialog's "
    "own handlers that set it touch only the dialog";
constexpr const char* OwnClose =
    "EditInPlace::close, the edit's own non-virtual function, not a window's close: it gives the list the focus, "
    "hides the edit's control and deletes it later, raising nothing";
// Shared by Open, Next and Close in DragLink.cpp. It depends on the view being a by-value object.
constexpr const char* RuntimesView =
    "a vrt::ViewManager the function makes by value: its dynamic type is the runtime's own, so Open, Next and Close "
    "are the runtime's and never an override";
// The listed call is RESTOREBUFFER, the last step inside RESTOREFILE.
constexpr const char* LastOfRestore =
    "the global's last step in RESTOREFILE: after it only the file manager the caller handed in is read, and "
    "RESTOREFILE's callers make it through the guard or return at once";
// The listed call is writeDone, the last step of functionDone.
constexpr const char* LastOfFunctionDone =
    "the last step of functionDone; the file manager that calls functionDone checks each trigger still registered "
    "before the call and touches nothing of it after";
// Shared by four source() calls: load in DragLink.cpp, and load, deleteRecord and lastError in
// WinMark.cpp.
constexpr const char* ListsSource =
    "asks the list's data source to read a record into the buffer, delete one or say why it could not, as the link "
    "or the marks need it; the caller reads only the answer, and a source that deletes the list it serves is not "
    "supported";

} // namespace extensionscontrols

// Twenty-nine entries, each reason written with its extensionscontrols:: qualifier.
inline const std::vector<CallOutListed> ExtensionsControlsListed = {
    {"controls/CalendarControl.cpp", "b->setChecked", extensionscontrols::OwnButtons},
    {"controls/GanttView.cpp", "setChecked", extensionscontrols::OwnButtons},
    {"controls/GanttView.cpp", "verticalScrollBar()->setValue", extensionscontrols::OwnParts},
    {"controls/GanttView.cpp", "selectionModel()->setCurrentIndex", extensionscontrols::OwnParts},
    {"controls/GanttView.cpp", "across->setValue", extensionscontrols::OwnParts},
    {"controls/GanttView.cpp", "m_hscroll->setValue", extensionscontrols::OwnParts},
    {"controls/GanttView.cpp", "sendEvent", extensionscontrols::WheelToRows},
    {"controls/HtmlEditor.cpp", "m_stack->setCurrentWidget", extensionscontrols::OwnParts},
    {"controls/RibbonBar.cpp", "m_pages->setCurrentIndex", extensionscontrols::OwnParts},
    {"extensions/DragLink.cpp", "view->Open", extensionscontrols::RuntimesView},
    {"extensions/DragLink.cpp", "view->Next", extensionscontrols::RuntimesView},
    {"extensions/DragLink.cpp", "view->Close", extensionscontrols::RuntimesView},
    {"extensions/DragLink.cpp", "source()->load", extensionscontrols::ListsSource},
    {"extensions/EditInPlaceView.cpp", "close", extensionscontrols::OwnClose},
    {"extensions/EditInPlaceView.cpp", "b->setChecked", extensionscontrols::FreshControl},
    {"extensions/EditInPlaceView.cpp", "b->setCurrentIndex", extensionscontrols::FreshControl},
    {"extensions/EditInPlaceView.cpp", "b->setValue", extensionscontrols::FreshControl},
    {"extensions/EditInPlaceView.cpp", "b->setRange", extensionscontrols::FreshControl},
    {"extensions/FormCalls.cpp", "RESTOREBUFFER", extensionscontrols::LastOfRestore},
    {"extensions/RtfControl.cpp", "units->setCurrentIndex", extensionscontrols::FreshControl},
    {"extensions/RtfControl.cpp", "down->setChecked", extensionscontrols::FreshControl},
    {"extensions/RtfControl.cpp", "value->setValue", extensionscontrols::DialogsOwnBoxes},
    {"extensions/RtfControl.cpp", "setValue", extensionscontrols::DialogsOwnBoxes},
    {"extensions/RtfControl.cpp", "value->setRange", extensionscontrols::FreshControl},
    {"extensions/TabPopup.cpp", "a->setChecked", extensionscontrols::FreshControl},
    {"extensions/TriggerManager.cpp", "writeDone", extensionscontrols::LastOfFunctionDone},
    {"extensions/WinMark.cpp", "source()->load", extensionscontrols::ListsSource},
    {"extensions/WinMark.cpp", "source()->deleteRecord", extensionscontrols::ListsSource},
    {"extensions/WinMark.cpp", "source()->lastError", extensionscontrols::ListsSource},
};

} // namespace calloutsites
