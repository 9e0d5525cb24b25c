#pragma once
// A call-out site off the guard and why it needs none: every call of `call` in `file`. Each
// part of the library keeps its rows in a header of this folder; the call-out site test reads
// them all.
struct CallOutListed {
    const char* file;
    const char* call;
    const char* reason;
};
