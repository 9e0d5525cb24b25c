#pragma once
#include <QString>

namespace vrt {

// The sort mark a sorted list writes after a column's heading: "[+]" or "[-]", "[+2]" or
// "[-3]" for the further columns of an order; empty when the heading has none. The header
// draws it as an arrow; a screen reader is given the heading without it.
QString sortMarkOf(const QString& heading);

} // namespace vrt
