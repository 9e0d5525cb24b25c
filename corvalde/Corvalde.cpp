/*
 * Starts the library once per process and guards a program's start against low limits. load() sets
 * up the error manager, the loading thread's table managers, hooks that give each later thread its
 * own managers, and the translator. unload() undoes the hooks and the translator's state, but
 * load's once-flag stays spent. The memory and open-file checks print a prepared line in the
 * language read from Standard.ini. After a passed memory check, a terminate handler ends the
 * program with that line when an uncaught bad_alloc reaches it. CORVALDE::INIT and KILL only set
 * flags, and INIT also rebinds the calling thread's managers.
 */
#include "corvalde/Corvalde.h"
#include "corvalde/MemoryLimits.h"

#include "chrome/ChromeGlobals.h"
#include "chrome/TooltipManager.h"
#include "data/Globals.h"
#include "data/TableManagers.h"
#include "runtime/IniFile.h"
#include "runtime/Paths.h"
#include "runtime/Text.h"
#include "runtime/Threads.h"
#include "services/Quilvo.h"

#include <QDir>
#include <algorithm>
#include <QRegularExpression>

#include <atomic>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>

#include <sys/resource.h>
#include <malloc.h>
#include <unistd.h>
#include <memory>
#include <mutex>

namespace corvalde {
namespace {

// Never reset, so a load() after unload() runs nothing: the translator, the table managers and
// g_ownErrors are not built again.
std::once_flag g_loadOnce;
std::atomic<bool> g_loaded{false};
// Read by CORVALDE::initialised and killed; only resetInitForTest clears them.
std::atomic<bool> g_initFlag{false};
std::atomic<bool> g_killFlag{false};
// Kept for the whole process, because resetInitForTest installs it again after a caller's manager
// has replaced it.
std::unique_ptr<vrt::ErrorClass> g_ownErrors;
std::unique_ptr<QUILVO> g_translator;
// Ids from the hook registry, which unload() hands back to removeThreadHook.
int g_startHook = 0;
int g_endHook = 0;

} // namespace

void load()
{
    std::call_once(g_loadOnce, [] {
        g_ownErrors = std::make_unique<vrt::ErrorClass>();
        // A manager set before the first load wins over the library's own.
        if (!DictionaryErrors())
            setDictionaryErrors(g_ownErrors.get());
        // These managers are for the loading thread itself; the start hook below only reaches
        // threads that start later.
        CREATETABLEMANAGERS();
        // Every later thread gets its own managers, bound to whatever is in force then.
        g_startHook = vrt::addThreadStartHook([] { CREATETABLEMANAGERS(); });
        g_endHook = vrt::addThreadEndHook([] { KILLTABLEMANAGERS(); });
        g_translator = std::make_unique<QUILVO>();
        g_translator->INIT();
        GLO::CFC_Cnt.INIT(16000);
        GLO::CFC_Comctrl.INIT();
        CFCTOOLTIPMANAGERCLASS::instance();
        PXPGlobal.USELUNACOLORS(false);
        // This must come before QVINIT, which reads the G::QVFile and G::QVLang it fills; 254 is
        // the maxFileChars handed to vrt::clip for the file name.
        readLanguageSettings(254);
        // Loaded into a program that runs in the data folder: a table made there would stand
        // in front of the shipped one at velmora's next start.
        g_translator->setCreateMissingTables(false);
        g_translator->QVINIT(QString::fromStdString(G::QVFile), G::QVLang,
                             QStringLiteral("Velmora.qvs"), 0, 1);
        g_translator->setUSEQUEUE(false);
        g_translator->setSILENCE(true);
        g_translator->setNOFILEUPDATE(true);
        g_translator->setEXTRACTTEXT({});
        installTranslatorHooks(*g_translator);
        setProgramTranslator(g_translator.get());
        // Set last, so loaded() is true only once every step above has run.
        g_loaded = true;
    });
}

void unload()
{
    // The exchange lets only one call act per load; a repeated call, or one before load, returns
    // at once.
    if (!g_loaded.exchange(false))
        return;
    // The object itself is kept, so translator() after unload still returns it.
    if (g_translator) {
        g_translator->QVKILL();
        g_translator->KILL();
    }
    vrt::removeThreadHook(g_startHook);
    vrt::removeThreadHook(g_endHook);
    setDictionaryErrors(nullptr);
    setProgramTranslator(nullptr);
}

bool loaded() { return g_loaded; }

QString languageSetting()
{
    const QString value = vrt::IniFile(vrt::joinPath(QDir::currentPath(), QStringLiteral("Standard.ini")))
                              .get(QStringLiteral("QuilvoLang"), QStringLiteral("UseLanguage"))
                              .trimmed();
    // For example, a missing key or one set to blanks gives "2".
    return value.isEmpty() ? QString::number(DefaultLanguage) : value;
}

namespace {

std::string g_outOfMemoryLine;
// Atomic because the terminate handler reads it, possibly on a thread other than the one that set
// it.
std::atomic<int> g_outOfMemoryExit{1};
std::terminate_handler g_previousTerminate = nullptr;

[[noreturn]] void endWhenMemoryRanOut()
{
    // Only a terminate raised while an exception is active is examined; a bad_alloc exits with the
    // prepared line, and any other exception falls through to the previous handler.
    if (const std::exception_ptr e = std::current_exception()) {
        try {
            std::rethrow_exception(e);
        } catch (const std::bad_alloc&) {
            // Nothing that needs memory: the line was made at the start.
            [[maybe_unused]] const auto n = ::write(STDERR_FILENO, g_outOfMemoryLine.data(), g_outOfMemoryLine.size());
            ::_exit(g_outOfMemoryExit.load());
        } catch (...) {
        }
    }
    // If the previous handler returns, the abort below still ends the process.
    g_previousTerminate ? g_previousTerminate() : std::abort();
    std::abort();
}

} // namespace

void setOutOfMemoryExitCode(int code) { g_outOfMemoryExit = code; }

bool startWithEnoughMemory(const char* program)
{
    constexpr rlim_t kAddressSpace = AddressSpaceFloor, kData = DataFloor;
    // Only the exact text "1" selects the Croatian line; the default "2" and everything else give
    // English.
    const QString text = languageSetting() == QLatin1String("1") ? QStringLiteral("Nema dovoljno memorije")
                                                                  : QStringLiteral("Not enough memory");
    // Built here, while memory is still available, because the handler must not allocate.
    g_outOfMemoryLine = std::string(program) + ": " + text.toStdString() + "\n";
    rlimit as{}, data{};
    // A soft limit that is unreadable or unlimited passes. For example, RLIMIT_AS at 256 MiB is
    // below the 512 MiB floor, and then RLIMIT_DATA is not read at all.
    const bool tooLittle = (::getrlimit(RLIMIT_AS, &as) == 0 && as.rlim_cur != RLIM_INFINITY && as.rlim_cur < kAddressSpace)
                           || (::getrlimit(RLIMIT_DATA, &data) == 0 && data.rlim_cur != RLIM_INFINITY && data.rlim_cur < kData);
    if (tooLittle) {
        [[maybe_unused]] const auto n = ::write(STDERR_FILENO, g_outOfMemoryLine.data(), g_outOfMemoryLine.size());
        return false;
    }
    // Each thread that allocates would reserve an arena of 64 MiB of address space of its own:
    // a dozen threads took more of a bounded address space than everything else together.
    if (as.rlim_cur != RLIM_INFINITY)
        ::mallopt(M_ARENA_MAX, 2);
    // Installed only after the check passes; the previous handler is kept for chaining.
    g_previousTerminate = std::set_terminate(endWhenMemoryRanOut);
    return true;
}

bool startWithEnoughFiles(const char* program)
{
    rlimit files{};
    // A soft limit that is unreadable, unlimited or already at 64 or more is left untouched.
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY || files.rlim_cur >= OpenFilesFloor)
        return true;
    rlimit raised = files;
    // For example, soft 32 and hard 4096 give 64, and an unlimited hard limit also gives 64. Soft
    // 32 and hard 40 give 40, which fails the next test and leads to the message.
    raised.rlim_cur = files.rlim_max == RLIM_INFINITY ? OpenFilesFloor : std::min(files.rlim_max, OpenFilesFloor);
    if (raised.rlim_cur >= OpenFilesFloor && ::setrlimit(RLIMIT_NOFILE, &raised) == 0)
        return true;
    const QString text = languageSetting() == QLatin1String("1")
                             ? QStringLiteral("Dopušteno je premalo otvorenih datoteka (%1); potrebno je barem %2.")
                             : QStringLiteral("Too few open files are allowed (%1); at least %2 are needed.");
    const std::string line = std::string(program) + ": " +
                             text.arg(qulonglong(files.rlim_cur)).arg(qulonglong(OpenFilesFloor)).toStdString() + "\n";
    [[maybe_unused]] const auto n = ::write(STDERR_FILENO, line.data(), line.size());
    return false;
}

void readLanguageSettings(int maxFileChars)
{
    const vrt::IniFile ini(vrt::joinPath(QDir::currentPath(), QStringLiteral("Standard.ini")));
    // The language is a byte; its leading digits count, as in any number setting.
    static const QRegularExpression leading(QStringLiteral("^[+-]?\\d+"));
    bool ok = false;
    const long long number = leading.match(languageSetting()).captured().toLongLong(&ok);
    G::QVLang = int((ok ? number : DefaultLanguage) & 0xFF);
    G::QVFile = vrt::clip(ini.get(QStringLiteral("QuilvoFile"), QStringLiteral("UseFile"),
                                  QStringLiteral("Velmora.qvl")), maxFileChars).toStdString();
}

void resetInitForTest()
{
    // Neither load nor any thread's managers are touched.
    g_initFlag = false;
    g_killFlag = false;
    setDictionaryErrors(g_ownErrors.get());
}

QUILVO& translator()
{
    // load() first, so the pointer is set on any first use.
    load();
    return *g_translator;
}

void ProcedureNotDefined()
{
    // The message is raised only when an error manager is set; the response is set either way.
    if (auto* e = DictionaryErrors())
        e->throwMessage(vrt::Msg_ProcedureNotDefined, QStringLiteral("ProcedureNotDefined"));
    GLOBALRESPONSE = RequestCancelled;
}

} // namespace corvalde

namespace CORVALDE {

void INIT(vrt::ErrorClass* errors, vrt::IniClass*)
{
    corvalde::load();
    // Only the first caller, even among concurrent ones, goes past this point; later calls ignore
    // their errors argument.
    if (corvalde::g_initFlag.exchange(true))
        return;
    // A null argument keeps the manager already in force.
    if (errors)
        corvalde::setDictionaryErrors(errors);
    // Only the calling thread's managers are rebound; threads started later pick up the
    // dictionary's error manager when they start.
    corvalde::BindThreadManagers(corvalde::DictionaryErrors());
}

void KILL()
{
    // Nothing is released here.
    corvalde::g_killFlag = true;
}

bool initialised() { return corvalde::g_initFlag; }
bool killed() { return corvalde::g_killFlag; }

} // namespace CORVALDE
