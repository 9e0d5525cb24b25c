/*
 * Keeps the registered table-naming function behind a mutex and builds the full-disk sentence from
 * it, without a table name when the label is unknown.
 */
#include "runtime/RefusedSave.h"

#include "runtime/RegionalTexts.h"

#include <mutex>

namespace vrt {

namespace {
std::mutex g_namesMutex;
TableNames g_names;
} // namespace

void setTableNames(TableNames names)
{
    std::lock_guard lock(g_namesMutex);
    g_names = std::move(names);
}

QString tableShownName(const QString& label)
{
    TableNames names;
    {
        std::lock_guard lock(g_namesMutex);
        // The function is copied under the lock and called outside it, so the registered function
        // never runs with the mutex held.
        names = g_names;
    }
    return names ? names(label) : QString();
}

bool isFullDiskText(const QString& text)
{
    // SQLite's SQLITE_FULL, as the driver passes it on.
    return text.contains(QLatin1String("database or disk is full"), Qt::CaseInsensitive);
}

QString fullDiskText(const QString& tableLabel)
{
    const QString name = tableShownName(tableLabel);
    if (name.isEmpty())
        return translated(QStringLiteral("Zapis nije spremljen: na disku nema dovoljno mjesta."));
    return translated(QStringLiteral("Zapis nije spremljen u „%1“: na disku nema dovoljno mjesta."))
        .arg(translated(name));
}

} // namespace vrt
