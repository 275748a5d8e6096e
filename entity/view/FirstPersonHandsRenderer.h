#pragma once

#include "base/math/Matrix.h"

#include <cstdint>

class ModelSetBinding;
class MuzzleFlashInstance;
struct DrawRecord;
struct RenderView;

// What the first-person hands draw through while a player's view is drawn: the projection in force (read and set),
// the depth clear that puts the hands in front of the scene, the hands model's passes and the weapon's muzzle flash.
// The installed one goes to the renderer; a test installs a recording one to see the hands' draws without a frame.
// Main thread only, inside an open frame of the renderer.
class FirstPersonHandsRenderer
{
public:
    virtual ~FirstPersonHandsRenderer() = default;

    virtual Matrix4x4 GetProjection();
    virtual void SetProjection(const Matrix4x4& projection);
    // Depth to the far plane; the colour is kept.
    virtual void ClearDepth();
    // The parts of the hands' current set (ModelSet::kPartPrimary the arms, kPartExtra the held weapon).
    virtual void DrawModel(ModelSetBinding& hands, RenderView* camera, const DrawRecord& record, uint32_t parts);
    virtual void DrawMuzzleFlash(MuzzleFlashInstance& flash, RenderView* camera, const Matrix4x4& world);

    // The one in use: the renderer's unless another is installed. Install answers the one it replaces; null puts the
    // renderer's back.
    static FirstPersonHandsRenderer& Get();
    static FirstPersonHandsRenderer* Install(FirstPersonHandsRenderer* renderer);
};
