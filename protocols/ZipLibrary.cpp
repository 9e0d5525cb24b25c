#include "protocols/ZipLibrary.h"

#include <QtGlobal>

#include <dlfcn.h>

namespace controls::libzip {

namespace {

Api open()
{
    // Kept open for the life of the process, as a linked library would be.
    void* library = dlopen("libzip.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        qFatal("libzip could not be loaded: %s", dlerror());
    Api a{};
#define VELMORA_ZIP_TAKE(name)                                                                                        \
    a.name = reinterpret_cast<decltype(a.name)>(dlsym(library, #name));                                               \
    if (!a.name)                                                                                                      \
        qFatal("libzip has no %s", #name);
    VELMORA_ZIP_FUNCTIONS(VELMORA_ZIP_TAKE)
#undef VELMORA_ZIP_TAKE
    return a;
}

} // namespace

const Api& api()
{
    static const Api loaded = open();
    return loaded;
}

} // namespace controls::libzip
