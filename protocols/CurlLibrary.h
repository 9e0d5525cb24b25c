#pragma once
#include <curl/curl.h>

#include <string>

// libcurl, opened the first time a transfer asks for it: a program that neither sends nor
// receives mail does not load it and the libraries it brings along at its start.
namespace controls::curl {

struct Api {
    CURLcode (*global_init)(long flags);
    CURL* (*easy_init)();
    CURLcode (*easy_setopt)(CURL* handle, CURLoption option, ...);
    CURLcode (*easy_perform)(CURL* handle);
    CURLcode (*easy_getinfo)(CURL* handle, CURLINFO info, ...);
    void (*easy_cleanup)(CURL* handle);
    const char* (*easy_strerror)(CURLcode code);
    curl_slist* (*slist_append)(curl_slist* list, const char* text);
    void (*slist_free_all)(curl_slist* list);
};

// The library's functions; when it cannot be opened, ones that fail: no handle and no list
// are made, and the error text says why. A library that could not be opened is tried again
// at the next call.
const Api& api();
// The loader's reason the last try to open the library failed; empty once it is open.
std::string whyNotOpen();

} // namespace controls::curl
