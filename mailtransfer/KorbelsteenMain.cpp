#include "corvalde/Corvalde.h"
#include "mailtransfer/Korbelsteen.h"
#include "procedures/common/VelmoraDll.h"
#include "runtime/SqliteDialect.h"

#include <QApplication>

int main(int argc, char** argv)
{
    vrt::dialect::prepareSqliteForThreads();
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Velmora"));
    QApplication::setApplicationName(QStringLiteral("Korbelsteen"));
    corvalde::load();
    VelmoraDll::load();
    QStringList args = QApplication::arguments();
    args.removeFirst();
    const int code = korbelsteen::run(korbelsteen::commandArguments(args));
    VelmoraDll::unload();
    corvalde::unload();
    return code;
}
