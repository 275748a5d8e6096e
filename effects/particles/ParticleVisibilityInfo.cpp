/*
 * Works out the distance range in which a material can be seen, and collects the cameras' view
 * volumes. Build sets the range and the enabled flag from the material's layers, while
 * RefreshVolumes replaces the volumes and leaves both alone.
 */
#include "effects/particles/ParticleVisibilityInfo.h"

#include "core/object/GlobalContext.h"
#include "core/world/CameraViewService.h"
#include "render/material/Material.h"

#include <algorithm>

void ParticleVisibilityInfo::Build(ParticleVisibilityInfo& info, Material* material)
{
    constexpr int32_t kFadeIn = 1;
    constexpr int32_t kFadeOut = 2;
    constexpr int32_t kFadeBoth = 3;
    info.mFadeIn = 0.0f;
    info.mFadeOut = FLT_MAX;
    bool far = true;
    bool near = true;
    const int layers = material != nullptr ? material->GetLayerCount() : 0;
    // One layer without the fade rules that direction out, and the loop stops once both are out.
    // Layers of modes 2 and 3 with far distances 50 and 40 give a fade-out of 40 and no fade-in.
    for (int i = 0; i < layers && (far || near); ++i)
    {
        const HwLayer& layer = material->GetLayer(i).mState;
        far = far && (layer.mDistanceFade == kFadeOut || layer.mDistanceFade == kFadeBoth);
        near = near && (layer.mDistanceFade == kFadeIn || layer.mDistanceFade == kFadeBoth);
        if (far)
        {
            info.mFadeOut = std::min(info.mFadeOut, layer.mFadeDistances[3]);
        }
        if (near)
        {
            info.mFadeIn = std::max(info.mFadeIn, layer.mFadeDistances[0]);
        }
    }
    // Layers before the one that failed may have left a limit behind, so it is undone here.
    if (!far)
    {
        info.mFadeOut = FLT_MAX;
    }
    if (!near)
    {
        info.mFadeIn = 0.0f;
    }
    info.mEnabled = material != nullptr && (far || near);
}

void ParticleVisibilityInfo::RefreshVolumes()
{
    mVolumes.Clear(true);
    if (CameraViewService* views = CameraViewService::Get())
    {
        views->GetViewVolumes(gGlobalContext.mDatabase, mVolumes);
    }
}
