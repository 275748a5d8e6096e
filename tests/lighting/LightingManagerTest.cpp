/*
 * Registers lights with a LightingManager and checks what a drawable or a bare box then receives:
 * indices of dynamic lights in the slots of its LightingRecord, and static colours in its ambient
 * cube. A test files its lights, runs AssignLights with a view to build the frame's lists and the
 * light tree, and only then calls LightDrawable, LightBounds or SelectDynamicLights, which work
 * from that state. A visibility change therefore needs another AssignLights before it shows in the
 * frame's lists. The managers are local to their tests, but the statistics and the shadow light
 * list are reached through static functions of the class.
 */
#include "lighting/LightingManager.h"

#include "core/object/MsgBase.h"
#include "lighting/DynamicOmniLight.h"
#include "lighting/FlickerLight.h"
#include "lighting/Light.h"
#include "lighting/LightZone.h"
#include "mesh/drawable/RenderView.h"
#include "tests/lighting/LightingTestSupport.h"

#include <gtest/gtest.h>

namespace
{

// The helper drops its own reference once the manager has taken one, so the returned pointer is
// borrowed: it stays good only while the manager keeps the light.
DynamicOmniLight* AddDynamicLight(LightingManager& manager, const Vector3& position, float range)
{
    DynamicOmniLight* light = MakeHeld<DynamicOmniLight>();
    light->SetTranslation(position.x, position.y, position.z);
    light->SetRange(range);
    light->SetVisible(true);
    manager.AddObject(light);
    light->Release();
    return light;
}

// Ownership is as in AddDynamicLight: the caller gets a borrowed pointer and must not release it.
// These lights go into the light tree and feed the ambient cube; they take no frame index.
OmniLight* AddOmniLight(LightingManager& manager, const Vector3& position, Colour diffuse)
{
    OmniLight* light = MakeHeld<OmniLight>();
    light->mDiffuse = diffuse;
    light->SetTranslation(position.x, position.y, position.z);
    light->SetIntensity(1.0f, 1);
    light->SetVisible(true);
    manager.AddObject(light);
    light->Release();
    return light;
}

} // namespace

using LightingManagerTest = LightingTest;

// Traces the setters at both ends: a request of 8 is stored as 4, the number of slots in a record,
// 2 is kept as it is, and a shadow limit of -3 becomes 0.
TEST_F(LightingManagerTest, LimitsAreStoredClampedToTheRecordsSlots)
{
    LightingManager manager;
    EXPECT_EQ(manager.GetMaxProjectors(), 4); // the default 8, through the setter
    EXPECT_EQ(manager.GetMaxLights(), 4);
    manager.SetMaxLights(8, 1);
    EXPECT_EQ(manager.GetMaxLights(), 4);
    manager.SetMaxShadows(-3, 1);
    EXPECT_EQ(manager.GetMaxShadows(), 0);
    manager.SetMaxLights(2, 1);
    EXPECT_EQ(manager.GetMaxLights(), 2);
}

// The farthest light is added first, so filling the slots in order of registration would fail
// here. With a limit of 2, the lights at squared distances 1 and 4 win, and the one at 9 is
// dropped although its range of 10 reaches the drawable.
TEST_F(LightingManagerTest, TheNearestDynamicLightsFillTheSlotsUpToMaxLights)
{
    LightingManager manager;
    manager.SetMaxLights(2, 1);
    // Squared distances 9, 1 and 4 from the drawable's centre.
    DynamicOmniLight* far = AddDynamicLight(manager, Vector3(3, 0, 0), 10.0f);
    DynamicOmniLight* nearest = AddDynamicLight(manager, Vector3(0, 1, 0), 10.0f);
    DynamicOmniLight* middle = AddDynamicLight(manager, Vector3(0, 0, 2), 10.0f);
    RenderView view;
    manager.AssignLights(&view);
    ASSERT_EQ(manager.GetDynamicLights().GetCount(), 3);
    (void)far;

    LitDrawable drawable(BoxAround(Vector3(0, 0, 0), 0.5f));
    manager.LightDrawable(&drawable);
    const LightingRecord& record = drawable.GetLightInfo();
    // A slot holds the light's index in the frame's list, not its rank by distance, so the
    // expected value has to come from the light itself.
    EXPECT_EQ(record.mLightSlots[0], nearest->GetFrameLightIndex());
    EXPECT_EQ(record.mLightSlots[1], middle->GetFrameLightIndex());
    EXPECT_EQ(record.mLightSlots[2], LightingRecord::kEmptySlot);
    EXPECT_EQ(record.mLightSlots[3], LightingRecord::kEmptySlot);
}

TEST_F(LightingManagerTest, OnlyUsableDynamicLightsJoinTheFrame)
{
    struct Case
    {
        float mRange;
        uint32_t mDiffuse;
        bool mVisible;
        bool mTaken;
    };
    const Case cases[] = {
        {4.0f, 0xFFFFFFFFu, true, true},   {0.005f, 0xFFFFFFFFu, true, false}, // too small
        {4.0f, 0xFF000000u, true, false},                                      // opaque black
        {4.0f, 0x00000000u, true, true},   // black, but not opaque: taken with a zero colour
        {4.0f, 0xFFFFFFFFu, false, false}, // hidden
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "range " << c.mRange << " diffuse " << std::hex << c.mDiffuse);
        // A fresh manager for each case keeps the count at 0 or 1. Colour and visibility are
        // changed after the light is added, which shows that AssignLights judges the light's state
        // at the time of the call.
        LightingManager manager;
        DynamicOmniLight* light = AddDynamicLight(manager, Vector3(0, 0, 0), c.mRange);
        light->mDiffuse = Colour(c.mDiffuse);
        light->SetVisible(c.mVisible);
        RenderView view;
        manager.AssignLights(&view);
        EXPECT_EQ(manager.GetDynamicLights().GetCount(), c.mTaken ? 1 : 0);
    }
}

TEST_F(LightingManagerTest, CachedStaticColoursAreNotRecomputedWhileNothingChanges)
{
    LightingManager manager;
    OmniLight* light = AddOmniLight(manager, Vector3(2, 0, 0), Colour(255, 255, 255));
    RenderView view;
    manager.AssignLights(&view);

    LitDrawable drawable(BoxAround(Vector3(0, 0, 0), 0.5f));
    // The cache value tells the states apart: 2 allows caching with nothing stored yet, 3 means
    // the stored colours are valid, and 0 means the drawable never caches.
    drawable.SetLightingCache(2); // a drawable that keeps its colours
    manager.LightDrawable(&drawable);
    const uint32_t lit = drawable.GetLightInfo().mAmbient[1];
    EXPECT_NE(lit, 0u);
    EXPECT_EQ(drawable.GetLightingCache(), 3u);

    // A colour change moves nothing in the tree: the cached colours stay.
    light->mDiffuse = Colour(0, 0, 0);
    // Clearing the counters here ensures that the tree change counted further down comes from
    // moving the light, not from the setup.
    LightingManager::ResetStatistics();
    manager.LightDrawable(&drawable);
    EXPECT_EQ(drawable.GetLightInfo().mAmbient[1], lit);

    // Moving the light changes the tree: the next draw recomputes.
    light->SetTranslation(2, 0, 0.1f);
    light->SetChanged();
    EXPECT_GT(LightingManager::GetStatistics().mTreeChanges, 0);
    manager.LightDrawable(&drawable);
    EXPECT_NE(drawable.GetLightInfo().mAmbient[1], lit);

    // A drawable that never caches is recomputed every time.
    LitDrawable uncached(BoxAround(Vector3(0, 0, 0), 0.5f));
    manager.LightDrawable(&uncached);
    EXPECT_EQ(uncached.GetLightingCache(), 0u);
}

// The light at distance 1 with range 4 reaches the box, so the cache value stays at 2 instead of
// rising to 3, and the static colours are not taken as valid on the next draw. Slot 0 holds 0
// because this is the frame's only dynamic light.
TEST_F(LightingManagerTest, ADynamicLightTouchingADrawableInvalidatesItsCache)
{
    LightingManager manager;
    AddOmniLight(manager, Vector3(2, 0, 0), Colour(255, 255, 255));
    AddDynamicLight(manager, Vector3(0, 1, 0), 4.0f);
    RenderView view;
    manager.AssignLights(&view);
    LitDrawable drawable(BoxAround(Vector3(0, 0, 0), 0.5f));
    drawable.SetLightingCache(2);
    manager.LightDrawable(&drawable);
    EXPECT_EQ(drawable.GetLightingCache(), 2u);
    EXPECT_EQ(drawable.GetLightInfo().mLightSlots[0], 0);
}

TEST_F(LightingManagerTest, APrelitDrawableTakesDynamicLightsIntoItsColours)
{
    LightingManager manager;
    DynamicOmniLight* light = AddDynamicLight(manager, Vector3(1, 0, 0), 2.0f);
    light->mDiffuse = Colour(255, 255, 255, 255);
    RenderView view;
    manager.AssignLights(&view);
    // The light lies on the +x side, which is entry 1 of the cube; entry 0 faces away. The falloff
    // uses squares: distance 1 and range 2 give 1/4. So entry 1 gets 255 x 0.75 = 191.25, stored
    // as 191, and entry 0 a tenth of that, stored as 19.
    LitDrawable drawable(BoxAround(Vector3(0, 0, 0), 0.25f));
    drawable.mState.SetPrelit(true);
    manager.LightDrawable(&drawable);
    const LightingRecord& record = drawable.GetLightInfo();
    EXPECT_EQ(record.mLightSlots[0], LightingRecord::kEmptySlot);
    // fall = 1 - 1/4 = 0.75: the facing side takes 255 x 0.75, the others the ambient tenth of it.
    EXPECT_EQ(Colour(record.mAmbient[1]).GetRed(), 191);
    EXPECT_EQ(Colour(record.mAmbient[0]).GetRed(), 19);
    // The next frame's draw starts from a clear cube: the light does not build up, and goes when the light goes.
    manager.LightDrawable(&drawable);
    EXPECT_EQ(Colour(drawable.GetLightInfo().mAmbient[1]).GetRed(), 191);
    light->SetVisible(false);
    // Hiding the light is not enough by itself: the frame's list must be rebuilt before the draw
    // can come out black.
    manager.AssignLights(&view);
    manager.LightDrawable(&drawable);
    EXPECT_EQ(drawable.GetLightInfo().mAmbient[1], 0u);
}

// Indices start at 0, so 255 lights use 0 to 254, and the last one sits just below kEmptySlot. One
// more light would get the value that marks a slot as empty. The three extra lights are left out
// of the frame's list.
TEST_F(LightingManagerTest, NoMoreThan255DynamicLightsGetAFrameIndex)
{
    LightingManager manager;
    for (int i = 0; i < LightingManager::kMaxFrameLights + 3; ++i)
    {
        AddDynamicLight(manager, Vector3(static_cast<float>(i), 0, 0), 1.0f);
    }
    RenderView view;
    manager.AssignLights(&view);
    ASSERT_EQ(manager.GetDynamicLights().GetCount(), LightingManager::kMaxFrameLights);
    EXPECT_EQ(manager.GetDynamicLights().GetLast()->GetFrameLightIndex(), LightingRecord::kEmptySlot - 1);
}

TEST_F(LightingManagerTest, ADrawableWithoutUsableMaterialIsLeftAlone)
{
    LightingManager manager;
    AddDynamicLight(manager, Vector3(0, 0, 0), 4.0f);
    RenderView view;
    manager.AssignLights(&view);
    LitDrawable drawable;
    drawable.mState.SetMaterialUnusable(true);
    // The 7 is a planted value that no light here could produce, as the only light has index 0.
    // Finding it afterwards proves the record was neither filled nor cleared.
    drawable.GetLightInfo().mLightSlots[0] = 7;
    manager.LightDrawable(&drawable);
    EXPECT_EQ(drawable.GetLightInfo().mLightSlots[0], 7);
    // A null drawable must be accepted; the check is simply that the call returns.
    manager.LightDrawable(nullptr);
}

TEST_F(LightingManagerTest, ADynamicLitFlagLightReturnsToTheTreeWhileVisible)
{
    LightingManager manager;
    OmniLight* light = AddOmniLight(manager, Vector3(0, 0, 0), Colour(255, 255, 255));
    light->SetLitFlag(kLitDynamic, 1);
    RenderView view;
    manager.AssignLights(&view); // the rebuild leaves it out, the light pass puts it back
    EXPECT_TRUE(light->IsInTree());
    EXPECT_EQ(manager.GetEnabledLights().GetCount(), 1);
    // A second visibility change of a member light takes it out until the next light pass.
    light->SetLitFlag(kLitStatic, 1);
    // The light is already visible, so the value does not change, yet the call still takes it out
    // of the tree. Until the next AssignLights it is missing there.
    light->SetVisible(true);
    EXPECT_FALSE(light->IsInTree());
    manager.AssignLights(&view);
    EXPECT_TRUE(light->IsInTree());
}

// Of two visible lights only the one with the shadow flag is listed. The second pass shows that
// the list is rebuilt rather than added to, since hiding the caster empties it.
TEST_F(LightingManagerTest, ShadowCastingLightsAreListedEachFrame)
{
    LightingManager manager;
    OmniLight* caster = AddOmniLight(manager, Vector3(0, 0, 0), Colour(255, 255, 255));
    caster->mCastDynamicShadows = true;
    AddOmniLight(manager, Vector3(5, 0, 0), Colour(255, 255, 255));
    RenderView view;
    manager.AssignLights(&view);
    ASSERT_EQ(LightingManager::GetShadowLightList().GetCount(), 1);
    EXPECT_EQ(LightingManager::GetShadowLightList()[0], caster);
    caster->SetVisible(false);
    manager.AssignLights(&view);
    EXPECT_EQ(LightingManager::GetShadowLightList().GetCount(), 0);
}

TEST_F(LightingManagerTest, FlickerLightsAreUpdatedWithTheViewsTimeStep)
{
    LightingManager manager;
    FlickerLight* light = MakeHeld<FlickerLight>();
    light->SetRange(4.0f);
    light->SetVisible(false); // updated whether visible or not
    light->mSineWave = true;
    light->mSineBase = 1.0f;
    light->mSineAmplitude = 0.5f;
    manager.AddObject(light);
    RenderView view;
    view.mTimeStep = 0.25f;
    manager.AssignLights(&view);
    // The step of 0.25 brings the sine to its peak of 1, giving 1.0 + 0.5 x 1 = 1.5.
    EXPECT_FLOAT_EQ(light->mIntensity, 1.5f);
    light->Release();
}

TEST_F(LightingManagerTest, BoundsAreLitWithoutACache)
{
    LightingManager manager;
    AddOmniLight(manager, Vector3(1, 0, 0), Colour(255, 255, 255));
    AddDynamicLight(manager, Vector3(0, 1, 0), 4.0f);
    RenderView view;
    manager.AssignLights(&view);
    const Box bounds = BoxAround(Vector3(0, 0, 0), 0.25f);
    const LightingRecord lit = manager.LightBounds(bounds, false, nullptr);
    EXPECT_NE(lit.mAmbient[1], 0u);
    EXPECT_EQ(lit.mLightSlots[0], 0);
    // Prelit bounds take no static colours; the dynamic light goes into the cube instead of a slot.
    const LightingRecord prelit = manager.LightBounds(bounds, true, nullptr);
    EXPECT_EQ(prelit.mLightSlots[0], LightingRecord::kEmptySlot);
    // The static light lies on x and the dynamic one on y. Equal x sides (entries 0 and 1) show
    // that the static light was skipped, while the brighter +y side (entry 3 against 2) shows that
    // the dynamic one went in.
    EXPECT_EQ(Colour(prelit.mAmbient[1]).GetRed(), Colour(prelit.mAmbient[0]).GetRed());
    EXPECT_GT(Colour(prelit.mAmbient[3]).GetRed(), Colour(prelit.mAmbient[2]).GetRed());
}

// The return value reports that a light reaches the box, apart from whether a slot was free for
// it. SelectDynamicLights is called directly because LightDrawable does not hand that result on.
TEST_F(LightingManagerTest, ANegativeMaxLightsReportsATouchButFillsNoSlot)
{
    LightingManager manager;
    manager.SetMaxLights(-1, 1);
    AddDynamicLight(manager, Vector3(0, 1, 0), 4.0f);
    RenderView view;
    manager.AssignLights(&view);
    LightingRecord record;
    EXPECT_TRUE(manager.SelectDynamicLights(BoxAround(Vector3(0, 0, 0), 0.5f), false, record));
    EXPECT_EQ(record.mLightSlots[0], LightingRecord::kEmptySlot);
}

TEST_F(LightingManagerTest, PreLoadEmptiesTheTreeUntilTheNextViewRebuildsIt)
{
    LightingManager manager;
    OmniLight* light = AddOmniLight(manager, Vector3(0, 0, 0), Colour(255, 255, 255));
    RenderView view;
    manager.AssignLights(&view);
    EXPECT_FALSE(manager.IsTreeDirty());
    EXPECT_TRUE(light->IsInTree());
    MsgPreLoad preLoad;
    manager.OnPreLoad(preLoad);
    EXPECT_TRUE(manager.IsTreeDirty());
    EXPECT_EQ(manager.GetLightTree().CountObjects(), 0);
    // While the tree is dirty, changes are not filed.
    light->SetChanged();
    EXPECT_EQ(LightingManager::GetStatistics().mTreeChanges, 0);
    // Pre-load empties the tree but leaves the light registered, so the rebuild finds it again and
    // the count returns to 1.
    manager.AssignLights(&view);
    EXPECT_EQ(manager.GetLightTree().CountObjects(), 1);
}

// A light flagged kLitDynamic enters the tree by the light pass instead of the rebuild, so removal
// must work for both ways in.
TEST_F(LightingManagerTest, ARemovedLightLeavesTheTreeWhateverItsLitFlag)
{
    for (int32_t flag : {kLitStatic, kLitDynamic})
    {
        SCOPED_TRACE(flag);
        LightingManager manager;
        OmniLight* light = AddOmniLight(manager, Vector3(0, 0, 0), Colour(255, 255, 255));
        light->SetLitFlag(flag, 1);
        RenderView view;
        manager.AssignLights(&view);
        ASSERT_TRUE(light->IsInTree());
        // This call destroys the light, so the pointer must not be used afterwards. A tree entry
        // left behind would dangle, and the later AssignLights and LightDrawable would run into
        // it.
        manager.RemoveObject(light); // the manager held the last reference
        EXPECT_EQ(manager.GetLightTree().CountObjects(), 0);
        manager.AssignLights(&view);
        LitDrawable drawable;
        manager.LightDrawable(&drawable);
        EXPECT_EQ(drawable.GetLightInfo().mAmbient[1], 0u);
    }
}
