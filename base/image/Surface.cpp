/*
 * Copies, converts and stretches rectangles of pixels between surfaces and manages the heap
 * storage behind memory surfaces. A blit locks source then destination, checks both rectangles,
 * passes the two pixel addresses to the global ConvertPixels and unlocks in reverse order. A
 * stretch runs through two 32-bit temporaries and ends in an ordinary blit. The locked pointer and
 * stride are the shared state: the address and rectangle helpers read them, so they give useful
 * answers only between Lock and Unlock.
 */
#include "base/image/Surface.h"

#include "base/files/Stream.h"

#include "base/system/Heap.h"
#include "host/system/HostReport.h"

#include <climits>
#include <cstring>
#include <memory>

namespace
{

// Decides which surfaces take a palette: SetPalette refuses the other formats, and Create drops
// the palette on leaving these two.
bool IsIndexedFormat(int32_t format)
{
    return format == PixelFormat::INDEX_4 || format == PixelFormat::INDEX_8;
}

} // namespace

// Multiplies in 64 bits, because 32768 x 32768 pixels of 32 bits already make 2^35 bits. A format
// outside the table has no bits and so gives 0.
int64_t SurfaceFormat::GetByteSize() const
{
    if (mWidth < 0 || mHeight < 0)
    {
        return 0;
    }
    return int64_t(mWidth) * int64_t(mHeight) * PixelFormat::GetBitsPerPixel(mFormat) / 8;
}

// -------------------------------------------------------------------------------------------------------------------

Surface::~Surface() = default;

// MemorySurface's Blit does not clip, so a destination smaller than this surface receives nothing
// and the result is false.
bool Surface::BlitTo(Surface* dstSurface)
{
    return Blit(IntRect{0, 0, mWidth, mHeight}, dstSurface, SurfacePoint{0, 0});
}

// Stores a copy of the colours, so the caller's array may change or go away afterwards.
bool Surface::SetPalette(const Array<Colour>& colours)
{
    if (!IsIndexedFormat(mFormat))
    {
        return false;
    }
    if (mPalette == nullptr)
    {
        mPalette = std::make_unique<Array<Colour>>(colours);
    }
    else
    {
        *mPalette = colours;
    }
    return true;
}

// Supplies this surface's own palette, or null when none was set, in which case indices convert as
// colour 0.
void Surface::ConvertPixels(void* dst, int width, int height, int dstStride, PixelFormat dstFormat, const void* src,
                            int srcStride, PixelFormat srcFormat, bool forceCopy) const
{
    ::ConvertPixels(dst, width, height, dstStride, dstFormat, src, srcStride, srcFormat, mPalette.get(), forceCopy);
}

uint8_t* Surface::PixelAddress(int x, int y) const
{
    // The bit offset is rounded down to a byte: x 3, y 2 in INDEX_4 with a stride of 8 gives 16 +
    // 12 / 8 = 17. An odd x there lands mid-byte, which is why HoldsRect refuses it.
    const ptrdiff_t offset =
        ptrdiff_t(mLockedStride) * y + ptrdiff_t(int64_t(x) * PixelFormat::GetBitsPerPixel(mFormat) / 8);
    return reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(mLockedPixels) + uintptr_t(offset));
}

// Call with the surface locked, before PixelAddress. The caller name serves the reports only.
bool Surface::HoldsRect(int64_t x, int64_t y, int64_t width, int64_t height, const char* caller) const
{
    if (width < 0 || height < 0)
    {
        HostReport("%s: reversed rectangle of %lld x %lld; nothing copied", caller, static_cast<long long>(width),
                   static_cast<long long>(height));
        return false;
    }
    // The 64-bit parameters keep x + width from wrapping for any 32-bit rectangle.
    if (x < 0 || y < 0 || x + width > mWidth || y + height > mHeight)
    {
        HostReport("%s: rectangle of %lld x %lld at (%lld, %lld) leaves the %d x %d surface; nothing copied", caller,
                   static_cast<long long>(width), static_cast<long long>(height), static_cast<long long>(x),
                   static_cast<long long>(y), mWidth, mHeight);
        return false;
    }
    // An empty rectangle within the bounds passes before the pixel test, so it succeeds even on a
    // surface without storage.
    if (width == 0 || height == 0)
    {
        return true;
    }
    // A stride shorter than a full row would make rows overlap and the last one run past the
    // storage.
    if (mLockedPixels == nullptr || mLockedStride < PixelFormat::GetRowBytes(mWidth, mFormat))
    {
        HostReport("%s: the %d x %d surface has no pixels; nothing copied", caller, mWidth, mHeight);
        return false;
    }
    if (PixelFormat::GetBitsPerPixel(mFormat) == 4 && (x & 1) != 0)
    {
        HostReport("%s: x %lld is odd in a 4-bit format; nothing copied", caller, static_cast<long long>(x));
        return false;
    }
    return true;
}

// -------------------------------------------------------------------------------------------------------------------

MemorySurface::~MemorySurface()
{
    Heap::Free(mPixels);
}

bool MemorySurface::Blit(const IntRect& srcRect, Surface* dstSurface, const SurfacePoint& dstPoint)
{
    if (dstSurface == nullptr)
    {
        HostReport("MemorySurface::Blit: no destination surface");
        return false;
    }
    if (!Lock())
    {
        return false;
    }
    // A surface blitted onto itself is locked twice here; the lock count keeps its pixels
    // available until the second Unlock.
    if (!dstSurface->Lock())
    {
        Unlock();
        return true;
    }
    // Widened before subtracting, since the difference of two 32-bit corners may not fit in 32
    // bits. Once HoldsRect has passed, the sizes fit an int again.
    const int64_t width = int64_t(srcRect.mX1) - srcRect.mX0;
    const int64_t height = int64_t(srcRect.mY1) - srcRect.mY0;
    const bool inside = HoldsRect(srcRect.mX0, srcRect.mY0, width, height, "MemorySurface::Blit") &&
                        dstSurface->HoldsRect(dstPoint.mX, dstPoint.mY, width, height, "MemorySurface::Blit");
    if (inside && width > 0 && height > 0)
    {
        ::ConvertPixels(dstSurface->PixelAddress(dstPoint.mX, dstPoint.mY), int(width), int(height),
                        dstSurface->GetLockedStride(), dstSurface->GetFormat(), PixelAddress(srcRect.mX0, srcRect.mY0),
                        mLockedStride, mFormat, mPalette.get(), false);
    }
    dstSurface->Unlock();
    Unlock();
    return inside;
}

// Converts the source rectangle to 32 bits, resamples it to the destination size, then lets Blit
// convert the result to the destination's format.
bool MemorySurface::StretchBlit(const IntRect& srcRect, Surface* dstSurface, const IntRect& dstRect)
{
    if (dstSurface == nullptr)
    {
        HostReport("MemorySurface::StretchBlit: no destination surface");
        return false;
    }
    const int64_t srcWidth = int64_t(srcRect.mX1) - srcRect.mX0;
    const int64_t srcHeight = int64_t(srcRect.mY1) - srcRect.mY0;
    const int64_t dstWidth = int64_t(dstRect.mX1) - dstRect.mX0;
    const int64_t dstHeight = int64_t(dstRect.mY1) - dstRect.mY0;
    // The rectangles are checked before any temporary is made; the blits check the pixels themselves.
    if (srcWidth < 0 || srcHeight < 0 || srcRect.mX0 < 0 || srcRect.mY0 < 0 || srcRect.mX1 > mWidth ||
        srcRect.mY1 > mHeight || dstWidth < 0 || dstHeight < 0 || dstRect.mX0 < 0 || dstRect.mY0 < 0 ||
        dstRect.mX1 > dstSurface->GetWidth() || dstRect.mY1 > dstSurface->GetHeight())
    {
        HostReport("MemorySurface::StretchBlit: rectangle (%d, %d, %d, %d) of the %d x %d source or (%d, %d, %d, %d) "
                   "of the %d x %d destination out of range; nothing copied",
                   srcRect.mX0, srcRect.mY0, srcRect.mX1, srcRect.mY1, mWidth, mHeight, dstRect.mX0, dstRect.mY0,
                   dstRect.mX1, dstRect.mY1, dstSurface->GetWidth(), dstSurface->GetHeight());
        return false;
    }
    // Tested before the empty source, so stretching nothing onto nothing succeeds.
    if (dstWidth == 0 || dstHeight == 0)
    {
        return true;
    }
    if (srcWidth == 0 || srcHeight == 0)
    {
        HostReport("MemorySurface::StretchBlit: empty source rectangle for a %lld x %lld destination; nothing copied",
                   static_cast<long long>(dstWidth), static_cast<long long>(dstHeight));
        return false;
    }

    // Resampling averages bytes as channels, which palette indices or packed 16-bit pixels would
    // not survive; hence the 32-bit copy.
    auto source = std::make_unique<MemorySurface>();
    if (!source->Create(int(srcWidth), int(srcHeight), PixelFormat::RGBA_8888_REV) ||
        !Blit(srcRect, source.get(), SurfacePoint{0, 0}))
    {
        return false;
    }
    auto stretched = std::make_unique<MemorySurface>();
    if (!stretched->Create(int(dstWidth), int(dstHeight), PixelFormat::RGBA_8888_REV))
    {
        return false;
    }
    MemorySurface* from = source.get();
    MemorySurface* to = stretched.get();
    // The locked pointers are set only by locking. The results can be ignored because
    // MemorySurface::Lock always returns true.
    from->Lock();
    to->Lock();
    ResamplePixels32(to->GetLockedPixels(), int(dstWidth), int(dstHeight), to->GetLockedStride(),
                     from->GetLockedPixels(), int(srcWidth), int(srcHeight), from->GetLockedStride());
    to->Unlock();
    from->Unlock();
    // Frees the first temporary before the last blit; the pointer from must not be used after
    // this.
    source.reset();
    return to->Blit(IntRect{0, 0, int32_t(dstWidth), int32_t(dstHeight)}, dstSurface,
                    SurfacePoint{dstRect.mX0, dstRect.mY0});
}

// Replaces the storage, or returns false with the old image, size and palette untouched.
bool MemorySurface::Create(int width, int height, PixelFormat format)
{
    if (width < 1 || height < 1 || !PixelFormat::IsValid(format))
    {
        return false;
    }
    // Rows are rounded up to whole bytes: 5 pixels of INDEX_4 take (20 + 7) / 8 = 3 bytes.
    const int rowBytes = PixelFormat::GetRowBytes(width, format);
    const int64_t bytes = int64_t(rowBytes) * height;
    // A request beyond the heap's free space cannot succeed; asking would end the program in the heap's failure
    // handler, for a size that may come from a file.
    if (rowBytes < 0 || bytes > INT_MAX || uint64_t(bytes) > Heap::GetFreeMemory())
    {
        return false;
    }
    auto* pixels = static_cast<uint8_t*>(Heap::Allocate(size_t(bytes)));
    if (pixels == nullptr)
    {
        return false;
    }
    // Fresh storage is cleared, so that an unsupported conversion into it leaves a known image.
    std::memset(pixels, 0, size_t(bytes));
    // The old block goes only after the new one is allocated and cleared, so both exist together
    // for a moment.
    Heap::Free(mPixels);
    // A change between the two indexed formats keeps the palette.
    if (IsIndexedFormat(mFormat) && !IsIndexedFormat(format))
    {
        mPalette.reset();
    }
    mPixels = pixels;
    mStride = rowBytes;
    mWidth = width;
    mHeight = height;
    mFormat = format;
    // Lets a surface be recreated while locked; addresses taken from the old block are invalid
    // from here on.
    if (mLockCount > 0)
    {
        mLockedPixels = mPixels;
        mLockedStride = mStride;
    }
    return true;
}

const char* MemorySurface::GetTypeName() const
{
    return "Memory surface";
}

// Locks nest. Locking succeeds even without storage, so HoldsRect has to test the pointer.
bool MemorySurface::Lock()
{
    mLockedStride = mStride;
    mLockedPixels = mPixels;
    ++mLockCount;
    return true;
}

bool MemorySurface::Unlock()
{
    if (mLockCount <= 0)
    {
        HostReport("MemorySurface::Unlock: the surface is not locked");
        return true;
    }
    // Only the last Unlock clears the pointer: after two Locks and one Unlock the pixels are still
    // reachable.
    if (--mLockCount == 0)
    {
        mLockedStride = 0;
        mLockedPixels = nullptr;
    }
    return true;
}

// The caller owns the returned surface. The description is stored first because a failed Create
// leaves the fields alone, so size and format survive without pixels.
MemorySurface* CreateMemorySurface(const SurfaceFormat& format)
{
    auto* surface = new MemorySurface();
    surface->mWidth = format.mWidth;
    surface->mHeight = format.mHeight;
    surface->mFormat = format.mFormat;
    surface->mExtra = format.mExtra;
    if (format.mWidth >= 1 && format.mHeight >= 1 && format.mFormat != PixelFormat::INVALID_PIXELFORMAT)
    {
        // Without storage, the surface is the answer to a description whose storage cannot be had.
        (void)surface->Create(format.mWidth, format.mHeight, format.mFormat);
    }
    return surface;
}

// constinit forces initialisation at compile time, so the node is ready before any dynamic
// initialiser runs.
constinit RttiNode SurfaceFormat::StaticRttiNode("SurfaceFormat", sizeof(SurfaceFormat), false,
                                                 RttiNode::EmptyLazyInit);

// The order of the array is the order in the stream: four 32-bit words. Values are stored
// unchecked, 0xFFFFFFFF becoming -1; GetByteSize and Create deal with negative sizes.
Stream& SurfaceFormat::Read(Stream& stream)
{
    uint32_t value = 0;
    int32_t* fields[] = {&mWidth, &mHeight, &mFormat, &mExtra};
    for (int32_t* field : fields)
    {
        stream.ReadU32(value);
        *field = int32_t(value);
    }
    return stream;
}
