#include "protocols/CurlLibrary.h"

#include <dlfcn.h>

#include <mutex>

namespace controls::curl {

namespace {

CURLcode failInit(long) { return CURLE_FAILED_INIT; }
CURL* noHandle() { return nullptr; }
CURLcode failOption(CURL*, CURLoption, ...) { return CURLE_FAILED_INIT; }
CURLcode failPerform(CURL*) { return CURLE_FAILED_INIT; }
CURLcode failInfo(CURL*, CURLINFO, ...) { return CURLE_FAILED_INIT; }
void noCleanup(CURL*) {}
const char* notLoaded(CURLcode) { return "libcurl could not be loaded"; }
curl_slist* noList(curl_slist*, const char*) { return nullptr; }
void noListToFree(curl_slist*) {}

const Api kMissing{failInit, noHandle, failOption, failPerform, failInfo, noCleanup, notLoaded, noList, noListToFree};

template <typename F>
bool take(void* library, const char* name, F& out)
{
    out = reinterpret_cast<F>(dlsym(library, name));
    return out != nullptr;
}

Api open()
{
    // Kept open for the life of the process, as a linked library would be.
    void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return kMissing;
    Api a{};
    const bool all = take(library, "curl_global_init", a.global_init) && take(library, "curl_easy_init", a.easy_init)
                     && take(library, "curl_easy_setopt", a.easy_setopt) && take(library, "curl_easy_perform", a.easy_perform)
                     && take(library, "curl_easy_getinfo", a.easy_getinfo)
                     && take(library, "curl_easy_cleanup", a.easy_cleanup)
                     && take(library, "curl_easy_strerror", a.easy_strerror)
                     && take(library, "curl_slist_append", a.slist_append)
                     && take(library, "curl_slist_free_all", a.slist_free_all);
    return all ? a : kMissing;
}

} // namespace

const Api& api()
{
    static const Api loaded = open();
    return loaded;
}

} // namespace controls::curl
