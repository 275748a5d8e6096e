#include "effects/trails/LightTrail.h"
#include "effects/trails/SkinTrail.h"
#include "effects/trails/TrailBody.h"

#include "base/containers/Counted.h"
#include "core/object/MsgBase.h"
#include "effects/EffectsLibrary.h"
#include "lighting/Light.h"
#include "mesh/drawable/RenderView.h"
#include "render/material/Material.h"
#include "render/vertex/VertexArray.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

struct Vertex
{
    Vector3 mPosition;
    uint32_t mColour;
};

std::vector<Vertex> ReadVertices(TrailBody& body, int32_t count)
{
    std::vector<Vertex> out;
    VertexArray* array = body.GetVertices();
    array->Lock(kVertexLockRead);
    const uint8_t* positions = array->GetMappedStream(kVertexStreamPosition);
    const uint8_t* colours = array->GetMappedStream(kVertexStreamDiffuse);
    for (int32_t i = 0; i < count; ++i)
    {
        Vertex v;
        float xyz[3];
        std::memcpy(xyz, positions + size_t(i) * array->GetElementSize(kVertexStreamPosition), sizeof(xyz));
        v.mPosition = Vector3(xyz[0], xyz[1], xyz[2]);
        std::memcpy(&v.mColour, colours + size_t(i) * array->GetElementSize(kVertexStreamDiffuse), 4);
        out.push_back(v);
    }
    array->Unlock(kVertexLockRead);
    return out;
}

void AddPoint(TrailBody& body, const Vector3& p)
{
    body.Add(&p);
}

// A point moving along x by `step` each frame, starting away from the origin.
Vector3 Moving(int frame, float step)
{
    return Vector3(0.1f + step * float(frame), 0.5f, 0.2f);
}

} // namespace

TEST(TrailBody, LengthsBelowOneAreClampedAndTheRingWraps)
{
    // A length of 0 or below used to take a modulo by 0 or size the ring negatively.
    for (int32_t length : {-5, -1, 0})
    {
        TrailBody body(length, 1, nullptr);
        EXPECT_EQ(body.GetFrameCount(), 2) << length;
        AddPoint(body, Vector3(1, 2, 3));
        AddPoint(body, Vector3(4, 5, 6));
        AddPoint(body, Vector3(7, 8, 9));
        EXPECT_EQ(body.GetPoint(0, 0).x, 7.0f);
        EXPECT_EQ(body.GetPoint(1, 0).x, 4.0f);
        EXPECT_EQ(body.GetVertices()->GetVertexCount(), 4);
    }
}

TEST(LightTrail, DrawsFifteenOfSixteenPositionsBrightestAtTheNewestEnd)
{
    TrailBody body(15, 1, nullptr);
    for (int frame = 0; frame < 16; ++frame)
    {
        AddPoint(body, Moving(frame, 0.05f));
    }
    const int32_t count = LightTrail::BuildStrip(body, Colour(0xFFFFFFFFu), 0.05f);
    // The oldest of the 15 drawn positions only starts the ribbon: 14 segments of two vertices.
    EXPECT_EQ(count, 28);
    const std::vector<Vertex> v = ReadVertices(body, count);
    // The newest drawn position is frame 14; frame 15 (the head) is not drawn.
    EXPECT_NEAR(v.back().mPosition.x, Moving(14, 0.05f).x, 1e-5f);
    EXPECT_EQ(v.back().mPosition.y, 1.0f);
    // Segment i = 14 of N = 16: 255 x 14 / 16 = 223 per channel; i = 1: 15.
    EXPECT_EQ(v.back().mColour, 0xDFDFDFDFu);
    EXPECT_EQ(v.front().mColour, 0x0F0F0F0Fu);
    // The half-width grows 0.002 a segment: the side offset lies along z for a step along x.
    EXPECT_NEAR(v[0].mPosition.z - v[1].mPosition.z, 2 * 0.002f, 1e-6f);
    EXPECT_NEAR(v[26].mPosition.z - v[27].mPosition.z, 2 * 0.028f, 1e-6f);
}

TEST(LightTrail, AStillLightDrawsNothingAndAGapMakesADarkDegenerateJoin)
{
    TrailBody still(15, 1, nullptr);
    for (int frame = 0; frame < 16; ++frame)
    {
        // Steps below 0.01 on screen: their squares are not above the 0.0001 threshold.
        AddPoint(still, Moving(frame, 0.0078125f));
    }
    EXPECT_EQ(LightTrail::BuildStrip(still, Colour(0xFFFFFFFFu), 0.05f), 0);

    TrailBody gap(15, 1, nullptr);
    for (int frame = 0; frame < 16; ++frame)
    {
        AddPoint(gap, frame == 7 ? Vector3(0, 0, 0) : Moving(frame, 0.05f));
    }
    const int32_t count = LightTrail::BuildStrip(gap, Colour(0xFFFFFFFFu), 0.05f);
    const std::vector<Vertex> v = ReadVertices(gap, count);
    // Frames 1..6 give six segments, the gap closes them with a dark copy of b, and frame 8 (joined to frame 6, the
    // last point seen) opens with a dark copy of a; frames 9..14 add six more segments.
    ASSERT_EQ(count, 12 + 1 + 1 + 2 + 12);
    EXPECT_EQ(v[12].mColour, 0xFF000000u);
    EXPECT_EQ(v[12].mPosition.x, v[11].mPosition.x);
    EXPECT_EQ(v[12].mPosition.z, v[11].mPosition.z);
    EXPECT_EQ(v[13].mColour, 0xFF000000u);
    EXPECT_EQ(v[13].mPosition.z, v[14].mPosition.z);
    // The gap took 0.002 off the half-width (0.012 to 0.010) and the next segment adds it back.
    EXPECT_NEAR(v[10].mPosition.z - v[11].mPosition.z, 2 * 0.012f, 1e-6f);
    EXPECT_NEAR(v[14].mPosition.z - v[15].mPosition.z, 2 * 0.012f, 1e-6f);
}

TEST(LightTrail, KeepsItsFirstLengthAndHoldsEachLight)
{
    RegisterEffects();
    Counted<LightTrail> trail(new LightTrail());
    trail->mMaxLength = -1;
    MsgInit init;
    trail->OnInit(init);
    // A change after initialisation used to overrun the rings made with the first size.
    trail->mMaxLength = 40;
    Counted<Light> light(new DirectionalLight());
    const int32_t before = light->GetReferenceCount();
    for (int frame = 0; frame < 50; ++frame)
    {
        trail->AddPoint(light.Get(), Moving(frame, 0.05f));
    }
    ASSERT_EQ(trail->GetTrails().size(), 1u);
    EXPECT_EQ(trail->GetTrails()[0].mBody->GetFrameCount(), 2);
    // The record holds the light, so its colour can be read after the level lets it go.
    EXPECT_EQ(light->GetReferenceCount(), before + 1);
    trail->AddBreak(light.Get());
    EXPECT_EQ(trail->GetTrails().size(), 1u);
}

TEST(SkinTrail, DrawsTheBandOnlyUnderASkinnedMesh)
{
    RegisterEffects();
    Counted<SkinTrail> trail(new SkinTrail());
    trail->mMaxLength = 3;
    Counted<Material> material(new Material());
    trail->SetMaterial(material.Get());
    MsgInit init;
    trail->OnInit(init);
    for (int frame = 0; frame < 4; ++frame)
    {
        trail->AddPoints(Moving(frame, 1.0f), Moving(frame, 1.0f) + Vector3(0, 0, 1));
    }
    const int32_t count = SkinTrail::BuildStrip(*trail->GetBody(), Colour(0x80FF4020u));
    // Three of the four pairs: six vertices, the oldest at i = 0 of N = 4 fully dark.
    ASSERT_EQ(count, 6);
    const std::vector<Vertex> v = ReadVertices(*trail->GetBody(), count);
    EXPECT_EQ(v[0].mColour, 0u);
    EXPECT_EQ(v[5].mColour,
              Colour(uint8_t(255 * 2 / 4), uint8_t(0x40 * 2 / 4), uint8_t(0x20 * 2 / 4), 0x40).GetValue());
    EXPECT_EQ(v[5].mPosition.z, 1.2f);

    // No parent at all (and so no skinned mesh): the draw records nothing.
    const int32_t head = trail->GetBody()->GetHead();
    RenderView view;
    trail->Draw(&view);
    EXPECT_EQ(trail->GetBody()->GetHead(), head);
}
