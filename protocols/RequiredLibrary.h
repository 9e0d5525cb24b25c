#pragma once

// A library the program needs, opened the first time it is used instead of at the start.
namespace controls {

// Opens `soname` and keeps it open for the life of the process, as a linked library would be;
// the program stops with the loader's reason when it cannot be opened.
void* openRequiredLibrary(const char* soname);
// A function of that library; the program stops when the library lacks it.
void* requiredFunction(void* library, const char* soname, const char* name);

} // namespace controls

// Defines `const Api& api()` in the enclosing namespace for a library whose functions
// FUNCTIONS(X) lists as members of `Api`: the first call opens the library and fills the table.
#define VELMORA_REQUIRED_FUNCTION(name)                                                                              \
    a.name = reinterpret_cast<decltype(a.name)>(::controls::requiredFunction(library, soname, #name));
#define VELMORA_REQUIRED_LIBRARY_API(SONAME, FUNCTIONS)                                                               \
    const Api& api()                                                                                                  \
    {                                                                                                                 \
        static const Api loaded = [] {                                                                                \
            constexpr const char* soname = SONAME;                                                                    \
            void* library = ::controls::openRequiredLibrary(soname);                                                  \
            Api a{};                                                                                                  \
            FUNCTIONS(VELMORA_REQUIRED_FUNCTION)                                                                      \
            return a;                                                                                                 \
        }();                                                                                                          \
        return loaded;                                                                                                \
    }
