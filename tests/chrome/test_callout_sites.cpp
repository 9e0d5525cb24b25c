// Every call the library classes make into the program's code, found by reading their sources:
// a site is made through the call-out guard (runtime/CallOut.h: inside the parentheses of a
// CallOut's survives(...) or answerOr(...)), or it is listed with the reason it needs none, here
// or in the header of its part of the library (callout_sites/). The table of sites in
// docs/architecture.md is the one this test makes.
//
// The library is chrome/, extensions/, protocols/, services/, runtime/, controls/, corvalde/,
// data/, velmorautils/ and the key-hook plugin's keyshook/ (each with its subfolders) and all of
// procedures/common. What counts as a call-out:
// - `emit` or `Q_EMIT` of a signal, in a source or a header;
// - a call of a hook: any virtual a library class declares (a caller may override it, whether or
//   not the program does today), called in a member of that class or of one derived from it,
//   plainly or through `this->`, `(*this).`, a lambda's `self`, `this->Class::`, a cast of
//   `this` or `std::invoke(&Class::hook, this)`;
// - a call on a sink: `->member(` or `.member(` on a variable whose declared type is a library
//   class with such a hook, or on a variable named for a sink, callback, listener or text source;
// - a call of a variable of a std::function type, or of an alias (`using` or `typedef`) of one:
//   a member or global (m_, s_, g_) declared anywhere in the library, or any variable (a local,
//   a parameter) declared in the file or its header, a copy of one, one taken by a range-for
//   over a container of them, or one called through std::invoke;
// - a call through a member pointer, and QMetaObject::invokeMethod with a direct connection;
// - a window (a dialog, a menu, a class derived from one) or a drag made on the stack and run
//   modally with exec() or runModal: the program's code runs while it is open and may delete its
//   parent;
// - a Qt call that runs the handlers of what it changes before it returns (setCurrentIndex,
//   setCurrentWidget, setChecked, setValue, setModel, close(), processEvents, sendEvent), outside
//   a constructor (nothing of a caller's is connected yet) and after no signal blocker in the
//   same member, on the object itself or on a receiver that is no quiet Qt class (a QSettings, a
//   file, a socket) and no library class of its own that is not a Qt object.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "tests/chrome/callout_sites/ChromePaint.h"
#include "tests/chrome/callout_sites/ChromeWindows.h"
#include "tests/chrome/callout_sites/CommonProcedures.h"
#include "tests/chrome/callout_sites/ExtensionsControls.h"
#include "tests/chrome/callout_sites/ExtensionsFilters.h"
#include "tests/chrome/callout_sites/Listed.h"
#include "tests/chrome/callout_sites/RuntimeServices.h"
#include "tests/chrome/callout_sites/ServicesOffice.h"
#include "tests/support/SourceSites.h"
#include "tests/support/TestSupport.h"

namespace {

using Listed = CallOutListed;

// Reasons, each said once.
constexpr const char* ModelProtocol =
    "a model's change signal to its views, sent as Qt's model protocol requires; nothing of the model is used after it";
constexpr const char* AnswersAValue =
    "asks the program for a value (a text, a key, a clock, a policy) or hands it one; the caller reads only the answer";
constexpr const char* TestStandIn = "a test's stand-in for Qt's own loop; the program sets none";
constexpr const char* CopyThenCheck =
    "walked over a copy, each callback checked still registered before its call (a trigger may end or delete "
    "itself or another); the file manager in use is the caller's and is not deleted from a hook";
constexpr const char* ComReference =
    "reference counting: each sink is held across its call from a copy of the list; nothing of the connection "
    "point is used after";
constexpr const char* SinksTold =
    "made in ZipKit::tellSinks, which calls each sink inside the guard over a copy of the connected sinks, and "
    "stops the work once a sink let go of the kit";
constexpr const char* DataSource =
    "asks the program's data source or record target for rows, a record or its state as the list or form needs "
    "them; a source or target that deletes the list or form it serves is not supported";
constexpr const char* LastStep =
    "a control's signal sent as the last step of what sent it; the control's own callers of that (its buttons, "
    "the wheel, a step) touch nothing of it after, and Qt guards its buttons against a click's handler deleting them";
constexpr const char* ToItsView =
    "the control's part telling the view that holds it, which raises the program's event through its guarded tell; "
    "the part touches nothing after it";
constexpr const char* InsideQtsEdit =
    "told from inside Qt's own opening, closing or commit of a cell's editor, which goes on with the list after: the "
    "view raises the event through its guarded tell, and a procedure ends the view there with deleteLater";
constexpr const char* InsideQtsChoice =
    "sent from Qt's triggering of an entry, which guards its button and menu, or from inside its opening of a popup "
    "or change of tab, which goes on with the menu or tab bar after; its users read it at once, so it is not queued: "
    "a handler ends the ribbon there with deleteLater";
constexpr const char* TrayActivated =
    "the last step of the tray icon's own answer to Qt's activated, itself the last step of Qt's; a handler deleting "
    "the tray icon's window is tested";
constexpr const char* Handed =
    "a function handed in for this one call, by the library itself or by its caller, whose own code it is: what "
    "it may delete is the caller's, who goes on after it";
constexpr const char* InDestructor =
    "called in the manager's destructor, where C++ runs the manager's own kill and never the program's override";
constexpr const char* LastOfAccept =
    "the last step of accept or of a notice's delivery; what calls them (the manager's event for a posted accept or "
    "notice, or its event filter) answers only that the event was taken, touching nothing of the manager";
constexpr const char* TimerShared =
    "run by the manager's re-entry guard, whose busy flag is shared with the call: a tick that deletes its manager "
    "touches nothing of it after";
constexpr const char* StoredCopyLast =
    "a stored function, called from a copy as the last step of what calls it; nothing of its keeper is touched after";
constexpr const char* RibbonOwnFill =
    "the ribbon's own member fill (named as a filler it is handed), which runs the stored filler through the guard";
constexpr const char* SetUp = "fills the object while it is made; nothing is called back later";
constexpr const char* NotACallOut = "a byte buffer named a sink: no call into the program's code";
constexpr const char* TestFault = "a test's stand-in for a system call, to make it fail; the program sets none";

constexpr const char* NoParent =
    "a window made without a parent: no window the program's code may delete owns it, so it goes only with "
    "its scope";

constexpr const char* OwnRule = "a parser's own grammar rule, called through a member pointer: no call into the program's code";

constexpr const char* SortList =
    "the list the header sort orders, asked for its columns or handed its header texts; the caller reads only the answer";

const Listed Table[] = {
    {"procedures/common/HeaderSort.cpp", "m_list->columnCount", SortList},
    {"procedures/common/HeaderSort.cpp", "m_list->fieldName", SortList},
    {"procedures/common/HeaderSort.cpp", "m_list->headerText", SortList},
    {"procedures/common/HeaderSort.cpp", "m_list->setHeaderText", SortList},
    {"procedures/common/HeaderSort.cpp", "m_list->width", SortList},
    {"procedures/common/HeaderSort.cpp", "m_list->picture", SortList},
    {"procedures/common/HeaderSort.cpp", "IsKeyField", AnswersAValue},
    {"procedures/common/HeaderSort.cpp", "SortExpression", AnswersAValue},
    {"procedures/common/HeaderSortView.cpp", "m_apply",
     "the program's sort, the last step of ApplySort, which the manager runs through the guard"},
    {"procedures/common/OpenFiles.cpp", "work", Handed},
    {"procedures/common/OpenFiles.cpp", "afterwards", Handed},
    {"procedures/common/OpenFiles.cpp", "close", Handed},
    {"procedures/common/OpenFiles.cpp", "check", AnswersAValue},
    {"procedures/common/OpenFiles.cpp", "beforeCopyRow", AnswersAValue},
    {"procedures/common/ReservedRows.cpp", "write", Handed},
    {"procedures/common/TreeLists.cpp", "translate", AnswersAValue},
    {"procedures/common/TreeMover.cpp", "rules->fixed", AnswersAValue},
    {"procedures/common/TreeMover.cpp", "rules->fixedRefusal", AnswersAValue},
    {"procedures/common/TreeMover.cpp", "rules->refuse", AnswersAValue},
    {"procedures/common/TreeMover.cpp", "m_after",
     "told the move's result as its last step, once its transaction ended; nothing of the mover is touched after"},
    {"procedures/common/TreeQueueModel.cpp", "dataChanged", ModelProtocol},
    {"procedures/common/TreeQueueModel.cpp", "m_iconSource->icon", AnswersAValue},
    {"chrome/MenuManager.cpp", "->*hook",
     "each manager told over a copy of QPointers, only while it and the popup are there; nothing else is used after"},
    {"runtime/SqlFilter.cpp", "->*part", OwnRule},
    {"runtime/SqlFilter.cpp", "->*rule", OwnRule},
    {"runtime/QtPresenter.cpp", "box.exec", NoParent},
    {"runtime/QtPresenter.cpp", "d.exec", NoParent},
    {"services/StopWindow.cpp", "w.exec", NoParent},
    {"procedures/common/OpenFiles.cpp", "box.exec", NoParent},
    {"chrome/AlertKeys.cpp", "m_set", AnswersAValue},
    {"chrome/CaptionButtons.cpp", "trace", "a test trace of the caption's painting; nothing is connected in the program"},
    {"chrome/VorovevevClass.cpp", "sizeHintChanged", ModelProtocol},
    {"extensions/DragLink.cpp", "m_parentLinks", AnswersAValue},
    {"extensions/DragLink.cpp", "m_filter", AnswersAValue},
    {"extensions/EditInPlaceView.cpp", "m_translate", AnswersAValue},
    {"extensions/EditInPlaceView.cpp", "m_rowKey", AnswersAValue},
    {"extensions/FilterBuilderView.cpp", "dataChanged", ModelProtocol},
    {"extensions/WinMark.cpp", "m_getKey", AnswersAValue},
    {"extensions/WinMark.cpp", "m_setKey", AnswersAValue},
    {"protocols/ZipKit.cpp", "sink->abortRequested", SinksTold},
    {"protocols/ZipKit.cpp", "sink->archiveProgress", SinksTold},
    {"protocols/ZipKit.cpp", "sink->confirmOverwrite", SinksTold},
    {"services/ComEvents.cpp", "sink->AddRef", ComReference},
    {"services/ComEvents.cpp", "sink->Release", ComReference},
    {"services/ComEvents.cpp", "sink->Invoke", ComReference},
    {"services/DosFile.cpp", "step", Handed},
    {"services/QuilvoCore.cpp", "g_regionalSource", AnswersAValue},
    {"runtime/Browse.cpp", "dataChanged", ModelProtocol},
    {"runtime/Browse.cpp", "layoutAboutToBeChanged", ModelProtocol},
    {"runtime/Browse.cpp", "layoutChanged", ModelProtocol},
    {"runtime/Browse.cpp", "headerDataChanged", ModelProtocol},
    {"runtime/BrowseLocator.cpp", "m_clock", AnswersAValue},
    {"runtime/FileManager.cpp", "callback->functionCalled", CopyThenCheck},
    {"runtime/FileManager.cpp", "callback->numberingAttempt", CopyThenCheck},
    {"runtime/FileManager.cpp", "callback->writeDone", CopyThenCheck},
    {"runtime/FileManager.cpp", "callback->functionDone", CopyThenCheck},
    {"runtime/FileSession.cpp", "m_owner", AnswersAValue},
    {"runtime/PopupMenu.cpp", "g_runner", TestStandIn},
    {"runtime/Process.cpp", "m_onRecord", AnswersAValue},
    {"runtime/RelationManager.cpp", "m_addRelations", "fills the manager it is given while it is made; nothing is called back later"},
    {"runtime/Report.cpp", "g_previewRunner", TestStandIn},
    {"runtime/Report.cpp", "write", Handed},
    {"runtime/Report.cpp", "paint", Handed},
    {"runtime/Termination.cpp", "g_handler", "the process is ending on a signal: nothing runs after the handler"},
    {"runtime/WindowManager.cpp", "g_dialogRunner", TestStandIn},
    {"chrome/AlertKeys.cpp", "take", Handed},
    {"chrome/AlertKeys.cpp", "translate", AnswersAValue},
    {"chrome/CaptionButtons.cpp", "m_buttons->buttonOf", AnswersAValue},
    {"chrome/CaptionButtons.cpp", "m_icons->iconOf", AnswersAValue},
    {"chrome/GdiClass.cpp", "loader", AnswersAValue},
    {"chrome/MirroredButtons.cpp", "m_source->buttonOf", AnswersAValue},
    {"chrome/OutlookBarWidget.cpp", "m_icons->iconOf", AnswersAValue},
    {"chrome/TaskPanel.cpp", "measure", AnswersAValue},
    {"chrome/TaskPanelView.cpp", "m_icons->iconOf", AnswersAValue},
    {"chrome/TaskPanelView.cpp", "m_panel->INIT", SetUp},
    {"chrome/ThemeLibrary.cpp", "provider", AnswersAValue},
    {"chrome/VorovevevClass.cpp", "popupHookRef", TestStandIn},
    {"chrome/VorovevevClass.cpp", "popupStylerRef", AnswersAValue},
    {"chrome/VorovevevGlobal.cpp", "activeHook", AnswersAValue},
    {"chrome/VorovevevModel.cpp", "width", AnswersAValue},
    {"chrome/VorovevevPaint.cpp", "paletteHook", AnswersAValue},
    {"chrome/VorovevevPaint.cpp", "themeColour", AnswersAValue},
    {"chrome/WindowExtender.cpp", "m_icons->iconOf", AnswersAValue},
    {"chrome/WindowPainter.cpp", "opening", AnswersAValue},
    {"chrome/WrapText.cpp", "measure", AnswersAValue},
        {"controls/CalendarControl.cpp", "populated", LastStep},
    {"controls/CalendarControl.cpp", "shownPeriodChanged", LastStep},
    {"controls/CalendarControl.cpp", "tr", AnswersAValue},
    {"controls/GanttModel.cpp", "m_changed", "the plan tells the view that holds it (GanttView::planChanged), which shows the change: the library's own code"},
        {"controls/GanttView.cpp", "edited", InsideQtsEdit},
        {"controls/GanttView.cpp", "headerDataChanged", ModelProtocol},
    {"controls/GanttView.cpp", "linkDoubleClicked", ToItsView},
    {"controls/GanttView.cpp", "linkMenuRequested", ToItsView},
            {"controls/GanttView.cpp", "m_told", InsideQtsEdit},
    {"controls/GanttView.cpp", "zoomRequested", ToItsView},
    {"controls/HtmlEditor.cpp", "m_translate", AnswersAValue},
    {"controls/OrganiserControls.cpp", "eventRaised", LastStep},
    {"controls/RibbonBar.cpp", "executed", InsideQtsChoice},
    {"controls/RibbonBar.cpp", "fill", RibbonOwnFill},
    {"controls/RibbonBar.cpp", "fn", Handed},
    {"controls/RibbonBar.cpp", "tabSelected", InsideQtsChoice},
    {"controls/RibbonBar.cpp", "walk", Handed},
    {"controls/SkinFramework.cpp", "create", Handed},
    {"controls/SkinFramework.cpp", "noSkin", Handed},
    {"controls/SkinFramework.cpp", "registerServer", Handed},
    {"controls/TrayIcon.cpp", "doubleClicked", TrayActivated},
    {"controls/TrayIcon.cpp", "leftClicked", TrayActivated},
    {"controls/TrayIcon.cpp", "rightClicked", TrayActivated},
    {"extensions/DragLink.cpp", "source->fetchIds", DataSource},
    {"extensions/DragLink.cpp", "source->fetchRows", DataSource},
    {"extensions/DragLink.cpp", "source->load", DataSource},
    {"extensions/FilterBuilderView.cpp", "refuse", AnswersAValue},
    {"extensions/QbeForm.cpp", "m_reader->close", DataSource},
    {"extensions/QbeForm.cpp", "m_reader->first", DataSource},
    {"extensions/QbeForm.cpp", "m_reader->next", DataSource},
    {"extensions/QbeGlobal.cpp", "TRANSLATE", AnswersAValue},
    {"extensions/QbeSearch.cpp", "GLOBAL->TRANSLATE", AnswersAValue},
    {"extensions/QuickFilterStore.cpp", "translate", AnswersAValue},
    {"extensions/QuickFilterWindows.cpp", "toggle", Handed},
    {"procedures/common/Hyperlinks.cpp", "ended", StoredCopyLast},
    {"procedures/common/Hyperlinks.cpp", "trace", Handed},
    {"protocols/MailManager.cpp", "sink->data", NotACallOut},
    {"protocols/MailManager.cpp", "sink->resize", NotACallOut},
    {"protocols/MailManager.cpp", "sink->size", NotACallOut},
    {"protocols/ZipKit.cpp", "change", Handed},
    {"protocols/ZipKit.cpp", "chosen", Handed},
    {"protocols/ZipLimits.cpp", "sink", Handed},
    {"runtime/Browse.cpp", "ask", Handed},
    {"runtime/Browse.cpp", "m_source->dataStamp", DataSource},
    {"runtime/Browse.cpp", "m_source->deleteRecord", DataSource},
    {"runtime/Browse.cpp", "m_source->fetchFirstIds", DataSource},
    {"runtime/Browse.cpp", "m_source->fetchIds", DataSource},
    {"runtime/Browse.cpp", "m_source->fetchRows", DataSource},
    {"runtime/Browse.cpp", "m_source->lastError", DataSource},
    {"runtime/Browse.cpp", "m_source->lastErrorCode", DataSource},
    {"runtime/Browse.cpp", "m_source->lists", DataSource},
    {"runtime/Browse.cpp", "m_source->load", DataSource},
    {"runtime/Browse.cpp", "m_source->locateRow", DataSource},
    {"runtime/Browse.cpp", "m_source->primeRecord", DataSource},
    {"runtime/Browse.cpp", "read", Handed},
    {"runtime/Browse.cpp", "reader->count", DataSource},
    {"runtime/Browse.cpp", "reader->readAll", DataSource},
    {"runtime/Browse.cpp", "source->headers", DataSource},
    {"runtime/BrowseLocator.cpp", "cellAt", AnswersAValue},
    {"runtime/BrowseLocatorView.cpp", "search", Handed},
    {"runtime/ComponentRegistry.cpp", "f", StoredCopyLast},
    {"runtime/FileBrowse.cpp", "applyRange", DataSource},
    {"runtime/FileBrowse.cpp", "fileName", DataSource},
    {"runtime/FileBrowse.cpp", "load", DataSource},
    {"runtime/FileBrowse.cpp", "take", Handed},
    {"runtime/FileReplace.cpp", "call", TestFault},
    {"runtime/FileReplace.cpp", "mayReplace", Handed},
    {"runtime/FileReplace.cpp", "write", Handed},
    {"runtime/FileWrite.cpp", "m_deleteRead", Handed},
    {"runtime/IniFile.cpp", "change", Handed},
    {"runtime/Odbc.cpp", "call", Handed},
    {"runtime/Odbc.cpp", "handler", AnswersAValue},
    {"runtime/Odbc.cpp", "policy", AnswersAValue},
    {"runtime/Odbc.cpp", "row", Handed},
    {"runtime/PopupMenu.cpp", "action", StoredCopyLast},
    {"runtime/PopupMenu.cpp", "fn", Handed},
    {"runtime/ProcessFiles.cpp", "call", Handed},
    {"runtime/ProcessFiles.cpp", "ours", Handed},
    {"runtime/QtPresenter.cpp", "run", Handed},
    {"runtime/RefusedSave.cpp", "names", AnswersAValue},
    {"runtime/RegionalTexts.cpp", "translator", AnswersAValue},
    {"runtime/Threads.cpp", "body", Handed},
    {"runtime/UpdateForm.cpp", "m_target->cancelAutoInc", DataSource},
    {"runtime/UpdateForm.cpp", "m_target->fileName", DataSource},
    {"runtime/UpdateForm.cpp", "m_target->rowFile", DataSource},
    {"runtime/UpdateForm.cpp", "m_target->lastError", DataSource},
    {"runtime/UpdateForm.cpp", "m_target->openedNew", DataSource},
    {"runtime/UpdateForm.cpp", "m_target->prime", DataSource},
    {"runtime/UpdateForm.cpp", "m_target->primed", DataSource},
    {"runtime/UpdateForm.cpp", "m_target->remove", DataSource},
    {"runtime/UpdateForm.cpp", "m_target->save", DataSource},
    {"runtime/UpdateForm.cpp", "translate", AnswersAValue},
    {"runtime/WindowManager.cpp", "body", Handed},
    {"runtime/WindowManager.cpp", "kill", InDestructor},
    {"runtime/WindowManager.cpp", "takeAccepted", LastOfAccept},
    {"runtime/WindowManager.cpp", "takeNotify", LastOfAccept},
    {"runtime/WindowManager.cpp", "takeTimer", TimerShared},
    {"services/OutlookMailObject.cpp", "mailEditorOpener", AnswersAValue},
    {"services/OutlookMailObject.cpp", "name", Handed},
    {"services/OutlookOrganiserItems.cpp", "into", Handed},
    {"services/OutlookOrganiserItems.cpp", "set", Handed},
    {"services/QuilvoTables.cpp", "bindRow", Handed},
    {"services/QuilvoTables.cpp", "fn", Handed},
    {"services/QuilvoWindow.cpp", "item", Handed},
    {"services/QuilvoWindow.cpp", "set", Handed},
    {"services/QuilvoWindow.cpp", "tr", AnswersAValue},
};

QString readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

struct Site {
    QString file;
    int line = 0;
    QString call; // the signal, hook, handler, or variable->member
    bool guarded = false;
};

// The library's folders, read with their subfolders.
const std::vector<const char*> LibraryFolders = {"chrome",   "extensions", "protocols", "services", "runtime",
                                                   "controls", "corvalde",   "data",      "velmorautils", "keyshook"};
// All of procedures/common is library too: the program's procedures build on its classes.
const QString LibraryInProcedures = QStringLiteral("procedures/common/");

struct Sources {
    std::map<QString, QString> files; // the library: relative path -> code without comments
};

Sources readSources(QString* why)
{
    Sources s;
    testsupport::sourceFile(QStringLiteral("chrome"), why);
    if (!why->isEmpty())
        return s;
    const QString root = testsupport::sourceDir();
    const QStringList names = {QStringLiteral("*.cpp"), QStringLiteral("*.h")};
    testsupport::forEachSource(root, LibraryFolders, names, [&](const QString& path, const QString& src) {
        s.files[QDir(root).relativeFilePath(path)] = src;
    });
    testsupport::forEachSource(root, {"procedures"}, names, [&](const QString& path, const QString& src) {
        if (const QString file = QDir(root).relativeFilePath(path); file.startsWith(LibraryInProcedures))
            s.files[file] = src;
    });
    return s;
}

QString alternation(const std::set<QString>& names)
{
    QStringList list(names.begin(), names.end());
    return list.isEmpty() ? QStringLiteral("(?!)") : list.join(QLatin1Char('|'));
}

// The position just past a string or character literal starting at `at` (a raw string too),
// or `at` itself when none starts there: a bracket inside one is text, not code.
qsizetype pastLiteral(const QString& text, qsizetype at)
{
    const QChar c = text[at];
    if (c == u'R' && text.mid(at + 1, 1) == QLatin1String("\"") && (at == 0 || !text[at - 1].isLetterOrNumber())) {
        const qsizetype open = text.indexOf(u'(', at + 2);
        if (open < 0)
            return at;
        const QString end = u')' + text.mid(at + 2, open - at - 2) + u'"';
        const qsizetype close = text.indexOf(end, open);
        return close < 0 ? text.size() : close + end.size();
    }
    const bool separator = at > 0 && text[at - 1].isLetterOrNumber() && at + 1 < text.size() && text[at + 1].isDigit();
    if (c != u'"' && (c != u'\'' || separator))
        return at; // a digit separator (1'000) is no literal
    for (qsizetype i = at + 1; i < text.size(); ++i) {
        if (text[i] == u'\\')
            ++i;
        else if (text[i] == c || text[i] == u'\n')
            return i + 1;
    }
    return text.size();
}

// The position just past the brace or parenthesis that closes the one at `open`.
qsizetype closing(const QString& text, qsizetype open)
{
    int depth = 0;
    for (qsizetype i = open; i < text.size(); ++i) {
        if (const qsizetype past = pastLiteral(text, i); past != i) {
            i = past - 1;
            continue;
        }
        depth += (text[i] == u'(' || text[i] == u'{') ? 1 : (text[i] == u')' || text[i] == u'}') ? -1 : 0;
        if (depth == 0)
            return i + 1;
    }
    return text.size();
}

// The classes the library declares: each with its direct bases and the names of the virtuals it
// declares.
struct Classes {
    std::map<QString, std::set<QString>> bases, virtuals;

    void read(const QString& text)
    {
        static const QRegularExpression decl(
            QStringLiteral(R"(\b(?:class|struct)\s+(?:\w+\s+)?(\w+)\s*(?:final\s*)?(?::\s*([^{;]+))?\{)"));
        static const QRegularExpression templateArgs(QStringLiteral(R"(<[^<>]*>)"));
        static const QRegularExpression access(QStringLiteral(R"(\b(?:public|protected|private|virtual)\b)"));
        static const QRegularExpression virtualDecl(QStringLiteral(R"(\bvirtual\s[^;{}()]*?\b(\w+)\s*\()"));
        for (auto it = decl.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QString name = m.captured(1);
            QString list = m.captured(2);
            while (list.contains(templateArgs))
                list.remove(templateArgs);
            for (QString base : list.split(u',')) {
                base = base.remove(access).trimmed().section(QStringLiteral("::"), -1).trimmed();
                if (!base.isEmpty())
                    bases[name].insert(base);
            }
            const QString body = text.mid(m.capturedEnd() - 1, closing(text, m.capturedEnd() - 1) - m.capturedEnd() + 1);
            for (auto v = virtualDecl.globalMatch(body); v.hasNext();)
                if (const QString hook = v.next().captured(1); hook != name) // not the destructor
                    virtuals[name].insert(hook);
        }
    }

    std::set<QString> selfAndAncestors(const QString& name) const
    {
        std::set<QString> seen{name};
        std::vector<QString> todo{name};
        while (!todo.empty()) {
            const QString c = todo.back();
            todo.pop_back();
            if (const auto b = bases.find(c); b != bases.end())
                for (const QString& p : b->second)
                    if (seen.insert(p).second)
                        todo.push_back(p);
        }
        return seen;
    }
};

// The hooks: each name, with the library classes that declare a virtual of that name. A caller
// may override any of them, whether or not the program does today.
std::map<QString, std::set<QString>> hooksOf(const Classes& classes)
{
    std::map<QString, std::set<QString>> hooks;
    for (const auto& [cls, names] : classes.virtuals)
        for (const QString& name : names)
            hooks[name].insert(cls);
    return hooks;
}

// Each member function defined in `text` (Class::name(...) { ... }): the class, and the span of
// its body.
struct Member {
    QString cls, name;
    qsizetype from, to;
};
std::vector<Member> membersIn(const QString& text)
{
    static const QRegularExpression head(QStringLiteral(R"(\b(\w+)::(~?\w+)\s*\()"));
    static const QRegularExpression notDefinition(QStringLiteral(R"([=(,.]|->|\breturn\b)"));
    static const QRegularExpression qualifier(QStringLiteral(R"(\G(?:\s|\bconst\b|\bnoexcept\b|\boverride\b|&)*)"));
    std::vector<Member> members;
    for (auto it = head.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const qsizetype lineStart = text.lastIndexOf(u'\n', m.capturedStart()) + 1;
        if (text.mid(lineStart, m.capturedStart() - lineStart).contains(notDefinition))
            continue;
        qsizetype i = closing(text, m.capturedEnd() - 1);
        i += qualifier.match(text, i).capturedLength();
        if (i < text.size() && text[i] == u':' && text.mid(i, 2) != QLatin1String("::")) {
            // A constructor's initialisers: name(...) or name{...}, separated by commas.
            for (++i; i < text.size();) {
                while (i < text.size() && (text[i].isLetterOrNumber() || text[i].isSpace() || QStringLiteral("_:<>").contains(text[i])))
                    ++i;
                if (i < text.size() && (text[i] == u'(' || text[i] == u'{'))
                    i = closing(text, i);
                while (i < text.size() && text[i].isSpace())
                    ++i;
                if (i < text.size() && text[i] == u',') {
                    ++i;
                    continue;
                }
                break;
            }
        }
        if (i < text.size() && text[i] == u'{')
            members.push_back({m.captured(1), m.captured(2), i, closing(text, i)});
    }
    return members;
}

// The spans inside the parentheses of every guarded call.
QList<std::pair<qsizetype, qsizetype>> guardedSpans(const QString& text)
{
    static const QRegularExpression opening(QStringLiteral(R"(\.(survives|answerOr)\s*\()"));
    QList<std::pair<qsizetype, qsizetype>> spans;
    QRegularExpressionMatchIterator it = opening.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        spans.append({m.capturedEnd(), closing(text, m.capturedEnd() - 1)});
    }
    return spans;
}

std::vector<Site> findSites(const Sources& sources)
{
    // The hooks, from the classes' declarations; the stored handlers and the aliases of their
    // types, from theirs.
    Classes classes;
    for (const auto& [file, text] : sources.files)
        classes.read(text);
    const std::map<QString, std::set<QString>> hooks = hooksOf(classes);
    std::map<QString, std::set<QString>> lineage;
    const auto isHook = [&](const QString& cls, const QString& name) {
        const auto h = hooks.find(name);
        if (h == hooks.end())
            return false;
        auto known = lineage.find(cls);
        if (known == lineage.end())
            known = lineage.emplace(cls, classes.selfAndAncestors(cls)).first;
        for (const QString& c : known->second)
            if (h->second.count(c))
                return true;
        return false;
    };

    std::set<QString> aliases{QStringLiteral(R"(std::function<(?:[^<>;]|<[^<>;]*>)*>)")}, stored;
    static const QRegularExpression aliasDecl(QStringLiteral(R"(\busing\s+(\w+)\s*=\s*std::function<)"));
    static const QRegularExpression typedefDecl(QStringLiteral(R"(\btypedef\s+std::function<(?:[^<>;]|<[^<>;]*>)*>\s*(\w+)\s*;)"));
    for (const auto& [file, text] : sources.files)
        for (const QRegularExpression* decl : {&aliasDecl, &typedefDecl})
            for (auto it = decl->globalMatch(text); it.hasNext();)
                aliases.insert(QStringLiteral(R"(\b)") + QRegularExpression::escape(it.next().captured(1)) + QStringLiteral(R"(\b)"));
    // A variable of a function type: its name, after the type.
    const QRegularExpression functionVariable(
        QStringLiteral(R"((?:%1)\s*(?:const\s*)?[&*]{0,2}\s*(\w+)\s*(?=[;,)={(\[]))").arg(QStringList(aliases.begin(), aliases.end()).join(u'|')));
    for (const auto& [file, text] : sources.files)
        for (auto it = functionVariable.globalMatch(text); it.hasNext();)
            if (const QString name = it.next().captured(1); name.contains(QRegularExpression(QStringLiteral("^[msg]_"))))
                stored.insert(name);
    // A variable of a type with hooks: its name, after the type.
    static const QRegularExpression typedVariable(QStringLiteral(
        R"((?:\b(?:QPointer|std::unique_ptr|std::shared_ptr|std::weak_ptr)<\s*(?:const\s+)?(?:\w+::)*(\w+)\s*>|\b(?:\w+::)*(\w+)\s*(?:const\s*)?[*&]+)\s*(?:const\s+)?(\w+)\s*(?=[;,)=:{(\[]))"));

    // A variable made with new (`auto* name = new Type(`), or one held by value (`Type name;`).
    static const QRegularExpression madeVariable(QStringLiteral(R"(\b(?:auto|\w+)\s*\*\s*(?:const\s+)?(?<name>\w+)\s*=\s*new\s+(?:\w+::)*(?<type>\w+)\b)"));
    static const QRegularExpression valueVariable(
        QStringLiteral(R"((?:^|[;{}(,])\s*(?:const\s+|static\s+|mutable\s+)*(?:\w+::)*(?<type>[A-Z]\w*)\s+(?<name>\w+)\s*(?=[;({=,)]))"),
        QRegularExpression::MultilineOption);

    // A Qt call that runs the handlers of what it changes before it returns: a current index,
    // a check, a value, a model, a close, an event sent or the events waiting.
    static const QRegularExpression qtCall(QStringLiteral(
        R"((?<![\w~])(setCurrentIndex|setCurrentWidget|setChecked|setValue|setRange|setMinimum|setMaximum|setModel|close(?=\s*\(\s*\)))\s*\()"));
    // What such a call is made on: the name before `->` or `.`, a getter's call, or nothing
    // (the object itself, plainly, through this->, self or its base's name).
    static const QRegularExpression receiverBefore(QStringLiteral(R"((\w+)\s*(\(\s*\))?\s*(?:->|\.)\s*$)"));
    // A box or dialog run modally by the runtime or by Qt's static functions: the program's
    // timers and handlers run while it is open.
    static const QRegularExpression modalCall(QStringLiteral(
        R"((\bvrt::(?:message|stop|halt|colorDialog|fileDialog|fontDialog|printerDialog|stepFailed|sayRecordGone|sayRecordChanged)|\bQMessageBox::(?:information|warning|critical|question|about)|\bQ(?:Input|File)Dialog::get\w+|\bQColorDialog::getColor|\bQFontDialog::getFont)\s*\()"));
    static const QRegularExpression loopCall(QStringLiteral(R"(\b(processEvents|sendEvent)\s*\()"));
    // The receivers whose calls of those names run no one's handlers.
    static const QStringList quiet = {"QSettings", "QFile", "QSaveFile", "QBuffer", "QIODevice", "QTemporaryFile",
                                      "QSqlDatabase", "QSqlQuery", "QProcess", "QTcpSocket", "QSslSocket", "QLocalSocket",
                                      "QLocalServer", "QTcpServer", "QLockFile", "QTextStream", "QDataStream", "QNetworkReply"};
    const auto runsHandlers = [&](const QString& type) {
        if (type.isEmpty())
            return true; // not known here: counted
        bool qt = false;
        for (const QString& c : classes.selfAndAncestors(type)) {
            if (quiet.contains(c))
                return false;
            qt = qt || c.startsWith(u'Q');
        }
        return qt; // a class of the library's own that is no Qt object raises its signals where it emits them
    };

    // A window (or a drag, which runs a loop of its own too) on the stack: `Type name(...)` or
    // `Type name{...}` as a statement.
    static const QRegularExpression stackWindow(QStringLiteral(R"((?:^|[;{}])\s*(?:const\s+)?(?:\w+::)*(\w+)\s+(\w+)\s*[({])"),
                                                QRegularExpression::MultilineOption);
    const auto isWindowClass = [&](const QString& type) {
        static const QStringList windows = {"QDialog", "QMenu", "QMessageBox", "QProgressDialog", "QPrintDialog",
                                            "QPrintPreviewDialog", "QFileDialog", "QInputDialog", "QColorDialog",
                                            "QFontDialog", "QWizard", "QDrag"};
        for (const QString& c : classes.selfAndAncestors(type))
            if (windows.contains(c))
                return true;
        return false;
    };
    static const QRegularExpression emptyParentheses(QStringLiteral(R"(^\s*\(\s*\))"));
    static const QRegularExpression emitCall(QStringLiteral(R"(\b(?:emit|Q_EMIT)\s+(?:[\w]+(?:->|\.))*(\w+)\s*\()"));
    // A member called on the object itself: plainly, through this-> or (*this)., through a
    // lambda's self, or named with its class (this->C::).
    static const QRegularExpression unqualifiedCall(QStringLiteral(
        R"((?:(?<![\w:.~>])|(?<=\bthis->)|(?<=\(\*this\)\.)|(?<=\bself->)|(?<=\bself\.))(\w+)\s*\()"));
    static const QRegularExpression qualifiedSelfCall(QStringLiteral(
        R"((?:\bthis->\w+::|\b(?:const|static|dynamic)_cast\s*<[^;()]*?>\s*\(\s*this\s*\)\s*->\s*)(\w+)\s*\()"));
    static const QRegularExpression invokedSelf(QStringLiteral(R"(\bstd::invoke\s*\(\s*&(?:\w+::)*(\w+)\s*,\s*(?:this|\*this|self)\b)"));
    static const QRegularExpression memberCall(QStringLiteral(R"(\b(\w+)\s*(->|\.)\s*(\w+)\s*\()"));
    // A hook called on what a getter gives (`errors()->throwMessage(`): the getter's type, from
    // the library's declarations of a function of that name answering a pointer or reference.
    static const QRegularExpression getterCall(QStringLiteral(R"(\b(\w+)\s*\(\s*\)\s*(?:->|\.)\s*(\w+)\s*\()"));
    static const QRegularExpression getterDecl(QStringLiteral(
        R"((?:\b(?:QPointer|std::shared_ptr)<\s*(?:const\s+)?(?:\w+::)*(\w+)\s*>|\b(?:\w+::)*(\w+)\s*(?:const\s*)?[*&])\s*(?:\w+::)?(\w+)\s*\(\s*\)\s*(?:const\s*)?(?:noexcept\s*)?(?:override\s*)?[;{])"));
    std::map<QString, std::set<QString>> givenBy;
    for (const auto& [file, text] : sources.files)
        for (auto it = getterDecl.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            givenBy[m.captured(3)].insert(m.captured(1).isEmpty() ? m.captured(2) : m.captured(1));
        }
    static const QRegularExpression sinkCall(QStringLiteral(R"(\b(?:(\w*(?:[sS]ink|[cC]allback|[lL]istener|[tT]exts)\w*)\s*->|(\w*(?:[sS]ink|[cC]allback|[lL]istener))\s*\.)\s*(\w+)\s*\()"));
    // Not calls: a definition or declaration, a member's initialiser.
    static const QRegularExpression definition(
        QStringLiteral(R"(^\s*(?:virtual\s+|static\s+|inline\s+)*(?:const\s+)?(?!(?:return|else|case|throw|delete|new)\b)[A-Za-z_][\w:<>]*[\s*&]+(?:\w+::)*$)"));

    std::vector<Site> sites;
    for (const auto& [file, text] : sources.files) {
        // A header's inline code raises signals too; its other calls are read with its .cpp.
        if (file.endsWith(QLatin1String(".h"))) {
            for (auto it = emitCall.globalMatch(text); it.hasNext();) {
                const auto m = it.next();
                sites.push_back({file, int(text.left(m.capturedStart()).count(u'\n')) + 1, m.captured(1)});
            }
            continue;
        }
        if (!file.endsWith(QLatin1String(".cpp")))
            continue;
        const auto spans = guardedSpans(text);
        std::set<qsizetype> seen;
        const auto add = [&](qsizetype at, const QString& call) {
            if (!seen.insert(at).second)
                return;
            Site s{file, int(text.left(at).count(u'\n')) + 1, call};
            for (const auto& [from, to] : spans)
                s.guarded = s.guarded || (at >= from && at < to);
            sites.push_back(s);
        };
        const auto lineBefore = [&](qsizetype at) {
            const qsizetype start = text.lastIndexOf(u'\n', at - 1) + 1;
            return text.mid(start, at - start);
        };
        const auto restOfLine = [&](qsizetype at) {
            const qsizetype end = text.indexOf(u'\n', at);
            return text.mid(at, (end < 0 ? text.size() : end) - at);
        };
        // The file and its header declare the variables it calls.
        QString declarations = text;
        if (const auto header = sources.files.find(file.chopped(4) + QStringLiteral(".h")); header != sources.files.end())
            declarations += u'\n' + header->second;
        std::map<QString, QString> typeOf;
        for (auto it = typedVariable.globalMatch(declarations); it.hasNext();) {
            const auto m = it.next();
            typeOf[m.captured(3)] = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
        }
        for (const QRegularExpression* decl : {&madeVariable, &valueVariable})
            for (auto it = decl->globalMatch(declarations); it.hasNext();) {
                const auto m = it.next();
                if (const QString type = m.captured(u"type"); type != QLatin1String("auto"))
                    typeOf[m.captured(u"name")] = type;
            }
        // A function that gives a stored one (`Handler& handler()`) is called as handler()(...).
        std::set<QString> functions = stored, getters;
        for (auto it = functionVariable.globalMatch(declarations); it.hasNext();) {
            const auto m = it.next();
            (declarations.mid(m.capturedEnd()).contains(emptyParentheses) ? getters : functions).insert(m.captured(1));
        }
        // A range-for over a container of them names one of them.
        const QRegularExpression functionContainer(
            QStringLiteral(R"(\b(?:std::)?\w+<\s*(?:%1)\s*>\s*[&*]?\s*(\w+)\s*[;,)={(\[])").arg(QStringList(aliases.begin(), aliases.end()).join(u'|')));
        std::set<QString> containers;
        for (auto it = functionContainer.globalMatch(declarations); it.hasNext();)
            containers.insert(it.next().captured(1));
        static const QRegularExpression rangeFor(QStringLiteral(R"(\bfor\s*\(\s*(?:const\s+)?(?:auto|\w+)\s*[&*]{0,2}\s*(\w+)\s*:\s*(?:this->)?(\w+)\s*\))"));
        for (auto it = rangeFor.globalMatch(text); it.hasNext();)
            if (const auto m = it.next(); containers.count(m.captured(2)) || stored.count(m.captured(2)))
                functions.insert(m.captured(1));
        // A copy of one is one too.
        static const QRegularExpression copied(QStringLiteral(R"(\bauto\s*&{0,2}\s*(\w+)\s*=\s*(?:std::move\s*\()?\s*(?:this->)?(\w+)\s*\)?\s*;)"));
        for (auto it = copied.globalMatch(text); it.hasNext();)
            if (const auto m = it.next(); functions.count(m.captured(2)))
                functions.insert(m.captured(1));
        const QRegularExpression functionCall(
            QStringLiteral(R"((?<![\w:~.>])(?:(%1)\s*\((?!\s*std::move)|(%2)\s*\(\s*\)\s*\())").arg(alternation(functions), alternation(getters)));

        for (auto it = emitCall.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            add(m.capturedStart(), m.captured(1));
        }
        // std::invoke of a stored or handed function, a call through a member pointer, a slot
        // invoked at once.
        const QRegularExpression invoked(QStringLiteral(R"(\bstd::invoke\s*\(\s*(?:std::c?ref\s*\()?\s*(%1)\b)").arg(alternation(functions)));
        for (auto it = invoked.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            add(m.capturedStart(1), m.captured(1));
        }
        static const QRegularExpression memberPointer(QStringLiteral(R"(\(\s*(?:\*?\w+|\(\*this\))\s*(?:->|\.)\*\s*(\w+)\s*\)\s*\()"));
        for (auto it = memberPointer.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            add(m.capturedStart(), QStringLiteral("->*") + m.captured(1));
        }
        static const QRegularExpression directInvoke(QStringLiteral(R"(\bQMetaObject::invokeMethod\s*\([^;]*?\bQt::(?:Direct|BlockingQueued)Connection)"));
        for (auto it = directInvoke.globalMatch(text); it.hasNext();)
            add(it.next().capturedStart(), QStringLiteral("invokeMethod"));
        // A window made on the stack and run modally: the program's code runs while it is open
        // and may delete the window it belongs to, which deletes it a second time.
        for (auto it = stackWindow.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            if (!isWindowClass(m.captured(1)))
                continue;
            const QString name = QRegularExpression::escape(m.captured(2));
            const QRegularExpression run(QStringLiteral(R"(\b%1\s*\.\s*exec\s*\(|\brunModal\s*\(\s*%1\s*\))").arg(name));
            for (auto r = run.globalMatch(text, m.capturedEnd()); r.hasNext();)
                add(r.next().capturedStart(), m.captured(2) + QStringLiteral(".exec"));
        }
        const std::vector<Member> members = membersIn(text);
        for (const Member& member : members) {
            for (auto it = unqualifiedCall.globalMatch(text, member.from); it.hasNext();) {
                const auto m = it.next();
                if (m.capturedStart() >= member.to)
                    break;
                if (!isHook(member.cls, m.captured(1)) || definition.match(lineBefore(m.capturedStart())).hasMatch()
                    || restOfLine(m.capturedEnd()).contains(QLatin1String("override")))
                    continue;
                add(m.capturedStart(1), m.captured(1));
            }
            for (auto it = invokedSelf.globalMatch(text, member.from); it.hasNext();) {
                const auto m = it.next();
                if (m.capturedStart() >= member.to)
                    break;
                if (isHook(member.cls, m.captured(1)))
                    add(m.capturedStart(1), m.captured(1));
            }
            for (auto it = qualifiedSelfCall.globalMatch(text, member.from); it.hasNext();) {
                const auto m = it.next();
                if (m.capturedStart() >= member.to)
                    break;
                if (isHook(member.cls, m.captured(1)))
                    add(m.capturedStart(1), m.captured(1));
            }
        }
        for (auto it = memberCall.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            const auto type = typeOf.find(m.captured(1));
            if (type != typeOf.end() && isHook(type->second, m.captured(3)))
                add(m.capturedStart(), m.captured(1) + QStringLiteral("->") + m.captured(3));
        }
        for (auto it = getterCall.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            const auto types = givenBy.find(m.captured(1));
            if (types == givenBy.end())
                continue;
            for (const QString& type : types->second)
                if (isHook(type, m.captured(2))) {
                    add(m.capturedStart(), m.captured(1) + QStringLiteral("()->") + m.captured(2));
                    break;
                }
        }
        // Qt's calls that run handlers at once, off a constructor (nothing of the caller's is
        // connected yet) and off a signal blocker.
        const auto memberAt = [&](qsizetype at) -> const Member* {
            for (const Member& m : members)
                if (at >= m.from && at < m.to)
                    return &m;
            return nullptr;
        };
        const auto blocked = [&](const Member* m, qsizetype at) {
            if (!m)
                return false;
            const QString before = text.mid(m->from, at - m->from);
            const qsizetype off = before.lastIndexOf(QRegularExpression(QStringLiteral(R"(blockSignals\s*\(\s*false)")));
            const qsizetype on = std::max(before.lastIndexOf(QLatin1String("QSignalBlocker")),
                                          before.lastIndexOf(QRegularExpression(QStringLiteral(R"(blockSignals\s*\(\s*true)"))));
            return on > off;
        };
        for (auto it = qtCall.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            const Member* in = memberAt(m.capturedStart());
            const QString before = text.mid(std::max<qsizetype>(0, m.capturedStart() - 120), std::min<qsizetype>(120, m.capturedStart()));
            const auto r = receiverBefore.match(before);
            QString receiver = r.hasMatch() ? r.captured(1) : QString();
            const bool self = receiver.isEmpty() || receiver == QLatin1String("this") || receiver == QLatin1String("self");
            if ((in && in->name == in->cls) || blocked(in, m.capturedStart())
                || definition.match(lineBefore(m.capturedStart())).hasMatch()
                || restOfLine(m.capturedEnd()).contains(QLatin1String("override")))
                continue;
            if (!self && typeOf.count(receiver) && isHook(typeOf[receiver], m.captured(1)))
                continue; // a hook on a sink, found above
            if (!r.captured(2).isEmpty())
                receiver += QStringLiteral("()"); // what a getter gives: not known here
            else if (self ? !in || !runsHandlers(in->cls) : !runsHandlers(typeOf.count(receiver) ? typeOf[receiver] : QString()))
                continue;
            add(m.capturedStart(), self ? m.captured(1) : receiver + QStringLiteral("->") + m.captured(1));
        }
        for (auto it = modalCall.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            if (memberAt(m.capturedStart()) && !definition.match(lineBefore(m.capturedStart())).hasMatch())
                add(m.capturedStart(), m.captured(1));
        }
        for (auto it = loopCall.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            const Member* in = memberAt(m.capturedStart());
            if (!blocked(in, m.capturedStart()) && !definition.match(lineBefore(m.capturedStart())).hasMatch())
                add(m.capturedStart(), m.captured(1));
        }
        for (auto it = sinkCall.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            add(m.capturedStart(), m.captured(m.captured(1).isEmpty() ? 2 : 1) + QStringLiteral("->") + m.captured(3));
        }
        for (auto it = functionCall.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            const QString before = lineBefore(m.capturedStart()).trimmed();
            // A constructor's initialiser list sets the member; a declaration makes the variable.
            if (before.startsWith(u':') || before.startsWith(u',') || before.endsWith(u':') || before.endsWith(u',')
                || before.endsWith(u'>') || definition.match(lineBefore(m.capturedStart())).hasMatch())
                continue;
            const int name = m.captured(1).isEmpty() ? 2 : 1;
            add(m.capturedStart(name), m.captured(name));
        }
    }
    std::sort(sites.begin(), sites.end(), [](const Site& a, const Site& b) {
        return std::tie(a.file, a.line, a.call) < std::tie(b.file, b.line, b.call);
    });
    return sites;
}

// The rows above and those each part of the library keeps beside this test.
std::vector<Listed> allListed()
{
    std::vector<Listed> all(std::begin(Table), std::end(Table));
    for (const std::vector<Listed>* part :
         {&calloutsites::ChromePaintListed, &calloutsites::ChromeWindowsListed, &calloutsites::ServicesOfficeListed,
          &calloutsites::RuntimeServicesListed, &calloutsites::ExtensionsFiltersListed,
          &calloutsites::ExtensionsControlsListed, &calloutsites::CommonProceduresListed})
        all.insert(all.end(), part->begin(), part->end());
    return all;
}

const Listed* listed(const Site& site)
{
    static const std::vector<Listed> all = allListed();
    for (const Listed& l : all)
        if (site.file == QLatin1String(l.file) && site.call == QLatin1String(l.call))
            return &l;
    return nullptr;
}

// The doc's table: one row per file, call and way it is made, in the order of the sources, with
// the number of its sites.
QStringList docRows(const std::vector<Site>& sites)
{
    std::vector<std::tuple<QString, QString, QString>> order;
    std::map<std::tuple<QString, QString, QString>, int> count;
    for (const Site& s : sites) {
        const Listed* l = listed(s);
        const QString how = s.guarded ? QStringLiteral("the guard") : QString::fromUtf8(l ? l->reason : "(not listed)");
        const auto key = std::make_tuple(s.file, s.call, how);
        if (count[key]++ == 0)
            order.push_back(key);
    }
    QStringList rows;
    for (const auto& key : order)
        rows << QStringLiteral("| `%1` | `%2` | %3 | %4 |").arg(std::get<0>(key), std::get<1>(key)).arg(count[key]).arg(std::get<2>(key));
    return rows;
}

const QString DocStart = QStringLiteral("<!-- call-out sites: CallOutSites.EveryCallOutIsGuardedOrListed -->");
const QString DocEnd = QStringLiteral("<!-- end of call-out sites -->");

} // namespace

// The patterns on a small source: each kind of call-out is found, every virtual of a library
// class is a hook whether or not anything overrides it, a definition or declaration is not a
// call, a Qt call that runs handlers counts off a constructor, a signal blocker and a receiver
// that runs none, and only what lies inside the guard's call counts as guarded.
TEST(CallOutSites, ThePatternsFindEachKindAndTheGuard)
{
    Sources fake;
    fake.files[QStringLiteral("chrome/Fake.h")] = testsupport::withoutComments(QStringLiteral(
        "class X : public QObject {\n"
        "    virtual void FOO(int);\n"
        "    virtual bool PREINSERT(int& code);\n"
        "    virtual void quiet();\n"
        "    std::function<void(int)> m_handler;\n"
        "    Measure m_measure;\n"
        "    Notes* m_notes = nullptr;\n"
        "    QTabWidget* m_tabs = nullptr;\n"
        "    QSettings m_settings;\n"
        "};\n"
        "class Notes { public: virtual ~Notes() = default; virtual void noted(int) = 0; };\n"
        "using Measure = std::function<int(const QString&)>;\n"));
    fake.files[QStringLiteral("chrome/Fake.cpp")] = testsupport::withoutComments(QStringLiteral(
        "void X::FOO(int) {}\n"
        "X::X(std::function<void(int)> h) : m_handler(std::move(h)) { m_tabs->setCurrentIndex(0); }\n"
        "void X::run(const std::function<void()>& done) {\n"
        "    FOO(1); quiet();\n"
        "    emit changed();\n"
        "    m_handler(2);\n"
        "    const int w = m_measure(text);\n"
        "    m_sink->archiveProgress(3, abort);\n"
        "    // FOO(4); emit changed(); in a comment\n"
        "    if (!CallOut(this).survives([&] {\n"
        "            Q_EMIT changed();\n"
        "            this->PREINSERT(code);\n"
        "        }))\n"
        "        return;\n"
        "    m_notes->noted(1); done();\n"
        "    std::function<void()> later = [] {};\n"
        "    later();\n"
        "    m_tabs->setCurrentIndex(1); m_settings.setValue(key, 1); std::invoke(&X::quiet, this);\n"
        "    QCoreApplication::processEvents(); m_view->selectionModel()->setCurrentIndex(i, f); close();\n"
        "}\n"
        "void X::quietly() { const QSignalBlocker b(m_tabs); m_tabs->setCurrentIndex(2); }\n"
        "void unrelated() { FOO(5); }\n"));
    QStringList found;
    for (const Site& s : findSites(fake))
        found << QStringLiteral("%1 %2%3").arg(s.line).arg(s.call, s.guarded ? QStringLiteral(" guarded") : QString());
    EXPECT_EQ(found.join(QStringLiteral(", ")).toStdString(),
              "4 FOO, 4 quiet, 5 changed, 6 m_handler, 7 m_measure, 8 m_sink->archiveProgress, 11 changed guarded, "
              "12 PREINSERT guarded, 15 done, 15 m_notes->noted, 17 later, 18 m_tabs->setCurrentIndex, 18 quiet, "
              "19 close, 19 processEvents, 19 selectionModel()->setCurrentIndex");
}

TEST(CallOutSites, EveryCallOutIsGuardedOrListed)
{
    QString why;
    const Sources sources = readSources(&why);
    if (!why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const std::vector<Site> sites = findSites(sources);
    // The patterns still find what they are for: a guarded site and a site of each kind (EX: the
    // task panel's EXECUTEACTION, a hook found by the program's override).
    ASSERT_GT(sites.size(), 40u);
    std::set<QString> kinds;
    for (const Site& s : sites) {
        if (s.guarded)
            kinds.insert(QStringLiteral("guarded"));
        kinds.insert(s.call.contains(QLatin1String("->")) ? QStringLiteral("sink") : s.call.left(2));
    }
    for (const char* kind : {"guarded", "sink", "EX", "m_", "g_"})
        EXPECT_TRUE(kinds.count(QString::fromUtf8(kind))) << "no site of the kind " << kind << " found";

    std::set<std::pair<QString, QString>> used;
    for (const Site& s : sites) {
        if (s.guarded)
            continue;
        if (const Listed* l = listed(s))
            used.insert({QString::fromUtf8(l->file), QString::fromUtf8(l->call)});
        else
            ADD_FAILURE() << s.file.toStdString() << ":" << s.line << ": " << s.call.toStdString()
                          << " calls out neither through the guard nor listed with its reason";
    }
    for (const Listed& l : allListed())
        EXPECT_TRUE(used.count({QString::fromUtf8(l.file), QString::fromUtf8(l.call)}))
            << l.file << ": " << l.call << " is listed but no such call is left off the guard";

    // The architecture notes list exactly these sites.
    const QString docPath = testsupport::sourceDir() + QStringLiteral("/docs/architecture.md");
    QString doc = readAll(docPath);
    const qsizetype start = doc.indexOf(DocStart), end = doc.indexOf(DocEnd);
    ASSERT_TRUE(start >= 0 && end > start) << "docs/architecture.md has no call-out site table";
    const QString table = QStringLiteral("\n| File | Call-out | Sites | Made through |\n|---|---|---|---|\n") + docRows(sites).join(u'\n') + u'\n';
    const QString inDoc = doc.mid(start + DocStart.size(), end - start - DocStart.size());
    if (inDoc != table && qEnvironmentVariableIsSet("VELMORA_WRITE_CALLOUT_TABLE")) {
        doc.replace(start + DocStart.size(), end - start - DocStart.size(), table);
        QFile out(docPath);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(doc.toUtf8());
        return;
    }
    EXPECT_EQ(inDoc.toStdString(), table.toStdString())
        << "docs/architecture.md's call-out sites differ; VELMORA_WRITE_CALLOUT_TABLE=1 writes them";
}

// Each spelling of a call-out, seeded into a copy of the real sources, is found off the guard
// and unlisted: the test above would fail on it.
TEST(CallOutSites, EachSpellingSeededIntoTheSourcesIsFound)
{
    QString why;
    const Sources real = readSources(&why);
    if (!why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const struct {
        const char* file;
        const char* code;
        const char* call;
    } seeds[] = {
        {"extensions/TabPopup.cpp", "void SBRW::TABPOPUP::seeded() { emit seededSignal(); }", "seededSignal"},
        {"extensions/TabPopup.h", "inline void seededTell(SBRW::TABPOPUP* p) { Q_EMIT p->seededSignal(1); }", "seededSignal"},
        {"chrome/TaskPanel.cpp", "void POTASKPANELCLASS::seeded() { this->EXECUTEACTION(1, 0, 1, 0); }", "EXECUTEACTION"},
        {"chrome/TaskPanel.cpp", "void POTASKPANELCLASS::seeded() { (*this).EXECUTEACTION(1, 0, 1, 0); }", "EXECUTEACTION"},
        {"chrome/TaskPanel.cpp", "void POTASKPANELCLASS::seeded() { this->POTASKPANELCLASS::EXECUTEACTION(1, 0, 1, 0); }", "EXECUTEACTION"},
        {"chrome/TaskPanel.cpp", "void POTASKPANELCLASS::seeded() { auto self = this; later([self] { self->EXECUTEACTION(1, 0, 1, 0); }); }",
         "EXECUTEACTION"},
        {"extensions/TabPopup.cpp", "std::function<void()> g_seeded; void seeded() { g_seeded(); }", "g_seeded"},
        {"extensions/TabPopup.cpp", "std::function<void()> g_seeded; void seeded() { std::invoke(g_seeded); }", "g_seeded"},
        {"extensions/TabPopup.cpp", "void seeded() { const auto copy = m_seeded; copy(); } std::function<void()> m_seeded;", "copy"},
        {"extensions/TabPopup.cpp", "typedef std::function<void(int)> SeededFn; SeededFn g_seeded; void seeded() { g_seeded(1); }", "g_seeded"},
        {"extensions/TabPopup.cpp", "std::vector<std::function<void()>> m_seededAll; void seeded() { for (const auto& f : m_seededAll) f(); }",
         "f"},
        {"extensions/TabPopup.cpp", "void seeded(SBRW::TABPOPUP* p, void (SBRW::TABPOPUP::*pm)()) { (p->*pm)(); }", "->*pm"},
        {"extensions/TabPopup.cpp", "void seeded(QObject* o) { QMetaObject::invokeMethod(o, \"go\", Qt::DirectConnection); }",
         "invokeMethod"},
        {"extensions/TabPopup.cpp", "void seeded(QWidget* w) { QDialog seededDialog(w); seededDialog.exec(); }", "seededDialog.exec"},
        {"extensions/TabPopup.cpp", "void seeded(QWidget* w) { QMenu seededMenu(w); seededMenu.exec(QCursor::pos()); }", "seededMenu.exec"},
        {"extensions/TabPopup.cpp", "void seeded(QWidget* w) { ext::ProcessWindow seededWindow(p, {}, {}, w); vrt::runModal(seededWindow); }",
         "seededWindow.exec"},
        // A hook nothing overrides today, called on the object itself in each spelling.
        {"extensions/TabPopup.cpp", "void SBRW::TABPOPUP::seeded() { choose(m, p); }", "choose"},
        // A bracket in a string or character is text: the member's body goes on past it.
        {"extensions/TabPopup.cpp", "void SBRW::TABPOPUP::seeded() { const QString t = QStringLiteral(\"a) }\") + u')'; choose(m, p); }",
         "choose"},
        {"extensions/TabPopup.cpp", "void SBRW::TABPOPUP::seeded() { std::invoke(&SBRW::TABPOPUP::choose, this, m, p); }", "choose"},
        {"extensions/TabPopup.cpp", "void SBRW::TABPOPUP::seeded() const { const_cast<SBRW::TABPOPUP*>(this)->choose(m, p); }", "choose"},
        {"extensions/TabPopup.cpp", "void SBRW::TABPOPUP::seeded(QWidget* w) { QDrag seededDrag(w); seededDrag.exec(Qt::CopyAction); }",
         "seededDrag.exec"},
        {"extensions/TabPopup.cpp", "void SBRW::TABPOPUP::seeded() { later([&self = *this] { self.choose(m, p); }); }", "choose"},
        // Qt's calls that run the caller's handlers before they return.
        {"extensions/TabPopup.cpp", "QTabWidget* m_seededTabs; void SBRW::TABPOPUP::seeded() { m_seededTabs->setCurrentIndex(1); }",
         "m_seededTabs->setCurrentIndex"},
        {"extensions/TabPopup.cpp", "QCheckBox* m_seededBox; void SBRW::TABPOPUP::seeded() { m_seededBox->setChecked(true); }",
         "m_seededBox->setChecked"},
        {"extensions/TabPopup.cpp", "void SBRW::TABPOPUP::seeded() { auto* spin = new QSpinBox(this); spin->setValue(2); }", "spin->setValue"},
        {"extensions/TabPopup.cpp", "void SBRW::TABPOPUP::seeded(QTreeView& v) { v.setModel(nullptr); }", "v->setModel"},
        {"extensions/TabPopup.cpp", "void SBRW::TABPOPUP::seeded() { m_view->selectionModel()->setCurrentIndex(i, f); }",
         "selectionModel()->setCurrentIndex"},
        {"extensions/TabPopup.cpp", "void SBRW::TABPOPUP::seeded() { QCoreApplication::processEvents(); }", "processEvents"},
        {"extensions/TabPopup.cpp", "void SBRW::TABPOPUP::seeded(QWidget* w) { QEvent e(QEvent::User); QApplication::sendEvent(w, &e); }",
         "sendEvent"},
        {"chrome/PxpSheet.cpp", "void SheetStripWidget::seeded() { close(); }", "close"},
        {"extensions/TabPopup.cpp", "void SBRW::TABPOPUP::seeded(QScrollBar* bar) { bar->setRange(0, 9); }", "bar->setRange"},
        // A box or dialog run modally, by the runtime or by Qt's static functions.
        {"extensions/TabPopup.cpp", "void SBRW::TABPOPUP::seeded() { vrt::message(t); }", "vrt::message"},
        {"extensions/TabPopup.cpp", "void SBRW::TABPOPUP::seeded(QWidget* w) { QMessageBox::warning(w, t, t); }", "QMessageBox::warning"},
        // A hook called on what a getter gives.
        {"extensions/TabPopup.cpp", "void SBRW::TABPOPUP::seeded() { vrt::presenter().message(a); }", "presenter()->message"},
    };
    // All seeded at once, each on a line of its own at the end of its file.
    Sources copy = real;
    std::vector<int> lines;
    for (const auto& seed : seeds) {
        QString& text = copy.files[QString::fromLatin1(seed.file)];
        ASSERT_FALSE(text.isEmpty()) << seed.file;
        if (!text.endsWith(u'\n'))
            text += u'\n';
        lines.push_back(int(text.count(u'\n')) + 1);
        text += QString::fromLatin1(seed.code) + u'\n';
    }
    const std::vector<Site> sites = findSites(copy);
    for (size_t i = 0; i < std::size(seeds); ++i) {
        bool found = false;
        for (const Site& s : sites)
            found = found || (s.file == QLatin1String(seeds[i].file) && s.line == lines[i] && s.call == QLatin1String(seeds[i].call)
                              && !s.guarded && !listed(s));
        EXPECT_TRUE(found) << seeds[i].code;
    }
}
