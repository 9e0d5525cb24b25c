/*
 * Opens a needed shared library and looks up its functions at run time, stopping the program with
 * qFatal when either step fails.
 */
#include "protocols/RequiredLibrary.h"

#include <QtGlobal>

#include <dlfcn.h>

namespace controls {

void* openRequiredLibrary(const char* soname)
{
    // RTLD_NOW binds every symbol here, so a broken library fails now rather than at a later call.
    void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        qFatal("%s could not be loaded: %s", soname, dlerror());
    return library;
}

void* requiredFunction(void* library, const char* soname, const char* name)
{
    void* function = dlsym(library, name);
    if (!function)
        qFatal("%s has no %s", soname, name);
    return function;
}

} // namespace controls
