#include "protocols/CurlLibrary.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>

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

// The library's table, or nothing with the loader's reason in `why`.
std::optional<Api> open(std::string& why)
{
    void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* said = dlerror();
        why = said ? said : "libcurl.so.4 could not be opened";
        return std::nullopt;
    }
    Api a{};
    const bool all = take(library, "curl_global_init", a.global_init) && take(library, "curl_easy_init", a.easy_init)
                     && take(library, "curl_easy_setopt", a.easy_setopt) && take(library, "curl_easy_perform", a.easy_perform)
                     && take(library, "curl_easy_getinfo", a.easy_getinfo)
                     && take(library, "curl_easy_cleanup", a.easy_cleanup)
                     && take(library, "curl_easy_strerror", a.easy_strerror)
                     && take(library, "curl_slist_append", a.slist_append)
                     && take(library, "curl_slist_free_all", a.slist_free_all);
    if (!all) {
        why = "libcurl.so.4 lacks a function the program uses";
        dlclose(library);
        return std::nullopt;
    }
    return a;
}

std::mutex gMutex;
Api gLoaded{};
std::atomic<bool> gOpen{false};
std::string gWhy;

} // namespace

const Api& api()
{
    if (gOpen.load(std::memory_order_acquire))
        return gLoaded;
    const std::lock_guard<std::mutex> lock(gMutex);
    if (!gOpen.load(std::memory_order_relaxed)) {
        // Only a library that opened is kept: one that could not be (no address space for it
        // at that moment) is tried again at the next use.
        std::optional<Api> a = open(gWhy);
        if (!a)
            return kMissing;
        // libcurl's own set-up is not safe beside other threads: made once, under the lock.
        a->global_init(CURL_GLOBAL_DEFAULT);
        gLoaded = *a;
        gWhy.clear();
        gOpen.store(true, std::memory_order_release);
    }
    return gLoaded;
}

std::string whyNotOpen()
{
    const std::lock_guard<std::mutex> lock(gMutex);
    return gWhy;
}

} // namespace controls::curl
