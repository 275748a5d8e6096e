#pragma once

#include "base/containers/Array.h"
#include "base/image/Colour.h"
#include "render/core/GsMemory.h"

#include <cstdint>

// The colour look-up table of an indexed or alpha-only texture: 16 or 256 entries kept in main memory in the order
// the GS reads them (red, green, blue, alpha bytes; a 256-entry table with entries 8-15 and 16-23 of every 32
// exchanged while unlocked), uploaded into heap 3 by HwTexture::MakeResident. A 16-entry palette carries, right after
// itself in the same allocation, its inverted-alpha twin. The renderer's shared palettes (white, alpha ramps, glow)
// are created at start-up and never freed by the textures that hold them. Main thread only.

// A 32-bit colour word with its first and third bytes exchanged: Colour's blue-first order to the GS's red-first
// order, and back.
constexpr uint32_t SwapRedAndBlue(uint32_t word)
{
    return (word & 0xFF00FF00) | (word & 0xFF) << 16 | (word >> 16 & 0xFF);
}

constexpr int kPaletteLockRead = 1;
constexpr int kPaletteLockWrite = 2;
constexpr int kPaletteLockKeepOrder = 4;

class alignas(16) HwPalette
{
public:
    // The bytes Create takes (and CreateAt needs) for the entry count: 160 for 16 (the twin included), 1040 for 256,
    // 0 for any other count.
    static uint32_t AllocationBytes(int entryCount);
    // Null for an entry count other than 16 or 256.
    static HwPalette* Create(int entryCount, int format);
    // Constructs the palette (and twin) in the caller's 16-byte aligned memory of AllocationBytes; owns decides
    // whether Release frees it. Null for an entry count other than 16 or 256.
    static HwPalette* CreateAt(int entryCount, int format, void* memory, bool owns);
    // Frees the palette if it is non-null and owns its memory.
    static void Release(HwPalette* palette);

    void Lock(int flags);
    void Unlock(int flags);
    // Takes the entry count of colours; a shorter list fills the rest with transparent black.
    void SetColours(const Array<Colour>& colours);
    void GetColours(Array<Colour>& colours);

    int GetEntryCount() const { return mEntryCount; }
    uint8_t GetClutSize() const { return mClutSize; }
    uint32_t GetQwords() const { return mQwords; }
    uint32_t GetBlocks() const { return mBlocks; }
    uint32_t GetRectangle() const { return mRectangle; }
    GsHandle GetHandle() const { return mHandle; }
    void SetHandle(GsHandle handle) { mHandle = handle; }
    bool OwnsMemory() const { return mOwnsMemory != 0; }
    void SetOwnsMemory(bool owns) { mOwnsMemory = owns ? 1 : 0; }
    // The entries as stored (GS order, CLUT arrangement while unlocked).
    uint32_t* GetEntries() { return reinterpret_cast<uint32_t*>(this + 1); }
    const uint32_t* GetEntries() const { return reinterpret_cast<const uint32_t*>(this + 1); }
    // The inverted-alpha twin of a 16-entry palette; null for 256 entries.
    HwPalette* GetInvertedTwin();

private:
    HwPalette(int format, int entryCount);

    uint8_t mFormat;
    uint8_t mOwnsMemory;
    uint8_t mLockFlags;
    uint8_t mClutSize;
    uint8_t mQwords;
    uint8_t mBlocks;
    uint16_t mEntryCount;
    uint32_t mRectangle;
    GsHandle mHandle;
};
static_assert(sizeof(HwPalette) == 16, "the entries follow a one-quadword header");

// The renderer's shared palettes, all white: alpha 255, rising ramps, falling ramps, and falling ramps twice as steep
// that reach 0 halfway and stay there.
enum class StandardPalette : uint8_t
{
    White16 = 0,
    AlphaRamp16,
    InvertedAlphaRamp16,
    SteepInvertedAlphaRamp16,
    AlphaRamp256,
    InvertedAlphaRamp256,
    SteepInvertedAlphaRamp256,
    Glow256,
    Count
};

// Creates the shared palettes (once; later calls keep them) with their owns flags cleared.
void CreateStandardPalettes();
// Frees them (at shutdown).
void ReleaseStandardPalettes();
// Null before CreateStandardPalettes.
HwPalette* GetStandardPalette(StandardPalette which);
