// A table's delete rules (what refuses it, what it asks about) are declared with the relations
// and kept by the data layer's delete, which every route reaches: a button, a menu, a key, a
// picker, the automation classes. Read from the sources: no hand-written statement deletes
// rows of a table with rules (whatever its spelling), and the data layer's entries ask before
// their delete on every branch and look again under its lock.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "tests/support/SourceSites.h"
#include "tests/support/TestSupport.h"

namespace {

// The tables whose deletes have declared rules: label -> stored name.
std::map<QString, QString> ruledTables(const QString& declarations)
{
    std::map<QString, QString> stored;
    static const QRegularExpression table(QStringLiteral(R"re(\bT\((\w+), \w+, "(\w+)")re"));
    for (auto it = table.globalMatch(declarations); it.hasNext();) {
        const auto m = it.next();
        stored[m.captured(1)] = m.captured(2);
    }
    std::map<QString, QString> ruled;
    static const QRegularExpression rule(QStringLiteral(R"(\b(?:REFUSED|ASKED)\((\w+),)"));
    for (auto it = rule.globalMatch(declarations); it.hasNext();) {
        const QString label = it.next().captured(1);
        if (stored.count(label))
            ruled[label] = stored[label];
    }
    return ruled;
}

QString read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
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
    testsupport::forEachSource(root, testsupport::productFolders(), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                               [&](const QString& path, const QString& src) {
                                   const QString code = testsupport::withoutComments(src);
                                   qsizetype start = 0;
                                   for (qsizetype end = code.indexOf(QLatin1Char(';')); end >= 0;
                                        start = end + 1, end = code.indexOf(QLatin1Char(';'), start)) {
                                       const QString statement = code.mid(start, end - start);
                                       const auto d = deleteFrom.match(statement);
                                       if (!d.hasMatch())
                                           continue;
                                       // The table deleted from, not one a condition reads.
                                       const QString target = statement.mid(d.capturedEnd()).section(where, 0, 0);
                                       if (!names_.match(target).hasMatch())
                                           continue;
                                       const qsizetype lead = std::max<qsizetype>(statement.indexOf(QRegularExpression(QStringLiteral("\\S"))), 0);
                                       found << QStringLiteral("%1:%2: %3")
                                                    .arg(QDir(root).relativeFilePath(path))
                                                    .arg(code.left(start + lead).count(QLatin1Char('\n')) + 1)
                                                    .arg(statement.simplified());
                                   }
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

} // namespace

TEST(TableRuleSites, EveryDeleteOfARuledTableGoesThroughTheDataLayer)
{
    const QString root = testsupport::sourceDir();
    ASSERT_FALSE(ruledTables(read(root + QStringLiteral("/data/TableDeclarations.h"))).empty());
    EXPECT_EQ(bypasses(root).join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(entriesAround(root).join(QLatin1Char('\n')).toStdString(), "");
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
    const struct {
        const char* what;
        const char* text;
        bool found;
    } routes[] = {
        {"stored name", "void popupDelete(long id) { run(\"DELETE FROM IDKategorija WHERE ID = ?\", id); }", true},
        {"lower case, quoted", "void keyDelete(long id) { run(\"delete from \\\"udkategorija\\\" where id = ?\", id); }", true},
        {"by its slot", "void pickerDelete(long id)\n{\n    run(\"DELETE FROM \" + Access(Tbl::CON_Contacts).SqlName() +\n        \" WHERE ID = ?\", id);\n}", true},
        {"a table with no rules", "void dropMarks(long id) { run(\"DELETE FROM SQL_FILE WHERE ID = ?\", id); }", false},
        {"in a comment", "// DELETE FROM PasswordsKategorija is the data layer's\nvoid nothing() {}", false},
    };
    for (const auto& r : routes) {
        SCOPED_TRACE(r.what);
        SourceCopy copy;
        copy.put(QStringLiteral("services/Seeded.cpp"), QString::fromUtf8(r.text));
        EXPECT_EQ(bypasses(copy.root()).size(), r.found ? 1 : 0) << bypasses(copy.root()).join('\n').toStdString();
    }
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
