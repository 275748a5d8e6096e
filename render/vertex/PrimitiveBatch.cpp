/*
 * Turns a range of a vertex array, indexed or not, into VU1 batches in the frame's display list. A
 * draw call resolves its range, then PreparePrimitive picks the program and textures and fills the
 * shared PrimitiveBatchState, which must happen before EmitPrimitiveBatches can cut the range into
 * batches. For each batch BeginPrimitiveBatch appends the UNPACK codes and reserves room for their
 * data, and the converters then write the vertices straight into that room. The program, batch
 * limit, header pointer and batch counter all live in the renderer context, so one draw must
 * finish before the next is prepared. Failures clear the program or return null destinations,
 * which ends the draw early.
 */
#include "render/vertex/PrimitiveBatch.h"

#include "base/system/Report.h"
#include "base/system/ScratchpadStack.h"
#include "core/world/RendererFrameCounter.h"
#include "host/system/GuestMemory.h"
#include "render/core/DisplayListBuilder.h"
#include "render/core/HwRenderer.h"
#include "render/core/MicroprogramCache.h"
#include "render/core/RendererContext.h"
#include "render/core/RendererScratchpad.h"
#include "render/core/VertexComponent.h"
#include "render/core/Vu1Memory.h"
#include "render/core/Vu1ModuleMath.h"
#include "render/vertex/IndexArray.h"
#include "render/vertex/VertexArray.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr uint32_t kQwordBytes = 16;
constexpr uint32_t kMaxBatchVertices = kVu1MaxBatchVertices;
constexpr uint32_t kComponentQwords = kVu1ComponentQwords;
// Lines are always clipped against the frustum and the four sides and near plane of the guard band.
constexpr int32_t kLineClipWord = 0x6F;
constexpr uint32_t kClipPlaneBits = 0x3F;
constexpr uint32_t kClipWordQword = kVuQClipWord;
// The program's draw mode when the primitive type draws nothing.
constexpr uint32_t kInitKindDefault = 4;
// Lighting modes 2 to 5, both ends included, take a larger constant upload; see
// ComposeArrayProgram.
constexpr uint32_t kLightingModeFirstLarger = 2;
constexpr uint32_t kLightingModeLastLarger = 5;
// In these two blend modes the texture pair may have to be prepared inverted; PreparePrimitive
// decides.
constexpr int32_t kBlendAlphaMulMode = 6;
constexpr int32_t kBlendLightMapIntensityMode = 17;
// Twelve fraction bits: 1.0 becomes 4096. With 16 bits kept per coordinate, values that differ by
// 16.0 pack to the same bits.
constexpr float kTexCoordScale = 4096.0f;

// UNPACK with NUM at bits 16-23 and the immediate (address and flags) in the
// low half.
constexpr uint32_t UnpackCode(uint32_t code, uint32_t num, uint32_t immediate)
{
    // NUM holds eight bits, and the VIF reads a NUM of 0 as 256, so a count of 256 survives the
    // mask while a count of 0 must never be sent.
    return code << 24 | (num & 0xFF) << 16 | (immediate & 0xFFFF);
}
// Adding TOPS makes the address relative to the half of the double buffer being filled, so the
// same codes serve both halves.
constexpr uint32_t kV4_32Immediate = kVifUnpackUnsigned | kVifUnpackAddTops;

// u and v times 4096, truncated to 16 bits each: u in the low half.
uint32_t PackTexCoord(const float* uv, uint32_t floats)
{
    // Worked example: u = 0.5 and v = 1.0 give 2048 and 4096, packed as 0x10000800. The mask on u
    // matters for negative values: -0.25 is 0xFFFFFC00 as an integer, and without the mask its
    // sign bits would overwrite v.
    int32_t u = VuFtoi0(uv[0] * kTexCoordScale);
    int32_t v = floats > 1 ? VuFtoi0(uv[1] * kTexCoordScale) : 0;
    return (uint32_t(u) & 0xFFFF) | uint32_t(v) << 16;
}

// Where a batch's vertices come from: the indices from first on, or the elements from first on.
struct VertexSource
{
    // Null for a draw without indices; ForEachVertex picks its loop by this.
    const uint16_t* mIndices;
    int32_t mFirst;
};

// Calls step(i, element) for the n vertices of the batch; the loop is made once for each form of the source.
template <typename Step>
void ForEachVertex(const VertexSource& source, uint32_t n, Step step)
{
    // Tested once outside the loops, so the step runs without a branch per vertex. The i passed on
    // counts from 0 within the batch, while element counts within the whole vertex array.
    if (source.mIndices)
    {
        const uint16_t* indices = source.mIndices + source.mFirst;
        for (uint32_t i = 0; i < n; ++i)
        {
            step(i, uint32_t(indices[i]));
        }
    }
    else
    {
        uint32_t first = uint32_t(source.mFirst);
        for (uint32_t i = 0; i < n; ++i)
        {
            step(i, first + i);
        }
    }
}

// Writes 12 bytes per vertex with no gaps, whatever the stream's element size; bytes of an element
// past the third float are dropped.
void ConvertFloats3(uint8_t* out, const VertexArray& array, int stream, const VertexSource& source, uint32_t n)
{
    constexpr uint32_t kBytes = 12;
    const uint8_t* data = array.GetStream(stream);
    uint32_t size = array.GetElementSize(stream);
    // A single copy works only if the elements are consecutive and exactly as wide as the output.
    // The loop below gives the same bytes for this case, so mBulkCopy changes the route and not
    // the result.
    if (GetRendererContext().mBulkCopy && !source.mIndices && size == kBytes)
    {
        std::memcpy(out, data + size_t(source.mFirst) * kBytes, size_t(n) * kBytes);
        return;
    }
    ForEachVertex(source, n,
                  [&](uint32_t i, uint32_t element)
                  { std::memcpy(out + kBytes * i, data + size_t(element) * size, kBytes); });
}

// B, G, R, A bytes to R, G, B, A on the GS scale: alpha halved always, the colour halved for a textured pass (the
// texture function doubles it back).
void ConvertDiffuse(uint8_t* out, const VertexArray& array, const VertexSource& source, uint32_t n, bool textured)
{
    // Elements are read at a fixed stride of 4 bytes. Worked example: B, G, R, A of 10, 20, 40, FF
    // (hex) load as 0xFF402010; swapping red and blue gives 0x102040, halving for a textured pass
    // 0x081020, and with alpha the result is 0x7F081020.
    const uint8_t* data = array.GetStream(kVertexStreamDiffuse);
    ForEachVertex(source, n,
                  [&](uint32_t i, uint32_t element)
                  {
                      uint32_t bgra;
                      std::memcpy(&bgra, data + size_t(element) * 4, 4);
                      uint32_t rgb = (bgra >> 16 & 0xFF) | (bgra & 0xFF00) | (bgra & 0xFF) << 16;
                      if (textured)
                      {
                          // One shift halves all three channels; the mask clears the bit that each
                          // channel's lowest bit would carry into the top of the channel below.
                          rgb = rgb >> 1 & 0x7F7F7F;
                      }
                      // Shifting by 25 drops the lowest alpha bit along with the colour, so 255
                      // becomes 127 and 128 becomes 64.
                      uint32_t rgba = rgb | (bgra >> 25) << 24;
                      std::memcpy(out + 4 * i, &rgba, 4);
                  });
}

// One texture-coordinate set (or a pair of sets) as packed 16-bit u, v per set.
void ConvertTexCoords(uint8_t* out, const VertexArray& array, int firstSet, uint32_t sets, const VertexSource& source,
                      uint32_t n)
{
    // Sets are converted one after another but stored interleaved by vertex: set s of vertex i
    // lands at byte (sets * i + s) * 4. With two sets, the second set of vertex 3 is at byte 28.
    for (uint32_t s = 0; s < sets; ++s)
    {
        int stream = kVertexStreamTexCoord0 + firstSet + int(s);
        const uint8_t* data = array.GetStream(stream);
        uint32_t size = array.GetElementSize(stream);
        uint32_t floats = size / sizeof(float);
        // At most two floats are taken from an element. A third is ignored, and with one float v
        // keeps the zero it is initialised to.
        uint32_t copied = std::min<uint32_t>(size, sizeof(float[2]));
        ForEachVertex(source, n,
                      [&](uint32_t i, uint32_t element)
                      {
                          float uv[2] = {};
                          std::memcpy(uv, data + size_t(element) * size, copied);
                          uint32_t packed = PackTexCoord(uv, floats);
                          std::memcpy(out + (sets * i + s) * 4, &packed, 4);
                      });
    }
}

// The streams a component is read from: first stream and count; none for
// components not uploaded.
struct ComponentStreams
{
    int mFirst;
    int mCount;
};

// Both the check before a draw and the conversion during it use this mapping, so a new component
// has to be added here for its streams to be checked. The count of 0 in the default case makes the
// check pass over a component without looking at any stream.
ComponentStreams StreamsOf(uint8_t component)
{
    switch (VertexComponent(component))
    {
        case VertexComponent::XyzObj:
            return {kVertexStreamPosition, 1};
        case VertexComponent::Normal:
            return {kVertexStreamNormal, 1};
        case VertexComponent::Diffuse:
            return {kVertexStreamDiffuse, 1};
        case VertexComponent::Stq0:
            return {kVertexStreamTexCoord0, 1};
        case VertexComponent::Stq2:
            return {kVertexStreamTexCoord0 + 2, 1};
        case VertexComponent::Stq01:
            return {kVertexStreamTexCoord0, 2};
        case VertexComponent::Stq23:
            return {kVertexStreamTexCoord0 + 2, 2};
        default:
            return {0, 0};
    }
}

// Exchanges vertices i and i + 1 for i = 2, 6, 10, ...: a quad list drawn as
// strips.
void SwapQuadCorners(uint8_t* data, uint32_t bytesPerVertex, uint32_t n)
{
    // Holds one vertex of one component, so bytesPerVertex must not exceed 16.
    uint8_t scratch[kQwordBytes];
    // Corners 0, 1, 2, 3 become 0, 1, 3, 2, the zigzag order a strip needs. With n = 8 the pairs
    // 2/3 and 6/7 are exchanged. The data must start on a quad boundary, which the batch limit's
    // multiple of 4 ensures; the i + 1 < n test leaves a last quad without its fourth corner as it
    // is.
    for (uint32_t i = 2; i + 1 < n; i += 4)
    {
        uint8_t* a = data + i * bytesPerVertex;
        uint8_t* b = a + bytesPerVertex;
        std::memcpy(scratch, a, bytesPerVertex);
        std::memcpy(a, b, bytesPerVertex);
        std::memcpy(b, scratch, bytesPerVertex);
    }
}

// Everything a draw reads lies inside its arrays: the range, the indices, and a
// stream for every component the program uploads.
bool CheckDrawSources(const ComposedProgram& program, const VertexArray& array, const IndexArray* indices,
                      int32_t first, int32_t count)
{
    // For an indexed draw first and count are positions in the index array, not vertex numbers.
    int32_t limit = indices ? indices->GetIndexCount() : array.GetVertexCount();
    // Comparing count with limit - first avoids the overflow that first + count could cause. With
    // a limit of 12, first = 10 and count = 3, the test is 3 > 2 and the draw is refused.
    if (first < 0 || count < 0 || first > limit || count > limit - first)
    {
        ReportUnder("Renderer",
                    "A draw of %d vertices from %d reads past its %s of %d; it is "
                    "not drawn",
                    count, first, indices ? "index array" : "vertex array", limit);
        return false;
    }
    if (indices)
    {
        const uint16_t* values = indices->GetIndices();
        // Covers just the indices this draw uses. One bad index refuses the whole draw, before any
        // of its batches reaches the list.
        for (int32_t i = first; i < first + count; ++i)
        {
            if (values[i] >= array.GetVertexCount())
            {
                ReportUnder("Renderer",
                            "Index %d of a draw names vertex %u of a vertex array of "
                            "%d; it is not drawn",
                            i, values[i], array.GetVertexCount());
                return false;
            }
        }
    }
    // The converters use the stream pointers without a null test, so a stream the program needs
    // but the array's format lacks has to be caught here.
    for (uint32_t k = 0; k < program.mComponentCount; ++k)
    {
        ComponentStreams streams = StreamsOf(program.mComponents[k]);
        for (int s = 0; s < streams.mCount; ++s)
        {
            if (!array.GetStream(streams.mFirst + s))
            {
                ReportUnder("Renderer",
                            "A draw's program reads %s, but its vertex array (format "
                            "0x%08X) has no stream %d; it is "
                            "not drawn",
                            GetVertexComponentName(program.mComponents[k]).GetText(), array.GetFormat(),
                            streams.mFirst + s);
                return false;
            }
        }
    }
    return true;
}
} // namespace

PrimitiveBatchState& GetPrimitiveBatchState()
{
    return GetRendererContext().mBatch;
}

// Forgets the remembered composition whether reuse is turned on or off, so the next array draw
// composes afresh. The former setting is returned so that a caller can put it back.
bool SetPrimitiveBatchProgramReuse(bool enabled)
{
    bool previous = GetRendererContext().mProgramReuse;
    GetRendererContext().mProgramReuse = enabled;
    GetRendererContext().mReuse.mValid = false;
    return previous;
}

// The composer's inputs are the renderer's state: the current layer, the render-state block and the flags.
void HwRenderer::GatherCompositionInputs(CompositionInputs& inputs, const PrimitiveTypeRow& row, bool lights,
                                         bool vertexColour, bool needsClipping) const
{
    // Cleared byte by byte, the gaps between fields included: the records are compared so.
    std::memset(static_cast<void*>(&inputs), 0, sizeof(inputs));
    // The record stands for everything composition depends on. State that starts to influence the
    // program must be copied here as well, or ComposeArrayProgram will take two different states
    // for equal and reuse the wrong program.
    const HwLayer& layer = mLayer;
    inputs.mBlendMode = layer.mBlendMode;
    inputs.mCullMode = layer.mCullMode;
    inputs.mLightingMode = layer.mLightingMode;
    inputs.mVertexAlphaSource = layer.mVertexAlphaSource;
    inputs.mDistanceFade = layer.mDistanceFade;
    inputs.mTexCoordSource = layer.mTexCoordSource;
    std::memcpy(inputs.mCoordinateParameters, layer.mCoordinateParameters, sizeof(inputs.mCoordinateParameters));
    inputs.mTextured = layer.mTextured;
    inputs.mFixedAlpha = layer.mFixedAlpha;
    inputs.mAlphaValue = layer.mAlphaValue;
    inputs.mNoFog = layer.mNoFog;
    inputs.mDoubleSidedLighting = layer.mDoubleSidedLighting;
    // Without a matrix the flag and the matrix keep the zeros of the clearing, so two layers
    // without one compare equal. The coordinate transform below works the same way.
    if (const SharedTextureMatrix* matrix = layer.GetTextureMatrix())
    {
        inputs.mHasTextureMatrix = 1;
        inputs.mTextureMatrix = matrix->mMatrix;
    }
    if (const SharedCoordinateTransform* transform = layer.GetCoordinateTransform())
    {
        inputs.mHasCoordinateTransform = 1;
        std::memcpy(inputs.mCoordinateTransform, transform->mValues, sizeof(inputs.mCoordinateTransform));
    }
    inputs.mRenderState = GetRenderStateBlock();
    inputs.mAlphaOnlyMask = GetColourWriteMask(ColourWrite::AlphaOnly);
    inputs.mFogMode = mFogMode;
    // The camera counts only as screen or not screen, so a change between two other camera modes
    // does not prevent reuse.
    const uint8_t flags[] = {uint8_t(mCameraMode != kCameraScreen),
                             mFogActive,
                             mFogByColour,
                             mDoubleColour,
                             mColourOnly,
                             mHighlight,
                             mDestinationAlpha,
                             mFogChanged,
                             mFogSuppressed};
    static_assert(sizeof(flags) <= sizeof(inputs.mFlags), "the flags fit the record");
    std::memcpy(inputs.mFlags, flags, sizeof(flags));
    inputs.mSelector = row.mSelector;
    inputs.mInitKind = row.mInitKind;
    inputs.mLights = lights;
    inputs.mVertexColour = vertexColour;
    inputs.mNeedsClipping = needsClipping;
}

// The one-pass program of an array draw for the current layer. Composition changes the state it reads only so that
// composing again from the changed state gives the same program: the inputs gathered after it find its result.
ComposedProgram* HwRenderer::ComposeArrayProgram(const PrimitiveTypeRow& row, bool lights, bool vertexColour,
                                                 bool needsClipping)
{
    PrimitiveBatchState& batch = GetRendererContext().mBatch;
    CompositionInputs inputs;
    // The remembered result holds a bare program pointer. A changed removal count means that some
    // program has left the cache since, perhaps this one, so the result is then passed over.
    if (GetRendererContext().mProgramReuse && GetRendererContext().mReuse.mValid &&
        GetRendererContext().mReuse.mRemovals == MicroprogramCache::GetRemovalCount())
    {
        GatherCompositionInputs(inputs, row, lights, vertexColour, needsClipping);
        if (std::memcmp(&inputs, &GetRendererContext().mReuse.mInputs, sizeof(inputs)) == 0)
        {
            // Composition has side effects on the layer, the colour and fog state and the two VU
            // buffer states. A hit skips composition, so these are set from the record; otherwise
            // later draws would see different state after a hit than after a miss.
            const CompositionResult& result = GetRendererContext().mReuse.mResult;
            mLayer.mLightingMode = result.mLightingMode;
            mLayer.mVertexAlphaSource = result.mVertexAlphaSource;
            mColourOnly = result.mColourOnly;
            mFoggedPassMask = result.mFoggedPassMask;
            VuBufferState::Current() = result.mCurrent;
            VuBufferState::Previous() = result.mPrevious;
            batch.mLights = result.mLights;
            batch.mLargerConstants = result.mLargerConstants;
            return result.mProgram;
        }
    }
    ModuleList list;
    ComposeLayerPass(list, lights, vertexColour, 0, row.mSelector, false, needsClipping, false, 0, 0);
    ComposedProgram* program = MicroprogramCache::FindOrBuild(list, 0, row.mInitKind, 0);
    // Cleared before the test for failure, so that a failed build leaves no older record behind to
    // match against.
    GetRendererContext().mReuse.mValid = false;
    if (!program)
    {
        return nullptr;
    }
    // Read after composition, which may change the lighting mode. Modes 2 and 5 give 1 here, 1 and
    // 6 give 0, and a negative mode turns into a large unsigned number and gives 0 too.
    uint32_t mode = uint32_t(mLayer.mLightingMode);
    batch.mLights = lights ? 1 : 0;
    batch.mLargerConstants = mode >= kLightingModeFirstLarger && mode <= kLightingModeLastLarger ? 1 : 0;
    if (GetRendererContext().mProgramReuse)
    {
        GatherCompositionInputs(GetRendererContext().mReuse.mInputs, row, lights, vertexColour, needsClipping);
        GetRendererContext().mReuse.mResult = {
            program,     batch.mLights,   batch.mLargerConstants,   mLayer.mLightingMode,     mLayer.mVertexAlphaSource,
            mColourOnly, mFoggedPassMask, VuBufferState::Current(), VuBufferState::Previous()};
        // Taken after FindOrBuild, so programs removed during this very build do not make the new
        // record stale.
        GetRendererContext().mReuse.mRemovals = MicroprogramCache::GetRemovalCount();
        GetRendererContext().mReuse.mValid = true;
    }
    return program;
}

// Chooses between the single copy and the loop in ConvertFloats3. No remembered state depends on
// it, so unlike program reuse nothing has to be forgotten.
bool SetPrimitiveBatchBulkCopy(bool enabled)
{
    bool previous = GetRendererContext().mBulkCopy;
    GetRendererContext().mBulkCopy = enabled;
    return previous;
}

// Every component occupies one quadword per vertex, so the component area is shared out: four
// components leave a quarter of it for each. The inner max keeps a program with no components from
// dividing by zero.
uint32_t GetBatchMaximum(uint32_t components)
{
    return std::min(kComponentQwords / std::max(components, 1u), kMaxBatchVertices);
}

// The row gives the most vertices a batch may hold, how far the source advances after a full
// batch, and the program's init kind and selector. The limit is cut to whole primitives: from a
// maximum of 70, a triangle list gets 69 and a quad list 68.
PrimitiveTypeRow GetPrimitiveTypeRow(int32_t type, uint32_t maximum)
{
    switch (type)
    {
        case kPrimitiveLineList:
        {
            uint32_t limit = maximum & ~1u;
            return {limit, limit, 1, 4};
        }
        case kPrimitiveLineStrip:
            // The step is one less than the limit because the last vertex of a batch must be sent
            // again as the first of the next, or the line between them would be missing.
            return {maximum, maximum - 1, 2, 3};
        case kPrimitiveTriangleList:
        {
            uint32_t limit = maximum / 3 * 3;
            return {limit, limit, 3, 6};
        }
        case kPrimitiveTriangleStrip:
            // Two vertices are repeated, since the next triangle of the strip is built on the last
            // two of the batch before.
            return {maximum, maximum - 2, 4, 5};
        case kPrimitiveQuadList:
        case kPrimitiveQuadStrip:
        {
            uint32_t limit = maximum & ~3u;
            return {limit, limit, 4, 7};
        }
        default:
            // A limit of 0 makes EmitPrimitiveBatches return without drawing.
            return {0, 0, kInitKindDefault, 0};
    }
}

// A null array draws nothing. The vertex count is passed as the length to use when the call names
// no valid range.
void HwRenderer::DrawArray(int32_t type, VertexArray* array, int32_t first, int32_t count)
{
    if (array)
    {
        DrawCallRange(type, array, nullptr, first, count, array->GetVertexCount());
    }
}

void HwRenderer::DrawIndexedArray(int32_t type, VertexArray* array, IndexArray* indices, int32_t first, int32_t count)
{
    if (array && indices)
    {
        DrawCallRange(type, array, indices, first, count, indices->GetIndexCount());
    }
}

// The range a draw call names, or all of it (whole) when first is below 0 or count is 0 or less.
void HwRenderer::DrawCallRange(int32_t type, VertexArray* array, IndexArray* indices, int32_t first, int32_t count,
                               int32_t whole)
{
    // Both values must be valid for either to be used: first = 5 with count = 0 draws everything
    // from 0, not the rest from 5.
    bool ranged = first >= 0 && count > 0;
    DrawPrimitive(type, array, indices, ranged ? first : 0, ranged ? count : whole);
}

// Passing no program and no texture list makes PreparePrimitive compose for the current layer and
// bind that layer's own texture. The array must not be null; both public draw calls test it first.
void HwRenderer::DrawPrimitive(int32_t type, VertexArray* array, IndexArray* indices, int32_t first, int32_t count)
{
    if (PreparePrimitive(type, array->GetFormat(), &mLayer, 0, nullptr, nullptr, 0, 0.0f))
    {
        EmitPrimitiveBatches(type, array, indices, first, count);
    }
}

// Without a program one is composed from the current layer, and without a texture list the pair
// kept in the batch state is filled from layerBase. EmitPrimitiveBatches reads layerBase too, so
// it must point to a layer in either case. True means that batches may now be begun.
bool HwRenderer::PreparePrimitive(int32_t type, uint32_t vertexFormat, const HwLayer* layerBase, uint32_t layerStride,
                                  ComposedProgram* program, const DrawPair* textureList, uint32_t textureCount,
                                  float fadeFactor)
{
    PrimitiveBatchState& batch = GetRendererContext().mBatch;
    // Reset before the first early return, so that after a failure EmitPrimitiveBatches finds no
    // program and does not go on with the previous draw's.
    batch.mBatchLimit = 0;
    batch.mProgram = nullptr;
    if (GetFrameBuilder().GetBytesLeft() <= kDrawListReserve)
    {
        return false;
    }
    if (!program)
    {
        // The component count is not known until the program exists, so the row is asked for with
        // the general maximum; composition uses just its selector and init kind. The limit and
        // step come from a second lookup further down.
        PrimitiveTypeRow row = GetPrimitiveTypeRow(type, kMaxBatchVertices);
        // Points into the constant block itself, the memory the batches upload their constants
        // from, so the change reaches both the test below and the uploaded data.
        uint32_t* clipWord = &GetVuConstantBlock().mWords[kClipWordQword][0];
        if (type == kPrimitiveLineList)
        {
            *clipWord |= kLineClipWord;
        }
        else if (type == kPrimitiveLineStrip)
        {
            *clipWord = kLineClipWord;
        }
        // For a line strip the word is 0x6F, and 0x6F & 0x3F = 0x2F is not zero, so lines get a
        // clipping program unless the camera is the screen one.
        bool needsClipping = mCameraMode != kCameraScreen && (*clipWord & kClipPlaneBits) != 0;
        bool lights = mLightCount != 0;
        bool vertexColour = (vertexFormat & kVertexFormatDiffuse) != 0;
        program = ComposeArrayProgram(row, lights, vertexColour, needsClipping);
        if (!program)
        {
            return false;
        }
    }
    else
    {
        // A program composed elsewhere (a material's passes) may light from the ambient cube and the light slots: its
        // batches carry the whole lit constant set, never the size the last composed array program left behind.
        batch.mLights = mLightCount != 0 ? 1 : 0;
        batch.mLargerConstants = 1;
    }
    // A program too large for micro memory is never drawn (its building reported
    // it).
    if (program->mRefused)
    {
        return false;
    }
    program->mLastUseFrame = gRendererFrameCounter;
    if (!textureList)
    {
        const HwLayer& layer = *layerBase;
        bool fogged = mFogActive && !mFogSuppressed && !layer.mNoFog;
        // In the two blend modes, inversion is needed once something besides the texture weakens
        // the layer: fog, distance fade or an alpha other than 255. Mode 6 with alpha 255 and
        // neither fog nor fade stays uninverted; alpha 128 inverts it.
        bool inverted = (layer.mBlendMode == kBlendAlphaMulMode || layer.mBlendMode == kBlendLightMapIntensityMode) &&
                        (fogged || layer.mDistanceFade != 0 || layer.mAlphaValue != 255);
        const TextureBindingOperations& textures = GetTextureBindingOperations();
        textures.mPrepareDrawPair(batch.mOwnPair, layer.mTexture, inverted);
        textures.mMakeResident(&batch.mOwnPair, 1);
        // The pair belongs to the batch state and not to this call, because the parameter writers
        // read it later, when the first batch begins.
        textureList = &batch.mOwnPair;
        textureCount = 1;
    }
    // Now the program's component count is known, and the limit is what really fits: more
    // components mean smaller batches.
    PrimitiveTypeRow row = GetPrimitiveTypeRow(type, GetBatchMaximum(program->mComponentCount));
    batch.mBatchLimit = row.mBatchLimit;
    batch.mStep = row.mStep;
    batch.mProgram = program;
    batch.mFadeFactor = fadeFactor;
    batch.mLayerBase = layerBase;
    batch.mLayerStride = layerStride;
    batch.mTextureList = textureList;
    batch.mTextureCount = textureCount;
    // Zero makes the next batch upload the parameters and constants of this draw.
    batch.mBatchCounter = 0;
    // No batch is open yet, so SetBatchVertexCount does nothing until one begins.
    batch.mHeader = nullptr;
    return true;
}

void HwRenderer::EmitPrimitiveBatches(int32_t type, VertexArray* array, IndexArray* indices, int32_t first,
                                      int32_t count)
{
    PrimitiveBatchState& batch = GetRendererContext().mBatch;
    // The sources are checked once for the whole range, which is why the converters test nothing
    // per vertex.
    if (!batch.mProgram || batch.mBatchLimit == 0 || count <= 0 ||
        !CheckDrawSources(*batch.mProgram, *array, indices, first, count))
    {
        return;
    }
    const ComposedProgram& program = *batch.mProgram;
    bool textured = batch.mLayerBase->mTextured != 0;
    const uint16_t* indexValues = indices ? indices->GetIndices() : nullptr;
    uint32_t done = 0;
    while (done < uint32_t(count))
    {
        // Worked example for a triangle strip with limit 70, step 68 and count 100: the first
        // batch takes vertices 0 to 69 and done becomes 68; the second takes the remaining 32,
        // from 68 to 99, and done reaches 100.
        uint32_t n = std::min(batch.mBatchLimit, uint32_t(count) - done);
        BatchDestinations out = BeginPrimitiveBatch(n);
        // Without a place for positions the rest of the draw is given up; batches already in the
        // list stay there.
        if (!out.mPosition)
        {
            return;
        }
        VertexSource source = {indexValues, first + int32_t(done)};
        for (uint32_t k = 0; k < program.mComponentCount; ++k)
        {
            uint8_t component = program.mComponents[k];
            // Stays null for a component that is not converted here, which also keeps the corner
            // swap away from it.
            uint8_t* destination = nullptr;
            switch (VertexComponent(component))
            {
                case VertexComponent::XyzObj:
                    destination = out.mPosition;
                    ConvertFloats3(destination, *array, kVertexStreamPosition, source, n);
                    break;
                case VertexComponent::Normal:
                    destination = out.mNormal;
                    ConvertFloats3(destination, *array, kVertexStreamNormal, source, n);
                    break;
                case VertexComponent::Diffuse:
                    destination = out.mDiffuse;
                    ConvertDiffuse(destination, *array, source, n, textured);
                    break;
                case VertexComponent::Stq0:
                case VertexComponent::Stq01:
                case VertexComponent::Stq2:
                case VertexComponent::Stq23:
                {
                    ComponentStreams streams = StreamsOf(component);
                    // Sets 0 and 1 go to the first pair, sets 2 and 3 to the second. This has to
                    // agree with how BeginPrimitiveBatch hands out its destinations.
                    bool second = streams.mFirst != kVertexStreamTexCoord0;
                    destination = second ? out.mSecondPair : out.mFirstPair;
                    ConvertTexCoords(destination, *array, streams.mFirst - kVertexStreamTexCoord0,
                                     uint32_t(streams.mCount), source, n);
                    break;
                }
                default:
                    break;
            }
            // Done on the converted data, component by component, so the source arrays stay
            // untouched. Each component must be swapped the same way, or positions would be paired
            // with another corner's colour or texture coordinates.
            if (type == kPrimitiveQuadList && destination)
            {
                SwapQuadCorners(destination, GetVertexComponentUpload(component).mBytesPerVertex, n);
            }
        }
        // BeginPrimitiveBatch has already written n, so for a full batch this finds the count
        // unchanged.
        SetBatchVertexCount(n);
        done += std::min(n, batch.mStep);
    }
}

namespace
{
// Called after the layer passes' MSCAL, with the buffer already flipped. False ends the draw:
// either the projector parameters did not fit or the list overflowed.
bool SendProjectorPasses(PrimitiveBatchState& batch, DisplayListBuilder& builder, const ComposedProgram& program,
                         uint32_t address)
{
    // The layer passes stop at the projectors' start, having copied the batch into the other half; the projector
    // passes run there from the second entry and read their own parameters there. Every batch runs both halves, so
    // the other half's parameters and constants go once, with the first batch.
    if (batch.mBatchCounter == 0)
    {
        uint32_t bytes = kBatchParameterQwords * kQwordBytes;
        ParameterQword* parameters = static_cast<ParameterQword*>(ScratchpadStack::Allocate(bytes));
        uint32_t count = 0;
        bool written = ComposedProgram::WriteProjectorParameters(
            program, parameters, kBatchParameterQwords, batch.mLayerBase, batch.mLayerStride, batch.mTextureList,
            batch.mTextureCount, count, batch.mFadeFactor);
        if (written)
        {
            builder.EnsureCnt();
            builder.AppendWord(kVifStcycl44);
            // A count of 0 must skip the UNPACK, because the VIF would take it as 256 quadwords.
            if (count > 0)
            {
                builder.AppendDataCode(VifUnpackV4_32(count, kVu1Parameters | kV4_32Immediate));
                builder.AppendQwords(parameters, count);
            }
            builder.AppendDataCode(VifUnpackV4_32(batch.mConstantQwords, kVu1Constants | kV4_32Immediate));
            builder.AppendQwords(&GetVuConstantBlock(), batch.mConstantQwords);
        }
        ScratchpadStack::Free(parameters, bytes);
        if (!written)
        {
            // Clearing the program makes each later BeginPrimitiveBatch of this draw return at
            // once.
            batch.mProgram = nullptr;
            return false;
        }
    }
    builder.EnsureCnt();
    builder.AppendWord(VifMscal(address + program.mSecondEntry));
    // Each MSCAL makes the VIF change halves, and this keeps the builder's record in step. With
    // the flip after the layer passes it makes two per batch, so the next batch starts in the same
    // half as this one.
    builder.mVu1Buffer ^= kVu1BufferFlip;
    return !builder.HasOverflowed();
}
} // namespace

// Returns where the caller must write each component's data for n vertices, or all nulls if the
// batch cannot be sent. The first batch of a draw carries parameters and constants inline, the
// second sends them by reference, and later ones send just the header and vertices.
BatchDestinations HwRenderer::BeginPrimitiveBatch(uint32_t n)
{
    PrimitiveBatchState& batch = GetRendererContext().mBatch;
    DisplayListBuilder& builder = GetFrameBuilder();
    BatchDestinations out = {};
    batch.mBatchStart = builder.mWrite;
    batch.mHeader = nullptr;
    if (!batch.mProgram || builder.GetBytesLeft() <= kDrawListReserve || n == 0 || n > batch.mBatchLimit)
    {
        return out;
    }
    const ComposedProgram& program = *batch.mProgram;

    if (batch.mBatchCounter == 0)
    {
        // The parameters go through a scratch buffer first: a program whose
        // parameters do not fit the area is not drawn, and nothing of it reaches
        // the list.
        uint32_t bytes = kBatchParameterQwords * kQwordBytes;
        ParameterQword* parameters = static_cast<ParameterQword*>(ScratchpadStack::Allocate(bytes));
        uint32_t count = 0;
        bool written = ComposedProgram::WriteParameters(program, parameters, kBatchParameterQwords, batch.mLayerBase,
                                                        batch.mLayerStride, batch.mTextureList, batch.mTextureCount,
                                                        count, batch.mFadeFactor);
        if (!written)
        {
            ScratchpadStack::Free(parameters, bytes);
            batch.mProgram = nullptr;
            return out;
        }
        builder.EnsureCnt();
        // With equal cycle lengths the unpacked quadwords land one after another, without gaps;
        // the addresses computed below count on that.
        builder.AppendWord(kVifStcycl44);
        if (count > 0)
        {
            builder.AppendDataCode(VifUnpackV4_32(count, kVu1Parameters | kV4_32Immediate));
            // Taken between the UNPACK code and its data, so it names the first parameter
            // quadword, which is what the second batch's DMA reference needs.
            batch.mParameterAddress = DmaAddr(builder.mWrite);
            builder.AppendQwords(parameters, count);
        }
        ScratchpadStack::Free(parameters, bytes);
        batch.mParameterQwords = count;
        // Three sizes: the basic set, the larger set for lighting without active lights, and the
        // larger set with the lights.
        batch.mConstantQwords = batch.mLargerConstants
                                    ? (batch.mLights ? kBatchConstantQwordsLights : kBatchConstantQwordsLit)
                                    : kBatchConstantQwords;
        builder.AppendDataCode(VifUnpackV4_32(batch.mConstantQwords, kVu1Constants | kV4_32Immediate));
        batch.mConstantAddress = DmaAddr(builder.mWrite);
        builder.AppendQwords(&GetVuConstantBlock(), batch.mConstantQwords);
    }
    else
    {
        if (batch.mBatchCounter == 1)
        {
            // The other half of the double buffer needs the same parameters and
            // constants once: by reference.
            builder.CloseTag();
            if (batch.mParameterQwords > 0)
            {
                builder.AppendReference(batch.mParameterAddress, batch.mParameterQwords, kVifNop,
                                        VifUnpackV4_32(batch.mParameterQwords, kVu1Parameters | kV4_32Immediate));
            }
            builder.AppendReference(batch.mConstantAddress, batch.mConstantQwords, kVifNop,
                                    VifUnpackV4_32(batch.mConstantQwords, kVu1Constants | kV4_32Immediate));
        }
        // Header and vertices follow inline, so the list returns from references to a tag that
        // carries its own data.
        builder.EnsureCnt();
        builder.AppendWord(kVifStcycl44);
    }

    builder.AppendDataCode(VifUnpackV4_32(kBatchHeaderQwords, kVu1Header0 | kV4_32Immediate));
    // Only reserved here; it is filled at the end, once the component addresses are known and the
    // program is resident.
    uint8_t* header = builder.Reserve(kBatchHeaderQwords * kQwordBytes);
    // Position, normal, diffuse and first texture pair, in that order. A component the program
    // lacks leaves 0, and the second pair has no word here.
    uint32_t addresses[4] = {};
    for (uint32_t k = 0; k < program.mComponentCount; ++k)
    {
        uint8_t component = program.mComponents[k];
        // Components lie in blocks of n quadwords in the program's order: with n = 20 the third
        // starts 40 quadwords into the area. The spacing follows this batch's n, so a short last
        // batch is packed closer.
        uint32_t address = kVu1Components + k * n;
        const VertexComponentUpload& upload = GetVertexComponentUpload(component);
        switch (VertexComponent(component))
        {
            case VertexComponent::XyzObj:
                addresses[0] = address;
                break;
            case VertexComponent::Normal:
                addresses[1] = address;
                break;
            case VertexComponent::Diffuse:
                addresses[2] = address;
                break;
            case VertexComponent::Stq0:
            case VertexComponent::Stq01:
                addresses[3] = address;
                break;
            default:
                break;
        }
        // Nothing is uploaded for such a component, but its block of n quadwords stays set aside,
        // since the addresses count by k.
        if (upload.mBytesPerVertex == 0)
        {
            continue;
        }
        builder.AppendWord(UnpackCode(upload.mUnpackCode, n, address | upload.mImmediateFlags));
        uint8_t* data = builder.Reserve(upload.mBytesPerVertex * n);
        switch (VertexComponent(component))
        {
            case VertexComponent::XyzObj:
                out.mPosition = data;
                break;
            case VertexComponent::Normal:
                out.mNormal = data;
                break;
            case VertexComponent::Diffuse:
                out.mDiffuse = data;
                break;
            case VertexComponent::Stq0:
            case VertexComponent::Stq01:
                out.mFirstPair = data;
                break;
            default:
                out.mSecondPair = data;
                break;
        }
    }
    // Must precede the MSCAL, which needs the program's address in micro memory. An overflow in
    // any of the appends above is also caught here, before a destination is handed out.
    uint32_t address = MicroprogramCache::MakeResident(*batch.mProgram);
    if (!header || builder.HasOverflowed() || address == kVuNotResident)
    {
        return {};
    }
    // The counts are vertices, three per vertex, and three per vertex with the vertices rounded up
    // to a multiple of 4: n = 10 gives 10, 30 and 36.
    uint32_t headerWords[kBatchHeaderQwords][4] = {{n, 3 * n, 3 * ((n + 3) & ~3u), 0},
                                                   {addresses[0], addresses[1], addresses[2], addresses[3]}};
    std::memcpy(header, headerWords, sizeof(headerWords));
    batch.mHeader = header;
    // The call enters the list before the caller has filled the reserved vertex data, so the
    // caller must write it before the list is sent.
    builder.AppendWord(VifMscal(address));
    builder.mVu1Buffer ^= kVu1BufferFlip;
    if (program.mSecondEntry != 0 && !SendProjectorPasses(batch, builder, program, address))
    {
        return {};
    }
    // Counted only for a batch that went through, since the counter decides which batch brings the
    // parameters.
    ++batch.mBatchCounter;
    return out;
}

// Changes the vertex count of the batch begun last, for a caller that wrote fewer vertices than it
// reserved. A count of 0 is ignored and the batch keeps the count it had.
void HwRenderer::SetBatchVertexCount(uint32_t n)
{
    uint8_t* header = GetRendererContext().mBatch.mHeader;
    uint32_t current;
    if (!header || n == 0)
    {
        return;
    }
    std::memcpy(&current, header, sizeof(current));
    if (current != n)
    {
        // Rewrites the first header quadword only. The component addresses in the second stay
        // spaced by the n given to BeginPrimitiveBatch, which is where the data was unpacked. The
        // three counts must change together, by the same formula as there.
        uint32_t counts[4] = {n, 3 * n, 3 * ((n + 3) & ~3u), 0};
        std::memcpy(header, counts, sizeof(counts));
    }
}
