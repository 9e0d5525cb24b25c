#pragma once
// Run first by each program, before anything of Qt: when its limits on memory (address space,
// data) leave less than the program needs to start, it says "Nema dovoljno memorije" ("Not
// enough memory", by the language setting) on stderr and gives false; the program ends. From
// then on memory that runs out where nothing catches it ends the program with the same words
// and exit code 1 instead of an abort; nothing is half-written, as every file is replaced
// whole and every write to the database is a transaction.
#include <sys/resource.h>

namespace corvalde {
// The least either program starts with: what a start on a million mails maps, twice over for
// the work after it (forms, a receive, a backup each take threads and buffers of their own).
inline constexpr rlim_t AddressSpaceFloor = rlim_t(512) << 20;
inline constexpr rlim_t DataFloor = rlim_t(160) << 20;
bool startWithEnoughMemory(const char* program);
// The least number of files the program may hold open: a start under a lower limit that
// cannot be raised (a shell's `ulimit -n`) says so on stderr, by the language setting, and
// gives false; the program ends with its code instead of aborting inside Qt or GLib. A soft
// limit below the floor is raised up to the hard one first.
inline constexpr rlim_t OpenFilesFloor = 64;
bool startWithEnoughFiles(const char* program);
// The exit code of a run whose memory ran out where nothing caught it (1 unless set): a
// receive that cannot go on for want of memory leaves mail on the server, and says so by its
// own code.
void setOutOfMemoryExitCode(int code);
} // namespace corvalde
