#pragma once

#include "base/containers/Array.h"
#include "base/containers/RttiNode.h"
#include "base/image/Colour.h"
#include "base/image/PixelFormat.h"
#include "base/math/IntRect.h"

#include <cstdint>
#include <memory>

// The description of an image, as texture files carry it (four 32-bit words).
struct SurfaceFormat
{
    int32_t mWidth = -1;
    int32_t mHeight = -1;
    int32_t mFormat = PixelFormat::INVALID_PIXELFORMAT;
    // Kept for the user of the description; not interpreted here.
    int32_t mExtra = 0;

    // Width, height, format and extra as 32-bit words, in that order. Failures show in the stream's error flag.
    Stream& Read(Stream& stream);

    // (width × height × bits) / 8, truncated: not the storage of a surface, whose rows are whole bytes. 0 when
    // width or height is negative.
    int64_t GetByteSize() const;

    static RttiNode StaticRttiNode;
};

static_assert(sizeof(SurfaceFormat) == 16, "the description is four 32-bit words");

struct SurfacePoint
{
    int32_t mX;
    int32_t mY;
};

// An image with its description and, for the indexed formats, a palette. Its pixels may only be touched between
// Lock and Unlock, through lockedPixels and lockedStride.
// Rectangles (IntRect) span [x0, x1) × [y0, y1).
class Surface
{
public:
    Surface() = default;
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    virtual ~Surface();

    // Copies a rectangle to a point of another surface (or of this one), converting to its format. Rectangles and
    // their images must lie inside both surfaces; the x of a 4-bit format must be even.
    virtual bool Blit(const IntRect& srcRect, Surface* dstSurface, const SurfacePoint& dstPoint) = 0;
    // Copies a rectangle into a rectangle of another size of another surface, smoothly stretched.
    virtual bool StretchBlit(const IntRect& srcRect, Surface* dstSurface, const IntRect& dstRect) = 0;
    // Blit of the whole surface to (0, 0) of the destination.
    virtual bool BlitTo(Surface* dstSurface);
    [[nodiscard]] virtual bool Create(int width, int height, PixelFormat format) = 0;
    // Only surfaces of INDEX_4 or INDEX_8 take a palette (false otherwise); the colours are copied.
    virtual bool SetPalette(const Array<Colour>& colours);
    virtual const char* GetTypeName() const = 0;
    virtual bool Lock() = 0;
    virtual bool Unlock() = 0;

    // ConvertPixels with this surface's palette.
    void ConvertPixels(void* dst, int width, int height, int dstStride, PixelFormat dstFormat, const void* src,
                       int srcStride, PixelFormat srcFormat, bool forceCopy) const;
    // The byte of pixel (x, y) while locked (sub-byte formats: the byte holding it). Not checked against the size.
    uint8_t* PixelAddress(int x, int y) const;

    int32_t GetLockedStride() const { return mLockedStride; }
    uint8_t* GetLockedPixels() const { return mLockedPixels; }
    const Array<Colour>* GetPalette() const { return mPalette.get(); }
    int32_t GetWidth() const { return mWidth; }
    int32_t GetHeight() const { return mHeight; }
    PixelFormat GetFormat() const { return mFormat; }
    int32_t GetExtra() const { return mExtra; }
    void SetExtra(int32_t extra) { mExtra = extra; }
    SurfaceFormat GetSurfaceFormat() const { return SurfaceFormat{mWidth, mHeight, mFormat, mExtra}; }

    // True when a rectangle of width × height at (x, y) lies in this surface and, unless it is empty, the locked
    // pixels hold it (in a 4-bit format from an even x). Otherwise reports why, naming the caller.
    bool HoldsRect(int64_t x, int64_t y, int64_t width, int64_t height, const char* caller) const;

protected:
    int32_t mLockedStride = 0;
    uint8_t* mLockedPixels = nullptr;
    std::unique_ptr<Array<Colour>> mPalette;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    int32_t mFormat = PixelFormat::INVALID_PIXELFORMAT;
    int32_t mExtra = 0;
};

// A surface whose pixels lie in main memory, rows of whole bytes without padding.
class MemorySurface : public Surface
{
public:
    MemorySurface() = default;
    ~MemorySurface() override;

    // Refuses (false, nothing copied) a rectangle that is reversed, leaves either surface or, in a 4-bit format,
    // starts on an odd x; and a surface without pixels. A destination that cannot be locked copies nothing, and the
    // result is still true.
    bool Blit(const IntRect& srcRect, Surface* dstSurface, const SurfacePoint& dstPoint) override;
    // Through two temporary RGBA_8888_REV surfaces of the two rectangles' sizes. Refuses rectangles as Blit does;
    // an empty destination rectangle copies nothing and succeeds; false when a temporary cannot be made.
    bool StretchBlit(const IntRect& srcRect, Surface* dstSurface, const IntRect& dstRect) override;
    // New storage of zero bytes. False, with the surface unchanged, when width or height is below 1, the format is
    // not one of the 20 pixel formats, the storage would not fit in an int or cannot be allocated. A surface locked
    // meanwhile points at the new storage.
    [[nodiscard]] bool Create(int width, int height, PixelFormat format) override;
    const char* GetTypeName() const override;
    // Both nest by count and always succeed; an Unlock without a Lock is reported and changes nothing.
    bool Lock() override;
    bool Unlock() override;

    int32_t GetStride() const { return mStride; }
    int32_t GetLockCount() const { return mLockCount; }

private:
    friend MemorySurface* CreateMemorySurface(const SurfaceFormat& format);

    int32_t mStride = 0;
    uint8_t* mPixels = nullptr;
    int32_t mLockCount = 0;
};

// A surface of the description; with storage when the description is one that Create accepts (else, or when the
// allocation fails, without pixels).
MemorySurface* CreateMemorySurface(const SurfaceFormat& format);
