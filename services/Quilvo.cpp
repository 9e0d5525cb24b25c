/*
 * Gives a translator object its own versions of the runtime's seven operations (colour, file, font
 * and printer dialogs, halt, message, stop) and holds the program-wide translator pointer.
 * INITHOOK puts a forwarder in a runtime slot and keeps the handler that was there before in
 * m_def. Each forwarder holds only a weak reference, so it calls the matching method while the
 * object lives and the runtime's builtin after that. Each method translates its texts with QVSTR,
 * unless a replacement is already running on this thread, and then calls the saved handler or the
 * builtin.
 */
#include "services/Quilvo.h"

#include "runtime/CallOut.h"
#include "runtime/Dialogs.h"
#include "runtime/Text.h"
#include "services/StopWindow.h"

#include <atomic>

namespace {

// A translation of a replacement runs once: a translator's replacement that reaches another
// translator's (each library installs its own) passes straight through to the handler below.
thread_local int t_replacing = 0;
// A counter rather than a flag, so nested replacements unwind correctly; the destructor lowers it
// even when the handler throws.
struct Replacing {
    Replacing() { ++t_replacing; }
    ~Replacing() { --t_replacing; }
};

} // namespace

// m_self is the one strong owner of the pointer to this object, and the forwarders take weak
// references from it.
QUILVO::QUILVO() : m_self(std::make_shared<QUILVO*>(this)), m_stopActions(&quilvo::StopActions::program()) {}

// Forwarders still installed find no object from here on.
QUILVO::~QUILVO() { m_self.reset(); }

// The frame queue is cleared on every call; the frame flag and the ENTRYPROP table are reset only
// when a start calls it (QVINIT passes true, QVKILL passes false).
void QUILVO::resetWindowState(bool starting)
{
    m_frameQ.clear();
    if (!starting)
        return;
    m_frameFlag = false;
    ENTRYPROP = {31746, 31747, 31748, 31749, 31868, 31873, 31248, 31942, 31994, 31994,
                 31995, 31996, 31837, 31851, 31859, 31846, 31873, 32006, 31867, 32003,
                 31897, 31880, 31904, 31881, 31834, 31831, 31832, 31752, 31756, 31750};
}

void QUILVO::languageChanged() { retranslateWindows(); }

// ---- hooks and the translated runtime operations

void QUILVO::INITHOOK(int hook, vrt::HookProc proc)
{
    // Slots outside 1..7 are ignored without a word.
    if (hook < 1 || hook > 7)
        return;
    vrt::HookProc previous;
    const vrt::HookProc mine = proc;
    // Nothing is recorded unless the runtime accepted the install, so m_def and m_qv only hold
    // handlers that really were in the slot.
    if (vrt::installHook(hook, std::move(proc), &previous)) {
        std::lock_guard<std::mutex> l(m_hookMutex);
        // Installing again must not take our own forwarder as the handler below us: it
        // would call itself for ever.
        const bool installedBefore = std::visit([](const auto& f) { return bool(f); }, m_qv[hook - 1]);
        // Only the first INITHOOK on a slot keeps `previous`; later calls would otherwise save our
        // own forwarder as the handler below.
        if (!installedBefore)
            m_def[hook - 1] = previous;
        m_qv[hook - 1] = mine;
    }
}

void QUILVO::SETHOOK(int hook)
{
    if (hook < 1 || hook > 7)
        return;
    std::lock_guard<std::mutex> l(m_hookMutex);
    // The stored forwarder is put back only if it holds the variant alternative that belongs to
    // this slot (alternative hook-1, e.g. alternative 2 for slot 3).
    if (m_qv[hook - 1].index() == size_t(hook - 1))
        vrt::installHook(hook, m_qv[hook - 1]);
}

void QUILVO::UNSETHOOK(int hook)
{
    if (hook < 1 || hook > 7)
        return;
    std::lock_guard<std::mutex> l(m_hookMutex);
    // Puts back the handler that was below our forwarder, under the same alternative check as
    // SETHOOK.
    if (m_def[hook - 1].index() == size_t(hook - 1))
        vrt::installHook(hook, m_def[hook - 1]);
}

// Returns a copy taken under the lock, so the handler runs without the mutex held. It returns an
// empty Fn when the slot holds another alternative.
template <class Fn>
Fn QUILVO::defaultHandler(int hook) const
{
    std::lock_guard<std::mutex> l(m_hookMutex);
    if (const auto* fn = std::get_if<Fn>(&m_def[hook - 1]))
        return *fn;
    return {};
}

bool QUILVO::COLORDIALOG(const QString& title, QColor& colour)
{
    const auto def = defaultHandler<vrt::ColorDialogFn>(vrt::HOOK_COLORDIALOG);
    // A nonzero t_replacing means an outer translator's replacement has already translated the
    // title, so it passes through unchanged.
    const QString shown = t_replacing ? title : QVSTR(title);
    Replacing r;
    return def ? def(shown, colour) : vrt::builtin::colorDialog(shown, colour);
}

bool QUILVO::FILEDIALOG(vrt::FileDialogArgs& args)
{
    const auto def = defaultHandler<vrt::FileDialogFn>(vrt::HOOK_FILEDIALOG);
    // Works on a copy so the caller's title is not changed; only the chosen file or files are
    // copied back.
    vrt::FileDialogArgs a = args;
    if (!t_replacing)
        a.title = QVSTR(args.title); // the extension list stays as it is
    Replacing r;
    const bool ok = def ? def(a) : vrt::builtin::fileDialog(a);
    args.file = a.file;
    args.files = a.files;
    return ok;
}

bool QUILVO::FONTDIALOG(const QString& title, QFont& font)
{
    const auto def = defaultHandler<vrt::FontDialogFn>(vrt::HOOK_FONTDIALOG);
    // A blank or space-only title becomes "Select Font" before it is translated.
    const QString shown = t_replacing ? title
                          : QVSTR(vrt::clipTrailing(title).isEmpty() ? QStringLiteral("Select Font") : title);
    Replacing r;
    return def ? def(shown, font) : vrt::builtin::fontDialog(shown, font);
}

bool QUILVO::PRINTERDIALOG(const QString& title)
{
    const auto def = defaultHandler<vrt::PrinterDialogFn>(vrt::HOOK_PRINTERDIALOG);
    const QString shown = t_replacing ? title : QVSTR(title);
    Replacing r;
    return def ? def(shown) : vrt::builtin::printerDialog(shown);
}

void QUILVO::HALT(int code, const QString& text)
{
    const auto def = defaultHandler<vrt::HaltFn>(vrt::HOOK_HALT);
    const QString shown = t_replacing ? text : QVSTR(text);
    Replacing r;
    def ? def(code, shown) : vrt::builtin::halt(code, shown);
}

int QUILVO::MESSAGE(const vrt::MessageArgs& args)
{
    const auto def = defaultHandler<vrt::MessageFn>(vrt::HOOK_MESSAGE);
    vrt::MessageArgs a = args;
    if (!t_replacing) {
        // A derived translator's lookup may end it: the message still shows, as it came.
        CallOut call(*this);
        // answerOr falls back to the untranslated text if the lookup ended the translator; after
        // that, call.alive() guards every use of this object.
        a.text = call.answerOr(args.text, [&] { return QVSTR(args.text); });
        // The row number stays out of the user's text; it helps only whoever keeps the table.
        if (call.alive())
            if (const long long row = lastRecordPosition())
                qCDebug(lcQuilvo) << "message text from row" << row;
        // A blank caption becomes "Info", and it is translated only while the translator is still
        // alive.
        const QString caption = vrt::clipTrailing(args.caption).isEmpty() ? QStringLiteral("Info") : args.caption;
        a.caption = call.alive() ? call.answerOr(caption, [&] { return QVSTR(caption); }) : caption;
    }
    Replacing r;
    return def ? def(a) : vrt::builtin::message(a);
}

// STOP and the window walk are in QuilvoWindow.cpp and StopWindow.cpp.

vrt::HookProc HOOKCOLORDIALOG(QUILVO& t)
{
    auto self = t.selfReference();
    return vrt::ColorDialogFn([self](const QString& title, QColor& c) {
        // lock() fails once the destructor has reset m_self, and the call then goes to the
        // runtime's own handler.
        auto p = self.lock();
        return p ? (*p)->COLORDIALOG(title, c) : vrt::builtin::colorDialog(title, c);
    });
}
vrt::HookProc HOOKFILEDIALOG(QUILVO& t)
{
    auto self = t.selfReference();
    return vrt::FileDialogFn([self](vrt::FileDialogArgs& a) {
        auto p = self.lock();
        return p ? (*p)->FILEDIALOG(a) : vrt::builtin::fileDialog(a);
    });
}
vrt::HookProc HOOKFONTDIALOG(QUILVO& t)
{
    auto self = t.selfReference();
    return vrt::FontDialogFn([self](const QString& title, QFont& f) {
        auto p = self.lock();
        return p ? (*p)->FONTDIALOG(title, f) : vrt::builtin::fontDialog(title, f);
    });
}
vrt::HookProc HOOKPRINTERDIALOG(QUILVO& t)
{
    auto self = t.selfReference();
    return vrt::PrinterDialogFn([self](const QString& title) {
        auto p = self.lock();
        return p ? (*p)->PRINTERDIALOG(title) : vrt::builtin::printerDialog(title);
    });
}
vrt::HookProc HOOKHALT(QUILVO& t)
{
    auto self = t.selfReference();
    return vrt::HaltFn([self](int code, const QString& text) {
        auto p = self.lock();
        p ? (*p)->HALT(code, text) : vrt::builtin::halt(code, text);
    });
}
vrt::HookProc HOOKMESSAGE(QUILVO& t)
{
    auto self = t.selfReference();
    return vrt::MessageFn([self](const vrt::MessageArgs& a) {
        auto p = self.lock();
        return p ? (*p)->MESSAGE(a) : vrt::builtin::message(a);
    });
}
vrt::HookProc HOOKSTOP(QUILVO& t)
{
    auto self = t.selfReference();
    return vrt::StopFn([self](const QString& text) {
        auto p = self.lock();
        p ? (*p)->STOP(text) : vrt::builtin::stop(text);
    });
}

namespace {
// Atomic because the pointer may be set and read on different threads.
std::atomic<QUILVO*> g_programTranslator{nullptr};
}

QUILVO* programTranslator() { return g_programTranslator; }

void setProgramTranslator(QUILVO* t) { g_programTranslator = t; }

void startProgramTranslator(QUILVO& t, const QString& translationFile, int language)
{
    // The queue, silence and no-file-update settings come after QVINIT, because QVINIT resets them
    // itself.
    t.QVINIT(translationFile, language, QStringLiteral("Velmora.qvs"), 0, 1);
    t.setUSEQUEUE(false);
    t.setSILENCE(true);
    t.setNOFILEUPDATE(true);
}

void installTranslatorHooks(QUILVO& t)
{
    // Each forwarder is bound to t. INITHOOK keeps only the first handler found in each slot, so
    // calling this again does not chain a forwarder to itself.
    t.INITHOOK(vrt::HOOK_COLORDIALOG, HOOKCOLORDIALOG(t));
    t.INITHOOK(vrt::HOOK_FILEDIALOG, HOOKFILEDIALOG(t));
    t.INITHOOK(vrt::HOOK_FONTDIALOG, HOOKFONTDIALOG(t));
    t.INITHOOK(vrt::HOOK_PRINTERDIALOG, HOOKPRINTERDIALOG(t));
    t.INITHOOK(vrt::HOOK_HALT, HOOKHALT(t));
    t.INITHOOK(vrt::HOOK_MESSAGE, HOOKMESSAGE(t));
    t.INITHOOK(vrt::HOOK_STOP, HOOKSTOP(t));
}
