#include "corvalde/Corvalde.h"
#include "corvalde/MemoryLimits.h"
#include "mailtransfer/Korbelsteen.h"
#include "mailtransfer/Receive.h"
#include "procedures/common/VelmoraDll.h"
#include "runtime/PresenterSlot.h"
#include "runtime/Threads.h"
#include "runtime/WindowManager.h"
#include "runtime/SqliteDialect.h"

#include "runtime/Paths.h"
#include "services/Quilvo.h"

#include <QApplication>
#include <QDir>

int main(int argc, char** argv)
{
    if (!corvalde::startWithEnoughMemory("korbelsteen"))
        return 1;
    vrt::dialect::prepareSqliteForThreads();
    QStringList given;
    for (int i = 1; i < argc; ++i)
        given << QString::fromLocal8Bit(argv[i]);
    korbelsteen::chooseScreen(given);
    const bool receiving = korbelsteen::modeOf(korbelsteen::commandArguments(given)) == korbelsteen::Mode::Receive;
    // A receive that runs out of memory leaves the mail on the server: the code says so.
    if (receiving)
        corvalde::setOutOfMemoryExitCode(korbelsteen::MailLeft);
    // A receive that cannot start leaves the mail on the server, as one out of memory.
    if (!corvalde::startWithEnoughFiles("korbelsteen"))
        return receiving ? korbelsteen::MailLeft : 1;
    // A receive from cron starts in the home folder: its data folder is looked for before the
    // start reads or writes any, and one that is not found is never made.
    korbelsteen::DataFolderChoice found;
    if (receiving) {
        found = korbelsteen::findDataFolder(vrt::currentFolder(), qEnvironmentVariable("VELMORA_DATA"), qEnvironmentVariable("HOME"));
        if (!found.folder.isEmpty() && !QDir::setCurrent(found.folder))
            found = {{}, QStringLiteral("Mapa podataka se ne može otvoriti: %1"), {found.folder}};
    }
    QApplication app(argc, argv);
    if (!vrt::keepSharedPoolThreads()) {
        // Not even a window can be painted: said where the program was started from.
        corvalde::load();
        VelmoraDll::load();
        vrt::printInstead(vrt::notEnoughMemoryText());
        // A receive that could not start leaves the mail on the server, as one out of memory.
        vrt::endWithoutPoolThreads(receiving ? korbelsteen::MailLeft : 1);
    }
    QApplication::setOrganizationName(QStringLiteral("Velmora"));
    QApplication::setApplicationName(QStringLiteral("Korbelsteen"));
    corvalde::load();
    if (receiving && found.folder.isEmpty()) {
        QString text = corvalde::translator().QVSTR(found.refusal);
        for (const QString& path : found.paths)
            text = text.arg(QDir::toNativeSeparators(path));
        vrt::printInstead(text);
        corvalde::unload();
        return vrt::endOfMain(korbelsteen::DataRefused);
    }
    VelmoraDll::load();
    vrt::installButtonKeys();
    QStringList args = QApplication::arguments();
    args.removeFirst();
    const int code = korbelsteen::run(korbelsteen::commandArguments(args));
    VelmoraDll::unload();
    corvalde::unload();
    return vrt::endOfMain(code);
}
