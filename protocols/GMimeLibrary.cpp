#include "protocols/GMimeLibrary.h"

#include "protocols/RequiredLibrary.h"

namespace controls::gmime {

VELMORA_REQUIRED_LIBRARY_API("libgmime-3.0.so.0", VELMORA_GMIME_FUNCTIONS)

} // namespace controls::gmime
