/*
 * Returns the bracketed sort mark at the very end of a heading, such as "[-2]", or an empty string
 * when there is none.
 */
#include "runtime/SortMark.h"

#include <QRegularExpression>

namespace vrt {

QString sortMarkOf(const QString& heading)
{
    static const QRegularExpression mark(QStringLiteral("\\[[+-][0-9]*\\]$"));
    const QRegularExpressionMatch m = mark.match(heading);
    return m.hasMatch() ? m.captured() : QString();
}

} // namespace vrt
