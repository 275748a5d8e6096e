// The sample disc's soldier as the game finds it: the entity resource "Soldier" in the disc's archive, with its mesh,
// skeleton, animations and state machine in the files beside it, made into an animated entity that its actions move
// through its states.

#include "anim/skeletal/Pose.h"
#include "anim/skeletal/Skeleton.h"
#include "anim/statemachine/AnimationState.h"
#include "anim/statemachine/AnimationStateMachine.h"
#include "base/files/ArchiveDevice.h"
#include "base/files/File.h"
#include "base/files/FileSystem.h"
#include "base/math/Quaternion.h"
#include "core/object/CountedLists.h"
#include "core/object/ResourceLocator.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "entity/animated/AnimationNames.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/face/ExpressionSet.h"
#include "entity/face/FaceController.h"
#include "entity/face/LipSyncAnimation.h"
#include "host/adapters/HostFolderDevice.h"
#include "mesh/skinned/BlendShapeAnimation.h"
#include "sound/SoundResource.h"
#include "tests/entity/AnimatedTestSupport.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/RenderHooksGuard.h"

#include <gtest/gtest.h>

namespace
{

constexpr float kFrame = 1.0f / 30.0f;

class SoldierOnDiscTest : public EntityWorld
{
protected:
    SoldierOnDiscTest()
    {
        EXPECT_TRUE(FileSystem::Mount("cdrom0:", new HostFolderDevice(DROVMARK_DISC_DIR, "cdrom0:"), false));
        EXPECT_TRUE(FileSystem::Mount("appdir:", new ArchiveDevice("cdrom0:FILES.DAT", "appdir:"), false));
        mSavedRoot = ResourceLocator::GetGlobal().GetCacheRoot();
        ResourceLocator::GetGlobal().SetCacheRoot("appdir:");
    }
    ~SoldierOnDiscTest() override
    {
        mDatabase->RemoveAllObjects();
        ReleaseAll(mLoaded);
        ResourceLocator::GetGlobal().SetCacheRoot(mSavedRoot);
        ModelSetBinding::ClearBoneValueCache();
    }

    // Frames of the entity manager's animating passes until the state machine is in the state (at most two seconds).
    bool RunInto(AnimatedEntity* soldier, const char* state)
    {
        for (int frame = 0; frame < 60; ++frame)
        {
            soldier->UpdatePhase(0, kFrame);
            soldier->UpdatePhase(1, kFrame);
            soldier->UpdatePhase(3, kFrame);
            const AnimationState* current = soldier->GetBinding()->GetStateMachine()->GetCurrentState();
            if (current != nullptr && current->GetName() == state)
            {
                return true;
            }
        }
        return false;
    }

    RenderHooksGuard mHooks;
    MountTableGuard mMounts;
    PathString mSavedRoot;
    Array<CoreObject*> mLoaded;
};

TEST_F(SoldierOnDiscTest, TheSoldierLoadsFromTheDiscAndAnimatesThroughItsStateMachine)
{
    ASSERT_TRUE(
        LoadBinaryFile(PathString("chars/soldier/soldier_entity"), mDatabase, nullptr, &mLoaded, nullptr, nullptr));
    // The level's start: every object loaded is initialised.
    for (CoreObject* object : mLoaded)
    {
        MsgInit loadedInit(nullptr, mDatabase);
        object->SendMessage(loadedInit);
    }
    auto* resource = RttiCast<EntityResource>(
        mDatabase->FindObject(&EntityResource::StaticClassDescriptor, String("Soldier"), String(), true));
    ASSERT_NE(resource, nullptr);
    ASSERT_EQ(resource->GetModelSets().GetCount(), 1);
    const ModelSet& set = resource->GetModelSets()[0];
    ASSERT_NE(set.mModel.Get(), nullptr);
    ASSERT_NE(set.mAnimationManager.Get(), nullptr);
    ASSERT_NE(set.mSkeleton.Get(), nullptr);

    // The skeleton carries every name the actor code looks up, and the six bone sets in order.
    const Skeleton* skeleton = set.mSkeleton.Get();
    EXPECT_EQ(skeleton->GetBoneCount(), 42);
    for (const char* bone :
         {"center_of_world_bone", "right_eye_aimer", "Upper_Pelvis", "knee_left", "knee_right", "elbow_left",
          "elbow_right", "wrist_right", "Directional_Pointer_Bone", "Head_Bone", "Body_Bone", "Body Left Clavicle",
          "Arm Left Hand", "Leg Right Foot", "Pelvis", "Helmet", "camera_loc"})
    {
        EXPECT_GE(skeleton->FindBone(String(bone)), 0) << bone;
    }
    const char* const sets[] = {"Feet", "Hands", "Bags", "Head", "Far", "Face"};
    ASSERT_EQ(skeleton->GetBoneSets().GetCount(), 6);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(skeleton->GetBoneSetName(i), sets[i]);
    }

    // The plain animated entity of the resource: its humanoids are made by the game's third-person class.
    auto* soldier = RttiCast<AnimatedEntity>(resource->EntityResource::CreateInstance(mDatabase, true));
    ASSERT_NE(soldier, nullptr);
    MsgInit init(nullptr, mDatabase);
    soldier->SendMessage(init);
    ModelSetBinding* binding = soldier->GetBinding();
    ASSERT_NE(binding, nullptr);
    ASSERT_TRUE(binding->IsAnimating());
    EXPECT_EQ(binding->GetStateMachineName(), "SoldierStates");
    EXPECT_EQ(binding->GetVariableSlots()[1], 3);  // "Speed"
    EXPECT_EQ(binding->GetVariableSlots()[14], 1); // "Aim Pitch"
    EXPECT_TRUE(binding->AddLodBoneSet(String("Far"), 0.5f));

    // The hit zones of the actor code, chosen by bone-name patterns.
    const char* const patterns[] = {
        "Body Left &",        "Body Right &", "Pelvis", "Arm Hand | Left &", "Arm Hand | Right &", "Leg Foot | Left &",
        "Leg Foot | Right &", "Head",         "Helmet"};
    const uint32_t zones[] = {1, 2, 3, 5, 6, 7, 8, 4, 4};
    Array<String> patternList;
    Array<uint32_t> zoneList;
    for (int i = 0; i < 9; ++i)
    {
        patternList.Add(String(patterns[i]));
        zoneList.Add(zones[i]);
    }
    EXPECT_TRUE(binding->SetupBoneValues(patternList, zoneList));
    const Array<uint32_t>& values = binding->GetCurrentSet().mBoneValues;
    EXPECT_EQ(values[skeleton->FindBone(String("Body Left Clavicle"))], 1u);
    EXPECT_EQ(values[skeleton->FindBone(String("Arm Left Hand"))], 5u);
    EXPECT_EQ(values[skeleton->FindBone(String("Leg Right Foot"))], 8u);
    EXPECT_EQ(values[skeleton->FindBone(String("Helmet"))], 4u);
    EXPECT_EQ(values[skeleton->FindBone(String("Upper_Pelvis"))], 3u);

    // The actions take it from state to state, and its knee moves as it walks.
    ASSERT_TRUE(RunInto(soldier, "Idle"));
    soldier->AddAnimationAction("Move");
    ASSERT_TRUE(RunInto(soldier, "Walk"));
    const int knee = binding->FindBone(String("knee_left"));
    const Vector3 before = binding->GetBoneMatrix(knee).GetTranslation();
    ASSERT_TRUE(RunInto(soldier, "Walk"));
    ASSERT_TRUE(RunInto(soldier, "Walk"));
    EXPECT_GT((binding->GetBoneMatrix(knee).GetTranslation() - before).Length(), 0.001f);
    soldier->AddAnimationAction("Sprint");
    EXPECT_TRUE(RunInto(soldier, "Run"));
    soldier->RemoveAnimationAction("Sprint");
    soldier->RemoveAnimationAction("Move");
    EXPECT_TRUE(RunInto(soldier, "Idle"));
    soldier->AddAnimationAction("Combat");
    EXPECT_TRUE(RunInto(soldier, "Aim"));
    soldier->AddAnimationAction("Fire");
    EXPECT_TRUE(RunInto(soldier, "Fire"));
    soldier->AddAnimationAction("Die");
    EXPECT_TRUE(RunInto(soldier, "Death"));
    EXPECT_TRUE(soldier->GetLocalBounds()->IsValid());

    // The walk's measured motion over its whole cycle.
    float length = 0.0f;
    Vector3 motion;
    EXPECT_TRUE(binding->GetAnimationMotion(String("walk"), length, motion, String(), -1.0f));
    EXPECT_FLOAT_EQ(length, 1.0f);
}

TEST_F(SoldierOnDiscTest, TheSoldiersFaceBlinksAndSpeaksWithItsLipSync)
{
    ASSERT_TRUE(
        LoadBinaryFile(PathString("chars/soldier/soldier_face"), mDatabase, nullptr, &mLoaded, nullptr, nullptr));
    auto* set = RttiCast<ExpressionSetResource>(
        mDatabase->FindObject(&ExpressionSetResource::StaticClassDescriptor, String("SoldierFace"), String(), true));
    auto* speech = RttiCast<LipSyncAnimationResource>(mDatabase->FindObject(
        &LipSyncAnimationResource::StaticClassDescriptor, String("speech_hello"), String(), true));
    auto* sound = RttiCast<SoundResource>(
        mDatabase->FindObject(&SoundResource::StaticClassDescriptor, String("speech_hello"), String(), true));
    auto* skeleton =
        RttiCast<Skeleton>(mDatabase->FindObject(&Skeleton::StaticClassDescriptor, String("soldier"), String(), true));
    ASSERT_NE(set, nullptr);
    ASSERT_NE(speech, nullptr);
    ASSERT_NE(sound, nullptr);
    ASSERT_NE(skeleton, nullptr);
    // The line's sound is on the disc.
    File line;
    EXPECT_TRUE(line.Open(sound->mFilename, FileModeRead)) << sound->mFilename.GetText();
    ASSERT_NE(set->mNeutral.Get(), nullptr);
    ASSERT_EQ(set->mExpressions.GetCount(), 5);
    const char* const names[] = {"angry", "sad", "frown", "fear", "blink"};
    for (int i = 0; i < 5; ++i)
    {
        ASSERT_NE(set->mExpressions[i], nullptr);
        EXPECT_EQ(set->mExpressions[i]->GetName(), names[i]);
        EXPECT_NE(set->mExpressions[i]->GetBoneAnimation(), nullptr) << names[i];
        EXPECT_EQ(set->mExpressions[i]->GetBlendShape()->GetChannelCount(), 4) << names[i];
    }

    // The face controller finds the five face bones in the set "Face".
    FaceController face;
    face.SetExpressionSet(set);
    face.PlayLipSync(speech, skeleton);
    face.BindSkeleton(skeleton);
    EXPECT_EQ(face.GetFaceBoneSet(), 5);
    ASSERT_EQ(face.GetFaceBones().GetCount(), 5);
    for (int k = 0; k < 5; ++k)
    {
        EXPECT_EQ(face.GetFaceBones()[k], skeleton->FindBone(String(FaceController::kFaceBoneNames[k])));
    }

    // A blink closes the eyelids and turns the eye aimers down; speech opens the mouth at its second syllable.
    Pose pose;
    pose.SetSkeleton(skeleton, true);
    pose.Reset();
    face.SetExpressionWeight(String("blink"), 1.0f);
    face.Update(&pose, 0.0f);
    ASSERT_EQ(face.GetChannels().GetCount(), 4);
    EXPECT_FLOAT_EQ(face.GetChannels()[3], 1.0f);
    const Quaternion eyeDown = face.GetFinalBones()[3].mRotation;
    EXPECT_NEAR(eyeDown.x, std::sin(0.15f), 2e-3f);
    float mouth = 0.0f;
    float jaw = 0.0f;
    for (int frame = 0; frame < 16; ++frame)
    {
        pose.Reset();
        face.Update(&pose, kFrame);
        mouth = std::max(mouth, face.GetChannels()[0]);
        jaw = std::max(jaw, face.GetFinalBones()[2].mRotation.x);
    }
    EXPECT_GT(mouth, 0.2f);
    EXPECT_GT(jaw, 0.02f);
    // The line lasts a second and a half; then the lip sync is let go of.
    for (int frame = 0; frame < 45 && face.GetLipSync() != nullptr; ++frame)
    {
        face.Update(&pose, kFrame);
    }
    EXPECT_EQ(face.GetLipSync(), nullptr);
}

} // namespace
