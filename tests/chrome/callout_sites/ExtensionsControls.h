#pragma once
#include <vector>

#include "tests/chrome/callout_sites/Listed.h"

// The call-out sites of the other extensions (extensions/) and the controls (controls/) that need no guard, each with its reason.
namespace calloutsites {

inline const std::vector<CallOutListed> ExtensionsControlsListed = {
};

} // namespace calloutsites
