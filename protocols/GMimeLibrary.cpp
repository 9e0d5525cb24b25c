#include "protocols/GMimeLibrary.h"

#include <QtGlobal>

#include <dlfcn.h>

namespace controls::gmime {

namespace {

Api open()
{
    // Kept open for the life of the process, as a linked library would be.
    void* library = dlopen("libgmime-3.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        qFatal("GMime could not be loaded: %s", dlerror());
    Api a{};
#define VELMORA_GMIME_TAKE(name)                                                                                      \
    a.name = reinterpret_cast<decltype(a.name)>(dlsym(library, #name));                                              \
    if (!a.name)                                                                                                      \
        qFatal("GMime has no %s", #name);
    VELMORA_GMIME_FUNCTIONS(VELMORA_GMIME_TAKE)
#undef VELMORA_GMIME_TAKE
    return a;
}

} // namespace

const Api& api()
{
    static const Api loaded = open();
    return loaded;
}

} // namespace controls::gmime
