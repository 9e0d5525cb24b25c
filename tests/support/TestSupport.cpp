/*
 * Sets up each test run and answers the runtime on its behalf. isolateEnvironment fills g_root,
 * which isolatedRoot and registerOdbcDriver read, so it must run first. One shared
 * ScriptedPresenter records every message, stop and dialog call and answers each kind from its own
 * queue, with one mutex guarding them all. The non-blocking runners log each modal window or popup
 * by name to a second, separately locked list. TempFolder, CwdGuard and waitFor are helpers that
 * tests use without touching this shared state.
 */
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <QDialog>
#include "runtime/PopupMenu.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cstdlib>

namespace testsupport {
namespace {
QString g_root;
std::shared_ptr<ScriptedPresenter> g_presenter;
} // namespace

void isolateEnvironment()
{
    // Being static, the folder is created on the first call only and lasts until the program
    // exits, so a later call reuses the same root.
    static QTemporaryDir root(QDir::tempPath() + QStringLiteral("/velmora-test-XXXXXX"));
    root.setAutoRemove(true);
    g_root = root.path();
    QDir().mkpath(g_root + QStringLiteral("/home"));
    QDir().mkpath(g_root + QStringLiteral("/config"));
    QDir().mkpath(g_root + QStringLiteral("/odbc"));
    qputenv("HOME", (g_root + QStringLiteral("/home")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (g_root + QStringLiteral("/config")).toLocal8Bit());
    qputenv("ODBCSYSINI", (g_root + QStringLiteral("/odbc")).toLocal8Bit());
    qputenv("ODBCINI", (g_root + QStringLiteral("/odbc/odbc.ini")).toLocal8Bit());
    // Each temporary QFile creates its file empty and closes it at once, so both ODBC files exist
    // in the isolated folder from the start.
    QFile(g_root + QStringLiteral("/odbc/odbc.ini")).open(QIODevice::WriteOnly);
    QFile(g_root + QStringLiteral("/odbc/odbcinst.ini")).open(QIODevice::WriteOnly);
}

QString isolatedRoot() { return g_root; }

bool registerOdbcDriver(QString* why)
{
    const QString odbcDir = g_root + QStringLiteral("/odbc");
    const char* candidates[] = {"/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so",
                                "/usr/lib/aarch64-linux-gnu/odbc/libsqlite3odbc.so",
                                "/usr/lib/odbc/libsqlite3odbc.so"};
    QString driver;
    // There is no break, so the last candidate that exists wins: if both the x86_64 and the
    // generic path exist, the generic one is used.
    for (const char* c : candidates)
        if (QFile::exists(QString::fromLatin1(c)))
            driver = QString::fromLatin1(c);
    if (driver.isEmpty()) {
        if (why)
            *why = QStringLiteral("libsqliteodbc is not installed");
        return false;
    }
    QFile f(odbcDir + QStringLiteral("/odbcinst.ini"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (why)
            *why = f.errorString();
        return false;
    }
    // The same driver path fills both Driver and Setup through the repeated %1. Truncating leaves
    // this single section as the whole file, and the write's result is not checked.
    f.write(QStringLiteral("[SQLite3 ODBC Driver]\nDescription=SQLite3 ODBC Driver\nDriver=%1\nSetup=%1\nUsageCount=1\n")
                .arg(driver).toUtf8());
    return true;
}

int ScriptedPresenter::message(const vrt::MessageArgs& a)
{
    std::lock_guard<std::mutex> l(m_mutex);
    // The call is recorded before it is answered, with an empty filter and the message's icon.
    m_calls.push_back({QStringLiteral("message"), a.text, a.caption, a.buttons, {}, a.icon});
    if (!m_buttons.empty()) {
        const int b = m_buttons.front();
        m_buttons.pop_front();
        return b;
    }
    // With nothing queued, a nonzero default button is returned; otherwise the answer is
    // BUTTON_OK.
    return a.defaultButton ? a.defaultButton : vrt::BUTTON_OK;
}

int MeanwhilePresenter::message(const vrt::MessageArgs& args)
{
    // exchange clears meanwhile before running it, so it runs once only, and a message it shows
    // itself takes the plain scripted path. It runs outside the lock, so it may use the presenter.
    if (meanwhile)
        std::exchange(meanwhile, nullptr)();
    return ScriptedPresenter::message(args);
}

bool ScriptedPresenter::stop(const QString& text)
{
    std::lock_guard<std::mutex> l(m_mutex);
    m_calls.push_back({QStringLiteral("stop"), text, {}, 0, {}});
    if (!m_stops.empty()) {
        const bool b = m_stops.front();
        m_stops.pop_front();
        return b;
    }
    return true;
}

void ScriptedPresenter::halt(int code, const QString& text)
{
    std::lock_guard<std::mutex> l(m_mutex);
    // The code is kept as text in the caption field, so halt(3, ...) records the caption "3".
    m_calls.push_back({QStringLiteral("halt"), text, QString::number(code), 0, {}});
}

bool ScriptedPresenter::colorDialog(const QString& title, QColor& colour)
{
    std::lock_guard<std::mutex> l(m_mutex);
    m_calls.push_back({QStringLiteral("color"), title, {}, 0, {}});
    if (m_colours.empty())
        return false;
    colour = m_colours.front();
    m_colours.pop_front();
    return true;
}

bool ScriptedPresenter::fileDialog(vrt::FileDialogArgs& a)
{
    std::lock_guard<std::mutex> l(m_mutex);
    // The flags go into the buttons field. A queued answer replaces a.file, which is what the
    // caller reads back.
    m_calls.push_back({QStringLiteral("file"), a.title, a.file, a.flags, a.filter});
    if (!m_files.empty()) {
        a.file = m_files.front();
        m_files.pop_front();
        return true;
    }
    return false;
}

bool ScriptedPresenter::openUrl(const QUrl& url)
{
    std::lock_guard<std::mutex> l(m_mutex);
    // Opened addresses never enter m_calls, so calls() and texts() leave them out; only opened()
    // returns them.
    m_opened << url;
    return true;
}

QList<QUrl> ScriptedPresenter::opened() const
{
    std::lock_guard<std::mutex> l(m_mutex);
    return m_opened;
}

// No queue exists for fonts or printers, so these dialogs always answer cancelled.
bool ScriptedPresenter::fontDialog(const QString& title, QFont&)
{
    std::lock_guard<std::mutex> l(m_mutex);
    m_calls.push_back({QStringLiteral("font"), title, {}, 0, {}});
    return false;
}

bool ScriptedPresenter::printerDialog(const QString& title)
{
    std::lock_guard<std::mutex> l(m_mutex);
    m_calls.push_back({QStringLiteral("printer"), title, {}, 0, {}});
    return false;
}

void ScriptedPresenter::queueButton(int b) { std::lock_guard<std::mutex> l(m_mutex); m_buttons.push_back(b); }
void ScriptedPresenter::queueStop(bool goOn) { std::lock_guard<std::mutex> l(m_mutex); m_stops.push_back(goOn); }
void ScriptedPresenter::queueFile(const QString& f) { std::lock_guard<std::mutex> l(m_mutex); m_files.push_back(f); }
void ScriptedPresenter::queueColour(const QColor& c) { std::lock_guard<std::mutex> l(m_mutex); m_colours.push_back(c); }

std::vector<ScriptedPresenter::Call> ScriptedPresenter::calls() const
{
    std::lock_guard<std::mutex> l(m_mutex);
    return m_calls;
}

QStringList ScriptedPresenter::texts() const
{
    std::lock_guard<std::mutex> l(m_mutex);
    QStringList out;
    for (const Call& c : m_calls)
        out << c.text;
    return out;
}

QStringList ScriptedPresenter::takeTexts()
{
    const QStringList out = texts();
    // clear() also drops every queued answer and opened address, not just the recorded calls.
    clear();
    return out;
}

std::vector<ScriptedPresenter::Call> ScriptedPresenter::calls(const QString& kind) const
{
    std::lock_guard<std::mutex> l(m_mutex);
    std::vector<Call> out;
    for (const Call& c : m_calls)
        if (c.kind == kind)
            out.push_back(c);
    return out;
}

void ScriptedPresenter::clear()
{
    std::lock_guard<std::mutex> l(m_mutex);
    m_calls.clear();
    m_buttons.clear();
    m_stops.clear();
    m_files.clear();
    m_colours.clear();
    m_opened.clear();
}

// g_presenter is null until installScriptedPresenter has run, so this must be called after it.
ScriptedPresenter& presenter() { return *g_presenter; }

void installScriptedPresenter()
{
    // A second install reuses the existing presenter, so calls recorded earlier survive.
    if (!g_presenter)
        g_presenter = std::make_shared<ScriptedPresenter>();
    vrt::setPresenter(g_presenter);
}

TempFolder::TempFolder() : m_dir(QDir::tempPath() + QStringLiteral("/velmora-XXXXXX")) {}

QString TempFolder::file(const QString& name) const { return m_dir.filePath(name); }

void TempFolder::write(const QString& name, const QByteArray& content) const
{
    const QString p = file(name);
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile f(p);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(content);
}

QByteArray TempFolder::read(const QString& name) const
{
    QFile f(file(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

CwdGuard::CwdGuard(const QString& folder) : m_old(QDir::currentPath())
{
    QDir::setCurrent(folder);
}

CwdGuard::~CwdGuard() { QDir::setCurrent(m_old); }

QString binDir()
{
    const QString env = qEnvironmentVariable("VELMORA_BIN_DIR");
    return env.isEmpty() ? QCoreApplication::applicationDirPath() : env;
}

QString sourceDir()
{
    // The build names the checkout it was configured from; the variable may point elsewhere.
    const QString env = qEnvironmentVariable("VELMORA_SOURCE_DIR");
    // A non-empty environment variable wins over the path fixed at build time.
    return env.isEmpty() ? QStringLiteral(VELMORA_SOURCE_TREE) : env;
}

QString sourceFile(const QString& relative, QString* why)
{
    const QString dir = sourceDir();
    const QString path = dir + QLatin1Char('/') + relative;
    // `why` is written on every path, so the caller must pass a non-null pointer. The path is
    // returned even when the file is missing.
    if (dir.isEmpty())
        *why = QStringLiteral("the source folder is not known: set VELMORA_SOURCE_DIR to the checkout");
    else if (!QFileInfo::exists(path))
        *why = QStringLiteral("%1 is not under %2: set VELMORA_SOURCE_DIR to the checkout").arg(relative, dir);
    else
        why->clear();
    return path;
}

namespace {
std::mutex g_modalMutex;
QStringList g_modalLog;
} // namespace

void installNonBlockingRunners()
{
    // No dialog is shown: the runner logs the dialog's class name and answers Rejected, so code
    // waiting on the dialog carries on at once.
    vrt::setDialogRunner([](QDialog& dialog) {
        std::lock_guard lock(g_modalMutex);
        g_modalLog << QString::fromLatin1(dialog.metaObject()->className());
        return int(QDialog::Rejected);
    });
    // A popup is logged as "PopupMenu" and answers 0, meaning nothing was chosen.
    vrt::PopupMenu::setRunner([](const vrt::PopupMenu&, QPoint, QWidget*) {
        std::lock_guard lock(g_modalMutex);
        g_modalLog << QStringLiteral("PopupMenu");
        return 0;
    });
}

QStringList modalLog()
{
    std::lock_guard lock(g_modalMutex);
    return g_modalLog;
}

void clearModalLog()
{
    std::lock_guard lock(g_modalMutex);
    g_modalLog.clear();
}

// setDialogRunner hands back the runner it replaced, and the destructor restores that one, so
// nested guards unwind in reverse order.
ScopedDialogRunner::ScopedDialogRunner(vrt::DialogRunner runner)
    : m_previous(vrt::setDialogRunner(std::move(runner)))
{
}

ScopedDialogRunner::~ScopedDialogRunner() { vrt::setDialogRunner(std::move(m_previous)); }

bool waitFor(const std::function<bool()>& condition, int ms)
{
    // The condition is checked before the deadline, so a condition already true returns true even
    // when ms is 0. Each round processes events for at most 20 ms.
    QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Outside a running event loop, objects deleted later would never go: a program
        // returning to its loop deletes them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

} // namespace testsupport
