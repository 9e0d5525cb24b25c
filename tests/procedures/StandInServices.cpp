#include "tests/procedures/StandInServices.h"

#include <QFile>

namespace organiser {

bool RecordedGantt::loadXml(const QString& path, QString*)
{
    // Loading answers as if the project held three items, so the numbers insertItem hands out next
    // start at 4.
    m_log.add("LoadXML(" + path + ")");
    m_items = 3;
    return true;
}

bool RecordedGantt::saveXml(const QString& path, QString*)
{
    // The call is logged before the failure switch is checked, so a save a test makes fail still
    // shows in the log.
    m_log.add("SaveXML");
    if (saveFails)
        return false;
    // A minimal document is written so the path exists afterwards; the answer is false when the
    // file cannot be opened or nothing gets written.
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write("<Project/>") > 0;
}

void RecordedGantt::setAllowCellValueToItemBar(bool allow)
{
    m_log.add(QStringLiteral("AllowCellValueToItemBar(%1)").arg(int(allow)));
}

void RecordedGantt::cellValueToItemBar(long item, int column, int barProperty)
{
    m_log.add(QStringLiteral("CellValueToItemBar(%1,%2,%3)").arg(item).arg(column).arg(barProperty));
}

long RecordedGantt::insertItem()
{
    m_log.add("InsertItem");
    // Pre-increment: after a load the first insert answers 4, after removeAllItems it answers 1,
    // matching itemByIndex's index + 1 numbering.
    return ++m_items;
}

void RecordedGantt::setCellValue(long item, int column, const QVariant& value)
{
    // Dates are logged in ISO form so the line does not depend on the locale's date format; any
    // other value uses QVariant's own string form.
    const QString text = value.typeId() == QMetaType::QDate ? value.toDate().toString(Qt::ISODate) : value.toString();
    m_log.add(QStringLiteral("CellValue(%1,%2)=%3").arg(item).arg(column).arg(text));
}

void RecordedGantt::selectItem(long item) { m_log.add(QStringLiteral("SelectItem(%1)").arg(item)); }
void RecordedGantt::ensureVisibleItem(long item) { m_log.add(QStringLiteral("EnsureVisibleItem(%1)").arg(item)); }

void RecordedGantt::addBar(long item, const QString& kind, const QDate& start, const QDate& end)
{
    m_log.add(QStringLiteral("AddBar(%1,%2,%3,%4)").arg(item).arg(kind, start.toString(Qt::ISODate), end.toString(Qt::ISODate)));
}

void RecordedGantt::setItemBar(long item, int property, const QVariant& value)
{
    m_log.add(QStringLiteral("ItemBar(%1,%2)=%3").arg(item).arg(property).arg(value.toString()));
}

void RecordedGantt::setAutoEdit(bool on) { m_log.add(QStringLiteral("AutoEdit(%1)").arg(int(on))); }
void RecordedGantt::removeLinksOf(long item) { m_log.add(QStringLiteral("RemoveLinksOf(%1)").arg(item)); }
void RecordedGantt::removeItem(long item) { m_log.add(QStringLiteral("RemoveItem(%1)").arg(item)); }

void RecordedGantt::setPaneWidth(int pane, int w)
{
    m_log.add(QStringLiteral("PaneWidth(%1)=%2").arg(pane).arg(w));
    // Kept so paneWidth reads back the last width set rather than the starting 333.
    width = w;
}

namespace {
QString tableName(Table table)
{
    // Indexed by the Table value, so the names must stay in the enum's order and only the seven
    // values listed here can be named.
    static const char* names[] = {"IDokumenti", "UDokumenti", "PrihodiRashodi", "CON_Contacts", "Passwords",
                                  "ProizvodUsluga", "CAL_CalendarEvents"};
    return QString::fromLatin1(names[int(table)]);
}
} // namespace

bool RecordedPrimer::prime(Table table)
{
    m_log.add(QStringLiteral("Prime(%1)").arg(tableName(table)));
    // The prime is logged whether or not it fails; the answer is false only while the test has set
    // fails.
    return !fails;
}

void RecordedPrimer::release(Table table) { m_log.add(QStringLiteral("Release(%1)").arg(tableName(table))); }

} // namespace organiser
