/*
 * Lets a component publish events to subscribed sinks and lets the program receive them on one of
 * its threads. A component's ConnectionPoints hands out one point per event interface; fire()
 * takes counted copies of a point's sinks and calls each one's Invoke. The sink, CWDSYNCCLTYPE,
 * copies each call into a BLOCKCLTYPE ring of fixed-size blocks and notifies a thread, which later
 * drains the ring through CONPTCLTYPE::GETNEXTEVENT. CONPTCLTYPE must be set up with INIT before
 * CONNECT, which queries the container, finds the point and advises the sink; UNADVISE undoes
 * these steps in reverse. A process-wide table also turns object pointers into backquoted text
 * references and back.
 */
#include "services/ComEvents.h"

#include <QObject>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "runtime/CallOut.h"
#include "runtime/ComponentRegistry.h"
#include "runtime/Dialogs.h"
#include "runtime/Notify.h"

namespace ourcom {

namespace {
constexpr HRESULT kSOk = controls::S_OK;
constexpr HRESULT kENoInterface = controls::E_NOINTERFACE;
constexpr HRESULT kEPointer = controls::E_POINTER;
constexpr HRESULT kClassNotReg = controls::REGDB_E_CLASSNOTREG;
constexpr HRESULT kNoConnection = controls::CONNECT_E_NOCONNECTION;

// Sink queues: 256-byte blocks, 128 of them, growing by 128.
constexpr std::int32_t kQueueBlock = 256;
constexpr std::int32_t kQueueBlocks = 128;
// Size of an event block's fixed part. TAKEEVENT adds 16 bytes per argument to it, so an event
// with 3 arguments writes 16 + 48 = 64 bytes.
constexpr std::int32_t kHeaderBytes = 16;

// The reference table: numbers start at 1, so 0, which referenceNumber answers for any malformed
// text, never names an object. The lock guards all three names.
std::mutex g_referenceLock;
std::map<std::int64_t, IUnknownLike*> g_references;
std::int64_t g_nextReference = 1;
} // namespace

// ---- connection points -------------------------------------------------------------------

class ConnectionPoints::Hub : public IConnectionPointContainer {
public:
    // Makes one Point per event interface. Points are owned by the hub and deleted with it.
    explicit Hub(const std::vector<Guid>& iids);
    HRESULT QueryInterface(const Guid& iid, void** out) override
    {
        if (!out)
            return kEPointer;
        *out = nullptr;
        if (iid == IID_IUnknown)
            *out = static_cast<IUnknownLike*>(this);
        else if (iid == IID_IConnectionPointContainer)
            *out = static_cast<IConnectionPointContainer*>(this);
        else
            return kENoInterface;
        AddRef();
        return kSOk;
    }
    // Starts at 1 for the ConnectionPoints that made it. Points and callers add to the same count,
    // so the hub and its points outlive the owner while anyone still holds one.
    std::int32_t AddRef() override { return ++m_refs; }
    std::int32_t Release() override
    {
        const std::int32_t left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT FindConnectionPoint(const Guid& iid, IConnectionPoint** out) override;
    // The component has ended: every sink goes, no new one is taken.
    void close();
    bool closed() const { return m_closed; }
    Point* point(const Guid& iid) const;

private:
    ~Hub() override;
    std::atomic<std::int32_t> m_refs{1};
    std::atomic<bool> m_closed{false};
    std::vector<Point*> m_points;
};

class ConnectionPoints::Point : public IConnectionPoint {
public:
    Point(Hub* hub, const Guid& iid) : m_hub(hub), m_iid(iid) {}
    HRESULT QueryInterface(const Guid& iid, void** out) override
    {
        if (!out)
            return kEPointer;
        *out = nullptr;
        if (iid != IID_IUnknown)
            return kENoInterface;
        *out = static_cast<IUnknownLike*>(this);
        AddRef();
        return kSOk;
    }
    // A point lives as long as its container.
    std::int32_t AddRef() override { return m_hub->AddRef(); }
    std::int32_t Release() override { return m_hub->Release(); }
    HRESULT Advise(IDispatchLike* sink, std::uint32_t* cookie) override
    {
        if (!sink || !cookie)
            return kEPointer;
        std::lock_guard<std::mutex> l(m_lock);
        if (m_hub->closed())
            return kNoConnection;
        *cookie = ++m_lastCookie;
        // The point keeps one reference per advised sink until Unadvise, dropAll or close gives it
        // back.
        sink->AddRef();
        m_sinks.emplace(*cookie, sink);
        return kSOk;
    }
    // The sink is released after the lock is dropped, so a Release that reaches back into this
    // point cannot deadlock on m_lock.
    HRESULT Unadvise(std::uint32_t cookie) override
    {
        IDispatchLike* sink = nullptr;
        {
            std::lock_guard<std::mutex> l(m_lock);
            auto it = m_sinks.find(cookie);
            if (it == m_sinks.end())
                return kNoConnection;
            sink = it->second;
            m_sinks.erase(it);
        }
        sink->Release();
        return kSOk;
    }
    // Each sink is AddRef'd under the lock, so an Unadvise running at the same time cannot free it
    // while it is being invoked. The caller owns one reference per entry and must give each back.
    std::vector<IDispatchLike*> sinks() const
    {
        std::lock_guard<std::mutex> l(m_lock);
        std::vector<IDispatchLike*> out;
        for (const auto& [cookie, sink] : m_sinks) {
            sink->AddRef();
            out.push_back(sink);
        }
        return out;
    }
    // Swaps the map out under the lock and releases outside it, leaving the point empty for any
    // later call.
    void dropAll()
    {
        std::map<std::uint32_t, IDispatchLike*> sinks;
        {
            std::lock_guard<std::mutex> l(m_lock);
            sinks.swap(m_sinks);
        }
        for (auto& [cookie, sink] : sinks)
            sink->Release();
    }
    const Guid& iid() const { return m_iid; }

private:
    Hub* m_hub;
    Guid m_iid;
    mutable std::mutex m_lock;
    std::map<std::uint32_t, IDispatchLike*> m_sinks;
    std::uint32_t m_lastCookie = 0;
};

ConnectionPoints::Hub::Hub(const std::vector<Guid>& iids)
{
    for (const Guid& iid : iids)
        m_points.push_back(new Point(this, iid));
}

ConnectionPoints::Hub::~Hub()
{
    for (Point* p : m_points)
        delete p;
}

void ConnectionPoints::Hub::close()
{
    m_closed = true;
    for (Point* p : m_points)
        p->dropAll();
}

ConnectionPoints::Point* ConnectionPoints::Hub::point(const Guid& iid) const
{
    for (Point* p : m_points)
        if (p->iid() == iid)
            return p;
    return nullptr;
}

HRESULT ConnectionPoints::Hub::FindConnectionPoint(const Guid& iid, IConnectionPoint** out)
{
    if (!out)
        return kEPointer;
    *out = nullptr;
    Point* p = point(iid);
    if (!p)
        return static_cast<HRESULT>(0x80040200u + 2); // no such connection point
    p->AddRef();
    *out = p;
    return kSOk;
}

// The hub starts with the count of 1 that the destructor gives back after close().
ConnectionPoints::ConnectionPoints(std::vector<Guid> eventInterfaces) : m_hub(new Hub(eventInterfaces)) {}

ConnectionPoints::~ConnectionPoints()
{
    // Closing first drops every sink's reference even when outside callers still hold the hub or
    // its points.
    m_hub->close();
    m_hub->Release();
}

HRESULT ConnectionPoints::QueryInterface(const Guid& iid, void** out) { return m_hub->QueryInterface(iid, out); }

HRESULT ConnectionPoints::FindConnectionPoint(const Guid& iid, IConnectionPoint** out) { return m_hub->FindConnectionPoint(iid, out); }

// Answers how many sinks were called, 0 for an interface with no point. A sink whose Invoke
// answers kSinkEnded is not touched again, so its reference from sinks() is never released through
// it.
int ConnectionPoints::fire(const Guid& iid, std::int32_t dispid, const std::vector<Variant>& args)
{
    Point* p = m_hub->point(iid);
    if (!p)
        return 0;
    const std::vector<IDispatchLike*> sinks = p->sinks();
    for (IDispatchLike* sink : sinks)
        if (sink->Invoke(dispid, args.data(), static_cast<std::int32_t>(args.size())) != kSinkEnded)
            sink->Release();
    return static_cast<int>(sinks.size());
}

// Counts by taking the same counted copy as fire and giving each reference straight back.
int ConnectionPoints::sinkCount(const Guid& iid) const
{
    Point* p = m_hub->point(iid);
    if (!p)
        return 0;
    const std::vector<IDispatchLike*> sinks = p->sinks();
    for (IDispatchLike* s : sinks)
        s->Release();
    return static_cast<int>(sinks.size());
}

// ---- object references -------------------------------------------------------------------

QString objectReference(IUnknownLike* object)
{
    // A null object has no reference, and the empty text resolves to nothing.
    if (!object)
        return {};
    std::lock_guard<std::mutex> l(g_referenceLock);
    // An object already in the table keeps its number, so asking twice gives the same text, for
    // example "`7" both times. The search is linear over the table. The pointer is stored without
    // taking a COM reference.
    for (const auto& [n, o] : g_references)
        if (o == object)
            return QStringLiteral("`%1").arg(n);
    const std::int64_t n = g_nextReference++;
    g_references.emplace(n, object);
    return QStringLiteral("`%1").arg(n);
}

namespace {
// "`12" gives 12. "12", "`" and "`x" give 0, which is never in the table, so they resolve to
// nothing.
std::int64_t referenceNumber(const QString& reference)
{
    if (!reference.startsWith(QLatin1Char('`')))
        return 0;
    bool ok = false;
    const std::int64_t n = reference.mid(1).toLongLong(&ok);
    return ok ? n : 0;
}
} // namespace

IUnknownLike* resolveReference(const QString& reference)
{
    const std::int64_t n = referenceNumber(reference);
    std::lock_guard<std::mutex> l(g_referenceLock);
    auto it = g_references.find(n);
    return it == g_references.end() ? nullptr : it->second;
}

bool releaseReference(const QString& reference)
{
    const std::int64_t n = referenceNumber(reference);
    std::lock_guard<std::mutex> l(g_referenceLock);
    // True only when the number was in the table. After that the text resolves to nothing, and the
    // object keeps its own life.
    return g_references.erase(n) > 0;
}

// ---- the common base ---------------------------------------------------------------------

std::uint8_t StdComClType::CHECKHR(HRESULT hr, const QString& context)
{
    // Every call records the result, success or not. Any negative HRESULT is a failure and answers
    // 3, anything else 0.
    LASTHR = hr;
    if (hr >= 0)
        return 0;
    ERRORTEXT(ERRORSTR, hr);
    // The message text is cut to 256 characters before it is shown or kept.
    ERRORSTR = ERRORSTR.left(256);
    if (DEBUG)
        vrt::message(ERRORSTR, context, vrt::Icon::Information, vrt::BUTTON_OK, vrt::BUTTON_OK);
    return 3;
}

std::uint8_t StdComClType::ERRORTEXT(QString& text, HRESULT hr) const
{
    text = resultText(hr);
    // Answers 3 when resultText knew nothing better than the generic text, else 0. The text is set
    // either way.
    return text == QLatin1String("Unknown/Undefined Error") ? 3 : 0;
}

IUnknownLike* StdComClType::CREATEINSTANCE(const QString& progId, const Guid& iid)
{
    // The registry gives a QObject. Only one that also derives from IUnknownLike can serve.
    // Anything else is deleted and reported as E_NOINTERFACE, or as class-not-registered when
    // nothing was made.
    QObject* made = vrt::ComponentRegistry::instance().create(progId);
    auto* unknown = dynamic_cast<IUnknownLike*>(made);
    if (!unknown) {
        const HRESULT why = made ? kENoInterface : kClassNotReg;
        delete made;
        checked(why, QStringLiteral("CoCreateInstance"));
        return nullptr;
    }
    void* out = nullptr;
    const HRESULT asked = unknown->QueryInterface(iid, &out);
    // Once the check ended this object the component is only given back.
    if (checked(asked, QStringLiteral("CoCreateInstance")).value_or(3) != 0) {
        // A failed query may still have set out. It is released only when the query itself
        // succeeded and the failure came from the check.
        if (asked >= 0 && out)
            static_cast<IUnknownLike*>(out)->Release();
        unknown->Release();
        return nullptr;
    }
    // The query took its own reference; the creation's goes.
    unknown->Release();
    return static_cast<IUnknownLike*>(out);
}

// The four fields are laid into 16 bytes in field order, then read back as four 32-bit values: a
// holds data1, b holds data2 followed by data3 in memory order, and c and d hold the two halves of
// data4.
void StdComClType::SPLITGUID(const Guid& guid, std::int32_t& a, std::int32_t& b, std::int32_t& c, std::int32_t& d)
{
    std::uint8_t bytes[16];
    std::memcpy(bytes, &guid.data1, 4);
    std::memcpy(bytes + 4, &guid.data2, 2);
    std::memcpy(bytes + 6, &guid.data3, 2);
    std::memcpy(bytes + 8, guid.data4, 8);
    std::memcpy(&a, bytes, 4);
    std::memcpy(&b, bytes + 4, 4);
    std::memcpy(&c, bytes + 8, 4);
    std::memcpy(&d, bytes + 12, 4);
}

// An empty answer means this object did not survive the check: its message box can run the
// program's timers, which may end it. Every caller then returns without touching a member.
std::optional<std::uint8_t> StdComClType::checked(HRESULT hr, const QString& context)
{
    return CallOut(this).answerOr(std::optional<std::uint8_t>(),
                                  [&] { return std::optional<std::uint8_t>(CHECKHR(hr, context)); });
}

void StdComClType::START(std::uint8_t debug)
{
    ERRORSTR.clear();
    LASTHR = 0;
    // Clears the last error and result, and takes the debug flag that decides whether CHECKHR
    // shows its message.
    DEBUG = debug;
}

// ---- the block ring ----------------------------------------------------------------------

std::uint8_t BLOCKCLTYPE::INITBLOCKS(std::int32_t blockSize, std::int32_t count, std::int32_t increment)
{
    std::lock_guard<std::mutex> l(m_lock);
    // The ring is emptied before the arguments are checked, so a failed INITBLOCKS leaves no ring
    // at all and every later write answers 3.
    FIRSTBLOCK = LASTBLOCK = -1;
    BLOCKCOUNT = 0;
    m_blocks.clear();
    // The total is capped at 256 MiB. The sink's 256 bytes × 128 blocks comes to 32 KiB.
    if (blockSize < 1 || count < 1 || increment < 0 ||
        std::int64_t(blockSize) * count > std::int64_t(256) * 1024 * 1024) {
        MAXBLOCKS = BLOCKSIZE = RESIZEINCREMENT = 0;
        return 3;
    }
    m_blocks.assign(std::size_t(blockSize) * std::size_t(count), 0);
    BLOCKSIZE = blockSize;
    MAXBLOCKS = count;
    RESIZEINCREMENT = increment;
    return 0;
}

std::uint8_t BLOCKCLTYPE::WRITEBLOCK(const void* source, std::int32_t bytes)
{
    std::lock_guard<std::mutex> l(m_lock);
    if (MAXBLOCKS < 1 || bytes < 0 || bytes > BLOCKSIZE || (bytes > 0 && !source))
        return 3;
    std::int32_t index = 0;
    // FIRSTBLOCK is the oldest block and LASTBLOCK the newest. Both are -1 while the ring is
    // empty.
    if (BLOCKCOUNT == 0) {
        FIRSTBLOCK = 0;
        index = 0;
    } else {
        index = LASTBLOCK + 1;
        // Past the end with the start free: the write wraps to block 0.
        if (index >= MAXBLOCKS && FIRSTBLOCK != 0)
            index = 0;
        // The ring is full when the next slot is the oldest block, or when it runs past the end
        // while the oldest is at 0. An increment of 0 then refuses the write.
        const bool full = index == FIRSTBLOCK || index >= MAXBLOCKS;
        if (full) {
            if (RESIZEINCREMENT < 1)
                return 3;
            const std::int32_t oldMax = MAXBLOCKS;
            const std::int32_t newMax = oldMax + RESIZEINCREMENT;
            try {
                m_blocks.resize(std::size_t(newMax) * std::size_t(BLOCKSIZE), 0);
            } catch (const std::bad_alloc&) {
                return 3;
            }
            MAXBLOCKS = newMax;
            // Example: max 4, oldest 2, newest 1, growing by 4. Blocks 2–3 move to 6–7, slots 2–3
            // are zeroed, FIRSTBLOCK becomes 6 and the write lands in 2. Reading order is then 6,
            // 7, 0, 1, 2. Without a wrap, LASTBLOCK + 1 is simply the first new slot.
            if (LASTBLOCK < FIRSTBLOCK) {
                // The ring had wrapped: the older run moves to the end and the oldest follows it.
                const std::size_t from = std::size_t(FIRSTBLOCK) * BLOCKSIZE;
                const std::size_t len = std::size_t(oldMax - FIRSTBLOCK) * BLOCKSIZE;
                std::memmove(m_blocks.data() + from + std::size_t(RESIZEINCREMENT) * BLOCKSIZE,
                             m_blocks.data() + from, len);
                std::memset(m_blocks.data() + from, 0, std::min<std::size_t>(len, std::size_t(RESIZEINCREMENT) * BLOCKSIZE));
                FIRSTBLOCK += RESIZEINCREMENT;
            }
            index = LASTBLOCK + 1;
        }
    }
    std::uint8_t* block = m_blocks.data() + std::size_t(index) * BLOCKSIZE;
    // The whole block is zeroed first, so a write shorter than the block leaves zeros after its
    // bytes.
    std::memset(block, 0, std::size_t(BLOCKSIZE));
    if (bytes > 0)
        std::memcpy(block, source, std::size_t(bytes));
    LASTBLOCK = index;
    ++BLOCKCOUNT;
    return 0;
}

std::uint8_t BLOCKCLTYPE::READBLOCK(void* target, std::int32_t bytes)
{
    std::lock_guard<std::mutex> l(m_lock);
    if (BLOCKCOUNT < 1 || bytes < 0 || (bytes > 0 && !target))
        return 3;
    // At most BLOCKSIZE bytes are copied. The oldest block is dropped even when bytes is 0, so
    // READBLOCK(nullptr, 0) discards one block.
    const std::uint8_t* block = m_blocks.data() + std::size_t(FIRSTBLOCK) * BLOCKSIZE;
    if (bytes > 0)
        std::memcpy(target, block, std::size_t(std::min(bytes, BLOCKSIZE)));
    --BLOCKCOUNT;
    if (BLOCKCOUNT == 0) {
        FIRSTBLOCK = LASTBLOCK = -1;
    } else {
        ++FIRSTBLOCK;
        if (FIRSTBLOCK >= MAXBLOCKS)
            FIRSTBLOCK = 0;
    }
    return 0;
}

std::int32_t BLOCKCLTYPE::GETBLOCKCOUNT() const
{
    std::lock_guard<std::mutex> l(m_lock);
    return BLOCKCOUNT;
}

std::int32_t BLOCKCLTYPE::GETNEXTBLOCKTYPE() const
{
    std::lock_guard<std::mutex> l(m_lock);
    if (BLOCKCOUNT < 1)
        return 0;
    std::int32_t value = 0;
    // The first four bytes of the oldest block, in native order. Answers 0 when the ring is empty.
    std::memcpy(&value, m_blocks.data() + std::size_t(FIRSTBLOCK) * BLOCKSIZE, 4);
    return value;
}

void BLOCKCLTYPE::KILLBLOCKS()
{
    std::lock_guard<std::mutex> l(m_lock);
    // Unlike a failed INITBLOCKS, this also gives the memory back.
    m_blocks.clear();
    m_blocks.shrink_to_fit();
    FIRSTBLOCK = LASTBLOCK = -1;
    BLOCKCOUNT = MAXBLOCKS = BLOCKSIZE = RESIZEINCREMENT = 0;
}

// ---- the sink ----------------------------------------------------------------------------

CWDSYNCCLTYPE::~CWDSYNCCLTYPE() { KILL(); }

std::uint8_t CWDSYNCCLTYPE::INIT(std::int32_t event, std::int32_t thread, const QString& messageName)
{
    // A second INIT drops the first queue with every unread event in it.
    KILL();
    m_queue = new BLOCKCLTYPE;
    if (m_queue->INITBLOCKS(kQueueBlock, kQueueBlocks, kQueueBlocks) != 0) {
        delete m_queue;
        m_queue = nullptr;
        return 3;
    }
    WNDMSG = messageName.trimmed();
    CWEVENT = event;
    CWTHREAD = thread;
    // The queue stays made even when the event or thread is 0 or the thread has no receiver:
    // events can still be queued, and only the answer says 3.
    return event != 0 && thread != 0 && vrt::receiver(thread) ? 0 : 3;
}

void CWDSYNCCLTYPE::KILL()
{
    if (!m_queue)
        return;
    // Events nobody read still own their texts.
    EventBlock block;
    // Bytes copied into the queue carry each Variant's owned data. Every unread block is cleared
    // here, and the count is clamped in case a block holds a larger PARAMCOUNT.
    while (m_queue->READBLOCK(&block, sizeof block) == 0)
        for (int i = 0; i < std::min(block.PARAMCOUNT, EventBlock::kMaxArguments); ++i)
            variantClear(block.VAR[i]);
    m_queue->KILLBLOCKS();
    delete m_queue;
    m_queue = nullptr;
    // The last block READEVENT handed out is freed as well.
    VARIANTFREE();
}

void CWDSYNCCLTYPE::TAKEEVENT(std::int32_t dispid, const Variant* args, std::int32_t count)
{
    // Events with no queue, a negative count, too many arguments or a null argument array are
    // dropped without notice.
    if (!m_queue || count < 0 || count > EventBlock::kMaxArguments || (count > 0 && !args))
        return;
    EventBlock block;
    block.THESIZE = kHeaderBytes + 16 * count;
    block.DISPID = dispid;
    block.PARAMCOUNT = count;
    for (int i = 0; i < count; ++i)
        if (variantCopyInd(block.VAR[i], args[i]) != 0)
            block.VAR[i] = Variant();
    static_assert(sizeof(EventBlock) == kQueueBlock, "an event fills one queue block");
    // The ring takes over the copied Variants. When the write fails they are cleared here and no
    // notification goes out.
    if (m_queue->WRITEBLOCK(&block, block.THESIZE) != 0) {
        for (int i = 0; i < count; ++i)
            variantClear(block.VAR[i]);
        return;
    }
    // The thread is told only after the event is in the queue, so a reader woken by it always
    // finds the event.
    vrt::notify(CWTHREAD, CWEVENT);
}

std::uint8_t CWDSYNCCLTYPE::READEVENT()
{
    if (!m_queue)
        return 3;
    // 5 tells "nothing queued" apart from 3, "no queue".
    if (m_queue->GETBLOCKCOUNT() == 0)
        return 5;
    // The previous event's arguments are freed before THEBLOCK is overwritten. Each event owns its
    // copies until the next read or VARIANTFREE.
    VARIANTFREE();
    EventBlock block;
    if (m_queue->READBLOCK(&block, sizeof block) != 0)
        return 3;
    THEBLOCK = block;
    return 0;
}

std::uint8_t CWDSYNCCLTYPE::VARIANTFREE()
{
    for (Variant& v : THEBLOCK.VAR)
        variantClear(v);
    return 0;
}

HRESULT CWDSYNCCLTYPE::QueryInterface(const Guid& iid, void** out)
{
    if (!out)
        return kEPointer;
    *out = nullptr;
    // Also answers for the event interface set through SETSYNCIID, which is what a point's caller
    // asks for.
    if (iid != SYNCIID && iid != IID_IDispatch && iid != IID_IUnknown)
        return kENoInterface;
    *out = static_cast<IDispatchLike*>(this);
    AddRef();
    return kSOk;
}

std::int32_t CWDSYNCCLTYPE::AddRef()
{
    std::lock_guard<std::mutex> l(m_refLock);
    return ++REFCOUNT;
}

// The owner ends the sink; the count only tells how many hold it.
std::int32_t CWDSYNCCLTYPE::Release()
{
    std::lock_guard<std::mutex> l(m_refLock);
    if (REFCOUNT > 0)
        --REFCOUNT;
    return REFCOUNT;
}

HRESULT CWDSYNCCLTYPE::GetTypeInfoCount(std::uint32_t* count)
{
    if (count)
        *count = 0;
    return kSOk;
}

HRESULT CWDSYNCCLTYPE::GetTypeInfo(std::uint32_t, std::uint32_t, void** info)
{
    if (info)
        *info = nullptr;
    return controls::E_FAIL;
}

HRESULT CWDSYNCCLTYPE::GetIDsOfNames(const Guid&, const QString*, std::uint32_t count, std::uint32_t, std::int32_t* ids)
{
    // DISPID_UNKNOWN for every name asked.
    for (std::uint32_t i = 0; ids && i < count; ++i)
        ids[i] = -1;
    return controls::E_FAIL;
}

HRESULT CWDSYNCCLTYPE::Invoke(std::int32_t dispid, const Variant* args, std::int32_t count)
{
    // kSinkEnded when the sink did not outlive TAKEEVENT. fire() then leaves it alone.
    return CallOut(m_life).survives([&] { TAKEEVENT(dispid, args, count); }) ? kSOk : kSinkEnded;
}

// ---- connecting --------------------------------------------------------------------------

CONPTCLTYPE::~CONPTCLTYPE() { UNADVISE(); }

std::uint8_t CONPTCLTYPE::INIT(std::int32_t event, std::int32_t thread, const QString& messageName,
                               CWDSYNCCLTYPE* sink)
{
    // A previous connection that could not be undone blocks a new INIT with 3.
    if (!unadvised())
        return 3;
    // Clears the error state while keeping the current debug flag.
    START(DEBUG);
    if (sink) {
        CWDSYNCCL = sink;
        CREATEDCWDSYNCCL = 0;
    } else {
        CWDSYNCCL = new CWDSYNCCLTYPE;
        // CREATEDCWDSYNCCL records ownership. unadvised deletes only a sink made here, never one
        // the caller passed.
        CREATEDCWDSYNCCL = 1;
    }
    return CWDSYNCCL->INIT(event, thread, messageName);
}

std::uint8_t CONPTCLTYPE::CONNECT(IUnknownLike* object, const Guid& eventIid)
{
    if (!CWDSYNCCL)
        return 3;
    if (!object)
        return checked(kEPointer, QStringLiteral("preappQIForIcpcont")).value_or(3);
    // Only one connection per object: a second CONNECT while connected answers 3 without checking
    // anything.
    if (LPCONNECTIONPOINT)
        return 3;
    // Set before Advise, so the sink answers QueryInterface for the event interface the point
    // delivers.
    CWDSYNCCL->SETSYNCIID(eventIid);
    // Each check may end this object (an override, or the program's timers while its message
    // shows): then nothing of it is touched and the connection answers 3.
    void* out = nullptr;
    const HRESULT asked = object->QueryInterface(IID_IConnectionPointContainer, &out);
    if (checked(asked, QStringLiteral("preappQIForIcpcont")).value_or(3) != 0)
        return 3;
    // The container is kept until unadvised releases it, including when finding the point or
    // advising fails.
    LPICONNECTIONPOINTCONTAINER = static_cast<IConnectionPointContainer*>(out);
    if (!LPICONNECTIONPOINTCONTAINER)
        return checked(kEPointer, QStringLiteral("preappQIForIcpcont")).value_or(3);
    const HRESULT found = LPICONNECTIONPOINTCONTAINER->FindConnectionPoint(eventIid, &LPCONNECTIONPOINT);
    const std::optional<std::uint8_t> point = checked(found, QStringLiteral("FindCp"));
    if (!point)
        return 3;
    if (*point != 0) {
        // FindConnectionPoint leaves the out pointer null on failure, so nothing is released here.
        LPCONNECTIONPOINT = nullptr;
        return 3;
    }
    const HRESULT advised = LPCONNECTIONPOINT->Advise(CWDSYNCCL, &DWCOOKIE);
    const std::optional<std::uint8_t> sink = checked(advised, QStringLiteral("Advise"));
    if (!sink)
        return 3;
    if (*sink != 0) {
        // The point's reference from FindConnectionPoint is given back and the cookie reset, so
        // unadvised will not call Unadvise on it.
        LPCONNECTIONPOINT->Release();
        LPCONNECTIONPOINT = nullptr;
        DWCOOKIE = 0;
        return 3;
    }
    return 0;
}

std::uint8_t CONPTCLTYPE::CONNECT(const QString& reference, const Guid& eventIid)
{
    // Only text of the form objectReference makes is accepted. "`5" names table entry 5, and any
    // other text answers 3 without a check.
    if (!reference.startsWith(QLatin1Char('`')))
        return 3;
    IUnknownLike* object = resolveReference(reference);
    if (!object)
        return checked(kEPointer, QStringLiteral("preappQIForIcpcont")).value_or(3);
    return CONNECT(object, eventIid);
}

std::uint8_t CONPTCLTYPE::GETNEXTEVENT(std::int32_t& dispid, std::int32_t& count, Variant* args)
{
    // Both outputs are 0 on every failure, and 5 passes through when nothing is queued.
    dispid = 0;
    count = 0;
    if (!CWDSYNCCL)
        return 3;
    const std::uint8_t r = CWDSYNCCL->READEVENT();
    if (r != 0)
        return r;
    dispid = CWDSYNCCL->THEBLOCK.DISPID;
    count = CWDSYNCCL->THEBLOCK.PARAMCOUNT;
    // args must have room for count entries. Each one is a copy the caller owns, and THEBLOCK
    // keeps its own copies until the next read or VARIANTFREE.
    if (args && count > 0)
        for (int i = 0; i < count; ++i) {
            args[i] = Variant();
            variantCopy(args[i], CWDSYNCCL->THEBLOCK.VAR[i]);
        }
    return 0;
}

std::uint8_t CONPTCLTYPE::VARIANTFREE() { return CWDSYNCCL ? CWDSYNCCL->VARIANTFREE() : 3; }

void CONPTCLTYPE::UNADVISE() { unadvised(); }

bool CONPTCLTYPE::unadvised()
{
    if (LPCONNECTIONPOINT) {
        const HRESULT hr = LPCONNECTIONPOINT->Unadvise(DWCOOKIE);
        // A check that ends this object stops here with everything still held. A failed Unadvise
        // that comes back still goes on to release the point, the container and the sink.
        if (!checked(hr, QStringLiteral("Unadvise")))
            return false;
        LPCONNECTIONPOINT->Release();
        LPCONNECTIONPOINT = nullptr;
        DWCOOKIE = 0;
    }
    if (LPICONNECTIONPOINTCONTAINER) {
        LPICONNECTIONPOINTCONTAINER->Release();
        LPICONNECTIONPOINTCONTAINER = nullptr;
    }
    if (CWDSYNCCL) {
        // KILL frees the queue and its events before the sink is deleted or left to its owner.
        CWDSYNCCL->KILL();
        if (CREATEDCWDSYNCCL)
            delete CWDSYNCCL;
        CWDSYNCCL = nullptr;
        CREATEDCWDSYNCCL = 0;
    }
    return true;
}

} // namespace ourcom
