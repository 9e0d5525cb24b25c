#include "shell/StartMemory.h"
#include "tests/support/WaitFor.h"

#include <QBackingStore>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The VmFlags of the mapping that holds `address`, from /proc/self/smaps.
std::string flagsOfMapping(const void* address)
{
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        std::uintptr_t from = 0, to = 0;
        char dash = 0;
        std::istringstream head(line);
        if (head >> std::hex >> from >> dash >> to && dash == '-') {
            inside = from <= at && at < to;
            continue;
        }
        if (inside && line.rfind("VmFlags:", 0) == 0)
            return line;
    }
    return {};
}

bool hugePagesOnRequest()
{
    std::ifstream f("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    std::getline(f, modes);
    return modes.find("[always]") != std::string::npos || modes.find("[madvise]") != std::string::npos;
}

} // namespace

// The start's heap: grown once, advised for huge pages, and still there after the start's
// allocations came and went (a trimmed top would give it back to the kernel).
TEST(StartMemory, TheReserveHoldsTheStartsAllocationsAndOutlivesTheirRelease)
{
    char* const before = static_cast<char*>(sbrk(0));
    const std::size_t reserve = std::size_t(16) << 20;
    const std::size_t advised = shell::reserveStartHeap(reserve);
    if (advised == 0) {
        if (!hugePagesOnRequest() || static_cast<char*>(sbrk(0)) == before)
            GTEST_SKIP() << "no huge pages on request here, or the allocator does not grow the heap by brk";
        FAIL() << "the heap grew but nothing was advised";
    }
    EXPECT_GE(advised, reserve - (std::size_t(4) << 20));
    char* const reserved = static_cast<char*>(sbrk(0));

    // Small blocks and buffers of a few MiB alike come from the reserve; past its first
    // huge-page boundary (the stretch below it cannot be a huge page) it is advised.
    const auto hugeFrom = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(before) + (2 << 20) - 1) & ~std::uintptr_t((2 << 20) - 1));
    std::vector<void*> blocks;
    for (int i = 0; i < 4000; ++i)
        blocks.push_back(std::malloc(1000 + i % 7 * 300));
    blocks.push_back(std::malloc(std::size_t(3) << 20));
    for (void* b : {blocks[blocks.size() - 2], blocks.back()}) {
        EXPECT_GE(static_cast<char*>(b), hugeFrom);
        EXPECT_LT(static_cast<char*>(b), reserved);
        EXPECT_NE(flagsOfMapping(b).find(" hg"), std::string::npos) << flagsOfMapping(b);
    }
    for (void* b : blocks)
        std::free(b);
    EXPECT_EQ(static_cast<char*>(sbrk(0)), reserved) << "the released top was trimmed away";
}

// The window's pixels made ready before its first paint are the ones that paint fills: the
// first paint finds the backing store at its size and keeps it.
TEST(StartMemory, AWindowIsPaintedIntoThePixelsMadeReadyForIt)
{
    struct Window : QWidget {
        int paints = 0;
        void paintEvent(QPaintEvent*) override
        {
            QPainter(this).fillRect(rect(), QColor(0x12, 0x34, 0x56));
            ++paints;
        }
    } window;
    QWidget child(&window);
    EXPECT_EQ(shell::prepareWindowPixels(child), 0u) << "only a window has a backing store";

    window.resize(640, 480);
    window.show();
    const std::size_t bytes = shell::prepareWindowPixels(window);
    QBackingStore* store = window.backingStore();
    ASSERT_TRUE(store);
    if (bytes == 0)
        GTEST_SKIP() << "this platform's backing store is no image in the program's memory";
    EXPECT_GE(bytes, std::size_t(640 * 480 * 4));
    const auto* image = static_cast<const QImage*>(store->paintDevice());
    const uchar* pixels = image->constBits();

    WAIT_TRUE(window.paints > 0);
    const auto* painted = static_cast<const QImage*>(store->paintDevice());
    EXPECT_EQ(painted->constBits(), pixels) << "the first paint made a store of its own";
    EXPECT_EQ(painted->pixelColor(320, 240), QColor(0x12, 0x34, 0x56));
}
