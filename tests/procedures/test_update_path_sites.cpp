// Every write over a stored row under procedures/ and services/, found by reading the sources:
// each `Update()`/`TryUpdate()` and each hand-written UPDATE or DELETE statement. A site is on
// the update path when what it writes is compared with the row as its user (or caller) read
// it; any other site is named here with the reason it needs no such comparison. A new site,
// or a site on the path that reads its row again just before writing (so the comparison sees
// no change), fails until it is put on the path or given its reason. The architecture notes
// list exactly these sites.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/SourceSites.h"
#include "tests/support/TestSupport.h"

namespace {

// How a site stands to the update path.
enum class How {
    Form,   // the buffer a form read and edited; the manager compares it with the row as read
    AsRead, // puts back the row as its user or caller read it (RowAsRead) before writing
    Cell,   // compares the cell the list showed with the stored one before writing
    Off,    // not compared: the reason says why none is needed
};

const char* howName(How h)
{
    switch (h) {
    case How::Form: return "form";
    case How::AsRead: return "as read";
    case How::Cell: return "cell";
    case How::Off: return "off";
    }
    return "";
}

struct Site {
    std::string file;     // relative to the checkout
    std::string function; // the definition it stands in
    std::string call;     // "f.TryUpdate", "SQL UPDATE", "SQL DELETE"
    std::string body;     // the function's text up to the site, comments taken out
};

struct Entry {
    const char* file;
    const char* function;
    const char* call;
    int count;
    How how;
    const char* reason; // for an Off site
};

// A one-column step writes one column of the row as it is stored now, read the moment before
// inside the step: nothing else the user saw is written back.
#define ONE_COLUMN "a step sets its one column on the row as stored"
// A list's Brisanje asks, then reads the highlighted row by its id and deletes it, compared
// with that read under the delete's write lock: no form held the row.
#define LIST_DELETE "a list's Brisanje: asked, then the highlighted row read by its id and deleted, compared with that read"
#define TRAY "the tray icon taken away: no row"
#define DATA_LAYER "the data layer's own statement: the row as read is compared before it under the same write lock"

const std::vector<Entry>& table()
{
    static const std::vector<Entry> entries = {
        {"procedures/calendar/CalendarForms.cpp", "F_TaskCategorie", "f.TryUpdate", 1, How::Form, ""},
        {"procedures/calendar/CalendarForms.cpp", "F_TaskCategorie", "all.TryUpdate", 1, How::Off,
         "the other categories renumbered for a new one: an order no user read"},
        {"procedures/calendar/CalendarForms.cpp", "TableTarget::save", "f.TryUpdate", 1, How::Form, ""},
        {"procedures/calendar/CalendarRoutines.cpp", "CalendarRoutines::T_CategoriesColor", "f.TryUpdate", 1, How::Off,
         "the standard categories' names and colours as the program gives them; a name the user gave is kept"},
        {"procedures/calendar/CalendarRoutines.cpp", "CalendarRoutines::writeBackChange", "f.TryUpdate", 1, How::AsRead, ""},
        {"procedures/common/ReservedRows.cpp", "forget", "SQL DELETE", 1, How::Off,
         "the note of a new row this program reserved, its own bookkeeping"},
        {"procedures/common/ReservedRows.cpp", "removeUnconfirmed", "SQL DELETE", 1, How::Off,
         "new rows a window that ended without saving left, this program's own"},
        {"procedures/common/TreeMover.cpp", "TreeMover::write", "SQL UPDATE", 1, How::Off,
         "a tree's parents and positions, read and written in one transaction: no user-read row"},
        {"procedures/contacts/Accounts.cpp", "clearOtherDefaults", "f.TryUpdate", 1, How::Off, ONE_COLUMN " (the default mark)"},
        {"procedures/contacts/Accounts.cpp", "removeMailFilesLeft", "SQL DELETE", 1, How::Off,
         "the attachments of mail being deleted with its account"},
        {"procedures/contacts/ContactsBrowse.cpp", "ContactToGroup::DROP", "contacts.TryUpdate", 1, How::Off,
         ONE_COLUMN " (the group a contact is dropped on)"},
        {"procedures/contacts/ContactsBrowse.cpp", "ContactsBrowse::ContactsBrowse", "contacts.TryUpdate", 1, How::Cell, ""},
        {"procedures/contacts/MailPeopleAttach.cpp", "moveContactsToGroup", "f.Update", 1, How::Off,
         ONE_COLUMN " (the group contacts are dragged to)"},
        {"procedures/documents/BusinessData.cpp", "RecordTarget::write", "f.TryUpdate", 1, How::Form, ""},
        {"procedures/documents/BusinessData.cpp", "saveIncomingDocument", "SQL UPDATE", 1, How::Off,
         "the running number drawn inside the document's own save, then held as its own"},
        {"procedures/documents/BusinessData.cpp", "saveIncomingDocument", "file.TryUpdate", 1, How::Form, ""},
        {"procedures/documents/BusinessData.cpp", "saveOutgoingDocument", "SQL UPDATE", 3, How::Off,
         "the number, the items' category and the total, written inside the document's own save and held as its own"},
        {"procedures/documents/BusinessData.cpp", "saveOutgoingDocument", "file.TryUpdate", 1, How::Form, ""},
        {"procedures/documents/BusinessData.cpp", "storeTotal", "SQL UPDATE", 1, How::Off,
         "the total summed from the items inside the caller's transaction"},
        {"procedures/documents/BusinessData.cpp", "writeDocumentTotal", "SQL UPDATE", 1, How::Off,
         "takes the write lock for the total's sum; changes no value"},
        {"procedures/finance/FinanceForms.cpp", "TableTarget::save", "Access(m_table).TryUpdate", 1, How::Form, ""},
        {"procedures/finance/FinanceRoutines.cpp", "FinanceRoutines::FillFinanceCategoryTree", "f.TryUpdate", 1, How::Off,
         "the categories' order numbered as the tree shows it: no user-read row"},
        {"procedures/mail/MailActions.cpp", "dropEmails", "f.TryUpdate", 1, How::Off, ONE_COLUMN " (the folder of a dropped mail)"},
        {"procedures/mail/MailActions.cpp", "emptyFolderToDeleted", "SQL UPDATE", 1, How::Off,
         "every mail of a folder moved to Obrisano: a bulk move, no user-read row"},
        {"procedures/mail/MailActions.cpp", "markFolderRead", "f.TryUpdate", 1, How::Off, ONE_COLUMN " (the read mark)"},
        {"procedures/mail/MailActions.cpp", "markMailUnread", "f.TryUpdate", 1, How::Off, ONE_COLUMN " (the read mark)"},
        {"procedures/mail/MailActions.cpp", "moveMail", "f.TryUpdate", 1, How::Off, ONE_COLUMN " (the mail's folder)"},
        {"procedures/mail/MailDelete.cpp", "deleteMailsForGood", "SQL DELETE", 2, How::Off,
         "mail the user chose to delete for good, with its attachments"},
        {"procedures/mail/MailFolderForm.cpp", "FolderTarget::save", "m_file.TryUpdate", 1, How::Form, ""},
        {"procedures/mail/MailFolderForm.cpp", "deleteMailFolder", "SQL DELETE", 1, How::Off,
         "a folder the user deletes, only while it has no subfolder"},
        {"procedures/mail/MailPane.cpp", "S_EmailPreviewEvents", "f.TryUpdate", 1, How::Off,
         "a mail's missing text filled in from its page, only while it is stored empty"},
        {"procedures/organiser/lists/ListSet.cpp", "ListSet::clickNote", "f.TryUpdate", 1, How::Off, ONE_COLUMN " (the note's mark)"},
        {"procedures/organiser/lists/ListSet.cpp", "ListSet::editNote", "f.TryUpdate", 1, How::Cell, ""},
        {"procedures/organiser/panes/PaneButtons.cpp", "PaneButtons::saveContactNote", "f.TryUpdate", 1, How::AsRead, ""},
        {"procedures/organiser/panes/TaskPanelFill.cpp", "TaskPanelFill::moveSampleTasks", "f.Update", 1, How::Off,
         "the demonstration tasks' dates kept around today, only while they are the sample's"},
        {"procedures/organiser/window/OrganiserData.cpp", "markShownMailRead", "mails.TryUpdate", 1, How::Off,
         ONE_COLUMN " (the read mark)"},
        {"services/OutlookOrganiserItems.cpp", "OrganiserItem::save", "f->TryUpdate", 1, How::AsRead, ""},
        {"chrome/WindowExtender.cpp", "WINDOWEXTENDERCLASS::DELETETRAYICON", "m_tray->remove", 1, How::Off, TRAY},
        {"extensions/DragLink.cpp", "M2M_CLASS::JOIN", "FM->Update", 1, How::Off,
         "a link row primed by the drop itself and written at once: no row a user read"},
        {"extensions/DragLink.cpp", "M2M_CLASS::SEPARATE", "FM->DeleteRecord", 1, How::Off,
         "a link row of keys only, read by its key as the drag ends and deleted compared with that read"},
        {"extensions/DragLink.cpp", "M2M_CLASS::SEPARATE", "RM->Delete", 1, How::Off,
         "a link row of keys only, read by its key as the drag ends and deleted compared with that read"},
        {"extensions/QuickFilterStore.cpp", "QuickFilterStore::remove", "SQL DELETE", 2, How::Off, "the quick filters' own file: no row of the data"},
        {"extensions/QuickFilterStore.cpp", "QuickFilterStore::setDefault", "SQL DELETE", 1, How::Off, "the quick filters' own file: no row of the data"},
        {"extensions/WinMark.cpp", "WINMARKCLASS::DELETEMARKEDRECORDS", "m_relate->Delete", 1, How::Off,
         "the rows the user marked, each read by its id and deleted, in one transaction"},
        {"extensions/WinMark.cpp", "WINMARKCLASS::DELETEMARKEDRECORDS", "source().deleteRecord", 1, How::Off,
         "the rows the user marked, each read by its id and deleted, in one transaction"},
        {"mailtransfer/DatabaseStore.cpp", "DatabaseStore::refillOne", "SQL UPDATE", 1, How::Off,
         "a received mail's size column only, under the write lock: the user's read mark or folder stays"},
        {"procedures/calendar/CalendarForms.cpp", "F_TaskCategorie", "f.TryDeleteRecord", 1, How::Form, ""},
        {"procedures/calendar/CalendarForms.cpp", "TableTarget::remove", "f.TryDeleteRecord", 1, How::Form, ""},
        {"procedures/common/ReservedRows.cpp", "removeUnconfirmed", "Relate(t).Delete", 1, How::Off,
         "new rows a window that ended without saving left, this program's own"},
        {"procedures/contacts/AccountsWindow.cpp", "AccountsWindow::AccountsWindow", "m_browse->deleteRecord", 1, How::Off, LIST_DELETE},
        {"procedures/contacts/ContactsBrowse.cpp", "ContactsBrowse::ContactsBrowse", "m_browse->deleteRecord", 1, How::Off, LIST_DELETE},
        {"procedures/documents/BusinessData.cpp", "RecordTarget::remove", "Relate(m_table).Delete", 1, How::Form, ""},
        {"procedures/documents/BusinessData.cpp", "TableListSource::deleteRecord", "Relate(m_table).Delete", 1, How::Off, LIST_DELETE},
        {"procedures/documents/BusinessForms.cpp", "ListWindow::ListWindow", "m_browse.deleteRecord", 1, How::Off, LIST_DELETE},
        {"procedures/finance/FinanceForms.cpp", "TableTarget::remove", "Relate(m_table).Delete", 1, How::Form, ""},
        {"procedures/organiser/lists/ListSet.cpp", "ListSet::removeNewNote", "Relate(Tbl::Notes).TryDelete", 1, How::Off,
         "a new note left empty: this program's own row, dropped with its unconfirmed note"},
        {"procedures/organiser/lists/OrganiserLists.cpp", "SqlListSource::deleteRecord", "Relate(m_def.table).Delete", 1, How::Off, LIST_DELETE},
        {"procedures/organiser/panes/OrganiserPanes.cpp", "bindNotesView", "browse().deleteRecord", 1, How::Off, LIST_DELETE},
        {"runtime/Browse.cpp", "Browse::ask", "m_source.deleteRecord", 1, How::Off, LIST_DELETE},
        {"runtime/BrowseView.cpp", "BrowseView::keyPressEvent", "m_browse.deleteRecord", 1, How::Off, LIST_DELETE},
        {"runtime/FileBrowse.cpp", "FileBrowseSource::deleteRecord", "m_relate.Delete", 1, How::Off, LIST_DELETE},
        {"runtime/FileBrowse.cpp", "FileBrowseSource::remove", "m_relate.Delete", 1, How::Form, ""},
        {"runtime/FileBrowse.cpp", "FileBrowseSource::save", "m_file.TryUpdate", 1, How::Form, ""},
        {"runtime/FileManager.cpp", "FileManager::deleteRowsTold", "SQL DELETE", 1, How::Off, DATA_LAYER},
        {"runtime/FileWrite.cpp", "FileManager::CancelAutoInc", "relate->Delete", 1, How::Off,
         "a new row this program reserved for a form, taken back"},
        {"runtime/FileWrite.cpp", "FileManager::deleteRecord", "SQL DELETE", 1, How::Off, DATA_LAYER},
        {"runtime/FileWrite.cpp", "FileManager::updateRow", "SQL UPDATE", 1, How::Off, DATA_LAYER},
        {"runtime/Odbc.cpp", "writtenTable", "SQL UPDATE", 1, How::Off, "reads which table a statement writes: writes nothing"},
        {"runtime/RelationManager.cpp", "RelationManager::deleteTree", "SQL DELETE", 1, How::Off, DATA_LAYER},
        {"runtime/RelationManager.h", "RelationManager::Update", "m_file->Update", 1, How::Off,
         "the table's own Update through its relation manager, compared as that is"},
        {"runtime/SqliteDialect.cpp", "takeWriteLock", "SQL UPDATE", 1, How::Off, "takes the write lock; changes no value"},
        {"runtime/UpdateForm.cpp", "UpdateFormController::ok", "m_target.remove", 1, How::Form, ""},
        {"services/OutlookMailObject.cpp", "OutlookMailObject::read", "draft.remove", 1, How::Off, "a draft's file: no row"},
        {"services/OutlookOrganiserItems.cpp", "OrganiserItem::remove", "r.Delete", 1, How::AsRead, ""},
        {"shell/FrameWindow.cpp", "FrameWindow::closeEvent", "m_tray->remove", 1, How::Off, TRAY},
        {"shell/FrameWindow.cpp", "FrameWindow::closeFromTray", "m_tray->remove", 1, How::Off, TRAY},
        {"shell/FrameWindow.cpp", "FrameWindow::restoreFromTray", "m_tray->remove", 1, How::Off, TRAY},
        {"tools/sampledata/SampleData.cpp", "generateSampleData", "Access(Tbl::IDokumenti).TryUpdate", 1, How::Off,
         "the sample data tool filling a new folder: no row a user read"},
    };
    return entries;
}

// The text with comments blanked (string literals kept), line breaks kept.
std::string withoutComments(const std::string& text)
{
    std::string out = text;
    enum { Code, Line, Block, String, Char } state = Code;
    for (size_t i = 0; i < out.size(); ++i) {
        const char c = out[i], next = i + 1 < out.size() ? out[i + 1] : '\0';
        switch (state) {
        case Code:
            if (c == '/' && next == '/')
                state = Line, out[i] = ' ';
            else if (c == '/' && next == '*')
                state = Block, out[i] = ' ';
            else if (c == '"')
                state = String;
            else if (c == '\'')
                state = Char;
            break;
        case Line:
            if (c == '\n')
                state = Code;
            else
                out[i] = ' ';
            break;
        case Block:
            if (c == '*' && next == '/')
                out[i] = out[i + 1] = ' ', ++i, state = Code;
            else if (c != '\n')
                out[i] = ' ';
            break;
        case String:
        case Char:
            if (c == '\\')
                ++i;
            else if (c == (state == String ? '"' : '\''))
                state = Code;
            break;
        }
    }
    return out;
}

// The sites of one source text: the definition each stands in is the last line before it that
// opens a function, at the left margin or one level into a class of the file. A call is matched
// over the whole statement, so one split over lines is found, whatever its receiver (a name,
// a pointer, or a call such as `Relate(t)`); a statement written by hand in any case.
std::vector<Site> sitesOf(const std::string& file, const std::string& text)
{
    static const std::regex definition(
        R"(^( {4})?(?=[A-Za-z_~])(?!(?:if|for|while|switch|return|else|do|case|namespace|using|class|struct|enum|template|typedef|static_assert|public|private|protected)\b)(?:[\w:<>,*&~ ]*?[\s*&])?((?:[A-Za-z_]\w*::)*~?[A-Za-z_]\w*)\s*\([^;]*$)");
    // A definition written on one line: `bool remove() override { return ...; }`.
    static const std::regex oneLine(
        R"(^( {4})?(?=[A-Za-z_~])(?!(?:if|for|while|switch|return|else|do|case)\b)(?:[\w:<>,*&~ ]*?[\s*&])?((?:[A-Za-z_]\w*::)*~?[A-Za-z_]\w*)\s*\([^()]*\)[\w\s]*\{.*\}\s*$)");
    static const std::regex classLine(R"(^(?:class|struct)\s+(\w+)[^;]*$)");
    // Writes through the data layer: an update, a delete of a row or with what hangs from it, a
    // list's or a form target's delete.
    static const QRegularExpression call(QStringLiteral(
        R"(((?:\w+(?:::\w+)*)(?:\s*\((?:[^()]|\([^()]*\))*\))?)\s*(\.|->)\s*(?:((?:Try)?Update)\s*\(\s*\)|((?:Try)?DeleteRecord|(?:Try)?Delete|deleteRecord)\s*\(|(remove)\s*\(\s*\)))"));
    static const QRegularExpression statement(
        QStringLiteral(R"("\s*(UPDATE|DELETE\s+FROM|INSERT\s+OR\s+REPLACE|REPLACE\s+INTO)\b|\bON\s+CONFLICT\b[^;]*?\bDO\s+UPDATE\b)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression space(QStringLiteral(R"(\s+)"));
    const std::string code = withoutComments(text);
    // Each line's function, and the line that function starts on.
    std::vector<std::string> lines, functionOf;
    std::vector<size_t> startOf;
    std::string function = "(file scope)", className;
    size_t start = 0;
    std::istringstream in(code);
    std::string line;
    while (std::getline(in, line)) {
        std::smatch m;
        if (std::regex_match(line, m, classLine)) {
            className = m[1];
        } else if (line.rfind("};", 0) == 0) {
            className.clear();
        } else if ((std::regex_match(line, m, definition) && line.find('=') == std::string::npos) || std::regex_match(line, m, oneLine)) {
            const bool member = m[1].matched;
            if (!member || !className.empty()) {
                function = member ? className + "::" + m[2].str() : m[2].str();
                start = lines.size();
            }
        }
        lines.push_back(line);
        functionOf.push_back(function);
        startOf.push_back(start);
    }
    std::vector<std::pair<qsizetype, Site>> out;
    const QString source = QString::fromStdString(code);
    const auto add = [&](qsizetype at, const std::string& what) {
        const size_t n = std::min(size_t(source.left(at).count(QLatin1Char('\n'))), lines.size() - 1);
        std::string body;
        for (size_t i = startOf[n]; i <= n; ++i)
            body += lines[i] + "\n";
        out.push_back({at, {file, functionOf[n], what, body}});
    };
    if (lines.empty())
        return {};
    for (auto it = call.globalMatch(source); it.hasNext();) {
        const auto m = it.next();
        const int method = m.hasCaptured(3) ? 3 : m.hasCaptured(4) ? 4 : 5;
        add(m.capturedStart(), (m.captured(1).remove(space) + m.captured(2) + m.captured(method)).toStdString());
    }
    for (auto it = statement.globalMatch(source); it.hasNext();) {
        const auto m = it.next();
        const QString verb = m.captured(1).toUpper();
        add(m.capturedStart(), verb.startsWith(QLatin1String("UPDATE"))   ? "SQL UPDATE"
                               : verb.startsWith(QLatin1String("DELETE")) ? "SQL DELETE"
                                                                          : "SQL REPLACE");
    }
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Site> sites;
    for (auto& [at, site] : out)
        sites.push_back(std::move(site));
    return sites;
}

std::string receiverOf(const std::string& call)
{
    const size_t dot = call.find_first_of(".-");
    return call.substr(0, dot);
}

// What keeps a site of each kind on the path, found in its function before it; empty when
// it holds.
std::string pathBroken(How how, const Site& s)
{
    switch (how) {
    case How::Form: {
        // The row read again just before the write: the comparison would see no change.
        const std::string receiver = std::regex_replace(receiverOf(s.call), std::regex(R"([.^$|()\[\]{}*+?\\])"), "\\$&");
        const std::regex reread("\\b" + receiver + R"(\s*(\.|->)\s*(TryFetch|Fetch)\()");
        return std::regex_search(s.body, reread) ? "reads its row again before writing" : "";
    }
    case How::AsRead:
        return s.body.find(".restore(") == std::string::npos ? "puts back no row as read" : "";
    case How::Cell:
        return s.body.find("sayRecordChanged") == std::string::npos ? "compares no cell with the stored row" : "";
    case How::Off:
        return "";
    }
    return "";
}

std::string keyOf(const std::string& file, const std::string& function, const std::string& call)
{
    return file + " | " + function + " | " + call;
}

std::vector<Site> allSites(QString* why)
{
    std::vector<Site> out;
    const QString root = testsupport::sourceDir();
    testsupport::forEachSource(root, testsupport::productFolders(),
                               {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.c")},
                               [&](const QString& path, const QString& src) {
                                   const std::string relative = QDir(root).relativeFilePath(path).toStdString();
                                   for (Site& s : sitesOf(relative, src.toStdString()))
                                       out.push_back(std::move(s));
                               });
    if (out.empty())
        *why = QStringLiteral("no sources under ") + root;
    return out;
}

} // namespace

TEST(UpdatePathSites, EverySiteIsOnThePathOrNamedWithItsReason)
{
    QString why;
    const std::vector<Site> sites = allSites(&why);
    if (sites.empty())
        GTEST_SKIP() << why.toStdString();
    std::map<std::string, std::vector<const Site*>> found;
    for (const Site& s : sites)
        found[keyOf(s.file, s.function, s.call)].push_back(&s);
    std::set<std::string> named;
    for (const Entry& e : table()) {
        const std::string key = keyOf(e.file, e.function, e.call);
        named.insert(key);
        const auto it = found.find(key);
        if (it == found.end()) {
            ADD_FAILURE() << "no longer in the sources: " << key;
            continue;
        }
        EXPECT_EQ(int(it->second.size()), e.count) << key;
        if (e.how == How::Off) {
            EXPECT_GT(std::string(e.reason).size(), 10u) << key << ": a site off the path needs its reason";
        }
        for (const Site* s : it->second) {
            if (const std::string broken = pathBroken(e.how, *s); !broken.empty())
                ADD_FAILURE() << key << " is named " << howName(e.how) << " but " << broken;
        }
    }
    for (const auto& [key, at] : found) {
        EXPECT_TRUE(named.count(key)) << "a write over a row neither on the update path nor named with its reason: " << key;
    }
}

// The check itself catches a write that reads its row again just before writing, as a note
// field once did, and takes one that puts back the row as read.
TEST(UpdatePathSites, AWriteThatReadsItsRowAgainFirstIsNoFormSite)
{
    const std::string fresh = "int PaneButtons::saveContactNote()\n{\n"
                              "    vrt::FileManager& f = Access(Tbl::CON_Contacts);\n"
                              "    int rc = f.TryFetch(CON.IDKey); // the row as stored now\n"
                              "    if (rc == 0)\n        rc = f.TryUpdate();\n    return rc;\n}\n";
    const std::string asRead = "int PaneButtons::saveContactNote()\n{\n"
                               "    if (!shown.restore(f))\n        return 0;\n"
                               "    return f.TryUpdate();\n}\n";
    const auto one = [](const std::string& text) {
        const std::vector<Site> s = sitesOf("x.cpp", text);
        EXPECT_EQ(s.size(), 1u);
        return s.empty() ? Site{} : s[0];
    };
    const Site a = one(fresh), b = one(asRead);
    EXPECT_EQ(a.function, "PaneButtons::saveContactNote");
    EXPECT_EQ(a.call, "f.TryUpdate");
    EXPECT_NE(pathBroken(How::Form, a), "");
    EXPECT_NE(pathBroken(How::AsRead, a), "");
    EXPECT_EQ(pathBroken(How::AsRead, b), "");
    // A statement written by hand and a member of a class in the file are found too.
    const std::vector<Site> more = sitesOf("y.cpp", "class T : public B {\npublic:\n    bool save() override\n    {\n"
                                                    "        return m_file.TryUpdate(); // \"UPDATE in a comment\"\n    }\n};\n"
                                                    "bool renumber()\n{\n    run(\"UPDATE \" + t + \" SET A = 1\");\n}\n");
    ASSERT_EQ(more.size(), 2u);
    EXPECT_EQ(keyOf(more[0].file, more[0].function, more[0].call), "y.cpp | T::save | m_file.TryUpdate");
    EXPECT_EQ(keyOf(more[1].file, more[1].function, more[1].call), "y.cpp | renumber | SQL UPDATE");
    // Other spellings: a delete through a method, a receiver that is a call, a call split over
    // lines, a statement in small letters, a replace and an upsert.
    const std::vector<Site> other = sitesOf(
        "z.cpp", "int drop(Tbl t)\n{\n    Relate(t)\n        .Delete(false);\n    f->TryDeleteRecord();\n"
                 "    list.source().deleteRecord(id);\n    m_target.remove();\n    Access(Tbl::Notes)\n        .TryUpdate ();\n"
                 "    run(\"delete from \" + t);\n    run(\"insert or replace into x\");\n    run(\"REPLACE INTO x\");\n"
                 "    run(\"INSERT INTO x VALUES (1) ON CONFLICT (ID) DO UPDATE SET A = 2\");\n}\n");
    std::vector<std::string> keys;
    for (const Site& s : other)
        keys.push_back(s.function + " | " + s.call);
    EXPECT_EQ(keys, (std::vector<std::string>{"drop | Relate(t).Delete", "drop | f->TryDeleteRecord",
                                              "drop | source().deleteRecord", "drop | m_target.remove",
                                              "drop | Access(Tbl::Notes).TryUpdate", "drop | SQL DELETE",
                                              "drop | SQL REPLACE", "drop | SQL REPLACE", "drop | SQL REPLACE"}));
    // A form site whose receiver is a call is checked for a read again too.
    Site viaCall = one("bool T::save()\n{\n    Access(m_table).TryFetch(1);\n    return Access(m_table).TryUpdate();\n}\n");
    EXPECT_NE(pathBroken(How::Form, viaCall), "");
}

// The architecture notes' table of sites is this one: every site, and no other.
TEST(UpdatePathSites, TheArchitectureNotesListEverySite)
{
    QString why;
    const QString path = testsupport::sourceFile(QStringLiteral("docs/architecture.md"), &why);
    if (path.isEmpty())
        GTEST_SKIP() << why.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString doc = QString::fromUtf8(f.readAll());
    const qsizetype from = doc.indexOf(QStringLiteral("<!-- update-path-sites -->"));
    const qsizetype to = doc.indexOf(QStringLiteral("<!-- /update-path-sites -->"));
    ASSERT_GE(from, 0);
    ASSERT_GT(to, from);
    std::multiset<std::string> listed, expected;
    static const QRegularExpression row(QStringLiteral(R"(^\| `([^`]+)` \| `([^`]+)` \| `([^`]+)`(?: × (\d+))? \| ([^|]+) \|)"),
                                        QRegularExpression::MultilineOption);
    for (auto it = row.globalMatch(doc.mid(from, to - from)); it.hasNext();) {
        const auto m = it.next();
        const int count = m.captured(4).isEmpty() ? 1 : m.captured(4).toInt();
        listed.insert(keyOf(m.captured(1).toStdString(), m.captured(2).toStdString(), m.captured(3).toStdString()) + " × "
                      + std::to_string(count) + " | " + m.captured(5).trimmed().toStdString());
    }
    for (const Entry& e : table())
        expected.insert(keyOf(e.file, e.function, e.call) + " × " + std::to_string(e.count) + " | "
                        + (e.how == How::Off ? std::string(e.reason) : std::string(howName(e.how))));
    std::vector<std::string> missing, extra;
    std::set_difference(expected.begin(), expected.end(), listed.begin(), listed.end(), std::back_inserter(missing));
    std::set_difference(listed.begin(), listed.end(), expected.begin(), expected.end(), std::back_inserter(extra));
    EXPECT_TRUE(missing.empty()) << "not in the notes:\n" << testing::PrintToString(missing);
    EXPECT_TRUE(extra.empty()) << "in the notes only:\n" << testing::PrintToString(extra);
}
