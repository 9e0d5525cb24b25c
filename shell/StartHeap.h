#pragma once

#include <cstddef>

namespace shell {

// The start builds its windows on the main heap: MiBs touched for the first time, one page
// fault per 4 KiB page. Called first thing in main, this grows the heap once by `bytes` and
// asks the kernel to back that stretch with huge pages where it offers them on request
// (transparent huge pages in "madvise" mode), and has the first `populate` bytes of it made
// ready on a thread of its own: the start takes a few faults instead of thousands. The rest
// of the stretch costs no memory until used; allocations of up to a few MiB come from the
// heap rather than from mappings of their own. Returns the bytes advised (0 when the heap
// does not grow by brk, as under a sanitizer's allocator, or huge pages are off).
std::size_t reserveStartHeap(std::size_t bytes = std::size_t(24) << 20, std::size_t populate = std::size_t(12) << 20);

} // namespace shell
