#include "chrome/QuickDateKeys.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QLocale>

#include "runtime/DateTime.h"
#include "runtime/Pictures.h"

namespace MH {

namespace {
// The main keyboard's plus and minus.
constexpr int32_t MainPlus = 187, MainMinus = 189;

// A line edit's date as its picture writes it; a text in the stored form (YYYY-MM-DD) is read
// too. An empty or unreadable text is no date.
int readDay(const QLineEdit& line)
{
    if (const auto date = vrt::picture::readDate(line.text().trimmed(), line.property("picture").toString()))
        return vrt::dayFromDate(*date);
    return vrt::dayFromText(line.text().trimmed());
}

QString writeDay(int day, const QString& picture)
{
    if (day == vrt::NoDate || !vrt::picture::isDate(picture))
        return vrt::dayToText(day);
    return vrt::picture::writeDate(vrt::dateFromDay(day), picture);
}
} // namespace

QUICKENDATECLASS::QUICKENDATECLASS(QObject* parent) : QObject(parent)
{
    m_keys.owner = this;
    // Each command also from the main keyboard's plus and minus, and its letter with Shift
    // (Caps Lock or Shift held): the key is the same to the user.
    for (const int32_t key : Keys) {
        m_keys.ADDKEY(key);
        if (key != PlusKey && key != MinusKey)
            m_keys.ADDKEY(key | cfckeys::ShiftBit);
    }
    m_keys.ADDKEY(MainPlus);
    m_keys.ADDKEY(MainMinus);
}

int32_t QUICKENDATECLASS::commandKey(int32_t key)
{
    if (key == MainPlus)
        return PlusKey;
    if (key == MainMinus)
        return MinusKey;
    return key & ~cfckeys::ShiftBit;
}

void QUICKENDATECLASS::DateKeys::PROCESSALERTKEYS(int32_t key)
{
    if (auto* field = qobject_cast<QWidget*>(ALERTCONTROL()))
        owner->TAKEALERTKEY(field, key);
}

uint8_t QUICKENDATECLASS::localeWeekStart() { return QLocale().firstDayOfWeek() == Qt::Sunday ? 0 : 1; }

bool QUICKENDATECLASS::isDateField(const QWidget* widget)
{
    if (const auto* edit = qobject_cast<const QDateEdit*>(widget))
        return !edit->isReadOnly();
    if (const auto* line = qobject_cast<const QLineEdit*>(widget))
        return !line->isReadOnly() && line->property("picture").toString().left(1).toUpper() == QLatin1String("D");
    return false;
}

void QUICKENDATECLASS::INIT(QWidget* window, uint8_t weekStart)
{
    QUICKENDATECALCULATORCLASS::INIT(weekStart);
    if (!window)
        return;
    for (QWidget* w : window->findChildren<QWidget*>())
        if (isDateField(w)) {
            m_keys.SETKEYS(w);
            ++m_fields;
        }
}

bool QUICKENDATECLASS::TAKEALERTKEY(QWidget* field, int32_t key)
{
    if (!isDateField(field))
        return false;
    key = commandKey(key);
    if (auto* edit = qobject_cast<QDateEdit*>(field)) {
        const int32_t day = CALCNEWDATE(vrt::dayFromDate(edit->date()), key);
        const QDate date = vrt::dateFromDay(day);
        if (date.isValid() && date >= edit->minimumDate() && date <= edit->maximumDate())
            edit->setDate(date);
    } else if (auto* line = qobject_cast<QLineEdit*>(field)) {
        line->setText(writeDay(CALCNEWDATE(readDay(*line), key), line->property("picture").toString()));
    }
    field->setProperty("touched", true);
    return true;
}

} // namespace MH
