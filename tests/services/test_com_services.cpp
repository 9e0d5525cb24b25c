// Components' events, byte arrays, special folders and the library loader.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <cstring>
#include <thread>

#include "runtime/ComponentRegistry.h"
#include "runtime/Notify.h"
#include "services/ComEvents.h"
#include "services/SafeArray.h"
#include "services/KnownFolders.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WaitFor.h"

using namespace ourcom;
using testsupport::CwdGuard;
using testsupport::OnScopeExit;
using testsupport::ScopedEnv;

namespace {

// Two interface ids that differ only in their last byte: kEvents is the one interface Ticker's
// points serve and the sinks are set to, and kOther is one a sink must refuse.
const Guid kEvents = Guid::parse(QStringLiteral("{5E1F2A3B-0000-4C00-8000-0000000000AA}"));
const Guid kOther = Guid::parse(QStringLiteral("{5E1F2A3B-0000-4C00-8000-0000000000BB}"));

// A component with one event interface, made through the registry.
class Ticker : public QObject, public IUnknownLike {
public:
    // Built with kEvents as its only interface; fire and sinkCount are both keyed by it.
    ConnectionPoints points{{kEvents}};
    // Container requests go to points, IUnknown is answered with the object itself, and any other
    // id clears out and returns the same failure code the sink test expects for a foreign id.
    HRESULT QueryInterface(const Guid& iid, void** out) override
    {
        if (iid == IID_IConnectionPointContainer)
            return points.QueryInterface(iid, out);
        if (iid == IID_IUnknown) {
            *out = static_cast<IUnknownLike*>(this);
            return 0;
        }
        *out = nullptr;
        return static_cast<HRESULT>(0x80004002u);
    }
    // AddRef and Release return a constant and never delete, so each Ticker's lifetime belongs to
    // the test's unique_ptr or stack, not to reference counts.
    std::int32_t AddRef() override { return 1; }
    std::int32_t Release() override { return 1; }
    // Fires dispid 7 with the text first and the number second, which is why Receiver reads
    // args[1] as the number and args[0] as the text. The local variants are cleared once fire has
    // returned.
    void tick(int n, const QString& text)
    {
        std::vector<Variant> args{variantFromText(text), variantFromInt(n)};
        points.fire(kEvents, 7, args);
        for (Variant& v : args)
            variantClear(v);
    }
};

// Receives the sink's notifications and drains the queue on its own thread.
class Receiver : public QObject {
public:
    // Must be set before any notification arrives, since event uses it without a check.
    CONPTCLTYPE* connection = nullptr;
    std::vector<std::pair<int, QString>> seen;
    int notifications = 0;
    // Only NotifyEvent is handled here. Each notification drains the whole queue, so one
    // notification can account for several events and notifications may stay below the number of
    // events seen.
    bool event(QEvent* e) override
    {
        if (e->type() != vrt::NotifyEvent::type())
            return QObject::event(e);
        ++notifications;
        std::int32_t dispid = 0, count = 0;
        // Sized to the most arguments one event can carry, which is what GETNEXTEVENT may fill.
        Variant args[EventBlock::kMaxArguments];
        // Returns 0 while it took an event; any other result, such as 5 on an empty queue, ends
        // the loop.
        while (connection->GETNEXTEVENT(dispid, count, args) == 0) {
            seen.emplace_back(variantText(args[1]).toInt(), variantText(args[0]));
            // Only the count filled is cleared, and VARIANTFREE follows every taken event before
            // the next one is asked for, as the other tests do too.
            for (int i = 0; i < count; ++i)
                variantClear(args[i]);
            connection->VARIANTFREE();
        }
        return true;
    }
};


} // namespace

// Two runs. With 0 first reads, 130 writes go straight in. With 5, five blocks are written and
// read first, so the later 133 writes pass the ring's end before it has to grow. INITBLOCKS(16,
// 128, 128) starts with 128 blocks, and one growth step gives the 256 checked below.
TEST(BlockRing, GrowsWithoutLosingOrderAlsoWhenWrapped)
{
    for (int firstReads : {0, 5}) {
        BLOCKCLTYPE ring;
        ASSERT_EQ(ring.INITBLOCKS(16, 128, 128), 0);
        std::int32_t written = 0, read = 0;
        // Each block holds the running counter itself, so every block's value is its sequence
        // number. An ASSERT inside the lambda returns only from the lambda.
        auto write = [&](int n) {
            for (int i = 0; i < n; ++i, ++written)
                ASSERT_EQ(ring.WRITEBLOCK(&written, 4), 0);
        };
        std::int32_t value = 0;
        if (firstReads) {
            write(firstReads);
            for (int i = 0; i < firstReads; ++i, ++read) {
                ASSERT_EQ(ring.READBLOCK(&value, 4), 0);
                EXPECT_EQ(value, read);
            }
            write(133); // wraps, then grows with the ring wrapped
        } else {
            write(130);
        }
        EXPECT_EQ(ring.MAXBLOCKS, 256) << firstReads;
        // The oldest unread block's leading int is its sequence number, so it must equal read: 0
        // in the first run, 5 in the second.
        EXPECT_EQ(ring.GETNEXTBLOCKTYPE(), read);
        while (ring.GETBLOCKCOUNT() > 0) {
            ASSERT_EQ(ring.READBLOCK(&value, 4), 0);
            EXPECT_EQ(value, read++);
        }
        EXPECT_EQ(read, written);
        // Reading an emptied ring returns 3.
        EXPECT_EQ(ring.READBLOCK(&value, 4), 3);
    }
}

TEST(BlockRing, RefusesWritesLargerThanABlock)
{
    BLOCKCLTYPE ring;
    // Two 16-byte blocks with a growth of 0: a 17-byte write is refused, two 16-byte writes fill
    // the ring, and the third is refused while the count stays 2.
    ASSERT_EQ(ring.INITBLOCKS(16, 2, 0), 0);
    char big[17] = {};
    EXPECT_EQ(ring.WRITEBLOCK(big, 17), 3);
    EXPECT_EQ(ring.WRITEBLOCK(big, 16), 0);
    EXPECT_EQ(ring.WRITEBLOCK(big, 16), 0);
    EXPECT_EQ(ring.WRITEBLOCK(big, 16), 3) << "a full ring that may not grow";
    EXPECT_EQ(ring.GETBLOCKCOUNT(), 2);
}

TEST(ComBase, ChecksResultsAndKeepsTheirText)
{
    StdComClType base;
    // A value with the top bit clear counts as success: 0 is returned, but the value is still kept
    // in LASTHR. A failing value returns 3 and sets ERRORSTR.
    EXPECT_EQ(base.CHECKHR(1, QStringLiteral("x")), 0);
    EXPECT_EQ(base.LASTHR, 1);
    EXPECT_EQ(base.CHECKHR(static_cast<HRESULT>(0x80004005u), QStringLiteral("Advise")), 3);
    EXPECT_EQ(base.ERRORSTR, QStringLiteral("Unspecified error"));
    QString text;
    // A code with no known text returns 3 and gives the generic message.
    EXPECT_EQ(base.ERRORTEXT(text, 0x12345), 3);
    EXPECT_EQ(text, QStringLiteral("Unknown/Undefined Error"));

    std::int32_t a = 0, b = 0, c = 0, d = 0;
    // a receives the GUID's first 32-bit field, which the string form shows to be 00020400.
    StdComClType::SPLITGUID(IID_IDispatch, a, b, c, d);
    EXPECT_EQ(a, 0x00020400);
    EXPECT_EQ(IID_IDispatch.toString(), QStringLiteral("{00020400-0000-0000-C000-000000000046}"));
}

TEST(ComSink, QueuesEventsInOrderAndDropsTooManyArguments)
{
    CWDSYNCCLTYPE sink;
    sink.SETSYNCIID(kEvents);
    void* out = nullptr;
    // A foreign id is refused and out is set to null.
    EXPECT_EQ(sink.QueryInterface(kOther, &out), static_cast<HRESULT>(0x80004002u));
    EXPECT_EQ(out, nullptr);
    // IDispatch resolves to the sink's IDispatchLike base, and the successful query is paired with
    // a Release.
    EXPECT_EQ(sink.QueryInterface(IID_IDispatch, &out), 0);
    EXPECT_EQ(out, static_cast<IDispatchLike*>(&sink));
    sink.Release();
    // Asked as any IDispatch is: no type description, no member by name.
    IDispatchLike& dispatch = sink;
    // types, info and ids are preset to non-zero values, so the checks prove that each call
    // overwrites its outputs rather than leaving them as they were.
    std::uint32_t types = 7;
    EXPECT_EQ(dispatch.GetTypeInfoCount(&types), 0);
    EXPECT_EQ(types, 0u);
    void* info = &sink;
    EXPECT_EQ(dispatch.GetTypeInfo(0, 1033, &info), static_cast<HRESULT>(0x80004005u));
    EXPECT_EQ(info, nullptr);
    const QString names[] = {QStringLiteral("OnEvent"), QStringLiteral("Other")};
    std::int32_t ids[] = {5, 6};
    EXPECT_EQ(dispatch.GetIDsOfNames(Guid{}, names, 2, 1033, ids), static_cast<HRESULT>(0x80004005u));
    EXPECT_EQ(ids[0], -1);
    EXPECT_EQ(ids[1], -1);

    CONPTCLTYPE connection;
    // Receiver id 0 makes INIT return 3, yet events are still queued; no notification is posted.
    // An empty queue answers 5 and zeroes dispid and count.
    ASSERT_EQ(connection.INIT(1, 0, QStringLiteral("VelmoraEvent"), &sink), 3) << "no receiver: queue only";
    std::int32_t dispid = -1, count = -1;
    EXPECT_EQ(connection.GETNEXTEVENT(dispid, count), 5);
    EXPECT_EQ(dispid, 0);
    EXPECT_EQ(count, 0);

    // Sixteen arguments is one more than an event may carry, so this invoke is dropped whole and
    // the first queued event is id 1. Ids 1 and 3 are invoked with no arguments, and only id 2
    // with fifteen.
    std::vector<Variant> sixteen(16, variantFromInt(1));
    sink.Invoke(9, sixteen.data(), 16);
    std::vector<Variant> fifteen(15, variantFromInt(2));
    fifteen[14] = variantFromText(QStringLiteral("last of fifteen"));
    for (int id : {1, 2, 3})
        sink.Invoke(id, fifteen.data(), id == 2 ? 15 : 0);
    // Of the fifteen, only the text variant is cleared here.
    variantClear(fifteen[14]);

    Variant args[EventBlock::kMaxArguments];
    // Events come out in invoke order. Only id 2 has arguments, and the whole args array is
    // cleared after they are checked.
    for (int id : {1, 2, 3}) {
        ASSERT_EQ(connection.GETNEXTEVENT(dispid, count, args), 0);
        EXPECT_EQ(dispid, id);
        if (id == 2) {
            ASSERT_EQ(count, 15);
            EXPECT_EQ(variantText(args[14]), QStringLiteral("last of fifteen"));
            for (Variant& v : args)
                variantClear(v);
        }
        connection.VARIANTFREE();
    }
    EXPECT_EQ(connection.GETNEXTEVENT(dispid, count), 5);
    connection.UNADVISE();
}

TEST(ComSink, EventsReachTheReceiversThreadInOrderAndStopWhenItIsGone)
{
    // OnScopeExit removes the factory even when an ASSERT leaves the test early.
    vrt::ComponentRegistry::instance().registerFactory(QStringLiteral("Velmora.Ticker"),
                                                       [](QWidget*) { return new Ticker; });
    OnScopeExit unregister([] { vrt::ComponentRegistry::instance().unregister(QStringLiteral("Velmora.Ticker")); });

    CONPTCLTYPE connection;
    // Built through the registered factory and cast back to Ticker so that unique_ptr owns it,
    // because Ticker's Release deletes nothing.
    auto* made = connection.CREATEINSTANCE(QStringLiteral("Velmora.Ticker"), IID_IUnknown);
    ASSERT_NE(made, nullptr);
    std::unique_ptr<Ticker> ticker(dynamic_cast<Ticker*>(made));
    EXPECT_EQ(connection.CREATEINSTANCE(QStringLiteral("No.Such.Thing"), IID_IUnknown), nullptr);
    // An unknown name yields null and leaves the failure code in LASTHR.
    EXPECT_EQ(connection.LASTHR, static_cast<HRESULT>(0x80040154u));

    auto receiver = std::make_unique<Receiver>();
    receiver->connection = &connection;
    // The id from registerReceiver is what INIT takes to route notifications to this receiver.
    const int id = vrt::registerReceiver(receiver.get());
    ASSERT_EQ(connection.INIT(4711, id, QStringLiteral("VelmoraEvent")), 0);
    // objectReference gives a text handle beginning with a backquote; CONNECT resolves it to the
    // object, while "42", which is no such handle, is refused with 3.
    const QString ref = objectReference(ticker.get());
    ASSERT_TRUE(ref.startsWith(QLatin1Char('`')));
    EXPECT_EQ(connection.CONNECT(QStringLiteral("42"), kEvents), 3);
    ASSERT_EQ(connection.CONNECT(ref, kEvents), 0);
    EXPECT_EQ(ticker->points.sinkCount(kEvents), 1);

    // Fired from a worker thread, drained on the receiver's.
    std::thread worker([&] {
        for (int i = 1; i <= 3; ++i)
            ticker->tick(i, QStringLiteral("tick %1").arg(i));
    });
    // Joining first means all three events were fired before the wait; WAIT_EQ then waits until
    // the receiver has drained all three.
    worker.join();
    WAIT_EQ(receiver->seen.size(), std::size_t(3));
    EXPECT_EQ(receiver->seen[0], std::make_pair(1, QStringLiteral("tick 1")));
    EXPECT_EQ(receiver->seen[2], std::make_pair(3, QStringLiteral("tick 3")));

    // The receiver goes: later events wait in the queue and are freed with the sink.
    vrt::unregisterReceiver(id);
    // After unregistering and freeing the receiver, tick 4 must reach no freed Receiver;
    // processEvents delivers anything posted, which must find nobody.
    receiver.reset();
    ticker->tick(4, QStringLiteral("nobody listens"));
    QCoreApplication::processEvents();
    connection.UNADVISE();
    EXPECT_EQ(ticker->points.sinkCount(kEvents), 0);
    // Releasing the text handle succeeds once, after which it resolves to nothing.
    EXPECT_TRUE(releaseReference(ref));
    EXPECT_EQ(resolveReference(ref), nullptr);
}

// A client may hold the container and point after the component has ended; undoing the
// connection then is safe (AddressSanitizer reads any freed memory) and answers that the
// connection is gone, and the component's end lets go of the sink.
TEST(ComSink, AConnectionOutlivingItsComponentIsUndoneSafely)
{
    enum class Order { ComponentEndsFirst, UnadviseFirst };
    for (Order order : {Order::ComponentEndsFirst, Order::UnadviseFirst}) {
        SCOPED_TRACE(order == Order::ComponentEndsFirst ? "component ends first" : "unadvise first");
        CWDSYNCCLTYPE sink;
        CONPTCLTYPE connection;
        connection.INIT(1, 0, QStringLiteral("VelmoraEvent"), &sink); // no receiver: queue only
        auto ticker = std::make_unique<Ticker>();
        // CONNECT adds one reference to the sink, held by the component's points.
        const std::int32_t before = sink.REFCOUNT;
        ASSERT_EQ(connection.CONNECT(ticker.get(), kEvents), 0);
        EXPECT_EQ(sink.REFCOUNT, before + 1);
        ticker->tick(1, QStringLiteral("one"));
        if (order == Order::ComponentEndsFirst) {
            // Ending the component ends its points, which give back the sink's reference; UNADVISE
            // then finds no point and records CONNECT_E_NOCONNECTION in LASTHR.
            ticker.reset();
            EXPECT_EQ(sink.REFCOUNT, before) << "the ended component let go of the sink";
            connection.UNADVISE();
            EXPECT_EQ(connection.LASTHR, controls::CONNECT_E_NOCONNECTION);
        } else {
            // In the other order UNADVISE succeeds and removes the sink, so the later tick reaches
            // no sink.
            connection.UNADVISE();
            EXPECT_EQ(connection.LASTHR, 0);
            EXPECT_EQ(ticker->points.sinkCount(kEvents), 0);
            ticker->tick(2, QStringLiteral("nobody listens"));
            ticker.reset();
        }
        // Both orders must end with the count back at before and both of the connection's pointers
        // null.
        EXPECT_EQ(sink.REFCOUNT, before);
        EXPECT_EQ(connection.LPCONNECTIONPOINT, nullptr);
        EXPECT_EQ(connection.LPICONNECTIONPOINTCONTAINER, nullptr);
    }
}

// A program's sink whose handling of an event ends its own connection and the sink itself,
// while the component fires: the firing gives back no reference of the sink that went, and
// the component's other sinks still get the event.
TEST(ComSink, AnEventsHandlerMayEndItsSinkWhileTheComponentFires)
{
    // On dispid 9 the sink undoes its own connection and deletes itself inside TAKEEVENT; any
    // other dispid is queued by the base. Its counter lives outside the sink so that it outlasts
    // the object.
    struct EndingSink : CWDSYNCCLTYPE {
        CONPTCLTYPE* connection = nullptr;
        int* taken = nullptr;
        void TAKEEVENT(std::int32_t dispid, const Variant* args, std::int32_t count) override
        {
            ++*taken;
            if (dispid != 9)
                return CWDSYNCCLTYPE::TAKEEVENT(dispid, args, count);
            connection->UNADVISE();
            delete this;
        }
    };
    Ticker ticker;
    int taken = 0;
    CWDSYNCCLTYPE stays;
    CONPTCLTYPE ending, staying;
    auto* sink = new EndingSink;
    sink->connection = &ending;
    sink->taken = &taken;
    ending.INIT(1, 0, QStringLiteral("VelmoraEvent"), sink); // no receiver: queue only
    staying.INIT(1, 0, QStringLiteral("VelmoraEvent"), &stays);
    ASSERT_EQ(ending.CONNECT(&ticker, kEvents), 0);
    ASSERT_EQ(staying.CONNECT(&ticker, kEvents), 0);
    // The staying sink's count after connecting, compared after the firing to show that fire gives
    // back whatever it took on that sink.
    const std::int32_t held = stays.REFCOUNT;

    ticker.tick(1, QStringLiteral("one"));
    EXPECT_EQ(taken, 1);
    // fire reports both sinks reached, although one ended itself partway through. taken counts
    // only the ending sink's calls: 1 after tick 1, then 2 after dispid 9.
    EXPECT_EQ(ticker.points.fire(kEvents, 9, {}), 2);
    EXPECT_EQ(taken, 2);
    // The ending connection's UNADVISE cleared its pointers, and one sink is left on the point.
    EXPECT_EQ(ending.LPCONNECTIONPOINT, nullptr);
    EXPECT_EQ(ending.CWDSYNCCL, nullptr);
    EXPECT_EQ(ticker.points.sinkCount(kEvents), 1);
    EXPECT_EQ(stays.REFCOUNT, held) << "the firing gave back the staying sink's reference";
    std::int32_t dispid = 0, count = 0;
    // The staying sink's queue holds dispid 7 from the tick, then 9.
    ASSERT_EQ(staying.GETNEXTEVENT(dispid, count), 0);
    EXPECT_EQ(dispid, 7);
    ASSERT_EQ(staying.GETNEXTEVENT(dispid, count), 0);
    EXPECT_EQ(dispid, 9);
    staying.VARIANTFREE();
    staying.UNADVISE();
}

TEST(SafeArrays, ByteArraysRoundTripAndRefuseWhatTheyCannotHold)
{
    SARRAYCLTYPE sa;
    SafeArray* array = nullptr;
    // The embedded NUL is kept: three bytes, one dimension, lower bound 1. error is preset to 9 so
    // that its reset to 0 is proven.
    ASSERT_EQ(sa.STRINGTOSAFEARRAY(array, QByteArray("a\0c", 3), 3), 0);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->bounds.at(0).lowerBound, 1);
    EXPECT_EQ(array->bounds.at(0).elements, 3);
    std::uint8_t error = 9;
    EXPECT_EQ(sa.SAFEARRAYTOSTRING(array, VT_ARRAY | VT_UI1, error, false), QByteArray("a\0c", 3));
    EXPECT_EQ(error, 0);

    // Preset to a non-null value so that the empty input's nulling of it, along with the result 3,
    // is proven.
    SafeArray* none = reinterpret_cast<SafeArray*>(1);
    EXPECT_EQ(sa.STRINGTOSAFEARRAY(none, QByteArray(), 0), 3);
    EXPECT_EQ(none, nullptr);

    ASSERT_EQ(sa.STRINGTOSAFEARRAY(array, QByteArray("xyz"), 3), 0);
    // The same byte array, asked for as VT_BSTR, is refused with an empty result, error 3 and
    // ERRORSTR's text.
    EXPECT_TRUE(sa.SAFEARRAYTOSTRING(array, VT_BSTR, error, true).isEmpty());
    EXPECT_EQ(error, 3);
    EXPECT_EQ(sa.ERRORSTR, QStringLiteral("Not a one dimentional byte array."));
    EXPECT_TRUE(safeArrayDestroy(array));

    // An element size of 0 cannot create an array.
    EXPECT_EQ(sa.INIT(VT_UI1, 0, {3}), 3);
    EXPECT_EQ(sa.ERRORSTR, QStringLiteral("Data size less than one. Can not create a safearray."));

    SARRAYCLTYPE wide;
    // Two 8-byte doubles, indexed 1 and 2; index 3 is outside the bounds and returns 3.
    ASSERT_EQ(wide.INIT(VT_R8, 8, {2}), 0);
    const double values[2] = {1.5, 2.5};
    ASSERT_EQ(wide.PUTDATA({1}, &values[0], false), 0);
    ASSERT_EQ(wide.PUTDATA({2}, &values[1], false), 0);
    EXPECT_EQ(wide.PUTDATA({3}, &values[1], false), 3);
    // A record size of 4 is smaller than the 8-byte element, so the copy is refused. With a record
    // size of 8, each element becomes one record, and the second one reads back as 2.5.
    RecordQueue small{4, {}};
    EXPECT_EQ(sa.SAFEARRAYTOQ(wide.PSA, VT_ARRAY | VT_R8, small), 3);
    EXPECT_EQ(sa.ERRORSTR, QStringLiteral("A data element in the array 8 is larger than the output queue size of: 4"));
    RecordQueue fits{8, {}};
    ASSERT_EQ(sa.SAFEARRAYTOQ(wide.PSA, VT_ARRAY | VT_R8, fits), 0);
    ASSERT_EQ(fits.records.size(), 2u);
    double back = 0;
    std::memcpy(&back, fits.records[1].constData(), 8);
    EXPECT_EQ(back, 2.5);
}

TEST(SafeArrays, TheProcessLockOutlivesItsInstances)
{
    // inside and most are guarded only by the lock. Four threads each make 1000 short-lived
    // instances, so most staying at 1 shows the exclusion is shared by all instances.
    int inside = 0, most = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) {
                CRITSCLTYPE lock; // every instance comes and goes; the lock stays
                lock.ENTERCRITICALSECTION();
                most = std::max(most, ++inside);
                --inside;
                lock.LEAVECRITICALSECTION();
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(most, 1);
}

TEST(KnownFolders, MapToTheUsersPlacesAndCreateInsideThem)
{
    QTemporaryDir home;
    // HOME points at a temporary folder and the XDG variables are unset, so the default places
    // under HOME are used.
    ScopedEnv h("HOME", QFile::encodeName(home.path()));
    ScopedEnv c("XDG_CONFIG_HOME", std::nullopt);
    ScopedEnv d("XDG_DATA_HOME", std::nullopt);
    SPECIALFOLDER folders;
    EXPECT_EQ(folders.GETDIR(CSIDL_APPDATA, QStringLiteral("Data")), home.path() + QStringLiteral("/.config/Data"));
    // Backslashes become slashes and the leading separator is dropped: "\\Velmora" ends up as
    // .local/share/Velmora.
    EXPECT_EQ(folders.GETDIR(CSIDL_LOCAL_APPDATA, QStringLiteral("\\Velmora")), home.path() + QStringLiteral("/.local/share/Velmora"));
    EXPECT_EQ(folders.GETDIR(CSIDL_PROFILE), home.path());
    EXPECT_TRUE(folders.GETDIR(0x24).isEmpty()) << "the Windows folder has no place here";
    EXPECT_EQ(folders.GETERROR(), kFolderInvalidArg);
    EXPECT_TRUE(folders.GETDIR(0x24, QStringLiteral("Data")).isEmpty());

    // Nested folders are made under Documents with no read permission for group or others. The
    // forward-slash form names the same folder and so answers ERROR_ALREADY_EXISTS, and
    // "../escape" is refused.
    EXPECT_EQ(folders.CREATEDIRIN(CSIDL_PERSONAL, QStringLiteral("\\Velmora\\Izvozi")), 0);
    const QFileInfo made(home.path() + QStringLiteral("/Documents/Velmora/Izvozi"));
    EXPECT_TRUE(made.isDir());
    EXPECT_EQ(made.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    EXPECT_EQ(folders.CREATEDIRIN(CSIDL_PERSONAL, QStringLiteral("Velmora/Izvozi")), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(folders.CREATEDIRIN(CSIDL_PERSONAL, QStringLiteral("../escape")), kFolderInvalidArg);

    // Relative CREATEDIR paths resolve against this current directory, which the guard restores at
    // the end.
    CwdGuard cwd(home.path());
    EXPECT_EQ(folders.CREATEDIR(QStringLiteral("relative\\one")), 0);
    EXPECT_TRUE(QFileInfo(home.path() + QStringLiteral("/relative/one")).isDir());
    EXPECT_NE(folders.CREATEDIR(QString(300, QLatin1Char('x'))), 0);
    // A path too long for a folder is refused whole: no folder of its first characters is made.
    const QString longPath = home.path() + QLatin1Char('/') + QString(300, QLatin1Char('y'));
    EXPECT_EQ(folders.CREATEDIR(longPath), kFolderInvalidArg);
    EXPECT_EQ(folders.GETERROR(), kFolderInvalidArg);
    EXPECT_EQ(folders.CREATEDIRIN(CSIDL_PERSONAL, QString(300, QLatin1Char('y'))), kFolderInvalidArg);
    // Neither the long path under HOME nor the one under Documents left a folder behind.
    EXPECT_EQ(QDir(home.path()).entryList({QStringLiteral("yyy*")}, QDir::Dirs), QStringList());
    EXPECT_EQ(QDir(home.path() + QStringLiteral("/Documents")).entryList({QStringLiteral("yyy*")}, QDir::Dirs), QStringList());

    // The data path is where files named without a folder go.
    EXPECT_TRUE(folders.SETPROPDATAPATH(home.path() + QStringLiteral("\\relative")));
    QFile plain(QStringLiteral("podaci.txt"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    EXPECT_TRUE(QFileInfo::exists(home.path() + QStringLiteral("/relative/podaci.txt")));
    EXPECT_FALSE(folders.SETPROPDATAPATH(home.path() + QStringLiteral("/nema")));
    EXPECT_EQ(QDir::currentPath(), QFileInfo(home.path() + QStringLiteral("/relative")).canonicalFilePath());
}

TEST(LibraryLoader, ResolvesTheANameAndLeavesNothingDanglingOnFailure)
{
    using P = DLLLOADCLASS::Procedure;
    const QString library = QStringLiteral(VELMORA_DLLLOAD_FIXTURE);
    {
        DLLLOADCLASS loader;
        P foo = nullptr, bar = nullptr;
        loader.SETDLL(library);
        // Registers the pointer variable, which LOADDLL fills with the symbol's address.
        loader.ADDPROCEDUREADDRESS(foo, QStringLiteral("foo"));
        loader.ADDPROCEDUREADDRESS(bar, QStringLiteral("bar"));
        ASSERT_TRUE(loader.LOADDLL()) << loader.errorString().toStdString();
        ASSERT_NE(foo, nullptr);
        EXPECT_EQ(reinterpret_cast<int (*)()>(foo)(), 41);
        EXPECT_EQ(reinterpret_cast<int (*)()>(bar)(), 7);
        // While the library is loaded, a new name is ignored.
        loader.SETDLL(QStringLiteral("other"));
        EXPECT_EQ(loader.GETDLL(), library) << "a loaded library keeps its name";
    }
    DLLLOADCLASS loader;
    P bar = nullptr, missing = nullptr;
    loader.SETDLL(library);
    loader.ADDPROCEDUREADDRESS(bar, QStringLiteral("bar"));
    loader.ADDPROCEDUREADDRESS(missing, QStringLiteral("zzz_missing"));
    // One missing symbol fails the whole load: pointers already resolved are reset to null, the
    // library stays unloaded, and the error names the missing symbol.
    EXPECT_FALSE(loader.LOADDLL());
    EXPECT_EQ(bar, nullptr) << "no pointer into an unloaded library";
    EXPECT_FALSE(loader.DLLLOADED());
    EXPECT_TRUE(loader.errorString().contains(QStringLiteral("zzz_missing")));

    DLLLOADCLASS absent;
    absent.SETDLL(QStringLiteral("velmora_no_such_library.dll"));
    EXPECT_FALSE(absent.LOADDLL());
    EXPECT_TRUE(absent.errorString().contains(QStringLiteral("velmora_no_such_library.dll")));
    EXPECT_TRUE(absent.errorString().contains(QStringLiteral("was not found"))) << absent.errorString().toStdString();

    // A library that is there but damaged is told as one that cannot be loaded, with the
    // loader's reason, whichever name finds it.
    QTemporaryDir dir;
    // Two files that start like an ELF file but hold no library, named with and without the lib
    // prefix.
    for (const char* file : {"libostecena.so", "ostecena.so"}) {
        QFile damaged(dir.filePath(QString::fromLatin1(file)));
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write("\x7f" "ELF not really a library");
    }
    const struct {
        const char* name;
        const char* found;
    } damagedCases[] = {{"libostecena.so", "libostecena.so"}, {"ostecena.dll", "ostecena.so"}};
    for (const auto& c : damagedCases) {
        const QString name = dir.filePath(QString::fromLatin1(c.name));
        DLLLOADCLASS broken;
        broken.SETDLL(name);
        EXPECT_FALSE(broken.LOADDLL());
        EXPECT_TRUE(broken.errorString().startsWith(QStringLiteral("The library %1 cannot be loaded: ").arg(name)))
            << broken.errorString().toStdString();
        EXPECT_TRUE(broken.errorString().contains(dir.filePath(QString::fromLatin1(c.found)))) << broken.errorString().toStdString();
    }
}
