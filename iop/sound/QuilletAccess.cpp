/*
 * Looks up three entry points in another module's export table and forwards reads, allocations and
 * releases to them. QuilletAttach has to come first: until it succeeds a read counts as refused,
 * an allocation gives null and a release does nothing.
 */
#include "iop/sound/QuilletAccess.h"

#include "host/iop/IopKernelApi.h"

namespace
{
IopQuilletReadFunction sRead = nullptr;
IopQuilletAllocateFunction sAllocate = nullptr;
IopQuilletFreeFunction sFree = nullptr;
} // namespace

bool QuilletAttach(const IopKernel* kernel)
{
    // Cleared before the lookup, so a failed attach leaves no pointers from an earlier table.
    sRead = nullptr;
    sAllocate = nullptr;
    sFree = nullptr;
    auto* table = static_cast<void* const*>(kernel->QueryLibraryEntries(IOP_QUILLET_LIBRARY));
    if (!table)
    {
        return false;
    }
    sRead = reinterpret_cast<IopQuilletReadFunction>(table[IOP_QUILLET_EXPORT_READ]);
    sAllocate = reinterpret_cast<IopQuilletAllocateFunction>(table[IOP_QUILLET_EXPORT_ALLOCATE]);
    sFree = reinterpret_cast<IopQuilletFreeFunction>(table[IOP_QUILLET_EXPORT_FREE]);
    return sRead && sAllocate && sFree;
}

int QuilletRead(const QuilletReadRequest& request)
{
    if (!sRead)
    {
        return 0;
    }
    IopQuilletRead read = {request.control, request.media,       request.file,      request.offset,
                           request.count,   request.destination, request.completion};
    return sRead(&read);
}

void* QuilletAlloc(uint32_t size, uint32_t kind)
{
    return sAllocate ? sAllocate(size, int(kind), 0, 0, 0) : nullptr;
}

void QuilletFree(void* block)
{
    // Null is filtered here, so a caller may release without checking.
    if (sFree && block)
    {
        sFree(block, 0, 0);
    }
}
