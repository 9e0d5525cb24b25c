#pragma once
#include <vector>

#include "tests/chrome/callout_sites/Listed.h"

// The call-out sites of the process manager, quick filter, QBE, filter builder and security classes (extensions/) that need no guard, each with its reason.
namespace calloutsites {

inline const std::vector<CallOutListed> ExtensionsFiltersListed = {
};

} // namespace calloutsites
