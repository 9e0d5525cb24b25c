#pragma once

// A library the program needs, opened the first time it is used instead of at the start.
namespace controls {

// Opens `soname` and keeps it open for the life of the process, as a linked library would be;
// the program stops with the loader's reason when it cannot be opened.
void* openRequiredLibrary(const char* soname);
// A function of that library; the program stops when the library lacks it.
void* requiredFunction(void* library, const char* soname, const char* name);

} // namespace controls
