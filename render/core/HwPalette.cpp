/*
 * Builds and edits 16- and 256-entry colour tables whose words sit directly behind a 16-byte
 * header in one block of memory. Entry changes are bracketed by Lock and Unlock: Lock puts a
 * 256-entry table in plain index order, and Unlock restores the GS order, rebuilds the inverted
 * twin of a 16-entry table and drops the handle of the GS copy. SetColours and GetColours are
 * built on that pair. The shared palettes are filled the same way and stay in the renderer context
 * until ReleaseStandardPalettes.
 */
#include "render/core/HwPalette.h"

#include "base/image/PixelFormat.h"
#include "base/system/Heap.h"
#include "render/core/RendererContext.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace
{
constexpr int kSmallEntries = 16;
constexpr int kLargeEntries = 256;
constexpr uint32_t kEntryBytes = 4;
constexpr uint32_t kHeaderBytes = sizeof(HwPalette);
// 16 entries of 4 bytes and the header make 80 bytes, a multiple of 16, so a twin placed at this
// offset is aligned like the palette itself.
constexpr uint32_t kSmallPaletteBytes = kSmallEntries * kEntryBytes + kHeaderBytes;
constexpr uint32_t kLargePaletteBytes = kLargeEntries * kEntryBytes + kHeaderBytes;
constexpr uint32_t kAlphaInvert = 0xFF000000;
constexpr uint32_t kPaletteAlignment = 16;
// The GS's CSM1 arrangement of a 256-entry 32-bit table: in every 32 entries, 8-15 and 16-23 trade places.
constexpr int kClutGroup = 32;
constexpr int kClutRun = 8;

// The exchange undoes itself when run twice, which lets Lock and Unlock share it. Entry 8 goes to
// place 16 and entry 40 to place 48, while 0-7 and 24-31 stay where they are.
void SwapClutOrder(uint32_t* entries)
{
    for (int group = 0; group < kLargeEntries; group += kClutGroup)
    {
        std::swap_ranges(entries + group + kClutRun, entries + group + 2 * kClutRun, entries + group + 2 * kClutRun);
    }
}

} // namespace

HwPalette::HwPalette(int format, int entryCount)
    : mFormat(uint8_t(format)), mOwnsMemory(1), mLockFlags(0), mClutSize(entryCount == kSmallEntries ? 1 : 4),
      mQwords(entryCount == kSmallEntries ? 4 : 64), mBlocks(entryCount == kSmallEntries ? 1 : 4),
      mEntryCount(uint16_t(entryCount)), mRectangle(entryCount == kSmallEntries ? (8 | 2 << 12) : (16 | 16 << 12)),
      mHandle(GsMemory::StaleHandle())
{
}

uint32_t HwPalette::AllocationBytes(int entryCount)
{
    return entryCount == kSmallEntries ? 2 * kSmallPaletteBytes : entryCount == kLargeEntries ? kLargePaletteBytes : 0;
}

HwPalette* HwPalette::Create(int entryCount, int format)
{
    uint32_t bytes = AllocationBytes(entryCount);
    if (bytes == 0)
    {
        return nullptr;
    }
    void* memory = Heap::AllocateAligned(bytes, kPaletteAlignment);
    // Cleared before the header is constructed: the entries start as transparent black and the
    // header is not wiped.
    std::memset(memory, 0, bytes);
    return CreateAt(entryCount, format, memory, true);
}

HwPalette* HwPalette::CreateAt(int entryCount, int format, void* memory, bool owns)
{
    if (AllocationBytes(entryCount) == 0 || !memory)
    {
        return nullptr;
    }
    HwPalette* palette = new (memory) HwPalette(format, entryCount);
    palette->mOwnsMemory = owns ? 1 : 0;
    if (entryCount == kSmallEntries)
    {
        HwPalette* twin = new (static_cast<uint8_t*>(memory) + kSmallPaletteBytes) HwPalette(format, entryCount);
        // The twin lies inside the first palette's block, so Release must pass it over; freeing
        // the first palette takes both.
        twin->mOwnsMemory = 0;
    }
    return palette;
}

void HwPalette::Release(HwPalette* palette)
{
    if (palette && palette->mOwnsMemory)
    {
        Heap::Free(palette);
    }
}

HwPalette* HwPalette::GetInvertedTwin()
{
    if (mEntryCount != kSmallEntries)
    {
        return nullptr;
    }
    // Valid for the first palette of a pair only: the twin also counts 16 entries, and the address
    // worked out from it would lie past the allocation.
    return reinterpret_cast<HwPalette*>(reinterpret_cast<uint8_t*>(this) + kSmallPaletteBytes);
}

void HwPalette::Lock(int flags)
{
    // The order flag has to match the one later given to Unlock; a swap done on one side only
    // leaves the table scrambled.
    if (!(flags & kPaletteLockKeepOrder) && mEntryCount == kLargeEntries)
    {
        SwapClutOrder(GetEntries());
    }
    mLockFlags = uint8_t(flags);
}

void HwPalette::Unlock(int flags)
{
    if (!(flags & kPaletteLockKeepOrder))
    {
        if (mEntryCount == kLargeEntries)
        {
            SwapClutOrder(GetEntries());
        }
        else
        {
            HwPalette* twin = GetInvertedTwin();
            const uint32_t* entries = GetEntries();
            uint32_t* inverted = twin->GetEntries();
            for (int i = 0; i < kSmallEntries; ++i)
            {
                // Flipping the top byte turns alpha a into 255 - a: 0x40FFFFFF becomes 0xBFFFFFFF.
                inverted[i] = entries[i] ^ kAlphaInvert;
            }
        }
    }
    // This happens after reads as well, so even GetColours gives up the handle.
    mHandle = GsMemory::StaleHandle();
    if (HwPalette* twin = GetInvertedTwin())
    {
        twin->mHandle = GsMemory::StaleHandle();
    }
    mLockFlags = 0;
}

void HwPalette::SetColours(const Array<Colour>& colours)
{
    Lock(kPaletteLockWrite);
    uint32_t* entries = GetEntries();
    // A list shorter than the table (a file's short palette) must not be read past its end.
    int given = std::min(colours.GetCount(), int(mEntryCount));
    std::memset(entries, 0, size_t(mEntryCount) * kEntryBytes);
    if (given > 0)
    {
        std::memcpy(entries, colours.GetData(), size_t(given) * kEntryBytes);
    }
    for (int i = 0; i < mEntryCount; ++i)
    {
        // 0x80FF2010 becomes 0x801020FF; the zeroed rest stays zero.
        entries[i] = SwapRedAndBlue(entries[i]);
    }
    Unlock(kPaletteLockWrite);
}

void HwPalette::GetColours(Array<Colour>& colours)
{
    colours.Resize(mEntryCount);
    Lock(kPaletteLockRead);
    const uint32_t* entries = GetEntries();
    for (int i = 0; i < mEntryCount; ++i)
    {
        colours[i] = Colour(SwapRedAndBlue(entries[i]));
    }
    Unlock(kPaletteLockRead);
}

void CreateStandardPalettes()
{
    // Slot 0 stands for the whole set, which is filled and emptied together.
    if (GetRendererContext().mStandardPalettes[0])
    {
        return;
    }
    struct Row
    {
        int mEntries;
        // Alpha of entry i: mStep * i, or 255 - mStep * i down to 0 when inverted. The glow palette starts
        // transparent until the glow pass sets it.
        int mStep;
        bool mInverted;
        bool mOpaque;
    };
    // One row for each StandardPalette value, in the enum's order. Steps 17 and 1 end exactly at
    // 255 (17 * 15, 1 * 255); the steep step 34 gives 17 at entry 7 and is held at 0 from entry 8
    // on.
    constexpr Row kRows[size_t(StandardPalette::Count)] = {
        {16, 0, false, true},   {16, 17, false, false}, {16, 17, true, false}, {16, 34, true, false},
        {256, 1, false, false}, {256, 1, true, false},  {256, 2, true, false}, {256, 0, false, false},
    };
    constexpr uint32_t kWhite = 0x00FFFFFF;
    constexpr int kOpaque = 255;
    for (size_t p = 0; p < size_t(StandardPalette::Count); ++p)
    {
        const Row& row = kRows[p];
        HwPalette* palette = HwPalette::Create(row.mEntries, PixelFormat::RGBA_8888);
        Array<Colour> colours;
        colours.Resize(row.mEntries);
        for (int i = 0; i < row.mEntries; ++i)
        {
            const int alpha = row.mOpaque     ? kOpaque
                              : row.mInverted ? std::max(0, kOpaque - row.mStep * i)
                                              : row.mStep * i;
            colours[i] = Colour(kWhite | uint32_t(alpha) << 24);
        }
        palette->SetColours(colours);
        // With the flag cleared, a Release by some holder of the shared palette does nothing.
        palette->SetOwnsMemory(false);
        GetRendererContext().mStandardPalettes[p] = palette;
    }
}

void ReleaseStandardPalettes()
{
    for (HwPalette*& palette : GetRendererContext().mStandardPalettes)
    {
        if (palette)
        {
            // Ownership is handed back first, since Release would otherwise skip the free.
            palette->SetOwnsMemory(true);
            HwPalette::Release(palette);
            palette = nullptr;
        }
    }
}

HwPalette* GetStandardPalette(StandardPalette which)
{
    return GetRendererContext().mStandardPalettes[size_t(which)];
}
