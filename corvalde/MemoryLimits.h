#pragma once
// Run first by each program, before anything of Qt: when its limits on memory (address space,
// data) leave less than the program needs to start, it says "Nema dovoljno memorije" ("Not
// enough memory", by the language setting) on stderr and gives false; the program ends. From
// then on memory that runs out where nothing catches it ends the program with the same words
// and exit code 1 instead of an abort; nothing is half-written, as every file is replaced
// whole and every write to the database is a transaction.
namespace corvalde {
bool startWithEnoughMemory(const char* program);
} // namespace corvalde
