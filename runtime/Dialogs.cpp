/*
 * Routes each runtime operation (message box, stop, halt and the four dialogs) to an installed
 * hook, else to the built-in handler, which asks the current Presenter. Hooks live in seven fixed
 * slots and the presenter in one shared pointer, each guarded by its own mutex. The presenter is
 * made on first use by the registered maker, else as a text-only one. halt and requestQuit end the
 * program through the Qt event loop when one can be reached, else through exit.
 */
#include "runtime/Dialogs.h"
#include "runtime/MessageBox.h"
#include "runtime/Odbc.h"

#include "runtime/PresenterSlot.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace vrt {
namespace {

std::mutex g_hookMutex;
std::array<HookProc, 7> g_hooks;
// A slot counts only once installHook has set its flag; before that the built-in handler answers
// even though the variant holds an empty function.
std::array<bool, 7> g_hookSet{};

std::mutex g_presenterMutex;
std::shared_ptr<Presenter> g_presenter;
std::unique_ptr<Presenter> (*g_makeDefault)() = nullptr;

std::atomic<bool> g_quitRequested{false};

// `number` is a HookNumber (1..7). A slot holding another alternative, or an empty function, gives
// an empty Fn, so the caller falls through to the built-in handler.
template <class Fn>
Fn hookOf(int number)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    const int i = number - 1;
    if (!g_hookSet[i])
        return {};
    if (auto* fn = std::get_if<Fn>(&g_hooks[i]))
        return *fn;
    return {};
}

// Without the runtime's widget part nothing can be shown: texts go to the error stream and
// every box gets the answer nobody pressing a button would give.
class TextPresenter final : public Presenter {
public:
    int message(const MessageArgs& a) override
    {
        // Bars are already turned into line breaks by messageLines, or kept on purpose, so
        // printing breaks none.
        printInstead(messageLines(a), false);
        return unansweredButton(a);
    }
    bool stop(const QString& text) override
    {
        printInstead(text);
        // A stop with nobody to answer goes on rather than ends the program.
        return true;
    }
    void halt(int, const QString& text) override
    {
        if (!text.isEmpty())
            printInstead(text);
    }
    bool colorDialog(const QString&, QColor&) override { return false; }
    bool fileDialog(FileDialogArgs&) override { return false; }
    bool fontDialog(const QString&, QFont&) override { return false; }
    bool printerDialog(const QString&) override { return false; }
    bool openUrl(const QUrl&) override { return false; }
};

} // namespace

QString messageLines(const MessageArgs& a)
{
    return a.style & MESSAGE_TEXT_AS_WRITTEN ? a.text : QString(a.text).replace(QLatin1Char('|'), QLatin1Char('\n'));
}

void printInstead(const QString& text, bool barsBreak)
{
    // Named as a command-line program names itself: "korbelsteen: ...".
    const QString program = QCoreApplication::instance() ? QFileInfo(QCoreApplication::applicationFilePath()).fileName()
                                                         : QStringLiteral("velmora");
    const QString shown = barsBreak ? QString(text).replace(QLatin1Char('|'), QLatin1Char('\n')) : text;
    const QString line = program + QStringLiteral(": ") + shown.trimmed() + QLatin1Char('\n');
    std::fputs(line.toLocal8Bit().constData(), stderr);
    // Flushed at once so the text is out before a following exit.
    std::fflush(stderr);
}

// The answer of a box nobody can press: its default, else the one that commits to least.
int unansweredButton(const MessageArgs& a)
{
    // No buttons means a plain OK box. With YES|NO and no default, CANCEL is absent and NO (4) is
    // returned.
    const int mask = a.buttons ? a.buttons : BUTTON_OK;
    if (a.defaultButton & mask)
        return a.defaultButton;
    for (int b : {BUTTON_CANCEL, BUTTON_NO, BUTTON_ABORT, BUTTON_OK, BUTTON_IGNORE, BUTTON_YES, BUTTON_RETRY})
        if (mask & b)
            return b;
    // Reached only when the mask holds no button from the list, such as HELP alone.
    return BUTTON_CANCEL;
}

void setDefaultPresenterMaker(std::unique_ptr<Presenter> (*make)())
{
    std::lock_guard<std::mutex> lock(g_presenterMutex);
    g_makeDefault = make;
}

bool installHook(int number, HookProc proc, HookProc* previous)
{
    // The variant's index must match the slot, for example a MessageFn only in slot 6.
    if (number < 1 || number > 7 || int(proc.index()) != number - 1)
        return false;
    std::lock_guard<std::mutex> lock(g_hookMutex);
    const int i = number - 1;
    // Hands back the stored variant; after resetHooks it is an empty function of the slot's own
    // kind.
    if (previous)
        *previous = g_hooks[i];
    g_hooks[i] = std::move(proc);
    g_hookSet[i] = true;
    return true;
}

HookProc currentHook(int number)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    // at() throws std::out_of_range for a number outside 1..7.
    return g_hooks.at(number - 1);
}

void resetHooks()
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_hooks = {};
    // index i must hold alternative i so a later currentHook() has the right kind
    g_hooks[0] = ColorDialogFn{};
    g_hooks[1] = FileDialogFn{};
    g_hooks[2] = FontDialogFn{};
    g_hooks[3] = PrinterDialogFn{};
    g_hooks[4] = HaltFn{};
    g_hooks[5] = MessageFn{};
    g_hooks[6] = StopFn{};
    g_hookSet = {};
}

namespace {
struct HookInit {
    // Runs during static initialisation, after the mutex and arrays defined above, so every slot
    // holds its own alternative before any call.
    HookInit() { resetHooks(); }
} g_hookInit;
} // namespace

void setPresenter(std::shared_ptr<Presenter> p)
{
    std::lock_guard<std::mutex> lock(g_presenterMutex);
    g_presenter = std::move(p);
}

std::shared_ptr<Presenter> heldPresenter()
{
    std::lock_guard<std::mutex> lock(g_presenterMutex);
    // Made lazily under the lock, so concurrent first calls build only one presenter.
    if (!g_presenter) {
        if (g_makeDefault)
            g_presenter = g_makeDefault();
        else
            g_presenter = std::make_unique<TextPresenter>();
    }
    // The returned copy keeps the presenter alive even if setPresenter replaces it meanwhile.
    return g_presenter;
}

Presenter& presenter() { return *heldPresenter(); }

void requestQuit(int code)
{
    g_quitRequested = true;
    auto* app = QCoreApplication::instance();
    // On the main thread inside a running loop, exit() makes the loop return `code`.
    if (app && QThread::currentThread() == app->thread() && QThread::currentThread()->loopLevel() > 0) {
        QCoreApplication::exit(code); // leaves every running loop; main then shuts down
        return;
    }
    if (app && QThread::currentThread() != app->thread()) {
        // From another thread the exit is queued to the application's thread rather than ending
        // the process under it.
        QMetaObject::invokeMethod(app, [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
        return;
    }
    // No application, or the main thread with no loop running: the process ends at once.
    std::exit(code);
}

bool quitRequested()
{
    return g_quitRequested;
}

namespace builtin {
int message(const MessageArgs& a) { return heldPresenter()->message(a); }
void stop(const QString& text)
{
    // A refusal to go on is routed through vrt::halt, so an installed halt hook still sees it.
    if (!heldPresenter()->stop(text))
        vrt::halt(0, {});
}
void halt(int code, const QString& text)
{
    heldPresenter()->halt(code, text);
    // The presenter shows the text first; only then is the program asked to end.
    requestQuit(code);
}
bool colorDialog(const QString& t, QColor& c) { return heldPresenter()->colorDialog(t, c); }
bool fileDialog(FileDialogArgs& a) { return heldPresenter()->fileDialog(a); }
bool fontDialog(const QString& t, QFont& f) { return heldPresenter()->fontDialog(t, f); }
bool printerDialog(const QString& t) { return heldPresenter()->printerDialog(t); }
} // namespace builtin

int message(const MessageArgs& args)
{
    // An installed hook fully replaces the built-in; a decorating hook calls builtin::message
    // itself.
    if (auto fn = hookOf<MessageFn>(HOOK_MESSAGE))
        return fn(args);
    return builtin::message(args);
}

int message(const QString& text, const QString& caption, Icon icon, int buttons, int defaultButton)
{
    return message(MessageArgs{text, caption, icon, buttons, defaultButton, 0});
}

void stop(const QString& text)
{
    // A save refused because the database is damaged: the damage was told once, with what to
    // do, and the program goes on reading; a stop window would end it over a write it cannot
    // make anyway.
    if (odbc::anyDamaged() && odbc::isDamageText(text.toStdString()))
        return;
    if (auto fn = hookOf<StopFn>(HOOK_STOP))
        return fn(text);
    builtin::stop(text);
}

void halt(int code, const QString& text)
{
    if (auto fn = hookOf<HaltFn>(HOOK_HALT))
        return fn(code, text);
    builtin::halt(code, text);
}

bool colorDialog(const QString& title, QColor& colour)
{
    if (auto fn = hookOf<ColorDialogFn>(HOOK_COLORDIALOG))
        return fn(title, colour);
    return builtin::colorDialog(title, colour);
}

bool fileDialog(FileDialogArgs& args)
{
    if (auto fn = hookOf<FileDialogFn>(HOOK_FILEDIALOG))
        return fn(args);
    return builtin::fileDialog(args);
}

bool fontDialog(const QString& title, QFont& font)
{
    if (auto fn = hookOf<FontDialogFn>(HOOK_FONTDIALOG))
        return fn(title, font);
    return builtin::fontDialog(title, font);
}

bool printerDialog(const QString& title)
{
    if (auto fn = hookOf<PrinterDialogFn>(HOOK_PRINTERDIALOG))
        return fn(title);
    return builtin::printerDialog(title);
}

bool openWithDesktop(const QUrl& url) { return heldPresenter()->openUrl(url); }

} // namespace vrt
