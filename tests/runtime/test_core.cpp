/*
 * Tests the runtime's core helpers: joining paths and making file names stay within their folder,
 * clipping text on character boundaries, per-thread contexts with thread start and end hooks,
 * thread starts refused under an address-space limit, notifications queued for the event loop and
 * delivered in order, and the component registry creating objects by identifier and loading
 * plugins on demand. The thread test removes the hooks it adds.
 */
#include "runtime/ComponentRegistry.h"
#include "runtime/Notify.h"
#include "runtime/Paths.h"
#include "runtime/Text.h"
#include "runtime/Threads.h"
#include "tests/support/AddressLimit.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <atomic>
#include <functional>
#include <thread>
#include <gtest/gtest.h>

TEST(Paths, JoinAcceptsBackslashesAndKeepsCase)
{
    struct Case { const char* folder; const char* name; const char* expected; };
    const Case cases[] = {
        {"/home/Ana/Velmora", "\\Files\\Database.db", "/home/Ana/Velmora/Files/Database.db"},
        {"/home/Ana/Velmora/", "Standard.ini", "/home/Ana/Velmora/Standard.ini"},
        {"/data", ".\\Standard.ini", "/data/Standard.ini"},
        {"/", "Email/x.htm", "/Email/x.htm"},
        {"", "a\\b", "a/b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vrt::joinPath(c.folder, c.name), QString(c.expected)) << c.folder << " + " << c.name;
    const QString deep = "/tmp/" + QString(300, 'D');
    // "/Files" is one separator plus five letters, so a 305-unit folder gives 311 units.
    EXPECT_EQ(vrt::joinPath(deep, "Files").size(), deep.size() + 6); // no length cap
}

TEST(Paths, HostileNamesStayInsideTheirFolder)
{
    struct Case { const char* name; const char* expected; };
    // ".." alone becomes "_", while dots in a longer name stay and only separators and reserved
    // characters become underscores; an empty name also becomes "_".
    const Case cases[] = {
        {"../../etc/passwd", ".._.._etc_passwd"},
        {"..", "_"},
        {"a\\b:c*?", "a_b_c__"},
        {"<id@host>", "_id@host_"},
        {"", "_"},
        {"Račun 1.pdf", "Račun 1.pdf"},
    };
    for (const auto& c : cases) {
        const QString safe = vrt::safeFileName(c.name);
        EXPECT_EQ(safe, QString::fromUtf8(c.expected)) << c.name;
        // Each sanitized name, joined to the folder, must still be inside it.
        EXPECT_TRUE(vrt::isInsideFolder("/data/Email", vrt::joinPath("/data/Email", safe)));
    }
    EXPECT_FALSE(vrt::isInsideFolder("/data/Email", "/data/Email/../Files/Database.db"));
    // "/data/Emailx" starts with the folder's text but is a sibling, so the check must compare
    // whole path components, not a string prefix.
    EXPECT_FALSE(vrt::isInsideFolder("/data/Email", "/data/Emailx/a"));
}

TEST(Text, ClipsOnCharacterBoundaries)
{
    EXPECT_EQ(vrt::clip(QStringLiteral("Čakovec"), 3), QStringLiteral("Čak"));
    // The emoji is two UTF-16 units but one character, so a limit of 2 keeps "a😀", three units.
    EXPECT_EQ(vrt::clip(QStringLiteral("a😀b"), 2), QStringLiteral("a😀"));
    EXPECT_EQ(vrt::clip(QStringLiteral("ab"), 5), QStringLiteral("ab"));
    // "Č" takes two bytes in UTF-8, yet "Ča" is kept, so the limit counts characters here too.
    EXPECT_EQ(vrt::clipUtf8("Čakovec", 2), "Ča");
    EXPECT_EQ(vrt::clipTrailing("ab  "), "ab");
}

TEST(Text, ClipsLongTextsWithSurrogatesOnCharacterBoundaries)
{
    // Past the first few dozen units, and with pairs where the cut would first fall.
    const QString smile = QStringLiteral("😀");
    const QString low(QChar(0xDE00));
    const struct {
        QString text;
        int maxChars;
        QString clipped;
    } cases[] = {
        {smile.repeated(100), 70, smile.repeated(70)},
        {QStringLiteral("x") + smile.repeated(100), 65, QStringLiteral("x") + smile.repeated(64)},
        {QString(200, QLatin1Char('a')) + smile + QStringLiteral("b"), 201, QString(200, QLatin1Char('a')) + smile},
        {smile.repeated(40) + QString(100, QLatin1Char('a')), 41, smile.repeated(40) + QStringLiteral("a")},
        {smile.repeated(100), 100, smile.repeated(100)},
        {low + QStringLiteral("abc"), 2, low + QStringLiteral("ab")}, // a lone second half counts for nothing
    };
    for (const auto& c : cases)
        EXPECT_EQ(vrt::clip(c.text, c.maxChars), c.clipped) << c.text.size() << " units to " << c.maxChars;
}

namespace {
// Counts live instances across all threads, so the test can see when a per-thread context is
// created and released.
struct Counted {
    static inline std::atomic<int> alive{0};
    int value = 0;
    Counted() { ++alive; }
    ~Counted() { --alive; }
};
} // namespace

TEST(Threads, EachThreadHasItsOwnContextGoneWhenItEnds)
{
    vrt::perThread<Counted>().value = 1;
    const int before = Counted::alive;
    std::atomic<int> startHooks{0}, endHooks{0};
    // The start hook creates the thread's context before the body runs; the body then sees before
    // + 1 alive, so its own calls reused that context instead of making another.
    const int s = vrt::addThreadStartHook([&] { ++startHooks; vrt::perThread<Counted>(); });
    const int e = vrt::addThreadEndHook([&] { ++endHooks; });
    std::atomic<int> seenInThread{-1};
    std::atomic<int> aliveInThread{0};
    std::thread t = vrt::startThread([&] {
        seenInThread = vrt::perThread<Counted>().value; // a fresh one, not the main thread's
        vrt::perThread<Counted>().value = 2;
        aliveInThread = Counted::alive.load();
    });
    t.join();
    vrt::removeThreadHook(s);
    vrt::removeThreadHook(e);
    EXPECT_EQ(seenInThread, 0);
    EXPECT_EQ(aliveInThread, before + 1);
    // Joining the thread has destroyed its context, bringing the count back.
    EXPECT_EQ(Counted::alive, before); // released at thread end
    EXPECT_EQ(vrt::perThread<Counted>().value, 1);
    EXPECT_EQ(startHooks, 1);
    EXPECT_EQ(endHooks, 1);
}

// Under a real limit on the address space no thread's stack fits: the start says so by a
// thread that is not joinable, the body has not run, and nothing is thrown at the caller.
TEST(Threads, AThreadThatCannotStartIsRefusedNotThrown)
{
    if (!testsupport::addressLimitWorks())
        GTEST_SKIP() << "the sanitizers do not run under an address-space limit";
    std::atomic<int> ran{0};
    const std::function<void()> body = [&] { ++ran; };
    {
        // Allows one mebibyte (1 << 20) of address space while this scope lasts.
        const testsupport::ScopedAddressRoom noRoom(1 << 20);
        ASSERT_TRUE(noRoom.set());
        for (std::thread (*start)(const std::function<void()>&) : {&vrt::startThread, &vrt::startPlainThread}) {
            std::thread t = start(body);
            EXPECT_FALSE(t.joinable());
        }
    }
    // Neither start function ran the body.
    EXPECT_EQ(ran, 0);
    // With the limit lifted at the end of the scope, the same body starts and runs once.
    std::thread t = vrt::startPlainThread(body);
    ASSERT_TRUE(t.joinable());
    t.join();
    EXPECT_EQ(ran, 1);
}

namespace {
class Recorder : public QObject {
public:
    QList<QPair<int, int>> seen;
    // Records the code and number of each notification and returns true to mark it handled; other
    // events go to the base class.
    bool event(QEvent* e) override
    {
        if (e->type() == vrt::NotifyEvent::type()) {
            auto* n = static_cast<vrt::NotifyEvent*>(e);
            seen << qMakePair(n->code(), n->number());
            return true;
        }
        return QObject::event(e);
    }
};
} // namespace

TEST(Notify, DeliveredAsynchronouslyAndInOrder)
{
    Recorder r;
    const int id = vrt::registerReceiver(&r);
    EXPECT_TRUE(vrt::notify(id, 1, 1001));
    // A notification sent from another thread between the two main-thread ones still arrives
    // second.
    std::thread other([id] { vrt::notify(id, 2, 3); });
    other.join();
    EXPECT_TRUE(vrt::notify(id, 3, 800));
    EXPECT_TRUE(r.seen.isEmpty()); // nothing is delivered inside the call
    QCoreApplication::processEvents();
    EXPECT_EQ(r.seen, (QList<QPair<int, int>>{{1, 1001}, {2, 3}, {3, 800}}));
    vrt::unregisterReceiver(id);
    // Once unregistered, the stale id is refused.
    EXPECT_FALSE(vrt::notify(id, 1, 1));
}

TEST(ComponentRegistry, CreatesByIdentifierAndRegistersPluginsOnDemand)
{
    auto& reg = vrt::ComponentRegistry::instance();
    reg.registerFactory("Velmora.Test.1", [](QWidget*) { return new QObject; });
    // Registered in mixed case, found in lower case.
    std::unique_ptr<QObject> o(reg.create("velmora.test.1")); // identifiers are case-insensitive
    EXPECT_TRUE(o);
    EXPECT_EQ(reg.create("Nothing.Here.1"), nullptr);

    // Points the plugin search at the test binaries' folder so the plugin can be loaded.
    const testsupport::ScopedEnv plugins("VELMORA_PLUGIN_PATH", testsupport::binDir().toLocal8Bit());
    // Unregistered first, so plain create fails and createOrRegister must load the plugin.
    reg.unregister("Tessmark.CKeysHook.1");
    ASSERT_EQ(reg.create("Tessmark.CKeysHook.1"), nullptr);
    std::unique_ptr<QObject> hook(reg.createOrRegister("Tessmark.CKeysHook.1", "tessmark"));
    ASSERT_TRUE(hook) << reg.errorString().toStdString();
    EXPECT_EQ(hook->objectName(), "CKeysHook");
    // The identifier without a version names the current one; the plugin registers both.
    reg.unregister("Tessmark.CKeysHook");
    reg.unregister("Tessmark.CKeysHook.1");
    std::unique_ptr<QObject> current(reg.createOrRegister("Tessmark.CKeysHook", "tessmark"));
    ASSERT_TRUE(current) << reg.errorString().toStdString();
    EXPECT_EQ(current->objectName(), "CKeysHook");

    EXPECT_EQ(reg.createOrRegister("No.Such.1", "nosuchplugin"), nullptr);
    // The error names the library file looked for, built from the plugin name "nosuchplugin".
    EXPECT_TRUE(reg.errorString().contains("libnosuchplugin.so"));
}
