/*
 * Passes the hands' projection, depth clear and draws straight on to the render pass, the model
 * set and the flash; the only state is which renderer is installed.
 */
#include "entity/view/FirstPersonHandsRenderer.h"

#include "effects/game/MuzzleFlash.h"
#include "entity/animated/ModelSetBinding.h"
#include "mesh/drawable/DrawableObject.h"
#include "render/RenderPass.h"

namespace
{
constexpr uint32_t kOpaqueBlack = 0xff000000u;
constexpr float kFarDepth = 1.0f;

FirstPersonHandsRenderer gRendererHands;
// Not owned: nothing here deletes it, so an installed renderer must outlive its use or be replaced
// first.
FirstPersonHandsRenderer* gInstalled = nullptr;
} // namespace

Matrix4x4 FirstPersonHandsRenderer::GetProjection()
{
    return RenderPass::GetProjectionMatrix();
}

void FirstPersonHandsRenderer::SetProjection(const Matrix4x4& projection)
{
    RenderPass::SetProjectionMatrix(projection);
}

void FirstPersonHandsRenderer::ClearDepth()
{
    // The 0 leaves colour out of the clear, so the black has no effect.
    RenderPass::Clear(0, kOpaqueBlack, 1, kFarDepth);
}

void FirstPersonHandsRenderer::DrawModel(ModelSetBinding& hands, RenderView* camera, const DrawRecord& record,
                                         uint32_t parts)
{
    (void)hands.Draw(camera, record, parts);
}

void FirstPersonHandsRenderer::DrawMuzzleFlash(MuzzleFlashInstance& flash, RenderView* camera, const Matrix4x4& world)
{
    flash.DrawAt(camera, world);
}

FirstPersonHandsRenderer& FirstPersonHandsRenderer::Get()
{
    return gInstalled != nullptr ? *gInstalled : gRendererHands;
}

FirstPersonHandsRenderer* FirstPersonHandsRenderer::Install(FirstPersonHandsRenderer* renderer)
{
    // Taken before the overwrite and through Get, so it is never null and can be passed back to
    // Install to restore the earlier renderer.
    FirstPersonHandsRenderer* previous = &Get();
    gInstalled = renderer;
    return previous;
}
