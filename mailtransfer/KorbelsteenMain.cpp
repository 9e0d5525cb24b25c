#include "corvalde/Corvalde.h"
#include "corvalde/MemoryLimits.h"
#include "mailtransfer/Korbelsteen.h"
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
