/*
 * Checks how a carried weapon is set up from its resource and holder, how its fire modes share and
 * receive ammunition, which sounds it registers, and where its shots, muzzle flash and cases leave
 * from. A fixture builds fire modes, resources, holders and weapons in the test world's database,
 * and most tests go through it in that order, since Setup reads the resource's lists and the
 * holder's flags. The frame and bone lookup functions are also tested directly, with angles and
 * matrices simple enough to work out by hand. Tables of cases name the failing row through
 * SCOPED_TRACE.
 */
#include "weapons/WeaponInstance.h"

#include "anim/skeletal/Skeleton.h"
#include "core/object/CountedLists.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/core/EntityFlags.h"
#include "entity/humanoid/ThirdPersonHumanoidActor.h"
#include "sound/SoundResource.h"
#include "tests/weapons/WeaponTestWorld.h"
#include "weapons/WeaponFunctionResource.h"
#include "weapons/WeaponResource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

namespace
{

// The rows of a frame, for messages.
std::string RowsOf(const Matrix4x4& m)
{
    std::string text;
    for (int r = 0; r < 4; ++r)
    {
        text += "[" + std::to_string(m(r, 0)) + " " + std::to_string(m(r, 1)) + " " + std::to_string(m(r, 2)) + " " +
                std::to_string(m(r, 3)) + "]";
    }
    return text;
}

// Compares by component with a tolerance of 1e-5, because the sine and cosine of a float quarter
// turn are not exactly 1 and 0. The label tells apart several vectors checked in one test.
void ExpectNear(const Vector3& actual, const Vector3& expected, const char* what)
{
    SCOPED_TRACE(what);
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

// Shared builders for the tests below. Weapons, fire modes and resources are made through the test
// world, while holders are kept alive by the fixture itself.
class WeaponInstanceTest : public WeaponTestWorld
{
protected:
    // The weapons and fire modes go before the holders they point to.
    ~WeaponInstanceTest() override { mDatabase->RemoveAllObjects(); }

    // The defaults give a clip of 30 and a pool with room for 3 clips, 90 rounds. With share set,
    // a mode that is not the first draws on the primary's rounds instead of its own.
    WeaponFunctionResource* MakeFireMode(const char* name, int32_t type, int32_t clipSize = 30, int32_t maxClips = 3,
                                         bool share = false)
    {
        WeaponFunctionResource* mode = Make<WeaponFunctionResource>(name);
        mode->mWeaponType = type;
        mode->mClipSize = clipSize;
        mode->mMaxClips = maxClips;
        mode->mShareWithPrimary = share;
        return mode;
    }

    // The order of the modes matters: the first one in mFunctions becomes index 0, the weapon's
    // primary fire mode.
    static void Fill(Array<WeaponFunctionResource*>& list, std::initializer_list<WeaponFunctionResource*> modes)
    {
        for (WeaponFunctionResource* mode : modes)
        {
            AddCounted(list, mode);
        }
    }

    // A humanoid of the flag word (its character bits choose its playable character), held by the fixture.
    ThirdPersonHumanoidActor* MakeHolder(uint32_t flags)
    {
        SendCreateCallback callback(mDatabase);
        Counted<ThirdPersonHumanoidActor> holder(RttiCast<ThirdPersonHumanoidActor>(
            ClassRegistry::CreateObject(&ThirdPersonHumanoidActor::StaticClassDescriptor, callback)));
        EXPECT_NE(holder, nullptr);
        (void)holder->SetName(String("Holder"));
        // The flags must be in place before the holder is given to MakeWeapon, because Setup
        // chooses the fire modes and the sounds by them.
        holder->SetFlags(flags);
        mHolders.Add(holder);
        return holder.Get();
    }

    // Counted references that outlive the destructor's body, so a weapon's pointer to its holder
    // stays valid until the database has been emptied.
    Array<Counted<ThirdPersonHumanoidActor>> mHolders;

    ActorWeaponInstance* MakeWeapon(WeaponResource* resource, Entity* holder)
    {
        // Made without a name, since Setup names the weapon after its resource.
        ActorWeaponInstance* weapon = Make<ActorWeaponInstance>(nullptr);
        weapon->Setup(resource, holder, mDatabase);
        return weapon;
    }

    static Counted<SoundResource> MakeSound(const char* name)
    {
        Counted<SoundResource> sound(new SoundResource());
        (void)sound->SetName(String(name));
        return sound;
    }

    // Lists the resource names in fire mode order, so one comparison checks which modes were
    // chosen, their order and their number.
    static std::vector<std::string> ModeNames(WeaponInstance& weapon)
    {
        std::vector<std::string> names;
        for (int i = 0; i < weapon.GetFireModeCount(); ++i)
        {
            names.push_back(weapon.GetFireModeInstance(i)->GetResource()->GetName().GetText());
        }
        return names;
    }

    // Counts the fire mode instances of every weapon in the database, not of one weapon, so a test
    // that relies on it must know which weapons it has made.
    int CountFireModesInDatabase()
    {
        Array<CoreObject*> modes;
        mDatabase->FindAllObjectsOfClass(&WeaponFunctionInstance::StaticClassDescriptor, modes);
        return modes.GetCount();
    }
};

TEST_F(WeaponInstanceTest, TheHoldersCharacterChoosesTheFireModesAppended)
{
    WeaponResource* rifle = Make<WeaponResource>("Rifle");
    // The common list comes first in every expected result, and a character's own list is appended
    // after it. The primary fire mode is therefore "Auto" for any holder.
    Fill(rifle->mFunctions, {MakeFireMode("Auto", 6), MakeFireMode("Grenade", 7)});
    Fill(rifle->mCorwellFunctions, {MakeFireMode("Corwell scope", 6)});
    Fill(rifle->mKovraFunctions, {MakeFireMode("Kovra burst", 6), MakeFireMode("Kovra zoom", 6)});

    struct Case
    {
        const char* mWhat;
        uint32_t mFlags;
        std::vector<std::string> mModes;
    };
    // The last row has the Kovra bit without the actor bit and gets the common modes alone, so the
    // character's list needs both bits. Velnir is a character too, but the resource has no list
    // filled for it.
    const Case cases[] = {
        {"Kovra", kEntityActor | kEntityKovra, {"Auto", "Grenade", "Kovra burst", "Kovra zoom"}},
        {"Corwell", kEntityActor | kEntityCorwell, {"Auto", "Grenade", "Corwell scope"}},
        {"another character", kEntityActor | kEntityVelnir, {"Auto", "Grenade"}},
        {"no character", kEntityActor, {"Auto", "Grenade"}},
        {"Kovra without the actor bit", kEntityKovra, {"Auto", "Grenade"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mWhat);
        ThirdPersonHumanoidActor* holder = MakeHolder(c.mFlags);
        ActorWeaponInstance* weapon = MakeWeapon(rifle, holder);
        EXPECT_EQ(ModeNames(*weapon), c.mModes);
        EXPECT_EQ(weapon->GetName(), "Rifle");
        EXPECT_EQ(weapon->GetResource(), rifle);
        EXPECT_EQ(weapon->GetHolder(), holder);
        for (int i = 0; i < weapon->GetFireModeCount(); ++i)
        {
            EXPECT_EQ(weapon->GetFireModeInstance(i)->GetHolder(), holder);
            // A reload timer reads -1 after Setup, when no reload has been started, which keeps it
            // distinct from a timer at 0.
            EXPECT_EQ(weapon->GetReloadTimer(i), -1.0f);
        }
    }
    // A weapon without a holder gets the fire modes every holder gets.
    EXPECT_EQ(ModeNames(*MakeWeapon(rifle, nullptr)), (std::vector<std::string>{"Auto", "Grenade"}));
}

TEST_F(WeaponInstanceTest, TheWeaponsTypeIsItsPrimaryFireModesAndAnEmptyWeaponHasNone)
{
    WeaponResource* empty = Make<WeaponResource>("Empty");
    // The holder is a Kovra actor, but the resource's Kovra list is empty as well, so nothing is
    // appended and the weapon is left without fire modes.
    ActorWeaponInstance* weapon = MakeWeapon(empty, MakeHolder(kEntityActor | kEntityKovra));
    EXPECT_EQ(empty->GetWeaponType(), 0);
    EXPECT_EQ(weapon->GetWeaponType(), 0);
    EXPECT_EQ(weapon->GetFireModeCount(), 0);
    // Looking up a type on a weapon without fire modes gives null, even for type 0, which is also
    // what GetWeaponType returns here.
    EXPECT_EQ(weapon->FindFireMode(0), nullptr);

    WeaponResource* shotgun = Make<WeaponResource>("Shotgun");
    Fill(shotgun->mFunctions, {MakeFireMode("Pump", 5), MakeFireMode("Stock", 1)});
    // The types are 5 and 1, and the weapon reports 5, that of index 0.
    EXPECT_EQ(MakeWeapon(shotgun, nullptr)->GetWeaponType(), 5);
}

TEST_F(WeaponInstanceTest, ASecondarySharingWithThePrimaryUsesItsClipAndPool)
{
    WeaponResource* rifle = Make<WeaponResource>("Rifle");
    // Burst has the share flag and uses the primary's rounds, while Grenade lacks it and keeps its
    // own clip and pool.
    Fill(rifle->mFunctions,
         {MakeFireMode("Auto", 6, 30, 3), MakeFireMode("Burst", 6, 30, 3, true), MakeFireMode("Grenade", 7, 1, 5)});
    ActorWeaponInstance* weapon = MakeWeapon(rifle, MakeHolder(kEntityActor));
    ASSERT_EQ(weapon->GetFireModeCount(), 3);
    WeaponFunctionInstance* primary = weapon->GetFireModeInstance(0);
    WeaponFunctionInstance* burst = weapon->GetFireModeInstance(1);
    WeaponFunctionInstance* grenade = weapon->GetFireModeInstance(2);
    EXPECT_FALSE(primary->SharesAmmo());
    EXPECT_TRUE(burst->SharesAmmo());
    EXPECT_FALSE(grenade->SharesAmmo());

    // Added through the secondary, the 40 rounds land in the primary: 30 fill its clip and the
    // remaining 10 go to its pool. The return value is the number of rounds taken.
    EXPECT_EQ(burst->AddAmmo(40), 40);
    EXPECT_EQ(primary->GetClip(), 30);
    EXPECT_EQ(primary->GetPool(), 10);
    EXPECT_EQ(burst->GetClip(), 30);
    EXPECT_EQ(grenade->GetClip() + grenade->GetPool(), 0);

    // Online play publishes the shared rounds once, under the primary.
    Array<int32_t> counts;
    // The primary's count is its clip and pool together, 30 + 10 = 40. Burst reports 0 here
    // although its GetClip returns 30, otherwise the same rounds would be counted twice.
    weapon->GetAmmoCounts(counts);
    ASSERT_EQ(counts.GetCount(), 3);
    EXPECT_EQ(counts[0], 40);
    EXPECT_EQ(counts[1], 0);
    EXPECT_EQ(counts[2], 0);
}

TEST_F(WeaponInstanceTest, SettingUpAgainReplacesTheFireModesInTheDatabase)
{
    WeaponResource* pistol = Make<WeaponResource>("Pistol");
    Fill(pistol->mFunctions, {MakeFireMode("Single", 4)});
    WeaponResource* rifle = Make<WeaponResource>("Rifle");
    Fill(rifle->mFunctions, {MakeFireMode("Auto", 6), MakeFireMode("Grenade", 7)});
    ActorWeaponInstance* weapon = MakeWeapon(pistol, nullptr);
    EXPECT_EQ(CountFireModesInDatabase(), 1);
    weapon->Setup(rifle, nullptr, mDatabase);
    // Two and not three: the pistol's "Single" left the database when the weapon was set up with
    // the rifle.
    EXPECT_EQ(CountFireModesInDatabase(), 2);
    EXPECT_EQ(weapon->GetName(), "Rifle");

    // The weapon's fire modes leave the level with it.
    mDatabase->RemoveObject(weapon);
    EXPECT_EQ(CountFireModesInDatabase(), 0);
}

// Ammunition from the network goes to the pools only, within each pool's room; negative counts and counts beyond
// the weapon's fire modes change nothing.
TEST_F(WeaponInstanceTest, AddAmmoCountsFillsPoolsWithinTheirRoomOnly)
{
    WeaponResource* rifle = Make<WeaponResource>("Rifle");
    // The primary's pool has room for 3 clips of 30, so 90 rounds, which is the limit the cases
    // below run into.
    Fill(rifle->mFunctions, {MakeFireMode("Auto", 6, 30, 3), MakeFireMode("Grenade", 7, 2, 4)});
    struct Case
    {
        const char* mWhat;
        int32_t mStartRounds;
        std::vector<int32_t> mCounts;
        int32_t mClip;
        int32_t mPool;
    };
    // Starting rounds go through AddAmmo, which fills the clip first: 40 become 30 and 10, and 120
    // become 30 and a full pool of 90. The counts then touch the pool alone, so 50 rounds given to
    // an empty weapon leave its clip at 0. Of the four counts in the last row, the first belongs
    // to the primary and the last two have no fire mode.
    const Case cases[] = {
        {"into an empty pool", 0, {50}, 0, 50},
        {"beyond the pool's room", 0, {500}, 0, 90},
        {"a negative count", 40, {-5}, 30, 10},
        {"a full pool", 120, {7}, 30, 90},
        {"more counts than fire modes", 0, {1, 1, 1, 1}, 0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mWhat);
        // Each case gets a new weapon, so rounds from one row do not carry over to the next.
        ActorWeaponInstance* weapon = MakeWeapon(rifle, MakeHolder(kEntityActor));
        WeaponFunctionInstance* primary = weapon->GetFireModeInstance(0);
        (void)primary->AddAmmo(c.mStartRounds);
        Array<int32_t> counts;
        for (int32_t n : c.mCounts)
        {
            counts.Add(n);
        }
        weapon->AddAmmoCounts(counts);
        EXPECT_EQ(primary->GetClip(), c.mClip);
        EXPECT_EQ(primary->GetPool(), c.mPool);
    }
}

TEST_F(WeaponInstanceTest, TheHoldersViewDecidesWhichSoundsAreRegisteredAndInWhichGroup)
{
    Counted<SoundResource> firing = MakeSound("Bang");
    Counted<SoundResource> grab = MakeSound("Grab");
    WeaponFunctionResource* single = MakeFireMode("Single", 4);
    single->mFiringSound = firing;
    single->mGrabSound = grab;
    WeaponFunctionResource* kovraOnly = MakeFireMode("Kovra only", 4);
    // The holders below are Kovra, so this mode is appended to their weapons. No case expects
    // "Kovra bang", which shows that a sound from the character's own list is not registered.
    kovraOnly->mFiringSound = MakeSound("Kovra bang");
    WeaponResource* pistol = Make<WeaponResource>("Pistol");
    Fill(pistol->mFunctions, {single});
    Fill(pistol->mKovraFunctions, {kovraOnly});

    struct Case
    {
        const char* mWhat;
        uint32_t mFlags;
        std::vector<std::string> mLines;
    };
    // The local player bit makes the view first person. That moves the firing sound from group 4
    // to group 3 and adds the grab sound, which is not registered in third person.
    const Case cases[] = {
        {"third person", kEntityActor, {"GameSoundPlayer.RegisterOwnerSound Holder Bang group 4 scale 1.100000"}},
        {"first person",
         kEntityActor | kEntityLocalPlayer,
         {"GameSoundPlayer.RegisterOwnerSound Holder Bang group 3 scale 1.100000",
          "GameSoundPlayer.RegisterOwnerSound Holder Grab group 3 scale 1.100000"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mWhat);
        // Cleared before the weapon is made, so the lines compared are those its Setup writes.
        mServices.mTranscript.Clear();
        ActorWeaponInstance* weapon = MakeWeapon(pistol, MakeHolder(c.mFlags | kEntityKovra));
        EXPECT_EQ(mServices.mTranscript.LinesStartingWith("GameSoundPlayer.RegisterOwnerSound"), c.mLines);
        mServices.mTranscript.Clear();
        mDatabase->RemoveObject(weapon);
        // Removing the weapon must unregister as many sounds as were registered, one in third
        // person and two in first person.
        EXPECT_EQ(mServices.mTranscript.LinesStartingWith("GameSoundPlayer.UnregisterOwnerSound").size(),
                  c.mLines.size());
    }
}

// Row vectors: p times the frame. With the holder's yaw a1, aim heading a2 and aim pitch a3 the axes are
// Rz(a2) Rx(a3) Rz(a1), and the offset turns by the yaw alone.
TEST_F(WeaponInstanceTest, TheFallbackFrameTurnsByHeadingThenPitchThenYaw)
{
    // Half of pi in radians, a quarter turn, which moves each axis onto another axis and keeps the
    // expected vectors whole numbers.
    const float quarter = 1.5707964f;
    Matrix4x4 holder = Matrix4x4::Identity;
    holder.SetRow3(0, Vector3(0.0f, 0.0f, 5.0f)); // the holder's axes play no part
    holder.SetRow3(3, Vector3(10.0f, 20.0f, 30.0f));
    struct Case
    {
        const char* mWhat;
        float mYaw;
        float mHeading;
        float mPitch;
        Vector3 mForward;
        Vector3 mPosition;
    };
    // Lies along x, so a yaw of a quarter turns it to (0, 1, 0) and the position becomes (10, 21,
    // 30). Heading and pitch leave it at (11, 20, 30).
    const Vector3 offset(1.0f, 0.0f, 0.0f);
    const Case cases[] = {
        {"no angles", 0.0f, 0.0f, 0.0f, Vector3(0, 1, 0), Vector3(11, 20, 30)},
        {"yaw a quarter", quarter, 0.0f, 0.0f, Vector3(-1, 0, 0), Vector3(10, 21, 30)},
        {"pitch a quarter", 0.0f, 0.0f, quarter, Vector3(0, 0, 1), Vector3(11, 20, 30)},
        // Pitched up first, then turned by the yaw: forward is straight up whatever the yaw.
        {"pitch then yaw", quarter, 0.0f, quarter, Vector3(0, 0, 1), Vector3(10, 21, 30)},
        // The heading turns before the pitch: the pitch then lifts the side axis, not the forward one.
        {"heading then pitch", 0.0f, quarter, quarter, Vector3(-1, 0, 0), Vector3(11, 20, 30)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mWhat);
        // The arguments come as yaw, heading, pitch, which is not the order in which the turns are
        // applied.
        const Matrix4x4 frame = ComputeFallbackFrame(holder, offset, c.mYaw, c.mHeading, c.mPitch);
        SCOPED_TRACE(RowsOf(frame));
        // Forward is the y axis. In the last case the heading takes (0, 1, 0) to (-1, 0, 0), and
        // the pitch about x then leaves it there. With the two turns swapped it would end at (0,
        // 0, 1).
        ExpectNear(frame.TransformDirection(Vector3(0, 1, 0)), c.mForward, "forward");
        ExpectNear(frame.GetTranslation(), c.mPosition, "position");
        // With row vectors the last column must stay 0, 0, 0, 1 for the frame to remain affine.
        // These two entries are checked exactly, without a tolerance.
        EXPECT_EQ(frame(0, 3), 0.0f);
        EXPECT_EQ(frame(3, 3), 1.0f);
    }
}

TEST_F(WeaponInstanceTest, ABoneFrameIsTheBoneMatrixTimesTheHolderMatrix)
{
    // The bone: turned a quarter about z in the model, at (0, 1, 0); the holder: turned a quarter about x, at (5, 0,
    // 0).
    const Matrix4x4 bone(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 1);
    const Matrix4x4 holder(1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 5, 0, 0, 1);
    // The offset is in the bone's own space, so it is applied before the bone matrix and turns
    // with both the bone and the holder.
    const Matrix4x4 frame = ComputeBoneFrame(bone, holder, Vector3(0.0f, 0.0f, 2.0f));
    SCOPED_TRACE(RowsOf(frame));
    // A point on the bone's x axis goes there through the bone, then through the holder.
    const Vector3 p(1.0f, 0.0f, 0.0f);
    // With the offset the point is (1, 0, 2). The bone takes it to (0, 2, 2) and the holder takes
    // that to (5, -2, 2).
    ExpectNear(frame.TransformPoint(p), holder.TransformPoint(bone.TransformPoint(Vector3(1.0f, 0.0f, 2.0f))), "point");
    ExpectNear(frame.GetRow3(0), Vector3(0, 0, 1), "right");
    ExpectNear(frame.GetRow3(1), Vector3(-1, 0, 0), "forward");
    ExpectNear(frame.GetRow3(2), Vector3(0, -1, 0), "up");
    // The frame's origin is the offset (0, 0, 2) carried the same way: (0, 1, 2) after the bone,
    // then (5, -2, 1) after the holder.
    ExpectNear(frame.GetTranslation(), Vector3(5, -2, 1), "position");
}

// A skeleton of the names, bone 0 the root and the others its children.
Counted<Skeleton> MakeSkeleton(std::initializer_list<const char*> names)
{
    Counted<Skeleton> skeleton(new Skeleton());
    int index = 0;
    for (const char* name : names)
    {
        StaticBone bone;
        bone.mName = name;
        // Every bone after the first names the first as its parent, so the list needs no hierarchy
        // of its own.
        bone.mParentName = index == 0 ? "" : *names.begin();
        bone.mFlags = index == 0 ? 2 : 1;
        skeleton->GetBones().Add(bone);
        ++index;
    }
    // Called once all the bones are added, so the tables cover the whole list.
    EXPECT_TRUE(skeleton->BuildBoneTables());
    return skeleton;
}

TEST_F(WeaponInstanceTest, ThePrefixedBoneWinsAndLetterCaseIsIgnored)
{
    // Bone 1 matches the plain name and bone 2 the prefixed one, both in other letter case. The
    // plain one comes first on purpose, so a search that took the first match of either name would
    // fail.
    Counted<Skeleton> skeleton = MakeSkeleton(
        {"root", "BULLET_EJECT", "rifle_Bullet_Eject", "case_eject", "Muzzle_Flash", "rifle_muzzle_flash"});
    struct Case
    {
        const char* mFirst;
        const char* mSecond;
        int32_t mBone;
    };
    // The second name is tried only when the first is found nowhere: there is no pistol bone, so
    // that row falls back to bone 1. When neither name exists the result is -1.
    const Case cases[] = {
        {"rifle_bullet_eject", "bullet_eject", 2},
        {"pistol_bullet_eject", "bullet_eject", 1},
        {"rifle_case_eject", "case_eject", 3},
        {"RIFLE_MUZZLE_FLASH", "muzzle_flash", 5},
        {"rifle_grip", "grip", -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mFirst);
        EXPECT_EQ(FindBoneIndex(*skeleton, String(c.mFirst), String(c.mSecond)), c.mBone);
    }
}

// A holder model without weapon bones: the shots leave from the frame of the angles and the muzzle flash has no
// frame; one with them: from the bones' frames (the identity before the model is posed) carried by the holder.
TEST_F(WeaponInstanceTest, WithoutBonesTheShotsUseTheFallbackFrameAndTheFlashIsDisabled)
{
    WeaponFunctionResource* mode = MakeFireMode("Auto", 6);
    // Joined to the bone names with an underscore, as in "rifle_bullet_eject".
    mode->mBonePrefix = "rifle";
    WeaponResource* rifle = Make<WeaponResource>("Rifle");
    Fill(rifle->mFunctions, {mode});
    ActorWeaponInstance* weapon = MakeWeapon(rifle, MakeHolder(kEntityActor));
    WeaponFunctionInstance* fireMode = weapon->GetFireModeInstance(0);
    Matrix4x4 holder = Matrix4x4::Identity;
    holder.SetRow3(3, Vector3(3.0f, 4.0f, 5.0f));
    // Lies along z, which a yaw does not move. Both the fallback and the bone frames therefore sit
    // at (3, 4, 6), and the yaw of 0.5 in the axes is what tells them apart.
    const Vector3 offset(0.0f, 0.0f, 1.0f);
    const float yaw = 0.5f;

    ModelSetBinding binding(nullptr);
    // Without a skeleton nothing is attached: the call reports failure and the weapon still has no
    // model.
    EXPECT_FALSE(weapon->AttachToModel(nullptr, &binding));
    EXPECT_EQ(weapon->GetModel(), nullptr);

    Counted<Skeleton> bare = MakeSkeleton({"root", "hand"});
    ASSERT_TRUE(weapon->AttachToModel(bare.Get(), &binding));
    // One record for the weapon's single fire mode. It exists even when no bone was found, with -1
    // as the index.
    ASSERT_EQ(weapon->GetBoneRecords().GetCount(), 1);
    EXPECT_EQ(weapon->GetBoneRecords()[0].mBulletEjectBone, -1);
    weapon->UpdateFrames(holder, offset, yaw, 0.0f, 0.0f);
    EXPECT_TRUE(
        Matrix4x4::Equals(fireMode->GetBulletOriginFrame(), ComputeFallbackFrame(holder, offset, yaw, 0.0f, 0.0f)));
    // UpdateFrames leaves both bits clear when the model lacks the bone. Shots differ from the
    // flash and the cases in that they still get a frame.
    EXPECT_EQ(fireMode->GetState() & WeaponFunctionInstance::kStateMuzzleFlashBone, 0u);
    EXPECT_EQ(fireMode->GetState() & WeaponFunctionInstance::kStateCaseEjectBone, 0u);

    // Only the bullet bone carries the prefix here, so the other two are found by their plain
    // names, the flash one in different letter case.
    Counted<Skeleton> armed = MakeSkeleton({"root", "rifle_bullet_eject", "Muzzle_Flash", "case_eject"});
    ASSERT_TRUE(weapon->AttachToModel(armed.Get(), &binding));
    // Read after the second attach, which looks the bones up again in the new skeleton and
    // replaces the -1 left by the bare one.
    const ActorWeaponInstance::BoneFrameRecord& record = weapon->GetBoneRecords()[0];
    EXPECT_EQ(record.mBulletEjectBone, 1);
    EXPECT_EQ(record.mMuzzleFlashBone, 2);
    EXPECT_EQ(record.mCaseEjectBone, 3);
    weapon->UpdateFrames(holder, offset, yaw, 0.0f, 0.0f);
    // An unposed bone contributes the identity, leaving the holder's frame moved by the offset.
    // The yaw passed to UpdateFrames plays no part once a bone is found.
    const Matrix4x4 expected = ComputeBoneFrame(Matrix4x4::Identity, holder, offset);
    EXPECT_TRUE(Matrix4x4::Equals(fireMode->GetBulletOriginFrame(), expected))
        << RowsOf(fireMode->GetBulletOriginFrame());
    EXPECT_TRUE(Matrix4x4::Equals(fireMode->GetMuzzleFrame(), expected));
    EXPECT_TRUE(Matrix4x4::Equals(fireMode->GetCaseEjectFrame(), expected));
    EXPECT_NE(fireMode->GetState() & WeaponFunctionInstance::kStateMuzzleFlashBone, 0u);
    EXPECT_NE(fireMode->GetState() & WeaponFunctionInstance::kStateCaseEjectBone, 0u);
}

} // namespace

namespace
{

// Letting go of the weapon completes a reload at once and leaves the fire modes without a holder.
TEST_F(WeaponInstanceTest, DeactivatingCompletesReloadsAndForgetsTheHolder)
{
    WeaponResource* rifle = Make<WeaponResource>("Rifle");
    Fill(rifle->mFunctions, {MakeFireMode("Auto", 6, 30, 3), MakeFireMode("Grenade", 7, 2, 4)});
    ActorWeaponInstance* weapon = MakeWeapon(rifle, MakeHolder(kEntityActor));
    WeaponFunctionInstance* primary = weapon->GetFireModeInstance(0);
    (void)primary->AddAmmo(45);
    // After 45 rounds the clip holds 30 and the pool 15. Lowering the clip to 3 leaves room in it
    // and rounds in the pool, so a reload has something to do.
    primary->SetClipCount(3);
    primary->StartReload();
    // Makes sure a reload is really under way, since otherwise the check after Deactivate would
    // pass without testing anything.
    ASSERT_TRUE(primary->IsReloading());
    weapon->Deactivate();
    EXPECT_FALSE(primary->IsReloading());
    // The holder is cleared in all the fire modes, including the grenade mode that was not
    // reloading.
    for (int i = 0; i < weapon->GetFireModeCount(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(weapon->GetFireModeInstance(i)->GetHolder(), nullptr);
    }
}

} // namespace
