/*
 * Lists the unguarded call-out sites of the automation, OLE and COM classes in services/, for the
 * call-out site test to match by file and call string. Most rows share a named reason. The row for
 * OleObject's KILL carries its reason inline, and that text reaches the doc table just as a
 * constant would. ServicesOfficeListed is one of the vectors the test appends to its own table.
 */
#pragma once
#include <vector>

#include "tests/chrome/callout_sites/Listed.h"

// The call-out sites of the automation, OLE and COM classes (services/) that need no guard, each with its reason.
namespace calloutsites {

constexpr const char* ComConnection =
    "a call of a component's identity or connection interfaces (asking for an interface, finding a point, "
    "advising, unadvising, giving back a reference): COM lets these only answer, count and keep or drop the sink, "
    "and the program's event code runs later, from the sink's queue on the receiver's own turn";
constexpr const char* FolderAnswers =
    "the folder object the program handed is asked as the last step of the special folder's call, whose answer "
    "is returned as it stands; nothing of the special folder is touched after, and no class of the library calls it";
constexpr const char* LoaderEnds =
    "made in the loader's destructor, where C++ runs the loader's own UNLOADDLL and never an override, or as the "
    "last step of a failed LOADDLL, which answers false touching nothing after";
constexpr const char* OwnCellWrite =
    "not a call into anyone's code: XlsxExcelObject's own private setValue, which writes one cell of its workbook "
    "(a Qt widget's setValue of the same name is what the reading takes it for)";
constexpr const char* DebugResultBox =
    "the debug box of a failed result, the last step of CHECKHR, which then answers 3 touching nothing of the "
    "object; the library's one caller of CHECKHR makes it through the guard";
constexpr const char* OfficeLastStep =
    "the last step of START (on which the Excel, Word and Outlook classes' START end too), QUIT and "
    "SETREPORTEXCEPTION: nothing of the class is touched after; the class's INIT makes START through the guard, "
    "and no class of the library calls QUIT or SETREPORTEXCEPTION";
constexpr const char* SendCancelled =
    "the box telling that a send was cancelled, the last step of SEND with a question; no class of the library "
    "calls it, and the question before it is made through the guard";

// Each of these rows must still match an unguarded site, or the test reports it as listed with no
// such call left.
inline const std::vector<CallOutListed> ServicesOfficeListed = {
    {"services/ComEvents.cpp", "vrt::message", DebugResultBox},
    {"services/MsOfficeClass.cpp", "ensureContainer()->setLocale", OfficeLastStep},
    {"services/MsOfficeClass.cpp", "ensureContainer()->endObject", OfficeLastStep},
    {"services/MsOfficeClass.cpp", "ensureContainer()->setReportException", OfficeLastStep},
    {"services/MsOutlookClass.cpp", "vrt::message", SendCancelled},
    {"services/ComEvents.cpp", "AddRef", ComConnection},
    {"services/ComEvents.cpp", "LPCONNECTIONPOINT->Advise", ComConnection},
    {"services/ComEvents.cpp", "LPCONNECTIONPOINT->Release", ComConnection},
    {"services/ComEvents.cpp", "LPCONNECTIONPOINT->Unadvise", ComConnection},
    {"services/ComEvents.cpp", "LPICONNECTIONPOINTCONTAINER->FindConnectionPoint", ComConnection},
    {"services/ComEvents.cpp", "LPICONNECTIONPOINTCONTAINER->Release", ComConnection},
    {"services/ComEvents.cpp", "object->QueryInterface", ComConnection},
    {"services/ComEvents.cpp", "s->Release", ComConnection},
    {"services/KnownFolders.cpp", "m_folder->create", FolderAnswers},
    {"services/KnownFolders.cpp", "m_folder->createIn", FolderAnswers},
    {"services/KnownFolders.cpp", "m_folder->folderPath", FolderAnswers},
    {"services/KnownFolders.cpp", "m_folder->lastResult", FolderAnswers},
    {"services/KnownFolders.cpp", "UNLOADDLL", LoaderEnds},
    {"services/OleObject.cpp", "KILL", "made in OLEOBJECTCLASS's destructor, where C++ runs the class's own KILL and never an override"},
    {"services/OleObject.cpp", "object->QueryInterface", ComConnection},
    {"services/OleObject.cpp", "object->Release", ComConnection},
    {"services/XlsxExcelObject.cpp", "setValue", OwnCellWrite},
};

} // namespace calloutsites
