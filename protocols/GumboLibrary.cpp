/*
 * Looks up Gumbo's functions by name in libgumbo.so.1, and its default parser options as a data
 * symbol of the same library.
 */
#include "protocols/GumboLibrary.h"

#include "protocols/RequiredLibrary.h"

namespace controls::gumbo {

namespace {
constexpr const char* kSoname = "libgumbo.so.1";
} // namespace

VELMORA_REQUIRED_LIBRARY_API(kSoname, VELMORA_GUMBO_FUNCTIONS)

const GumboOptions& defaultOptions()
{
    // Looked up on the first call only, since a function-local static is initialised once; later
    // calls reuse the pointer.
    static const auto* options = static_cast<const GumboOptions*>(
        requiredFunction(openRequiredLibrary(kSoname), kSoname, "kGumboDefaultOptions"));
    return *options;
}

} // namespace controls::gumbo
