/*
 * Checks when an entity's drawable enters, follows and leaves the zone manager. The fixture makes
 * its own manager the global visibility system, and Find asks it for the drawables in a box, so
 * registration is seen from outside. Showing an entity creates the drawable and hiding it takes it
 * away, as do leaving the database and destruction. In between, the drawable answers questions of
 * drawing, range and visibility from its entity.
 */
#include "entity/core/DrawableEntity.h"

#include "base/containers/Counted.h"
#include "entity/core/Entity.h"
#include "lighting/zones/ZoneManager.h"
#include "tests/entity/EntityTestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace
{

// The entity world with a zone manager as the current visibility system.
class DrawableEntityTest : public EntityWorld
{
protected:
    DrawableEntityTest() { gGlobalContext.mVisibilitySystem = &mZones; }
    // The global is cleared before mZones is destroyed, so whatever the base class tears down
    // afterwards does not reach a dead manager.
    ~DrawableEntityTest() override { gGlobalContext.mVisibilitySystem = nullptr; }

    // The drawables the zone manager finds in the box.
    Array<DrawableObject*> Find(const Box& box)
    {
        Array<DrawableObject*> found;
        mZones.QueryBox(box, found);
        return found;
    }

    ZoneManager mZones;
};

// Two unit boxes 100 apart along x, far enough that an entity at one is not found in the other.
const Box kAtOrigin(Vector3(-0.5f, -0.5f, -0.5f), Vector3(0.5f, 0.5f, 0.5f));
const Box kFarAway(Vector3(99.5f, -0.5f, -0.5f), Vector3(100.5f, 0.5f, 0.5f));

} // namespace

TEST_F(DrawableEntityTest, AShownEntityIsFoundWhereItIsAndGoneOnceHidden)
{
    TestEntity* entity = MakeEntity("Shown");
    DrawableRenderState state;
    state.mFlags = 0x5;
    EXPECT_TRUE(entity->SetDrawable(true, state));
    DrawableEntity* drawable = entity->GetDrawable();
    ASSERT_NE(drawable, nullptr);
    EXPECT_EQ(drawable->GetRenderState()->mFlags, 0x5u);

    Array<DrawableObject*> found = Find(kAtOrigin);
    ASSERT_EQ(found.GetCount(), 1);
    EXPECT_EQ(found[0], drawable);
    // Seen as a core object the drawable is its entity.
    EXPECT_EQ(RttiCast<CoreObject>(found[0]), entity);
    EXPECT_EQ(RttiCast<DrawableEntity>(found[0]), drawable);
    EXPECT_STREQ(found[0]->GetRttiNode()->GetName(), "DrawableEntity");

    // A move takes it along.
    entity->Teleport(Vector3(100.0f, 0.0f, -1.0f), Quaternion::Identity, true);
    EXPECT_EQ(Find(kAtOrigin).GetCount(), 0);
    EXPECT_EQ(Find(kFarAway).GetCount(), 1);
    Box bounds;
    drawable->GetBounds(bounds);
    // The entity's box starts at (-1, -1, 0) from its position, so at (100, 0, -1) its minimum is
    // (99, -1, -1).
    EXPECT_EQ(bounds.mMin, Vector3(99.0f, -1.0f, -1.0f));

    // Shown again only changes the state.
    state.mFlags = 0x9;
    EXPECT_TRUE(entity->SetDrawable(true, state));
    EXPECT_EQ(entity->GetDrawable(), drawable);
    EXPECT_EQ(drawable->GetRenderState()->mFlags, 0x9u);

    EXPECT_TRUE(entity->SetDrawable(false, state));
    EXPECT_EQ(entity->GetDrawable(), nullptr);
    EXPECT_EQ(Find(kFarAway).GetCount(), 0);
    // Nothing left to hide.
    EXPECT_FALSE(entity->SetDrawable(false, state));
}

TEST_F(DrawableEntityTest, WithoutAVisibilitySystemNothingIsShown)
{
    TestEntity* entity = MakeEntity("Unseen");
    gGlobalContext.mVisibilitySystem = nullptr;
    // True comes back although no drawable is made, so the result alone does not tell whether the
    // entity is shown.
    EXPECT_TRUE(entity->SetDrawable(true, DrawableRenderState()));
    EXPECT_EQ(entity->GetDrawable(), nullptr);
}

TEST_F(DrawableEntityTest, TheDrawableAsksItsEntity)
{
    TestEntity* entity = MakeEntity("Asked");
    ASSERT_TRUE(entity->SetDrawable(true, DrawableRenderState()));
    DrawableEntity* drawable = entity->GetDrawable();
    Array<DrawRecord> records;
    drawable->AddToDrawList(nullptr, records);
    EXPECT_EQ(entity->mQueued, 1);

    const Vector3 near(3.0f, 0.0f, 0.0f);
    const Vector3 far(5.0f, 0.0f, 0.0f);
    // A negative distance and FLT_MAX both mean no limit: even a point a million units away is in
    // range.
    for (float unlimited : {-1.0f, FLT_MAX})
    {
        entity->mDrawDistance = unlimited;
        EXPECT_TRUE(drawable->IsInVisibleRange(Vector3(1e6f, 0.0f, 0.0f)));
    }
    // With a limit of 4, distance 3 is in range and 5 is not. Exactly 4 is out too, so the
    // comparison is strict.
    entity->mDrawDistance = 4.0f;
    EXPECT_TRUE(drawable->IsInVisibleRange(near));
    EXPECT_FALSE(drawable->IsInVisibleRange(far));
    EXPECT_FALSE(drawable->IsInVisibleRange(Vector3(4.0f, 0.0f, 0.0f)));

    EXPECT_TRUE(drawable->IsVisible());
    entity->SetVisible(false);
    EXPECT_FALSE(drawable->IsVisible());
}

TEST_F(DrawableEntityTest, LeavingTheDatabaseOrGoingTakesTheDrawableOut)
{
    TestEntity* leaver = MakeEntity("Leaver");
    ASSERT_TRUE(leaver->SetDrawable(true, DrawableRenderState()));
    // Removal alone takes the drawable out; no call to hide it comes first. The empty box also
    // lets the next count of 1 stand for the loose entity only.
    mDatabase->RemoveObject(leaver);
    EXPECT_EQ(Find(kAtOrigin).GetCount(), 0);

    // An entity that never was in a database, destroyed while shown, leaves nothing behind in the zones.
    Counted<TestEntity> loose(new TestEntity());
    // Made with new and not through MakeEntity, so the placement is set up by hand before it is
    // shown.
    loose->InitPlacement();
    ASSERT_TRUE(loose->SetDrawable(true, DrawableRenderState()));
    EXPECT_EQ(Find(kAtOrigin).GetCount(), 1);
    loose = nullptr;
    EXPECT_EQ(Find(kAtOrigin).GetCount(), 0);
}
