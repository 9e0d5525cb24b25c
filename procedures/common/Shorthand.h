#pragma once
#include <QString>
#include <string>

#include "data/TableManagers.h"
#include "procedures/common/VelmoraDll.h"
#include "runtime/SqlFilter.h"
#include "services/Quilvo.h"

// What the procedures' sources write most: a stored text as Qt's, a table's name as a
// statement writes it, the thread's connection, a text in the program's language. A source
// takes them with `using`, so sources compiled in one batch share the one definition.
namespace shorthand {

inline QString q(const std::string& s) { return QString::fromStdString(s); }
inline std::string table(Tbl t) { return vrt::quoteName(Access(t).SqlName()); }
inline vrt::odbc::Connection& connection() { return *corvalde::ThreadSession().connection(); }
inline QString tx(const QString& text) { return VelmoraDll::translator().QVSTR(text); }

} // namespace shorthand
