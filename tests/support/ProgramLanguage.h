#pragma once
// For tests of the program's libraries: the guard of the language Qt's own windows speak.
#include "data/Globals.h"
#include "procedures/common/QtTexts.h"
#include "tests/support/TestSupport.h"

namespace testsupport {

// The program's start and a change of language set, for the whole process, the language of
// Qt's own windows (its translator), the default locale and the language the libraries read:
// all are put back when the guard ends.
class ScopedProgramLanguage {
public:
    ScopedProgramLanguage() = default;
    ~ScopedProgramLanguage()
    {
        VelmoraDll::useLanguageForQt(m_language);
        G::QVLang = m_libraryLanguage;
    }
    ScopedProgramLanguage(const ScopedProgramLanguage&) = delete;
    ScopedProgramLanguage& operator=(const ScopedProgramLanguage&) = delete;

private:
    ScopedDefaultLocale m_locale; // put back after the language, which may set it
    int m_language = VelmoraDll::languageForQt();
    int m_libraryLanguage = G::QVLang.load();
};

} // namespace testsupport
