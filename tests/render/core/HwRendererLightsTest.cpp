#include "tests/render/core/RendererTestSupport.h"

#include "render/core/RendererScratchpad.h"

#include <cmath>
#include <cstdint>

namespace
{
constexpr float kTolerance = 1e-4f;
constexpr float kSentinel = -7.0f;
constexpr uint8_t kEnd = 255;

void ExpectNear(const Vector4& actual, const Vector4& expected)
{
    EXPECT_NEAR(actual.x, expected.x, kTolerance);
    EXPECT_NEAR(actual.y, expected.y, kTolerance);
    EXPECT_NEAR(actual.z, expected.z, kTolerance);
    EXPECT_NEAR(actual.w, expected.w, kTolerance);
}

HwLightRecord Light(float red, float x, float range)
{
    HwLightRecord light = {};
    light.mColour[0] = red;
    light.mColour[1] = 0.5f;
    light.mColour[2] = 0.25f;
    light.mColour[3] = 1.0f;
    light.mPosition = Vector3(x, 0.0f, 0.0f);
    light.mRange = range;
    return light;
}

// Every light slot and the ambient cube to the sentinel, so that what a call leaves alone shows.
void FillLightQuadwords()
{
    VuConstantBlock& block = GetVuConstantBlock();
    for (uint32_t q = kVuQAmbientCube; q < kVu1ConstantQwords; ++q)
    {
        block.SetVector(q, Vector4(kSentinel, kSentinel, kSentinel, kSentinel));
    }
    block.mWords[kVuQRowLengths][3] = 99;
}

uint32_t LightCountWord()
{
    return GetVuConstantBlock().mWords[kVuQRowLengths][3];
}

const uint32_t kAmbient[6] = {0xFF804020, 0x00000000, 0xFFFFFFFF, 0x80FF0000, 0x0000FF00, 0x000000FF};

class LightTest : public RendererTest
{
protected:
    // 3D; world = scale 2 then a move of 10 along x; lights 0-2 in the table at world x 12, 14 and 16.
    void SetUp() override
    {
        HwRenderer* renderer = HwRenderer::Get();
        renderer->SetCamera(kCamera3D);
        Matrix4x4 world;
        world.SetScale(Vector3(2, 2, 2));
        world.SetRow3(3, Vector3(10, 0, 0));
        renderer->SetWorldMatrixScaled(world);
        for (int i = 0; i < 3; ++i)
        {
            renderer->SetLight(i, Light(0.1f * float(i + 1), 12.0f + 2.0f * float(i), 4.0f + float(i)));
        }
        FillLightQuadwords();
    }
};
} // namespace

// Lights in list order, colour on the 128 scale with the range squared, position in object space with the inverse
// range squared; the ambient cube's bytes to the 128 scale; the world's rows normalised around the box centre.
TEST_F(LightTest, ObjectLightsFillTheirSlotsInObjectSpace)
{
    const uint8_t list[4] = {2, 0, kEnd, 1};
    Box box(Vector3(8, -2, 0), Vector3(16, 2, 4));
    HwRenderer::SetObjectLights(kAmbient, box, list, true, true);

    const VuConstantBlock& block = GetVuConstantBlock();
    EXPECT_EQ(HwRenderer::Get()->GetLightCount(), 2);
    EXPECT_EQ(LightCountWord(), 2u);
    ExpectNear(block.GetVector(kVuQLightColours), Vector4(0.3f * 128, 64, 32, 36));
    ExpectNear(block.GetVector(kVuQLightPositions), Vector4(3, 0, 0, 1.0f / 36.0f));
    ExpectNear(block.GetVector(kVuQLightColours + 1), Vector4(0.1f * 128, 64, 32, 16));
    ExpectNear(block.GetVector(kVuQLightPositions + 1), Vector4(1, 0, 0, 1.0f / 16.0f));
    for (uint32_t slot = 2; slot < 4; ++slot)
    {
        ExpectNear(block.GetVector(kVuQLightColours + slot), Vector4());
        ExpectNear(block.GetVector(kVuQLightPositions + slot), Vector4());
    }

    constexpr float kScale = 128.0f / 255.0f;
    ExpectNear(block.GetVector(kVuQAmbientCube), Vector4(0x80 * kScale, 0x40 * kScale, 0x20 * kScale, 0xFF * kScale));
    ExpectNear(block.GetVector(kVuQAmbientCube + 3), Vector4(0xFF * kScale, 0, 0, 0x80 * kScale));
    ExpectNear(block.GetVector(kVuQAmbientCube + 5), Vector4(0, 0, 0xFF * kScale, 0));

    // The box centre (12, 0, 2) is (1, 0, 1) in object space.
    ExpectNear(block.GetVector(kVuQWorldRows), Vector4(1, 0, 0, 1));
    ExpectNear(block.GetVector(kVuQWorldRows + 1), Vector4(0, 1, 0, 0));
    ExpectNear(block.GetVector(kVuQWorldRows + 2), Vector4(0, 0, 1, 1));
}

// Which lights of a list reach the slots: the list ends at 255 or after four; an index past the table's end, or a
// light without range, names no light and is skipped; without lights every slot is emptied.
TEST_F(LightTest, LightListsSkipWhatNamesNoLight)
{
    struct Case
    {
        const char* name;
        uint8_t list[6];
        bool useLights;
        int count;
        // The expected lights' red, slot by slot.
        float red[4];
    };
    const Case cases[] = {
        {"empty list", {kEnd, 0, 1, 2, kEnd, kEnd}, true, 0, {}},
        {"a fifth index is ignored", {0, 1, 2, 0, 1, kEnd}, true, 4, {0.1f, 0.2f, 0.3f, 0.1f}},
        {"indices past the table", {7, 0, 3, 1, kEnd, kEnd}, true, 2, {0.1f, 0.2f}},
        {"lights not used", {0, 1, kEnd, kEnd, kEnd, kEnd}, false, 0, {}},
        {"a light without range", {4, 2, kEnd, kEnd, kEnd, kEnd}, true, 1, {0.3f}},
    };
    HwRenderer* renderer = HwRenderer::Get();
    renderer->SetLight(4, Light(0.9f, 0.0f, 0.0f));
    const VuConstantBlock& block = GetVuConstantBlock();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FillLightQuadwords();
        HwRenderer::SetObjectLights(kAmbient, Box(Vector3(), Vector3()), c.list, c.useLights, true);
        EXPECT_EQ(renderer->GetLightCount(), c.count);
        EXPECT_EQ(LightCountWord(), uint32_t(c.count));
        for (int slot = 0; slot < 4; ++slot)
        {
            SCOPED_TRACE(slot);
            Vector4 colour = block.GetVector(kVuQLightColours + uint32_t(slot));
            EXPECT_NEAR(colour.x, slot < c.count ? c.red[slot] * 128.0f : 0.0f, kTolerance);
            if (slot >= c.count)
            {
                ExpectNear(colour, Vector4());
                ExpectNear(block.GetVector(kVuQLightPositions + uint32_t(slot)), Vector4());
            }
            else
            {
                EXPECT_TRUE(std::isfinite(block.GetFloat(kVuQLightPositions + uint32_t(slot), 3)));
            }
        }
    }
}

TEST_F(LightTest, AmbientIsWrittenOnlyWhenAsked)
{
    const uint8_t list[1] = {kEnd};
    HwRenderer::SetObjectLights(kAmbient, Box(Vector3(), Vector3()), list, true, false);
    for (uint32_t q = kVuQAmbientCube; q < kVuQAmbientCube + 6; ++q)
    {
        EXPECT_EQ(GetVuConstantBlock().GetFloat(q, 0), kSentinel);
    }
}

// colour x scale + offset, every byte as 0..1, on the 128 scale.
TEST_F(LightTest, AmbientColoursAreScaledAndOffset)
{
    HwRenderer::SetObjectLightColors(kAmbient, 0x80FF8000, 0x00000033);
    const VuConstantBlock& block = GetVuConstantBlock();
    constexpr float k = 1.0f / 255.0f;
    // 0xFF804020: red 0x80 x 1, green 0x40 x 0x80, blue 0x20 x 0 + 0x33, alpha 0xFF x 0x80.
    ExpectNear(block.GetVector(kVuQAmbientCube),
               Vector4((0x80 * k * 1.0f) * 128, (0x40 * k * (0x80 * k)) * 128, (0x33 * k) * 128, (0x80 * k) * 128));
    ExpectNear(block.GetVector(kVuQAmbientCube + 1), Vector4(0, 0, 0x33 * k * 128, 0));
}

TEST_F(LightTest, ResetLightsEmptiesEverySlot)
{
    const uint8_t list[4] = {0, 1, 2, kEnd};
    HwRenderer::SetObjectLights(kAmbient, Box(Vector3(), Vector3()), list, true, true);
    HwRenderer* renderer = HwRenderer::Get();
    renderer->ResetLights();
    EXPECT_EQ(renderer->GetLightCount(), 0);
    for (uint32_t q = kVuQLightColours; q < kVu1ConstantQwords; ++q)
    {
        ExpectNear(GetVuConstantBlock().GetVector(q), Vector4());
    }
}

// The table grows to the index (an eighth plus two of spare room); the lights in between are dark, not leftovers.
TEST_F(LightTest, SettingALightPastTheEndGrowsTheTableWithDarkLights)
{
    HwRenderer* renderer = HwRenderer::Get();
    renderer->SetLight(10, Light(0.5f, 1.0f, 2.0f));
    const Array<HwLightRecord>& lights = renderer->GetLights();
    ASSERT_EQ(lights.GetCount(), 11);
    EXPECT_GE(lights.GetCapacity(), 11 + 11 / 8 + 2);
    EXPECT_EQ(lights[2].mColour[0], 0.3f);
    for (int i = 3; i < 10; ++i)
    {
        EXPECT_EQ(lights[i].mColour[0], 0.0f);
        EXPECT_EQ(lights[i].mRange, 0.0f);
    }
    EXPECT_EQ(lights[10].mRange, 2.0f);
    renderer->SetLight(-1, Light(1.0f, 0.0f, 1.0f));
    EXPECT_EQ(lights.GetCount(), 11);
}

// Fog: only the mode's low byte counts; the colour is kept with red and blue exchanged; the ramp goes from the start
// to the end distance.
TEST_F(RendererTest, FogRampRunsFromStartToEnd)
{
    HwRenderer* renderer = HwRenderer::Get();
    renderer->SetFog(257, 0xFF102030, 10.0f, 110.0f);
    EXPECT_EQ(renderer->GetFogMode(), 1);
    EXPECT_TRUE(renderer->IsFogActive());
    EXPECT_TRUE(renderer->IsFogChanged());
    EXPECT_EQ(renderer->GetFogColour(), 0xFF302010u);
    const VuConstantBlock& block = GetVuConstantBlock();
    Vector4 ramp = block.GetVector(kVuQFogRamp);
    ExpectNear(ramp, Vector4(1.28f, -12.8f, -2.55f, 280.5f));
    // Alpha 0 at the start and 128 at the end; the fog value 255 at the start and 0 at the end.
    EXPECT_NEAR(ramp.x * 10.0f + ramp.y, 0.0f, kTolerance);
    EXPECT_NEAR(ramp.x * 110.0f + ramp.y, 128.0f, kTolerance);
    EXPECT_NEAR(ramp.z * 10.0f + ramp.w, 255.0f, kTolerance);
    EXPECT_NEAR(ramp.z * 110.0f + ramp.w, 0.0f, kTolerance);

    renderer->SetFog(256, 0xFFFFFFFF, 0.0f, 1.0f);
    EXPECT_EQ(renderer->GetFogMode(), 0);
    EXPECT_FALSE(renderer->IsFogActive());
    EXPECT_EQ(renderer->GetFogColour(), 0xFF302010u);
    ExpectNear(block.GetVector(kVuQFogRamp), ramp);
}

// A fog that starts where it ends is a step there, with finite constants, never an infinite or undefined ramp.
TEST_F(RendererTest, FogWithoutRangeIsAStepAtItsStart)
{
    HwRenderer* renderer = HwRenderer::Get();
    for (float start : {0.0f, 50.0f, -3.0f})
    {
        SCOPED_TRACE(start);
        renderer->SetFog(1, 0, start, start);
        Vector4 ramp = GetVuConstantBlock().GetVector(kVuQFogRamp);
        ASSERT_TRUE(std::isfinite(ramp.x) && std::isfinite(ramp.y) && std::isfinite(ramp.z) && std::isfinite(ramp.w));
        float before = start - std::max(std::fabs(start), 1.0f) * 0.01f;
        float after = start + std::max(std::fabs(start), 1.0f) * 0.01f;
        EXPECT_LE(ramp.x * before + ramp.y, 0.0f);
        EXPECT_GE(ramp.x * after + ramp.y, 128.0f);
        EXPECT_GE(ramp.z * before + ramp.w, 255.0f);
        EXPECT_LE(ramp.z * after + ramp.w, 0.0f);
    }
}
