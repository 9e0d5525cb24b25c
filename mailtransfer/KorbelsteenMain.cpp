#include "corvalde/Corvalde.h"
#include "corvalde/MemoryLimits.h"
#include "mailtransfer/Korbelsteen.h"
#include "mailtransfer/Receive.h"
#include "procedures/common/VelmoraDll.h"
#include "runtime/PresenterSlot.h"
#include "runtime/Threads.h"
#include "runtime/WindowManager.h"
#include "runtime/SqliteDialect.h"

#include <QApplication>

int main(int argc, char** argv)
{
    if (!corvalde::startWithEnoughMemory("korbelsteen"))
        return 1;
    vrt::dialect::prepareSqliteForThreads();
    QStringList given;
    for (int i = 1; i < argc; ++i)
        given << QString::fromLocal8Bit(argv[i]);
    korbelsteen::chooseScreen(given);
    // A receive that runs out of memory leaves the mail on the server: the code says so.
    if (korbelsteen::modeOf(korbelsteen::commandArguments(given)) == korbelsteen::Mode::Receive)
        corvalde::setOutOfMemoryExitCode(korbelsteen::MailLeft);
    QApplication app(argc, argv);
    if (!vrt::keepSharedPoolThreads()) {
        // Not even a window can be painted: said where the program was started from.
        corvalde::load();
        VelmoraDll::load();
        vrt::printInstead(vrt::notEnoughMemoryText());
        return 1;
    }
    QApplication::setOrganizationName(QStringLiteral("Velmora"));
    QApplication::setApplicationName(QStringLiteral("Korbelsteen"));
    corvalde::load();
    VelmoraDll::load();
    vrt::installButtonKeys();
    QStringList args = QApplication::arguments();
    args.removeFirst();
    const int code = korbelsteen::run(korbelsteen::commandArguments(args));
    VelmoraDll::unload();
    corvalde::unload();
    return code;
}
