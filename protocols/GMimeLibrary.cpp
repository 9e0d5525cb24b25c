#include "protocols/GMimeLibrary.h"

#include "protocols/RequiredLibrary.h"

namespace controls::gmime {

namespace {

Api open()
{
    constexpr const char* soname = "libgmime-3.0.so.0";
    void* library = openRequiredLibrary(soname);
    Api a{};
#define VELMORA_TAKE(name) a.name = reinterpret_cast<decltype(a.name)>(requiredFunction(library, soname, #name));
    VELMORA_GMIME_FUNCTIONS(VELMORA_TAKE)
#undef VELMORA_TAKE
    return a;
}

} // namespace

const Api& api()
{
    static const Api loaded = open();
    return loaded;
}

} // namespace controls::gmime
