#pragma once

#include "render/core/DisplayListBuilder.h"
#include "render/core/HwRenderer.h"
#include "render/core/RenderState.h"
#include "render/core/VuConstantBlock.h"

#include <cstdint>

// Where the renderer's hot state lies in the scratchpad: after the packet area that the scratchpad stack hands out,
// the renderer object, the VU1 constant block, the render-state block and the frame's display-list builder, each on
// a quadword. The offsets follow from the records' sizes on this host.

// The four records, in the scratchpad.
HwRenderer* GetScratchpadRenderer();
VuConstantBlock& GetVuConstantBlock();
RenderStateBlock& GetRenderStateBlock();
DisplayListBuilder& GetScratchpadFrameBuilder();
