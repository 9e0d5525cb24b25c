#include "protocols/ZipLibrary.h"

#include "protocols/RequiredLibrary.h"

namespace controls::libzip {

namespace {

Api open()
{
    constexpr const char* soname = "libzip.so.4";
    void* library = openRequiredLibrary(soname);
    Api a{};
#define VELMORA_TAKE(name) a.name = reinterpret_cast<decltype(a.name)>(requiredFunction(library, soname, #name));
    VELMORA_ZIP_FUNCTIONS(VELMORA_TAKE)
#undef VELMORA_TAKE
    return a;
}

} // namespace

const Api& api()
{
    static const Api loaded = open();
    return loaded;
}

} // namespace controls::libzip
