#pragma once
#include "data/TableManagers.h"
#include "runtime/ErrorClass.h"
#include "runtime/IniClass.h"

class QUILVO;

namespace CORVALDE {
// First call only: the caller's error manager becomes the dictionary's (when given) and the
// calling thread's table managers report through it. `ini` is accepted and not used.
void INIT(vrt::ErrorClass* errors, vrt::IniClass* ini);
// Sets its flag; releasing happens at unload and thread end.
void KILL();
bool initialised();
bool killed();
} // namespace CORVALDE

namespace corvalde {

// Library start-up, run once (idempotent) by every program and test fixture before anything
// else of the library; unload() is its pair.
void load();
void unload();
bool loaded();

QUILVO& translator();

// "UseLanguage" when Standard.ini has none: the number the library's start writes there, so
// that a run reads one language before that write and after it, in every program.
constexpr int DefaultLanguage = 2;
// The text of "UseLanguage" in ".\Standard.ini" (the current folder), the default's when it is
// missing or empty. Every program and library reads the language through this.
QString languageSetting();

// Reads the language number and translation file name from ".\Standard.ini" (the current
// folder) into G::QVLang and G::QVFile; defaults DefaultLanguage and "Velmora.qvl".
void readLanguageSettings(int maxFileChars);

// Clears the once-flags of CORVALDE::INIT/KILL and restores the library's own error
// manager; for tests only.
void resetInitForTest();

// The placeholder procedure: message 27 with its own name, pending key cleared, response 2.
void ProcedureNotDefined();

} // namespace corvalde
