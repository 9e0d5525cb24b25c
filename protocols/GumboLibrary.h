#pragma once
#include <gumbo.h>

// Gumbo, opened the first time a mail's HTML is made safe to show: the programs do not load it
// at their start.
#define VELMORA_GUMBO_FUNCTIONS(X)                                                                                    \
    X(gumbo_parse_with_options) X(gumbo_destroy_output) X(gumbo_get_attribute) X(gumbo_normalized_tagname)

namespace controls::gumbo {

struct Api {
#define VELMORA_GUMBO_MEMBER(name) decltype(&::name) name;
    VELMORA_GUMBO_FUNCTIONS(VELMORA_GUMBO_MEMBER)
#undef VELMORA_GUMBO_MEMBER
};

// The library's functions. Gumbo is as much a part of the installation as Qt: when it cannot
// be opened the program stops with the loader's reason.
const Api& api();
// The parser's own defaults (kGumboDefaultOptions) from the opened library.
const GumboOptions& defaultOptions();

} // namespace controls::gumbo
