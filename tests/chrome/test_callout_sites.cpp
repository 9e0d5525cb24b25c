// Every call the library classes make into the program's code, found by reading their sources:
// a site is made through the call-out guard (runtime/CallOut.h: inside the parentheses of a
// CallOut's survives(...) or answerOr(...)), or it is listed below with the reason it needs
// none. The table of sites in docs/architecture.md is the one this test makes.
//
// What counts as a call-out:
// - `emit` of a signal;
// - a call of a virtual hook the program overrides: a member declared `virtual` whose name
//   starts with ON, BEFORE, AFTER or PROCESS, and the triggers' PRE and POST hooks;
// - a call of a stored handler: a member or global (m_, s_, g_) of a std::function type, or
//   of an alias of one, declared in these folders, called by its name;
// - a call on a sink: `->member(` on a pointer named for a sink, callback, listener or text
//   source (the interfaces the program implements and hands in).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

#include <map>
#include <set>

#include "tests/support/TestSupport.h"

namespace {

const QStringList Folders = {QStringLiteral("chrome"), QStringLiteral("extensions"), QStringLiteral("protocols"),
                             QStringLiteral("services"), QStringLiteral("runtime")};

// A site off the guard and why it needs none: every call of `call` in `file`.
struct Listed {
    const char* file;
    const char* call;
    const char* reason;
};

// Reasons, each said once.
constexpr const char* ModelProtocol =
    "a model's change signal to its views, sent as Qt's model protocol requires; nothing of the model is used after it";
constexpr const char* AnswersAValue =
    "asks the program for a value (a text, a key, a clock, a policy) or hands it one; the caller reads only the answer";
constexpr const char* Painting =
    "the program's painter draws into the painter it is given while Qt paints; a painter that deletes the menu "
    "it paints is not supported";
constexpr const char* TestStandIn = "a test's stand-in for Qt's own loop; the program sets none";
constexpr const char* CopyThenCheck =
    "walked over a copy, each callback checked still registered before its call (a trigger may end or delete "
    "itself or another); the file manager in use is the caller's and is not deleted from a hook";
constexpr const char* ComReference =
    "reference counting: each sink is held across its call from a copy of the list; nothing of the connection "
    "point is used after";
constexpr const char* ZipWalk =
    "asked over the list of sinks while an archive is walked; left to the rework of the walk and extraction";

const Listed Table[] = {
    {"chrome/AlertKeys.cpp", "m_set", AnswersAValue},
    {"chrome/CaptionButtons.cpp", "trace", "a test trace of the caption's painting; nothing is connected in the program"},
    {"chrome/MenuLookStyle.cpp", "ONDRAWITEM", Painting},
    {"chrome/Menus.cpp", "ONMEASUREITEM", Painting},
    {"chrome/Menus.cpp", "ONDRAWITEM", Painting},
    {"chrome/VorovevevClass.cpp", "sizeHintChanged", ModelProtocol},
    {"extensions/DragLink.cpp", "m_parentLinks", AnswersAValue},
    {"extensions/DragLink.cpp", "m_filter", AnswersAValue},
    {"extensions/EditInPlaceView.cpp", "m_translate", AnswersAValue},
    {"extensions/FilterBuilderView.cpp", "dataChanged", ModelProtocol},
    {"extensions/WinMark.cpp", "m_getKey", AnswersAValue},
    {"extensions/WinMark.cpp", "m_setKey", AnswersAValue},
    {"protocols/ZipKit.cpp", "sink->abortRequested", ZipWalk},
    {"protocols/ZipKit.cpp", "sink->confirmOverwrite", ZipWalk},
    {"services/ComEvents.cpp", "sink->AddRef", ComReference},
    {"services/ComEvents.cpp", "sink->Release", ComReference},
    {"services/ComEvents.cpp", "sink->Invoke", ComReference},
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
    {"runtime/Termination.cpp", "g_handler", "the process is ending on a signal: nothing runs after the handler"},
    {"runtime/WindowManager.cpp", "g_dialogRunner", TestStandIn},
};

struct Site {
    QString file;
    int line = 0;
    QString call; // the signal, hook, handler, or pointer->member
    bool guarded = false;
};

QString readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The text with comments blanked (lengths and line ends kept, so offsets still give lines).
QString code(QString text)
{
    static const QRegularExpression comment(QStringLiteral(R"(//[^\n]*|/\*[\s\S]*?\*/)"));
    QRegularExpressionMatchIterator it = comment.globalMatch(text);
    QList<std::pair<qsizetype, qsizetype>> spans;
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // A "//" inside a string (an address) is no comment: keep the line if a quote is open.
        const qsizetype lineStart = text.lastIndexOf(u'\n', m.capturedStart()) + 1;
        if (text.mid(lineStart, m.capturedStart() - lineStart).count(u'"') % 2 == 1)
            continue;
        spans.append({m.capturedStart(), m.capturedLength()});
    }
    for (const auto& [at, n] : spans)
        for (qsizetype i = at; i < at + n; ++i)
            if (text[i] != u'\n')
                text[i] = u' ';
    return text;
}

// The spans inside the parentheses of every guarded call.
QList<std::pair<qsizetype, qsizetype>> guardedSpans(const QString& text)
{
    static const QRegularExpression opening(QStringLiteral(R"(\.(survives|answerOr)\s*\()"));
    QList<std::pair<qsizetype, qsizetype>> spans;
    QRegularExpressionMatchIterator it = opening.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        int depth = 1;
        qsizetype i = m.capturedEnd();
        for (; i < text.size() && depth > 0; ++i)
            depth += text[i] == u'(' ? 1 : text[i] == u')' ? -1 : 0;
        spans.append({m.capturedEnd(), i});
    }
    return spans;
}

struct Sources {
    std::map<QString, QString> files; // relative path: code without comments
};

Sources readSources(QString* why)
{
    Sources s;
    const QString root = testsupport::sourceFile(QStringLiteral("chrome"), why);
    if (!why->isEmpty())
        return s;
    const QDir top = QFileInfo(root).dir();
    for (const QString& folder : Folders) {
        const QDir dir(top.filePath(folder));
        for (const QString& name : dir.entryList({QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDir::Name))
            s.files[folder + QLatin1Char('/') + name] = code(readAll(dir.filePath(name)));
    }
    return s;
}

QString alternation(const std::set<QString>& names)
{
    QStringList list(names.begin(), names.end());
    return list.join(QLatin1Char('|'));
}

std::vector<Site> findSites(const Sources& sources)
{
    // The hooks and stored handlers, from their declarations.
    std::set<QString> hooks, aliases{QStringLiteral("std::function<")}, stored;
    static const QRegularExpression hookDecl(QStringLiteral(
        R"(\bvirtual\s[^;{()]*?\b((?:ON|BEFORE|AFTER|PROCESS)[A-Z0-9_]+|(?:PRE|POST)(?:INSERT|UPDATE|DELETE))\s*\()"));
    static const QRegularExpression aliasDecl(QStringLiteral(R"(\busing\s+(\w+)\s*=\s*std::function<)"));
    for (const auto& [file, text] : sources.files) {
        for (auto it = hookDecl.globalMatch(text); it.hasNext();)
            hooks.insert(it.next().captured(1));
        for (auto it = aliasDecl.globalMatch(text); it.hasNext();)
            aliases.insert(QRegularExpression::escape(it.next().captured(1)) + QStringLiteral(R"(\b)"));
    }
    const QRegularExpression storedDecl(
        QStringLiteral(R"(^\s*(?:static\s+|mutable\s+|inline\s+)*(?:const\s+)?(?:\w+::)*(?:%1)[^;\n]*?\b([msg]_\w+)\s*(?:=[^;]*|\{[^;]*\})?;)")
            .arg(QStringList(aliases.begin(), aliases.end()).join(QLatin1Char('|'))),
        QRegularExpression::MultilineOption);
    for (const auto& [file, text] : sources.files)
        for (auto it = storedDecl.globalMatch(text); it.hasNext();)
            stored.insert(it.next().captured(1));

    const QRegularExpression emitCall(QStringLiteral(R"(\bemit\s+(?:[\w]+(?:->|\.))*(\w+)\s*\()"));
    const QRegularExpression hookCall(QStringLiteral(R"((?<![\w:~])(%1)\s*\()").arg(alternation(hooks)));
    const QRegularExpression storedCall(QStringLiteral(R"((?<![\w:~.>])(%1)\s*\((?!\s*std::move))").arg(alternation(stored)));
    const QRegularExpression sinkCall(QStringLiteral(R"(\b(\w*(?:[sS]ink|[cC]allback|[lL]istener|[tT]exts)\w*)\s*->\s*(\w+)\s*\()"));
    // Not calls: a definition or declaration of the hook, a member's initialiser.
    const QRegularExpression definition(
        QStringLiteral(R"(^\s*(?:virtual\s+|static\s+|inline\s+)*(?:const\s+)?(?!(?:return|else|case|throw|delete|new)\b)[A-Za-z_][\w:<>]*[\s*&]+(?:\w+::)*$)"));

    std::vector<Site> sites;
    for (const auto& [file, text] : sources.files) {
        if (!file.endsWith(QLatin1String(".cpp")))
            continue;
        const auto spans = guardedSpans(text);
        const auto add = [&](qsizetype at, const QString& call) {
            Site s{file, int(text.left(at).count(u'\n')) + 1, call};
            for (const auto& [from, to] : spans)
                s.guarded = s.guarded || (at >= from && at < to);
            sites.push_back(s);
        };
        const auto lineBefore = [&](qsizetype at) {
            const qsizetype start = text.lastIndexOf(u'\n', at - 1) + 1;
            return text.mid(start, at - start);
        };
        for (auto it = emitCall.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            add(m.capturedStart(), m.captured(1));
        }
        for (auto it = hookCall.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            const qsizetype lineEnd = text.indexOf(u'\n', m.capturedEnd());
            const QString rest = text.mid(m.capturedEnd(), lineEnd - m.capturedEnd());
            if (definition.match(lineBefore(m.capturedStart())).hasMatch() || rest.contains(QLatin1String("override")))
                continue;
            add(m.capturedStart(1), m.captured(1));
        }
        for (auto it = storedCall.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            const QString before = lineBefore(m.capturedStart()).trimmed();
            // A constructor's initialiser list sets the member; it does not call it.
            if (before.startsWith(u':') || before.startsWith(u',') || before.endsWith(u':') || before.endsWith(u','))
                continue;
            add(m.capturedStart(1), m.captured(1));
        }
        for (auto it = sinkCall.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            add(m.capturedStart(), m.captured(1) + QStringLiteral("->") + m.captured(2));
        }
    }
    std::sort(sites.begin(), sites.end(), [](const Site& a, const Site& b) {
        return std::tie(a.file, a.line, a.call) < std::tie(b.file, b.line, b.call);
    });
    return sites;
}

const Listed* listed(const Site& site)
{
    for (const Listed& l : Table)
        if (site.file == QLatin1String(l.file) && site.call == QLatin1String(l.call))
            return &l;
    return nullptr;
}

// The doc's table: one row per file and call, in the order of the sources.
QStringList docRows(const std::vector<Site>& sites)
{
    QStringList rows;
    std::set<std::pair<QString, QString>> seen;
    for (const Site& s : sites) {
        if (!seen.insert({s.file, s.call}).second)
            continue;
        const Listed* l = listed(s);
        const QString how = s.guarded ? QStringLiteral("the guard") : QString::fromUtf8(l ? l->reason : "(not listed)");
        rows << QStringLiteral("| `%1` | `%2` | %3 |").arg(s.file, s.call, how);
    }
    return rows;
}

const QString DocStart = QStringLiteral("<!-- call-out sites: CallOutSites.EveryCallOutIsGuardedOrListed -->");
const QString DocEnd = QStringLiteral("<!-- end of call-out sites -->");

} // namespace

// The patterns on a small source: each kind of call-out is found, a definition or declaration
// is not, and only what lies inside the guard's call counts as guarded.
TEST(CallOutSites, ThePatternsFindEachKindAndTheGuard)
{
    Sources fake;
    fake.files[QStringLiteral("chrome/Fake.h")] = code(QStringLiteral(
        "class X : public QObject {\n"
        "    virtual void ONFOO(int);\n"
        "    virtual bool PREINSERT(int& code);\n"
        "    std::function<void(int)> m_handler;\n"
        "    Measure m_measure;\n"
        "};\n"
        "using Measure = std::function<int(const QString&)>;\n"));
    fake.files[QStringLiteral("chrome/Fake.cpp")] = code(QStringLiteral(
        "void X::ONFOO(int) {}\n"
        "X::X(std::function<void(int)> h) : m_handler(std::move(h)) {}\n"
        "void X::run() {\n"
        "    ONFOO(1);\n"
        "    emit changed();\n"
        "    m_handler(2);\n"
        "    const int w = m_measure(text);\n"
        "    m_sink->archiveProgress(3, abort);\n"
        "    // ONFOO(4); emit changed(); in a comment\n"
        "    if (!CallOut(this).survives([&] {\n"
        "            emit changed();\n"
        "            PREINSERT(code);\n"
        "        }))\n"
        "        return;\n"
        "}\n"));
    QStringList found;
    for (const Site& s : findSites(fake))
        found << QStringLiteral("%1 %2%3").arg(s.line).arg(s.call, s.guarded ? QStringLiteral(" guarded") : QString());
    EXPECT_EQ(found.join(QStringLiteral(", ")).toStdString(),
              "4 ONFOO, 5 changed, 6 m_handler, 7 m_measure, 8 m_sink->archiveProgress, 11 changed guarded, "
              "12 PREINSERT guarded");
}

TEST(CallOutSites, EveryCallOutIsGuardedOrListed)
{
    QString why;
    const Sources sources = readSources(&why);
    if (!why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const std::vector<Site> sites = findSites(sources);
    // The patterns still find what they are for: a guarded site and a site of each kind.
    ASSERT_GT(sites.size(), 40u);
    std::set<QString> kinds;
    for (const Site& s : sites) {
        if (s.guarded)
            kinds.insert(QStringLiteral("guarded"));
        kinds.insert(s.call.contains(QLatin1String("->")) ? QStringLiteral("sink") : s.call.left(2));
    }
    for (const char* kind : {"guarded", "sink", "ON", "m_", "g_"})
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
    for (const Listed& l : Table)
        EXPECT_TRUE(used.count({QString::fromUtf8(l.file), QString::fromUtf8(l.call)}))
            << l.file << ": " << l.call << " is listed but no such call is left off the guard";

    // The architecture notes list exactly these sites.
    const QString docPath = testsupport::sourceDir() + QStringLiteral("/docs/architecture.md");
    QString doc = readAll(docPath);
    const qsizetype start = doc.indexOf(DocStart), end = doc.indexOf(DocEnd);
    ASSERT_TRUE(start >= 0 && end > start) << "docs/architecture.md has no call-out site table";
    const QString table = QStringLiteral("\n| File | Call-out | Made through |\n|---|---|---|\n") + docRows(sites).join(u'\n') + u'\n';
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
