#include "protocols/CurlEasyHolder.h"
#include "protocols/CurlLibrary.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

bool curlLoaded()
{
    void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_NOLOAD);
    if (library)
        dlclose(library); // NOLOAD took a reference of its own
    return library != nullptr;
}

} // namespace

// The programs start without libcurl and what it brings along; the first transfer opens it.
TEST(CurlLibrary, OpenedByTheFirstTransferNotAtTheStart)
{
    EXPECT_FALSE(curlLoaded()) << "a library the programs link brings libcurl in at the start";
    controls::CurlEasyHolder handle;
    ASSERT_TRUE(handle.make());
    EXPECT_TRUE(curlLoaded());
    controls::CurlListHolder list;
    EXPECT_TRUE(list.append("a@example.com"));
    EXPECT_TRUE(list.append("b@example.com"));
    EXPECT_STREQ(list.get()->next->data, "b@example.com");
    EXPECT_STRNE(controls::curl::api().easy_strerror(CURLE_COULDNT_CONNECT), "libcurl could not be loaded");
}
