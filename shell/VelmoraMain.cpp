/*
 * Starts the program: it checks memory and open-file limits, reserves the start heap and prepares
 * SQLite for threads before the QApplication exists, then starts the background warm-up, loads
 * corvalde and VelmoraDll, runs start-up, frame and shutdown through VelmoraMain, and unloads the
 * two libraries in the reverse order of loading.
 */
#include "corvalde/Corvalde.h"
#include "corvalde/MemoryLimits.h"
#include "procedures/common/VelmoraDll.h"
#include "runtime/PresenterSlot.h"
#include "runtime/Threads.h"
#include "runtime/WindowManager.h"
#include "runtime/SqliteDialect.h"
#include "shell/Startup.h"
#include "shell/StartMemory.h"
#include "shell/StartupProbe.h"
#include "shell/WarmUp.h"

#include <QApplication>

int main(int argc, char** argv)
{
    if (!corvalde::startWithEnoughMemory("velmora") || !corvalde::startWithEnoughFiles("velmora"))
        return 1;
    shell::reserveStartHeap();
    vrt::dialect::prepareSqliteForThreads();
    QApplication app(argc, argv);
    if (!vrt::keepSharedPoolThreads()) {
        // Not even a window can be painted: said where the program was started from.
        corvalde::load();
        VelmoraDll::load();
        vrt::printInstead(vrt::notEnoughMemoryText());
        vrt::endWithoutPoolThreads(1);
    }
    // Made after the application object; its destructor waits for the warm-up threads when main's
    // scope ends.
    const shell::WarmUp warmUp;
    QApplication::setOrganizationName(QStringLiteral("Velmora"));
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    corvalde::load();
    VelmoraDll::load();
    vrt::installButtonKeys();
    shell::installStartupProbe();
    const int code = shell::VelmoraMain(shell::defaultEntries());
    VelmoraDll::unload();
    corvalde::unload();
    return vrt::endOfMain(code);
}
