/*
 * Takes the ImpactEffects singleton through a level's life against the fixture's own database.
 * Collision boxes and material infos are created first, because PrepareLevel reads the database to
 * choose the infos it keeps; impacts applied after that choose particles, sounds and decals from
 * those infos by material type and ammunition type. Sounds and decals take effect during the
 * impact, while particles wait in a queue until Update. The singleton outlives each test, so the
 * state it gathers is emptied by Reset in the base fixture, and by hand where one test runs
 * several levels.
 */
#include "weapons/damage/ImpactEffects.h"

#include "anim/skeletal/CollisionSkinnedObject.h"
#include "anim/skeletal/Pose.h"
#include "anim/skeletal/Skeleton.h"
#include "collision/resources/CollisionResourceBox.h"
#include "core/object/ClassRegistry.h"
#include "core/world/WorldNode.h"
#include "effects/particles/ParticleBurstQueue.h"
#include "effects/particles/ParticleSystemInstance.h"
#include "mesh/decal/DecalInstance.h"
#include "tests/weapons/damage/ImpactTestWorld.h"

#include <cmath>
#include <string>
#include <vector>

// A skinned object whose pose has its bone matrices, as a skinned mesh instance's has once it is drawn.
class ImpactPosedNode : public WorldNode, public CollisionSkinnedObject
{
    DROVMARK_DECLARE_CLASS(ImpactPosedNode)

public:
    // Both transforms are answered by the node itself, so the object has one place in the world
    // whichever base asks for it.
    Matrix4x4 GetWorldTransform() override { return WorldNode::GetWorldTransform(); }
    Matrix4x4 GetInverseWorldTransform() override { return WorldNode::GetInverseWorldTransform(); }
    const Pose* GetPose() override { return &mPose; }
    // Read from the pose rather than stored beside it, so the skeleton and the pose's matrices
    // cannot disagree.
    const Skeleton* GetSkeleton() override { return mPose.GetSkeleton(); }

    // Held by value and public: the test prepares it step by step, and pointers taken from it are
    // good only while the node lives.
    Pose mPose;
};

DROVMARK_DEFINE_CLASS(ImpactPosedNode, WorldNode)
{
    // Lists the second base beside WorldNode. An impact hands the body over as a plain WorldNode,
    // so its skinned side has to be reachable from its class.
    DROVMARK_BASE(CollisionSkinnedObject);
}

namespace
{

class ImpactEffectsTest : public ImpactTestWorld
{
protected:
    ImpactEffects& Effects() { return ImpactEffects::Instance(); }

    // The level's collision uses these material types.
    void AddCollision(std::initializer_list<uint16_t> types)
    {
        // A repeated type gets a box of its own: {3, 7, 7} makes three boxes, two of them with
        // type 7.
        for (uint16_t type : types)
        {
            Create<CollisionResourceBox>()->SetMaterialType(type);
        }
    }

    static ImpactInfo Impact(int32_t ammoType, WorldNode* hitObject = nullptr, bool playSound = true,
                             const Vector3& point = Vector3(1.0f, 2.0f, 3.0f))
    {
        // The decal flag follows the hit object, so an impact without one asks for no decal. The
        // vector (0.5, 0, 0) is the position a decal gets when it sits on no bone; it differs from
        // the default impact point, so the two cannot be mistaken for each other.
        return ImpactInfo(ammoType, hitObject, point, Vector3(0.0f, 0.0f, 1.0f), Vector3(0.5f, 0.0f, 0.0f),
                          Vector3(0.0f, 1.0f, 0.0f), hitObject != nullptr, playSound);
    }

    // Returns the types in the order the effects hold them, so comparing the result checks the
    // sorting as well as the selection.
    std::vector<uint16_t> KeptTypes()
    {
        std::vector<uint16_t> types;
        for (const Counted<ZorMaterialInfoResource>& info : Effects().GetUsedMaterials())
        {
            types.push_back(info->GetMaterialType());
        }
        return types;
    }

    WorldNode* MakeNode() { return Create<WorldNode>(); }
};

// Infos are made in the order 5, 7, 61, 3, 60, 300 and the collision names 3, 7 and 7 again. The
// kept list must be 3, 7, 60, 61: sorted, with the repeated 7 listed once, and with 60 and 61 kept
// although no box uses them. Types 5 and 300 are dropped along with what only they referenced.
TEST_F(ImpactEffectsTest, ALevelKeepsTheInfosItsGeometryUsesAndUnloadsWhatOnlyTheOthersReferenced)
{
    AddCollision({3, 7, 7});
    // Referenced by info 5, which goes, and by info 3, which stays, so it must survive the
    // unloading of 5.
    ParticleSystemResource* shared = MakeParticles(true, "Shared");
    ParticleSystemResource* onlyDropped = MakeParticles(true, "Only dropped");
    // Referenced through a movement sound field and not through an ammunition table, so the
    // unloading has to follow both kinds of reference.
    SoundResource* onlyFar = MakeSound("Only far");
    // Held by no database: only the dropped info keeps it.
    Counted<DecalResource> loose(new DecalResource());
    ZorMaterialInfoResource* five = MakeInfo(5, "Five");
    five->GetAmmo().AddEntry(1, shared, nullptr, loose.Get());
    five->GetAmmo().AddEntry(2, onlyDropped, nullptr, nullptr);
    MakeInfo(7, "Seven");
    MakeInfo(61, "Player");
    ZorMaterialInfoResource* three = MakeInfo(3, "Three");
    three->GetAmmo().AddEntry(1, shared, nullptr, nullptr);
    MakeInfo(60, "Actor");
    ZorMaterialInfoResource* far = MakeInfo(300, "Far");
    far->mPlayerMovementSound = Counted<SoundResource>(onlyFar);
    // From here the table of info 5 is the decal's last holder, so PrepareLevel lets go of a
    // resource that is not in the database it is working on.
    loose = nullptr;

    Effects().PrepareLevel(mDatabase);

    EXPECT_EQ(KeptTypes(), (std::vector<uint16_t>{3, 7, 60, 61}));
    Array<CoreObject*> infos;
    mDatabase->FindAllObjectsOfClass(&ZorMaterialInfoResource::StaticClassDescriptor, infos);
    EXPECT_EQ(infos.GetCount(), 4);
    EXPECT_TRUE(mDatabase->Contains(shared));
    // Counted by class instead of looked up by pointer, because the dropped particles and sound
    // may no longer exist and their pointers must not be used.
    Array<CoreObject*> particles;
    mDatabase->FindAllObjectsOfClass(&ParticleSystemResource::StaticClassDescriptor, particles);
    EXPECT_EQ(particles.GetCount(), 1);
    Array<CoreObject*> sounds;
    mDatabase->FindAllObjectsOfClass(&SoundResource::StaticClassDescriptor, sounds);
    EXPECT_EQ(sounds.GetCount(), 0);
}

// The fallback is the lowest kept type, not the nearest one or the first one made: info 7 is
// created before info 3, yet unknown types get info 3.
TEST_F(ImpactEffectsTest, ATypeWithoutAKeptInfoBehavesLikeTheLowestKeptType)
{
    AddCollision({3, 7});
    ZorMaterialInfoResource* seven = MakeInfo(7);
    ZorMaterialInfoResource* three = MakeInfo(3);
    ZorMaterialInfoResource* actor = MakeInfo(60);
    Effects().PrepareLevel(mDatabase);
    struct Case
    {
        uint16_t mType;
        ZorMaterialInfoResource* mFound;
    };
    // Type 5 lies between kept types, and 0 and 65535 are the ends of the 16-bit range. Type 61
    // would be kept without any collision, but no info was made for it, so it falls back to 3 and
    // not to its neighbour 60.
    const Case cases[] = {{3, three}, {7, seven}, {60, actor}, {5, three}, {0, three}, {61, three}, {65535, three}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mType);
        EXPECT_EQ(Effects().FindByType(c.mType), c.mFound);
        // The static lookup on the resource class must give the same answer as the effects,
        // fallback included.
        EXPECT_EQ(ZorMaterialInfoResource::FindByType(c.mType), c.mFound);
    }
}

// An info for type 9 exists, but no collision uses that type, so nothing is kept and there is no
// lowest type to fall back to. The lookup gives null, and the impact must cope with that.
TEST_F(ImpactEffectsTest, WithoutKeptInfosImpactsDoNothingAndPassNothing)
{
    ParticleSystemResource* chips = MakeParticles(true);
    MakeInfo(9)->GetAmmo().AddEntry(1, chips, nullptr, nullptr);
    Effects().PrepareLevel(mDatabase);
    ASSERT_EQ(KeptTypes().size(), 0u);
    // Both outputs start with values the call must overwrite: true becomes false and 5 becomes 0,
    // even though no material is found.
    bool passes = true;
    float deviation = 5.0f;
    Effects().ApplyBulletImpact(Impact(1), 9, passes, deviation);
    EXPECT_FALSE(passes);
    EXPECT_EQ(deviation, 0.0f);
    EXPECT_EQ(Effects().FindByType(9), nullptr);
    EXPECT_EQ(Effects().GetPendingParticleCount(), 0);
}

TEST_F(ImpactEffectsTest, ABulletPassesWhereTheMaterialDoesNotBlockBullets)
{
    AddCollision({1, 2});
    MakeInfo(1, "Stone");
    ZorMaterialInfoResource* planks = MakeInfo(2, "Planks");
    // Clears a single bit of the default characteristics. Stone keeps the defaults, which is why
    // it stops the bullet.
    planks->mCharacteristics &= ~ZorMaterialInfoResource::kBlocksBullets;
    planks->mDeviationAngle = 10.0f;
    Effects().PrepareLevel(mDatabase);
    struct Case
    {
        uint16_t mType;
        bool mPasses;
        float mDeviation;
    };
    for (const Case& c : {Case{1, false, 0.0f}, Case{2, true, 10.0f}})
    {
        SCOPED_TRACE(c.mType);
        // Starts as the opposite of the expected result, and the deviation as -1, which neither
        // row expects, so a call that leaves an output unwritten fails.
        bool passes = !c.mPasses;
        float deviation = -1.0f;
        Effects().ApplyBulletImpact(Impact(1), c.mType, passes, deviation);
        EXPECT_EQ(passes, c.mPasses);
        EXPECT_EQ(deviation, c.mDeviation);
    }
    // The name lookup ignores case but needs the whole name: PLANKS finds Planks, while Plank
    // finds nothing.
    EXPECT_EQ(ZorMaterialInfoResource::FindByName(String("PLANKS")), planks);
    EXPECT_EQ(ZorMaterialInfoResource::FindByName(String("Plank")), nullptr);
}

TEST_F(ImpactEffectsTest, AMuteGroupKeepsTheNewestImpactSoundsAndStopsTheOldest)
{
    struct Case
    {
        int mSlots;
        int mImpacts;
        std::vector<int> mKept;
    };
    // The kept values are handles, numbered from 0 in each row. With 2 slots the third impact
    // stops handle 0 and leaves 1 and 2. With 0 slots the newest sound still plays, so three
    // impacts leave only handle 2.
    const Case cases[] = {
        {2, 3, {1, 2}},
        {0, 1, {0}},
        {0, 3, {2}},
        // Without a mute group nothing caps the list.
        {-1, 3, {0, 1, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mSlots << " slots, " << c.mImpacts << " impacts");
        Effects().Reset();
        // A new player for each row makes the handles start at 0 again, which the expected lists
        // rely on.
        RecordingGameSoundPlayer sounds(mTranscript);
        GameSoundPlayerService::Install(&sounds);
        AddCollision({4});
        SoundResource* ping = MakeSound("Ping", c.mSlots);
        MakeInfo(4)->GetAmmo().AddEntry(1, nullptr, ping, nullptr);
        Effects().PrepareLevel(mDatabase);
        for (int i = 0; i < c.mImpacts; ++i)
        {
            Effects().ApplyImpact(Impact(1), 4);
        }
        const Array<int>* handles = Effects().GetSoundHandles(ping);
        ASSERT_NE(handles, nullptr);
        EXPECT_EQ(std::vector<int>(handles->begin(), handles->end()), c.mKept);
        // A sound pushed out of the list must also be gone from the player; otherwise it would
        // play on with nobody holding its handle.
        EXPECT_EQ(sounds.CountInstances(), int(c.mKept.size()));
        // The row's player is destroyed at the end of this pass, so the effects give up its
        // handles first and the fixture's player is put back. Emptying the database then keeps the
        // next row from meeting two infos and two sets of boxes for type 4.
        Effects().Reset();
        GameSoundPlayerService::Install(&mSounds);
        mDatabase->RemoveAllObjects();
    }
}

TEST_F(ImpactEffectsTest, AnImpactSoundPlaysAtThePointInTheEffectGroupUntilItFinishes)
{
    AddCollision({4});
    SoundResource* ping = MakeSound("Ping");
    MakeInfo(4)->GetAmmo().AddEntry(1, nullptr, ping, nullptr);
    Effects().PrepareLevel(mDatabase);
    Effects().ApplyImpact(Impact(1, nullptr, true, Vector3(4.0f, 5.0f, 6.0f)), 4);
    // No sound without the play-sound flag.
    Effects().ApplyImpact(Impact(1, nullptr, false), 4);
    // Two impacts, one instance: only the first asked for a sound.
    ASSERT_EQ(mSounds.CountInstances(), 1);
    const RecordingGameSoundPlayer::Instance* instance = mSounds.FindInstance(0);
    ASSERT_NE(instance, nullptr);
    // The sound has no owner, so its offset carries the impact point itself as a world position.
    EXPECT_EQ(instance->mOwner, nullptr);
    EXPECT_EQ(instance->mGroup, ImpactEffects::kEffectSoundGroup);
    EXPECT_TRUE(instance->mAttached);
    EXPECT_EQ(instance->mOffset.GetTranslation(), Vector3(4.0f, 5.0f, 6.0f));

    // An update leaves a sound that is still active in the list; only after it turns inactive does
    // the next update drop the handle and remove the instance from the player.
    Effects().Update();
    EXPECT_EQ(Effects().GetSoundHandles(ping)->GetCount(), 1);
    mSounds.SetActive(0, false);
    Effects().Update();
    EXPECT_EQ(Effects().GetSoundHandles(ping)->GetCount(), 0);
    EXPECT_EQ(mSounds.CountInstances(), 0);

    // Without a device the handle is -1: listed, then dropped by the next update.
    mSounds.mHasDevice = false;
    Effects().ApplyImpact(Impact(1), 4);
    EXPECT_EQ(Effects().GetSoundHandles(ping)->GetCount(), 1);
    Effects().Update();
    EXPECT_EQ(Effects().GetSoundHandles(ping)->GetCount(), 0);
}

// Instances are keyed by material and ammunition type, not by decal resource: materials 4 and 5
// share the same hole decal for ammunition 1 and still get separate instances.
TEST_F(ImpactEffectsTest, OneDecalInstancePerMaterialAndAmmunitionTypeHoldsTheirDecals)
{
    AddCollision({4, 5});
    DecalResource* hole = MakeDecal();
    DecalResource* scorch = MakeDecal();
    ZorMaterialInfoResource* four = MakeInfo(4);
    four->GetAmmo().AddEntry(1, nullptr, nullptr, hole);
    four->GetAmmo().AddEntry(3, nullptr, nullptr, scorch);
    ZorMaterialInfoResource* five = MakeInfo(5);
    five->GetAmmo().AddEntry(1, nullptr, nullptr, hole);
    Effects().PrepareLevel(mDatabase);
    WorldNode* wall = MakeNode();
    WorldNode* crate = MakeNode();

    // These four impacts give material 4 with ammunition 1 a batch for the wall and one for the
    // crate, material 4 with ammunition 3 one for the wall, and material 5 with ammunition 1 one
    // for the crate.
    Effects().ApplyImpact(Impact(1, wall), 4);
    Effects().ApplyImpact(Impact(3, wall), 4);
    Effects().ApplyImpact(Impact(1, crate), 4);
    Effects().ApplyImpact(Impact(1, crate), 5);
    // Without a hit object, or without the flag, no decal is placed.
    Effects().ApplyImpact(Impact(3), 5);
    ImpactInfo unflagged = Impact(1, wall);
    unflagged.mMakeDecal = false;
    Effects().ApplyImpact(unflagged, 5);

    DecalInstance* bullets = Effects().GetDecalInstance(four, 1);
    DecalInstance* grenades = Effects().GetDecalInstance(four, 3);
    ASSERT_NE(bullets, nullptr);
    ASSERT_NE(grenades, nullptr);
    EXPECT_NE(bullets, grenades);
    EXPECT_EQ(bullets->GetResource(), hole);
    EXPECT_EQ(grenades->GetResource(), scorch);
    EXPECT_EQ(bullets->GetBatchCount(), 2);
    EXPECT_EQ(grenades->GetBatchCount(), 1);
    ASSERT_NE(Effects().GetDecalInstance(five, 1), nullptr);
    EXPECT_NE(Effects().GetDecalInstance(five, 1), bullets);
    EXPECT_EQ(Effects().GetDecalInstance(five, 3), nullptr);
    EXPECT_TRUE(mDatabase->Contains(bullets));

    // The crate goes: its decals go from every instance, the wall's stay.
    Effects().RemoveDecalsOfObject(crate);
    EXPECT_EQ(bullets->GetBatchCount(), 1);
    EXPECT_EQ(grenades->GetBatchCount(), 1);
    // The instance itself stays, empty. The unflagged impact hit the wall on this same material,
    // so a decal wrongly placed by it would still be counted here.
    EXPECT_EQ(Effects().GetDecalInstance(five, 1)->GetBatchCount(), 0);
}

TEST_F(ImpactEffectsTest, ADecalOnASkinnedAttachObjectSitsOnTheBoneTheHitNames)
{
    // The fixture registers the weapons' classes only, and Create makes objects through the class
    // registry, so this class has to be registered before the body is made.
    ClassRegistry::RegisterClass(&ImpactPosedNode::StaticClassDescriptor);
    Counted<Skeleton> skeleton(new Skeleton());
    // The order gives root index 0 and arm index 1, the bone that the impacts below name.
    for (const char* name : {"root", "arm"})
    {
        StaticBone bone;
        bone.mName = name;
        bone.mParentName = std::string(name) == "arm" ? "root" : "";
        bone.mFlags = 2;
        skeleton->GetBones().Add(bone);
    }
    ASSERT_TRUE(skeleton->BuildBoneTables());
    AddCollision({4});
    MakeInfo(4)->GetAmmo().AddEntry(1, nullptr, nullptr, MakeDecal());
    Effects().PrepareLevel(mDatabase);
    ImpactPosedNode* body = Create<ImpactPosedNode>();
    // No animation runs here, so the pose is brought by hand to the state a drawn mesh would have:
    // skeleton first, then reset, marked as evaluated, and its matrices computed last.
    body->mPose.SetSkeleton(skeleton.Get(), false);
    body->mPose.Reset();
    body->mPose.SetState(Pose::kStateEvaluated);
    body->mPose.ComputeBoneMatrices(false);
    ASSERT_NE(body->mPose.GetMatrices(), nullptr);
    WorldNode* plain = MakeNode();

    // Differs from the (0.5, 0, 0) given for the unattached case, so the position stored in the
    // decal shows which of the two was used.
    const Vector3 attachedPoint(0.1f, 0.2f, 0.3f);
    const struct
    {
        const char* mWhat;
        WorldNode* mAttach;
        bool mOnTheBone;
    } kRows[] = {
        {"a posed skinned object", body, true},
        {"an object without bones", plain, false},
        {"no attach object", nullptr, false},
    };
    for (const auto& row : kRows)
    {
        SCOPED_TRACE(row.mWhat);
        WorldNode* hit = row.mAttach != nullptr ? row.mAttach : plain;
        // Each row names bone 1 and the attached point, also where the attach object is plain or
        // null; there both must be ignored in favour of the ordinary position and kNoBone.
        ImpactInfo impact(1, hit, Vector3(1.0f, 2.0f, 3.0f), Vector3(0.0f, 0.0f, 1.0f), Vector3(0.5f, 0.0f, 0.0f),
                          Vector3(0.0f, 1.0f, 0.0f), true, false, row.mAttach, 1, attachedPoint,
                          Vector3(1.0f, 0.0f, 0.0f));
        Effects().ApplyImpact(impact, 4);
        DecalInstance* decals = Effects().GetDecalInstance(Effects().FindByType(4), 1);
        ASSERT_NE(decals, nullptr);
        // The rows share one decal instance for this material and ammunition, so a count of 1
        // relies on the previous row having removed its decals.
        ASSERT_EQ(decals->GetBatchCount(), 1);
        const DecalBatch& batch = decals->GetBatch(0);
        EXPECT_EQ(batch.mTarget, hit);
        ASSERT_EQ(batch.mEntries.GetCount(), 1);
        const DecalEntry& entry = batch.mEntries[0];
        if (row.mOnTheBone)
        {
            ASSERT_NE(batch.mBoneSource, nullptr);
            EXPECT_EQ(batch.mBoneSource->mBoneMatrices, body->mPose.GetMatrices());
            EXPECT_EQ(batch.mBoneSource->mBoneCount, 2);
            EXPECT_EQ(entry.mBone, 1);
            EXPECT_EQ(entry.mPosition, attachedPoint);
        }
        else
        {
            EXPECT_EQ(batch.mBoneSource, nullptr);
            EXPECT_EQ(entry.mBone, DecalEntry::kNoBone);
            EXPECT_EQ(entry.mPosition, Vector3(0.5f, 0.0f, 0.0f));
        }
        // The object goes: its decals go, and nothing reads its bones any more.
        const DecalBoneSource* bones = batch.mBoneSource;
        Effects().RemoveDecalsOfObject(hit);
        EXPECT_EQ(decals->GetBatchCount(), 0);
        if (bones != nullptr)
        {
            EXPECT_EQ(bones->mBoneMatrices, nullptr);
            EXPECT_EQ(bones->mBoneCount, 0);
        }
    }
}

// Ten impacts of each kind queue 20 entries. The update turns the single-shot ones into 10 bursts
// on one shared instance and the others into 10 instances of their own.
TEST_F(ImpactEffectsTest, ASingleShotResourceSharesOneInstanceWhileOthersGetOnePerImpact)
{
    AddCollision({4});
    ParticleSystemResource* sparks = MakeParticles(true, "Sparks");
    ParticleSystemResource* smoke = MakeParticles(false, "Smoke");
    ZorMaterialInfoResource* info = MakeInfo(4);
    info->GetAmmo().AddEntry(1, sparks, nullptr, nullptr);
    info->GetAmmo().AddEntry(2, smoke, nullptr, nullptr);
    Effects().PrepareLevel(mDatabase);

    for (int i = 0; i < 10; ++i)
    {
        Effects().ApplyImpact(Impact(1, nullptr, false, Vector3(float(i), 0.0f, 0.0f)), 4);
        Effects().ApplyImpact(Impact(2, nullptr, false, Vector3(float(i), 0.0f, 0.0f)), 4);
    }
    // Impacts only queue their particles.
    EXPECT_EQ(Effects().GetPendingParticleCount(), 20);
    // Even the spawners are not made until the update, so an impact alone adds nothing to the
    // level.
    EXPECT_EQ(Effects().GetSpawnerCount(), 0);
    Effects().Update();
    EXPECT_EQ(Effects().GetPendingParticleCount(), 0);

    ParticleSystemInstance* shared = Effects().GetSharedParticles(sparks);
    ASSERT_NE(shared, nullptr);
    EXPECT_TRUE(mDatabase->Contains(shared));
    ASSERT_NE(shared->GetBurstQueue(), nullptr);
    EXPECT_EQ(shared->GetBurstQueue()->mCount, 10);
    EXPECT_EQ(Effects().GetSpawnedParticles(sparks)->GetCount(), 0);

    EXPECT_EQ(Effects().GetSharedParticles(smoke), nullptr);
    const Array<Counted<ParticleSystemInstance>>* instances = Effects().GetSpawnedParticles(smoke);
    ASSERT_EQ(instances->GetCount(), 10);
    // Plain pointers copied out before anything is switched off, since the next update shortens
    // the list and shifts its indices.
    std::vector<ParticleSystemInstance*> spawned;
    for (const Counted<ParticleSystemInstance>& instance : *instances)
    {
        EXPECT_TRUE(mDatabase->Contains(instance.Get()));
        spawned.push_back(instance.Get());
    }
    // The ones whose "Active" flag clears leave the level at the next update.
    for (int i = 0; i < 10; i += 3)
    {
        spawned[size_t(i)]->SetActive(false);
    }
    Effects().Update();
    EXPECT_EQ(instances->GetCount(), 6);
    for (const Counted<ParticleSystemInstance>& instance : *instances)
    {
        EXPECT_TRUE(instance->IsActive());
    }
}

TEST_F(ImpactEffectsTest, TheImpactFrameFacesTheNormalWithItsFirstAxisAcrossIt)
{
    struct Case
    {
        Vector3 mNormal;
        Vector3 mFirst;
        Vector3 mSecond;
    };
    // In each row the second axis is the normal crossed with the first axis: (0, 0, 2) x (-1, 0,
    // 0) = (0, -2, 0). A normal of length 2 therefore stretches the second and third axes, while
    // the first keeps length 1.
    const Case cases[] = {
        {Vector3(0.0f, 1.0f, 0.0f), Vector3(-1.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 1.0f)},
        {Vector3(0.0f, 0.0f, 1.0f), Vector3(-1.0f, 0.0f, 0.0f), Vector3(0.0f, -1.0f, 0.0f)},
        {Vector3(1.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f), Vector3(0.0f, 0.0f, 1.0f)},
        // Not normalised: the third axis is the normal as given.
        {Vector3(0.0f, 0.0f, 2.0f), Vector3(-1.0f, 0.0f, 0.0f), Vector3(0.0f, -2.0f, 0.0f)},
    };
    const Vector3 point(7.0f, 8.0f, 9.0f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mNormal.x << " " << c.mNormal.y << " " << c.mNormal.z);
        const Matrix4x4 frame = ImpactEffects::ImpactFrame(point, c.mNormal);
        EXPECT_EQ(frame.GetRow3(0), c.mFirst);
        EXPECT_EQ(frame.GetRow3(1), c.mSecond);
        EXPECT_EQ(frame.GetRow3(2), c.mNormal);
        EXPECT_EQ(frame.GetTranslation(), point);
    }
}

// A zero normal has no direction, and normalising anything derived from it would divide by zero.
// The frame must come out finite, with +z as its third axis.
TEST_F(ImpactEffectsTest, AZeroNormalGivesTheFrameOfAnUpwardImpact)
{
    const Matrix4x4 frame = ImpactEffects::ImpactFrame(Vector3(1.0f, 1.0f, 1.0f), Vector3());
    for (float element : frame.mElements)
    {
        EXPECT_TRUE(std::isfinite(element));
    }
    EXPECT_EQ(frame.GetRow3(2), Vector3(0.0f, 0.0f, 1.0f));
}

TEST_F(ImpactEffectsTest, RegisteringSoundsRecordsEveryKeptMaterialsMovementAndImpactSounds)
{
    AddCollision({4});
    SoundResource* step = MakeSound("Step");
    SoundResource* ping = MakeSound("Ping");
    ZorMaterialInfoResource* info = MakeInfo(4);
    info->mPlayerMovementSound = Counted<SoundResource>(step);
    info->GetAmmo().AddEntry(1, nullptr, ping, nullptr);
    info->GetAmmo().AddEntry(2, nullptr, nullptr, nullptr);
    // No collision uses type 8, so this info is not kept and its sound must not show up among the
    // registered ones.
    MakeInfo(8)->GetAmmo().AddEntry(1, nullptr, MakeSound("Dropped"), nullptr);
    Effects().PrepareLevel(mDatabase);
    // Discards what was recorded during the setup, so the comparison sees only the lines of
    // RegisterSounds.
    mTranscript.Clear();

    Effects().RegisterSounds(nullptr);

    const std::string scale = std::to_string(1.0f);
    // A movement sound that is not set is still registered, as null, while the ammunition entry
    // without a sound adds no line. Movement sounds go to group 5 and impact sounds to group 6.
    EXPECT_EQ(mTranscript.GetLines(), (std::vector<std::string>{
                                          "GameSoundPlayer.RegisterOwnerSound null null group 5 scale " + scale,
                                          "GameSoundPlayer.RegisterOwnerSound null Step group 5 scale " + scale,
                                          "GameSoundPlayer.RegisterOwnerSound null Ping group 6 scale " + scale,
                                      }));
}

TEST_F(ImpactEffectsTest, AResetReleasesEverythingAndStartsFromTwoBuckets)
{
    AddCollision({4});
    SoundResource* ping = MakeSound("Ping");
    ParticleSystemResource* sparks = MakeParticles(true);
    ParticleSystemResource* smoke = MakeParticles(false);
    DecalResource* hole = MakeDecal();
    ZorMaterialInfoResource* info = MakeInfo(4);
    info->GetAmmo().AddEntry(1, sparks, ping, hole);
    info->GetAmmo().AddEntry(2, smoke, ping, nullptr);
    Effects().PrepareLevel(mDatabase);
    WorldNode* wall = MakeNode();
    Effects().ApplyImpact(Impact(1, wall), 4);
    Effects().ApplyImpact(Impact(2, wall), 4);
    Effects().Update();
    // Comes after the update so that its particles are still queued when Reset runs; the queue
    // must be emptied too, not only the instances already made.
    Effects().ApplyImpact(Impact(2), 4);
    DecalInstance* decals = Effects().GetDecalInstance(info, 1);
    ASSERT_NE(decals, nullptr);
    // These references keep the three objects alive past Reset, so they can still be asked whether
    // they were emptied and taken out of the level.
    Counted<DecalInstance> heldDecals(decals);
    Counted<ParticleSystemInstance> shared(Effects().GetSharedParticles(sparks));
    Counted<ParticleSystemInstance> spawned((*Effects().GetSpawnedParticles(smoke))[0]);

    Effects().Reset();

    EXPECT_TRUE(Effects().GetUsedMaterials().IsEmpty());
    EXPECT_EQ(Effects().FindByType(4), nullptr);
    EXPECT_EQ(Effects().GetDecalMaterialCount(), 0);
    EXPECT_EQ(Effects().GetSpawnerCount(), 0);
    EXPECT_EQ(Effects().GetSoundResourceCount(), 0);
    EXPECT_EQ(Effects().GetSoundBucketCount(), ImpactEffects::kInitialBuckets);
    EXPECT_EQ(Effects().GetPendingParticleCount(), 0);
    EXPECT_EQ(mSounds.CountInstances(), 0);
    EXPECT_EQ(heldDecals->GetBatchCount(), 0);
    EXPECT_FALSE(mDatabase->Contains(shared.Get()));
    EXPECT_FALSE(mDatabase->Contains(spawned.Get()));
}

} // namespace
