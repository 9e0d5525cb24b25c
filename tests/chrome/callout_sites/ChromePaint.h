#pragma once
#include <vector>

#include "tests/chrome/callout_sites/Listed.h"

// The call-out sites of the painters and the Vorovevev menus (chrome/) that need no guard, each with its reason.
namespace calloutsites {

inline const std::vector<CallOutListed> ChromePaintListed = {
};

} // namespace calloutsites
