#pragma once

#include "base/containers/Array.h"
#include "base/containers/String.h"
#include "base/math/Box.h"
#include "base/math/IntRect.h"
#include "base/math/Matrix.h"
#include "base/math/Vector.h"
#include "base/system/Timer.h"
#include "render/core/HwLayer.h"
#include "render/core/LightingRecord.h"
#include "render/core/RenderTarget.h"

#include <cstdint>

class IndexArray;
struct CompositionInputs;
struct PrimitiveTypeRow;
class VertexArray;
struct BatchDestinations;
struct ComposedProgram;
struct DisplayListBuilder;
struct DrawPair;
struct ModuleRef;

// The renderer's inside, for render's own folders, the programs that run the frame cycle (start-up, the frame loop,
// shutdown) and tests that check the internals. Everything above render/ (drawables, lights, menus, effects) draws
// through the narrow service headers instead: render/DrawList.h (a drawable's transform, bounds, lights and draw),
// render/RenderPass.h (off-screen targets, nested passes, camera and viewport) and render/ScreenPass.h (frame blend,
// overlays, glow, the screen effect); textures, text and 2D drawing through render/texture/Texture.h, render/text/
// and render/screen/Draw2D.h. Nothing here is for them: the frame state, the GS memory bookkeeping, module
// composition and the render-state block change without notice.
//
// The one renderer context of the program. It programs the graphics path at start-up, lays the frame buffers and the
// depth buffer out in GS memory and runs the frame cycle: every frame's drawing is appended to one of two display
// lists, sent to VIF1 by DMA while the next frame is built. The vertical-blank handler shows the newest finished frame
// and starts a queued list; the DMA-completion handler frees a list. Both handlers run on the main thread at the
// host's delivery points (the interrupt model of the host), so the frame state they share needs no lock; every wait
// polls.
//
// The renderer object, the VU1 constant block, the render-state block and the frame's display-list builder live in
// the scratchpad after its packet area, in that order (RendererScratchpad); their sizes follow the host's pointer
// size, and nothing depends on them beyond fitting.
//
// The drawing state of the current pass lives here too: the current layer and the render-state block it becomes
// (ApplyBlendMode, RenderState.cpp); the matrices, camera mode, viewport, scissor, box test and depth bias behind the
// VU1 constant block (HwRendererTransforms.cpp); fog and the object lights (HwRendererLights.cpp). Setters compare
// first and skip all work when nothing changes. Main thread only.

// Filled by the game's start-up; the renderer copies it.
struct DisplaySettings
{
    int32_t mReserved0 = -1;
    int32_t mReserved1 = -1;
    int32_t mWidth = 640;
    int32_t mHeight = 480;
    int32_t mColourBits = 16;
    int32_t mDepthBits = 16;
    int32_t mReserved2 = 0;
    // 0 PAL, anything else NTSC.
    int32_t mVideoMode = 2;
    // 50 selects the PAL field period.
    int32_t mRefreshRate = 0;
    uint8_t mFlags[3] = {1, 1, 1};
    String mName;
    int32_t mReserved3[3] = {0, 1, 0};
    // FinishInit shows three cleared frames.
    uint8_t mClearAtStart = 1;
    uint32_t mDisplayListSize = 1048576;
    uint32_t mMicroprogramBudget = 786432;
};

struct FrameGeometry
{
    // 0 32-bit, 1 24-bit, 2 16-bit.
    uint32_t mColourFormat;
    // 0 32-bit, 1 24-bit, 10 16-bit ("S"): the low nibble of the GS depth storage mode.
    uint32_t mDepthFormat;
    uint32_t mVideoMode;
    int32_t mTargetWidth;
    int32_t mTargetHeight;
    int32_t mDisplayWidth;
    int32_t mDisplayHeight;
    uint32_t mDisplayFormat;
};

enum class ListState : uint8_t
{
    Free = 0,
    Sending = 1,
    Queued = 2,
};

// Shared by the main thread and the two handlers. The DMA-done flag is the base library's Vif1TransferDone and the
// frame counter core's gRendererFrameCounter.
struct FrameState
{
    uint32_t mDrawIndex;
    uint32_t mDmaIndex;
    uint32_t mShownIndex;
    volatile ListState mListState[2];
    volatile uint8_t mVblankPending;
    volatile uint32_t mFieldCounter;
    float mFieldPeriod;
    uint32_t mVblankLength;
    uint32_t mMaxDepth;
    uint8_t* mClearPacket;
    uint32_t mClearPacketSize;
    uint32_t mClearStrips;
    // The depth whose words the clear packet holds; negative before the first clear.
    float mClearedDepth;
};

// Which of the renderer's colour-write masks (the FRAME register's FBMSK half).
enum class ColourWrite : uint8_t
{
    All = 0,
    ColourOnly = 1,
    AlphaOnly = 2,
};

// Services that can hand the renderer a shutdown hook.
constexpr uint32_t kMaxShutdownHooks = 8;

// Passes one frame can nest: the counter is a byte.
constexpr uint32_t kMaxNestedPasses = UINT8_MAX;

class alignas(16) HwRenderer
{
public:
    // Constructs the singleton in place in the scratchpad (again on every call) and returns it.
    static HwRenderer* Create();
    // The singleton, constructed at static initialisation.
    static HwRenderer* Get();
    static DisplayListBuilder& GetFrameBuilder();
    // The renderer's fogged-pass mask, read by the microprogram builder.
    static uint32_t GetFoggedPassMask();

    HwRenderer();
    ~HwRenderer();
    HwRenderer(const HwRenderer&) = delete;
    HwRenderer& operator=(const HwRenderer&) = delete;

    // Starts everything: display lists, resident VU1 code, display, the first frames. 1 when the renderer runs;
    // anything else leaves it unusable, so every caller looks.
    [[nodiscard]] int Init(const DisplaySettings& settings);
    void StartDisplay(const DisplaySettings& settings);
    void FinishInit();
    // Called while a frame is open, the pair opens and closes a pass nested in it (an off-screen target drawn and
    // then sampled in the same list): the list goes on, the draw index and the frame counter stay, nothing is shown.
    // A pass past kMaxNestedPasses is refused: 0, reported, nothing opened, so its caller must not end it.
    int BeginFrame();
    void EndFrame();
    bool IsInNestedPass() const { return mNestedPasses != 0; }
    void StampFrameTime();
    // writeDepth counts only when 1; colour is 0xAARRGGBB; depth in [0, 1], 1 the far plane.
    void Clear(int writeColour, uint32_t colour, int writeDepth, float depth);
    void ResetRenderState();
    // Lets four vertical blanks pass: for loading screens, menus and movies, to let the display settle.
    void WaitForVSyncs();
    // Paces a frame loop at one frame per vertical blank: returns once the list of the frame ended last has completed
    // and the blank after it has shown it. Called between frames.
    void WaitForFrameShown();
    // 0 the frame being drawn, 1 the other one, 2 the depth buffer; null otherwise.
    RenderTarget* GetFrameBuffer(int which);
    RenderTarget* CreateRenderTarget(const RenderTargetDescription& description);
    // Frees its GS memory; flag bit 0 also frees the record.
    static void DestroyRenderTarget(RenderTarget* target, int flags);
    // Any target but a frame buffer is drawn without depth: no test, no write (the depth buffer belongs to the
    // frame).
    int SetRenderTarget(RenderTarget* target);
    bool IsDepthMasked() const { return mDepthMasked != 0; }
    // {0, 0, width, height} of the current target (the display's size when none is set).
    IntRect GetRenderTargetRect() const;
    // The services above the renderer that keep arrays or memory of their own while it runs (the 2D helpers) hand it
    // the function that frees them when they first start; Shutdown calls each once, before it stops the frame cycle,
    // and forgets them. A hook handed twice is kept once; more than kMaxShutdownHooks is a fault.
    static void AddShutdownHook(void (*hook)());
    void Shutdown();

    // The handlers (run at delivery points) and the transfer start they share.
    void OnVerticalBlank();
    void OnDmaComplete();
    void ShowFrame();
    // Starts the next queued list; false, reported and left queued, when the channel is still busy.
    bool StartDmaTransfer();

    // Render state (RenderState.cpp). ApplyBlendMode copies the layer into the current layer and recomputes the
    // render-state block and the six flags from it.
    void ApplyBlendMode(const HwLayer& layer);
    // TEX1's low word to its reset value; of ZBUF's high word only ZMSK stays.
    static void ResetRenderStateBlock();
    // The module selection changes the current layer's lighting mode and vertex alpha source in place.
    HwLayer& GetCurrentLayer() { return mLayer; }
    bool IsFogActive() const { return mFogActive != 0; }
    bool IsFogByColour() const { return mFogByColour != 0; }
    bool IsDoubleColour() const { return mDoubleColour != 0; }
    bool IsColourOnly() const { return mColourOnly != 0; }
    // Line passes draw the vertex colour alone.
    void SetColourOnly(bool colourOnly) { mColourOnly = colourOnly ? 1 : 0; }
    bool IsHighlight() const { return mHighlight != 0; }
    bool IsDestinationAlpha() const { return mDestinationAlpha != 0; }
    void SetFoggedPassMask(uint32_t mask) { mFoggedPassMask = mask; }

    // Transforms, viewport, scissor and clipping (HwRendererTransforms.cpp). The view and world setters change
    // nothing in screen space, so callers set the camera mode first.
    void SetCamera(int32_t mode);
    void SetProjectionMatrix(const Matrix4x4& matrix);
    void SetViewMatrix(const Matrix4x4& matrix);
    // The world matrix and its inverse.
    void SetWorldMatrixScaled(const Matrix4x4& matrix);
    // The world matrix alone, unconditionally; its inverse stays as it was.
    void LoadWorldMatrix(const Matrix4x4& matrix);
    void ResetWorldMatrix();
    // World-view, the camera in object space, the row lengths and the object-to-clip matrix, from W, V and P.
    void UpdateTransforms();
    // In target pixels; the VU1 viewport mapping follows.
    void SetViewport(const IntRect& rect);
    void SetViewportBounds(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    // In target pixels, the right and bottom edges excluded; sent to the GS in the open frame's list.
    void SetScissor(const IntRect& rect);
    void SetScissorBounds(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    // A world-space box against the view: kVuClipWordCulled when wholly outside one plane, else the clip word.
    static int32_t ClassifyBox(const Vector3& minimum, const Vector3& maximum);
    // The same test of a box in any space, given the matrix that takes it to clip space (rows in VU order).
    static int32_t ClassifyBoxThrough(const Vector3& minimum, const Vector3& maximum, const Matrix4x4& toClip);
    // Keeps the box and sets the clip word from it (3D) or to 0 (screen space). 1.
    int SetObjectBounds(const Box& box);
    // The clip word flags | 0x40, or 0 for no flags; returned as stored.
    int32_t SetClipFlags(int32_t flags);
    // 1 pulls the depth range slightly toward the viewer (decals over their surface), 0 puts it back. 3D only.
    void SetDepthBias(int32_t mode);
    float ProjectZ(float value) const;
    const Matrix4x4& GetProjection() const { return mProjection; }
    const Matrix4x4& GetView() const { return mView; }
    const Matrix4x4& GetWorld() const { return mWorld; }
    const Matrix4x4& GetWorldInverse() const { return mWorldInverse; }
    const Matrix4x4& GetWorldView() const { return mWorldView; }
    // V x P, its rows in VU order.
    const Matrix4x4& GetViewProjection() const { return mViewProjection; }
    const IntRect& GetViewport() const { return mViewport; }
    const IntRect& GetGsViewport() const { return mGsViewport; }
    const IntRect& GetScissor() const { return mScissor; }
    const Box& GetObjectBounds() const { return mObjectBounds; }
    int32_t GetDepthBiasMode() const { return mDepthBiasMode; }

    // Fog and object lights (HwRendererLights.cpp). Only the low byte of the fog mode counts (callers pass 257 for
    // on); the colour is 0xAARRGGBB.
    void SetFog(int32_t mode, uint32_t colour, float start, float end);
    void ComputeFogConstants();
    int32_t GetFogMode() const { return mFogMode; }
    bool IsFogChanged() const { return mFogChanged != 0; }
    bool IsFogSuppressed() const { return mFogSuppressed != 0; }
    void SetFogSuppressed(bool suppressed) { mFogSuppressed = suppressed ? 1 : 0; }
    // Red and blue exchanged.
    uint32_t GetFogColour() const { return mFogColour; }
    float GetFogStart() const { return mFogStart; }
    float GetFogEnd() const { return mFogEnd; }
    // The ambient cube (six 0xAARRGGBB colours, -x, +x, -y, +y, -z, +z), the object's world box and up to four
    // indices of the light table, read until the byte 255. On the renderer singleton.
    static void SetObjectLights(const uint32_t ambient[6], const Box& box, const uint8_t* lights, bool useLights,
                                bool writeAmbient);
    // The ambient cube as colour x scale + offset (0xAARRGGBB colours, bytes as 0..1).
    static void SetObjectLightColors(const uint32_t ambient[6], uint32_t scale, uint32_t offset);
    void ResetLights();
    void SetLight(int index, const HwLightRecord& record);
    int32_t GetLightCount() const { return mLightCount; }
    const Array<HwLightRecord>& GetLights() const { return mLights; }

    // Drawing vertex arrays (render/vertex/PrimitiveBatch.cpp). Types are PrimitiveType values; a range with first
    // below 0 or count 0 or less draws the whole array. The array form composes a one-pass program for the current
    // layer; material drawing calls PreparePrimitive with its own program, layers and textures and then
    // EmitPrimitiveBatches.
    void DrawArray(int32_t type, VertexArray* array, int32_t first, int32_t count);
    void DrawIndexedArray(int32_t type, VertexArray* array, IndexArray* indices, int32_t first, int32_t count);
    void DrawPrimitive(int32_t type, VertexArray* array, IndexArray* indices, int32_t first, int32_t count);
    // False, with nothing to draw, when the list is nearly full or no program can be had.
    bool PreparePrimitive(int32_t type, uint32_t vertexFormat, const HwLayer* layerBase, uint32_t layerStride,
                          ComposedProgram* program, const DrawPair* textureList, uint32_t textureCount,
                          float fadeFactor);
    void EmitPrimitiveBatches(int32_t type, VertexArray* array, IndexArray* indices, int32_t first, int32_t count);
    // Starts a batch of n vertices in the frame's list; the destinations of its component data (all null when it
    // cannot be started).
    BatchDestinations BeginPrimitiveBatch(uint32_t n);
    // A batch that holds fewer vertices than it was started with.
    void SetBatchVertexCount(uint32_t n);

    // Module selection (render/vertex/ModuleSelection.cpp): append the modules of one pass to the list, reusing what
    // the output buffers hold from the passes composed before (VuBufferState). Calls for one program come in order:
    // layer passes 0, 1, ..., then projector passes, then the fog pass.
    void ComposeLayerPass(Array<ModuleRef>& list, bool lightsPresent, bool vertexColour, uint8_t animatedTransform,
                          int selector, bool cullingLayers, bool needsClipping, bool multiPass, uint8_t layerIndex,
                          int pass);
    void ComposeProjectorPass(Array<ModuleRef>& list, bool needsClipping, int projector, uint8_t argument);
    void ComposeFogPass(Array<ModuleRef>& list, bool needsClipping, bool uniformCulling, int selector,
                        uint8_t argument);

    uint64_t GetColourWriteMask(ColourWrite which) const { return mColourWriteMasks[uint32_t(which)]; }
    const DisplaySettings& GetSettings() const { return mSettings; }
    int32_t GetCameraMode() const { return mCameraMode; }
    bool IsInitialised() const { return mInitialised != 0; }
    bool IsInFrame() const { return mInFrame != 0; }
    uint64_t GetFrameTime() const { return mFrameTime; }
    uint64_t GetPreviousFrameTime() const { return mPreviousFrameTime; }
    float GetDistanceScale() const { return mDistanceScale; }
    void SetDistanceScale(float scale) { mDistanceScale = scale; }

    // The frame-cycle globals, for render's own folders and tests.
    static FrameState& GetFrameState();
    static FrameGeometry& GetFrameGeometry();
    // The GS packet of the next frame's FRAME, ZBUF, XYOFFSET and SCISSOR (and the registers every frame resets).
    static const uint64_t* GetGsSetupPacket();

private:
    void DrawCallRange(int32_t type, VertexArray* array, IndexArray* indices, int32_t first, int32_t count,
                       int32_t whole);
    // The program of an array draw (render/vertex/PrimitiveBatch.cpp).
    ComposedProgram* ComposeArrayProgram(const PrimitiveTypeRow& row, bool lights, bool vertexColour,
                                         bool needsClipping);
    void GatherCompositionInputs(CompositionInputs& inputs, const PrimitiveTypeRow& row, bool lights, bool vertexColour,
                                 bool needsClipping) const;
    // View, world and its inverse to the identity, and what follows from them.
    void ResetViewAndWorld();
    void SetupFrameRecords();
    void BuildClearPacket();
    void WriteGsSetup(const RenderTarget& target, uint64_t frameMask);
    void SendGsSetup();
    void MeasureVblankLength();
    void WaitForVblank();
    // Polls until the list is free; a channel that never finishes it is a hang.
    static void WaitForListFree(uint32_t index);
    static void RunShutdownHooks();

    uint8_t mFlag;
    IntRect mViewport;
    Timer mFrameTimer;
    uint8_t mInitialised;
    uint8_t mInFrame;
    uint64_t mFrameTime;
    uint64_t mPreviousFrameTime;
    DisplaySettings mSettings;
    // 0 screen space, anything else 3D.
    int32_t mCameraMode;
    Matrix4x4 mProjection;
    Matrix4x4 mView;
    Matrix4x4 mWorld;
    Matrix4x4 mWorldInverse;
    Matrix4x4 mWorldView;
    Matrix4x4 mViewProjection;
    Box mObjectBounds;
    RenderTarget* mRenderTarget;
    float mDistanceScale;
    Array<HwLightRecord> mLights;
    uint8_t mReserved[24];
    String mNames[2];
    uint64_t mColourWriteMasks[3];
    HwLayer mLayer;
    int32_t mFogMode;
    uint8_t mFogChanged;
    uint8_t mFogSuppressed;
    uint32_t mFogColour;
    float mFogStart;
    float mFogEnd;
    uint32_t mFoggedPassMask;
    int32_t mLightCount;
    IntRect mGsViewport;
    IntRect mScissor;
    int32_t mDisplayOffset[2];
    uint8_t mFogActive;
    uint8_t mFogByColour;
    uint8_t mDoubleColour;
    uint8_t mColourOnly;
    uint8_t mHighlight;
    uint8_t mDestinationAlpha;
    // The depth-bias mode, and the projection's depth-scale element before and after the bias.
    int32_t mDepthBiasMode;
    float mDepthBiasSaved;
    float mDepthBiasApplied;
    // Passes opened by BeginFrame inside the open frame and not yet closed.
    uint8_t mNestedPasses;
    // Set while the current target is not a frame buffer.
    uint8_t mDepthMasked;
};
