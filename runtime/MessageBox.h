#pragma once
#include <QString>

#include <memory>

class QMessageBox;

namespace vrt {

struct MessageArgs;

// A '|' breaks a line of a message's text. This flag of `MessageArgs::style` (beside
// MESSAGE_ANSWER_REQUIRED) keeps it a character, for a text naming files (a name may hold
// one): only '\n' breaks its lines.
enum MessageTextStyle : int { MESSAGE_TEXT_AS_WRITTEN = 2 };
// The lines a message shows: its text with each '|' a line break unless written as it is.
QString messageLines(const MessageArgs& args);

// The box the runtime's messages show: the text (`messageLines`), the caption, the
// icon and the asked buttons captioned with the stock captions of the current language.
std::unique_ptr<QMessageBox> makeMessageBox(const MessageArgs& args);
// Shows that box and waits for its answer: the button pressed, or on Esc and the title bar's
// close the one Qt takes for it; a box closed by a session end answers Cancel or No.
int runMessageBox(const MessageArgs& args);

} // namespace vrt
