#pragma once

#include <cstdint>

// The off-screen targets and camera modes a pass is drawn with: plain records shared by the renderer context and the
// passes above it (render/RenderPass.h).

// A region of GS memory drawn into or read as a texture: the frame buffers, the depth buffer, off-screen targets.
// The texture description around it comes with texture residency; the frame cycle reads the block, buffer width and
// storage format.
struct RenderTarget
{
    // GS block address (256-byte blocks; a page is 32 blocks), buffer width in 64-pixel units, GS storage format.
    uint32_t mGsBlock;
    uint32_t mBufferWidth;
    uint32_t mPixelFormat;
    // log2 of the texture size (the next power of two of the width and height).
    uint32_t mLog2Width;
    uint32_t mLog2Height;
    // Pages of GS memory the target owns (0: none of its own).
    uint32_t mOwnedPages;
    int32_t mWidth;
    int32_t mHeight;

    uint32_t GetPage() const { return mGsBlock / 32; }
};

// What a new off-screen target is made of.
struct RenderTargetDescription
{
    int32_t mWidth;
    int32_t mHeight;
    // Surface format (Surface.h): 5 or 6 32-bit, 13 or 14 24-bit, 7 or 17 16-bit.
    int32_t mSurfaceFormat;
    uint8_t mTexture[16];
};

// Camera modes: screen space (pixels of the target, no clipping), 3D (the projection, view and world matrices).
constexpr int32_t kCameraScreen = 0;
constexpr int32_t kCamera3D = 1;
// Never a mode a caller sets: stored to make the next SetCamera apply its mode afresh.
constexpr int32_t kCameraRefresh = 255;
