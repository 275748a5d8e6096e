/*
 * Checks a laser dot made in the order its owner uses: created by class name, given a material,
 * then sent MsgInit, after which its square, draw settings, bounds and queue entry are read back.
 * The fixture puts its own database and visibility system into the global context and restores the
 * context afterwards. Without a material the dot still exists but has nothing to draw.
 */
#include "weapons/devices/LaserDot.h"

#include "base/containers/Counted.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "entity/core/DrawableEntity.h"
#include "entity/core/EntityFlags.h"
#include "render/material/Material.h"
#include "render/vertex/VertexArray.h"
#include "tests/support/RecordingServices.h"
#include "tests/weapons/devices/KeepingVisibility.h"
#include "weapons/WeaponsLibrary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{

class LaserDotTest : public testing::Test
{
protected:
    // The classes are registered before a dot can be made by name, and the visibility system is in
    // place by then, as the dot's drawable depends on it.
    LaserDotTest() : mSaved(gGlobalContext)
    {
        ClassRegistry::Destroy();
        ObjectReferenceTracker::Reset();
        RegisterWeapons();
        mDatabase = ClassRegistry::CreateObjectDatabase();
        gGlobalContext.mDatabase = mDatabase;
        gGlobalContext.mVisibilitySystem = &mVisibility;
        mMaterial.Reset(new Material());
    }
    // Dots and database go while mVisibility is still in the context, so that drawables can be
    // taken out of it; only then is the pointer cleared and the saved context put back.
    ~LaserDotTest() override
    {
        mDots.clear();
        mMaterial.Reset();
        delete mDatabase;
        gGlobalContext.mVisibilitySystem = nullptr;
        gGlobalContext.Assign(mSaved);
        ObjectReferenceTracker::Destroy();
        ClassRegistry::Destroy();
    }

    // A dot made by its class name, its material set before MsgInit as its owner does.
    LaserDot* MakeDot(Material* material)
    {
        SendCreateCallback callback(mDatabase);
        auto* dot = RttiCast<LaserDot>(ClassRegistry::CreateObjectByName(String("LaserDot"), callback));
        EXPECT_NE(dot, nullptr);
        mDots.emplace_back(dot);
        dot->SetMaterial(material);
        MsgInit init(nullptr, mDatabase);
        dot->SendMessage(init);
        return dot;
    }

    GlobalContext mSaved;
    ObjectDatabase* mDatabase = nullptr;
    RecordingServices mServices;
    sensor_test::KeepingVisibility mVisibility;
    Counted<Material> mMaterial;
    std::vector<Counted<LaserDot>> mDots;
};

} // namespace

// The square is 0.2 wide with y = 0 at each corner, so the dot's Y axis stands at right angles to
// it. In its texture u rises with x and v falls as z rises: the corner x = -0.1, z = 0.1 has (0,
// 0).
TEST_F(LaserDotTest, TheDotIsARedSquareInItsOwnXZPlane)
{
    LaserDot* dot = MakeDot(mMaterial.Get());
    const MaterialPrimitiveInfo& primitive = dot->GetPrimitive();
    EXPECT_EQ(primitive.mMaterial, mMaterial.Get());
    EXPECT_EQ(primitive.mPrimitiveType, 7);
    EXPECT_EQ(primitive.mFirst, 0);
    EXPECT_EQ(primitive.mCount, 4);
    ASSERT_NE(primitive.mVertexArray, nullptr);
    VertexArray* array = primitive.mVertexArray;
    array->Lock(kVertexLockRead);
    const float positions[4][3] = {{-0.1f, 0, 0.1f}, {-0.1f, 0, -0.1f}, {0.1f, 0, 0.1f}, {0.1f, 0, -0.1f}};
    const float coordinates[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        float xyz[3];
        float uv[2];
        uint32_t colour = 0;
        // Each stream has its own stride, so vertex i is found at i times that stream's element
        // size and copied out as bytes.
        std::memcpy(xyz, array->GetMappedStream(kVertexStreamPosition) + i * array->GetElementSize(0), 12);
        std::memcpy(
            uv, array->GetMappedStream(kVertexStreamTexCoord0) + i * array->GetElementSize(kVertexStreamTexCoord0), 8);
        std::memcpy(&colour,
                    array->GetMappedStream(kVertexStreamDiffuse) + i * array->GetElementSize(kVertexStreamDiffuse), 4);
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_FLOAT_EQ(xyz[k], positions[i][k]);
        }
        EXPECT_EQ(uv[0], coordinates[i][0]);
        EXPECT_EQ(uv[1], coordinates[i][1]);
        EXPECT_EQ(colour, 0xFFFF0000u);
    }
    array->Unlock(kVertexLockRead);
}

// The entity and its drawable have separate render states, and the values differ: order 7 and mode
// 0 against 12 and 2.
TEST_F(LaserDotTest, TheDotIsAnObjectShownBackToFrontWithAFixedBox)
{
    LaserDot* dot = MakeDot(mMaterial.Get());
    EXPECT_EQ(dot->GetFlags() & kEntityThingMask, kEntityObject);
    EXPECT_EQ(dot->GetOwnRenderState().GetSortOrder(), 7u);
    EXPECT_EQ(dot->GetOwnRenderState().GetSortMode(), 0u);
    ASSERT_NE(dot->GetDrawable(), nullptr);
    EXPECT_EQ(dot->GetDrawable()->GetRenderState()->GetSortOrder(), 12u);
    EXPECT_EQ(dot->GetDrawable()->GetRenderState()->GetSortMode(), 2u);
    EXPECT_EQ(dot->GetLocalBounds()->mMax.x, 1.0f);
    EXPECT_EQ(dot->GetLocalBounds()->mMin.z, -1.0f);
    // Its extents follow its box wherever it is put: the full z extent high, the half xy diagonal wide.
    dot->SetPlacement(Vector3(5, 6, 7), Quaternion::Identity);
    // The height is 1 - (-1) = 2 along z and the radius the root of 1 + 1, though the square
    // itself reaches only 0.1 from its centre.
    EXPECT_FLOAT_EQ(dot->GetHeight(), 2.0f);
    EXPECT_FLOAT_EQ(dot->GetRadius(), std::sqrt(2.0f));
    Array<DrawRecord> records;
    dot->AddToRenderQueue(nullptr, records, *dot->GetDrawable());
    ASSERT_EQ(records.GetCount(), 1);
    EXPECT_EQ(records[0].mDrawable, dot->GetDrawable());
    EXPECT_EQ(records[0].mClipFlags, DrawRecord::kAllClipPlanes);
    // The record carries the box where the dot stands: 5 - 1 = 4.
    EXPECT_FLOAT_EQ(records[0].mBounds.mMin.x, 4.0f);
}

TEST_F(LaserDotTest, WithoutAMaterialTheDotHasNothingToDraw)
{
    LaserDot* dot = MakeDot(nullptr);
    EXPECT_EQ(dot->GetPrimitive().mMaterial, nullptr);
    EXPECT_EQ(dot->GetPrimitive().mVertexArray, nullptr);
    EXPECT_EQ(dot->GetPrimitive().mCount, 0);
    // Drawing it does nothing (it would need a renderer otherwise).
    dot->Render(nullptr, *dot->GetDrawable());
}
