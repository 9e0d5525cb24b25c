#pragma once

#include <cstddef>

class QWidget;

namespace shell {

// Memory the start touches for the first time costs a page fault per 4 KiB page, and the
// start touches tens of MiB on the window's thread. These make it ready beside the start.

// Called first thing in main: grows the heap once by `bytes` and asks the kernel to back
// that stretch with huge pages where it offers them on request (transparent huge pages in
// "madvise" mode), and has its first `populate` bytes made ready on a thread of its own. The
// rest costs no memory until used; allocations of up to a few MiB come from the heap rather
// than from mappings of their own. Returns the bytes advised (0 when the heap does not grow
// by brk, as under a sanitizer's allocator, or huge pages are off).
std::size_t reserveStartHeap(std::size_t bytes = std::size_t(24) << 20, std::size_t populate = std::size_t(12) << 20);

// For a top-level window just shown: makes its backing store at the window's size now (the
// first paint would) and has its pixels made ready on a thread of its own while the window's
// contents are built. Returns the bytes handed to that thread (0 when the backing store is
// not an image in this process's memory).
std::size_t prepareWindowPixels(QWidget& window);

} // namespace shell
