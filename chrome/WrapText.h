#pragma once
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <vector>

namespace MH {

// The width of a piece of text in pixels.
using TextMeasurer = std::function<int(QStringView)>;

// Cuts `text` into one line for each width of `widths`: after the last whole word that fits,
// at a carriage return or a line feed (the pair of them is one break), or inside a word wider than the
// line. Blanks at a break are not carried to the next line. Every line takes at least one
// character, so a column narrower than a letter still shows the text, a letter a line. A
// character is what the reader sees as one (an emoji, a letter with its marks): never split. Lines
// past the end of the text are empty; text left after the last line is not shown.
QStringList wrapLines(const QString& text, const std::vector<int>& widths, const TextMeasurer& measure);

} // namespace MH
