#pragma once
#include <QString>
#include <QLocale>
#include <QStringList>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace vrt {

// The runtime's language-dependent texts and default font. Character sets mean nothing with
// Unicode text; the number is kept because callers read it back.
struct RegionalTexts {
    int charset = 0;
    QString fontFace = QStringLiteral("Arial");
    int fontSize = 10;
    QString collation;          // letters in sort order; empty = Unicode order
    QString upperCase, lowerCase;
    QStringList monthNames;     // 12, empty = the locale's
    QStringList shortMonthNames;
    QStringList buttonCaptions; // OK, Yes, No, Abort, Retry, Ignore, Cancel, Help
    std::map<int, QString> errorTexts; // by error number; a number not held = its English text

    // Compares two texts by the collation alphabet (letters outside it sort after, by code).
    int compare(const QString& a, const QString& b) const;
};

RegionalTexts regionalTexts();
void setRegionalTexts(const RegionalTexts& texts);

// The stock name of `month` (1..12) in the language the texts were last set for: the runtime's
// own names once set, else the default locale's standalone (nominative) name.
QString monthName(int month, QLocale::FormatType format = QLocale::LongFormat);
// The runtime's error numbers with their English texts, in number order.
const std::vector<std::pair<int, QString>>& englishErrorTexts();
// The stock text of error number `code` in the current language; empty for a number the
// runtime has no text for.
QString errorText(int code);

// The runtime's own texts in the program's language: the program gives its translator here
// (none: the texts as they are written). A composed text translates its template and parts
// before composing, because a table knows only the parts. Any thread may ask.
using TextTranslator = std::function<QString(const QString&)>;
TextTranslator setTextTranslator(TextTranslator translator); // returns the previous one
QString translated(const QString& text);

} // namespace vrt
