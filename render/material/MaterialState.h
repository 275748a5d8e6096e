#pragma once

#include "base/containers/Array.h"
#include "render/core/HwLayer.h"

// The material service's state in one place: the pass layers every material draw lends the renderer and whether the
// view being drawn is mirrored. The layered-draw hook stays with Material, which installs it. One instance, reached
// through GetMaterialState; main thread only.
struct MaterialState
{
    // The hardware layers the program's parameters read, one record per index a pass names: the material's layers,
    // then the projectors' layers, then untextured records up to the closing pass's index. The passes name records
    // past the material's own layers (projector passes by layer count + slot, the closing pass by layer passes + 1),
    // so the renderer reads them from here rather than from past the end of the material's array. Kept between draws
    // so that its buffer is reused; emptied after each draw so that it holds no shared records.
    Array<HwLayer> mPassLayers;
    // A mirrored view turns the materials' culling around.
    bool mMirroredView = false;
};

MaterialState& GetMaterialState();
