/*
 * Reads .ctx texture files into hardware textures or memory surfaces. ReadCtxHeader checks the
 * header and any palette and leaves the stream at the first byte of level 0, where both readers
 * carry on. They compare the level data with the bytes left before making anything, and a refusal
 * reports its reason and leaves the out pointer null. OpenCtxFile opens a file by name, tests its
 * magic and rewinds it, so that a reader can start from the beginning.
 */
#include "render/texture/CtxFile.h"

#include "base/containers/PathString.h"
#include "base/files/File.h"
#include "base/image/PixelFormat.h"
#include "base/image/Surface.h"
#include "base/system/Heap.h"
#include "base/system/Report.h"
#include "render/core/HwPalette.h"
#include "render/core/HwTexture.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

namespace
{
constexpr const char* kReportCategory = "Texture";
constexpr int kFileModeRead = 1;
constexpr uint32_t kSmallPalette = 16;
constexpr uint32_t kLargePalette = 256;
constexpr uint32_t kColourBytes = 4;

bool IsIndexed(uint32_t format)
{
    return format == PixelFormat::INDEX_4 || format == PixelFormat::INDEX_8;
}

uint32_t PaletteEntries(uint32_t format)
{
    // Meant for indexed formats; any other format would get the large count, so callers test
    // IsIndexed first.
    return format == PixelFormat::INDEX_4 ? kSmallPalette : kLargePalette;
}

bool IsPowerOfTwoSide(uint32_t value)
{
    return value >= 1 && value <= uint32_t(kHwTextureMaxSize) && std::has_single_bit(value);
}

// The formats a texture can hold, the reversed ones converted on reading.
bool IsTextureFormat(uint32_t format)
{
    // The range is tested first, on the unsigned value, so a wild number from the file never
    // reaches StorageModeOf.
    return format <= uint32_t(PixelFormat::INVALID_PIXELFORMAT) && HwTexture::StorageModeOf(int(format)) >= 0;
}

// Sums from firstLevel to the smallest level. The difference between two such sums is the size of
// the levels between them, which ReadCtx uses to skip. The sum is kept in 64 bits, wider than a
// single level's size.
uint64_t DataBytes(const CtxHeader& header, uint32_t firstLevel)
{
    uint64_t bytes = 0;
    for (uint32_t level = firstLevel; level < header.mLevels; ++level)
    {
        bytes += CtxLevelBytes(header, level);
    }
    return bytes;
}

bool HoldsBytes(Stream& stream, uint64_t bytes)
{
    // The min makes a position past the end count as nothing left: at position 120 of 100 bytes, 0
    // remain, where a plain subtraction would go below zero.
    return bytes <= stream.GetLength() - std::min(stream.GetPos(), stream.GetLength());
}

void ReportRefusal(const char* what, const char* reason)
{
    ReportUnder(kReportCategory, "Texture file '%s' refused: %s", what ? what : "(stream)", reason);
}

struct TextureDeleter
{
    void operator()(HwTexture* texture) const { delete texture; }
};
} // namespace

uint32_t CtxLevelBytes(const CtxHeader& header, uint32_t level)
{
    // Shifting a 32-bit value by 32 or more is undefined, hence the cap at 31. A side never falls
    // below 1: level 2 of an 8x2 texture is 2x1, which at 32 bits a pixel takes 8 bytes.
    uint64_t width = std::max<uint64_t>(header.mWidth >> std::min(level, 31u), 1);
    uint64_t height = std::max<uint64_t>(header.mHeight >> std::min(level, 31u), 1);
    return uint32_t(width * height * uint64_t(PixelFormat::GetBitsPerPixel(PixelFormat(int32_t(header.mFormat)))) / 8);
}

// On failure, reason points to a fixed string and the header may be partly filled, so its fields
// must not be used. On success, sides, format and level count are within range, which the size
// sums and the format casts in the readers rely on.
bool ReadCtxHeader(Stream& stream, CtxHeader& header, const char** reason)
{
    char magic[sizeof(kCtxMagic)];
    if (!stream.Read(magic, sizeof(magic)) || stream.HasError())
    {
        *reason = "shorter than its header";
        return false;
    }
    if (std::memcmp(magic, kCtxMagic, sizeof(kCtxMagic)) != 0)
    {
        *reason = "not a texture file (bad magic)";
        return false;
    }
    // This word is read only to step over it; its value is not checked.
    uint32_t reserved = 0;
    stream.ReadU32(header.mWidth).ReadU32(header.mHeight).ReadU32(header.mFormat).ReadU32(header.mLevels);
    stream.ReadU32(reserved);
    // One test covers the five reads above, so no field may be used before it.
    if (stream.HasError())
    {
        *reason = "shorter than its header";
        return false;
    }
    // The next test would refuse 0 as well; this one comes first to give a clearer reason.
    if (header.mWidth == 0 || header.mHeight == 0)
    {
        *reason = "a width or height of 0";
        return false;
    }
    if (!IsPowerOfTwoSide(header.mWidth) || !IsPowerOfTwoSide(header.mHeight))
    {
        *reason = "a size that is not a power of two up to 2048";
        return false;
    }
    if (!IsTextureFormat(header.mFormat))
    {
        *reason = "a pixel format no texture holds";
        return false;
    }
    // A side of 2048 halves to 1 in 11 steps, so 12 levels make a full chain. The count is not
    // tied to the actual size: a 4x4 file may claim 12 levels, and those past 1x1 count as 1x1.
    if (header.mLevels == 0 || header.mLevels > kCtxMaxLevels)
    {
        *reason = "a level count outside 1..12";
        return false;
    }
    // Cleared for formats without a palette too, so that a header used again carries no old
    // colours.
    header.mPalette.Clear(true);
    if (IsIndexed(header.mFormat))
    {
        uint32_t count = 0;
        if (stream.ReadU32(count).HasError())
        {
            *reason = "no palette count";
            return false;
        }
        // A short list leaves the rest of the table black; more colours than the table holds would be lost.
        if (count > PaletteEntries(header.mFormat))
        {
            *reason = "a palette count larger than the colour table";
            return false;
        }
        // The count is at most 256 here, so at most 1024 bytes are asked for.
        if (uint64_t(count) * kColourBytes > stream.GetLength() - std::min(stream.GetPos(), stream.GetLength()))
        {
            *reason = "a palette past the end of the file";
            return false;
        }
        if (!ReadPaletteColours(header.mPalette, stream, int(count), kPaletteColours))
        {
            *reason = "a palette past the end of the file";
            return false;
        }
    }
    return true;
}

// The caller owns the texture it gets. Levels larger than maximumSize are left out where smaller
// ones exist.
bool ReadCtx(Stream& stream, HwTexture** out, int maximumSize, const char* what)
{
    *out = nullptr;
    CtxHeader header;
    const char* reason = nullptr;
    if (!ReadCtxHeader(stream, header, &reason))
    {
        ReportRefusal(what, reason);
        return false;
    }
    // Counts the levels to be skipped as well, so a file cut short is refused before a texture is
    // made.
    if (!HoldsBytes(stream, DataBytes(header, 0)))
    {
        ReportRefusal(what, "level data past the end of the file");
        return false;
    }
    uint32_t width = header.mWidth;
    uint32_t height = header.mHeight;
    uint32_t first = 0;
    // A maximum of 0 or less acts as 1, which leads to the smallest level in the file.
    uint32_t limit = uint32_t(std::max(maximumSize, 1));
    // Drops levels from the top until both sides fit, but keeps at least one. With limit 256, a
    // 1024x256 file of 4 levels starts at level 2, 256x64; with only 2 levels it starts at level
    // 1, 512x128, still over the limit.
    while (header.mLevels - first >= 2 && (width > limit || height > limit))
    {
        ++first;
        width = std::max(width / 2, 1u);
        height = std::max(height / 2, 1u);
    }
    uint64_t skipped = DataBytes(header, 0) - DataBytes(header, first);
    if (skipped > 0 && !stream.Skip(int64_t(skipped)))
    {
        ReportRefusal(what, "level data past the end of the file");
        return false;
    }
    uint32_t levels = header.mLevels - first;
    // Owns the texture until release at the end, so each early return below frees it.
    std::unique_ptr<HwTexture, TextureDeleter> texture(new HwTexture());
    SurfaceInfo info = {int32_t(width), int32_t(height), int32_t(header.mFormat), 0};
    if (!texture->Create(info, int(levels) - 1, -1, kGsHeapTextures))
    {
        ReportRefusal(what, "a texture of its size cannot be made");
        return false;
    }
    if (IsIndexed(header.mFormat))
    {
        // The table is made at its full 16 or 256 entries even if the file lists fewer colours.
        HwPalette* palette = HwPalette::Create(int(PaletteEntries(header.mFormat)), PixelFormat::RGBA_8888);
        palette->SetColours(header.mPalette);
        texture->SetPalette(palette);
    }
    // The texture may choose another format than the file's. Equal formats are read straight into
    // its memory; otherwise each level goes through a buffer and is converted.
    bool converted = texture->GetFormat() != int(header.mFormat);
    Array<uint8_t> buffer;
    for (uint32_t i = 0; i < levels; ++i)
    {
        uint32_t bytes = CtxLevelBytes(header, first + i);
        // The texture may hold fewer levels than the file gives. The surplus is stepped over,
        // which leaves the stream after the level data.
        if (int(i) >= texture->GetLevelCount())
        {
            if (!stream.Skip(bytes))
            {
                ReportRefusal(what, "level data past the end of the file");
                return false;
            }
            continue;
        }
        if (!converted)
        {
            texture->SetLockedLevel(uint8_t(i));
            // The level's room is compared before reading, so that a larger file level cannot be
            // written past its end.
            if (bytes > texture->GetLevelBytes(int(i)) || !stream.Read(texture->GetLevelPixels(int(i)), bytes) ||
                stream.HasError())
            {
                ReportRefusal(what, "level data past the end of the file");
                return false;
            }
            (void)texture->SetLevelData(int(i), kLevelWritten);
            continue;
        }
        buffer.Resize(int(bytes));
        if (!stream.Read(buffer.GetData(), bytes) || stream.HasError())
        {
            ReportRefusal(what, "level data past the end of the file");
            return false;
        }
        const int origin[2] = {0, 0};
        // The buffer holds the file's pixels, so the row size comes from the file's format, not
        // the texture's.
        int pitch = PixelFormat::GetRowBytes(texture->GetLevelWidth(int(i)), PixelFormat(int32_t(header.mFormat)));
        if (!texture->CopyLevelFromSurface(int(i), origin, buffer.GetData(), pitch, int(header.mFormat),
                                           &header.mPalette))
        {
            ReportRefusal(what, "a level could not be converted");
            return false;
        }
    }
    *out = texture.release();
    return true;
}

bool ReadCtxSurface(Stream& stream, MemorySurface** out, const char* what)
{
    *out = nullptr;
    CtxHeader header;
    const char* reason = nullptr;
    if (!ReadCtxHeader(stream, header, &reason))
    {
        ReportRefusal(what, reason);
        return false;
    }
    // Only level 0 is read, so a file cut after it will do.
    const uint32_t bytes = CtxLevelBytes(header, 0);
    // Unlike ReadCtx, this ignores the smaller levels.
    if (!HoldsBytes(stream, bytes))
    {
        ReportRefusal(what, "level data past the end of the file");
        return false;
    }
    std::unique_ptr<MemorySurface> surface(new MemorySurface());
    if (!surface->Create(int(header.mWidth), int(header.mHeight), PixelFormat(int32_t(header.mFormat))))
    {
        ReportRefusal(what, "no surface of its size can be made");
        return false;
    }
    surface->Lock();
    // The level is read as one block, so the locked memory must be at least that large; if it is
    // not, nothing is read. The outcome is kept in a variable so that Unlock runs on failure too.
    bool read = uint64_t(surface->GetStride()) * uint64_t(header.mHeight) >= bytes &&
                stream.Read(surface->GetLockedPixels(), bytes) && !stream.HasError();
    surface->Unlock();
    if (!read)
    {
        ReportRefusal(what, "level data past the end of the file");
        return false;
    }
    if (IsIndexed(header.mFormat))
    {
        surface->SetPalette(header.mPalette);
    }
    *out = surface.release();
    return true;
}

// Swaps the extension, so "wall.tga" opens "wall.ctx". False means either that the file did not
// open or that its magic differs; in the second case it is left open.
bool OpenCtxFile(const PathString& name, File& file)
{
    PathString path = PathString::GetWithoutExtension(name);
    path += ".ctx";
    if (!file.Open(path, kFileModeRead))
    {
        return false;
    }
    char magic[sizeof(kCtxMagic)];
    bool matches =
        file.Read(magic, sizeof(magic)) && !file.HasError() && std::memcmp(magic, kCtxMagic, sizeof(kCtxMagic)) == 0;
    // ReadCtxHeader reads the magic again, so the file must be back at its start.
    file.Seek(0);
    return matches;
}
