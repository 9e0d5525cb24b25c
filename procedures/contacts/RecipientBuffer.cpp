/*
 * Holds one process-wide set of three recipient lists, indexed by Kind, with every read and write
 * of them taken under the one mutex. addresses only splits a text and touches no stored state, so
 * it takes no lock.
 */
#include "procedures/contacts/RecipientBuffer.h"

namespace mailpeople {

RecipientBuffer& RecipientBuffer::instance()
{
    // A function-local static: built on the first call and the same object on every later call.
    static RecipientBuffer buffer;
    return buffer;
}

QString RecipientBuffer::text(Kind kind) const
{
    std::lock_guard lock(m_mutex);
    // Kind's values 0 to 2 match the three slots of the array.
    return m_lists[size_t(kind)];
}

void RecipientBuffer::setText(Kind kind, const QString& text)
{
    std::lock_guard lock(m_mutex);
    m_lists[size_t(kind)] = text;
}

void RecipientBuffer::clear()
{
    std::lock_guard lock(m_mutex);
    for (QString& l : m_lists)
        l.clear();
}

bool RecipientBuffer::allEmpty() const
{
    std::lock_guard lock(m_mutex);
    for (const QString& l : m_lists)
        if (!l.isEmpty())
            return false;
    return true;
}

QStringList RecipientBuffer::addresses(const QString& list)
{
    QStringList out;
    // For example " a@x ; ;b@y;" gives "a@x" and "b@y".
    for (const QString& part : list.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (const QString a = part.trimmed(); !a.isEmpty())
            out << a;
    return out;
}

bool RecipientBuffer::add(Kind kind, const QString& address)
{
    const QString a = address.trimmed();
    if (a.isEmpty())
        return false;
    std::lock_guard lock(m_mutex);
    // An address chosen twice stays twice: what the user picked is what the editor gets.
    QString& target = m_lists[size_t(kind)];
    // An empty "To" plus "a@x" gives "a@x"; adding "b@y" then gives "a@x;b@y".
    target = target.isEmpty() ? a : target + QLatin1Char(';') + a;
    return true;
}

} // namespace mailpeople
