/*
 * Holds the library's process-wide state (translator, start limiter, error and settings objects,
 * tag set, dictionary entries) and the entry points that bring it up and take it down. load builds
 * everything once under a once_flag and ends with InitDllGlobals. INIT, translator and
 * startLimiter all call load first, so any of them may be the first call. INIT and KILL each act
 * only once per flag, until resetForTest clears the flags. TagSetClass is a set of texts keyed the
 * way a space-padded 1024-character field stores them.
 */
#include "procedures/common/VelmoraDll.h"
#include "procedures/common/QtTexts.h"

#include "corvalde/Corvalde.h"
#include "data/Globals.h"
#include "data/TableManagers.h"
#include "chrome/WindowPainter.h"
#include "procedures/common/TranslationRefresh.h"
#include "extensions/LimitStarts.h"
#include "runtime/IniFile.h"
#include "runtime/Paths.h"
#include "runtime/RegionalTexts.h"
#include "services/Quilvo.h"

#include <QDir>
#include <QFont>
#include <QGuiApplication>

#include <atomic>
#include <memory>
#include <mutex>

void TagSetClass::Init() { m_tags.clear(); }
void TagSetClass::Kill() { m_tags.clear(); }

QString TagSetClass::keyOf(const QString& text)
{
    // Stored space-padded to 1024 characters: trailing blanks and anything past 1024 vanish.
    QString k = text.left(1024);
    // For example, "Work  " and "Work" give the same key, so Add with one and IsTagged with the
    // other match.
    while (k.endsWith(QLatin1Char(' ')))
        k.chop(1);
    return k;
}

void TagSetClass::Add(const QString& text) { m_tags.insert(keyOf(text)); }
void TagSetClass::Remove(const QString& text) { m_tags.erase(keyOf(text)); }
void TagSetClass::Toggle(const QString& text)
{
    const QString k = keyOf(text);
    // erase returns the number of entries removed. When it returns 0 the text was untagged, so it
    // is inserted; otherwise the erase itself untagged it.
    if (!m_tags.erase(k))
        m_tags.insert(k);
}
bool TagSetClass::IsTagged(const QString& text) const { return m_tags.count(keyOf(text)) > 0; }

namespace VelmoraDll {

QString AlternateRowColor;
int LoadedLanguage = 0;
QString LoadedTranslationFile;

namespace {

std::once_flag g_loadOnce;
// Set only at the end of load's once-block and cleared by unload. Because of this, unload acts
// only after a finished load, and only once.
std::atomic<bool> g_loaded{false};
std::atomic<bool> g_initFlag{false};
std::atomic<bool> g_killFlag{false};
std::unique_ptr<SSTF::LIMITSTARTSCLASS> g_limiter;
std::unique_ptr<QUILVO> g_translator;
std::unique_ptr<vrt::ErrorClass> g_ownErrors;
std::unique_ptr<vrt::IniClass> g_ownSettings;
// The error and settings objects the library hands out. INIT may point them at the caller's
// objects; otherwise they fall back to the library's own.
vrt::ErrorClass* g_libraryErrors = nullptr;
vrt::IniClass* g_librarySettings = nullptr;
TagSetClass g_tags;
// The dictionary's init and kill entries. By default they are CORVALDE's; setDictionaryEntries can
// replace them before INIT or KILL runs.
DictionaryEntries g_dictionary{&CORVALDE::INIT, &CORVALDE::KILL};

const QString kIniName = QStringLiteral("Standard.ini");
const QString kLangSection = QStringLiteral("QuilvoLang");
const QString kLangKey = QStringLiteral("UseLanguage");

} // namespace

// Needs g_ownErrors, g_ownSettings and g_translator to exist already; load creates all three just
// before calling this.
void InitDllGlobals()
{
    g_ownErrors->init();
    g_ownSettings->init(QStringLiteral("Velmora"), 1);
    // Settings always point at the library's own object here. Errors keep a pointer that was
    // already set and fall back to the own object only when none was.
    g_librarySettings = g_ownSettings.get();
    if (!g_libraryErrors)
        g_libraryErrors = g_ownErrors.get();
    g_translator->INIT();
    corvalde::setDataFolderFromCurrent();

    vrt::IniFile dataIni(corvalde::dataPath(kIniName));
    // A blank UseLanguage in the data folder's Standard.ini is filled with the default language
    // before the language setting is read.
    if (dataIni.get(kLangSection, kLangKey).trimmed().isEmpty())
        dataIni.put(kLangSection, kLangKey, QString::number(corvalde::DefaultLanguage));
    // A false result (an unknown setting) is ignored here, and the regional texts stay as they
    // were.
    setUpLanguage(corvalde::languageSetting());

    AlternateRowColor = QStringLiteral("16774378");
    g_translator->QVINIT(QString::fromStdString(G::QVFile), G::QVLang, QStringLiteral("Velmora.qvs"), 0, 1);
    LoadedLanguage = G::QVLang;
    // Qt's own windows and every date follow the language the translator speaks.
    useLanguageForQt(G::QVLang);
    LoadedTranslationFile = QString::fromStdString(G::QVFile);
    g_translator->setUSEQUEUE(false);
    g_translator->setSILENCE(true);
    g_translator->setNOFILEUPDATE(true);
    g_translator->setEXTRACTTEXT({});
    // The runtime's error texts speak the start's language, as they do after a change.
    setRuntimeErrorTexts(*g_translator);
    installTranslatorHooks(*g_translator);
}

// Accepts "1", "2" or "3" after trimming; any other value returns false and changes nothing. Only
// "1" replaces the alphabet, the case tables, the month names and the button captions. "2" and "3"
// change only the charset and keep the current texts. All three accepted values set Arial 10.
bool setUpLanguage(const QString& useLanguage)
{
    vrt::RegionalTexts t = vrt::regionalTexts();
    const QString v = useLanguage.trimmed();
    if (v == QLatin1String("1")) {
        t.charset = 238;
        t.collation = QStringLiteral("ABCČĆDĐEFGHIJKLMNOPQRSŠTUVWXYZŽabcčćdđefghijklmnopqrsštuvwxyzž");
        t.upperCase = QStringLiteral("ABCČĆDĐEFGHIJKLMNOPQRSŠTUVWXYZŽ");
        t.lowerCase = QStringLiteral("abcčćdđefghijklmnopqrsštuvwxyzž");
        t.shortMonthNames = QStringLiteral("Si,Ve,Ož,Tr,Sv,Lp,Sr,Ko,Ru,Ls,St,Pr").split(QLatin1Char(','));
        t.monthNames = QStringLiteral("Siječanj,Veljača,Ožujak,Travanj,Svibanj,Lipanj,Srpanj,Kolovoz,Rujan,Listopad,Studeni,Prosinac").split(QLatin1Char(','));
        // Retry is "Probaj opet" and Ignore "Zanemari": the message boxes show these captions.
        t.buttonCaptions = QStringLiteral("OK,&Da,&Ne,&Prekini,Probaj &opet,&Zanemari,&Prekid,&Upute").split(QLatin1Char(','));
    } else if (v == QLatin1String("2")) {
        t.charset = 0;
    } else if (v == QLatin1String("3")) {
        t.charset = 204;
    } else {
        return false;
    }
    t.fontFace = QStringLiteral("Arial");
    t.fontSize = 10;
    vrt::setRegionalTexts(t);
    // The default font of every window (fontconfig gives Arial's metric-compatible face).
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QFont font(t.fontFace);
        font.setPointSize(t.fontSize);
        QGuiApplication::setFont(font);
    }
    return true;
}

void load()
{
    // Runs once even when called from several entry points or threads. The own error and settings
    // objects are created before InitDllGlobals, which uses them.
    std::call_once(g_loadOnce, [] {
        corvalde::load();
        g_tags.Init();
        g_limiter = std::make_unique<SSTF::LIMITSTARTSCLASS>();
        g_translator = std::make_unique<QUILVO>();
        // The runtime's own texts (why a file was not saved) follow the program's language.
        vrt::setTextTranslator([](const QString& text) { return g_translator ? g_translator->QVSTR(text) : text; });
        // Every library window checks, as it opens, whether the language changed since the
        // library last set its texts.
        pxp::setLibraryWindowOpening([] { refreshTranslationIfChanged(); });
        g_ownErrors = std::make_unique<vrt::ErrorClass>();
        g_ownSettings = std::make_unique<vrt::IniClass>();
        InitDllGlobals();
        // Set last, so unload never acts on a half-built state.
        g_loaded = true;
    });
}

void unload()
{
    // The exchange makes a second unload, or one without a finished load, return at once.
    if (!g_loaded.exchange(false))
        return;
    // Library windows stop triggering a translation refresh before the translator is killed.
    pxp::setLibraryWindowOpening({});
    g_translator->QVKILL();
    g_translator->KILL();
    g_ownSettings->kill();
    g_librarySettings = nullptr;
    g_libraryErrors = nullptr;
    g_tags.Kill();
}

void INIT(vrt::ErrorClass* errors, vrt::IniClass* settings)
{
    // load runs first even on a repeated call. Only the first INIT since start, or since
    // resetForTest, binds the pointers. A null argument keeps the current object.
    load();
    if (g_initFlag.exchange(true))
        return;
    if (errors)
        g_libraryErrors = errors;
    if (settings)
        g_librarySettings = settings;
    corvalde::BindThreadManagers(g_libraryErrors);
    // The dictionary receives the arguments exactly as passed, nulls included, not the fallbacks
    // chosen above.
    g_dictionary.init(errors, settings);
}

void KILL()
{
    if (g_killFlag.exchange(true))
        return;
    g_dictionary.kill();
}

vrt::ErrorClass* LibraryErrors() { return g_libraryErrors; }
vrt::IniClass* LibrarySettings() { return g_librarySettings; }
// Calls load first, so the reference is valid even before INIT.
QUILVO& translator() { load(); return *g_translator; }
SSTF::LIMITSTARTSCLASS& startLimiter() { load(); return *g_limiter; }
TagSetClass& tagSet() { return g_tags; }

void setDictionaryEntries(DictionaryEntries entries) { g_dictionary = entries; }

// Clears only the INIT and KILL flags, and points the library objects back at the own ones, or at
// null if load never ran. load's once_flag and g_loaded stay as they are.
void resetForTest()
{
    g_initFlag = false;
    g_killFlag = false;
    g_libraryErrors = g_ownErrors ? g_ownErrors.get() : nullptr;
    g_librarySettings = g_ownSettings ? g_ownSettings.get() : nullptr;
}

} // namespace VelmoraDll
