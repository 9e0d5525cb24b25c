#pragma once
#include <vector>

#include "tests/chrome/callout_sites/Listed.h"

// The call-out sites of the classes of procedures/common that need no guard, each with its reason.
namespace calloutsites {

inline const std::vector<CallOutListed> CommonProceduresListed = {
};

} // namespace calloutsites
