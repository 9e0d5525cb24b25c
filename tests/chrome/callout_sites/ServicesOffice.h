#pragma once
#include <vector>

#include "tests/chrome/callout_sites/Listed.h"

// The call-out sites of the automation, OLE and COM classes (services/) that need no guard, each with its reason.
namespace calloutsites {

inline const std::vector<CallOutListed> ServicesOfficeListed = {
};

} // namespace calloutsites
