/*
 * Forwards the drawables' calls to the renderer, so that they need not include its inner header.
 * Most calls fetch the instance through HwRenderer::Get at the moment of the call and keep nothing
 * here; box classification, object lights and the frame builder are static functions of
 * HwRenderer. Only the batch limit is read directly from the renderer context. Vertices written by
 * hand follow a fixed order: ask for the limit, begin a batch, write, then end it with the count.
 */
#include "render/DrawList.h"

#include "render/core/HwRenderer.h"
#include "render/core/RendererContext.h"

void DrawList::SetWorldMatrixScaled(const Matrix4x4& matrix)
{
    HwRenderer::Get()->SetWorldMatrixScaled(matrix);
}

void DrawList::LoadWorldMatrix(const Matrix4x4& matrix)
{
    HwRenderer::Get()->LoadWorldMatrix(matrix);
}

void DrawList::ResetWorldMatrix()
{
    HwRenderer::Get()->ResetWorldMatrix();
}

int DrawList::SetObjectBounds(const Box& box)
{
    return HwRenderer::Get()->SetObjectBounds(box);
}

int32_t DrawList::SetClipFlags(int32_t flags)
{
    return HwRenderer::Get()->SetClipFlags(flags);
}

int32_t DrawList::ClassifyBox(const Vector3& minimum, const Vector3& maximum)
{
    return HwRenderer::ClassifyBox(minimum, maximum);
}

int32_t DrawList::ClassifyBoxThrough(const Vector3& minimum, const Vector3& maximum, const Matrix4x4& toClip)
{
    return HwRenderer::ClassifyBoxThrough(minimum, maximum, toClip);
}

void DrawList::SetScissor(const IntRect& rect)
{
    HwRenderer::Get()->SetScissor(rect);
}

// Gives a reference, so a caller that needs this viewport after a pass change should copy it.
const IntRect& DrawList::GetViewport()
{
    return HwRenderer::Get()->GetViewport();
}

void DrawList::SetDepthBias(int32_t mode)
{
    HwRenderer::Get()->SetDepthBias(mode);
}

float DrawList::GetDistanceScale()
{
    return HwRenderer::Get()->GetDistanceScale();
}

void DrawList::SetObjectLights(const uint32_t ambient[6], const Box& box, const uint8_t* lights, bool useLights,
                               bool writeAmbient)
{
    HwRenderer::SetObjectLights(ambient, box, lights, useLights, writeAmbient);
}

void DrawList::SetObjectLightColors(const uint32_t ambient[6], uint32_t scale, uint32_t offset)
{
    HwRenderer::SetObjectLightColors(ambient, scale, offset);
}

void DrawList::SetLight(int index, const HwLightRecord& record)
{
    HwRenderer::Get()->SetLight(index, record);
}

int32_t DrawList::GetLightCount()
{
    return HwRenderer::Get()->GetLightCount();
}

int32_t DrawList::GetFogMode()
{
    return HwRenderer::Get()->GetFogMode();
}

bool DrawList::IsFogSuppressed()
{
    return HwRenderer::Get()->IsFogSuppressed();
}

void DrawList::ApplyBlendMode(const HwLayer& layer)
{
    HwRenderer::Get()->ApplyBlendMode(layer);
}

void DrawList::DrawArray(int32_t type, VertexArray* array, int32_t first, int32_t count)
{
    HwRenderer::Get()->DrawArray(type, array, first, count);
}

void DrawList::DrawIndexedArray(int32_t type, VertexArray* array, IndexArray* indices, int32_t first, int32_t count)
{
    HwRenderer::Get()->DrawIndexedArray(type, array, indices, first, count);
}

// To put the present view back after SetViewMatrix, take a copy first and not just the reference.
const Matrix4x4& DrawList::GetViewMatrix()
{
    return HwRenderer::Get()->GetView();
}

void DrawList::SetViewMatrix(const Matrix4x4& matrix)
{
    HwRenderer::Get()->SetViewMatrix(matrix);
}

// The stored limit counts only while a program is set; without one, 0 tells the caller to write no
// vertices.
uint32_t DrawList::GetImmediateBatchLimit()
{
    const PrimitiveBatchState& batch = GetRendererContext().mBatch;
    return batch.mProgram != nullptr ? batch.mBatchLimit : 0;
}

// Check the returned destinations for null before writing, and call EndImmediateBatch only for a
// batch that did start.
BatchDestinations DrawList::BeginImmediateBatch(uint32_t n)
{
    return HwRenderer::Get()->BeginPrimitiveBatch(n);
}

// This n may be smaller than the one given to BeginImmediateBatch, when fewer vertices were
// written than reserved.
void DrawList::EndImmediateBatch(uint32_t n)
{
    HwRenderer::Get()->SetBatchVertexCount(n);
}

DisplayListBuilder& DrawList::GetFrameBuilder()
{
    return HwRenderer::GetFrameBuilder();
}
