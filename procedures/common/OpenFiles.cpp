#include "procedures/common/OpenFiles.h"

#include "corvalde/Corvalde.h"
#include "data/Globals.h"
#include "data/TableManagers.h"
#include "procedures/common/VelmoraDll.h"
#include "runtime/DatabaseHealth.h"
#include "runtime/DateTime.h"
#include "runtime/Dialogs.h"
#include "runtime/FileReplace.h"
#include "runtime/Odbc.h"
#include "runtime/Paths.h"
#include "runtime/PrivateFiles.h"
#include "runtime/SqliteDialect.h"
#include "runtime/StepFault.h"
#include "runtime/Termination.h"
#include "runtime/WindowManager.h"
#include "runtime/Text.h"
#include "services/Quilvo.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QStatusBar>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace W_First {

std::function<bool(int row)> beforeCopyRow;

namespace {

struct OpenEntry {
    Tbl table;
    const char* label; // as the messages name it
};

// The opening order, and each table's label in the messages.
const OpenEntry kOpenOrder[] = {
    {Tbl::SQL_File, "SQL_File"},
    {Tbl::CAL_CalendarEvents, "CAL_CalendarEvents"},
    {Tbl::CAL_EventCategories, "CAL_EventCategories"},
    {Tbl::EMAIL, "EMAIL"},
    {Tbl::EMAILATTACH, "EMAILATTACH"},
    {Tbl::CON_Group, "CON_GROUP"},
    {Tbl::CON_Contacts, "CON_Contacts"},
    {Tbl::Accounts, "ACCOUNTS"},
    {Tbl::Inbox, "INBOX"},
    {Tbl::PrihodiRashodiKategorija, "PrihodiRashodiKategorija"},
    {Tbl::PrihodiRashodi, "PrihodiRashodi"},
    {Tbl::IDKategorija, "IDKategorija"},
    {Tbl::IDokumenti, "IDokumenti"},
    {Tbl::IDStavke, "IDStavke"},
    {Tbl::UDKategorija, "UDKategorija"},
    {Tbl::UDokumenti, "UDokumenti"},
    {Tbl::ProizvodUsluga, "ProizvodUsluga"},
    {Tbl::Dnevnik, "Dnevnik"},
    {Tbl::Passwords, "Passwords"},
    {Tbl::PasswordsKategorija, "PasswordsKategorija"},
    {Tbl::Notes, "Notes"},
    {Tbl::Backup, "Backup"},
};

QString codeText(const vrt::FileManager& f)
{
    return QString::number(f.ErrorCode()) + QStringLiteral(" : ") + f.ErrorText();
}

// The database holds the password store and the mail accounts' passwords: a folder and a file
// made here are the user's alone, and ones that are there (a restore, a copy) are made so,
// with the logs beside the database. What the owner may do stays as it is.
void prepareDatabaseFile(const QString& dataFolder)
{
    const QString files = vrt::joinPath(dataFolder, QStringLiteral("Files"));
    vrt::makeMissingPrivateFolders(files);
    const QString database = vrt::joinPath(files, QStringLiteral("Database.db"));
    const int fd = ::open(QFile::encodeName(database).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd >= 0)
        ::close(fd); // an empty file is a new, empty database to SQLite
    vrt::keepFromOthers(files);
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        vrt::keepFromOthers(database + QLatin1String(suffix));
}

bool writable(const QString& path, int mode)
{
    return ::access(QFile::encodeName(path).constData(), mode) == 0;
}

// Whether the data folder's mail store holds any file: stops at the first one found.
bool holdsMail(const QString& folder)
{
    QDirIterator it(vrt::joinPath(folder, QStringLiteral("Email")), QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    return it.hasNext();
}

// Why the data folder cannot be used, looked at before anything in it is made or changed:
// a read-only folder or database would start without a word and fail at the first save, and
// a file that is not a database would fail once for every table. Empty when it can be used.
QString refusalOf(const QString& folder, vrt::dialect::DatabaseLook& look)
{
    const auto t = [](const QString& text) { return VelmoraDll::translator().QVSTR(text); };
    const QString files = vrt::joinPath(folder, QStringLiteral("Files"));
    const QString db = vrt::joinPath(files, QStringLiteral("Database.db"));
    for (const QString& dir : {folder, files}) {
        const QFileInfo info(dir);
        if (dir == files && !info.exists())
            break;
        if (!info.isDir() || !writable(dir, W_OK | X_OK))
            return t(QStringLiteral("Mapa podataka je samo za čitanje")) + QLatin1Char('|') + dir;
    }
    // SQLite looks into the logs beside the database before it reads a page: a pipe or a
    // device under one of their names would hold the opening for ever.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        const QString side = db + QLatin1String(suffix);
        if ((QFileInfo::exists(side) || QFileInfo(side).isSymLink()) && !vrt::isRegularFile(side))
            return t(QStringLiteral("Baza podataka se ne može otvoriti: datoteka %1 uz nju nije obična datoteka.")).arg(side);
    }
    const QFileInfo info(db);
    if (!info.exists())
        return {};
    // A device or a pipe under that name would block the read below or feed it for ever.
    if (!info.isFile())
        return t(QStringLiteral("Baza podataka je oštećena ili nije baza podataka")) + QLatin1Char('|') + db;
    if (!writable(db, R_OK | W_OK))
        return t(QStringLiteral("Baza podataka je samo za čitanje")) + QLatin1Char('|') + db;
    // An empty file is a new database to SQLite; beside stored mail it is a copy or a restore
    // that failed, and a fresh database started there would lose the mail's records for good.
    if (info.size() == 0 && holdsMail(folder))
        return t(QStringLiteral("Baza podataka je oštećena ili nije baza podataka")) + QLatin1Char('|') + db +
               QLatin1Char('|') + t(QStringLiteral("Datoteka je prazna, a u mapi Email je spremljena pošta."));
    std::string why;
    if (info.size() > 0 && !look.readable(QFile::encodeName(db).toStdString(), &why))
        return t(QStringLiteral("Baza podataka je oštećena ili nije baza podataka")) + QLatin1Char('|') + db +
               QLatin1Char('|') + QString::fromStdString(why);
    return {};
}

// Room a database needs beside it to be opened at all: the log's index (32 KB) and the log's
// first pages.
constexpr unsigned long long kRoomToOpen = 64 * 1024;

// A disk that cannot take the files SQLite keeps beside the database (the log and its index)
// fails the opening with an I/O error or a failed connect: a full disk is named as such, the
// driver's words after it.
bool noRoomToOpen(const QString& folder)
{
    struct statvfs fs {};
    const QByteArray files = QFile::encodeName(vrt::joinPath(folder, QStringLiteral("Files")));
    if (::statvfs(files.constData(), &fs) != 0)
        return false;
    return (unsigned long long)fs.f_bavail * fs.f_frsize < kRoomToOpen || (fs.f_files > 0 && fs.f_favail == 0);
}

QString openFailure(const QString& driverText, const QString& folder)
{
    return noRoomToOpen(folder) ? vrt::fileErrorText(ENOSPC) + QLatin1Char('|') + driverText : driverText;
}

void onWindowThread(const std::function<void()>& work)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        work();
    else
        QMetaObject::invokeMethod(app, work, Qt::QueuedConnection);
}

void tellOnWindowThread(const QString& text, std::function<void()> afterwards = {})
{
    onWindowThread([text, afterwards] {
        vrt::message(text, QStringLiteral("Velmora"), vrt::Icon::Hand, vrt::BUTTON_OK);
        if (afterwards)
            afterwards();
    });
}

// An opening nobody watches (a receive) keeps what it would have said for its caller.
std::atomic<bool> g_unattended{false};
// How long an unattended opening waited before it gave up on a held database; -1 while it
// has not.
std::atomic<long long> g_heldGaveUpMs{-1};
std::mutex g_refusalLock;
Refusal g_refusal = Refusal::None;
QString g_refusalText;

// A save refused because the database is damaged: one short line in the window's status
// bar, never a box; the damage itself was told once.
void tellRefusedWrite(const std::string&)
{
    onWindowThread([] {
        const QString text = VelmoraDll::translator().QVSTR(QStringLiteral("Baza podataka je oštećena: promjena nije spremljena."));
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<QMainWindow*>(w); window && window->isVisible() && window->statusBar()) {
                if (window->statusBar()->currentMessage() != text)
                    window->statusBar()->showMessage(text);
                return;
            }
    });
}

// Told once a process, on the window's thread: the damage may show first on a list's own
// thread.
void tellDamage(const std::string& database)
{
    // An unattended receive tells it in its own notice as it ends.
    if (g_unattended)
        return;
    // Always after the statement has ended, even on the window's thread: a box opened inside
    // the failed read would run the window's timers, whose reads share its statement.
    const QString text = damageText(database);
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        tellOnWindowThread(text);
    else
        QMetaObject::invokeMethod(app, [text] { tellOnWindowThread(text); }, Qt::QueuedConnection);
}

// The database held by another program (a transaction left open in a database tool, a
// program hung in a write): after a short quiet wait a window's work asks whether to wait on
// or to quit; work of a thread of its own (a receive) gives up after a bound and says why. A
// session end stops every wait, so the program ends as asked.
constexpr std::chrono::milliseconds kQuietLockWait{5000};
constexpr std::chrono::milliseconds kWaitBeforeAskingAgain{30000};
// How often an open question looks whether the other program let go or the session ends.
constexpr std::chrono::milliseconds kLookForRelease{250};
// Calls of one wait agree on its beginning within this.
constexpr std::chrono::milliseconds kSameWait{200};

LeavingCheck& leavingCheck()
{
    static LeavingCheck check;
    return check;
}

enum class HeldAnswer { Wait, Released, Leave, Ended };
enum class HeldWait { GoOn, AskAgain, Ended };

QString heldText(const QString& text) { return VelmoraDll::translator().QVSTR(text); }

// Every 250 ms while a box of the held database is open: a session end closes it as it
// would close a window (this thread runs the box's loop only, and the window's close waits
// behind the statement), and so does the other program letting go.
class HeldWatch {
public:
    HeldWatch(const QString& database, std::function<void()> close) : m_database(database.toStdString())
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this, close = std::move(close)] {
            if (vrt::terminationRequested() || !vrt::dialect::databaseHeld(m_database) || expired()) {
                m_released = !vrt::terminationRequested();
                close();
            }
        });
        m_timer.start(kLookForRelease.count());
    }
    void until(std::chrono::steady_clock::time_point deadline) { m_deadline = deadline; }
    bool released() const { return m_released; }

private:
    bool expired() const { return m_deadline && std::chrono::steady_clock::now() >= *m_deadline; }
    std::string m_database;
    std::optional<std::chrono::steady_clock::time_point> m_deadline;
    bool m_released = false;
    QTimer m_timer;
};

HeldAnswer askWhetherToWait(const QString& database)
{
    // The window's timers wait for the answer: a cycle's statement would meet the same hold
    // and ask again inside this question.
    const vrt::ModalScope modal;
    HeldWatch watch(database, [] {
        QWidget* box = QApplication::activeModalWidget();
        if (box && (vrt::terminationRequested() || qobject_cast<QMessageBox*>(box)))
            box->close();
    });
    const int answer = vrt::message(heldText(QStringLiteral("Bazu podataka %1 koristi drugi program. "
                                                      "Čekati da je otpusti? Ne: izlaz iz programa."))
                                        .arg(database),
                                    QStringLiteral("Velmora"), vrt::Icon::Exclamation, vrt::BUTTON_YES | vrt::BUTTON_NO,
                                    vrt::BUTTON_YES);
    if (vrt::terminationRequested())
        return HeldAnswer::Ended;
    if (watch.released())
        return HeldAnswer::Released;
    return answer == vrt::BUTTON_YES ? HeldAnswer::Wait : HeldAnswer::Leave;
}

// The wait after "wait": the statement is not run again until the other program lets go or
// `bound` passes, and meanwhile the window is painted and a box says what it waits for; its
// button asks the question again. Without it the window's thread would sit in the driver, the
// answered question still drawn over a window that took no click. The window's own timers
// do not run inside it (a modal loop), so no other step of the window begins halfway
// through this one.
HeldWait waitWhileHeld(const QString& database, std::chrono::milliseconds bound)
{
    if (vrt::terminationRequested())
        return HeldWait::Ended;
    if (bound.count() <= 0 || !vrt::dialect::databaseHeld(database.toStdString()))
        return HeldWait::GoOn;
    const vrt::ModalScope modal;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    if (vrt::presenter().printsInstead()) {
        QEventLoop loop;
        HeldWatch watch(database, [&loop] { loop.quit(); });
        watch.until(deadline);
        loop.exec();
        return vrt::terminationRequested() ? HeldWait::Ended : HeldWait::GoOn;
    }
    QMessageBox box(QMessageBox::Information, QStringLiteral("Velmora"),
                    heldText(QStringLiteral("Čeka se da drugi program otpusti bazu podataka %1.")).arg(database));
    QPushButton* ask = box.addButton(heldText(QStringLiteral("Ne čekaj")), QMessageBox::RejectRole);
    box.setEscapeButton(ask);
    HeldWatch watch(database, [&box] { box.done(0); });
    watch.until(deadline);
    {
        const vrt::KeyboardReturns back(&box);
        box.exec();
    }
    if (vrt::terminationRequested())
        return HeldWait::Ended;
    return box.clickedButton() == ask ? HeldWait::AskAgain : HeldWait::GoOn;
}

bool waitForDatabase(const std::string& database, std::chrono::milliseconds waited)
{
    if (vrt::terminationRequested())
        return false;
    // Nobody to ask: the receive's bound from its first statement, and once it gave up it
    // waits for nothing more (the receive ends).
    if (g_unattended) {
        if (g_heldGaveUpMs >= 0)
            return false;
        if (waited < BackgroundLockWait)
            return true;
        g_heldGaveUpMs = waited.count();
        return false;
    }
    if (waited < kQuietLockWait)
        return true;
    const QString name = QString::fromStdString(database);
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        if (waited < BackgroundLockWait)
            return true;
        // One notice at a time: work that gives up while it is read adds no second box, and
        // a hold after the user closed it is told again.
        static std::atomic<bool> showing{false};
        if (!showing.exchange(true))
            tellOnWindowThread(heldText(QStringLiteral("Bazu podataka %1 koristi drugi program: nakon %2 s čekanja ništa nije upisano."))
                                   .arg(name)
                                   .arg(waited.count() / 1000),
                               [] { showing = false; });
        return false;
    }
    // Asked once a wait; after "wait" it waits on, the window painted and answering through a
    // box of its own, for a while before asking again. A wait is told from the next by when it
    // began, not by how long it has lasted: the next may come to the policy first only after
    // the last one was asked about.
    thread_local std::chrono::steady_clock::time_point askedFor{};
    thread_local std::chrono::milliseconds askedAt{-1};
    const auto began = std::chrono::steady_clock::now() - waited;
    if (began - askedFor > kSameWait || askedFor - began > kSameWait)
        askedAt = std::chrono::milliseconds(-1);
    const auto waitedNow = [began] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
    };
    for (;;) {
        if (askedAt.count() >= 0 && waitedNow() < askedAt + kWaitBeforeAskingAgain) {
            switch (waitWhileHeld(name, askedAt + kWaitBeforeAskingAgain - waitedNow())) {
            case HeldWait::Ended: return false;
            case HeldWait::GoOn: return true;
            case HeldWait::AskAgain: break;
            }
        }
        askedAt = waitedNow();
        askedFor = began;
        switch (askWhetherToWait(name)) {
        case HeldAnswer::Ended: return false;
        case HeldAnswer::Released: return true;
        case HeldAnswer::Wait: continue;
        case HeldAnswer::Leave: break;
        }
        // What lives outside the database is offered for saving first; a cancel waits on, and
        // the question comes again.
        if (const LeavingCheck check = leavingCheck(); check && !check())
            continue;
        // Nothing of this process is half written: SQLite takes back an open transaction.
        ::_exit(1);
    }
}

// Names that an earlier build told apart only by the case of a letter outside A-Z ("čaj" and
// "Čaj") now clash: every row is kept and the user is told which names to change.
void tellKeyClashes()
{
    QStringList lines;
    for (const OpenEntry& e : kOpenOrder)
        for (const vrt::FileManager::KeyClash& clash : Access(e.table).KeyClashes())
            for (const std::vector<std::string>& group : clash.groups) {
                QStringList names;
                for (const std::string& name : group)
                    names << QLatin1Char('"') + QString::fromStdString(name) + QLatin1Char('"');
                lines << names.join(QStringLiteral(" = "));
            }
    if (lines.isEmpty())
        return;
    // The box stays on the screen however many there are; the first ones say what to do.
    constexpr int kShown = 20;
    if (lines.size() > kShown) {
        const qsizetype more = lines.size() - kShown;
        lines = lines.mid(0, kShown);
        lines << QStringLiteral("… (+%1)").arg(more);
    }
    vrt::message(VelmoraDll::translator().QVSTR(QString::fromUtf8(
                     "Ovi se nazivi razlikuju samo po velikim i malim slovima. Svi su zapisi sačuvani; "
                     "promijenite nazive da svaki bude jedinstven:")) +
                     QLatin1Char('|') + lines.join(QLatin1Char('|')),
                 QStringLiteral("Velmora"), vrt::Icon::Exclamation, vrt::BUTTON_OK);
}

int refuse(const QString& text, Refusal kind = Refusal::Other)
{
    if (g_unattended) {
        std::lock_guard<std::mutex> lock(g_refusalLock);
        g_refusal = g_heldGaveUpMs >= 0 ? Refusal::Held : kind;
        g_refusalText = text;
        return 1;
    }
    vrt::message(text, QStringLiteral("Velmora"), vrt::Icon::Hand, vrt::BUTTON_OK);
    return 1;
}

bool isDigits(const std::string& s)
{
    if (s.empty())
        return false;
    size_t i = s[0] == '-' ? 1 : 0;
    if (i == s.size())
        return false;
    for (; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9')
            return false;
    return true;
}

// A number of an old column within [low, high]; anything else (text, 1e20, NaN) is 0, which
// every such column reads as "none": no folder, no date, no time.
long long numberWithin(const std::string& v, long long low, long long high)
{
    bool ok = false;
    const double d = QString::fromStdString(v).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d) || d < double(low) || d > double(high))
        return 0;
    return static_cast<long long>(d);
}

// One old row into the new layout: columns by name; a column the old table lacks stays empty.
// Old date and time columns may hold the runtime's day and time numbers.
void CopyEmailRow(vrt::odbc::Statement& from, const std::vector<int>& sourceOf, EMAIL_Rec& to)
{
    const vrt::TableDesc& t = corvalde::declaration(Tbl::EMAIL);
    to = EMAIL_Rec();
    for (size_t i = 0; i < t.fields.size(); ++i) {
        if (sourceOf[i] < 0)
            continue;
        const vrt::FieldDesc& f = t.fields[i];
        const std::string v = from.text(sourceOf[i] + 1).value_or(std::string());
        void* at = f.at(&to);
        switch (f.kind) {
        case vrt::FieldKind::Long:
            *static_cast<int32_t*>(at) = int32_t(numberWithin(v, INT32_MIN, INT32_MAX));
            break;
        case vrt::FieldKind::Byte:
            *static_cast<uint8_t*>(at) = uint8_t(numberWithin(v, 0, UINT8_MAX));
            break;
        case vrt::FieldKind::Date:
            *static_cast<int32_t*>(at) = isDigits(v) ? int32_t(numberWithin(v, 0, vrt::LastDay))
                                                     : vrt::dayFromText(QString::fromStdString(v));
            break;
        case vrt::FieldKind::Time:
            *static_cast<int32_t*>(at) = isDigits(v) ? int32_t(numberWithin(v, 0, vrt::LastTime))
                                                     : vrt::timeFromText(QString::fromStdString(v));
            break;
        default:
            *static_cast<std::string*>(at) = v;
            break;
        }
    }
}

} // namespace

LeavingCheck setLeavingCheck(LeavingCheck check)
{
    std::swap(leavingCheck(), check);
    return check;
}

QString damageText(const std::string& database)
{
    return VelmoraDll::translator()
        .QVSTR(QStringLiteral("Baza podataka %1 je oštećena: u nju se više ništa ne upisuje. Vratite je iz sigurnosne kopije."))
        .arg(QString::fromStdString(database));
}

void setUnattended(bool unattended)
{
    g_unattended = unattended;
    g_heldGaveUpMs = -1;
    std::lock_guard<std::mutex> lock(g_refusalLock);
    g_refusal = Refusal::None;
    g_refusalText.clear();
}

Refusal lastRefusal(QString* text, long long* heldMs)
{
    std::lock_guard<std::mutex> lock(g_refusalLock);
    if (text)
        *text = g_refusalText;
    if (heldMs)
        *heldMs = g_heldGaveUpMs;
    return g_refusal;
}

std::string connectionString(const QString& dataFolder, QString* why)
{
    // The driver reads ';' and braces as syntax: a folder holding them would open another file.
    if (dataFolder.contains(QLatin1Char(';')) || dataFolder.contains(QLatin1Char('{')) ||
        dataFolder.contains(QLatin1Char('}'))) {
        if (why)
            *why = VelmoraDll::translator().QVSTR(QStringLiteral("Ime direktorija podataka sadrži ';', '{' ili '}':")) +
                   QLatin1Char('|') + dataFolder;
        return {};
    }
    const QString db = vrt::joinPath(dataFolder, QStringLiteral("Files/Database.db"));
    std::string s = "Driver=SQLite3 ODBC Driver;Database=" + db.toStdString();
    // Rows are stepped one at a time; without it the driver reads a whole result into memory
    // before the first row.
    s += ";StepAPI=1";
    // Velmora and Korbelsteen share the file: a writer waits for the other's lock this long
    // (ms) at a time, and between the waits the busy policy says whether to wait on; short, so
    // that a session end stops a wait within a second.
    s += ";Timeout=500";
    // Readers and the writer do not block each other, so a long list load on one thread does
    // not stall another thread's save.
    s += ";JournalMode=WAL";
    // In WAL mode NORMAL syncs at checkpoints, not at every commit: a killed process still
    // loses no commit and sees no half of one; only a power loss may drop the last commits, and
    // a receive fetches those again since it goes by the stored ids. Receiving commits once per
    // message, so a sync per commit would dominate it on a real disk.
    s += ";SyncPragma=NORMAL";
    // Foreign keys stay off: no table declares one; the declared cascades run in the data
    // layer, inside one transaction.
    s += ";FKSupport=0";
    // SQLite's UPPER, LOWER and LIKE fold A-Z only; the project's module makes them fold every
    // letter, so a search for "bo" finds "Božić" and "BOŽIĆ". OpenFilez checks that it loaded.
    const std::string fold = vrt::odbc::caseFoldingExtension();
    if (!fold.empty())
        s += ";LoadExt=" + fold;
    return s;
}

int OpenFilez()
{
    QString why;
    const QString folder = QString::fromStdString(THISPCPATH);
    if (folder.isEmpty())
        return refuse(VelmoraDll::translator().QVSTR(QStringLiteral("Direktorij podataka nije zadan.")));
    const std::string owner = connectionString(folder, &why);
    if (owner.empty())
        return refuse(why);
    // The first look at the file waits on another program's lock as every statement does.
    vrt::odbc::setDamageHandler(tellDamage);
    vrt::odbc::setRefusedWriteHandler(tellRefusedWrite);
    vrt::odbc::setBusyPolicy(waitForDatabase);
    vrt::dialect::DatabaseLook look;
    const QString refusal = refusalOf(folder, look);
    // A session end that cut the wait short: the program ends, it has nothing to tell. One that
    // came with no wait lets the opening end as it would (the frame closes in order).
    const std::string database = QFile::encodeName(vrt::joinPath(folder, QStringLiteral("Files/Database.db"))).toStdString();
    if (vrt::terminationRequested() && vrt::dialect::databaseHeld(database))
        return 1;
    if (!refusal.isEmpty())
        return refuse(refusal);
    prepareDatabaseFile(folder);
    GLO::OWNER = owner;
    corvalde::setTableNames();

    const auto refuseOpening = [&folder](vrt::FileManager& f) {
        return refuse(VelmoraDll::translator().QVSTR(QStringLiteral("Baza podataka se ne može otvoriti")) + QLatin1Char('|') +
                          vrt::joinPath(folder, QStringLiteral("Files/Database.db")) + QLatin1Char('|') +
                          openFailure(f.ErrorText(), folder),
                      noRoomToOpen(folder) ? Refusal::DiskFull : Refusal::Other);
    };
    for (const OpenEntry& e : kOpenOrder) {
        vrt::FileManager& f = Access(e.table);
        const QString label = QString::fromLatin1(e.label);
        f.CREATE = 0;
        int rc = f.TryOpen();
        look.release(); // the first table opened the driver's connection
        if (rc == vrt::NoFileError) {
            // A table that cannot be made: the start cannot go on. Nobody may be there to see a
            // stop window in a receive, which says it in its notice and ends with its code; a
            // full disk is refused as such, as a receive refuses it, and is no program fault.
            if (f.Create()) {
                if (g_unattended || noRoomToOpen(folder) || vrt::faultOf(f.ErrorCode(), f.ErrorText()) == vrt::Fault::DiskFull)
                    return refuseOpening(f);
                vrt::stop(QStringLiteral("W_First OpenFilez CREATE(") + label + QStringLiteral(") :") + codeText(f));
            }
            if (f.TryOpen()) {
                if (g_unattended)
                    return refuseOpening(f);
                vrt::stop(QStringLiteral("W_First OpenFilez SHARE(") + label + QStringLiteral(") :") + codeText(f));
            }
        } else if (rc == vrt::BadDeclarationError && e.table == Tbl::EMAIL) {
            if (const int r = UpgradeEmailTable())
                return r;
        } else if (rc == vrt::DriverError && vrt::terminationRequested()) {
            return 1; // a wait the session end cut short: no fault of the database
        } else if (rc == vrt::DriverError) {
            // The database itself failed (its connection or its catalogue): every other table
            // would fail the same way, so it is said once and the opening ends.
            return refuseOpening(f);
        } else if (rc && g_unattended) {
            // Nobody to press OK: the receive says it in its notice and ends.
            return refuseOpening(f);
        } else if (rc) {
            // A table that cannot be opened is reported, never passed over.
            if (vrt::ErrorClass* errors = f.Errors()) {
                errors->setFile(label);
                errors->setKey({});
                errors->setErrorText(f.ErrorText(), rc);
                errors->throwMessage(rc == vrt::BadDeclarationError ? vrt::Msg_DeclarationMismatch
                                                                    : vrt::Msg_OpenFailed);
            } else {
                vrt::stop(QStringLiteral("W_First OpenFilez SHARE(") + label + QStringLiteral(") :") + codeText(f));
            }
        }
        f.CREATE = 1;
    }
    // Without the folding module every search would miss what differs in the case of a letter
    // outside A-Z, and say nothing: Velmora does not run on half-right searches.
    vrt::odbc::Connection* c = corvalde::ThreadSession().connection();
    if (!c || !vrt::odbc::foldsEveryLetter(*c))
        return refuse(VelmoraDll::translator().QVSTR(
                          QStringLiteral("Pretraživanje bez obzira na velika i mala slova nije moguće")) +
                      QLatin1Char('|') + QString::fromStdString(vrt::odbc::caseFoldingExtension()));
    tellKeyClashes();
    return 0;
}

int UpgradeEmailTable()
{
    vrt::FileManager& sql = Access(Tbl::SQL_File);
    vrt::odbc::Error err;
    vrt::odbc::Connection* c = corvalde::ThreadSession().connection(&err);
    if (!c) {
        vrt::stop(QStringLiteral("EMAIL : ") + QString::fromStdString(err.text));
        return 0;
    }
    // The pass-through table starts anew.
    sql.Close();
    c->exec("DROP TABLE IF EXISTS " + vrt::quoteName(sql.SqlName()));
    if (sql.Create()) {
        vrt::message(QStringLiteral("CreateSQL SQL_FILE ! : ") + codeText(sql));
        return 0;
    }
    if (sql.TryOpen()) {
        vrt::message(QStringLiteral("OpenSQL SQL_FILE !"));
        return 0;
    }

    const vrt::TableDesc& t = corvalde::declaration(Tbl::EMAIL);
    const std::string oldName = FILENAME::EMAIL.get();
    const std::string newName = "EMAIL_NEW";
    std::vector<vrt::dialect::ColumnInfo> oldColumns;
    if (!vrt::dialect::tableColumns(*c, oldName, oldColumns, &err)) {
        vrt::stop(QStringLiteral("EMAIL : ") + QString::fromStdString(err.text));
        return 0;
    }
    std::vector<int> sourceOf(t.fields.size(), -1);
    for (size_t i = 0; i < t.fields.size(); ++i)
        for (size_t j = 0; j < oldColumns.size(); ++j)
            if (QString::fromStdString(oldColumns[j].name).compare(QLatin1String(t.fields[i].name), Qt::CaseInsensitive) == 0)
                sourceOf[i] = int(j);

    Access(Tbl::EMAIL).Close();
    Access(Tbl::AEMAIL).Close();
    vrt::odbc::Transaction tx(*c);
    const QString folder = QString::fromStdString(THISPCPATH);
    auto abandon = [&](const QString& text) {
        // A disk that ran out of room is named as full, the database's words after it, and the
        // opening ends there, as when the disk is too full to open the database at all (the
        // tables after this one would only fail on it again); a receive says it in its notice
        // and ends with the full disk's code.
        if (noRoomToOpen(folder) || text.contains(QLatin1String("database or disk is full")))
            return refuse(vrt::fileErrorText(ENOSPC) + QLatin1Char('|') + text, Refusal::DiskFull);
        vrt::stop(text);
        return 0; // the transaction's end rolls everything back: EMAIL stays as it was
    };
    if (!tx.started())
        return abandon(QStringLiteral("EMAIL : ") + QString::fromStdString(c->error().text));
    // A leftover of an earlier failed rebuild would block this one.
    if (!c->exec("DROP TABLE IF EXISTS " + vrt::quoteName(newName)) ||
        !c->exec(vrt::FileManager::CreateTableSql(t, newName)))
        return abandon(QStringLiteral("EMAIL 111: CheckError()"));

    std::string insert = "INSERT INTO " + vrt::quoteName(newName) + " (";
    std::string marks;
    for (size_t i = 0; i < t.fields.size(); ++i) {
        insert += (i ? ", " : "") + vrt::quoteName(t.fields[i].name);
        marks += i ? ", ?" : "?";
    }
    insert += ") VALUES (" + marks + ")";
    vrt::odbc::Statement add(*c);
    if (!add.prepare(insert))
        return abandon(QStringLiteral("EMAIL 222: CheckError()"));

    {
        vrt::odbc::Statement read(*c);
        if (!read.execDirect("SELECT * FROM " + vrt::quoteName(oldName)))
            return abandon(QStringLiteral("EMAIL : ") + QString::fromStdString(read.error().text));
        EMAIL_Rec row;
        int n = 0;
        while (read.fetch()) {
            ++n;
            CopyEmailRow(read, sourceOf, row);
            add.clearParams();
            int pos = 1;
            for (size_t i = 0; i < t.fields.size(); ++i) {
                const vrt::FieldDesc& f = t.fields[i];
                void* at = f.at(&row);
                switch (f.kind) {
                case vrt::FieldKind::Long: add.bindInt(pos++, *static_cast<int32_t*>(at)); break;
                case vrt::FieldKind::Byte: add.bindInt(pos++, *static_cast<uint8_t*>(at)); break;
                case vrt::FieldKind::Date: add.bindText(pos++, vrt::dayToText(*static_cast<int32_t*>(at)).toStdString()); break;
                case vrt::FieldKind::Time: add.bindText(pos++, vrt::timeToText(*static_cast<int32_t*>(at)).toStdString()); break;
                default: {
                    const std::string v = vrt::clipUtf8(*static_cast<std::string*>(at), f.maxChars());
                    if (v.empty() && t.emptyIsNull(int(i)))
                        add.bindNull(pos++);
                    else
                        add.bindText(pos++, v);
                }
                }
            }
            const bool allowed = !beforeCopyRow || beforeCopyRow(n);
            if (!allowed || !add.execute())
                return abandon(QStringLiteral("EMAIL ADD EMAIL: ") +
                               QString::fromStdString(allowed ? add.error().text : std::string("refused")));
        }
        if (!read.error().ok())
            return abandon(QStringLiteral("EMAIL : ") + QString::fromStdString(read.error().text));
    }
    if (!c->exec("DROP TABLE " + vrt::quoteName(oldName)))
        return abandon(QStringLiteral("DROP TABLE EMAIL : ") + QString::fromStdString(c->error().text));
    if (!c->exec("ALTER TABLE " + vrt::quoteName(newName) + " RENAME TO " + vrt::quoteName(oldName)))
        return abandon(QStringLiteral("ALTER TABLE EMAIL_NEW RENAME TO EMAIL : ") + QString::fromStdString(c->error().text));
    for (const std::string& index : vrt::FileManager::CreateIndexSql(t, oldName))
        if (!c->exec(index))
            return abandon(QStringLiteral("EMAIL : ") + QString::fromStdString(c->error().text));
    if (!tx.commit())
        return abandon(QStringLiteral("EMAIL : ") + QString::fromStdString(c->error().text));
    return 0;
}

} // namespace W_First
