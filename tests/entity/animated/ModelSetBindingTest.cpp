/*
 * Tests the binding that gives an animated entity its current model set, state machine and pose,
 * and that lets the game reach them by ids and names. Most tests drive one entity through whole
 * frames and read the height of a ramp animation, which grows with the time played and so shows
 * when a pose was evaluated. Others switch sets, shoot at the posed bones, give values to bones by
 * name patterns, and queue or draw the entity. Bone values sit in a cache that is shared by all
 * bindings, so tests that depend on it have to mind what it holds. At the end a noting owner and a
 * recording mesh show what reaches the handler and the mesh.
 */
#include "entity/animated/ModelSetBinding.h"

#include "anim/skeletal/CollisionSkinnedObject.h"
#include "anim/statemachine/AnimationMessages.h"
#include "anim/statemachine/AnimationState.h"
#include "anim/statemachine/AnimationStateMachine.h"
#include "base/system/ConsoleSystem.h"
#include "collision/resources/CollisionResourceBox.h"
#include "core/object/MsgBase.h"
#include "entity/core/DrawableEntity.h"
#include "entity/core/EntityHitQuery.h"
#include "tests/entity/AnimatedTestSupport.h"
#include "tests/support/GlobalStateGuards.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{

// 1/32 is exact in binary, so the sums of steps carry no rounding error: four steps are exactly
// 0.125.
constexpr float kStep = 1.0f / 32.0f;

class ModelSetBindingTest : public AnimatedWorld
{
protected:
    // Checks for null itself, since a fatal assertion can't be used in a constructor. Without an
    // entity mBinding stays null, which the first test asserts against.
    ModelSetBindingTest()
    {
        mEntity = MakeAnimated("Bob");
        mBinding = mEntity != nullptr ? mEntity->GetBinding() : nullptr;
    }

    // One frame of the entity manager's passes that animate: phase 0, phase 1, phase 3.
    void Frame(float dt = kStep)
    {
        mEntity->UpdatePhase(0, dt);
        mEntity->UpdatePhase(1, dt);
        mEntity->UpdatePhase(3, dt);
    }

    String StateName() const
    {
        // There may be no current state; the name is then empty, so a comparison fails and doesn't
        // crash.
        AnimationState* state = mBinding->GetStateMachine()->GetCurrentState();
        return state != nullptr ? state->GetName() : String();
    }

    AnimatedEntity* mEntity = nullptr;
    ModelSetBinding* mBinding = nullptr;
};

TEST_F(ModelSetBindingTest, AFreshBindingTakesTheFirstSetAndPosesAtFullRateEveryFrame)
{
    ASSERT_NE(mBinding, nullptr);
    EXPECT_EQ(mBinding->GetCurrentIndex(), 0);
    EXPECT_EQ(mBinding->GetCurrentSet().mName, "Walk");
    EXPECT_EQ(mBinding->GetStateMachineName(), "Soldierly");
    EXPECT_FLOAT_EQ(mBinding->GetUpdateRate(), -1.0f);
    EXPECT_FALSE(mBinding->IsReducedRate());
    for (int frame = 1; frame <= 5; ++frame)
    {
        // At full rate a pose is evaluated in each frame, so the ramp stands at the time played:
        // 3/32 after frame 3. Evaluating twice in a frame, or skipping one, would show at once.
        Frame();
        EXPECT_FLOAT_EQ(RampOf(*mBinding), kStep * float(frame)) << "frame " << frame;
    }
    // The entity's bounds follow the pose.
    EXPECT_EQ(mEntity->GetLocalBounds()->mMin.x, mBinding->GetPoseBounds().mMin.x);
    EXPECT_EQ(mEntity->GetLocalBounds()->mMax.z, mBinding->GetPoseBounds().mMax.z);
}

TEST_F(ModelSetBindingTest, AtAReducedRateAPoseIsEvaluatedEachTenthOfASecondAndInterpolatedBetween)
{
    // Ten poses a second make an interval of 0.1 s. The setting has no effect in these tests until
    // the reduced rate is switched on as well.
    mBinding->SetUpdateRate(10.0f);
    mBinding->SetReducedRate(true);
    // Frames of 1/32 s: poses are due at 0.125 s and 0.25 s; between them the frames blend the last two evaluated.
    const float expected[] = {0.0f, 0.0f, 0.0f, 0.125f, 0.0390625f, 0.078125f, 0.1171875f, 0.25f, 0.1640625f};
    int frame = 0;
    for (float ramp : expected)
    {
        Frame();
        ++frame;
        EXPECT_NEAR(RampOf(*mBinding), ramp, 1e-6f) << "frame " << frame;
    }
    // Frame 9 only blended, so the last evaluated pose is still the one of frame 8.
    EXPECT_FLOAT_EQ(mBinding->GetLastPoseTime(), 0.25f);
}

TEST_F(ModelSetBindingTest, LodBoneSetsShareAnEntryPerThresholdStaySortedAndSkipTheirBones)
{
    // The two sets at 0.5 share one entry whose mask is 0x3; Far alone at 0.25 has 0x2, so Head is
    // bit 0x1. The entry for 0.25 is added last and still comes first. The threshold 7 is held to
    // 1, and "Bags", which the skeleton doesn't know, is refused.
    EXPECT_TRUE(mBinding->AddLodBoneSet(String("Far"), 0.5f));
    EXPECT_TRUE(mBinding->AddLodBoneSet(String("Head"), 0.5f));
    EXPECT_TRUE(mBinding->AddLodBoneSet(String("Head"), 7.0f));
    EXPECT_TRUE(mBinding->AddLodBoneSet(String("Far"), 0.25f));
    EXPECT_FALSE(mBinding->AddLodBoneSet(String("Bags"), 0.1f));
    const Array<ModelSetBinding::LodEntry>& table = mBinding->GetLodTable();
    ASSERT_EQ(table.GetCount(), 3);
    EXPECT_FLOAT_EQ(table[0].mThreshold, 0.25f);
    EXPECT_EQ(table[0].mBoneSetMask, 0x2u);
    EXPECT_FLOAT_EQ(table[1].mThreshold, 0.5f);
    EXPECT_EQ(table[1].mBoneSetMask, 0x3u);
    EXPECT_FLOAT_EQ(table[2].mThreshold, 1.0f);

    // A set whose threshold the LOD value reaches is not evaluated: the ramp's bone is in "Feet".
    Frame();
    const float before = RampOf(*mBinding);
    // A threshold of 0 is already reached by the LOD value the binding starts with, so the next
    // frame leaves the bone where the last one put it.
    EXPECT_TRUE(mBinding->AddLodBoneSet(String("Feet"), 0.0f));
    Frame();
    EXPECT_FLOAT_EQ(RampOf(*mBinding), before);
    // -1 lies below all the thresholds, so the set is evaluated again. The ramp jumps to three
    // steps: time went on during the frame that was skipped.
    mBinding->SetLodValue(-1.0f);
    Frame();
    EXPECT_FLOAT_EQ(RampOf(*mBinding), 3.0f * kStep);
}

TEST_F(ModelSetBindingTest, ActivatingASetKeepsOrRetakesTheSkeletonAndTheMachineAsAsked)
{
    struct Case
    {
        const char* mSet;
        bool mKeepIfSame;
        bool mStateKept;
        bool mSkeletonChanged;
        bool mSameMachine;
    } cases[] = {
        {"Run", true, true, false, true},    // same skeleton and machine: both kept
        {"Run", false, false, true, false},  // taken again
        {"Still", true, true, false, false}, // another machine, the state carried over by name
        {"Bare", true, true, false, true},   // no machine of its own: the previous one stays
        {"Tall", true, true, true, true},    // another skeleton, the same machine
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mSet);
        bool stateKept = false;
        bool skeletonChanged = false;
        // Each row starts from "Walk" taken afresh, and the frame after it gives the machine a
        // current state that there is something to carry over.
        ASSERT_TRUE(mBinding->ActivateModelSetByName(String("Walk"), false, stateKept, skeletonChanged));
        Frame();
        // Kept for a comparison of addresses; it isn't read again after the switch, which may
        // replace the machine.
        const AnimationStateMachine* machine = mBinding->GetStateMachine();

        EXPECT_TRUE(mBinding->ActivateModelSetByName(String(c.mSet), c.mKeepIfSame, stateKept, skeletonChanged));

        EXPECT_EQ(stateKept, c.mStateKept);
        EXPECT_EQ(skeletonChanged, c.mSkeletonChanged);
        EXPECT_EQ(mBinding->GetStateMachine() == machine, c.mSameMachine);
        EXPECT_EQ(mBinding->GetCurrentSet().mName, c.mSet);
        // The pose has to move to the new skeleton together with the set, or its matrices would
        // belong to other bones.
        EXPECT_EQ(mBinding->GetMainPose().GetSkeleton(), mBinding->GetSkeleton());
        // Holds for "Bare" too: a set without a state machine of its own is left with one after it
        // has been activated.
        EXPECT_NE(mBinding->GetCurrentSet().mAnimationManager.Get(), nullptr);
    }
}

TEST_F(ModelSetBindingTest, AMissingModelSetStopsTheProgramWithAFailureAndTheSetsItHas)
{
    SystemObjectGuard system;
    // The exit checks match what the child process writes to its error stream, so the message is
    // sent there. The lambda captures nothing, as it has to become a plain function pointer.
    gSystem->mMessageFunction = [](const char* text, const char* caption, int, int, int)
    {
        std::fprintf(stderr, "[%s] %s", caption, text);
        return 0;
    };
    const std::string expected = "[FatalError] ModelSet 'Crawl' not found !!!\nIf this modelset is for a weapon, make "
                                 "sure the weapon is loaded in the MissionScript !!!\nFound modelsets : 5\n0 : Walk\n"
                                 "1 : Run\n2 : Still\n3 : Bare\n4 : Tall\n";
    bool stateKept = false;
    bool skeletonChanged = false;
    // The statement runs in a child process, which must end with code 1 and the whole text above,
    // the numbered list of the five sets included. The test itself goes on afterwards.
    EXPECT_EXIT((void)mBinding->ActivateModelSetByName(String("Crawl"), true, stateKept, skeletonChanged),
                testing::ExitedWithCode(1), testing::HasSubstr(expected));
    EXPECT_EXIT(
        {
            float length = 0.0f;
            Vector3 motion;
            (void)mBinding->GetAnimationMotion(String("ramp"), length, motion, String("Crawl"), -1.0f);
        },
        testing::ExitedWithCode(1),
        testing::HasSubstr("AnimationManager not found for ModelSet 'Crawl' - the ModelSet probably doesn't exist !"));
}

TEST_F(ModelSetBindingTest, TheEntityQueuesItsModelInItsPoseLitByItsDrawableAndTheHandlerPartIsTheWholeEntity)
{
    Frame();
    // The entity is moved after its frame, and the record below has x = 5 all the same: the
    // placement is read when the model is queued, not when it is posed.
    mEntity->SetPlacement(Vector3(5.0f, 0.0f, 0.0f), Quaternion::Identity);
    // The extra set is there to show that it adds no record of its own.
    mBinding->AddExtraModelSet(String("Tall"));
    Array<DrawRecord> records;
    DrawableEntity drawable(mEntity, DrawableRenderState::GetDefault());
    mEntity->AddToRenderQueue(nullptr, records, drawable);
    // The primary mesh only: the extra sets are streamed with it, not drawn.
    ASSERT_EQ(records.GetCount(), 1);
    EXPECT_EQ(records[0].mResource, mMesh.Get());
    EXPECT_EQ(SkinnedMeshResource::GetBoneMatrices(records[0]), mBinding->GetMainPose().GetMatrices());
    EXPECT_EQ(SkinnedMeshResource::GetRecordSkeleton(records[0]), mSkeleton.Get());
    EXPECT_FLOAT_EQ(records[0].mWorldMatrix.GetTranslation().x, 5.0f);
    // The lights the view gave the entity's drawable; without them the model draws black.
    EXPECT_EQ(records[0].mLightInfo, &drawable.GetLightInfo());

    EXPECT_EQ(mBinding->GetOwnerObject(), static_cast<CoreObject*>(mEntity));
    // Starts from the handler part of the entity and must lead back to the whole object at its own
    // address.
    EXPECT_EQ(RttiCast<AnimatedEntity>(static_cast<AnimationMsgHandler*>(mEntity)), mEntity);
}

TEST_F(ModelSetBindingTest, MeshHitsAreTestedAgainstTheHitBonesAsThePosePlacesThem)
{
    // The head (bone 6, 0.6 above the ramp's bone) carries a box of half size 0.1.
    Counted<CollisionResourceBox> box(new CollisionResourceBox());
    box->SetLocalBounds(Box(Vector3(-0.1f, -0.1f, -0.1f), Vector3(0.1f, 0.1f, 0.1f)));
    // This skeleton belongs to the fixture's world. A bone needs both a shape and the hit flag
    // here to be tested, and the shape is taken off again at the end.
    StaticBone& head = mSkeleton->GetBones()[6];
    head.SetShape(box.Get());
    head.mFlags |= StaticBone::kFlagHitBone;
    // Raises the entity by 1, which puts the middle of the head at 1 + 0.6 = 1.6, the height of
    // the shots below.
    mEntity->SetPlacement(Vector3(0.0f, 0.0f, 1.0f), Quaternion::Identity);
    Frame();
    const float x = kStep; // where the ramp has moved the head
    struct Case
    {
        const char* mName;
        int mKind;
        Vector3 mStart;
        Vector3 mEnd;
        float mRadius;
        bool mHit;
        float mDistance;
    } cases[] = {
        {"a shot at the head", EntityHitQuery::kSegment, {x, -5, 1.6f}, {x, 5, 1.6f}, 0, true, 4.9f},
        {"a shot from behind", EntityHitQuery::kSegment, {x, 5, 1.6f}, {x, -5, 1.6f}, 0, true, 4.9f},
        {"a shot over it", EntityHitQuery::kSegment, {x, -5, 2.0f}, {x, 5, 2.0f}, 0, false, 0},
        {"a shot where the head was before the pose",
         EntityHitQuery::kSegment,
         {0.2f, -5, 1.6f},
         {0.2f, 5, 1.6f},
         0,
         false,
         0},
        {"a blast by the head", EntityHitQuery::kSphere, {x, 0.15f, 1.6f}, {}, 0.1f, true, -1},
        {"a blast far off", EntityHitQuery::kSphere, {x, 3, 1.6f}, {}, 0.1f, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        EntityHitQuery query;
        query.mKind = c.mKind;
        query.mStart = c.mStart;
        query.mEnd = c.mEnd;
        query.mRadius = c.mRadius;
        // The hit is told twice, by the return value and in the query, and the two have to agree.
        EXPECT_EQ(mEntity->IntersectRay(query), c.mHit);
        EXPECT_EQ(query.mHit, c.mHit);
        if (c.mHit && c.mDistance >= 0.0f)
        {
            EXPECT_NEAR(query.mDistance, c.mDistance, 1e-4f);
        }
    }
    head.SetShape(nullptr);
}

TEST_F(ModelSetBindingTest, AMeshHitCarriesTheHitZoneOfItsBoneAndTheBodyZoneForABoneWithoutOne)
{
    // The head (bone 6) and the helmet (bone 7, 0.1 above it) carry boxes; only the head has a zone.
    Counted<CollisionResourceBox> box(new CollisionResourceBox());
    // Half a size of 0.04 keeps the boxes apart: the bones are 0.1 from each other, so a gap of
    // 0.02 is left and a shot at one can't strike the other.
    box->SetLocalBounds(Box(Vector3(-0.04f, -0.04f, -0.04f), Vector3(0.04f, 0.04f, 0.04f)));
    box->SetMaterialType(12);
    Array<StaticBone>& bones = mSkeleton->GetBones();
    for (int bone : {6, 7})
    {
        bones[bone].SetShape(box.Get());
        bones[bone].mFlags |= StaticBone::kFlagHitBone;
    }
    // Bone values are cached per skeleton. What another test left for this one would be taken in
    // place of the pattern below.
    ModelSetBinding::ClearBoneValueCache();
    Array<String> patterns;
    patterns.Add(String("Head_Bone"));
    Array<uint32_t> values;
    values.Add(4);
    ASSERT_TRUE(mBinding->SetupBoneValues(patterns, values));
    mEntity->SetPlacement(Vector3(0.0f, 0.0f, 1.0f), Quaternion::Identity);
    Frame();
    // Bone matrices are in the entity's own space, so its placement is added to get a point in the
    // world.
    const Vector3 head = mBinding->GetBoneMatrix(6).GetTranslation() + Vector3(0.0f, 0.0f, 1.0f);
    const Vector3 helmet = mBinding->GetBoneMatrix(7).GetTranslation() + Vector3(0.0f, 0.0f, 1.0f);
    // Makes sure that the posed bones really lie apart; otherwise one box could answer for both
    // shots.
    ASSERT_GT(helmet.z - head.z, 0.09f);
    struct Case
    {
        const char* mName;
        Vector3 mAt;
        int mZone;
        int mBone;
    } cases[] = {
        {"the head, whose pattern gives zone 4", head, 4, 6},
        {"the helmet, which no pattern chose", helmet, 3, 7},
    };
    CollisionInterface* posed = nullptr;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        EntityHitQuery query;
        query.mKind = EntityHitQuery::kSegment;
        query.mStart = c.mAt + Vector3(0.0f, -5.0f, 0.0f);
        query.mEnd = c.mAt + Vector3(0.0f, 5.0f, 0.0f);
        ASSERT_TRUE(mEntity->IntersectRay(query));
        EXPECT_EQ(query.mZone, c.mZone);
        // The hit names the bone's surface, the bone, and a posed model that outlives the test and reads the pose.
        EXPECT_EQ(query.mSurface, 12);
        EXPECT_EQ(query.mBone, c.mBone);
        auto* skinned = RttiCast<CollisionSkinnedObject>(query.mCollisionObject);
        ASSERT_NE(skinned, nullptr);
        EXPECT_EQ(skinned->GetPose(), &mBinding->GetMainPose());
        // The second hit has to name the same posed model as the first, not one made for each
        // query.
        EXPECT_TRUE(posed == nullptr || posed == query.mCollisionObject);
        posed = query.mCollisionObject;
    }
    for (int bone : {6, 7})
    {
        bones[bone].SetShape(nullptr);
    }
}

TEST_F(ModelSetBindingTest, SetsAreFoundByExactNameAndExtraSetsAreNotRepeated)
{
    EXPECT_EQ(mBinding->IndexOfModelSet(String("Still")), 2);
    // Set names are matched with their case, unlike bone, action and expression names.
    EXPECT_EQ(mBinding->IndexOfModelSet(String("still")), -1);
    EXPECT_TRUE(mBinding->HasModelSet(String("Tall"), false));
    EXPECT_FALSE(mBinding->HasModelSet(String("Crawl"), false));
    EXPECT_EQ(mBinding->GetAnimationManagerOf(String("Still")), mStillMachine.Get());
    EXPECT_EQ(mBinding->GetAnimationManagerOf(String("Crawl")), nullptr);
    // Added twice, "Tall" makes one entry, and the unknown "Crawl" is passed over without stopping
    // the program, unlike an attempt to activate it.
    mBinding->AddExtraModelSet(String("Tall"));
    mBinding->AddExtraModelSet(String("Tall"));
    mBinding->AddExtraModelSet(String("Crawl"));
    EXPECT_EQ(mBinding->GetExtraSets().GetCount(), 1);
    EXPECT_FALSE(mBinding->IsCurrentSetIncomplete());
}

TEST_F(ModelSetBindingTest, VariablesAndConditionsGoByTheGamesIdsThroughTheNameTables)
{
    // The machine names "Aim Pitch" (game id 14), "Speed" (1) and a name the game does not know.
    const Array<int32_t>& slots = mBinding->GetVariableSlots();
    ASSERT_EQ(slots.GetCount(), kAnimationVariableCount);
    EXPECT_EQ(slots[14], 0);
    EXPECT_EQ(slots[1], 1);
    EXPECT_EQ(slots[0], -1);
    ASSERT_EQ(mBinding->GetExpressionIds().GetCount(), 2);
    EXPECT_EQ(mBinding->GetExpressionIds()[0], 8);
    EXPECT_EQ(mBinding->GetExpressionIds()[1], -1);
    EXPECT_TRUE(mBinding->IsExpressionActive(8));
    // The second expression has the id -1 in the table, so asking for -1 must not find it by
    // chance.
    EXPECT_FALSE(mBinding->IsExpressionActive(-1));
    // Goes by the machine's own names, so "wave" is found although the game has no id for it;
    // "Fire" has an id but isn't in this machine.
    EXPECT_TRUE(mBinding->HasExpression(String("wave")));
    EXPECT_FALSE(mBinding->HasExpression(String("Fire")));

    mBinding->SetVariable(1, 4.5f);
    EXPECT_FLOAT_EQ(mBinding->GetVariable(1), 4.5f);
    EXPECT_FLOAT_EQ(mBinding->GetStateMachine()->GetVariable(1), 4.5f);
    EXPECT_TRUE(mBinding->AreVariablesChanged());
    // Ids outside the table, and ids whose variable the machine lacks, are ignored and read 0.
    for (int id : {-1, 0, 38, 1000})
    {
        mBinding->SetVariable(id, 9.0f);
        EXPECT_FLOAT_EQ(mBinding->GetVariable(id), 0.0f) << id;
    }
    // Slots 0 and 2 are still 0, so none of the writes that were ignored landed on a neighbour.
    EXPECT_FLOAT_EQ(mBinding->GetStateMachine()->GetVariable(0), 0.0f);
    EXPECT_FLOAT_EQ(mBinding->GetStateMachine()->GetVariable(2), 0.0f);
}

TEST_F(ModelSetBindingTest, AMachineWithMoreThan127VariablesKeepsEachSlotApart)
{
    // 200 names, in strcmp order, with the game's "Speed" at 150 and "Wing Sway" at 199.
    std::vector<std::string> names;
    // "A000" to "A149" come first and "T150" to "T197" last, so "Speed" fits between them at 150
    // and "Wing Sway" follows at 199. The padded digits keep the order of the numbers the same as
    // the order of the letters.
    for (int i = 0; i < 198; ++i)
    {
        char name[16];
        std::snprintf(name, sizeof(name), "%s%03d", i < 150 ? "A" : "T", i);
        names.push_back(name);
    }
    names.insert(names.begin() + 150, "Speed");
    names.push_back("Wing Sway");
    Array<String> list;
    for (const std::string& name : names)
    {
        list.Add(String(name.c_str()));
    }
    mMachine->SetVariableNames(list);
    mMachine->Initialise();
    // The binding built its slots from the old names, so it has to make its machine anew before
    // the larger table counts.
    mBinding->ResetStateMachine();

    ASSERT_EQ(mBinding->GetVariableSlots()[1], 150);
    ASSERT_EQ(mBinding->GetVariableSlots()[37], 199);
    mBinding->SetVariable(1, 2.0f);
    mBinding->SetVariable(37, 3.0f);
    EXPECT_FLOAT_EQ(mBinding->GetStateMachine()->GetVariable(150), 2.0f);
    EXPECT_FLOAT_EQ(mBinding->GetStateMachine()->GetVariable(199), 3.0f);
    // 150 held in a signed byte would be 150 - 256 = -106. The read at that index must give 0,
    // which shows that the value didn't go there.
    EXPECT_FLOAT_EQ(mBinding->GetStateMachine()->GetVariable(150 - 256), 0.0f);
}

TEST_F(ModelSetBindingTest, RestartInStateMakesANewMachineThatStartsThere)
{
    // An unknown state and an empty name are refused, and the machine isn't restarted.
    EXPECT_FALSE(mBinding->RestartInState(String("Nowhere")));
    EXPECT_FALSE(mBinding->RestartInState(String()));
    EXPECT_TRUE(mBinding->RestartInState(String("Moving")));
    Frame();
    EXPECT_EQ(StateName(), "Moving");
    // The manager's own default is put back.
    EXPECT_EQ(mMachine->GetDefaultState()->GetName(), "Idle");
}

TEST_F(ModelSetBindingTest, BonesAreFoundWithoutRegardToCaseAndMatricesOutsideThePoseAreTheIdentity)
{
    Frame();
    EXPECT_EQ(mBinding->FindBone(String("HEAD_BONE")), 6);
    EXPECT_EQ(mBinding->FindBone(String("Tail")), -1);
    EXPECT_EQ(mBinding->FindHelper(String("Muzzle")), -1);
    // The skeleton has nine bones, 0 to 8, so 9 is the first index past the end.
    for (int bone : {-1, 9, 1024, 5000})
    {
        EXPECT_TRUE(mBinding->GetBoneMatrix(bone) == Matrix4x4::Identity) << bone;
    }
    // Bone 1 does have a matrix of its own, so the identity above isn't simply the answer for any
    // index.
    EXPECT_FALSE(mBinding->GetBoneMatrix(1) == Matrix4x4::Identity);

    Array<String> names;
    // Twenty names are more than the list takes: the count stops at kMaxBoneList and the rest is
    // dropped. Even places hold a known bone, odd ones an unknown one.
    for (int i = 0; i < 20; ++i)
    {
        names.Add(String(i % 2 == 0 ? "helmet" : "Tail"));
    }
    mBinding->SetBoneList(std::move(names));
    EXPECT_EQ(mBinding->GetBoneCount(), ModelSetBinding::kMaxBoneList);
    EXPECT_EQ(mBinding->GetListedBone(0), 7u);
    // An unknown name is listed as bone 0, so the list alone can't tell it from the first bone.
    EXPECT_EQ(mBinding->GetListedBone(1), 0u);
}

TEST_F(ModelSetBindingTest, BoneValuesComeFromNamePatternsTheLastThatChoosesABoneWinning)
{
    struct Case
    {
        // Patterns and values go in pairs, the first value with the first pattern.
        std::vector<const char*> mPatterns;
        std::vector<uint32_t> mValues;
        bool mAllMatched;
        // Per bone: center_of_world_bone, Pelvis, Body Left Clavicle, Arm Left Hand, Arm Right Hand, Leg Right Foot,
        // Head_Bone, Helmet, head_top.
        std::vector<uint32_t> mExpected;
    } cases[] = {
        {{"*", "head"}, {7, 2}, true, {7, 7, 7, 7, 7, 7, 2, 7, 2}},
        {{"arm left &"}, {5}, true, {~0u, ~0u, ~0u, 5, ~0u, ~0u, ~0u, ~0u, ~0u}},
        {{"Arm Hand | Left &", "Arm Hand | Right &"}, {5, 6}, true, {~0u, ~0u, ~0u, 5, 6, ~0u, ~0u, ~0u, ~0u}},
        {{"Left Right |"}, {1}, true, {~0u, ~0u, 1, 1, 1, 1, ~0u, ~0u, ~0u}},
        {{"Pelvis", "Tail", "Helmet"}, {3, 9, 4}, false, {~0u, 3, ~0u, ~0u, ~0u, ~0u, ~0u, 4, ~0u}},
        {{"&"}, {8}, false, {~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u}},
        {{"   "}, {8}, false, {~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mPatterns[0]);
        // Both steps are needed for each row: the cache would hand back the values of the row
        // before, and the set itself holds them until it is taken again.
        ModelSetBinding::ClearBoneValueCache();
        bool kept = false;
        bool changed = false;
        ASSERT_TRUE(mBinding->ActivateModelSetByName(String("Walk"), false, kept, changed));
        Array<String> patterns;
        Array<uint32_t> values;
        for (size_t i = 0; i < c.mPatterns.size(); ++i)
        {
            patterns.Add(String(c.mPatterns[i]));
            values.Add(c.mValues[i]);
        }
        EXPECT_EQ(mBinding->SetupBoneValues(patterns, values), c.mAllMatched);
        const Array<uint32_t>& got = mBinding->GetCurrentSet().mBoneValues;
        EXPECT_EQ(std::vector<uint32_t>(got.begin(), got.end()), c.mExpected);
        EXPECT_EQ(ModelSetBinding::GetBoneValueCacheSize(), 1);
    }
}

TEST_F(ModelSetBindingTest, BoneValuesAreCachedPerSkeletonAndMismatchedListsAreRefused)
{
    Array<String> patterns;
    patterns.Add(String("*"));
    Array<uint32_t> values;
    values.Add(7);
    ASSERT_TRUE(mBinding->SetupBoneValues(patterns, values));

    // A second entity on the same skeleton takes the cached values, whatever its own patterns say.
    AnimatedEntity* other = MakeAnimated("Carl");
    // The same pattern with the value 9, while the skeleton already has 7 in the cache. The call
    // still returns true, and 7 is what the second entity gets.
    Array<uint32_t> others;
    others.Add(9);
    EXPECT_TRUE(other->GetBinding()->SetupBoneValues(patterns, others));
    EXPECT_EQ(other->GetBinding()->GetCurrentSet().mBoneValues[0], 7u);
    EXPECT_EQ(ModelSetBinding::GetBoneValueCacheSize(), 1);

    // Two values for one pattern. "Tall" has another skeleton, for which nothing has been cached,
    // so the lists themselves have to be judged; after the refusal the set has no values at all.
    Array<uint32_t> tooMany;
    tooMany.Add(1);
    tooMany.Add(2);
    bool kept = false;
    bool changed = false;
    ASSERT_TRUE(mBinding->ActivateModelSetByName(String("Tall"), true, kept, changed));
    EXPECT_FALSE(mBinding->SetupBoneValues(patterns, tooMany));
    EXPECT_FALSE(mBinding->HasBoneValues());
}

TEST_F(ModelSetBindingTest, ASkeletonMadeAfterAnotherIsFreedNeverGetsTheFreedOnesValues)
{
    // Skeletons of one size, made and freed in turn, may take each other's address: the values must follow the
    // skeleton, not its address, and an entry goes once nobody else holds its skeleton.
    for (uint32_t round = 0; round < 8; ++round)
    {
        SCOPED_TRACE(round);
        // Made and dropped within one round, so the next round's skeleton can be given the same
        // memory. The value is the round's number, which would expose values left from an earlier
        // one.
        Counted<Skeleton> skeleton = MakeTestSkeleton("Passing", {"root", "hips", "head"}, {});
        Counted<SkinnedMeshResource> mesh(new RegularSkinnedMeshResource());
        mesh->SetSkeleton(skeleton.Get());
        Counted<EntityResource> resource(new EntityResource());
        resource->GetModelSets().Add(MakeSet("Only", mesh.Get(), mMachine.Get()));
        // A second binding on the same owner, apart from the entity's own; it has its own resource
        // with a single set, which it takes at once.
        ModelSetBinding binding(mEntity);
        binding.SetResource(resource.Get());
        Array<String> patterns;
        patterns.Add(String("*"));
        Array<uint32_t> values;
        values.Add(round);
        EXPECT_TRUE(binding.SetupBoneValues(patterns, values));
        ASSERT_EQ(binding.GetCurrentSet().mBoneValues.GetCount(), 3);
        EXPECT_EQ(binding.GetCurrentSet().mBoneValues[0], round);
        // One entry and not round + 1: those of the skeletons that are gone have been dropped.
        EXPECT_EQ(ModelSetBinding::GetBoneValueCacheSize(), 1);
    }
}

TEST_F(ModelSetBindingTest, AnimationMotionMeasuresTheCentreBoneOverTheWholeAnimation)
{
    float length = 0.0f;
    Vector3 displacement;
    // An empty set name means the current set. The ramp moves another bone than the centre one, so
    // the length is that of the animation while the displacement is zero.
    EXPECT_TRUE(mBinding->GetAnimationMotion(String("ramp"), length, displacement, String(), -1.0f));
    EXPECT_FLOAT_EQ(length, RampAnimation::kLength);
    EXPECT_FLOAT_EQ(displacement.Length(), 0.0f);

    // On failure both results are set to FLT_MAX, so a caller that ignores the return value won't
    // take them for a real length or motion.
    EXPECT_FALSE(mBinding->GetAnimationMotion(String("jump"), length, displacement, String("Still"), 3.0f));
    EXPECT_EQ(length, FLT_MAX);
    EXPECT_EQ(displacement.x, FLT_MAX);
    bool kept = false;
    bool changed = false;
    ASSERT_TRUE(mBinding->ActivateModelSetByName(String("Tall"), true, kept, changed));
    // The same call as the first one fails now, because the current set is "Tall", whose skeleton
    // is another.
    EXPECT_FALSE(mBinding->GetAnimationMotion(String("ramp"), length, displacement, String(), -1.0f));
}

// An owner that notes what its handler part asks of it.
class NotingOwner : public AnimationMsgHandler
{
public:
    // Drops the binding while the owner is still whole, before mAsked and the handler part are
    // destroyed; the binding was given a pointer to this owner.
    ~NotingOwner() override { SetBinding(nullptr); }
    // Notes the name together with the id it was asked by. The answer is true, so the test tells a
    // question asked from one not asked by the notes and not by the answer.
    bool TestCondition(CoreObject*, const String& name, int id) override
    {
        mAsked.push_back(std::string(name.GetText()) + " " + std::to_string(id));
        return true;
    }
    int OnAnimationEvent(CoreObject*, const String& text) override
    {
        mAsked.push_back(std::string("event ") + text.GetText());
        return 0;
    }
    void OnSound(Resource*) override { mAsked.push_back("sound"); }

    std::vector<std::string> mAsked;
};

TEST_F(ModelSetBindingTest, TheHandlerPartAsksItsOwnerByTheGamesIdsAndOnlyWithABinding)
{
    NotingOwner owner;
    MsgDoExpression question(nullptr, nullptr);
    question.mQuestionName = "Move";
    question.mNameIndex = 0;
    // The handler has no binding yet, so neither the question nor the event may reach the owner.
    owner.DoExpression(question);
    MsgEvent event(nullptr, nullptr);
    event.mText = "Reload Start";
    owner.HandleEvent(event);
    EXPECT_TRUE(owner.mAsked.empty()) << "nothing reaches an owner without a binding";

    owner.SetBinding(std::make_unique<ModelSetBinding>(&owner));
    owner.GetBinding()->SetResource(mResource.Get());
    struct Case
    {
        const char* mName;
        int mIndex;
        const char* mAsked; // null: answered true without asking
    } cases[] = {{"Move", 0, "Move 8"}, {"Wave", 1, "Wave -1"}, {"Move", 7, "Move -1"}, {"", 0, nullptr}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        owner.mAsked.clear();
        question.mQuestionName = c.mName;
        question.mNameIndex = c.mIndex;
        // Set to false before each question, so that the true found below has to come from this
        // call.
        question.mAnswer = false;
        owner.DoExpression(question);
        EXPECT_TRUE(question.mAnswer);
        EXPECT_EQ(owner.mAsked, c.mAsked != nullptr ? std::vector<std::string>{c.mAsked} : std::vector<std::string>{});
    }
    owner.mAsked.clear();
    owner.HandleEvent(event);
    // No sound is put into the message, so the owner hears nothing of it and the event is the one
    // note.
    MsgStartSound silent(nullptr, nullptr);
    owner.StartSound(silent);
    EXPECT_EQ(owner.mAsked, std::vector<std::string>{"event Reload Start"});
}

} // namespace

namespace
{

// A skinned mesh that keeps the bounds it is asked to draw in.
class BoundsRecordingMesh : public RegularSkinnedMeshResource
{
public:
    // Replaces the drawing and doesn't call the base class, so it can be given a null view. The
    // type needs its leading colons, because inside the class the plain name is this method.
    void DrawRecord(RenderView*, ::DrawRecord& record) override
    {
        mDrawnBounds.push_back(record.mBounds);
        mDrawnLights.push_back(record.mLightInfo);
    }
    std::vector<Box> mDrawnBounds;
    // Holds the addresses, to be compared while the drawables they belong to still exist.
    std::vector<const LightingRecord*> mDrawnLights;
};

} // namespace

TEST_F(ModelSetBindingTest, ADirectDrawHandsTheMeshThePoseBoundsAndLightsInTheWorldAsAQueuedDrawDoes)
{
    // The meshes cull a record's bounds against the view in the world: bounds left in the model's own space cull a
    // model drawn away from the origin (the first-person hands), or draw one that is out of sight.
    // A box about each bone gives the pose a body to bound.
    mSkeleton->SetBoxCount(mSkeleton->GetBoneCount());
    for (int i = 0; i < mSkeleton->GetBoxCount(); ++i)
    {
        mSkeleton->GetBoxes()[i] = BoneBox{Vector3(-0.1f, -0.1f, -0.1f), Vector3(0.1f, 0.1f, 0.1f)};
    }
    Counted<BoundsRecordingMesh> mesh(new BoundsRecordingMesh());
    mesh->SetSkeleton(mSkeleton.Get());
    // Put into the resource before the new entity is made, because a binding takes its set when it
    // is set up. The fixture's own entity keeps what it has.
    mResource->GetModelSets()[0].mModel.Reset(mesh.Get());
    AnimatedEntity* entity = MakeAnimated("Ann");
    ASSERT_NE(entity, nullptr);
    entity->SetPlacement(Vector3(40.0f, -20.0f, 3.0f), Quaternion::Identity);
    // The phases of Frame, which drives the fixture's own entity and not this one.
    for (int phase : {0, 1, 3})
    {
        entity->UpdatePhase(phase, kStep);
    }
    DrawableEntity drawable(entity, DrawableRenderState::GetDefault());
    Array<DrawRecord> queued;
    entity->AddToRenderQueue(nullptr, queued, drawable);
    ASSERT_EQ(queued.GetCount(), 1);
    entity->Render(nullptr, drawable);
    ASSERT_EQ(mesh->mDrawnBounds.size(), 1u);
    // Both draws are lit by the drawable's lighting record.
    EXPECT_EQ(mesh->mDrawnLights[0], &drawable.GetLightInfo());
    EXPECT_EQ(queued[0].mLightInfo, &drawable.GetLightInfo());
    const Box& drawn = mesh->mDrawnBounds[0];
    // The entity stands at x = 40 with boxes of 0.1 about its bones. Bounds left in the model's
    // own space would lie near 0 and fail here.
    EXPECT_GT(drawn.mMin.x, 39.0f);
    EXPECT_LT(drawn.mMax.x, 41.0f);
    const Box& expected = queued[0].mBounds;
    // Both corners have to agree with the queued record on all three axes, so the two ways of
    // drawing are culled alike.
    for (const auto& [got, want] : {std::pair{drawn.mMin, expected.mMin}, std::pair{drawn.mMax, expected.mMax}})
    {
        EXPECT_FLOAT_EQ(got.x, want.x);
        EXPECT_FLOAT_EQ(got.y, want.y);
        EXPECT_FLOAT_EQ(got.z, want.z);
    }
}
