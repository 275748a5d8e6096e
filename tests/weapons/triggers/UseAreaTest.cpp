/*
 * Checks an area that can be used while it is enabled and alive: how its box is made from extents
 * and placement, how scripts and hits change it, and what its checkpoint record restores. The
 * extents and the transform are set first and Init then moves the scale from the transform into
 * the extents, so each further Init works on the result of the one before. Loading is all or
 * nothing: a bad record leaves the area as it was.
 */
#include "weapons/triggers/UseArea.h"

#include "core/object/CheckpointStream.h"
#include "core/script/CoreScript.h"
#include "entity/core/EntityFlags.h"
#include "entity/core/HitInfo.h"
#include "tests/support/ScriptTestSupport.h"
#include "tests/support/SystemReportCapture.h"

#include "tests/weapons/triggers/TriggerFixture.h"

#include <cmath>

namespace
{

class UseAreaTest : public TriggerFixture
{
protected:
    UseArea* MakeArea(const Vector3& scale, const Vector3& extents)
    {
        auto* area = Make<UseArea>("Ledge");
        Matrix4x4 placement = Matrix4x4::Identity;
        // Turned a quarter about z, then scaled along its own axes.
        placement.SetRow3(0, Vector3(0.0f, scale.x, 0.0f));
        // The minus sign makes this a true quarter turn and not a mirroring: the local x axis
        // points along y and the local y axis along minus x.
        placement.SetRow3(1, Vector3(-scale.y, 0.0f, 0.0f));
        placement.SetRow3(2, Vector3(0.0f, 0.0f, scale.z));
        placement.SetRow3(3, Vector3(5.0f, 0.0f, 1.0f));
        area->SetLocalTransform(placement);
        // Init reads both the transform and the extents, so they have to be set before it.
        area->mExtents = extents;
        Init(area);
        return area;
    }
};

TEST_F(UseAreaTest, ThePlacementsScaleGoesIntoTheBox)
{
    struct Case
    {
        Vector3 mExtents;
        Vector3 mHalf;
    };
    // Extents of all zeros count as 1, 1, 1 and give the half sizes 2, 1, 3. A single zero stays
    // zero: 0.5, 0, 1 under the scale 2, 1, 3 gives 1, 0, 3.
    const Case cases[] = {
        {Vector3(0.0f, 0.0f, 0.0f), Vector3(2.0f, 1.0f, 3.0f)},
        {Vector3(1.0f, 1.0f, 1.0f), Vector3(2.0f, 1.0f, 3.0f)},
        {Vector3(0.5f, 0.0f, 1.0f), Vector3(1.0f, 0.0f, 3.0f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mExtents.x << " " << c.mExtents.y << " " << c.mExtents.z);
        UseArea* area = MakeArea(Vector3(2.0f, 1.0f, 3.0f), c.mExtents);
        EXPECT_EQ(area->GetBox().mMax, c.mHalf);
        EXPECT_EQ(area->GetBox().mMin, c.mHalf * -1.0f);
        const Matrix4x4& local = area->GetLocalTransform();
        for (int i = 0; i < 3; ++i)
        {
            // The scale now sits in the box, so the axes must be back at unit length, or it would
            // count twice.
            EXPECT_FLOAT_EQ(local.GetRow3(i).Length(), 1.0f) << i;
        }
        EXPECT_EQ(local.GetTranslation(), Vector3(5.0f, 0.0f, 1.0f));
        // The radius reaches the corner of the box: for 2, 1, 3 it is the root of 14, about 3.74.
        // The height is the half size along z, not the full one.
        EXPECT_FLOAT_EQ(area->GetRadius(), c.mHalf.Length());
        EXPECT_FLOAT_EQ(area->GetHeight(), c.mHalf.z);
        EXPECT_EQ(area->GetFlags() & kEntityThingMask, kEntityObject);
    }
}

TEST_F(UseAreaTest, EnabledAliveAreasAreUsableAndOnlyAForcedHitKills)
{
    UseArea* area = MakeArea(Vector3(1.0f, 1.0f, 1.0f), Vector3());
    EXPECT_TRUE(area->InteractionHook4(nullptr, 0x40));
    CoreScript script;
    ASSERT_TRUE(LoadScriptSource(script.GetContext(), R"(
function off() area:SetEnabled(false) end
function ask() if area:IsEnabled() then return "on" end return "off" end)"));
    // The script functions look the global up when they run, so it can be set after the source is
    // loaded, but not after the first call.
    script.SetGlobalObject(String("area"), area);
    ASSERT_TRUE(script.GetContext().CallFunction("off")) << script.GetContext().GetLastError().GetText();
    const char* answer = nullptr;
    ASSERT_TRUE(script.GetContext().CallFunctionWithResult("ask", 's', &answer));
    EXPECT_STREQ(answer, "off");
    EXPECT_FALSE(area->InteractionHook4(nullptr, 0x40));
    area->SetEnabled(true);
    HitInfo hit;
    hit.mAmount = 1000.0f;
    (void)area->ReceiveHit(hit);
    EXPECT_TRUE(area->IsAlive());
    // The same amount now kills, so it is the forced flag that decides and not the size of the
    // hit.
    hit.mForced = true;
    (void)area->ReceiveHit(hit);
    EXPECT_FALSE(area->IsAlive());
    EXPECT_FALSE(area->InteractionHook4(nullptr, 0x40));
}

TEST_F(UseAreaTest, TheRecordRestoresTheBoxALaterInitChangedAndRefusesASpoiltOne)
{
    UseArea* area = MakeArea(Vector3(2.0f, 1.0f, 3.0f), Vector3());
    CheckpointStream stream;
    area->SaveState(stream);
    CheckpointStream entityOnly;
    // The qualified call skips the area's own override and gives the size of the entity part
    // alone, which the area's fixed-size part adds to.
    area->Entity::SaveState(entityOnly);
    ASSERT_EQ(stream.GetSize(), entityOnly.GetSize() + UseArea::kStateRecordSize);
    // Rescaled, a second MsgInit multiplies the extents again.
    Matrix4x4 doubled = Matrix4x4::Identity;
    doubled.SetRow3(0, Vector3(2.0f, 0.0f, 0.0f));
    doubled.SetRow3(1, Vector3(0.0f, 2.0f, 0.0f));
    doubled.SetRow3(2, Vector3(0.0f, 0.0f, 2.0f));
    // The first Init left the extents at 2, 1, 3, so a scale of 2 makes them 4, 2, 6 and the load
    // below has something to undo.
    area->SetLocalTransform(doubled);
    Init(area);
    area->SetEnabled(false);
    ASSERT_NE(area->GetBox().mMax, Vector3(2.0f, 1.0f, 3.0f));
    stream.StartReading();
    area->LoadState(stream);
    ASSERT_FALSE(stream.HasReadFailed());
    EXPECT_EQ(area->GetBox().mMax, Vector3(2.0f, 1.0f, 3.0f));
    EXPECT_EQ(area->mExtents, Vector3(2.0f, 1.0f, 3.0f));
    EXPECT_TRUE(area->IsEnabled());

    // The same record with extents that are not finite, or cut short: refused, the area as it was.
    std::vector<uint8_t> bytes(stream.GetBytes(), stream.GetBytes() + stream.GetSize());
    std::vector<uint8_t> spoilt = bytes;
    const float nan = std::nanf("");
    // The last four bytes belong to the extents, so the entity part before them stays valid.
    std::memcpy(spoilt.data() + spoilt.size() - 4, &nan, 4);
    std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 5);
    (void)area->Teleport(Vector3(9.0f, 9.0f, 9.0f), Quaternion::Identity, true);
    for (const std::vector<uint8_t>* record : {&spoilt, &cut})
    {
        SCOPED_TRACE(record->size());
        SystemReportCapture capture;
        CheckpointStream bad;
        bad.WriteBytes(record->data(), int(record->size()));
        bad.StartReading();
        area->LoadState(bad);
        EXPECT_TRUE(bad.HasReadFailed());
        EXPECT_EQ(area->mExtents, Vector3(2.0f, 1.0f, 3.0f));
        // The area keeps the place it was teleported to, so the entity part, though readable, must
        // not be applied before the area's own part has passed.
        EXPECT_EQ(area->GetPosition(), Vector3(9.0f, 9.0f, 9.0f));
    }
}

} // namespace
