/*
 * Takes the renderer through one display frame in four static steps that keep no state of their
 * own. Each step asks the renderer whether it is running, and Clear and End also whether a frame
 * is open. A false return means that the step left the renderer as it was.
 */
#include "game/system/GameFrame.h"

#include "render/core/HwRenderer.h"

namespace
{
constexpr float kFarDepth = 1.0f;
} // namespace

bool GameFrame::Begin()
{
    HwRenderer* renderer = HwRenderer::Get();
    if (!renderer->IsInitialised())
    {
        return false;
    }
    if (!renderer->IsInFrame())
    {
        (void)renderer->BeginFrame();
    }
    renderer->SetViewport(renderer->GetRenderTargetRect());
    return true;
}

bool GameFrame::Clear(uint32_t colour)
{
    HwRenderer* renderer = HwRenderer::Get();
    if (!renderer->IsInitialised() || !renderer->IsInFrame())
    {
        return false;
    }
    renderer->Clear(1, colour, 1, kFarDepth);
    return true;
}

bool GameFrame::End()
{
    HwRenderer* renderer = HwRenderer::Get();
    if (!renderer->IsInitialised() || !renderer->IsInFrame())
    {
        return false;
    }
    renderer->EndFrame();
    return true;
}

bool GameFrame::Present()
{
    HwRenderer* renderer = HwRenderer::Get();
    if (!renderer->IsInitialised())
    {
        return false;
    }
    renderer->StampFrameTime();
    return true;
}
