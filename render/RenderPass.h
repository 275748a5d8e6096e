#pragma once

#include "base/math/IntRect.h"
#include "base/math/Matrix.h"
#include "render/core/RenderTarget.h"

#include <cstdint>

// What a pass drawn by a service above the renderer calls: an off-screen target made, drawn into as a pass nested in
// the open frame and freed; the pass's viewport, camera mode, projection and view; clearing it and resetting its
// render state. The frame cycle itself (start-up, the frame loop, the frame buffers, shutdown) belongs to the program
// that runs the renderer (render/core/HwRenderer.h); the draws inside a pass go through DrawList.h. Main thread only.

class RenderPass
{
public:
    RenderPass() = delete;

    // A frame is open: passes nest only inside one.
    static bool IsInFrame();
    // Called while a frame is open, the pair opens and closes a pass nested in it: the list goes on, nothing is
    // shown. A pass past the nesting limit is refused: 0, reported, nothing opened, so its caller must not end it.
    static int BeginFrame();
    static void EndFrame();
    // Null when it cannot be made.
    static RenderTarget* CreateRenderTarget(const RenderTargetDescription& description);
    // Frees its GS memory; flag bit 0 also frees the record.
    static void DestroyRenderTarget(RenderTarget* target, int flags);
    // Null draws into the frame buffer again. Any other target is drawn without depth.
    static int SetRenderTarget(RenderTarget* target);
    // writeDepth counts only when 1; colour is 0xAARRGGBB; depth in [0, 1], 1 the far plane.
    static void Clear(int writeColour, uint32_t colour, int writeDepth, float depth);
    static void ResetRenderState();

    // In target pixels.
    static void SetViewport(const IntRect& rect);
    static void SetViewportBounds(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    static const IntRect& GetViewport();
    // The view and projection change nothing in screen space, so callers set the camera mode first.
    static void SetCamera(int32_t mode);
    static void SetProjectionMatrix(const Matrix4x4& matrix);
    static void SetViewMatrix(const Matrix4x4& matrix);
    // What a pass that draws in screen space saves first and puts back after: the camera mode, the projection and view
    // matrices and the distance scale that goes with them.
    static int32_t GetCamera();
    static const Matrix4x4& GetProjectionMatrix();
    static const Matrix4x4& GetViewMatrix();
    static float GetDistanceScale();
    static void SetDistanceScale(float scale);
    // Mode 0 is off, 0x101 linear fog from start to end; colour 0xAARRGGBB.
    static void SetFog(int32_t mode, uint32_t colour, float start, float end);
};
