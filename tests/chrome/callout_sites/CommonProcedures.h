/*
 * Lists the call-out sites in procedures/common that need no guard, with a reason string for each.
 * Every constant name carries the Common prefix. These constants sit directly in calloutsites
 * beside the chrome lists' constants. A translation unit that includes several of these headers
 * would fail to compile if two of them defined the same name. Several entries name the call a
 * member ends with, while the reason names the member itself. An example is AddItem for
 * AddControl.
 */
#pragma once
#include <vector>

#include "tests/chrome/callout_sites/Listed.h"

// The call-out sites of the classes of procedures/common that need no guard, each with its reason.
namespace calloutsites {

// Applies to IUNK->AddRef, the held component's count. The bare AddRef in the same file is the
// sink's own and takes CommonSinkConstructed.
constexpr const char* CommonComponentCount =
    "the held component's reference count, answered as the last step of the holder's AddRef; nothing of the holder "
    "is touched after, and nothing in the library calls the holder's AddRef";
// Rests on the call staying inside the constructor. Moved elsewhere, a virtual AddRef could reach
// an override.
constexpr const char* CommonSinkConstructed =
    "called in the sink's constructor, where C++ runs the sink's own count and never an override";
// The listed call is InitInstance, which Init ends with. The reason holds only while nothing in
// the library calls Init.
constexpr const char* CommonLastOfInit =
    "the last step of the zip client's Init, which answers the result and touches nothing of the client after; "
    "nothing in the library calls Init";
constexpr const char* CommonQuietSettings =
    "a value written to a QSettings store (the user's settings), Qt's quiet store: no call into the program's code";
// Covers lookup->read in Hyperlinks.cpp, where the lookup is handed in, and m_lookup->read in
// Tornavellic.cpp, where it is owned.
constexpr const char* CommonLookupAsked =
    "asks a handler lookup for a key's value: the one the links own (a unique_ptr member), or the one a free "
    "function is handed; only the answer is read, and a lookup deleting its owner would delete itself while it "
    "answers, which is not supported";
constexpr const char* CommonOpenerStarts =
    "has the opener the links own (a unique_ptr member) start a program: it answers whether it started and tells "
    "an end later, from its watcher's notifier, never inside the call; an opener deleting its owner would delete "
    "itself while it runs, which is not supported";
// The entry's call is AddItem, the last step of AddControl.
constexpr const char* CommonLastOfAddControl =
    "the last step of AddControl, which then answers true and touches nothing of the links; nothing in the library "
    "calls AddControl";
// The entry's call is CheckItems, the last step of SetURL.
constexpr const char* CommonLastOfSetUrl =
    "the last step of SetURL, which touches nothing of the links after; nothing in the library calls SetURL";
// The entry's call is ErrorBox, made last by RunURL.
constexpr const char* CommonLastOfRunUrl =
    "the last step of RunURL, which touches nothing of the links after; its caller in the library (RunItem) makes "
    "it through the guard";
constexpr const char* CommonClosesTheQuestion =
    "the last step of the hold watch's timer handler, which closes the modal box asking about another program's "
    "hold and touches nothing after; the watch lives on the stack of the question, which no program code ends";
constexpr const char* CommonOpeningReport =
    "a free function's report of a table the opening could not open; after it, it uses only the thread's table "
    "managers (Access), which go with the thread's end hook and never from a handler";
// Covers the translator a function is handed, written t-> or translator->. Calls written
// translator()-> reach the library's own translator and take CommonLibraryTranslator.
constexpr const char* CommonTranslatorAsked =
    "asks the translator a free function is handed (the library's one) for a text; only the answer is read";
// Used by errors->removeError in TranslationRefresh.cpp.
constexpr const char* CommonErrorsRefreshed =
    "a free function telling the error object it is handed (the library's own, or the one the program set for its run) to drop the "
    "translator's messages before they are added again in the new language; nothing else is used after";
// Shared by the three TreeLists.cpp calls on source and categories.
constexpr const char* CommonTreeSource =
    "asks the table source a free function is handed for its rows or count, or has it add the two roots; only the "
    "answer is read, and what is filled is the library's own tree queues, which live for the program";
// Shared by translator()->QVSTR in OpenFiles.cpp, Tornavellic.cpp and TreeQueueModel.cpp.
constexpr const char* CommonLibraryTranslator =
    "asks the library's own translator (the QUILVO the library makes at its load and keeps until its kill, no "
    "program's subclass) for a text, in a free function, a static member or a timer's handler; only the answer is "
    "read, and nothing a handler could delete is used after it";
constexpr const char* CommonPrintsInstead =
    "asks the process's presenter whether a box is printed instead of shown, in a free function of the opening; only "
    "the answer is read, and the function goes on with its own locals";
// Covers the vrt::message in ComClient.cpp.
constexpr const char* CommonLastOfReport =
    "the report's box, the last step of ReportError, which answers 0 and touches nothing of the client after; its "
    "callers in the library (InitInstance, the zip client's calls) answer from their own copies and touch nothing of "
    "the client after (the zip client's kit is held by the call's own Hold)";
// One reason for Tornavellic.cpp's vrt::message, which is reached from three places. Each place
// must keep the box as its last step.
constexpr const char* CommonLinksLastBox =
    "each box is the last step of what shows it: RemapColumns answers its own copy of the log, ErrorBox's default is "
    "made by RunURL as its last step (RunItem makes RunURL through the guard), and the static tellUnopened is the last "
    "step of the opener's notifier handler, a child of the application that is deleted later; nothing of the links is "
    "touched after, and nothing in the library calls RemapColumns";

// Twenty-six entries. Tornavellic.cpp appears most often, with seven.
inline const std::vector<CallOutListed> CommonProceduresListed = {
    {"procedures/common/ComClient.cpp", "IUNK->AddRef", CommonComponentCount},
    {"procedures/common/ComClient.cpp", "AddRef", CommonSinkConstructed},
    {"procedures/common/ZipKitClient.cpp", "InitInstance", CommonLastOfInit},
    {"procedures/common/HeaderSort.cpp", "settings->setValue", CommonQuietSettings},
    {"procedures/common/Hyperlinks.cpp", "lookup->read", CommonLookupAsked},
    {"procedures/common/Tornavellic.cpp", "m_lookup->read", CommonLookupAsked},
    {"procedures/common/Tornavellic.cpp", "m_opener->start", CommonOpenerStarts},
    {"procedures/common/Tornavellic.cpp", "AddItem", CommonLastOfAddControl},
    {"procedures/common/Tornavellic.cpp", "CheckItems", CommonLastOfSetUrl},
    {"procedures/common/Tornavellic.cpp", "ErrorBox", CommonLastOfRunUrl},
    {"procedures/common/OpenFiles.cpp", "box->close", CommonClosesTheQuestion},
    {"procedures/common/OpenFiles.cpp", "errors->throwMessage", CommonOpeningReport},
    {"procedures/common/TranslationRefresh.cpp", "t->QVSUB", CommonTranslatorAsked},
    {"procedures/common/TranslationRefresh.cpp", "t->QVSTR", CommonTranslatorAsked},
    {"procedures/common/TranslationRefresh.cpp", "translator->QVSTR", CommonTranslatorAsked},
    {"procedures/common/TranslationRefresh.cpp", "errors->removeError", CommonErrorsRefreshed},
    {"procedures/common/TreeLists.cpp", "source->readAll", CommonTreeSource},
    {"procedures/common/TreeLists.cpp", "categories->rowCount", CommonTreeSource},
    {"procedures/common/TreeLists.cpp", "categories->insertRoots", CommonTreeSource},
    {"procedures/common/TreeLists.cpp", "translator->QVSTR", CommonTranslatorAsked},
    {"procedures/common/ComClient.cpp", "vrt::message", CommonLastOfReport},
    {"procedures/common/OpenFiles.cpp", "translator()->QVSTR", CommonLibraryTranslator},
    {"procedures/common/OpenFiles.cpp", "presenter()->printsInstead", CommonPrintsInstead},
    {"procedures/common/Tornavellic.cpp", "translator()->QVSTR", CommonLibraryTranslator},
    {"procedures/common/Tornavellic.cpp", "vrt::message", CommonLinksLastBox},
    {"procedures/common/TreeQueueModel.cpp", "translator()->QVSTR", CommonLibraryTranslator},
};

} // namespace calloutsites
