#pragma once
#include <string>

namespace VelmoraDll {

// SQL for the name a partner goes by, of the contacts row aliased `alias`: its company, or for
// a person without one the surname and name. Prints, exports, pickers and the document lists
// all name a partner through it.
std::string partnerNameSql(const std::string& alias);

} // namespace VelmoraDll
