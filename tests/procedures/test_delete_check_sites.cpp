// Every check of what a delete would take along, found by reading the sources: a function that
// deletes (a delete request, a delete call, a `DELETE` statement) and looks up rows by a column
// that holds another row's key (a statement naming the column, a fetch by a key over it, or a
// call of a function that does either). Such a check holds only until another program adds a
// row, so the delete it leads to runs with a `vrt::GuardedDelete` over the same columns, which
// the relation manager looks at again inside the delete's transaction; any other site is named
// here with the reason it needs none. A new site fails until it is guarded or given its reason;
// the architecture notes list exactly these sites.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/SourceSites.h"
#include "tests/support/TestSupport.h"

namespace {

struct Row {
    const char* file;
    const char* function;
    const char* columns; // the columns it looks up, comma-separated, sorted
    const char* why;     // "guarded", or the reason no guard is needed
};

const char* const kGuarded = "guarded";

const Row kDeleteChecks[] = {
    {"procedures/calendar/CalendarForms.cpp", "F_TaskCategorie", "LABELID", kGuarded},
    {"procedures/calendar/CalendarForms.cpp", "TaskForm::SrediProzor", "LABELID,PARTNERID",
     "a task's own category and partner shown in its form: nothing hangs from a task"},
    {"procedures/contacts/AccountForm.cpp", "AccountForm::accept", "ACCOUNTID",
     "the files of the account's mail, read under the delete's write lock (the `GuardedDelete`'s read) and removed once the rows are gone: nothing is asked or refused on them"},
    {"procedures/contacts/ContactGroups.cpp", "ContactGroupCommands::run", "GRUPAID,TATAID", kGuarded},
    {"procedures/contacts/Contacts.cpp", "ContactForm::accept", "DOBAVLJACID,KUPACID,PARTNERID", kGuarded},
    {"procedures/documents/BusinessForms.cpp", "Forms::F_Proizvodi", "PROIZVODUSLUGAID", kGuarded},
    {"procedures/documents/DocumentForms.cpp", "OutgoingDocumentForm::buildItems", "DOKUMENTID",
     "the document's items listed in its form, which its delete takes along as a whole, not by number"},
    {"procedures/documents/DocumentReports.cpp", "buildInvoice", "DOKUMENTID",
     "an invoice's print reads its items; it deletes nothing, and a customer deleted meanwhile is only said"},
    {"procedures/finance/FinanceForms.cpp", "F_PrihodiRashodi", "KATEGORIJAID",
     "an entry's own category in its form: nothing hangs from an entry"},
    {"procedures/finance/FinanceRoutines.cpp", "FinanceRoutines::DeleteFinanceCategory", "KATEGORIJAID,TATAID", kGuarded},
    {"procedures/mail/MailActions.cpp", "attachMailActions", "ACCOUNTID,INBOXID",
     "the account's Obrisano folder found for a mail moved or deleted: nothing hangs from a mail"},
    {"procedures/mail/MailActions.cpp", "emptyFolderToDeleted", "INBOXID",
     "a folder's mail moved to Obrisano in one statement: nothing is deleted"},
    {"procedures/mail/MailDelete.cpp", "clearedOnServer", "INBOXID",
     "the mails still in the folder the user chose them in, looked at again once the server has listed them, before anything is deleted there; each row's `DELETE` looks again"},
    {"procedures/mail/MailDelete.cpp", "deleteMailsForGood", "INBOXID",
     "each mail's `DELETE` takes it only while it is still in the folder the user chose it in, in the same statement: one moved elsewhere stays with its files"},
    {"procedures/mail/MailFolderForm.cpp", "F_Inbox", "INBOXID",
     "the mails the folder's delete form counts, kept by the form: `deleteMailFolder` deletes only those, and one stored since refuses the delete"},
    {"procedures/mail/MailFolderForm.cpp", "MailFolderCommands::run", "ACCOUNTID,TATAID",
     "the subfolder refusal before the form; `deleteMailFolder` looks again in its own statement"},
    {"procedures/mail/MailFolderForm.cpp", "deleteMailFolder", "INBOXID,TATAID",
     "its `DELETE` refuses in the same statement while a subfolder or a mail hangs from the folder, and says which"},
    {"procedures/organiser/lists/ListSet.cpp", "ListSet::ask", "LABELID",
     "the task list's filter set again after a change: nothing is asked or refused on it"},
    {"procedures/organiser/window/EventChecks.cpp", "EventPump::run", "LABELID",
     "the task list's filter for the category shown: nothing is asked or refused on it"},
    {"services/OutlookMailObject.cpp", "OutlookMailObject::read", "INBOXID",
     "a folder's mail counted for the automation's `Count`: no delete follows"},
};

const char* const kFolders[] = {"chrome",   "controls", "corvalde", "data",     "extensions", "keyshook",
                                "mailtransfer", "procedures", "protocols", "runtime", "services", "shell",
                                "sqlitefold", "tools", "velmorautils"};

struct Function {
    QString file;
    QString name;
    QString body; // from its declarator on, comments blanked, string literals kept
};

// The text with the insides of its string and character literals blanked (raw strings too), so
// braces in them do not count.
QString codeOnly(const QString& src)
{
    QString out = src;
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (out[i] == QLatin1Char('R') && out.mid(i + 1, 1) == QLatin1String("\"") && (i == 0 || !out[i - 1].isLetterOrNumber())) {
            const qsizetype open = out.indexOf(QLatin1Char('('), i);
            if (open < 0)
                break;
            const QString close = QLatin1Char(')') + out.mid(i + 2, open - i - 2) + QLatin1Char('"');
            const qsizetype end = out.indexOf(close, open);
            for (qsizetype j = open; j < (end < 0 ? out.size() : end); ++j)
                if (out[j] != QLatin1Char('\n'))
                    out[j] = QLatin1Char(' ');
            i = end < 0 ? out.size() : end + close.size() - 1;
        } else if (out[i] == QLatin1Char('"') || (out[i] == QLatin1Char('\'') && !(i > 0 && out[i - 1].isLetterOrNumber()))) {
            const QChar quote = out[i];
            for (++i; i < out.size() && out[i] != quote; ++i) {
                if (out[i] == QLatin1Char('\\'))
                    out[i++] = QLatin1Char(' ');
                if (i < out.size() && out[i] != QLatin1Char('\n'))
                    out[i] = QLatin1Char(' ');
            }
        }
    }
    return out;
}

// The function a block opens, from the text between the statement before it and its brace:
// "" when it opens none (a namespace, class, control statement, lambda or initialiser).
QString definedName(const QString& header)
{
    static const QRegularExpression notFunction(
        QStringLiteral(R"(^\s*(namespace|class|struct|union|enum|extern|else|do|try)\b|=\s*$|=[^=]*\[)"));
    static const QRegularExpression name(QStringLiteral(R"(((?:\w+::)*~?\w+)\s*\()"));
    static const QRegularExpression keyword(QStringLiteral(R"(^(if|for|while|switch|catch|return|sizeof|decltype|alignof)$)"));
    if (notFunction.match(header).hasMatch())
        return {};
    const auto m = name.match(header);
    if (!m.hasMatch() || keyword.match(m.captured(1)).hasMatch())
        return {};
    // Its parameters close, and only qualifiers or an initialiser list follow.
    qsizetype depth = 0, i = m.capturedEnd(0) - 1;
    for (; i < header.size(); ++i) {
        if (header[i] == QLatin1Char('('))
            ++depth;
        else if (header[i] == QLatin1Char(')') && --depth == 0)
            break;
    }
    if (depth != 0)
        return {};
    static const QRegularExpression tail(
        QStringLiteral(R"(^\s*(?:(?:const|override|final|noexcept|mutable|&|&&)\s*|->\s*[\w:<>,*& ]+)*(?::[^:].*)?$)"),
        QRegularExpression::DotMatchesEverythingOption);
    return tail.match(header.mid(i + 1)).hasMatch() ? m.captured(1) : QString();
}

// The functions of one source: each outermost block that a definition opens, with what it
// holds (its lambdas and local classes too). A member of a class is named by the class.
std::vector<Function> functionsOf(const QString& file, const QString& src)
{
    const QString code = codeOnly(src);
    std::vector<Function> out;
    struct Open {
        qsizetype at; // where its declarator begins
        QString function; // set for the block a definition opens
        QString scope;    // a class's name
    };
    std::vector<Open> stack;
    static const QRegularExpression classHead(QStringLiteral(R"(^\s*(?:template\s*<[^{]*>\s*)?(?:class|struct)\s+(\w+))"));
    qsizetype last = 0;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == QLatin1Char(';')) {
            last = i + 1;
        } else if (c == QLatin1Char('{')) {
            const QString header = code.mid(last, i - last).simplified();
            const bool inFunction = std::any_of(stack.begin(), stack.end(), [](const Open& o) { return !o.function.isEmpty(); });
            Open o{last, {}, {}};
            if (!inFunction) {
                if (const auto m = classHead.match(header); m.hasMatch() && !header.contains(QLatin1Char('(')))
                    o.scope = m.captured(1);
                else if (const QString name = definedName(header); !name.isEmpty()) {
                    QString scope;
                    for (const Open& s : stack)
                        if (!s.scope.isEmpty())
                            scope = s.scope;
                    o.function = scope.isEmpty() || name.contains(QLatin1String("::")) ? name : scope + QLatin1String("::") + name;
                }
            }
            stack.push_back(o);
            last = i + 1;
        } else if (c == QLatin1Char('}')) {
            if (!stack.empty()) {
                if (!stack.back().function.isEmpty())
                    out.push_back({file, stack.back().function, src.mid(stack.back().at, i + 1 - stack.back().at)});
                stack.pop_back();
            }
            last = i + 1;
        }
    }
    return out;
}

// The columns that hold another row's key (a whole-number column named …ID), and the keys
// whose first column is one of them, from the table declarations; with the patterns that find
// them looked up.
struct References {
    QStringList columns;
    std::map<QString, QString> keys; // key name -> its first column
    QRegularExpression named;        // in a string: the column alone, or compared
    QRegularExpression byKey;        // a buffer's key over one
    QRegularExpression set;          // a buffer's column set
};

References referencesOf(const QString& declarations)
{
    References r;
    static const QRegularExpression field(QStringLiteral(R"(\bF\((\w+ID), Long\b)"));
    for (auto it = field.globalMatch(declarations); it.hasNext();)
        if (const QString c = it.next().captured(1); !r.columns.contains(c))
            r.columns << c;
    // A table's own primary key holds no other row's.
    static const QRegularExpression primary(QStringLiteral(R"re(\bK\(\w+, "(\w+)", true, true\b)re"));
    for (auto it = primary.globalMatch(declarations); it.hasNext();)
        r.columns.removeAll(it.next().captured(1));
    static const QRegularExpression key(QStringLiteral(R"(\bK\((\w+), "[-+]?(\w+))"));
    QStringList keys;
    for (auto it = key.globalMatch(declarations); it.hasNext();) {
        const auto m = it.next();
        if (r.columns.contains(m.captured(2))) {
            r.keys[m.captured(1)] = m.captured(2);
            keys << m.captured(1);
        }
    }
    const QString columns = r.columns.join(QLatin1Char('|'));
    r.named = QRegularExpression(QStringLiteral(R"re(^"(?:\\?")?(%1)(?:\\?")?"$|\b(%1)(?:\\?")?\s*(?:=|IN\b))re").arg(columns),
                                 QRegularExpression::CaseInsensitiveOption);
    r.byKey = QRegularExpression(QStringLiteral(R"(\b[A-Z][A-Z0-9_]*\s*\.\s*(%1)\b)").arg(keys.join(QLatin1Char('|'))));
    r.set = QRegularExpression(QStringLiteral(R"((?:\)|->|\.)\s*(%1)\s*=[^=])").arg(columns));
    return r;
}

// The reference columns a body looks up itself: named in a string (any case), by a fetch or
// range over a key on one, or set in a buffer before a fetch.
std::set<QString> ownLookups(const QString& body, const References& refs)
{
    std::set<QString> found;
    static const QRegularExpression literal(QStringLiteral(R"re("(?:[^"\\]|\\.)*")re"));
    for (auto it = literal.globalMatch(body); it.hasNext();) {
        const QString text = it.next().captured(0);
        for (auto m = refs.named.globalMatch(text); m.hasNext();) {
            const auto one = m.next();
            found.insert((one.captured(1).isEmpty() ? one.captured(2) : one.captured(1)).toUpper());
        }
    }
    for (auto m = refs.byKey.globalMatch(body); m.hasNext();)
        found.insert(refs.keys.at(m.next().captured(1)));
    static const QRegularExpression fetch(QStringLiteral(R"(\b(Try)?(Fetch|Set)\s*\()"));
    if (fetch.match(body).hasMatch())
        for (auto m = refs.set.globalMatch(body); m.hasNext();)
            found.insert(m.next().captured(1));
    return found;
}

bool guards(const QString& body)
{
    static const QRegularExpression pattern(QStringLiteral(R"(\b(GuardedDelete|DeleteGuard)\b)"));
    return pattern.match(body).hasMatch();
}

// A delete: a delete's request, call or control, a guard for one, or a `DELETE` statement.
bool deletes(const QString& body)
{
    static const QRegularExpression named(
        QStringLiteral(R"(\b(?!deleteLater\b|DeleteGuard\b)\w*(Delete|delete)\w+|\b\w+Delete\b)"));
    if (named.match(codeOnly(body)).hasMatch())
        return true;
    static const QRegularExpression pattern(
        QStringLiteral(R"(\bDELETE_RECORD\b|\bDelete\s*\(|\bremove\s*\(\s*\)|"[^"]*(?i:\bDELETE\s+FROM\b))"));
    return pattern.match(body).hasMatch();
}

// A question or refusal that speaks of a delete.
bool tellsOfDelete(const QString& body)
{
    static const QRegularExpression told(QStringLiteral(R"re("[^"\n]*(?i:bris|\bdelet)[^"\n]*")re"));
    return told.match(body).hasMatch();
}

// The guards a delete will take, listed for its `GuardedDelete`: followed from its caller.
bool guardList(const QString& body)
{
    return guards(body) && !deletes(body);
}

struct Site {
    QString file;
    QString function;
    std::set<QString> columns;
    bool guarded = false;
    std::set<QString> guardedColumns; // the columns the guards it sets name
};

QString joined(const std::set<QString>& s)
{
    return QStringList(s.begin(), s.end()).join(QLatin1Char(','));
}

// Every function that deletes and looks up rows by a reference column, itself or through the
// functions it calls (two levels, by name: a name defined in several files only within
// the caller's file; a callee that deletes is a site of its own).
std::vector<Site> deleteChecks(const std::vector<Function>& functions, const References& refs)
{
    std::map<QString, std::vector<const Function*>> byName;
    for (const Function& f : functions)
        byName[f.name.section(QLatin1String("::"), -1)].push_back(&f);
    std::map<const Function*, std::set<QString>> own, guardCols;
    for (const Function& f : functions) {
        own[&f] = ownLookups(f.body, refs);
        if (guards(f.body))
            guardCols[&f] = own[&f];
    }
    // Calls of functions, not of a member on an object (whose name says little of which).
    static const QRegularExpression callee(QStringLiteral(R"((?<![\w.>])(\w+)\s*\()"));
    const auto callees = [&](const Function& f) {
        std::set<const Function*> out;
        for (auto it = callee.globalMatch(codeOnly(f.body)); it.hasNext();) {
            const auto found = byName.find(it.next().captured(1));
            if (found == byName.end())
                continue;
            // A name defined in more than one file is followed only into the caller's own file.
            const bool unique = std::all_of(found->second.begin(), found->second.end(),
                                            [&](const Function* g) { return g->file == found->second.front()->file; });
            for (const Function* g : found->second)
                if (g != &f && !deletes(g->body) && (unique || g->file == f.file))
                    out.insert(g);
        }
        return out;
    };
    std::map<const Function*, std::set<const Function*>> calls;
    for (const Function& f : functions)
        calls[&f] = callees(f);
    std::vector<Site> sites;
    for (const Function& f : functions) {
        if ((!deletes(f.body) && !tellsOfDelete(f.body)) || guardList(f.body))
            continue;
        Site s{f.file, f.name, own[&f], guards(f.body), {}};
        if (const auto g = guardCols.find(&f); g != guardCols.end())
            s.guardedColumns = g->second;
        for (const Function* g : calls[&f]) {
            const auto add = [&](const Function* h) {
                s.columns.insert(own[h].begin(), own[h].end());
                if (const auto g = guardCols.find(h); g != guardCols.end()) {
                    s.guarded = true;
                    s.guardedColumns.insert(g->second.begin(), g->second.end());
                }
            };
            add(g);
            for (const Function* h : calls[g])
                add(h);
        }
        if (!s.columns.empty())
            sites.push_back(std::move(s));
    }
    return sites;
}

std::vector<Site> sourceDeleteChecks(const QString& root, QString* why)
{
    QFile declarations(root + QStringLiteral("/data/TableDeclarations.h"));
    if (!declarations.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("no table declarations under ") + root;
        return {};
    }
    const References refs = referencesOf(QString::fromUtf8(declarations.readAll()));
    std::vector<Function> functions;
    testsupport::forEachSource(root, {std::begin(kFolders), std::end(kFolders)}, {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                               [&](const QString& path, const QString& src) {
                                   for (Function& f : functionsOf(QDir(root).relativeFilePath(path), src))
                                       functions.push_back(std::move(f));
                               });
    if (functions.empty())
        *why = QStringLiteral("no sources under ") + root;
    return deleteChecks(functions, refs);
}

QString markdownTable()
{
    QString table = QStringLiteral("| file | function | looks up | guarded, or why not |\n|---|---|---|---|\n");
    for (const Row& r : kDeleteChecks)
        table += QStringLiteral("| `%1` | `%2` | %3 | %4 |\n")
                     .arg(QString::fromUtf8(r.file), QString::fromUtf8(r.function), QString::fromUtf8(r.columns).replace(QLatin1Char(','), QStringLiteral(", ")),
                          QString::fromUtf8(r.why));
    return table;
}

} // namespace

TEST(DeleteCheckSites, EveryCheckBeforeADeleteIsGuardedOrNamedWithItsReason)
{
    QString why;
    const QString root = testsupport::sourceDir();
    const std::vector<Site> sites = sourceDeleteChecks(root, &why);
    if (!why.isEmpty())
        GTEST_FAIL() << why.toStdString();
    std::set<std::string> named;
    for (const Row& r : kDeleteChecks) {
        const std::string key = std::string(r.file) + " | " + r.function;
        named.insert(key);
        const auto it = std::find_if(sites.begin(), sites.end(), [&](const Site& s) {
            return s.file == QLatin1String(r.file) && s.function == QLatin1String(r.function);
        });
        if (it == sites.end()) {
            ADD_FAILURE() << "no longer in the sources: " << key;
            continue;
        }
        EXPECT_EQ(joined(it->columns).toStdString(), r.columns) << key;
        if (std::string(r.why) == kGuarded) {
            EXPECT_TRUE(it->guarded) << key << " is named guarded but its delete runs with no GuardedDelete";
            for (const QString& c : it->columns)
                EXPECT_TRUE(it->guardedColumns.count(c)) << key << " looks up " << c.toStdString() << " but guards it not";
        } else {
            EXPECT_GT(std::string(r.why).size(), 10u) << key << ": a site not guarded needs its reason";
        }
    }
    for (const Site& s : sites) {
        const std::string key = s.file.toStdString() + " | " + s.function.toStdString();
        EXPECT_TRUE(named.count(key)) << "a check before a delete neither guarded nor named with its reason: " << key
                                      << " (looks up " << joined(s.columns).toStdString() << (s.guarded ? ", guarded" : "") << ")";
    }
    // The architecture notes show this table as it is here.
    const QString text = testsupport::architectureNotes(root);
    EXPECT_TRUE(text.contains(markdownTable())) << "docs/architecture.md should hold the table of checks before a delete:\n"
                                                << markdownTable().toStdString();
}

// The reading itself: a check written in other spellings (a helper's statement in lower case, a
// fetch by a key over the column) is a site, and a guard over the column it looks up covers it.
TEST(DeleteCheckSites, AChecksSpellingsAreFoundAndItsGuardCovers)
{
    const References refs = referencesOf(QStringLiteral("F(ID, Long, 4) F(KATEGORIJAID, Long, 4) F(LABELID, Long, 4)\n"
                                                        "K(IDKey, \"ID\", true, true, 1) K(Labels, \"LABELID\", false, false, 0)\n"));
    const QString src = QStringLiteral(
        "namespace {\nlong itemsOf(long id) { return number(\"select count(*) from t where kategorijaid = ?\", id); }\n}\n"
        "void removeCategory(long id)\n{\n    if (itemsOf(id) > 0 && !askYes(tr(\"Obrisati?\")))\n        return;\n"
        "    Relate(Tbl::K).Delete(false);\n}\n"
        "class Form : public Base {\n    bool ok() override\n    {\n        ACAL().LABELID = r.ID;\n"
        "        if (events.TryFetch(ACAL.Labels) == 0)\n            return false;\n        return f.DeleteRecord() == 0;\n    }\n};\n"
        "void guardedRemove(long id)\n{\n    const vrt::GuardedDelete g(Access(Tbl::K), id, {{table, \"KATEGORIJAID\", 0, \"x\"}});\n"
        "    if (itemsOf(id) == 0)\n        Relate(Tbl::K).Delete(false);\n}\n");
    const std::vector<Function> functions = functionsOf(QStringLiteral("x.cpp"), src);
    std::map<QString, Site> sites;
    for (Site& s : deleteChecks(functions, refs))
        sites[s.function] = s;
    ASSERT_EQ(sites.size(), 3u);
    EXPECT_EQ(joined(sites[QStringLiteral("removeCategory")].columns), QStringLiteral("KATEGORIJAID"));
    EXPECT_FALSE(sites[QStringLiteral("removeCategory")].guarded);
    EXPECT_EQ(joined(sites[QStringLiteral("Form::ok")].columns), QStringLiteral("LABELID"));
    EXPECT_FALSE(sites[QStringLiteral("Form::ok")].guarded);
    EXPECT_TRUE(sites[QStringLiteral("guardedRemove")].guarded);
    EXPECT_EQ(joined(sites[QStringLiteral("guardedRemove")].guardedColumns), QStringLiteral("KATEGORIJAID"));
}
