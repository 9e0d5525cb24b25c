/*
 * Pairs each call out of the chrome painters, the menu look and the toolbar code that may run
 * without a guard with the sentence that justifies it. Each reason is a named string constant, so
 * several entries can share one text. ChromePaintListed at the end holds triples: a source path,
 * the call's text as written there, and one of these reasons. The vector is an inline variable, so
 * every translation unit that includes this header sees one and the same object. Nothing here runs
 * any code. The list is data only.
 */
#pragma once
#include <vector>

#include "tests/chrome/callout_sites/Listed.h"

// The call-out sites of the painters and the Vorovevev menus (chrome/) that need no guard, each with its reason.
namespace calloutsites {

// Holds only while drawFrame stays the final statement of stylePrimitive. Any work added after it,
// or a caller that uses the painter afterwards, makes this entry untrue.
constexpr const char* PainterFrameLast =
    "the last step of the control painter's stylePrimitive; its callers, the painter's style (through the guard, "
    "returning at once once the painter went) and a list box painter's stylePrimitive as its own last step, touch "
    "nothing of the painter after";
// Depends on the entry's ONMEASUREITEM doing nothing but return the answer. A caller that stored
// or reused the look after the call would need a new reason.
constexpr const char* LookMeasureLast =
    "the last step of the look's ONMEASUREITEM, which hands the answer back; its one caller, the menu entry's "
    "ONMEASUREITEM, only returns it";
// Shared by the four MenuLookStyle.cpp entries: panelWidth, measure, flatFrame and
// item->ONDRAWITEM. All are reached from the same style while Qt is painting or measuring.
constexpr const char* InsideMenuPainting =
    "asked by the menu's style from inside Qt's own painting or measuring of the menu or bar, which goes on using "
    "the widget and this style after: deleting either there is not supported by Qt (a handler ends a menu there with "
    "deleteLater); the menus and their styles hold the look by a plain pointer for their whole life, so a look "
    "deleted while its menus live is not supported, called or not";
// Covers the five PxpGlobal.cpp calls into the theme library. The reason rests on the library
// staying bound until the process ends, so releasing it earlier would undo it.
constexpr const char* ThemeLibraryCall =
    "the theme library bound to the process (the system's own renderer, or a test's through its scoped loader), "
    "kept until the process ends: it opens, closes or draws a theme part on the caller's painter or answers a colour "
    "or a name, and the global painter it serves is a static nothing deletes";
constexpr const char* RadioKillLast =
    "the last step of the radio painter's SETDONOTTHEME; the sheet painter, its caller in the library, makes that "
    "through the guard over a copy of its radio painters and stops once the sheet painter went";
// One entry, m_tb->TAKEEVENT. It is justified both by nothing running after it and by a field
// being cut off from a toolbar that goes.
constexpr const char* FieldEventLast =
    "the last step of a combo box's or entry field's answer to Qt's signal (a row chosen, a text edited) or of the "
    "report posted once the focus moved: nothing of the item or the toolbar is touched after, and a field whose "
    "toolbar goes is cut off from it and deleted only once its event is over";
// Shared by three textWidth calls: m->textWidth in VorovevevClass.cpp and measure->textWidth in
// VorovevevMenuLook.cpp and VorovevevModel.cpp.
constexpr const char* MeasurerHanded =
    "the measurer handed in for this one layout or popup by whoever measures (the toolbar's own font measurer, "
    "which measures in Qt's font metrics and calls no one, or a popup look's): it answers a width, and what it "
    "could delete is its hander's own, who goes on after it";
// VorovevevClass.cpp holds two setChecked calls with different reasons. action->setChecked takes
// this one, and a->setChecked takes OwnPopupBuilt. Only the receiver's name in the call text tells
// them apart.
constexpr const char* ChecksPutBack =
    "a held entry's check mark put back while its signals are still blocked (the held commands unblock them only "
    "after): no handler hears it";
// Used for g->toolbarGone. ModelGoing below makes the same destructor argument for the item KILL
// calls in VorovevevModel.cpp.
constexpr const char* ToolbarGoing =
    "told in the toolbar's destructor: the toolbar is being deleted already, so no code it calls can delete it "
    "again, and the global only lets go of it";
constexpr const char* OwnPopupBuilt =
    "an entry of the toolbar's own popup checked while the popup is built, before it shows: only the popup, made "
    "here, holds the action, and nothing is connected to it";
constexpr const char* PostedTextLast =
    "the last step of a change posted to the toolbar's own thread, run only while the toolbar is there (a guarded "
    "pointer); the poster's runner touches nothing after it";
constexpr const char* ModelGoing =
    "told in the toolbar's destructor as it lets go of its items: the toolbar is being deleted already, so no item "
    "object's KILL can delete it again";
constexpr const char* MeasurerOwnLast =
    "the font measurer answering its own textWidthIn as the last step of textWidth: nothing of it is touched after";
// Shared by the three hooks calls of VorovevevPaint.cpp: DRAWGRIP, DRAWBACKGROUND and DRAWBAND.
constexpr const char* InsideToolbarPainting =
    "the toolbar's painting hooks, set only by its paintEvent: made inside Qt's own painting of the toolbar, which "
    "goes on using the widget after with a painter open on it, where deleting the widget is not supported by Qt (a "
    "handler ends the toolbar there with deleteLater); an offscreen render sets no hooks";
// Covers both paths that reach drawFace. The offscreen one holds only because its caller keeps the
// model alive and goes on using it.
constexpr const char* FaceLast =
    "the last step of a button's DRAW, made only while a toolbar paints: in its paintEvent, inside Qt's own painting "
    "(deleting the widget there is not supported by Qt), or in an offscreen render of a model its caller holds and "
    "goes on with";

// Twenty-six entries grouped by source path. VorovevevPaint.cpp has the most, with five, and so
// does PxpGlobal.cpp.
inline const std::vector<CallOutListed> ChromePaintListed = {
    {"chrome/ControlPainter.cpp", "drawFrame", PainterFrameLast},
    {"chrome/MenuItemDraw.cpp", "measure", LookMeasureLast},
    {"chrome/MenuLookStyle.cpp", "m_painter->panelWidth", InsideMenuPainting},
    {"chrome/MenuLookStyle.cpp", "m_painter->measure", InsideMenuPainting},
    {"chrome/MenuLookStyle.cpp", "m_painter->flatFrame", InsideMenuPainting},
    {"chrome/MenuLookStyle.cpp", "item->ONDRAWITEM", InsideMenuPainting},
    {"chrome/PxpGlobal.cpp", "lib->openThemeData", ThemeLibraryCall},
    {"chrome/PxpGlobal.cpp", "lib->closeThemeData", ThemeLibraryCall},
    {"chrome/PxpGlobal.cpp", "lib->drawThemeBackground", ThemeLibraryCall},
    {"chrome/PxpGlobal.cpp", "lib->getThemeColor", ThemeLibraryCall},
    {"chrome/PxpGlobal.cpp", "lib->getCurrentThemeName", ThemeLibraryCall},
    {"chrome/PxpRadio.cpp", "KILL", RadioKillLast},
    {"chrome/VorovevevClass.cpp", "m_tb->TAKEEVENT", FieldEventLast},
    {"chrome/VorovevevClass.cpp", "m->textWidth", MeasurerHanded},
    {"chrome/VorovevevClass.cpp", "action->setChecked", ChecksPutBack},
    {"chrome/VorovevevClass.cpp", "g->toolbarGone", ToolbarGoing},
    {"chrome/VorovevevClass.cpp", "a->setChecked", OwnPopupBuilt},
    {"chrome/VorovevevGlobal.cpp", "tb->SETTEXT", PostedTextLast},
    {"chrome/VorovevevMenuLook.cpp", "measure->textWidth", MeasurerHanded},
    {"chrome/VorovevevModel.cpp", "measure->textWidth", MeasurerHanded},
    {"chrome/VorovevevModel.cpp", "going->KILL", ModelGoing},
    {"chrome/VorovevevPaint.cpp", "textWidthIn", MeasurerOwnLast},
    {"chrome/VorovevevPaint.cpp", "hooks->DRAWGRIP", InsideToolbarPainting},
    {"chrome/VorovevevPaint.cpp", "hooks->DRAWBACKGROUND", InsideToolbarPainting},
    {"chrome/VorovevevPaint.cpp", "hooks->DRAWBAND", InsideToolbarPainting},
    {"chrome/VorovevevPaint.cpp", "drawFace", FaceLast},
};

} // namespace calloutsites
