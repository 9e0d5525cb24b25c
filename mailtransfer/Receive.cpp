#include "mailtransfer/Receive.h"

#include "mailtransfer/ReceiveWindow.h"
#include "mailtransfer/Korbelsteen.h"
#include "mailtransfer/DatabaseStore.h"
#include "mailtransfer/ReceiveAccount.h"
#include "procedures/common/MailTransferProtocol.h"
#include "runtime/FileReplace.h"
#include "runtime/IniFile.h"
#include "runtime/PresenterSlot.h"
#include "runtime/Paths.h"
#include "runtime/Termination.h"
#include "chrome/WindowPainter.h"
#include "corvalde/Corvalde.h"
#include "data/Globals.h"
#include "runtime/Odbc.h"
#include "procedures/common/OpenFiles.h"
#include "services/Quilvo.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLockFile>

#include <cerrno>

namespace korbelsteen {
namespace {

// What a receive refused at its start leaves where a receive that ran leaves its word: the
// organiser's status line reads PROBLEM once START turns 2. Not while another receive holds the
// lock: that word is its own. Where it cannot be written, the error stream says so.
void leaveWord(const QString& dataFolder, const QString& text)
{
    const QString lockPath = mailtransfer::receiveLockPath(dataFolder);
    const bool usable = mailtransfer::receiveLockUsable(lockPath);
    QLockFile lock(lockPath);
    lock.setStaleLockTime(0);
    if (usable && !lock.tryLock(0) && mailtransfer::receiveHolderAlive(dataFolder))
        return;
    vrt::IniFile ini(vrt::joinPath(dataFolder, QStringLiteral("Standard.ini")));
    const QString line = QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (ini.put(mailtransfer::startSection(), mailtransfer::problemKey(), line)
        && ini.put(mailtransfer::startSection(), mailtransfer::startKey(), QStringLiteral("2")))
        return;
    vrt::printInstead(corvalde::translator().QVSTR(QStringLiteral("Oznaka primanja pošte ne može se zapisati:")) + QLatin1Char(' ')
                      + ini.errorString());
}

// Told in the receive's own self-closing notice, and left as its word.
void tellAndLeaveWord(const QString& dataFolder, const QString& text, int tickMs)
{
    ReceiveController::showNotice(text, tickMs);
    leaveWord(dataFolder, text);
}

// What a killed receive (or editor) was writing into the mail store: only velmora's start
// looked for it before, and a receive from cron may run for weeks without one. Taken only
// under the receive's lock, so no other receive writes there; a writer of velmora's holds its
// file locked, and one made a moment ago may not have locked it yet, so that one stays.
void clearAbandonedStaging(const QString& dataFolder)
{
    const QDateTime settled = QDateTime::currentDateTime().addSecs(-2);
    const QString email = vrt::joinPath(dataFolder, QStringLiteral("Email"));
    for (const QString& store : {email, vrt::joinPath(email, QStringLiteral("Files"))}) {
        const QDir staging(vrt::joinPath(store, vrt::StagingFolderName));
        for (const QFileInfo& file : staging.entryInfoList({QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden | QDir::NoSymLinks))
            if (vrt::isReplacingTempName(file.fileName()) && file.lastModified() < settled)
                vrt::removeAbandonedTemp(file.filePath());
    }
}

// Why a lock file cannot be written at `path`: QLockFile keeps the reason to itself, so a file
// of its size is written beside it (and taken away). 0 when that went through.
int lockWriteError(const QString& path)
{
    vrt::FileReplacer probe(path);
    if (!probe.open(0600) || !probe.write(QByteArray(256, ' ')))
        return probe.errorCode();
    return 0;
}

// Why no mail was received, told in the receive's own self-closing notice: `reason` says why
// its lock file cannot be written, `code` when it is a full disk.
void tellNotReceived(const QString& dataFolder, const QString& lockPath, int code, const QString& reason, int tickMs)
{
    auto& t = corvalde::translator();
    const QString text = isNoRoom(code)
                             ? t.QVSTR(QStringLiteral("Na disku nema mjesta: pošta nije primljena.")) + QLatin1Char('\n')
                                   + QDir::toNativeSeparators(dataFolder)
                             : t.QVSTR(QStringLiteral("Primanje pošte ne može započeti jer se njegova datoteka zaključavanja ne može zapisati:"))
                                   + QLatin1Char('\n') + QDir::toNativeSeparators(lockPath) + QLatin1Char('\n') + reason;
    tellAndLeaveWord(dataFolder, text, tickMs);
}

} // namespace

int receiveOnce(ReceiveController::Options options)
{
    // A lock left by a run that died is stale once its process is gone, and is taken over.
    const QString path = mailtransfer::receiveLockPath(options.dataFolder);
    if (!mailtransfer::receiveLockUsable(path)) {
        tellNotReceived(options.dataFolder, path, 0,
                        corvalde::translator().QVSTR(QStringLiteral("Pod tim imenom nije obična datoteka.")), options.tickMs);
        return DataRefused;
    }
    QLockFile lock(path);
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0) && lock.error() != QLockFile::LockFailedError) {
        // The lock file could not be written (a full disk, a folder the user may not write):
        // no mail can be received, and the one who asked for it is told why. A disk that has
        // room again by now gets its receive.
        const int code = lockWriteError(path);
        if (code || (!lock.tryLock(0) && lock.error() != QLockFile::LockFailedError)) {
            const int why = code ? code : (lock.error() == QLockFile::PermissionError ? EACCES : EIO);
            tellNotReceived(options.dataFolder, path, why, vrt::fileErrorText(why), options.tickMs);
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
    clearAbandonedStaging(options.dataFolder);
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
int tellDamaged(const QString& dataFolder, const std::string& database, int tickMs)
{
    auto& t = corvalde::translator();
    tellAndLeaveWord(
        dataFolder,
        notReceivedNotice(t.QVSTR(QStringLiteral("Baza podataka je oštećena: primanje je prekinuto. Pošta koja nije spremljena ostala je na poslužitelju.")))
            + QLatin1Char('\n') + W_First::damageText(database),
        tickMs);
    return DatabaseDamaged;
}

} // namespace

int tellOpeningRefused(const QString& dataFolder, int tickMs)
{
    // The session ended while the data folder was opened: a stop, not a refusal.
    if (vrt::terminationRequested())
        return Cancelled;
    const std::string database = QFile::encodeName(vrt::joinPath(dataFolder, QStringLiteral("Files/Database.db"))).toStdString();
    if (vrt::odbc::isDamaged(database))
        return tellDamaged(dataFolder, database, tickMs);
    QString words;
    long long heldMs = -1;
    const W_First::Refusal why = W_First::lastRefusal(&words, &heldMs);
    words.replace(QLatin1Char('|'), QLatin1Char('\n'));
    auto& t = corvalde::translator();
    if (why == W_First::Refusal::Held) {
        tellAndLeaveWord(
            dataFolder,
            notReceivedNotice(t.QVSTR(QStringLiteral("Bazu podataka koristi drugi program: primanje je prekinuto nakon %1 s čekanja. "
                                                     "Pošta koja nije spremljena ostala je na poslužitelju i stići će sljedećim primanjem."))
                                  .arg(heldMs / 1000)
                              + QStringLiteral(" (") + QDir::toNativeSeparators(QString::fromStdString(database)) + QLatin1Char(')')),
            tickMs);
        return DatabaseHeld;
    }
    if (why == W_First::Refusal::DiskFull) {
        tellAndLeaveWord(dataFolder, t.QVSTR(QStringLiteral("Na disku nema mjesta: pošta nije primljena.")) + QLatin1Char('\n') + words, tickMs);
        return DiskFull;
    }
    if (!words.isEmpty())
        tellAndLeaveWord(dataFolder, words, tickMs);
    return DataRefused;
}

int receiveIntoDatabase(const QString& dataFolder)
{
    // The session ended while the data folder was opened: nothing is started any more.
    if (vrt::terminationRequested())
        return Cancelled;
    const std::string database = vrt::odbc::databaseOf(GLO::OWNER);
    if (vrt::odbc::isDamaged(database))
        return tellDamaged(dataFolder, database, ReceiveController::Options().tickMs);
    ReceiveController::Options options;
    options.dataFolder = dataFolder;
    options.makeStore = [] { return std::make_unique<DatabaseStore>(); };
    const int code = receiveOnce(std::move(options));
    return vrt::odbc::isDamaged(database) ? DatabaseDamaged : code;
}

} // namespace korbelsteen
