#pragma once
#include <memory>

class QMessageBox;

namespace vrt {

struct MessageArgs;

// The box the runtime's messages show: the text (a '|' breaks its line), the caption, the
// icon and the asked buttons captioned with the stock captions of the current language.
std::unique_ptr<QMessageBox> makeMessageBox(const MessageArgs& args);
// Shows that box and waits for its answer: the button pressed, or on Esc and the title bar's
// close the one Qt takes for it; a box closed by a session end answers Cancel or No.
int runMessageBox(const MessageArgs& args);

} // namespace vrt
