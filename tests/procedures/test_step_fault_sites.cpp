// Every place under procedures/ and mailtransfer/ that tells the user of a failed data step,
// found by reading the sources: each is on the shared path (the one sentence of
// `vrt::stepFailed`, or the deleted- and changed-row sentences) or named in the table below
// with its reason; and the architecture notes' "Steps that fail" table lists exactly these.
#include <gtest/gtest.h>

#include "tests/support/SourceSites.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>

namespace {

// What a site does with the failure.
enum class Kind {
    Sentence, // vrt::stepFailed, vrt::sayRecordGone, vrt::sayRecordChanged: the shared path
    Stop,     // the stop window, which ends the program
    Box,      // a data call that tells its own failure through the table's error box
    Message,  // a message fed with a failure's own words
    Text,     // the data layer's English words written into a procedure
};

const char* kindName(Kind k)
{
    switch (k) {
    case Kind::Sentence: return "sentence";
    case Kind::Stop: return "stop window";
    case Kind::Box: return "table's box";
    case Kind::Message: return "message";
    case Kind::Text: return "English text";
    }
    return "";
}

// The call patterns, over the code with comments and the insides of literals blanked.
struct Pattern {
    Kind kind;
    const char* expression;
};
const Pattern kPatterns[] = {
    {Kind::Sentence, R"(\b(stepFailed|sayRecordGone|sayRecordChanged)\s*\()"},
    {Kind::Stop, R"((?<![\w.>])(halt|stop|stopWindow|haltOrStop)\s*\()"},
    // The data layer's calls that report their own failure (their Try* twins do not).
    {Kind::Box, R"((\.|->)(Fetch|DeleteRecord|Delete|PrimeRecord|UseFile|CancelAutoInc)\s*\()"},
    {Kind::Box, R"((\.|->)(Update|Insert|Open)\s*\(\s*\))"},
    {Kind::Box, R"(\b(throwMessage|throwFile)\s*\()"},
};
// A message whose arguments carry a failure's words: a message box, the program's own ways of
// saying (say…, tell…), an input or file dialog's text, the status bar's message.
const char* kMessageCall
    = R"((?<![\w.>])(vrt::)?(message|say\w*|tell\w*)\s*\(|QMessageBox::\w+\s*\(|QInputDialog::\w+\s*\(|QFileDialog::\w+\s*\()"
      R"(|statusBar\(\)\s*->\s*showMessage\s*\()";
const char* kFailureWords
    = R"(ErrorText|ErrorCode|LastError|\berror\(\)|lastError|errorText|errorString\(\)|\bwhy\b|\berror\b|\bm_error\b|\breason\b)";
// The data layer's own words, over the code with only the comments blanked.
const char* kEnglishTexts = R"("(Record Not Found|Record Not Available|No row of|database is locked|database or disk is full))";

// Sites off the shared path, by file and kind, with how many there are and why.
struct Known {
    const char* file;
    Kind kind;
    int count;
    std::string reason;
};
// The table's box says a row gone or changed and a full disk in the one sentence (the
// handling in `vrt::ErrorClass`); another refusal names the table.
const std::string kOpened = "tables opened already at the start: opening again runs no statement";
const std::string kNumbered = "a form's new numbered row, its release or delete, told by the table's box";
const std::string kBox = "told by the table's box";
const Known kOffThePath[] = {
    {"extensions/DragLink.cpp", Kind::Box, 7, std::string("a many-to-many link's views opened and its link rows written, ") + kBox},
    {"extensions/FilterBuilderView.cpp", Kind::Message, 1, "a query name refused, with the refusal's words: no data step"},
    {"extensions/FormCalls.cpp", Kind::Box, 4, std::string("a form's table opened or its row read, ") + kBox},
    {"extensions/QuickFilter.cpp", Kind::Message, 4, "a saved filter not stored, made the default, deleted or found: the store's words"},
    {"extensions/RtfControl.cpp", Kind::Message, 3, "a text file not opened, saved or printed: the file's or the printer's words"},
    {"extensions/WinMark.cpp", Kind::Box, 1, std::string("the marked rows' delete, ") + kBox},
    {"extensions/WinMark.cpp", Kind::Message, 2, "the marked rows not deleted, told after the transaction is taken back, or refused before it for a row in use"},
    {"mailtransfer/EmailWindow.cpp", Kind::Message, 2, "a message's text not saved whole: the file's words in the user's language, and its log line"},
    {"mailtransfer/Receive.cpp", Kind::Message, 2, "the receive's notice of mail not received: the file's words"},
    {"mailtransfer/ReceiveAccount.h", Kind::Stop, 1, "the receive's stop as declared (see ReceiveAccount.cpp)"},
    {"procedures/backup/BackupWindow.cpp", Kind::Message, 4, "a backup or restore that failed and the backup settings not written: the archive's or the file's words"},
    {"procedures/common/OpenFiles.cpp", Kind::Message, 1, "a table's statement that cannot be made at the start"},
    {"procedures/common/Utf8Writer.cpp", Kind::Message, 2, "a text file not made or not written: the file's words"},
    {"procedures/documents/BusinessForms.cpp", Kind::Message, 1, "the company settings not written: the file's first failure, told once, the window kept"},
    {"procedures/mail/MailActions.cpp", Kind::Message, 1, "mails kept when deleted for good: the server's words or the one sentence, once for each reason"},
    {"procedures/notes/PasswordForms.cpp", Kind::Message, 1, "a password that cannot be generated as asked: the generator's words"},
    {"services/OutlookOrganiserItems.cpp", Kind::Box, 2, std::string("the automation's item deleted, ") + kBox},
    {"services/Quilvo.cpp", Kind::Stop, 3, "the translator's file that cannot be opened at the start"},
    {"shell/FrameWindow.cpp", Kind::Message, 1, "the window's settings not written: the file's words"},
    {"shell/Startup.cpp", Kind::Message, 1, "a data folder in use by another Velmora, or its lock file not opened, at the start"},
    {"mailtransfer/DatabaseStore.cpp", Kind::Box, 1, "the receive's tables, opened once at its start"},
    {"mailtransfer/DatabaseStore.cpp", Kind::Text, 1, "the driver's words compared to tell a full disk; never shown"},
    {"mailtransfer/ReceiveAccount.cpp", Kind::Stop, 5, "a receive that cannot store: counted in its notice and `[SR] PROBLEM`, exit 7; the stop window only in a receive the user watches"},
    {"mailtransfer/ReceiveController.cpp", Kind::Stop, 3, "no mail component at the receive's start (closes itself in `/SR`)"},
    {"procedures/backup/BackupWindow.cpp", Kind::Box, 1, kOpened},
    {"procedures/calendar/CalendarForms.cpp", Kind::Box, 3, kNumbered},
    {"procedures/common/OpenFiles.cpp", Kind::Box, 1, "a table that does not match its declaration, at the start"},
    {"procedures/common/OpenFiles.cpp", Kind::Stop, 6, "the start: a table that cannot be made or opened, the mail table's upgrade"},
    {"procedures/common/OpenFiles.cpp", Kind::Text, 1, "the driver's words compared to tell a full disk during the mail table's upgrade; never shown"},
    {"procedures/common/ReservedRows.cpp", Kind::Box, 1, std::string("new rows of a form that never ended, removed at the start, ") + kBox},
    {"procedures/contacts/AccountForm.cpp", Kind::Message, 2,
     "an account's settings file not written, a signature the editor cannot show: the file's words"},
    {"procedures/contacts/Accounts.cpp", Kind::Box, 1, kOpened},
    {"procedures/contacts/AccountsWindow.cpp", Kind::Box, 1, kOpened},
    {"procedures/contacts/AccountsWindow.cpp", Kind::Message, 1,
     "the mail settings not written as the window closes: the file's words, the changed values kept in the window"},
    {"procedures/contacts/ContactGroups.cpp", Kind::Box, 4, kOpened + "; " + kNumbered},
    {"procedures/contacts/ContactQuery.cpp", Kind::Box, 2, kOpened},
    {"procedures/contacts/Contacts.cpp", Kind::Box, 1, kOpened},
    {"procedures/contacts/ContactsBrowse.cpp", Kind::Box, 4, kOpened + "; " + kNumbered + "; a contact dropped onto a group and the in-list edit, " + kBox},
    {"procedures/contacts/MailPeopleAttach.cpp", Kind::Box, 1, std::string("contacts dragged onto a group, ") + kBox},
    {"procedures/documents/Business.cpp", Kind::Message, 1, "a document that cannot be printed: the report's words"},
    {"procedures/documents/BusinessData.cpp", Kind::Box, 5, kNumbered},
    {"procedures/finance/FinanceExports.cpp", Kind::Message, 2, "an export to a workbook that failed: the workbook's words"},
    {"procedures/finance/FinanceForms.cpp", Kind::Box, 3, kNumbered},
    {"procedures/finance/FinanceRoutines.cpp", Kind::Box, 1, kNumbered},
    {"procedures/mail/MailFolderForm.cpp", Kind::Box, 6, kOpened + "; " + kNumbered},
    {"procedures/notes/PasswordForms.cpp", Kind::Box, 1, kOpened},
    {"procedures/organiser/lists/ListSet.cpp", Kind::Box, 1, std::string("a note's in-list edit refused otherwise than by a row gone or changed, ") + kBox},
    {"procedures/organiser/lists/OrganiserLists.cpp", Kind::Box, 2, kNumbered},
    {"procedures/organiser/panes/HostedControls.cpp", Kind::Stop, 2, "a component that cannot be made, at the window's start"},
    {"procedures/organiser/panes/TaskPanelFill.cpp", Kind::Box, 1, std::string("the demonstration tasks moved around today, ") + kBox + ": the first refusal stops the rest"},
    {"procedures/organiser/window/CommandDispatcher.cpp", Kind::Message, 2, "a plan not opened from or saved to its file: the file's words"},
    {"procedures/organiser/window/OrganiserData.cpp", Kind::Box, 4, std::string("the window's tables opened at its start; ") + kNumbered},
    {"procedures/organiser/window/OrganiserData.cpp", Kind::Message, 1, "new rows of a form that never ended, not removed at the start"},
    {"procedures/organiser/window/OrganiserWindow.cpp", Kind::Message, 1, "the signatures' folder not the user's own, at the window's start: the folder's reason"},
    {"procedures/organiser/window/SettingsWrites.cpp", Kind::Message, 1, "the settings file not written: the file's words"},
};

QString blanked(const QString& source, bool literalsToo)
{
    QString out = source;
    const qsizetype n = out.size();
    const auto blank = [&out](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i)
            if (out[i] != QLatin1Char('\n'))
                out[i] = QLatin1Char(' ');
    };
    for (qsizetype i = 0; i < n;) {
        const QChar c = source[i];
        if (c == QLatin1Char('/') && i + 1 < n && source[i + 1] == QLatin1Char('/')) {
            qsizetype end = source.indexOf(QLatin1Char('\n'), i);
            end = end < 0 ? n : end;
            blank(i, end);
            i = end;
        } else if (c == QLatin1Char('/') && i + 1 < n && source[i + 1] == QLatin1Char('*')) {
            qsizetype end = source.indexOf(QLatin1String("*/"), i + 2);
            end = end < 0 ? n : end + 2;
            blank(i, end);
            i = end;
        } else if (c == QLatin1Char('R') && i + 2 < n && source[i + 1] == QLatin1Char('"')) {
            // A raw literal: R"delim( ... )delim"
            const qsizetype open = source.indexOf(QLatin1Char('('), i + 2);
            const QString close = QLatin1Char(')') + source.mid(i + 2, open - i - 2) + QLatin1Char('"');
            qsizetype end = source.indexOf(close, open);
            end = end < 0 ? n : end + close.size();
            if (literalsToo)
                blank(open, end - close.size());
            i = end;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            qsizetype j = i + 1;
            while (j < n && source[j] != c && source[j] != QLatin1Char('\n'))
                j += source[j] == QLatin1Char('\\') ? 2 : 1;
            if (literalsToo)
                blank(i + 1, j);
            i = j + 1;
        } else {
            ++i;
        }
    }
    return out;
}

// From the opening parenthesis at `open` to its match: the call's arguments.
QString arguments(const QString& code, qsizetype open)
{
    int depth = 0;
    for (qsizetype i = open; i < code.size(); ++i) {
        if (code[i] == QLatin1Char('('))
            ++depth;
        else if (code[i] == QLatin1Char(')') && --depth == 0)
            return code.mid(open + 1, i - open - 1);
    }
    return code.mid(open + 1);
}

using Sites = std::map<std::pair<QString, Kind>, int>;

// Whether the arguments of a message carry a failure's words: in themselves, through a name
// set from them in an earlier line of the function, or through a call of the product's own
// function that builds its text from them (one level down).
bool carriesFailure(const QString& code, qsizetype at, const QString& args, const QSet<QString>& builders)
{
    static const QRegularExpression words{QString::fromLatin1(kFailureWords)};
    static const QRegularExpression name(QStringLiteral(R"((?<![\w.>:])([a-z_]\w*)\b(\s*\()?)"));
    if (args.contains(words))
        return true;
    // The function's text before the call: back to the last line that opens at the margin.
    qsizetype from = at;
    while (from > 0) {
        from = code.lastIndexOf(QLatin1Char('\n'), from - 1);
        if (from < 0 || (from + 1 < code.size() && !code[from + 1].isSpace() && code[from + 1] != QLatin1Char('}')
                         && code[from + 1] != QLatin1Char('{') && code[from + 1] != QLatin1Char('\n')))
            break;
    }
    const QString before = code.mid(std::max<qsizetype>(from, 0), at - std::max<qsizetype>(from, 0));
    for (auto it = name.globalMatch(args); it.hasNext();) {
        const auto m = it.next();
        const QString n = m.captured(1);
        if (m.hasCaptured(2)) {
            if (builders.contains(n))
                return true;
            continue;
        }
        const QRegularExpression set(QStringLiteral(R"((?<![\w.>])%1\s*(?:=|\+=|\(|\{)([^;]*);)").arg(QRegularExpression::escape(n)));
        for (auto s = set.globalMatch(before); s.hasNext();)
            if (s.next().captured(1).contains(words))
                return true;
    }
    return false;
}

// The product's own functions whose text is built from a failure's words (their name defined
// for no other function).
QSet<QString> textBuilders(const QString& root)
{
    static const QRegularExpression words{QString::fromLatin1(kFailureWords)};
    static const QRegularExpression text(QStringLiteral(R"(^(?:(?:static|inline)\s+)?QString\s)"));
    return testsupport::functionsMarked(
        root, [](const QString& src) { return blanked(src, true); },
        [](const QString& l) -> std::optional<QString> {
            const std::optional<QString> name = testsupport::definedAtMargin(l);
            // A text's builder answers a text.
            return name && !l.contains(text) ? std::optional<QString>(QString()) : name;
        },
        [](const QString& l) { return l.contains(words); });
}

// Every site of the sources by file and kind, with the first line of each for a failure.
Sites findSites(const QString& root, std::map<std::pair<QString, Kind>, QStringList>* lines)
{
    Sites sites;
    const auto add = [&](const QString& file, Kind kind, const QString& text, qsizetype at) {
        ++sites[{file, kind}];
        (*lines)[{file, kind}] << QString::number(text.left(at).count(QLatin1Char('\n')) + 1);
    };
    const QSet<QString> builders = textBuilders(root);
    // The folders of the windows and their steps; the data layer beneath them (runtime/) is the
    // shared path itself.
    for (const char* folder : {"procedures", "mailtransfer", "services", "extensions", "shell"}) {
        QDirIterator it(root + QLatin1Char('/') + QLatin1String(folder), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString file = QDir(root).relativeFilePath(path);
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QString source = QString::fromUtf8(f.readAll());
            const QString code = blanked(source, true);
            for (const Pattern& p : kPatterns) {
                auto m = QRegularExpression(QLatin1String(p.expression)).globalMatch(code);
                while (m.hasNext())
                    add(file, p.kind, code, m.next().capturedStart());
            }
            auto calls = QRegularExpression(QLatin1String(kMessageCall)).globalMatch(code);
            while (calls.hasNext()) {
                const auto call = calls.next();
                // A function's own definition or declaration is no call.
                const qsizetype lineStart = code.lastIndexOf(QLatin1Char('\n'), call.capturedStart()) + 1;
                static const QRegularExpression declaration(QStringLiteral(R"(^\s*(?:(?!return\b|else\b)[\w:<>,*&~]+\s+)+$)"));
                if (declaration.match(code.mid(lineStart, call.capturedStart() - lineStart)).hasMatch())
                    continue;
                if (carriesFailure(code, call.capturedStart(), arguments(code, call.capturedEnd() - 1), builders))
                    add(file, Kind::Message, code, call.capturedStart());
            }
            const QString texts = blanked(source, false);
            auto english = QRegularExpression(QLatin1String(kEnglishTexts)).globalMatch(texts);
            while (english.hasNext())
                add(file, Kind::Text, texts, english.next().capturedStart());
        }
    }
    return sites;
}

// The rows the architecture notes' table has, in file order.
QStringList tableRows(const Sites& sites)
{
    QStringList rows;
    for (const auto& [key, count] : sites) {
        QString reason = QStringLiteral("the one sentence");
        for (const Known& k : kOffThePath)
            if (key.first == QLatin1String(k.file) && key.second == k.kind)
                reason = QString::fromStdString(k.reason);
        rows << QStringLiteral("| `%1` | %2 | %3 | %4 |").arg(key.first, QLatin1String(kindName(key.second))).arg(count).arg(reason);
    }
    return rows;
}

// The product's writers of the user's files and settings, whose answer says whether the file
// was written: a statement that drops the answer loses what it wrote without a word. The
// settings file's own writes count on any name declared as one (and on its temporaries).
const char* kWriters = "storeMailSettings|saveListLayout|writeListLayout|replaceFile|replaceThroughFile|saveDocument|"
                       "saveDocumentCopy|saveSignature|writePdf|savePlan|savePlanAs|writeStartFlag|saveMainLayout|"
                       "saveSplitterPanes";
const char* kIniWrites = "put|remove|update";

// Sites where a writer's answer is dropped, by file, with how many and why that loses nothing
// the user is owed a word about.
struct Dropped {
    const char* file;
    int count;
    const char* reason;
};
const char* const kColumnWidths = "a list's column widths as its window closes: the design widths come back";
const Dropped kDroppedAnswers[] = {
    {"mailtransfer/EmailWindow.cpp", 2, "a list's column widths, and the editor's place on the screen, as it closes: the design ones come back"},
    {"mailtransfer/ReceiveWindow.cpp", 1, kColumnWidths},
    {"procedures/backup/BackupWindow.cpp", 1, kColumnWidths},
    {"procedures/calendar/CalendarForms.cpp", 2, kColumnWidths},
    {"procedures/contacts/AccountForm.cpp", 1, kColumnWidths},
    {"procedures/contacts/AccountsWindow.cpp", 2, kColumnWidths},
    {"procedures/contacts/ContactGroups.cpp", 1, kColumnWidths},
    {"procedures/contacts/ContactsBrowse.cpp", 2, kColumnWidths},
    {"procedures/documents/BusinessForms.cpp", 1, kColumnWidths},
    {"procedures/documents/DocumentForms.cpp", 2, kColumnWidths},
    {"procedures/notes/PasswordForms.cpp", 1, kColumnWidths},
    {"procedures/common/HeaderSort.cpp", 1, "a list's sort order as its window closes: the list opens in its design order"},
    {"procedures/organiser/window/CommandDispatcher.cpp", 2, "the plan saved from its button: the plan's write tells its failure with the file's words"},
    {"procedures/plan/GanttRoutines.cpp", 1, "the plan pane's width, written again with the main layout, whose save tells a file it cannot write"},
    {"procedures/common/VelmoraDll.cpp", 1, "the language's default at the start: the frame tells once a settings file it cannot write"},
    {"services/StopWindow.cpp", 2, "the stop report's lines for the helper, as the program ends: there is no window left to tell"},
    {"extensions/Security.cpp", 1, "a logon mark taken away after it is read: one left is read again at the next logon"},
};

// Every statement that calls a writer and drops its answer, by file, with its lines.
std::map<QString, QStringList> droppedAnswers(const QString& root)
{
    std::map<QString, QStringList> found;
    static const QRegularExpression writer(QStringLiteral(R"((?<![\w.>:])(?:\w+::)*(?:%1)\s*\()").arg(QLatin1String(kWriters)));
    static const QRegularExpression iniName(QStringLiteral(R"(\bIniFile\s*&?\s+(\w+)\s*[({=;,)])"));
    static const QRegularExpression temporary(
        QStringLiteral(R"((?<![\w.>:])(?:\w+::)*(?:workingIni\s*\(\s*\)|IniFile\s*\([^;{}()]*(?:\([^;{}()]*\)[^;{}()]*)*\))\s*(?:\.|->)\s*(?:%1)\s*\()")
            .arg(QLatin1String(kIniWrites)));
    // Every folder of the product: a library drops an answer as surely as a window does.
    for (const char* folder : {"procedures", "mailtransfer", "services", "extensions", "shell", "controls", "chrome", "corvalde",
                               "runtime", "protocols", "velmorautils"}) {
        QDirIterator it(root + QLatin1Char('/') + QLatin1String(folder), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QString code = blanked(QString::fromUtf8(f.readAll()), true);
            QStringList names;
            for (auto m = iniName.globalMatch(code); m.hasNext();)
                names << QRegularExpression::escape(m.next().captured(1));
            std::vector<QRegularExpression> calls{writer, temporary};
            std::vector<int> lines;
            if (!names.isEmpty())
                calls.emplace_back(QStringLiteral(R"((?<![\w.>])(?:%1)\s*(?:\.|->)\s*(?:%2)\s*\()")
                                       .arg(names.join(QLatin1Char('|')), QLatin1String(kIniWrites)));
            for (const QRegularExpression& call : calls)
                for (auto m = call.globalMatch(code); m.hasNext();) {
                    const auto match = m.next();
                    // A statement of its own: what comes before ends a statement or opens a block...
                    qsizetype before = match.capturedStart() - 1;
                    while (before >= 0 && code[before].isSpace())
                        --before;
                    const bool starts = before < 0 || QStringLiteral(";{})").contains(code[before])
                                        || (code[before] == QLatin1Char(':') && (before == 0 || code[before - 1] != QLatin1Char(':')))
                                        || code.mid(before - 3, 4) == QLatin1String("else");
                    // ...and the call's answer goes nowhere after it.
                    const QString args = arguments(code, match.capturedEnd() - 1);
                    qsizetype after = match.capturedEnd() + args.size() + 1;
                    while (after < code.size() && code[after].isSpace())
                        ++after;
                    if (starts && after < code.size() && code[after] == QLatin1Char(';'))
                        lines.push_back(int(code.left(match.capturedStart()).count(QLatin1Char('\n')) + 1));
                }
            std::sort(lines.begin(), lines.end());
            for (const int line : lines)
                found[QDir(root).relativeFilePath(path)] << QString::number(line);
        }
    }
    return found;
}

class StepFaultSites : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString why;
        m_root = QFileInfo(testsupport::sourceFile(QStringLiteral("procedures"), &why)).path();
        if (!why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        m_sites = findSites(m_root, &m_lines);
    }
    QString m_root;
    Sites m_sites;
    std::map<std::pair<QString, Kind>, QStringList> m_lines;
};

} // namespace

TEST_F(StepFaultSites, EverySiteIsOnTheSharedPathOrInTheTableWithItsReason)
{
    ASSERT_GT(m_sites.size(), 20u) << "the sources were read";
    // The reading finds what it looks for: the shared path's own calls are found.
    EXPECT_TRUE(m_sites.count({QStringLiteral("procedures/mail/MailActions.cpp"), Kind::Sentence}));
    for (const auto& [key, count] : m_sites) {
        if (key.second == Kind::Sentence)
            continue;
        const Known* known = nullptr;
        for (const Known& k : kOffThePath)
            if (key.first == QLatin1String(k.file) && key.second == k.kind)
                known = &k;
        const std::string where = key.first.toStdString() + " (" + kindName(key.second) + ") lines "
                                  + m_lines[key].join(QLatin1Char(',')).toStdString();
        if (!known) {
            ADD_FAILURE() << where << ": neither on the shared path (vrt::stepFailed, the deleted- or changed-row "
                          << "sentence) nor in the table with its reason";
            continue;
        }
        EXPECT_EQ(count, known->count) << where << ": the table's count, with its reason, is for other sites";
    }
    for (const Known& k : kOffThePath)
        EXPECT_TRUE(m_sites.count({QString::fromLatin1(k.file), k.kind}))
            << k.file << " (" << kindName(k.kind) << ") is in the table but has no such site any more";
}

TEST_F(StepFaultSites, TheArchitectureNotesListExactlyTheseSites)
{
    QString why;
    QFile doc(testsupport::sourceFile(QStringLiteral("docs/architecture.md"), &why));
    ASSERT_TRUE(why.isEmpty() && doc.open(QIODevice::ReadOnly)) << why.toStdString();
    const QStringList lines = QString::fromUtf8(doc.readAll()).split(QLatin1Char('\n'));
    const qsizetype section = lines.indexOf(QStringLiteral("## Steps that fail: one sentence, or the stop window"));
    ASSERT_GE(section, 0) << "the section is there";
    QStringList shown;
    for (qsizetype i = section + 1; i < lines.size() && !lines[i].startsWith(QLatin1String("## ")); ++i)
        if (lines[i].startsWith(QLatin1String("| `")))
            shown << lines[i];
    const QStringList expected = tableRows(m_sites);
    EXPECT_EQ(shown, expected) << "the table, as the sources have it:\n" << expected.join(QLatin1Char('\n')).toStdString();
}

// A writer's answer dropped is found however the call is spelled, and only where it is dropped.
TEST(DroppedAnswers, TheReadingFindsEverySpellingOfADroppedWrite)
{
    testsupport::TempFolder copy;
    ASSERT_TRUE(QDir().mkpath(copy.file("procedures/seeded")));
    copy.write("procedures/seeded/Seeded.cpp", R"(
void close()
{
    storeMailSettings(folder, charset, minutes);
    if (ready) mailpeople::storeMailSettings(folder, charset, minutes);
    vrt::IniFile ini(path);
    ini.put(QStringLiteral("Email"), QStringLiteral("Check"), value);
    vrt::IniFile(path).remove(QStringLiteral("Email"), QStringLiteral("Check"));
    else
        VelmoraDll::saveListLayout(header, QStringLiteral("T_X"), QStringLiteral("?List"));
    if (!storeMailSettings(folder, charset, minutes, &why))
        tell(why);
    const bool kept = ini.put(a, b, c) && ini.put(d, e, f);
    return ini.remove(a, b) || report(ini);
    // storeMailSettings(folder, charset, minutes);
    const QString said = "ini.put(a, b, c);";
}
)");
    const auto found = droppedAnswers(copy.path());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.begin()->second, (QStringList{"4", "5", "7", "8", "10"}));
}

TEST_F(StepFaultSites, EveryDroppedWriteAnswerIsListedWithItsReason)
{
    const auto found = droppedAnswers(m_root);
    // The reading finds what it looks for: the list layouts' writes are dropped at every close.
    EXPECT_TRUE(found.count(QStringLiteral("procedures/contacts/ContactsBrowse.cpp")));
    for (const auto& [file, lines] : found) {
        const Dropped* known = nullptr;
        for (const Dropped& d : kDroppedAnswers)
            if (file == QLatin1String(d.file))
                known = &d;
        if (!known) {
            ADD_FAILURE() << file.toStdString() << " lines " << lines.join(QLatin1Char(',')).toStdString()
                          << ": a write whose answer is dropped: tell its failure, or list it with its reason";
            continue;
        }
        EXPECT_EQ(lines.size(), known->count) << file.toStdString() << " lines " << lines.join(QLatin1Char(',')).toStdString()
                                              << ": the list's count, with its reason, is for other sites";
    }
    for (const Dropped& d : kDroppedAnswers)
        EXPECT_TRUE(found.count(QString::fromLatin1(d.file))) << d.file << " is listed but drops no answer any more";
}
