/*
 * Looks up GMime's functions by name in libgmime-3.0.so.0; unref drops a GObject reference through
 * that table.
 */
#include "protocols/GMimeLibrary.h"

#include "protocols/GObjectHolder.h"
#include "protocols/RequiredLibrary.h"

namespace controls::gmime {

VELMORA_REQUIRED_LIBRARY_API("libgmime-3.0.so.0", VELMORA_GMIME_FUNCTIONS)

void unref(gpointer object) { api().g_object_unref(object); }

} // namespace controls::gmime
