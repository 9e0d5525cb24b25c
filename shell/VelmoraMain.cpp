#include "corvalde/Corvalde.h"
#include "procedures/common/VelmoraDll.h"
#include "runtime/SqliteDialect.h"
#include "shell/Startup.h"
#include "shell/StartMemory.h"
#include "shell/StartupProbe.h"
#include "shell/WarmUp.h"

#include <QApplication>

int main(int argc, char** argv)
{
    shell::reserveStartHeap();
    vrt::dialect::prepareSqliteForThreads();
    QApplication app(argc, argv);
    const shell::WarmUp warmUp;
    QApplication::setOrganizationName(QStringLiteral("Velmora"));
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    corvalde::load();
    VelmoraDll::load();
    shell::installStartupProbe();
    const int code = shell::VelmoraMain(shell::defaultEntries());
    VelmoraDll::unload();
    corvalde::unload();
    return code;
}
