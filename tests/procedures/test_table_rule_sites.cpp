// A table's delete rules (what refuses it, what it asks about) are declared with the relations
// and kept by the data layer's delete, which every route reaches: a button, a menu, a key, a
// picker, the automation classes. Read from the sources: no hand-written statement deletes
// rows of a table with rules (whatever its spelling), and the data layer's entries ask before
// their delete on every branch and look again under its lock. Saves alike: no hand-written
// statement writes a column a save rule keeps (a name, a parent), and the data layer's saves
// check the rules on every branch before they write.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "tests/support/SourceSites.h"
#include "tests/support/TestSupport.h"

namespace {

// Every declared table: label -> stored name.
std::map<QString, QString> storedNames(const QString& declarations)
{
    std::map<QString, QString> stored;
    static const QRegularExpression table(QStringLiteral(R"re(\bT\((\w+), \w+, "(\w+)")re"));
    for (auto it = table.globalMatch(declarations); it.hasNext();) {
        const auto m = it.next();
        stored[m.captured(1)] = m.captured(2);
    }
    return stored;
}

// The tables whose deletes have declared rules: label -> stored name.
std::map<QString, QString> ruledTables(const QString& declarations)
{
    const auto stored = storedNames(declarations);
    std::map<QString, QString> ruled;
    static const QRegularExpression rule(QStringLiteral(R"(\b(?:REFUSED|ASKED)\((\w+),)"));
    for (auto it = rule.globalMatch(declarations); it.hasNext();) {
        const QString label = it.next().captured(1);
        if (stored.count(label))
            ruled[label] = stored.at(label);
    }
    return ruled;
}

QString read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Each statement (to its semicolon) of the product's sources, comments blanked: its file, the
// line it starts on and its text.
void forEachStatement(const QString& root, const std::function<void(const QString&, int, const QString&)>& visit)
{
    testsupport::forEachSource(root, testsupport::productFolders(), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                               [&](const QString& path, const QString& src) {
                                   const QString code = testsupport::withoutComments(src);
                                   const QString file = QDir(root).relativeFilePath(path);
                                   qsizetype start = 0;
                                   for (qsizetype end = code.indexOf(QLatin1Char(';')); end >= 0;
                                        start = end + 1, end = code.indexOf(QLatin1Char(';'), start)) {
                                       const QString statement = code.mid(start, end - start);
                                       const qsizetype lead = std::max<qsizetype>(statement.indexOf(QRegularExpression(QStringLiteral("\\S"))), 0);
                                       visit(file, int(code.left(start + lead).count(QLatin1Char('\n')) + 1), statement);
                                   }
                               });
}

// Each statement that deletes rows of a ruled table by hand: "file:line: statement".
QStringList bypasses(const QString& root)
{
    const auto ruled = ruledTables(read(root + QStringLiteral("/data/TableDeclarations.h")));
    QStringList names;
    for (const auto& [label, stored] : ruled)
        names << QRegularExpression::escape(stored) << QStringLiteral("Tbl::") + label;
    // The table named in the statement: its stored name in the text, or its slot.
    const QRegularExpression names_(QStringLiteral(R"((?<![\w:])(%1)\b)").arg(names.join(QLatin1Char('|'))),
                                    QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression deleteFrom(QStringLiteral(R"(\bDELETE\s+FROM\b)"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression where(QStringLiteral(R"(\bWHERE\b)"), QRegularExpression::CaseInsensitiveOption);
    QStringList found;
    forEachStatement(root, [&](const QString& file, int line, const QString& statement) {
        const auto d = deleteFrom.match(statement);
        if (!d.hasMatch())
            return;
        // The table deleted from, not one a condition reads.
        const QString target = statement.mid(d.capturedEnd()).section(where, 0, 0);
        if (names_.match(target).hasMatch())
            found << QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(statement.simplified());
    });
    return found;
}

// The body of `function` in `src` (comments blanked), from its opening brace.
QString bodyOf(const QString& src, const QString& function)
{
    const QString code = testsupport::withoutComments(src);
    const QRegularExpression head(QStringLiteral(R"(\b%1\s*\([^;{]*\)\s*(?:const\s*)?\{)").arg(QRegularExpression::escape(function)));
    const auto m = head.match(code);
    if (!m.hasMatch())
        return {};
    int depth = 0;
    for (qsizetype i = m.capturedEnd() - 1; i < code.size(); ++i) {
        if (code[i] == QLatin1Char('{'))
            ++depth;
        else if (code[i] == QLatin1Char('}') && --depth == 0)
            return code.mid(m.capturedEnd() - 1, i - m.capturedEnd() + 2);
    }
    return {};
}

// Where `call` is made in `body` on every way through it: at the body's own level, alone or as
// the whole head of an `if` (not after a branch's condition, `&&`, `||` or `?`). -1 for none.
qsizetype unconditionally(const QString& body, const QString& call)
{
    static const QRegularExpression head(
        QStringLiteral(R"(^(?:if\s*\(\s*)?(?:const\s+)?(?:[\w:<>]+\s+)?(?:\w+\s*=\s*)?(?:\w+(?:\.|->))?$)"));
    int depth = 0;
    qsizetype statement = 0;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body[i];
        if (c == QLatin1Char('{') || c == QLatin1Char('}') || c == QLatin1Char(';')) {
            depth += c == QLatin1Char('{') ? 1 : c == QLatin1Char('}') ? -1 : 0;
            statement = i + 1;
        } else if (depth == 1 && body.mid(i, call.size()) == call && (i == 0 || !body[i - 1].isLetterOrNumber()) &&
                   head.match(body.mid(statement, i - statement).simplified()).hasMatch()) {
            return i;
        }
    }
    return -1;
}

struct Entry {
    const char* file;
    const char* function;
    const char* ask;    // the question, made before the delete on every branch
    const char* check;  // the look under the delete's lock
    const char* remove; // what deletes
};

const Entry kEntries[] = {
    {"runtime/FileWrite.cpp", "FileManager::deleteRecord", "confirmTakenAlong(", "checkDeleteGuards(", "\"DELETE FROM \""},
    {"runtime/RelationManager.cpp", "RelationManager::remove", "confirmTakenAlong(", nullptr, "deleteWithChildren("},
    {"runtime/RelationManager.cpp", "RelationManager::deleteWithChildren", nullptr, "checkDeleteGuards(", "deleteTree("},
};

// The entries that do not keep the rules: "file function: why".
QStringList entriesAround(const QString& root)
{
    QStringList out;
    for (const Entry& e : kEntries) {
        const QString where = QStringLiteral("%1 %2").arg(QString::fromUtf8(e.file), QString::fromUtf8(e.function));
        const QString body = bodyOf(read(root + QLatin1Char('/') + QString::fromUtf8(e.file)), QString::fromUtf8(e.function));
        const qsizetype removes = body.indexOf(QString::fromUtf8(e.remove));
        if (removes < 0) {
            out << where + QStringLiteral(": not found");
            continue;
        }
        if (e.ask) {
            const qsizetype asks = unconditionally(body, QString::fromUtf8(e.ask));
            if (asks < 0 || asks > removes)
                out << where + QStringLiteral(": deletes on a branch that asks nothing");
        }
        if (e.check) {
            const qsizetype checks = body.indexOf(QString::fromUtf8(e.check));
            if (checks < 0 || checks > removes)
                out << where + QStringLiteral(": deletes without looking again under its lock");
        }
    }
    return out;
}

// The columns a save rule keeps: stored table name -> (slot label, columns).
struct SavedTable {
    QString label;
    QStringList columns;
};
std::map<QString, SavedTable> savedTables(const QString& declarations)
{
    const auto stored = storedNames(declarations);
    std::map<QString, SavedTable> saved;
    static const QRegularExpression rule(QStringLiteral(R"(\b(?:NAMED|UNDER)\((\w+), (\w+),)"));
    for (auto it = rule.globalMatch(declarations); it.hasNext();) {
        const auto m = it.next();
        if (!stored.count(m.captured(1)))
            continue;
        SavedTable& t = saved[stored.at(m.captured(1))];
        t.label = m.captured(1);
        if (!t.columns.contains(m.captured(2)))
            t.columns << m.captured(2);
    }
    return saved;
}

// Hand-written statements that write a kept column past the data layer's check (an
// `INSERT INTO` naming it or with no column list, an `UPDATE … SET` of it): "file:line: statement".
QStringList saveBypasses(const QString& root)
{
    const auto saved = savedTables(read(root + QStringLiteral("/data/TableDeclarations.h")));
    static const QRegularExpression insertInto(QStringLiteral(R"(\bINSERT\s+(?:OR\s+\w+\s+)?INTO\b)"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression update(QStringLiteral(R"(\bUPDATE\b)"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression set(QStringLiteral(R"(\bSET\b)"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression where(QStringLiteral(R"(\bWHERE\b)"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression values(QStringLiteral(R"(\b(?:VALUES|SELECT)\b)"), QRegularExpression::CaseInsensitiveOption);
    // A table the statement cannot name (a variable, a function) may be a kept one: found when it
    // writes a kept column by name or columns it does not name either.
    static const QRegularExpression computed(QStringLiteral(R"(^\s*"\s*\+(?![^"]*\bTbl::))"));
    static const QRegularExpression literalList(QStringLiteral(R"(\(\s*(?:\\")?\w)"));
    static const QRegularExpression computedColumn(QStringLiteral(R"((?:^|,)\s*"\s*\+)"));
    // The string literals of text that starts inside one, joined where code stood between them.
    const auto literals = [](const QString& text) {
        static const QRegularExpression literal(QStringLiteral(R"re("((?:[^"\\]|\\.)*)")re"));
        QStringList pieces;
        for (auto it = literal.globalMatch(text); it.hasNext();)
            pieces << it.next().captured(1);
        return pieces.join(QStringLiteral(" + "));
    };
    QStringList allKept;
    for (const auto& [stored, t] : saved)
        allKept << t.columns;
    // The table a statement writes, from the text after its keyword: its kept columns, if any.
    const auto keptColumns = [&saved](const QString& target, qsizetype* after) -> const QStringList* {
        for (const auto& [stored, t] : saved) {
            const QRegularExpression name(QStringLiteral(R"((?<![\w:])(%1|Tbl::%2)\b)").arg(QRegularExpression::escape(stored), t.label),
                                          QRegularExpression::CaseInsensitiveOption);
            const auto m = name.match(target);
            if (m.hasMatch()) {
                *after = m.capturedEnd();
                return &t.columns;
            }
        }
        return nullptr;
    };
    const auto names = [](const QString& text, const QStringList& columns) {
        return std::any_of(columns.begin(), columns.end(), [&text](const QString& c) {
            return text.contains(QRegularExpression(QStringLiteral(R"(\b%1\b)").arg(c), QRegularExpression::CaseInsensitiveOption));
        });
    };
    QStringList found;
    forEachStatement(root, [&](const QString& file, int line, const QString& statement) {
        if (file == QStringLiteral("runtime/FileWrite.cpp"))
            return; // the data layer: its saves are read below
        bool writes = false;
        qsizetype after = 0;
        if (const auto i = insertInto.match(statement); i.hasMatch()) {
            const QString rest = statement.mid(i.capturedEnd()).section(values, 0, 0);
            if (const QStringList* kept = keptColumns(rest, &after)) {
                const QString list = rest.mid(after);
                writes = names(list, *kept) || !list.contains(QLatin1Char('('));
            } else if (computed.match(rest).hasMatch()) {
                writes = names(rest, allKept) || !literalList.match(literals(QLatin1Char('"') + rest + QLatin1Char('"'))).hasMatch();
            }
        }
        for (auto it = update.globalMatch(statement); !writes && it.hasNext();) {
            const QString rest = statement.mid(it.next().capturedEnd());
            const auto s = set.match(rest);
            if (!s.hasMatch())
                continue;
            const QString target = rest.left(s.capturedStart());
            const QString columns = rest.mid(s.capturedEnd()).section(where, 0, 0);
            if (const QStringList* kept = keptColumns(target, &after))
                writes = names(columns, *kept);
            else if (computed.match(target).hasMatch())
                writes = names(columns, allKept) || computedColumn.match(columns).hasMatch();
        }
        if (writes)
            found << QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(statement.simplified());
    });
    return found;
}

// Hand-written writes the reading finds that cannot break a save rule: file, what the statement
// holds, and why.
const struct {
    const char* file;
    const char* holds;
    const char* reason;
} kSavesThatKeep[] = {
    {"procedures/common/TreeMover.cpp", "quoted(m_table.parentCol)",
     "moves a node of a contact-group, mail-folder or finance-category tree: each parent it writes is 0 or "
     "a row of the listing it read in the same write-locked transaction, and it writes no name"},
    {"procedures/common/OpenFiles.cpp", "\"INSERT INTO \" + vrt::quoteName(newName)",
     "rebuilds the EMAIL table into EMAIL_NEW from its stored rows; EMAIL keeps no save rule"},
};

// The statements found that are not listed above, and the listed ones no longer found.
QStringList unlistedSaves(const QString& root)
{
    const auto is = [](const QString& found, const auto& k) {
        return found.startsWith(QString::fromUtf8(k.file) + QLatin1Char(':')) && found.contains(QString::fromUtf8(k.holds));
    };
    QStringList out;
    const QStringList found = saveBypasses(root);
    for (const QString& f : found)
        if (std::none_of(std::begin(kSavesThatKeep), std::end(kSavesThatKeep), [&](const auto& k) { return is(f, k); }))
            out << f;
    for (const auto& k : kSavesThatKeep)
        if (std::none_of(found.begin(), found.end(), [&](const QString& f) { return is(f, k); }))
            out << QStringLiteral("listed, not found: %1 %2").arg(QString::fromUtf8(k.file), QString::fromUtf8(k.holds));
    return out;
}

// The data layer's saves: each checks its table's save rules on every branch before it writes.
struct SaveEntry {
    const char* function;
    const char* write;
};
const SaveEntry kSaveEntries[] = {
    {"FileManager::updateRow", "\"UPDATE \""},
    {"FileManager::insertChecked", "addRow("},
};

// Functions of the data layer that write a row and are no save, and why.
const std::pair<const char*, const char*> kNotSaves[] = {
    {"FileManager::addRow", "the insert itself, private to the data layer: every caller in it is read here"},
    {"FileManager::PrimeRecord", "reserves a numbered row for a form, no save; the form's save is updateRow"},
};

// The data layer's functions that write without keeping the save rules: "function: why".
QStringList savesAround(const QString& root)
{
    const QString file = QStringLiteral("/runtime/FileWrite.cpp");
    const QString src = read(root + file);
    const QString code = testsupport::withoutComments(src);
    QStringList out;
    static const QRegularExpression write(QStringLiteral(R"("INSERT INTO |"UPDATE |\baddRow\()"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression definition(QStringLiteral(R"(^(?:[\w:<>,*&~]+\s+)*[*&]?((?:\w+::)+\w+)\s*\([^;]*$)"),
                                               QRegularExpression::MultilineOption);
    for (auto it = definition.globalMatch(code); it.hasNext();) {
        const QString function = it.next().captured(1);
        const QString body = bodyOf(src, function);
        const auto w = write.match(body);
        if (!w.hasMatch())
            continue;
        if (std::any_of(std::begin(kNotSaves), std::end(kNotSaves), [&](const auto& n) { return function == QString::fromUtf8(n.first); }))
            continue;
        const auto entry = std::find_if(std::begin(kSaveEntries), std::end(kSaveEntries),
                                        [&](const SaveEntry& e) { return function == QString::fromUtf8(e.function); });
        if (entry == std::end(kSaveEntries)) {
            out << function + QStringLiteral(": writes a row and is neither a save that keeps the rules nor listed");
            continue;
        }
        const qsizetype writes = body.indexOf(QString::fromUtf8(entry->write));
        const qsizetype checks = unconditionally(body, QStringLiteral("checkSaveRules("));
        if (writes < 0 || checks < 0 || checks > writes)
            out << function + QStringLiteral(": writes on a branch that does not check the save rules");
    }
    for (const SaveEntry& e : kSaveEntries)
        if (bodyOf(src, QString::fromUtf8(e.function)).isEmpty())
            out << QString::fromUtf8(e.function) + QStringLiteral(": not found");
    return out;
}

// A copy of the files the reading needs, under a folder of its own.
class SourceCopy {
public:
    SourceCopy()
    {
        for (const char* f : {"data/TableDeclarations.h", "runtime/FileWrite.cpp", "runtime/RelationManager.cpp"})
            put(QString::fromUtf8(f), read(testsupport::sourceDir() + QLatin1Char('/') + QString::fromUtf8(f)));
    }
    void put(const QString& file, const QString& text)
    {
        QDir().mkpath(QFileInfo(m_dir.file(file)).path());
        m_dir.write(file, text.toUtf8());
    }
    void edit(const QString& file, const QString& from, const QString& to)
    {
        QString text = read(root() + QLatin1Char('/') + file);
        ASSERT_TRUE(text.contains(from)) << file.toStdString() << ": " << from.toStdString();
        put(file, text.replace(from, to));
    }
    QString root() const { return m_dir.path(); }

private:
    testsupport::TempFolder m_dir;
};

struct SeededRoute {
    const char* what;
    const char* text;
    bool found;
};

// Each route seeded alone into a copy of the sources: found by `reading` once, or not at all.
void expectSeeded(const std::vector<SeededRoute>& routes, const std::function<QStringList(const QString&)>& reading)
{
    for (const auto& r : routes) {
        SCOPED_TRACE(r.what);
        SourceCopy copy;
        copy.put(QStringLiteral("services/Seeded.cpp"), QString::fromUtf8(r.text));
        const QStringList found = reading(copy.root());
        EXPECT_EQ(found.size(), r.found ? 1 : 0) << found.join('\n').toStdString();
    }
}

} // namespace

TEST(TableRuleSites, EveryDeleteOfARuledTableGoesThroughTheDataLayer)
{
    const QString root = testsupport::sourceDir();
    ASSERT_FALSE(ruledTables(read(root + QStringLiteral("/data/TableDeclarations.h"))).empty());
    EXPECT_EQ(bypasses(root).join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(entriesAround(root).join(QLatin1Char('\n')).toStdString(), "");
}

TEST(TableRuleSites, EverySaveOfAKeptColumnGoesThroughTheDataLayer)
{
    const QString root = testsupport::sourceDir();
    ASSERT_FALSE(savedTables(read(root + QStringLiteral("/data/TableDeclarations.h"))).empty());
    EXPECT_EQ(unlistedSaves(root).join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(savesAround(root).join(QLatin1Char('\n')).toStdString(), "");
}

// The reading itself, on a copy of the sources with a route and a branch seeded into it.
TEST(TableRuleSites, ASeededRouteOrBranchAroundTheRulesIsFound)
{
    {
        SourceCopy copy;
        EXPECT_TRUE(bypasses(copy.root()).isEmpty());
        EXPECT_TRUE(entriesAround(copy.root()).isEmpty());
    }
    // Routes: a statement by the stored name in either case, or by the table's slot.
    const std::vector<SeededRoute> routes = {
        {"stored name", "void popupDelete(long id) { run(\"DELETE FROM IDKategorija WHERE ID = ?\", id); }", true},
        {"lower case, quoted", "void keyDelete(long id) { run(\"delete from \\\"udkategorija\\\" where id = ?\", id); }", true},
        {"by its slot", "void pickerDelete(long id)\n{\n    run(\"DELETE FROM \" + Access(Tbl::CON_Contacts).SqlName() +\n        \" WHERE ID = ?\", id);\n}", true},
        {"a table with no rules", "void dropMarks(long id) { run(\"DELETE FROM SQL_FILE WHERE ID = ?\", id); }", false},
        {"in a comment", "// DELETE FROM PasswordsKategorija is the data layer's\nvoid nothing() {}", false},
    };
    expectSeeded(routes, bypasses);
    // Branches: the question only on one branch, braced or not; the look under the lock gone.
    using Edit = std::pair<const char*, const char*>;
    const struct {
        const char* what;
        const char* file;
        std::vector<Edit> edits;
    } branches[] = {
        {"asked on one branch", "runtime/RelationManager.cpp",
         {{"    if (const int rc = f.confirmTakenAlong(", "    if (ask)\n        if (const int rc = f.confirmTakenAlong("}}},
        {"asked inside a block", "runtime/FileWrite.cpp",
         {{"    if (const int rc = confirmTakenAlong(primaryValue()))", "    if (tell) {\n    if (const int rc = confirmTakenAlong(primaryValue()))"},
          {"Msg_RestrictDelete : box);\n    if (!notifyBefore", "Msg_RestrictDelete : box);\n    }\n    if (!notifyBefore"}}},
        {"not looked at again", "runtime/RelationManager.cpp", {{"(rc = f.checkDeleteGuards(*c, id))", "(rc = NoError)"}}},
    };
    for (const auto& b : branches) {
        SCOPED_TRACE(b.what);
        SourceCopy copy;
        for (const auto& [from, to] : b.edits)
            copy.edit(QString::fromUtf8(b.file), QString::fromUtf8(from), QString::fromUtf8(to));
        EXPECT_EQ(entriesAround(copy.root()).size(), 1) << entriesAround(copy.root()).join('\n').toStdString();
    }
}

// The save reading, on a copy of the sources with a route and a branch seeded into it.
TEST(TableRuleSites, ASeededSaveAroundTheRulesIsFound)
{
    {
        SourceCopy copy;
        EXPECT_TRUE(saveBypasses(copy.root()).isEmpty());
        EXPECT_TRUE(savesAround(copy.root()).isEmpty());
    }
    // Routes: a kept column written by the stored name in either case, quoted, or by the slot.
    const std::vector<SeededRoute> routes = {
        {"a parent moved by hand", "void dropFolder(long id, long to) { run(\"UPDATE Inbox SET TATAID = ? WHERE ID = ?\", to, id); }", true},
        {"lower case, quoted", "void addGroup() { run(\"insert into \\\"con_group\\\" (\\\"naziv\\\", \\\"tataid\\\") values ('', 7)\"); }", true},
        {"by its slot",
         "void rename(long id)\n{\n    run(\"UPDATE \" + Access(Tbl::PrihodiRashodiKategorija).SqlName() +\n        \" SET NAZIV = ? WHERE ID = ?\", id);\n}",
         true},
        {"every column", "void copyCategory() { run(\"INSERT INTO IDKategorija VALUES (?, ?, ?)\"); }", true},
        {"a table and column it cannot name",
         "bool move(Statement& s)\n{\n    if (!s.prepare(\"UPDATE \" + sqlTable() + \" SET \" + quoted(parentCol) + \" = ? WHERE ID = ?\"))\n        return false;\n}",
         true},
        {"a table it cannot name, a kept column", "void move(const std::string& t) { run(\"UPDATE \" + t + \" SET \\\"TATAID\\\" = 0\"); }", true},
        {"a table it cannot name, other columns", "void size(const std::string& t) { run(\"UPDATE \" + t + \" SET \\\"SIZE\\\" = ?\"); }", false},
        {"a table and columns it cannot name", "void copy(const std::string& t) { run(\"INSERT INTO \" + t + \" (\" + columns() + \") VALUES (?)\"); }", true},
        {"a table it cannot name, columns named", "void add(const std::string& t) { run(\"INSERT INTO \" + t + \" (SUBJECT, BODY) VALUES (?, ?)\"); }", false},
        {"a kept column only read", "void mark(long id) { run(\"UPDATE Inbox SET BROJ = 0 WHERE TATAID = ?\", id); }", false},
        {"a table with no save rules", "void move(long id) { run(\"UPDATE EMAIL SET INBOXID = ? WHERE ID = ?\", id); }", false},
        {"in a comment", "// UPDATE CON_Group SET NAZIV = '' is the data layer's\nvoid nothing() {}", false},
    };
    expectSeeded(routes, saveBypasses);
    // Branches: the check on one branch of a save, a branch that writes before it, another writer.
    const struct {
        const char* what;
        const char* from;
        const char* to;
    } branches[] = {
        {"checked on one branch", "    if (const int rc = checkSaveRules(*c))\n        return rc;\n    std::string sql = \"UPDATE",
         "    if (!m_reserved)\n        if (const int rc = checkSaveRules(*c))\n            return rc;\n    std::string sql = \"UPDATE"},
        {"a rule-less branch written first", "int FileManager::insertChecked()\n{\n",
         "int FileManager::insertChecked()\n{\n    if (FILE->saveRules.empty())\n        return addRow(false);\n"},
        {"another writer", "int FileManager::Insert()\n", "int FileManager::quickInsert()\n{\n    return addRow(false);\n}\n\nint FileManager::Insert()\n"},
    };
    for (const auto& b : branches) {
        SCOPED_TRACE(b.what);
        SourceCopy copy;
        copy.edit(QStringLiteral("runtime/FileWrite.cpp"), QString::fromUtf8(b.from), QString::fromUtf8(b.to));
        EXPECT_EQ(savesAround(copy.root()).size(), 1) << savesAround(copy.root()).join('\n').toStdString();
    }
}
