/*
 * Keeps the I/O processor's memory as one host mapping, and a list of blocks, Iop().mBlocks, that
 * says which parts of it are in use. An address is an offset into that mapping, and 0 stands for
 * failure or no address. The kernel calls and the main program's calls take the state's lock, then
 * use the same unlocked allocator, which expects its caller to hold it. IopMemoryReset must have
 * filled the list before an allocation can succeed. The transfers to and from main memory are
 * plain copies, finished before the call returns.
 */
#include "host/iop/IopInternal.h"
#include "host/system/HostSystem.h"
#include "host/system/HostZeroedPages.h"

#include <cstring>

namespace
{
// The processor's memory: its own, apart from the main program's heap, and costing nothing until it is written. It
// lives as long as the process: the processor's threads may still read it while the program exits.
uint8_t* Memory()
{
    // Mapped at the first call. The language runs this initialisation once even when several
    // threads arrive together, so the base address never changes afterwards.
    static uint8_t* const memory = HostMapZeroedPages(kIopMemorySize);
    return memory;
}

// Blocks are handed out in whole units.
constexpr uint32_t kUnit = 256;

// The index of a free block that fits: the first one, or the last one when highest is set; -1 when none does.
int FindFree(const std::vector<IopMemoryBlock>& blocks, uint32_t size, bool highest)
{
    int found = -1;
    for (int i = 0; i < int(blocks.size()); ++i)
    {
        if (!blocks[i].mUsed && blocks[i].mSize >= size)
        {
            // The list is in address order, so stopping at the first fit gives the lowest block,
            // and running on to the end leaves the highest.
            found = i;
            if (!highest)
            {
                break;
            }
        }
    }
    return found;
}

// Splits block i so that [start, start + size) becomes a used block of its own; returns its start.
uint32_t TakeRange(std::vector<IopMemoryBlock>& blocks, int i, uint32_t start, uint32_t size)
{
    IopMemoryBlock block = blocks[i];
    std::vector<IopMemoryBlock> pieces;
    // Empty pieces are left out. Taking 512 bytes at 5120 from a free block of 4096 bytes at 4096
    // gives free 4096 (1024 bytes), used 5120 (512) and free 5632 (2560).
    if (start > block.mStart)
    {
        pieces.push_back({block.mStart, start - block.mStart, false});
    }
    pieces.push_back({start, size, true});
    uint32_t end = block.mStart + block.mSize;
    if (start + size < end)
    {
        pieces.push_back({start + size, end - (start + size), false});
    }
    // The pieces go in where the block stood, which keeps the list in address order. FindFree and
    // the joining in IopMemoryFree both depend on that.
    blocks.erase(blocks.begin() + i);
    blocks.insert(blocks.begin() + i, pieces.begin(), pieces.end());
    return start;
}

bool InMemory(uint32_t address, uint32_t size)
{
    // The size is compared with the room left after address, because address + size could wrap:
    // 0x100 + 0xFFFFFF00 is 0 in 32 bits and would pass. The end of memory itself is refused, even
    // for size 0.
    return address < kIopMemorySize && size <= kIopMemorySize - address;
}

// Transfers from the main program may not reach the kernel's own low memory.
bool TransferRangeValid(uint32_t address, uint32_t size)
{
    return address >= kIopReservedMemory && InMemory(address, size);
}
} // namespace

uint8_t* IopMemoryBase()
{
    return Memory();
}

// Forgets all blocks and leaves one free block above the reserved low memory. Addresses handed out
// earlier mean nothing to the new list.
void IopMemoryReset()
{
    HostZeroPages(Memory(), kIopMemorySize);
    IopState& s = Iop();
    s.mBlocks.clear();
    s.mBlocks.push_back({kIopReservedMemory, kIopMemorySize - kIopReservedMemory, false});
}

uint32_t IopMemoryAllocate(int mode, uint32_t size, uint32_t address)
{
    // Checked before the rounding below, where a size such as 0xFFFFFFFF would wrap and become 0.
    if (size == 0 || size > kIopMemorySize)
    {
        return 0;
    }
    // Rounds up to whole units: 1 becomes 256, and 257 becomes 512.
    size = (size + kUnit - 1) / kUnit * kUnit;
    std::vector<IopMemoryBlock>& blocks = Iop().mBlocks;
    if (mode == 0 || mode == 1)
    {
        int i = FindFree(blocks, size, mode == 1);
        if (i < 0)
        {
            return 0;
        }
        // Mode 0 takes the low end of the lowest fitting block, mode 1 the high end of the
        // highest. With a free block of 1024 bytes at 4096, a request rounded to 512 starts at
        // 4096 in mode 0 and at 4608 in mode 1.
        uint32_t start = mode == 0 ? blocks[i].mStart : blocks[i].mStart + blocks[i].mSize - size;
        return TakeRange(blocks, i, start, size);
    }
    if (mode == 2)
    {
        // Mode 2 asks for an exact address, which must lie on a unit boundary. The range check
        // also keeps address + size from wrapping in the loop below.
        if (address % kUnit != 0 || !InMemory(address, size))
        {
            return 0;
        }
        for (int i = 0; i < int(blocks.size()); ++i)
        {
            const IopMemoryBlock& block = blocks[i];
            // One free block must hold the whole range. Free blocks never touch each other, so a
            // range that fits in none of them overlaps a used block or the reserved memory.
            if (!block.mUsed && block.mStart <= address && address + size <= block.mStart + block.mSize)
            {
                return TakeRange(blocks, i, address, size);
            }
        }
    }
    return 0;
}

// Only the exact start of a used block is accepted. An address inside a block, or one already
// freed, gives false.
bool IopMemoryFree(uint32_t address)
{
    std::vector<IopMemoryBlock>& blocks = Iop().mBlocks;
    for (int i = 0; i < int(blocks.size()); ++i)
    {
        if (blocks[i].mUsed && blocks[i].mStart == address)
        {
            blocks[i].mUsed = false;
            // Free neighbours become one block.
            if (i + 1 < int(blocks.size()) && !blocks[i + 1].mUsed)
            {
                // The following block is joined first, since erasing it leaves index i valid for
                // the join with the block before. One neighbour on each side is enough, because
                // every free joins at once.
                blocks[i].mSize += blocks[i + 1].mSize;
                blocks.erase(blocks.begin() + i + 1);
            }
            if (i > 0 && !blocks[i - 1].mUsed)
            {
                blocks[i - 1].mSize += blocks[i].mSize;
                blocks.erase(blocks.begin() + i);
            }
            return true;
        }
    }
    return false;
}

// The sum may be spread over several blocks, so a request of this size can still fail.
// IopMemoryMaxFree tells what fits in one piece.
uint32_t IopMemoryTotalFree()
{
    uint32_t total = 0;
    for (const IopMemoryBlock& block : Iop().mBlocks)
    {
        total += block.mUsed ? 0 : block.mSize;
    }
    return total;
}

uint32_t IopMemoryMaxFree()
{
    uint32_t largest = 0;
    for (const IopMemoryBlock& block : Iop().mBlocks)
    {
        if (!block.mUsed && block.mSize > largest)
        {
            largest = block.mSize;
        }
    }
    return largest;
}

// --- Kernel calls ---

void* IopKAllocSysMemory(int mode, uint32_t size, void* address)
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    uint32_t at = mode == 2 ? IopKIopAddress(address) : 0;
    // Mode 2 receives a host pointer. One that is null, outside the memory or at its very start
    // turns into 0 and is refused here.
    if (mode == 2 && at == 0)
    {
        return nullptr;
    }
    uint32_t block = IopMemoryAllocate(mode, size, at);
    return block ? Memory() + block : nullptr;
}

int IopKFreeSysMemory(void* block)
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    uint32_t address = IopKIopAddress(block);
    return address && IopMemoryFree(address) ? 0 : IOP_ERROR_NOT_FOUND;
}

uint32_t IopKQueryMaxFreeMemSize()
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    return IopMemoryMaxFree();
}

uint32_t IopKQueryTotalFreeMemSize()
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    return IopMemoryTotalFree();
}

// Turns a host pointer into an offset, with 0 for null or a pointer outside the mapping. A pointer
// to the first byte gives 0 too, so it cannot be told from a failure.
uint32_t IopKIopAddress(const void* pointer)
{
    auto* byte = static_cast<const uint8_t*>(pointer);
    const uint8_t* memory = Memory();
    if (!byte || byte < memory || byte >= memory + kIopMemorySize)
    {
        return 0;
    }
    return uint32_t(byte - memory);
}

void* IopKIopPointer(uint32_t address, uint32_t size)
{
    // The whole range must lie in memory, not just its first byte. Size 0 is accepted for an
    // address inside it.
    if (address == 0 || !InMemory(address, size))
    {
        return nullptr;
    }
    return Memory() + address;
}

int IopKSifInitRpc()
{
    return 0;
}

uint32_t IopKSifSetDma(const IopSifDmaTransfer* transfers, int count)
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    if (!transfers || count <= 0)
    {
        return 0;
    }
    // Either every transfer of the list is made or none.
    std::vector<void*> destinations;
    for (int i = 0; i < count; ++i)
    {
        const IopSifDmaTransfer& transfer = transfers[i];
        // An empty transfer needs no destination: it is stored as null here and passed over by the
        // copying loop.
        void* destination =
            s.mMainMemory && transfer.size ? s.mMainMemory(transfer.destination, transfer.size) : nullptr;
        if (transfer.size && (!destination || !transfer.source))
        {
            IopConsolePrintf("IOP: SIF DMA of %u bytes to main memory 0x%08x refused: outside main memory\n",
                             transfer.size, transfer.destination);
            return 0;
        }
        destinations.push_back(destination);
    }
    for (int i = 0; i < count; ++i)
    {
        if (transfers[i].size)
        {
            std::memmove(destinations[i], transfers[i].source, transfers[i].size);
        }
    }
    uint32_t id = s.mNextDmaId++;
    // 0 means failure to the caller, so the counter skips it when it wraps: after id 0xFFFFFFFF
    // the next one is 1.
    if (s.mNextDmaId == 0)
    {
        s.mNextDmaId = 1;
    }
    return id;
}

int IopKSifDmaStat(uint32_t)
{
    // Transfers are made when they are set up.
    return -1;
}

int IopKSifGetOtherData(void* destination, uint32_t source, uint32_t size)
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    // An empty read succeeds before either address is looked at.
    if (size == 0)
    {
        return 0;
    }
    void* from = s.mMainMemory ? s.mMainMemory(source, size) : nullptr;
    if (!from || !destination)
    {
        IopConsolePrintf("IOP: SIF read of %u bytes from main memory 0x%08x refused: outside main memory\n", size,
                         source);
        return IOP_ERROR_ILLEGAL_ARGUMENT;
    }
    std::memmove(destination, from, size);
    return 0;
}

// --- Main program ---

bool IopHeapInit()
{
    if (!IopIsStarted())
    {
        return false;
    }
    HostPoll();
    return true;
}

IopAddr IopAllocMemory(uint32_t size)
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    return IopMemoryAllocate(0, size, 0);
}

bool IopFreeMemory(IopAddr address)
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    return IopMemoryFree(address);
}

uint32_t IopQueryTotalFreeMemory()
{
    return IopKQueryTotalFreeMemSize();
}

uint32_t IopQueryMaxFreeMemory()
{
    return IopKQueryMaxFreeMemSize();
}

void* IopMemoryPointer(IopAddr address, uint32_t size)
{
    return IopKIopPointer(address, size);
}

bool IopSifDmaToIop(IopAddr destination, const void* source, uint32_t size)
{
    // The address is checked even when size is 0, so an empty transfer to a bad address is refused
    // as well.
    if (!TransferRangeValid(destination, size) || (size && !source))
    {
        IopConsolePrintf("IOP: SIF DMA of %u bytes to 0x%08x refused: outside the I/O processor's memory\n", size,
                         destination);
        return false;
    }
    if (size)
    {
        std::memmove(Memory() + destination, source, size);
    }
    return true;
}

bool IopSifDmaFromIop(void* destination, IopAddr source, uint32_t size)
{
    if (!TransferRangeValid(source, size) || (size && !destination))
    {
        IopConsolePrintf("IOP: SIF DMA of %u bytes from 0x%08x refused: outside the I/O processor's memory\n", size,
                         source);
        return false;
    }
    if (size)
    {
        std::memmove(destination, Memory() + source, size);
    }
    return true;
}
