#pragma once

// The texts Qt's own windows show (the buttons of message boxes and button boxes, the file
// dialog, the editing menu of entries) in the program's language, whatever the system's
// locale; and the program's locale for dates and numbers likewise. `language` is the
// UseLanguage setting: 1 Croatian, 2 English, 3 Russian.
namespace VelmoraDll {

void useLanguageForQt(int language);
// The language last given (0 when none was).
int languageForQt();

// Qt's own English text in the program's language (unchanged for English); for tests.
const char* qtText(const char* source, int language);

} // namespace VelmoraDll
