// Texture files from outside: the ".ctx" reader must take any bytes, refuse what does not fit without reading or
// writing outside its buffers, and make from what it takes a texture whose levels its file's bytes fill.

#include "base/files/MemoryBufferStream.h"
#include "base/image/Surface.h"
#include "base/system/ConsoleSystem.h"
#include "fuzz/FuzzHeapLeaks.h"
#include "render/core/HwTexture.h"
#include "render/texture/CtxFile.h"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
int Quiet(const char*, const char*, int, int, int)
{
    return 0;
}

void Check(bool condition)
{
    if (!condition)
    {
        std::abort();
    }
}

int RunInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    // A small maximum now and then, so that the dropping of leading levels runs too.
    int maximum = size > 0 && (data[size - 1] & 1) ? 64 : kCtxDefaultMaximumSize;
    {
        MemoryBufferStream stream(false, bytes.data(), uint32_t(bytes.size()));
        HwTexture* texture = nullptr;
        if (ReadCtx(stream, &texture, maximum))
        {
            Check(texture != nullptr);
            Check(std::has_single_bit(uint32_t(texture->GetWidth())) &&
                  std::has_single_bit(uint32_t(texture->GetHeight())));
            Check(texture->GetLevelCount() >= 1 && texture->GetLevelCount() <= kHwTextureMaxLevels);
            Check(stream.GetPos() <= bytes.size());
            delete texture;
        }
        else
        {
            Check(texture == nullptr);
        }
    }
    {
        MemoryBufferStream stream(false, bytes.data(), uint32_t(bytes.size()));
        MemorySurface* surface = nullptr;
        if (ReadCtxSurface(stream, &surface))
        {
            Check(surface != nullptr && surface->GetWidth() >= 1);
            delete surface;
        }
        else
        {
            Check(surface == nullptr);
        }
    }
    return 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!gSystem)
    {
        CreateSystem();
        gSystem->mReportToMessageBox = 1;
        gSystem->mMessageFunction = Quiet;
    }
    return RunCheckingHeapLeaks([&] { return RunInput(data, size); });
}
