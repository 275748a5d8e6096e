/*
 * Lays four renderer records one after another in the scratchpad and returns typed pointers into
 * it. The accessors only compute addresses: they construct and clear nothing, so the records must
 * be set up before their contents are read.
 */
#include "render/core/RendererScratchpad.h"

#include "base/system/ScratchpadStack.h"
#include "host/system/GuestMemory.h"

namespace
{
constexpr uint32_t AlignQword(uint32_t offset)
{
    return (offset + 15) & ~15u;
}

constexpr uint32_t kRendererOffset = ScratchpadStack::kLimit;
// Each offset builds on the one before, so a record that grows moves all those after it.
// AlignQword rounds up to 16: 49 becomes 64, and 64 stays 64.
constexpr uint32_t kConstantsOffset = AlignQword(kRendererOffset + sizeof(HwRenderer));
constexpr uint32_t kRenderStateOffset = AlignQword(kConstantsOffset + sizeof(VuConstantBlock));
constexpr uint32_t kBuilderOffset = AlignQword(kRenderStateOffset + sizeof(RenderStateBlock));
static_assert(kBuilderOffset + sizeof(DisplayListBuilder) <= kScratchpadSize,
              "the renderer's state does not fit in the scratchpad after the packet area");
static_assert(alignof(HwRenderer) <= 16 && alignof(DisplayListBuilder) <= 16,
              "the scratchpad records are on quadwords");

template <typename T>
T* At(uint32_t offset)
{
    return reinterpret_cast<T*>(GetScratchpad() + offset);
}
} // namespace

HwRenderer* GetScratchpadRenderer()
{
    return At<HwRenderer>(kRendererOffset);
}

VuConstantBlock& GetVuConstantBlock()
{
    return *At<VuConstantBlock>(kConstantsOffset);
}

RenderStateBlock& GetRenderStateBlock()
{
    return *At<RenderStateBlock>(kRenderStateOffset);
}

DisplayListBuilder& GetScratchpadFrameBuilder()
{
    return *At<DisplayListBuilder>(kBuilderOffset);
}
