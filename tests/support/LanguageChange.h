#pragma once
// For tests of windows that take up a change of language as they open.
#include "data/Globals.h"
#include "procedures/common/TranslationRefresh.h"
#include "procedures/common/VelmoraDll.h"
#include "tests/support/TestSupport.h"

#include <string>

namespace testsupport {

// Sets the program's language to the one the library did not set its texts in last, with the
// shipped table, as the settings window does; the setting and the library's texts come back
// when the guard ends.
class ScopedLanguageChange {
public:
    ScopedLanguageChange() : m_language(G::QVLang), m_file(G::QVFile)
    {
        G::QVFile = (binDir() + QStringLiteral("/Velmora.qvl")).toStdString();
        G::QVLang = VelmoraDll::LoadedLanguage == 2 ? 1 : 2;
    }
    ~ScopedLanguageChange()
    {
        G::QVLang = m_language;
        G::QVFile = m_file;
        VelmoraDll::refreshTranslationIfChanged();
    }
    ScopedLanguageChange(const ScopedLanguageChange&) = delete;
    ScopedLanguageChange& operator=(const ScopedLanguageChange&) = delete;

private:
    int m_language;
    std::string m_file;
};

} // namespace testsupport
