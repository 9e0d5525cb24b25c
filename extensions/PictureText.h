#pragma once
#include "runtime/Pictures.h"

// The filter classes write and read dates and times by the runtime's pictures.
namespace ext {
namespace picture = ::vrt::picture;
}
