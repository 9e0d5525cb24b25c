#pragma once
// Sites found by reading the sources: every statement in the listed folders that matches one
// of the call patterns. The site tests check each against its shared path or a table row.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QString>

#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace testsupport {

// Every folder of the checkout that holds the product's sources (the programs, their
// libraries and tools): a site test reads them all, so a site in another folder is no escape.
inline const std::vector<const char*>& productFolders()
{
    static const std::vector<const char*> folders = {
        "procedures", "services", "mailtransfer", "runtime",   "shell",       "extensions", "controls",  "chrome",
        "corvalde",   "data",     "tools",        "protocols", "velmorautils", "keyshook",  "sqlitefold"};
    return folders;
}

// The source with its comments blanked and its line breaks kept.
inline QString withoutComments(const QString& src)
{
    QString out = src;
    QChar quote;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out[i];
        if (!quote.isNull()) {
            if (c == QLatin1Char('\\'))
                ++i;
            else if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // A digit separator (1'000) is not a quote.
            if (c == QLatin1Char('\'') && i > 0 && out[i - 1].isLetterOrNumber() && i + 1 < out.size()
                && out[i + 1].isDigit())
                continue;
            quote = c;
        } else if (out.mid(i, 2) == QLatin1String("//")) {
            for (; i < out.size() && out[i] != QLatin1Char('\n'); ++i)
                out[i] = QLatin1Char(' ');
        } else if (out.mid(i, 2) == QLatin1String("/*")) {
            for (; i < out.size() && out.mid(i, 2) != QLatin1String("*/"); ++i)
                if (out[i] != QLatin1Char('\n'))
                    out[i] = QLatin1Char(' ');
            if (i < out.size())
                out[i] = out[i + 1] = QLatin1Char(' ');
            ++i;
        }
    }
    return out;
}

struct SourceSite {
    QString file;
    int line;
    QString statement; // with what follows on its line (the check of its result)
    QString before;    // the lines just before it
};

// Each source file under `folders` of `root` whose name matches `names`, with its comments
// blanked.
inline void forEachSource(const QString& root, const std::vector<const char*>& folders, const QStringList& names,
                          const std::function<void(const QString& path, const QString& src)>& visit)
{
    for (const char* folder : folders) {
        QDirIterator it(root + QLatin1Char('/') + QLatin1String(folder), names, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            if (f.open(QIODevice::ReadOnly))
                visit(path, withoutComments(QString::fromUtf8(f.readAll())));
        }
    }
}

// The names (the last part) of the product's functions that `marks` holds for on a line of
// every definition; a name also defined without such a line is left out. `definition` answers
// for a line that opens a function at the margin: the name to count, or an empty one for a
// function not counted; nothing for any other line. `prepare` turns a source into its lines' text.
inline QSet<QString> functionsMarked(const QString& root, const std::function<QString(const QString&)>& prepare,
                                     const std::function<std::optional<QString>(const QString&)>& definition,
                                     const std::function<bool(const QString&)>& marks)
{
    std::map<QString, bool> marked; // name: every definition so far has a marked line
    forEachSource(root, productFolders(), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                  [&](const QString&, const QString& src) {
                      QString name;
                      bool seen = false;
                      const auto end = [&] {
                          if (!name.isEmpty()) {
                              const auto it = marked.find(name);
                              marked[name] = (it == marked.end() || it->second) && seen;
                          }
                      };
                      for (const QString& l : prepare(src).split(QLatin1Char('\n'))) {
                          if (const std::optional<QString> d = definition(l)) {
                              end();
                              name = *d;
                              seen = false;
                          } else if (!name.isEmpty() && marks(l)) {
                              seen = true;
                          }
                      }
                      end();
                  });
    QSet<QString> out;
    for (const auto& [name, all] : marked)
        if (all)
            out.insert(name);
    return out;
}

// A line at the margin that opens a function: its name (the last part); nothing otherwise.
inline std::optional<QString> definedAtMargin(const QString& line)
{
    static const QRegularExpression definition(QStringLiteral(R"(^(?:[\w:<>,*&~]+\s+)*[*&]?(?:\w+::)*(\w+)\s*\([^;]*$)"));
    if (line.isEmpty() || line[0].isSpace() || line.startsWith(QLatin1String("return")))
        return std::nullopt;
    const auto d = definition.match(line);
    return d.hasMatch() ? std::optional<QString>(d.captured(1)) : std::nullopt;
}

// Every statement under `folders` of `root` that one of `patterns` matches.
inline std::vector<SourceSite> sourceSites(const QString& root, const std::vector<const char*>& folders,
                                           const std::vector<QRegularExpression>& patterns, int linesBefore = 0)
{
    std::vector<SourceSite> sites;
    forEachSource(
        root, folders, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, [&](const QString& path, const QString& src) {
            qsizetype start = 0;
            for (qsizetype i = 0; i < src.size(); ++i) {
                const QChar c = src[i];
                if (c != QLatin1Char(';') && c != QLatin1Char('{') && c != QLatin1Char('}'))
                    continue;
                const qsizetype lineEnd = src.indexOf(QLatin1Char('\n'), i);
                const QString statement = src.mid(start, i + 1 - start);
                for (const QRegularExpression& p : patterns)
                    if (p.match(statement).hasMatch()) {
                        const qsizetype first = start
                            + (statement.size() - statement.trimmed().size() > 0
                                   ? statement.indexOf(statement.trimmed().front())
                                   : 0);
                        const qsizetype after = src.indexOf(QLatin1Char(';'), lineEnd < 0 ? src.size() : lineEnd);
                        const int line = int(src.left(first).count(QLatin1Char('\n'))) + 1;
                        qsizetype from = first;
                        for (int n = 0; n <= linesBefore && from > 0; ++n)
                            from = src.lastIndexOf(QLatin1Char('\n'), from - 1);
                        sites.push_back({QDir(root).relativeFilePath(path), line,
                                         src.mid(first, (after < 0 ? src.size() : after) - first),
                                         src.mid(std::max<qsizetype>(from, 0), first - std::max<qsizetype>(from, 0))});
                        break;
                    }
                start = i + 1;
            }
        });
    return sites;
}

// A site off the shared path, with the reason. `mayBeGone`: a row that another change may put on
// the shared path, so that it matches nothing.
struct SiteRow {
    const char* file;
    const char* fragment; // a piece of the statement
    const char* why;
    bool mayBeGone = false;
};

// Every site is on the shared path (`onPath`) or matches exactly one row, and every row still
// matches a site unless it may be gone; `offPath` says what an unlisted site does.
template <class Rows>
void expectSitesListed(const std::vector<SourceSite>& sites, const Rows& rows,
                       const std::function<bool(const SourceSite&)>& onPath, const char* offPath)
{
    std::vector<int> used(std::size(rows), 0);
    for (const SourceSite& s : sites) {
        if (onPath && onPath(s))
            continue;
        int matched = 0;
        for (size_t r = 0; r < std::size(rows); ++r)
            if (s.file == QLatin1String(rows[r].file) && s.statement.contains(QString::fromUtf8(rows[r].fragment))) {
                ++used[r];
                ++matched;
            }
        EXPECT_EQ(matched, 1) << s.file.toStdString() << ":" << s.line << " " << offPath
                              << " (or matches more than one row): "
                              << s.statement.simplified().left(200).toStdString();
    }
    for (size_t r = 0; r < std::size(rows); ++r)
        if (!rows[r].mayBeGone) {
            EXPECT_GT(used[r], 0) << "no such site any more: " << rows[r].file << " " << rows[r].fragment;
        }
}

// The rows as the architecture notes show them, under `header` (the columns' names).
template <class Rows>
QString markdownTable(const QString& header, const Rows& rows)
{
    QString table = header + QStringLiteral("\n|---|---|---|\n");
    for (const SiteRow& r : rows) {
        QString fragment = QString::fromUtf8(r.fragment).simplified();
        fragment.replace(QLatin1Char('|'), QStringLiteral("\\|"));
        table += QStringLiteral("| `%1` | `%2` | %3 |\n")
                     .arg(QString::fromUtf8(r.file), fragment, QString::fromUtf8(r.why));
    }
    return table;
}

// docs/architecture.md with each line trimmed (a table may stand indented in a list item).
inline QString architectureNotes(const QString& root)
{
    QFile doc(root + QStringLiteral("/docs/architecture.md"));
    if (!doc.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(doc.readAll()).split(QLatin1Char('\n'));
    for (QString& line : lines)
        line = line.trimmed();
    return lines.join(QLatin1Char('\n'));
}

} // namespace testsupport
