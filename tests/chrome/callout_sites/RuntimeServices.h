#pragma once
#include <vector>

#include "tests/chrome/callout_sites/Listed.h"

// The call-out sites of the runtime (runtime/) and the translation and stop windows (services/) that need no guard, each with its reason.
namespace calloutsites {

inline const std::vector<CallOutListed> RuntimeServicesListed = {
};

} // namespace calloutsites
