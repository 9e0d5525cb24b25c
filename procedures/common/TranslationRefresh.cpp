/*
 * Reloads the translation tables and pushes the translated runtime texts (character set, button
 * captions, month names, error texts) into the regional-text settings. It then re-translates the
 * shown error entries from their untranslated copies and adds them back to the error class.
 * refreshTranslationIfChanged does this only when the language or file differs from the last
 * loaded pair, and records the new pair afterwards. The character set is also kept under a mutex
 * for runtimeCharset.
 */
#include "procedures/common/TranslationRefresh.h"
#include "procedures/common/QtTexts.h"

#include "data/Globals.h"
#include "procedures/common/VelmoraDll.h"
#include "runtime/ErrorClass.h"
#include "runtime/RegionalTexts.h"
#include "services/Quilvo.h"

#include <mutex>

namespace VelmoraDll {

namespace {

const char* const kEnvPrefix = "_ENV:";
// The name the translation tables know the system character set by.
const char* const kCharsetKey = "_ENV:SYSTEMCHARSET";
const char* const kButtons = "OK,&Yes,&No,&Abort,&Retry,&Ignore,Cancel,&Help";
const char* const kMonths = "January,February,March,April,May,June,July,August,September,October,November,December";
const char* const kShortMonths = "Jan,Feb,Mar,Apr,May,Jun,Jul,Aug,Sep,Oct,Nov,Dec";

std::mutex g_mutex;
int g_charset = 0;

QString translated(QUILVO& t, const QString& text)
{
    const QString sub = t.QVSUB(text);
    // When TRANSLANG() is 1 only QVSUB substitution is applied; otherwise the substituted text
    // also goes through QVSTR.
    return t.TRANSLANG() == 1 ? sub : t.QVSTR(sub);
}

// A translated list keeps the English entry wherever the translation has none.
QStringList translatedList(QUILVO& t, const char* english)
{
    const QStringList base = QString::fromLatin1(english).split(QLatin1Char(','));
    const QStringList out = translated(t, QString::fromLatin1(english)).split(QLatin1Char(','));
    QStringList result;
    // For example, a translated month list "Jan.,,Mar." gives "Jan.", the English "February" and
    // "Mar.", and every later month stays English because the translation has no entry for it.
    for (int i = 0; i < base.size(); ++i)
        result << (i < out.size() && !out[i].isEmpty() ? out[i] : base[i]);
    return result;
}

int charsetFor(QUILVO& t)
{
    const QString key = QString::fromLatin1(kCharsetKey);
    const QString env = QString::fromLatin1(kEnvPrefix);
    QString v = t.TRANSLANG() == 1 ? t.QVSUB(key) : t.QVSTR(key);
    // A QVSTR result that still starts with "_ENV:" falls back to QVSUB; a value that still starts
    // with it gives charset 0, and non-numeric text also gives 0 through toInt.
    if (t.TRANSLANG() != 1 && v.startsWith(env))
        v = t.QVSUB(key);
    return v.startsWith(env) ? 0 : v.trimmed().toInt();
}

void SetRuntimeTexts(QUILVO& t)
{
    // Collation and case tables stay as the start-up set them: they belong to the data's
    // language, not to the language of the window texts.
    vrt::RegionalTexts r = vrt::regionalTexts();
    r.charset = charsetFor(t);
    r.buttonCaptions = translatedList(t, kButtons);
    r.monthNames = translatedList(t, kMonths);
    r.shortMonthNames = translatedList(t, kShortMonths);
    vrt::setRegionalTexts(r);
    setRuntimeErrorTexts(t);
    // The lock guards only g_charset; the regional texts were already set without it.
    std::lock_guard<std::mutex> lock(g_mutex);
    g_charset = r.charset;
}

} // namespace

void setRuntimeErrorTexts(QUILVO& translator)
{
    vrt::RegionalTexts r = vrt::regionalTexts();
    r.errorTexts.clear();
    // The error texts are rebuilt from the English table each time, so texts from an earlier
    // language never feed a new translation.
    for (const auto& [n, text] : vrt::englishErrorTexts())
        r.errorTexts[n] = translated(translator, text);
    vrt::setRegionalTexts(r);
}

std::map<int, QString> runtimeErrorTexts()
{
    std::map<int, QString> texts;
    // Keys come from the English table, while values are the texts now in effect.
    for (const auto& [n, english] : vrt::englishErrorTexts())
        texts[n] = vrt::errorText(n);
    return texts;
}

int runtimeCharset()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_charset;
}

void S_RefreshTranslation(QUILVO& translator, vrt::ErrorClass& errors, const QString& translationFile, int language)
{
    // The currently shown entries are removed by id before the reload; the loop below adds them
    // back with new texts.
    for (const vrt::ErrorEntry& e : translator.ERRORSQ())
        errors.removeError(e.id);
    translator.QVDLC(translationFile, language);
    SetRuntimeTexts(translator);
    // Always from the untranslated copies, so changing languages never translates a
    // translation; the whole translation is kept, however long.
    std::vector<vrt::ErrorEntry> shown = translator.ERRORSQ();
    const std::vector<vrt::ErrorEntry> originals = translator.ERRORSQ2();
    // Only positions present in both lists are re-translated and re-added; shown entries past the
    // originals' count are not added back.
    const size_t n = std::min(shown.size(), originals.size());
    for (size_t i = 0; i < n; ++i) {
        vrt::ErrorEntry& entry = shown[i];
        entry.title = translator.QVSTR(originals[i].title);
        entry.text = translator.QVSTR(originals[i].text);
        translator.setShownError(i, entry.title, entry.text);
        errors.addErrors({entry});
    }
}

void S_RefreshTranslation()
{
    if (vrt::ErrorClass* errors = LibraryErrors())
        S_RefreshTranslation(translator(), *errors, QString::fromStdString(G::QVFile), G::QVLang);
}

bool refreshTranslationIfChanged(QUILVO& translator, vrt::ErrorClass& errors, const QString& translationFile,
                                 int language)
{
    // Nothing is reloaded when both match; the loaded pair is recorded only after a refresh.
    if (language == LoadedLanguage && translationFile == LoadedTranslationFile)
        return false;
    S_RefreshTranslation(translator, errors, translationFile, language);
    useLanguageForQt(language);
    LoadedLanguage = language;
    LoadedTranslationFile = translationFile;
    return true;
}

bool refreshTranslationIfChanged()
{
    vrt::ErrorClass* errors = LibraryErrors();
    // Without the library's error class nothing is refreshed and the loaded pair is left
    // unchanged.
    if (!errors)
        return false;
    return refreshTranslationIfChanged(translator(), *errors, QString::fromStdString(G::QVFile), G::QVLang);
}

} // namespace VelmoraDll
