#include "shell/StartMemory.h"

#include <QBackingStore>
#include <QImage>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <sys/mman.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace shell {

namespace {

// Populating writes no byte: memory handed out or painted into meanwhile is safe. A range
// unmapped meanwhile (a window resized) fails harmlessly.
void populateBeside(std::uintptr_t from, std::size_t length)
{
    if (length == 0)
        return;
    try {
        std::thread([from, length] { madvise(reinterpret_cast<void*>(from), length, MADV_POPULATE_WRITE); }).detach();
    } catch (const std::system_error&) {
    }
}

} // namespace

std::size_t reserveStartHeap(std::size_t bytes, std::size_t populate)
{
    constexpr std::size_t kHugePage = std::size_t(2) << 20;
    constexpr int kBlock = 64 << 10; // below the mapping threshold: served by the heap
    constexpr int kMaxBlocks = 64;
    // A top that free() trims back would give the advised stretch away, and what grows
    // again in its place is ordinary pages: keep the reserve on the heap.
    mallopt(M_TRIM_THRESHOLD, int(bytes + kHugePage));
    // Buffers of up to a few MiB (images, caches) from the heap too, not each from a
    // mapping of its own that is faulted in page by page and unmapped again.
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    mallopt(M_TOP_PAD, int(bytes));
    char* const before = static_cast<char*>(sbrk(0));
    void* blocks[kMaxBlocks];
    int taken = 0;
    // The first allocation the top cannot serve grows the heap by the pad; what the top
    // still holds is used up first.
    while (taken < kMaxBlocks && static_cast<char*>(sbrk(0)) == before)
        if (!(blocks[taken++] = std::malloc(kBlock)))
            break;
    while (taken > 0)
        std::free(blocks[--taken]);
    mallopt(M_TOP_PAD, 128 << 10); // later growth in the usual steps
    char* const after = static_cast<char*>(sbrk(0));
    if (before == reinterpret_cast<char*>(-1) || after <= before)
        return 0;
    const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(before) + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t to = reinterpret_cast<std::uintptr_t>(after) & ~(kHugePage - 1);
    if (to <= from || madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE) != 0)
        return 0;
    populateBeside(from, std::min<std::size_t>(populate & ~(kHugePage - 1), to - from));
    return to - from;
}

std::size_t prepareWindowPixels(QWidget& window)
{
    QBackingStore* store = window.isWindow() ? window.backingStore() : nullptr;
    if (!store)
        return 0;
    // The size the first paint asks for, so that paint keeps this store.
    if (store->size() != window.size())
        store->resize(window.size());
    QPaintDevice* device = store->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return 0;
    const auto* image = static_cast<const QImage*>(device);
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const auto first = reinterpret_cast<std::uintptr_t>(image->constBits());
    const std::uintptr_t from = first & ~(page - 1);
    const std::uintptr_t to = (first + std::uintptr_t(image->sizeInBytes()) + page - 1) & ~(page - 1);
    if (!first || to <= from)
        return 0;
    populateBeside(from, to - from);
    return to - from;
}

} // namespace shell
