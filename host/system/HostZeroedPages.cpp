#include "host/system/HostZeroedPages.h"

#include "host/system/HostReport.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace
{
size_t PageSize()
{
    static const size_t size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

// The block's length rounded up to whole pages, without the guard page.
size_t MappedLength(size_t size)
{
    const size_t page = PageSize();
    return (size + page - 1) / page * page;
}
} // namespace

uint8_t* HostMapZeroedPages(size_t size)
{
    const size_t length = MappedLength(size);
    void* pages = mmap(nullptr, length + PageSize(), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED)
    {
        HostReport("No memory for a block of %zu bytes", size);
        std::abort();
    }
    auto* bytes = static_cast<uint8_t*>(pages);
    // The guard page is only a guard: a block without it still works.
    (void)mprotect(bytes + length, PageSize(), PROT_NONE);
    return bytes;
}

void HostUnmapPages(uint8_t* pages, size_t size)
{
    if (pages != nullptr)
    {
        munmap(pages, MappedLength(size) + PageSize());
    }
}

void HostZeroPages(uint8_t* pages, size_t size)
{
    // A private anonymous page given back reads as zeros when it is next touched.
    if (madvise(pages, MappedLength(size), MADV_DONTNEED) != 0)
    {
        std::memset(pages, 0, size);
    }
}
