#include "runtime/Text.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

namespace vrt {

namespace {

bool isLow(char16_t unit) { return (unit & 0xFC00) == 0xDC00; }

// Low surrogates among units [from, to). Counted in runs of a fixed length, which the
// compiler turns into vector code: texts are clipped at thousands of characters.
qsizetype lowSurrogates(const char16_t* units, qsizetype from, qsizetype to)
{
    constexpr qsizetype Run = 64;
    qsizetype lows = 0;
    qsizetype i = from;
    for (; i + Run <= to; i += Run) {
        unsigned short n = 0;
        for (qsizetype k = 0; k < Run; ++k)
            n += isLow(units[i + k]);
        lows += n;
    }
    for (; i < to; ++i)
        lows += isLow(units[i]);
    return lows;
}

} // namespace

qsizetype clipLength(QStringView text, int maxChars)
{
    // A text of no more code units than the limit has no more characters either.
    const qsizetype size = text.size();
    if (maxChars < 0 || size <= maxChars)
        return size;
    // A low surrogate is the second half of a character, so the cut lies one unit further for
    // each one before it; counting those moves the cut until no more are passed.
    const char16_t* units = text.utf16();
    qsizetype counted = 0, end = maxChars;
    while (counted < end) {
        const qsizetype lows = lowSurrogates(units, counted, end);
        counted = end;
        end = std::min(size, end + lows);
    }
    while (end < size && isLow(units[end]))
        ++end;
    return end;
}

QString clip(const QString& text, int maxChars)
{
    const qsizetype end = clipLength(text, maxChars);
    return end == text.size() ? text : text.left(end);
}

std::string clipUtf8(const std::string& text, int maxChars)
{
    // A text of no more bytes than the limit has no more characters either: most texts.
    if (maxChars < 0 || text.size() <= size_t(maxChars))
        return text;
    int chars = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c & 0xC0) == 0x80)
            continue; // continuation byte
        if (chars == maxChars)
            return text.substr(0, i);
        ++chars;
    }
    return text;
}

QString clipTrailing(const QString& text)
{
    int n = text.size();
    while (n > 0 && text[n - 1] == QLatin1Char(' '))
        --n;
    return text.left(n);
}

bool isUtf8(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes); // the decoding runs only when converted
    return !utf8.hasError() && text.size() >= 0;
}

QString decodeTextLine(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        QStringDecoder cp1250("windows-1250", QStringDecoder::Flag::Stateless);
        if (cp1250.isValid())
            text = cp1250.decode(bytes);
    }
    return text;
}

std::optional<QString> decodeTextFile(const QByteArray& bytes)
{
    QString text;
    const auto marked = QStringConverter::encodingForData(bytes);
    if (marked && *marked != QStringConverter::Utf8) {
        QStringDecoder wide(*marked, QStringDecoder::Flag::Stateless);
        text = wide.decode(bytes);
        if (wide.hasError())
            return std::nullopt;
    } else {
        text = decodeTextLine(bytes);
    }
    // Tabs, line and page breaks, DOS's end-of-file mark and a terminal's escapes are text.
    const auto binary = [](QChar c) {
        const char16_t u = c.unicode();
        return u < 0x20 && u != u'\t' && u != u'\n' && u != u'\v' && u != u'\f' && u != u'\r' && u != 0x1A &&
               u != 0x1B;
    };
    if (std::any_of(text.cbegin(), text.cend(), binary))
        return std::nullopt;
    return text;
}

std::optional<QByteArray> encodeCp1250(const QString& text)
{
    QStringEncoder cp1250("windows-1250", QStringEncoder::Flag::Stateless);
    if (!cp1250.isValid())
        return std::nullopt;
    QByteArray out = cp1250(text);
    // A character without a place may come out as "?" unflagged: read it back to be sure.
    QStringDecoder back("windows-1250", QStringDecoder::Flag::Stateless);
    if (cp1250.hasError() || QString(back(out)) != text)
        return std::nullopt;
    return out;
}

} // namespace vrt
