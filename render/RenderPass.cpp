/*
 * Forwards each call to the one HwRenderer that Get() returns and keeps no state of its own, so
 * the renderer must exist before a call is made here. Results come back unchanged, including the
 * refusal value of BeginFrame and the null of CreateRenderTarget, and the caller has to check
 * them.
 */
#include "render/RenderPass.h"

#include "render/core/HwRenderer.h"

bool RenderPass::IsInFrame()
{
    return HwRenderer::Get()->IsInFrame();
}

int RenderPass::BeginFrame()
{
    return HwRenderer::Get()->BeginFrame();
}

void RenderPass::EndFrame()
{
    HwRenderer::Get()->EndFrame();
}

RenderTarget* RenderPass::CreateRenderTarget(const RenderTargetDescription& description)
{
    return HwRenderer::Get()->CreateRenderTarget(description);
}

// The one call that goes to a static function of HwRenderer and not through Get().
void RenderPass::DestroyRenderTarget(RenderTarget* target, int flags)
{
    HwRenderer::DestroyRenderTarget(target, flags);
}

int RenderPass::SetRenderTarget(RenderTarget* target)
{
    return HwRenderer::Get()->SetRenderTarget(target);
}

void RenderPass::Clear(int writeColour, uint32_t colour, int writeDepth, float depth)
{
    HwRenderer::Get()->Clear(writeColour, colour, writeDepth, depth);
}

void RenderPass::ResetRenderState()
{
    HwRenderer::Get()->ResetRenderState();
}

void RenderPass::SetViewport(const IntRect& rect)
{
    HwRenderer::Get()->SetViewport(rect);
}

void RenderPass::SetViewportBounds(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    HwRenderer::Get()->SetViewportBounds(x0, y0, x1, y1);
}

const IntRect& RenderPass::GetViewport()
{
    return HwRenderer::Get()->GetViewport();
}

void RenderPass::SetCamera(int32_t mode)
{
    HwRenderer::Get()->SetCamera(mode);
}

void RenderPass::SetProjectionMatrix(const Matrix4x4& matrix)
{
    HwRenderer::Get()->SetProjectionMatrix(matrix);
}

void RenderPass::SetViewMatrix(const Matrix4x4& matrix)
{
    HwRenderer::Get()->SetViewMatrix(matrix);
}

int32_t RenderPass::GetCamera()
{
    return HwRenderer::Get()->GetCameraMode();
}

// Passes on the renderer's reference and makes no copy. A caller that wants to put the matrix back
// later takes its own copy before it calls SetProjectionMatrix.
const Matrix4x4& RenderPass::GetProjectionMatrix()
{
    return HwRenderer::Get()->GetProjection();
}

// As with the projection, copy the matrix before SetViewMatrix if it is to be restored.
const Matrix4x4& RenderPass::GetViewMatrix()
{
    return HwRenderer::Get()->GetView();
}

float RenderPass::GetDistanceScale()
{
    return HwRenderer::Get()->GetDistanceScale();
}

void RenderPass::SetDistanceScale(float scale)
{
    HwRenderer::Get()->SetDistanceScale(scale);
}

void RenderPass::SetFog(int32_t mode, uint32_t colour, float start, float end)
{
    HwRenderer::Get()->SetFog(mode, colour, start, end);
}
