#include "render/core/HwRenderer.h"

#include "base/math/Vu0.h"
#include "render/core/RendererScratchpad.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
// Colours reach VU1 on the GS scale, where 128 is 1.0.
constexpr float kVuColourOne = 128.0f;
constexpr int kAmbientColours = 6;
constexpr int kObjectLightSlots = 4;
constexpr uint8_t kLightListEnd = 255;
constexpr uint32_t kFogModeMask = 0xFF;
// The fog ramp: alpha rises to 128 and the per-vertex fog falls from 255 over the range.
constexpr float kFogAlphaFull = 128.0f;
constexpr float kFogValueNone = 255.0f;

// The bytes of a 0xAARRGGBB colour in the order red, green, blue, alpha.
Vector4 ColourBytes(uint32_t colour)
{
    return Vector4(float(colour >> 16 & 0xFF), float(colour >> 8 & 0xFF), float(colour & 0xFF), float(colour >> 24));
}

// The same, each from 0..255 to 0..1.
Vector4 ColourChannels(uint32_t colour)
{
    Vector4 bytes = ColourBytes(colour);
    return Vector4(bytes.x / 255.0f, bytes.y / 255.0f, bytes.z / 255.0f, bytes.w / 255.0f);
}

// Slots from the first one given to the last: colour and position all zero.
void EmptyLightSlots(VuConstantBlock& block, int first)
{
    for (int slot = first; slot < kObjectLightSlots; ++slot)
    {
        block.SetVector(kVuQLightColours + uint32_t(slot), Vector4());
        block.SetVector(kVuQLightPositions + uint32_t(slot), Vector4());
    }
}

uint32_t ExchangeRedAndBlue(uint32_t colour)
{
    return (colour & 0xFF00FF00) | (colour >> 16 & 0xFF) | (colour & 0xFF) << 16;
}
} // namespace

void HwRenderer::SetFog(int32_t mode, uint32_t colour, float start, float end)
{
    mFogChanged = 1;
    uint32_t lowByte = uint32_t(mode) & kFogModeMask;
    if (lowByte == 0)
    {
        mFogMode = 0;
        mFogActive = 0;
        return;
    }
    mFogActive = 1;
    mFogMode = int32_t(lowByte);
    mFogColour = ExchangeRedAndBlue(colour);
    mFogStart = start;
    mFogEnd = end;
    ComputeFogConstants();
}

// A range of zero would make the ramp infinite (and 0 x infinity at a start of 0): it becomes the smallest range the
// distances can tell apart, a step at the start.
void HwRenderer::ComputeFogConstants()
{
    if (mFogMode == 0)
    {
        return;
    }
    float range = mFogEnd - mFogStart;
    if (range == 0.0f)
    {
        range = std::max(std::fabs(mFogStart), 1.0f) * FLT_EPSILON;
    }
    GetVuConstantBlock().SetVector(kVuQFogRamp, Vector4(kFogAlphaFull / range, -mFogStart * kFogAlphaFull / range,
                                                        -kFogValueNone / range, mFogEnd * kFogValueNone / range));
}

void HwRenderer::SetObjectLights(const uint32_t ambient[6], const Box& box, const uint8_t* lights, bool useLights,
                                 bool writeAmbient)
{
    HwRenderer* renderer = Get();
    VuConstantBlock& block = GetVuConstantBlock();
    if (writeAmbient)
    {
        for (int i = 0; i < kAmbientColours; ++i)
        {
            block.SetVector(kVuQAmbientCube + uint32_t(i), ColourBytes(ambient[i]) * (kVuColourOne / 255.0f));
        }
    }
    const Matrix4x4& world = renderer->mWorld;
    Vector4 rows[3] = {Vector4(world.GetRow3(0), 0.0f), Vector4(world.GetRow3(1), 0.0f),
                       Vector4(world.GetRow3(2), 0.0f)};
    NormaliseRows3(rows[0], rows[1], rows[2]);
    Vector3 centre = renderer->mWorldInverse.TransformPoint((box.mMin + box.mMax) * 0.5f);
    for (int i = 0; i < 3; ++i)
    {
        rows[i].w = centre[i];
        block.SetVector(kVuQWorldRows + uint32_t(i), rows[i]);
    }
    // An index beyond the table names no light, and a light without range lights nothing: both are skipped. Without
    // lights the slots are emptied too, so that no module can light this object with the one drawn before.
    int count = 0;
    const Array<HwLightRecord>& table = renderer->mLights;
    for (int i = 0; useLights && i < kObjectLightSlots && lights[i] != kLightListEnd; ++i)
    {
        if (lights[i] >= table.GetCount() || !(table[lights[i]].mRange > 0.0f))
        {
            continue;
        }
        const HwLightRecord& light = table[lights[i]];
        float rangeSquared = light.mRange * light.mRange;
        block.SetVector(kVuQLightColours + uint32_t(count),
                        Vector4(light.mColour[0] * kVuColourOne, light.mColour[1] * kVuColourOne,
                                light.mColour[2] * kVuColourOne, rangeSquared));
        block.SetVector(kVuQLightPositions + uint32_t(count),
                        Vector4(renderer->mWorldInverse.TransformPoint(light.mPosition), 1.0f / rangeSquared));
        ++count;
    }
    block.mWords[kVuQRowLengths][3] = uint32_t(count);
    EmptyLightSlots(block, count);
    renderer->mLightCount = count;
}

void HwRenderer::SetObjectLightColors(const uint32_t ambient[6], uint32_t scale, uint32_t offset)
{
    VuConstantBlock& block = GetVuConstantBlock();
    Vector4 a = ColourChannels(scale);
    Vector4 b = ColourChannels(offset);
    for (int i = 0; i < kAmbientColours; ++i)
    {
        Vector4 c = ColourChannels(ambient[i]);
        block.SetVector(kVuQAmbientCube + uint32_t(i),
                        Vector4((c.x * a.x + b.x) * kVuColourOne, (c.y * a.y + b.y) * kVuColourOne,
                                (c.z * a.z + b.z) * kVuColourOne, (c.w * a.w + b.w) * kVuColourOne));
    }
}

void HwRenderer::ResetLights()
{
    mLightCount = 0;
    EmptyLightSlots(GetVuConstantBlock(), 0);
}

// Lights between the old end of the table and the index start out dark, never as what the memory held.
void HwRenderer::SetLight(int index, const HwLightRecord& record)
{
    if (index < 0)
    {
        return;
    }
    int count = mLights.GetCount();
    if (index >= count)
    {
        mLights.SetCount(index + 1);
        for (int i = count; i < index; ++i)
        {
            mLights[i] = HwLightRecord{};
        }
    }
    mLights[index] = record;
}
