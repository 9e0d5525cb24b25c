#pragma once
#include <vector>

#include "tests/chrome/callout_sites/Listed.h"

// The call-out sites of the window, menu, toolbar, task panel and Outlook bar classes (chrome/) that need no guard, each with its reason.
namespace calloutsites {

inline const std::vector<CallOutListed> ChromeWindowsListed = {
};

} // namespace calloutsites
