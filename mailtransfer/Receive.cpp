#include "mailtransfer/Receive.h"

#include "mailtransfer/ReceiveWindow.h"
#include "mailtransfer/Korbelsteen.h"
#include "mailtransfer/DatabaseStore.h"
#include "mailtransfer/ReceiveAccount.h"
#include "procedures/common/MailTransferProtocol.h"
#include "runtime/FileReplace.h"
#include "runtime/Paths.h"
#include "runtime/Termination.h"
#include "chrome/WindowPainter.h"
#include "corvalde/Corvalde.h"
#include "data/Globals.h"
#include "runtime/Odbc.h"
#include "procedures/common/OpenFiles.h"
#include "services/Quilvo.h"

#include <QDir>
#include <QFile>
#include <QLockFile>

#include <cerrno>

namespace korbelsteen {
namespace {

// Why a lock file cannot be written at `path`: QLockFile keeps the reason to itself, so a file
// of its size is written beside it (and taken away). 0 when that went through.
int lockWriteError(const QString& path)
{
    vrt::FileReplacer probe(path);
    if (!probe.open(0600) || !probe.write(QByteArray(256, ' ')))
        return probe.errorCode();
    return 0;
}

// Why no mail was received, told in the receive's own self-closing notice.
void tellNotReceived(const QString& dataFolder, const QString& lockPath, int code, int tickMs)
{
    auto& t = corvalde::translator();
    const QString text = isNoRoom(code)
                             ? t.QVSTR(QStringLiteral("Na disku nema mjesta: pošta nije primljena.")) + QLatin1Char('\n')
                                   + QDir::toNativeSeparators(dataFolder)
                             : t.QVSTR(QStringLiteral("Primanje pošte ne može započeti jer se njegova datoteka zaključavanja ne može zapisati:"))
                                   + QLatin1Char('\n') + QDir::toNativeSeparators(lockPath) + QLatin1Char('\n')
                                   + vrt::fileErrorText(code);
    ReceiveController::showNotice(text, tickMs);
}

} // namespace

int receiveOnce(ReceiveController::Options options)
{
    // A lock left by a run that died is stale once its process is gone, and is taken over.
    const QString path = mailtransfer::receiveLockPath(options.dataFolder);
    QLockFile lock(path);
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0) && lock.error() != QLockFile::LockFailedError) {
        // The lock file could not be written (a full disk, a folder the user may not write):
        // no mail can be received, and the one who asked for it is told why. A disk that has
        // room again by now gets its receive.
        const int code = lockWriteError(path);
        if (code || (!lock.tryLock(0) && lock.error() != QLockFile::LockFailedError)) {
            const int why = code ? code : (lock.error() == QLockFile::PermissionError ? EACCES : EIO);
            tellNotReceived(options.dataFolder, path, why, options.tickMs);
            return isNoRoom(why) ? DiskFull : DataRefused;
        }
    }
    if (!lock.isLocked()) {
        // A lock file that cannot be read (cut short as its writer died) is no one's, by the
        // same rule the organiser uses to clear the flag; left alone it would turn away every
        // receive. It is judged and removed under the guard QLockFile itself uses for this,
        // so two receives starting together cannot both take it.
        QLockFile guard(path + QStringLiteral(".rmlock"));
        if (lock.error() != QLockFile::LockFailedError || !guard.tryLock(0)
            || mailtransfer::receiveHolderAlive(options.dataFolder) || !lock.removeStaleLockFile()
            || !lock.tryLock(0))
            return 0;
    }
    ReceiveController controller(std::move(options));
    ReceiveWindow window(controller);
    pxp::themeMailWindow(&window);
    controller.exec();
    return exitCodeOf(controller.outcome());
}

ReceiveExit exitCodeOf(const ReceiveController::Outcome& o)
{
    const std::pair<bool, ReceiveExit> inOrder[] = {{o.databaseDamaged, DatabaseDamaged}, {o.databaseHeld, DatabaseHeld},
                                                    {o.diskFull, DiskFull},               {o.loginRefused, LoginRefused},
                                                    {o.serverFailed, ServerFailed},       {o.mailLeft, MailLeft},
                                                    {o.cancelled, Cancelled}};
    for (const auto& [met, code] : inOrder)
        if (met)
            return code;
    return Received;
}

} // namespace korbelsteen

namespace korbelsteen {

namespace {

QString notReceivedNotice(const QString& line)
{
    return corvalde::translator().QVSTR(QStringLiteral("Primanje pošte nije prošlo do kraja:")) + QLatin1Char('\n') + line;
}

// The damage told once, in the notice: mail stays on the server until the database is restored.
int tellDamaged(const std::string& database, int tickMs)
{
    auto& t = corvalde::translator();
    ReceiveController::showNotice(
        notReceivedNotice(t.QVSTR(QStringLiteral("Baza podataka je oštećena: primanje je prekinuto. Pošta koja nije spremljena ostala je na poslužitelju.")))
            + QLatin1Char('\n') + W_First::damageText(database),
        tickMs);
    return DatabaseDamaged;
}

} // namespace

int tellOpeningRefused(const QString& dataFolder, int tickMs)
{
    const std::string database = QFile::encodeName(vrt::joinPath(dataFolder, QStringLiteral("Files/Database.db"))).toStdString();
    if (vrt::odbc::isDamaged(database))
        return tellDamaged(database, tickMs);
    QString words;
    long long heldMs = -1;
    const W_First::Refusal why = W_First::lastRefusal(&words, &heldMs);
    words.replace(QLatin1Char('|'), QLatin1Char('\n'));
    auto& t = corvalde::translator();
    if (why == W_First::Refusal::Held) {
        ReceiveController::showNotice(
            notReceivedNotice(t.QVSTR(QStringLiteral("Bazu podataka koristi drugi program: primanje je prekinuto nakon %1 s čekanja. "
                                                     "Pošta koja nije spremljena ostala je na poslužitelju i stići će sljedećim primanjem."))
                                  .arg(heldMs / 1000)
                              + QStringLiteral(" (") + QDir::toNativeSeparators(QString::fromStdString(database)) + QLatin1Char(')')),
            tickMs);
        return DatabaseHeld;
    }
    if (why == W_First::Refusal::DiskFull) {
        ReceiveController::showNotice(t.QVSTR(QStringLiteral("Na disku nema mjesta: pošta nije primljena.")) + QLatin1Char('\n') + words, tickMs);
        return DiskFull;
    }
    if (!words.isEmpty())
        ReceiveController::showNotice(words, tickMs);
    return DataRefused;
}

int receiveIntoDatabase(const QString& dataFolder)
{
    // The session ended while the data folder was opened: nothing is started any more.
    if (vrt::terminationRequested())
        return Cancelled;
    const std::string database = vrt::odbc::databaseOf(GLO::OWNER);
    if (vrt::odbc::isDamaged(database))
        return tellDamaged(database, ReceiveController::Options().tickMs);
    ReceiveController::Options options;
    options.dataFolder = dataFolder;
    options.makeStore = [] { return std::make_unique<DatabaseStore>(); };
    const int code = receiveOnce(std::move(options));
    return vrt::odbc::isDamaged(database) ? DatabaseDamaged : code;
}

} // namespace korbelsteen
