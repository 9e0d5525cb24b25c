#include "shell/Startup.h"

#include "corvalde/Corvalde.h"
#include "data/Globals.h"
#include "procedures/common/VelmoraDll.h"
#include "runtime/Dialogs.h"
#include "runtime/MessageBox.h"
#include "runtime/FileReplace.h"
#include "runtime/PrivateFiles.h"
#include "runtime/ProcessFiles.h"
#include "runtime/Termination.h"
#include "runtime/Paths.h"
#include "runtime/Text.h"
#include "services/Quilvo.h"
#include "shell/FrameWindow.h"
#include "velmorautils/VelmoraUtils.h"

#include <QApplication>
#include <QDialog>


namespace shell {

Program& program()
{
    static Program p;
    static QUILVO translator;
    p.translator = &translator;
    return p;
}

namespace {
class ProgramEntries : public LibraryEntries {
public:
    void corvaldeInit(vrt::ErrorClass* errors, vrt::IniClass* settings) override { CORVALDE::INIT(errors, settings); }
    void dllInit(vrt::ErrorClass* errors, vrt::IniClass* settings) override { VelmoraDll::INIT(errors, settings); }
    void utilsInit(vrt::ErrorClass* errors, vrt::IniClass* settings) override { VelmoraUtils::INIT(errors, settings); }
    void corvaldeKill() override { CORVALDE::KILL(); }
    void dllKill() override { VelmoraDll::KILL(); }
    void utilsKill() override { VelmoraUtils::KILL(); }
    int runFrame() override { return W_Frame(); }
};
} // namespace

LibraryEntries& defaultEntries()
{
    static ProgramEntries entries;
    return entries;
}

QString messageText(const QString& text, bool cut)
{
    QString t = text;
    int start = 0;
    while (start < t.size() && t[start].isSpace())
        ++start;
    t = vrt::clipTrailing(t.mid(start));
    while (!t.isEmpty() && t.back().isSpace())
        t.chop(1);
    return cut ? vrt::clip(t, 255) : t;
}

void endSessionBeforeFrame()
{
    // A message of the start-up waits in a loop of its own: it is answered as nobody pressing
    // would answer it, and no other is shown (the runtime shows none once a session end came).
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible())
            dialog->reject();
    QApplication::closeAllWindows();
    QCoreApplication::quit();
}

int VelmoraMain(LibraryEntries& entries)
{
    Program& p = program();
    QUILVO& t = *p.translator;
    p.errors.init();
    t.INIT();
    p.settings.init(QStringLiteral("Velmora"), 1);

    corvalde::readLanguageSettings(255);
    startProgramTranslator(t, QString::fromStdString(G::QVFile), G::QVLang);
    p.language = G::QVLang;
    p.translationFile = QString::fromStdString(G::QVFile);
    t.setEXTRACTTEXT(QStringLiteral("WINDOWS"));

    t.INITHOOK(vrt::HOOK_COLORDIALOG, HOOKCOLORDIALOG(t));
    t.INITHOOK(vrt::HOOK_FILEDIALOG, HOOKFILEDIALOG(t));
    t.INITHOOK(vrt::HOOK_FONTDIALOG, HOOKFONTDIALOG(t));
    t.INITHOOK(vrt::HOOK_PRINTERDIALOG, HOOKPRINTERDIALOG(t));
    t.INITHOOK(vrt::HOOK_HALT, HOOKHALT(t));
    t.INITHOOK(vrt::HOOK_MESSAGE, vrt::MessageFn([&t](const vrt::MessageArgs& a) {
                   vrt::MessageArgs m = a;
                   // A text naming files is never cut: the box shows it whole.
                   m.text = messageText(a.text, !(a.style & vrt::MESSAGE_TEXT_AS_WRITTEN));
                   return t.MESSAGE(m);
               }));
    t.INITHOOK(vrt::HOOK_STOP, HOOKSTOP(t));

    // One organiser per data folder: a second would run its own timers, receives and writes
    // over the first one's, and its start-up clean-up would take rows the first one's forms
    // hold. The lock goes with the process, so a crash leaves none that holds.
    const QString lockFile = vrt::joinPath(vrt::currentFolder(), QStringLiteral(".velmora.lock"));
    vrt::ProcessLock folderLock(lockFile);
    const vrt::ProcessLock::Outcome locked = folderLock.take();
    // A read-only file system takes no writing from a second organiser either; the organiser's
    // opening tells the user of it, once.
    if (locked != vrt::ProcessLock::Outcome::Taken && locked != vrt::ProcessLock::Outcome::ReadOnlyFileSystem) {
        const QString text = locked == vrt::ProcessLock::Outcome::HeldElsewhere
                                 ? t.QVSTR(QStringLiteral("Velmora je već pokrenuta s ovim direktorijem podataka."))
                                 : t.QVSTR(QStringLiteral("Velmora se ne može pokrenuti s ovim direktorijem podataka: datoteku %1 nije moguće otvoriti."))
                                           .arg(lockFile)
                                       + QLatin1Char(' ') + vrt::fileErrorText(folderLock.errorCode());
        vrt::message(text, QStringLiteral("Velmora"), vrt::Icon::Exclamation);
        t.QVKILL();
        p.settings.kill();
        t.KILL();
        return 1;
    }

    // Alone on the folder now: what a killed save or send left there goes.
    vrt::clearLeftovers(vrt::currentFolder());
    // Mail and exports an older build left readable by others become the user's alone.
    vrt::makeDataFolderPrivate(vrt::currentFolder());

    entries.corvaldeInit(&p.errors, &p.settings);
    entries.dllInit(&p.errors, &p.settings);
    entries.utilsInit(&p.errors, &p.settings);

    // A session end (SIGTERM, SIGHUP) or Ctrl+C closes the windows and leaves the loop, so
    // the shutdown below still runs.
    vrt::installTerminationHandler(endSessionBeforeFrame);
    const int code = entries.runFrame();

    p.settings.update();
    // The same order as the initialisation.
    entries.corvaldeKill();
    entries.dllKill();
    entries.utilsKill();
    t.QVKILL();
    p.settings.kill();
    t.KILL();
    return code;
}

} // namespace shell
