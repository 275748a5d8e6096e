/*
 * Turns what the display registers point at in local memory into an RGBA picture, and moves such
 * pictures to a presenter and to and from PNG files. Present drives the display path: it takes a
 * snapshot of the shown state, has Compose read and blend the circuits only when that snapshot
 * differs from the last one, then hands on the stored picture. The composed picture, its snapshot
 * and its success flag belong together and are replaced together. Reading a picture by block and
 * the PNG functions work without that state.
 */
#include "host/gs/GsOutput.h"

#include "host/gs/Gs.h"
#include "host/gs/GsMemoryLayout.h"
#include "host/system/HostReport.h"

#include <png.h>

#include <algorithm>
#include <cstdio>

namespace
{
// Extracts count bits starting at bit first. The mask is built by a 64-bit shift, so count must
// stay below 64, and a field wider than 32 bits would lose its top in the cast.
uint32_t Bits(uint64_t value, uint32_t first, uint32_t count)
{
    return static_cast<uint32_t>((value >> first) & ((1ull << count) - 1));
}

// One display circuit as read from its registers. The size is in picture pixels after
// magnification is divided out, and mRgba holds exactly mWidth x mHeight x 4 bytes without row
// padding, even where the buffer ends earlier.
struct Circuit
{
    bool mEnabled = false;
    uint32_t mFbp = 0;
    uint32_t mFbw = 0;
    uint32_t mPsm = 0;
    uint32_t mDbx = 0;
    uint32_t mDby = 0;
    int mWidth = 0;
    int mHeight = 0;
    std::vector<uint8_t> mRgba;
};

// Returns false when the circuit cannot be shown, for its storage mode or because the read failed;
// Compose then treats it as switched off.
bool ReadCircuit(Gs& gs, uint64_t dispfb, uint64_t display, Circuit& c)
{
    c.mFbp = Bits(dispfb, 0, 9);
    c.mFbw = Bits(dispfb, 9, 6);
    c.mPsm = Bits(dispfb, 15, 5);
    c.mDbx = Bits(dispfb, 32, 11);
    c.mDby = Bits(dispfb, 43, 11);
    uint32_t magh = Bits(display, 23, 4);
    uint32_t magv = Bits(display, 27, 2);
    uint32_t dw = Bits(display, 32, 12);
    uint32_t dh = Bits(display, 44, 11);
    // Sizes and magnifications are held as the value minus one: DW 2559 with MAGH 3 gives 2560 / 4
    // = 640 pixels.
    c.mWidth = static_cast<int>((dw + 1) / (magh + 1));
    c.mHeight = static_cast<int>((dh + 1) / (magv + 1));
    if (c.mPsm != kGsPsmCt32 && c.mPsm != kGsPsmCt24 && c.mPsm != kGsPsmCt16 && c.mPsm != kGsPsmCt16S)
    {
        return false;
    }
    // Buffer coordinates end at 2047, so only the part before that is read: an offset of 1600
    // leaves 448 columns of a 640-pixel circuit. The rest keeps the zeros assigned below, alpha
    // included.
    int width = std::min(c.mWidth, 2048 - static_cast<int>(c.mDbx));
    int height = std::min(c.mHeight, 2048 - static_cast<int>(c.mDby));
    c.mRgba.assign(static_cast<size_t>(c.mWidth) * static_cast<size_t>(c.mHeight) * 4, 0);
    // Offsets are at most 2047, so clipping leaves at least one pixel; zero arises only from a
    // size smaller than its magnification, such as DW 0 with MAGH 3, where 1 / 4 = 0.
    if (width <= 0 || height <= 0)
    {
        return true;
    }
    if (width == c.mWidth)
    {
        // The usual case: the whole circuit lies inside the buffer, and rows land where they belong.
        return gs.ReadImage(c.mFbp, c.mFbw, c.mPsm, static_cast<int>(c.mDbx), static_cast<int>(c.mDby), width, height,
                            c.mRgba.data());
    }
    // The rows read are narrower than the circuit's, so reading straight into mRgba would shift
    // each row after the first. They go through a packed buffer and are copied out at the
    // circuit's own stride.
    std::vector<uint8_t> part(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    if (!gs.ReadImage(c.mFbp, c.mFbw, c.mPsm, static_cast<int>(c.mDbx), static_cast<int>(c.mDby), width, height,
                      part.data()))
    {
        return false;
    }
    for (int y = 0; y < height; ++y)
    {
        std::copy_n(part.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 4,
                    static_cast<size_t>(width) * 4,
                    c.mRgba.data() + static_cast<size_t>(y) * static_cast<size_t>(c.mWidth) * 4);
    }
    return true;
}
} // namespace

GsOutput::GsOutput(Gs& gs) : mGs(gs) {}

// Numbering restarts at 0, so naming the same folder again overwrites its earlier frames. An empty
// name turns dumping off.
void GsOutput::SetDumpFolder(const std::string& folder)
{
    mDumpFolder = folder;
    mDumped = 0;
}

// Clearing mComposedValid forces the next composition even if the registers and the memory
// generation are the same as before.
void GsOutput::Reset()
{
    mPresenter = nullptr;
    mDumpFolder.clear();
    mPresented = 0;
    mDumped = 0;
    mComposed = 0;
    mComposedValid = false;
    mComposedOk = false;
    mPicture = GsPicture();
}

// Gathers each input of Compose, with the memory generation standing for the pixels. A register
// newly read by Compose must be added here too, or Present would go on showing an outdated
// picture.
GsOutput::ShownState GsOutput::ReadShownState() const
{
    ShownState state;
    state.mPmode = mGs.ReadPrivileged(kGsPmode);
    state.mDispfb[0] = mGs.ReadPrivileged(kGsDispfb1);
    state.mDispfb[1] = mGs.ReadPrivileged(kGsDispfb2);
    state.mDisplay[0] = mGs.ReadPrivileged(kGsDisplay1);
    state.mDisplay[1] = mGs.ReadPrivileged(kGsDisplay2);
    state.mBackground = mGs.ReadPrivileged(kGsBgcolor);
    state.mMemoryGeneration = mGs.GetMemoryGeneration();
    return state;
}

bool GsOutput::Compose(GsPicture& picture)
{
    uint64_t pmode = mGs.ReadPrivileged(kGsPmode);
    uint32_t background = mGs.ReadPrivileged(kGsBgcolor) & 0xFFFFFF;
    Circuit circuits[2];
    for (int i = 0; i < 2; ++i)
    {
        circuits[i].mEnabled = Bits(pmode, static_cast<uint32_t>(i), 1) != 0;
        if (circuits[i].mEnabled && !ReadCircuit(mGs, mGs.ReadPrivileged(i == 0 ? kGsDispfb1 : kGsDispfb2),
                                                 mGs.ReadPrivileged(i == 0 ? kGsDisplay1 : kGsDisplay2), circuits[i]))
        {
            circuits[i].mEnabled = false;
        }
    }
    // Circuit 1 leads if it is on, and the leading circuit sets the picture's size. A larger
    // second circuit is cropped to it.
    Circuit* main = circuits[0].mEnabled ? &circuits[0] : (circuits[1].mEnabled ? &circuits[1] : nullptr);
    if (main == nullptr || main->mWidth <= 0 || main->mHeight <= 0)
    {
        picture = GsPicture();
        return false;
    }
    picture.mWidth = main->mWidth;
    picture.mHeight = main->mHeight;
    // With both circuits on, main is circuit 1, which the blend below relies on.
    bool merge = circuits[0].mEnabled && circuits[1].mEnabled;
    if (!merge)
    {
        // One circuit shows its own colours, opaque.
        picture.mRgba.swap(main->mRgba);
        // Stored alpha is blending data, and would make the picture see-through if it were kept.
        for (size_t i = 3; i < picture.mRgba.size(); i += 4)
        {
            picture.mRgba[i] = 255;
        }
        return true;
    }
    picture.mRgba.assign(static_cast<size_t>(picture.mWidth) * static_cast<size_t>(picture.mHeight) * 4, 0);
    // MMOD 1 blends with ALP, MMOD 0 with circuit 1's own alpha; SLBG 1 blends with the background instead of
    // circuit 2. Where a circuit has no pixel, the background takes its place.
    bool fixedAlpha = Bits(pmode, 5, 1) != 0;
    bool withBackground = Bits(pmode, 7, 1) != 0;
    uint32_t alp = Bits(pmode, 8, 8);
    const uint8_t bg[3] = {static_cast<uint8_t>(background), static_cast<uint8_t>(background >> 8),
                           static_cast<uint8_t>(background >> 16)};
    const Circuit& second = circuits[1];
    for (int y = 0; y < picture.mHeight; ++y)
    {
        for (int x = 0; x < picture.mWidth; ++x)
        {
            uint8_t* out = picture.mRgba.data() + (static_cast<size_t>(y) * picture.mWidth + x) * 4;
            const uint8_t* c1 = main->mRgba.data() + (static_cast<size_t>(y) * main->mWidth + x) * 4;
            const uint8_t* c2 = bg;
            if (!withBackground && x < second.mWidth && y < second.mHeight)
            {
                c2 = second.mRgba.data() + (static_cast<size_t>(y) * second.mWidth + x) * 4;
            }
            uint32_t a = fixedAlpha ? alp : std::min<uint32_t>(c1[3], 255);
            for (int i = 0; i < 3; ++i)
            {
                // Adding 127 rounds to the nearest value: 200 over 100 with alpha 130 is 38500 /
                // 255 = 150.98, which gives 151 where plain division gives 150. Alpha 0 and 255
                // return c2 and c1 exactly.
                out[i] = static_cast<uint8_t>((c1[i] * a + c2[i] * (255 - a) + 127) / 255);
            }
            out[3] = 255;
        }
    }
    return true;
}

// Returns true without composing when nobody takes the picture, and false when composing or
// writing the file fails.
bool GsOutput::Present()
{
    if (mPresenter == nullptr && mDumpFolder.empty())
    {
        return true;
    }
    ShownState shown = ReadShownState();
    if (!mComposedValid || !(shown == mComposedState))
    {
        // A failure is remembered as well, so an unchanged state that cannot be shown fails again
        // without another composition.
        mComposedOk = Compose(mPicture);
        mComposedState = shown;
        mComposedValid = true;
        ++mComposed;
    }
    if (!mComposedOk)
    {
        return false;
    }
    ++mPresented;
    if (mPresenter != nullptr)
    {
        mPresenter->Present(mPicture, mGs.ReadPrivileged(kGsBgcolor) & 0xFFFFFF);
    }
    if (mDumpFolder.empty())
    {
        return true;
    }
    char name[32];
    // An unchanged picture still gets a file per call, which keeps the numbers in step with the
    // calls. The number advances even if the write fails. Ten digits would still fit the name
    // buffer.
    std::snprintf(name, sizeof name, "/frame_%06u.png", mDumped++);
    return GsWritePng((mDumpFolder + name).c_str(), mPicture.mWidth, mPicture.mHeight, mPicture.mRgba.data());
}

// Reads from a block address instead of the display registers. Width and height must not be
// negative, since they are cast to size_t. On failure the picture keeps the requested size, so the
// return value alone tells whether it is usable.
bool GsReadShownPicture(Gs& gs, uint32_t block, uint32_t bufferWidth, uint32_t format, int width, int height,
                        GsPicture& picture)
{
    constexpr uint8_t kOpaque = 0xFF;
    constexpr size_t kBytesPerPixel = 4;
    picture.mWidth = width;
    picture.mHeight = height;
    picture.mRgba.assign(size_t(width) * size_t(height) * kBytesPerPixel, 0);
    if (!gs.ReadImageAtBlock(block, bufferWidth, format, 0, 0, width, height, picture.mRgba.data()))
    {
        return false;
    }
    for (size_t i = kBytesPerPixel - 1; i < picture.mRgba.size(); i += kBytesPerPixel)
    {
        picture.mRgba[i] = kOpaque;
    }
    return true;
}

bool GsWritePng(const char* path, int width, int height, const uint8_t* rgba)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    // The row stride of 0 tells libpng that rows are packed, so rgba must hold width x height x 4
    // bytes.
    if (png_image_write_to_file(&image, path, 0, rgba, 0, nullptr) == 0)
    {
        HostReport("GS: cannot write the picture \"%s\": %s", path, image.message);
        png_image_free(&image);
        return false;
    }
    return true;
}

// A file that cannot be opened as PNG or is too large leaves the picture untouched; a failure
// while decoding empties it.
bool GsReadPng(const char* path, GsPicture& picture)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path) == 0)
    {
        png_image_free(&image);
        return false;
    }
    // The header's size is checked before the pixels are decoded into memory of that size.
    if (image.width > kGsPictureMaxSide || image.height > kGsPictureMaxSide)
    {
        png_image_free(&image);
        return false;
    }
    // Must be set before PNG_IMAGE_SIZE, which derives the byte count from it: four bytes per
    // pixel, whatever the file's own colour type.
    image.format = PNG_FORMAT_RGBA;
    picture.mWidth = static_cast<int>(image.width);
    picture.mHeight = static_cast<int>(image.height);
    picture.mRgba.assign(PNG_IMAGE_SIZE(image), 0);
    if (png_image_finish_read(&image, nullptr, picture.mRgba.data(), 0, nullptr) == 0)
    {
        png_image_free(&image);
        picture = GsPicture();
        return false;
    }
    return true;
}
