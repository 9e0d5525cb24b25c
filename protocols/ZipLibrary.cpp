/*
 * Ties each function VELMORA_ZIP_FUNCTIONS lists to the library file libzip.so.4.
 */
#include "protocols/ZipLibrary.h"

#include "protocols/RequiredLibrary.h"

namespace controls::libzip {

VELMORA_REQUIRED_LIBRARY_API("libzip.so.4", VELMORA_ZIP_FUNCTIONS)

} // namespace controls::libzip
