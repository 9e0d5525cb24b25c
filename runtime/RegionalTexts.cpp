/*
 * Holds one process-wide RegionalTexts and one text translator, each behind its own mutex, and
 * answers collation, month names, error texts and translations from them. Readers take a copy
 * under the lock and work on that copy. Month names and error texts fall back to the locale's
 * names and to the built-in English table when no runtime text is set.
 */
#include "runtime/RegionalTexts.h"

namespace vrt {
namespace {
std::mutex g_mutex;
RegionalTexts g_texts;
std::mutex g_translatorMutex;
TextTranslator g_translator;
} // namespace

int RegionalTexts::compare(const QString& a, const QString& b) const
{
    auto rank = [this](QChar c) -> int {
        const int i = collation.indexOf(c);
        // A letter in the collation ranks by its place there, and any other letter ranks 0x10000
        // plus its code, after every collation letter. With collation "ab", 'b' ranks 1 and 'z'
        // ranks 0x1007A. An empty collation ranks everything by code.
        return i >= 0 ? i : 0x10000 + c.unicode();
    };
    const int n = std::min(a.size(), b.size());
    for (int i = 0; i < n; ++i) {
        const int ra = rank(a[i]), rb = rank(b[i]);
        if (ra != rb)
            return ra < rb ? -1 : 1;
    }
    // When the texts are equal up to the shorter length, the shorter text sorts first, so "ab"
    // comes before "abc".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

RegionalTexts regionalTexts()
{
    std::lock_guard<std::mutex> l(g_mutex);
    return g_texts;
}

void setRegionalTexts(const RegionalTexts& texts)
{
    std::lock_guard<std::mutex> l(g_mutex);
    g_texts = texts;
}

QString monthName(int month, QLocale::FormatType format)
{
    const RegionalTexts t = regionalTexts();
    const QStringList& names = format == QLocale::LongFormat ? t.monthNames : t.shortMonthNames;
    // The runtime's names are used only when all twelve are held and this one is not empty;
    // otherwise the locale's standalone name is used.
    if (names.size() == 12 && month >= 1 && month <= 12 && !names[month - 1].isEmpty())
        return names[month - 1];
    return QLocale().standaloneMonthName(month, format);
}

const std::vector<std::pair<int, QString>>& englishErrorTexts()
{
    // Built once, on the first call; C++ makes that first initialisation thread-safe.
    static const std::vector<std::pair<int, QString>> texts = [] {
        const std::pair<int, const char*> english[] = {
            {2, "File Not Found"}, {3, "Path Not Found"}, {4, "Too Many Open Files"}, {5, "Access Denied"},
            {7, "Memory Corrupted"}, {8, "Insufficient Memory"}, {15, "Invalid Drive"}, {30, "Entry Not Found"},
            {32, "File Is Already Locked"}, {33, "Record Not Available"}, {35, "Record Not Found"},
            {36, "Invalid Data File"}, {37, "File Not Open"}, {38, "Invalid Key File"}, {40, "Creates Duplicate Key"},
            {43, "Record Is Already Held"}, {45, "Invalid Filename"}, {46, "Key Files must be Rebuilt"},
            {47, "Invalid File Declaration"}, {48, "Unable to log transaction"}, {52, "File Already Open"},
            {54, "No Create Attribute"}, {55, "File Must Be Shared"}, {56, "Logout Already Active"},
            {57, "Invalid Memo File"}, {63, "Exclusive Access Required"}, {64, "Sharing Violation"},
            {65, "Unable to rollback transaction"}, {73, "Memo File is Missing"}, {75, "Invalid Field Type Descriptor"},
            {76, "Invalid Index String"}, {77, "Unable To Access Index"}, {78, "Invalid Number Of Parameters"},
            {79, "Unsupported Data Type in File"}, {80, "Function not supported"}, {88, "Invalid Key Length"},
            {89, "Record Changed By Another Station"}, {90, "File System Error"}, {91, "No Logout Active"},
            {92, "BUILD in Progress"}, {93, "BUILD Cancelled"}, {94, "Record limit exceeded"}, {97, "Stream Error"},
            {100, "Trigger Error"},
        };
        std::vector<std::pair<int, QString>> out;
        for (const auto& [n, text] : english)
            out.emplace_back(n, QString::fromLatin1(text));
        return out;
    }();
    return texts;
}

QString errorText(int code)
{
    {
        std::lock_guard<std::mutex> l(g_mutex);
        const auto it = g_texts.errorTexts.find(code);
        // An empty runtime text counts as none and falls through to the English table, which is
        // searched after the lock is released.
        if (it != g_texts.errorTexts.end() && !it->second.isEmpty())
            return it->second;
    }
    for (const auto& [n, text] : englishErrorTexts())
        if (n == code)
            return text;
    // A code found in neither place gives an empty string.
    return {};
}

TextTranslator setTextTranslator(TextTranslator translator)
{
    std::lock_guard<std::mutex> l(g_translatorMutex);
    // The swap hands the previous translator back through the parameter.
    std::swap(g_translator, translator);
    return translator;
}

QString translated(const QString& text)
{
    TextTranslator translator;
    {
        std::lock_guard<std::mutex> l(g_translatorMutex);
        // The translator is copied under the lock and called outside it, so a translator may
        // itself call translated or setTextTranslator without a deadlock.
        translator = g_translator;
    }
    return translator ? translator(text) : text;
}

} // namespace vrt
