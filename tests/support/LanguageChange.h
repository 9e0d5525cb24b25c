#pragma once
// For tests of windows that take up a change of language as they open.
#include "data/Globals.h"
#include "procedures/common/TranslationRefresh.h"
#include "procedures/common/VelmoraDll.h"
#include "tests/support/ProgramLanguage.h"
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

// The program's language for the guard's life, with the shipped table, the library's texts
// taken up at once; both come back when the guard ends.
class ScopedShippedLanguage {
public:
    explicit ScopedShippedLanguage(int language) : m_language(G::QVLang), m_file(G::QVFile)
    {
        G::QVFile = (binDir() + QStringLiteral("/Velmora.qvl")).toStdString();
        G::QVLang = language;
        VelmoraDll::refreshTranslationIfChanged();
    }
    ~ScopedShippedLanguage()
    {
        G::QVLang = m_language;
        G::QVFile = m_file;
        VelmoraDll::refreshTranslationIfChanged();
    }
    ScopedShippedLanguage(const ScopedShippedLanguage&) = delete;
    ScopedShippedLanguage& operator=(const ScopedShippedLanguage&) = delete;

private:
    int m_language;
    std::string m_file;
};

// The program in English from the shipped table while the guard lives, for windows that take
// the language as they open; the language, its file, Qt's language and the default locale
// come back after.
class ScopedEnglish {
public:
    ScopedEnglish()
    {
        G::QVFile = (binDir() + QStringLiteral("/Velmora.qvl")).toStdString();
        G::QVLang = 2;
    }
    ~ScopedEnglish()
    {
        G::QVLang = m_language;
        G::QVFile = m_file;
        VelmoraDll::refreshTranslationIfChanged();
    }
    ScopedEnglish(const ScopedEnglish&) = delete;
    ScopedEnglish& operator=(const ScopedEnglish&) = delete;

private:
    ScopedProgramLanguage m_qt; // goes last, after the translation is back
    int m_language = G::QVLang;
    std::string m_file = G::QVFile;
};

} // namespace testsupport
