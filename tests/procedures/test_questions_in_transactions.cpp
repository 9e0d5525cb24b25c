// No box waits on the user while a transaction of this program holds the database: every
// transaction object in the sources is followed to the end of its scope (or to its reset), and
// a call in between that shows a box (a message, a question, the failed-step or deleted-row
// sentence, the table's box) fails unless the table below names it with its reason.
#include <QRegularExpression>
#include <QString>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/SourceSites.h"
#include "tests/support/TestSupport.h"

namespace {

struct Site {
    QString file;
    int line;
    QString call;
};

// Boxes shown while a transaction is open, and why each stands.
struct Known {
    const char* file;
    const char* call;
    const char* reason;
};
const std::vector<Known> kKnown = {
    {"procedures/common/ReservedRows.cpp", "Relate(t).Delete(",
     "at the start, before any window: a new row a process that died left, whose removal the table's box tells if refused"},
    {"extensions/WinMark.cpp", "deleteRecord(",
     "the marked rows' delete through a list's source: asks nothing inside the transaction (a row that would take others "
     "along is refused there, unasked); only a refusal or a failure is told, by the table's box, and every row is kept"},
};

// What shows a box, or a window that waits on the user: a message, a question, the failed-step
// or deleted-row sentence, the table's box (the data layer's calls that tell their own
// failure), a message box, an input or file dialog, the status bar's message.
const char* const kBox
    = R"(\bvrt::message\(|\bmessage\(|throwMessage\(|\bstepFailed\(|\bsayRecordGone\(|\bsayRecordChanged\(|ConfirmDelete\(|Delete\(true\))"
      R"(|\bquestion\(|\bask\w*\(|(?<![\w.>])say\w*\(|(?<![\w.>])tell\w*\(|QMessageBox\b|QInputDialog\b|QFileDialog\b|\w*[fF]ileDialog\()"
      R"(|statusBar\(\)\s*->\s*showMessage\(|(?:\.|->)\s*(?:Fetch|DeleteRecord|PrimeRecord|UseFile|CancelAutoInc)\s*\()"
      R"(|(?:\.|->)\s*(?:Update|Insert|Open)\s*\(\s*\)|Relate\([^)]*\)\s*\.\s*Delete\()";

// The product's own functions that show a box (their name defined for no other function), so a
// call of one inside a transaction is found one level down.
QStringList boxShowers(const QString& root)
{
    static const QRegularExpression box{QLatin1String(kBox)};
    QStringList out;
    for (const QString& name : testsupport::functionsMarked(
             root, [](const QString& src) { return src; }, testsupport::definedAtMargin,
             [](const QString& l) { return box.match(l).hasMatch(); }))
        if (name.size() > 3 && name != QLatin1String("main"))
            out << QRegularExpression::escape(name);
    return out;
}

std::vector<Site> boxesInTransactions(QString* why)
{
    std::vector<Site> out;
    const QString root
        = testsupport::sourceFile(QStringLiteral("runtime/Odbc.cpp"), why).section(QLatin1Char('/'), 0, -3);
    if (!why->isEmpty())
        return out;
    // A transaction object however its type is named: its name, from a declaration or an
    // optional's emplace.
    static const QRegularExpression declared(QStringLiteral(R"((?<![\w~])Transaction(?:Part)?\s+(\w+)\s*[\(\{])"));
    static const QRegularExpression emplaced(QStringLiteral(R"((\w+)(?:\.|->)emplace\()"));
    static const QRegularExpression optionalTx(
        QStringLiteral(R"(std::optional<(?:[\w:]*::)?Transaction(?:Part)?>\s+(\w+))"));
    const QStringList showers = boxShowers(root);
    const QRegularExpression box(QLatin1String(kBox)
                                 + (showers.isEmpty() ? QString()
                                                      : QStringLiteral(R"(|(?<![\w~])(?:%1)\s*\()").arg(showers.join(QLatin1Char('|')))));
    testsupport::forEachSource(
        root, testsupport::productFolders(), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
        [&](const QString& path, const QString& src) {
            const QStringList lines = src.split(QLatin1Char('\n'));
            const QString rel = path.mid(root.size() + 1);
            std::map<QString, int> optionals; // name: the line it is declared on
            for (int i = 0; i < lines.size(); ++i) {
                if (const auto m = optionalTx.match(lines[i]); m.hasMatch())
                    optionals[m.captured(1)] = i;
                QString name;
                int from = i; // where the object's block is counted from
                if (const auto m = declared.match(lines[i]); m.hasMatch()) {
                    name = m.captured(1);
                } else if (const auto e = emplaced.match(lines[i]); e.hasMatch() && optionals.count(e.captured(1))) {
                    name = e.captured(1);
                    from = optionals[name];
                }
                if (name.isEmpty())
                    continue;
                // To the end of the block the object lives in, or to its reset there; a reset
                // in an inner block covers the rest of that block only.
                const QRegularExpression reset(
                    QStringLiteral(R"(\b%1(?:\.|->)reset\(|\b%1\s*=\s*std::nullopt)").arg(name));
                int depth = 0;
                int coveredFrom = -1; // the depth at which a reset covers what follows
                for (int j = from; j < lines.size(); ++j) {
                    const QString& l = lines[j];
                    if (j > i && coveredFrom < 0 && reset.match(l).hasMatch()) {
                        if (depth == 0)
                            break;
                        coveredFrom = depth;
                    }
                    if (j > i && coveredFrom < 0)
                        if (const auto b = box.match(l); b.hasMatch())
                            out.push_back({rel, j + 1, b.captured(0)});
                    depth += int(l.count(QLatin1Char('{'))) - int(l.count(QLatin1Char('}')));
                    if (coveredFrom >= 0 && depth < coveredFrom)
                        coveredFrom = -1;
                    if (depth < 0)
                        break;
                }
            }
        });
    return out;
}

} // namespace

TEST(QuestionsInTransactions, NoBoxWaitsOnTheUserWhileATransactionHoldsTheDatabase)
{
    QString why;
    const std::vector<Site> sites = boxesInTransactions(&why);
    if (!why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    std::set<const Known*> used;
    for (const Site& s : sites) {
        const Known* known = nullptr;
        for (const Known& k : kKnown)
            if (s.file == QLatin1String(k.file) && s.call == QLatin1String(k.call))
                known = &k;
        if (known)
            used.insert(known);
        else
            ADD_FAILURE()
                << s.file.toStdString() << ":" << s.line << " " << s.call.toStdString()
                << ": a box inside a transaction; end the transaction first, or name the site with its reason";
    }
    for (const Known& k : kKnown)
        EXPECT_TRUE(used.count(&k)) << k.file << " " << k.call << " is in the table but the sources have no such site";
}
