/*
 * Checks the life of an explosive charge: arming, burning its fuse by updates, detonating,
 * disarming, and saving and loading its state. Each test sets values on a shared resource, makes a
 * charge from it and then drives the charge by hand with Update. What a detonation causes is read
 * from outside the charge: the list of blasts, the recorded sounds and the danger areas reported
 * to the AI manager. Resource values have to be set before the step that reads them, which may be
 * the charge's creation, its arming or its detonation. Blasts live in a global list, so tests that
 * detonate repeatedly clear it between cases.
 */
#include "weapons/devices/Explosive.h"

#include "core/object/CheckpointStream.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "effects/game/GameEffect.h"
#include "entity/core/Entity.h"
#include "sound/SoundResource.h"
#include "tests/support/Held.h"
#include "tests/support/HostReportCapture.h"
#include "tests/support/RecordingGameSoundPlayer.h"
#include "tests/support/RecordingServices.h"
#include "weapons/WeaponsLibrary.h"
#include "weapons/damage/ExplosionBlast.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{

// The AI manager that counts the danger areas made.
class DangerAreaAIManager : public RecordingAIManager
{
public:
    using RecordingAIManager::RecordingAIManager;
    // Keeps the arguments of each call in order, so a test can check both how many areas were
    // asked for and with what values.
    void CreateDangerArea(const Vector3& position, float radius, float expiry) override
    {
        mAreas.push_back({position, radius, expiry});
    }
    struct Area
    {
        Vector3 mPosition;
        float mRadius;
        float mExpiry;
    };
    std::vector<Area> mAreas;
};

class ExplosiveTest : public ::testing::Test
{
protected:
    // The registry and the reference tracker start afresh, then the weapon classes are registered,
    // and only then can the database and the resource be created from them. Installing a service
    // returns the one it replaces, which is kept for the destructor.
    ExplosiveTest() : mSaved(gGlobalContext)
    {
        ClassRegistry::Destroy();
        ObjectReferenceTracker::Reset();
        RegisterWeapons();
        mDatabase = ClassRegistry::CreateObjectDatabase();
        gGlobalContext.mDatabase = mDatabase;
        mPreviousAI = AIManagerService::Install(&mAI);
        mPreviousSounds = GameSoundPlayerService::Install(&mSounds);
        SendCreateCallback callback(mDatabase);
        mResource.Reset(RttiCast<ExplosiveResource>(
            ClassRegistry::CreateObject(&ExplosiveResource::StaticClassDescriptor, callback)));
    }
    ~ExplosiveTest() override
    {
        // Blasts go first, then the charges and the resource give up their references while the
        // database still exists. The registry goes last, after all objects made through it.
        ClearExplosionBlasts();
        GameSoundPlayerService::Install(mPreviousSounds);
        AIManagerService::Install(mPreviousAI);
        mCharges.clear();
        mResource.Reset(nullptr);
        delete mDatabase;
        gGlobalContext.Assign(mSaved);
        ObjectReferenceTracker::Destroy();
        ClassRegistry::Destroy();
    }

    // A charge of the resource placed at the position, sent MsgInit.
    ExplosiveInstance* MakeCharge(const Vector3& at = Vector3(1.0f, 2.0f, 3.0f))
    {
        auto* charge = RttiCast<ExplosiveInstance>(mResource->CreateInstance(mDatabase, true));
        EXPECT_NE(charge, nullptr);
        mCharges.emplace_back(charge);
        Matrix4x4 placement = Matrix4x4::Identity;
        placement.SetTranslation(at);
        charge->SetLocalTransform(placement);
        charge->SetChanged();
        // The charge is placed before it gets its init message, because an active resource arms it
        // there and arming hands its position to the AI manager.
        MsgInit init(charge, mDatabase);
        charge->SendMessage(init);
        return charge;
    }

    // The update (1 the first) on which the armed charge went off, 0 when it did not within the limit.
    static int UpdatesUntilExploded(ExplosiveInstance& charge, float dt, int limit = 100)
    {
        // Stops at the first update that sets the exploded flag, so the count is the exact update
        // of the detonation. The limit keeps a charge that never goes off from looping forever.
        for (int n = 1; n <= limit; ++n)
        {
            charge.Update(dt);
            if (charge.mExploded)
            {
                return n;
            }
        }
        return 0;
    }

    GlobalContext mSaved;
    ObjectDatabase* mDatabase = nullptr;
    // Must be declared before the two services below, which take it when they are constructed.
    ServiceTranscript mTranscript;
    DangerAreaAIManager mAI{mTranscript};
    RecordingGameSoundPlayer mSounds{mTranscript};
    AIManagerService* mPreviousAI = nullptr;
    GameSoundPlayerService* mPreviousSounds = nullptr;
    Counted<ExplosiveResource> mResource;
    // Holds a reference to each charge made, so the plain pointers that MakeCharge returns stay
    // valid until the fixture ends.
    std::vector<Counted<ExplosiveInstance>> mCharges;
};

TEST_F(ExplosiveTest, TheFuseBurnsOnlyByTheOwnersUpdates)
{
    struct Case
    {
        float mFuse;
        float mDt;
        int mUpdate;
    };
    // 2.5 - 5 x 0.5 is exactly 0, which counts as burnt down; a fuse of -1 or 0 goes off at the first update, even
    // one of no time.
    const Case cases[] = {{2.5f, 0.5f, 5},   {-1.0f, 0.0f, 1},         {0.0f, 0.02f, 1},      {1.0f, 0.02f, 50},
                          {1.0f, 0.04f, 25}, {0.5f, 1.0f / 60.0f, 30}, {1.0f, 0.0333668f, 30}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mFuse << " by " << c.mDt);
        mResource->mFuseTime = c.mFuse;
        ExplosiveInstance* charge = MakeCharge();
        charge->SetActive(true);
        const int update = UpdatesUntilExploded(*charge, c.mDt);
        // Float steps may burn the last step a hair short or long of the fuse: within one update.
        EXPECT_NEAR(update, c.mUpdate, c.mDt == 0.5f || c.mFuse <= 0.0f ? 0 : 1);
        EXPECT_EQ(GetExplosionBlastCount(), 1);
        // One more update after the detonation must not start a second blast.
        charge->Update(c.mDt);
        EXPECT_EQ(GetExplosionBlastCount(), 1);
        // The list would otherwise carry this case's blast into the next one's count.
        ClearExplosionBlasts();
    }
}

TEST_F(ExplosiveTest, AFuseThatIsNotANumberIsReportedAndBurnsAtOnce)
{
    HostReportCapture reports;
    // Every comparison with this value is false, so a plain test for a remaining time of 0 or less
    // would never succeed and the charge would never go off.
    mResource->mFuseTime = std::nanf("");
    ExplosiveInstance* charge = MakeCharge();
    charge->SetActive(true);
    EXPECT_TRUE(HostReportCapture::Contains("not a number of seconds"));
    EXPECT_EQ(UpdatesUntilExploded(*charge, 0.02f), 1);
}

TEST_F(ExplosiveTest, ArmingTwiceLoadsTheFuseOnceAndMakesOneDangerArea)
{
    mResource->mFuseTime = 2.0f;
    mResource->mExplosionRange = 7.5f;
    ExplosiveInstance* charge = MakeCharge(Vector3(4.0f, 5.0f, 6.0f));
    charge->SetActive(true);
    charge->Update(0.5f);
    // The charge is already armed, so this call must change nothing. A reload would put the
    // remaining fuse back to 2.0 instead of the 1.5 left after the update.
    charge->SetActive(true);
    EXPECT_FLOAT_EQ(charge->GetFuseRemaining(), 1.5f);
    // Asserted and not just expected, because the lines below read the first element.
    ASSERT_EQ(mAI.mAreas.size(), 1u);
    EXPECT_EQ(mAI.mAreas[0].mPosition.x, 4.0f);
    EXPECT_EQ(mAI.mAreas[0].mRadius, 7.5f);
    EXPECT_EQ(mAI.mAreas[0].mExpiry, 4.0f);
}

TEST_F(ExplosiveTest, ADisarmedChargeCanBeArmedAndDetonateAgain)
{
    // The fuse keeps the resource's default, which is short enough for the first update of 0.02 to
    // set the charge off.
    ExplosiveInstance* charge = MakeCharge();
    charge->SetActive(true);
    charge->Update(0.02f);
    ASSERT_TRUE(charge->mExploded);
    // Disarming also clears the exploded flag, which would otherwise keep the charge from going
    // off a second time.
    charge->SetActive(false);
    EXPECT_FALSE(charge->mExploded);
    // A disarmed charge does not burn, so the count of blasts stays at 1.
    charge->Update(0.02f);
    EXPECT_EQ(GetExplosionBlastCount(), 1);
    charge->SetActive(true);
    charge->Update(0.02f);
    EXPECT_EQ(GetExplosionBlastCount(), 2);
}

TEST_F(ExplosiveTest, AnActiveResourceArmsItsChargeAtInitAndGivesItsMaterial)
{
    // Both values are set before the charge is made, since it takes them over while it is created
    // and initialised.
    mResource->mActive = true;
    mResource->mMaterialId = 9;
    ExplosiveInstance* charge = MakeCharge();
    EXPECT_TRUE(charge->IsActive());
    EXPECT_EQ(charge->mMaterialType, 9);
    EXPECT_EQ(mAI.mAreas.size(), 1u);
}

TEST_F(ExplosiveTest, AChargeWithoutResourceIgnoresArmingAndNeverDetonates)
{
    // Made straight from the registry and not through the resource's CreateInstance, which is what
    // leaves it without a resource.
    AddToDatabaseInitCallback callback(mDatabase);
    Held<ExplosiveInstance> charge(
        RttiCast<ExplosiveInstance>(ClassRegistry::CreateObject(&ExplosiveInstance::StaticClassDescriptor, callback)));
    ASSERT_NE(charge.Get(), nullptr);
    charge->SetActive(true);
    // Ten seconds would be enough for an armed charge, so the missing blast means that it was
    // never armed.
    charge->Update(10.0f);
    EXPECT_FALSE(charge->IsActive());
    EXPECT_FALSE(charge->mExploded);
    EXPECT_EQ(GetExplosionBlastCount(), 0);
    EXPECT_TRUE(mAI.mAreas.empty());
    // The charge is in the database as well as in the local holder, so it is taken out before the
    // holder goes.
    mDatabase->RemoveObject(charge.Get());
}

TEST_F(ExplosiveTest, TheBlastTakesTheResourcesValuesAndItsFlags)
{
    struct Case
    {
        bool mFlashBang;
        bool mObstacles;
        uint32_t mFlags;
    };
    // Bit 1 is set in every blast, bit 2 stands for the flash bang and bit 4 for the obstacle
    // check: 1 + 4 = 5, 1 + 2 = 3, 1 + 2 + 4 = 7.
    const Case cases[] = {{false, true, 5u}, {true, false, 3u}, {true, true, 7u}, {false, false, 1u}};
    mResource->mExplosionRange = 8.0f;
    mResource->mExpansionSpeed = 4.0f;
    mResource->mDamage = 90.0f;
    mResource->mArmourDamage = 45.0f;
    mResource->mAmmoType = 4;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mFlags);
        mResource->mFlashBang = c.mFlashBang;
        mResource->mObstaclesCheck = c.mObstacles;
        ExplosiveInstance* charge = MakeCharge(Vector3(1.0f, 2.0f, 3.0f));
        charge->SetActive(true);
        charge->Update(0.02f);
        ASSERT_EQ(GetExplosionBlastCount(), 1);
        // Refers into the blast itself, so it may only be read until the blasts are cleared at the
        // end of the case.
        const ExplosionBlastParams& params = GetExplosionBlast(0).GetParams();
        EXPECT_EQ(params.flags, c.mFlags);
        EXPECT_EQ(params.centre.x, 1.0f);
        // The blast's centre is raised 0.005 above the charge along z; x is taken as it is.
        EXPECT_EQ(params.centre.z, 3.0f + 0.005f);
        EXPECT_EQ(params.range, 8.0f);
        EXPECT_EQ(params.expansionSpeed, 4.0f);
        EXPECT_EQ(params.damage, 90.0f);
        EXPECT_EQ(params.armourDamage, 45.0f);
        EXPECT_EQ(params.ammoType, 4);
        EXPECT_EQ(params.weaponType, 0);
        // The owner was never written.
        EXPECT_EQ(params.attacker, nullptr);
        ClearExplosionBlasts();
    }
}

TEST_F(ExplosiveTest, TheExplosionSoundPlaysOnceInTheEffectGroupWithoutOwner)
{
    SendCreateCallback callback(mDatabase);
    Held<SoundResource> sound(
        RttiCast<SoundResource>(ClassRegistry::CreateObject(&SoundResource::StaticClassDescriptor, callback)));
    ASSERT_NE(sound.Get(), nullptr);
    mResource->mExplosionSound.Reset(sound.Get());
    mResource->mMaterialId = -1;
    ExplosiveInstance* charge = MakeCharge(Vector3(1.0f, 2.0f, 3.0f));
    charge->mMaterialType = -1;
    charge->SetActive(true);
    charge->Update(0.02f);
    // One instance in total means the detonation played this sound once and nothing else made one.
    ASSERT_EQ(mSounds.CountInstances(), 1);
    const RecordingGameSoundPlayer::Instance* played = mSounds.FindInstance(0);
    ASSERT_NE(played, nullptr);
    EXPECT_EQ(played->mGroup, 6);
    EXPECT_EQ(played->mOwner, nullptr);
    // The charge gives up its hold on the sound once it is started, so nothing has to be stopped
    // or released later.
    EXPECT_TRUE(played->mReleased);
    EXPECT_EQ(played->mOffset.GetTranslation().y, 2.0f);
    // No effect of any kind, but the blast starts.
    EXPECT_EQ(GetExplosionBlastCount(), 1);
    // The resource belongs to the fixture and outlives this function, so it lets go of the sound
    // before the local holder does.
    mResource->mExplosionSound.Reset(nullptr);
}

TEST_F(ExplosiveTest, TheGameEffectStartsWhereTheChargeLies)
{
    Counted<GameEffectResource> effect(new GameEffectResource());
    mResource->mGameEffect.Reset(effect.Get());
    ExplosiveInstance* charge = MakeCharge(Vector3(7.0f, 8.0f, 9.0f));
    charge->SetActive(true);
    charge->Update(0.02f);
    // The charge keeps no pointer the test could use, so the started effect is looked up in the
    // database by its class.
    auto* started =
        RttiCast<GameEffectInstance>(mDatabase->FindFirstObjectOfClass(&GameEffectInstance::StaticClassDescriptor));
    ASSERT_NE(started, nullptr);
    EXPECT_EQ(started->GetResource(), effect.Get());
    // The effect is started at the charge's own position, without the small lift that the blast's
    // centre gets.
    EXPECT_EQ(started->GetLocalTransform().GetTranslation(), Vector3(7.0f, 8.0f, 9.0f));
    EXPECT_EQ(GetExplosionBlastCount(), 1);
    // The effect instance is removed while the effect resource it refers to is still held here.
    mDatabase->RemoveObject(started);
    mResource->mGameEffect.Reset(nullptr);
}

TEST_F(ExplosiveTest, TheCheckpointRecordIsTenBytesAndArmsTheChargeAgainOnLoad)
{
    mResource->mFuseTime = 3.0f;
    ExplosiveInstance* charge = MakeCharge();
    charge->mMaterialType = 7;
    charge->SetActive(true);
    // 3.0 - 1.75 = 1.25, and a float holds all three values exactly, so the record can be compared
    // byte for byte.
    charge->Update(1.75f);
    CheckpointStream stream;
    charge->SaveState(stream);
    // Material 7, armed, 1.25 s left, not exploded.
    const uint8_t golden[] = {0x07, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0xA0, 0x3F, 0x00};
    // The size is asserted first, so the comparison below cannot read past the end of a shorter
    // record.
    ASSERT_EQ(stream.GetSize(), ExplosiveInstance::kRecordSize);
    EXPECT_EQ(std::memcmp(stream.GetBytes(), golden, sizeof(golden)), 0);

    // This second charge is never armed by the test, so being active after the load can only come
    // from the record.
    ExplosiveInstance* loaded = MakeCharge();
    stream.StartReading();
    loaded->LoadState(stream);
    EXPECT_FALSE(stream.HasReadFailed());
    EXPECT_TRUE(loaded->IsActive());
    EXPECT_EQ(loaded->mMaterialType, 7);
    // Loading neither makes a danger area nor detonates.
    EXPECT_EQ(mAI.mAreas.size(), 1u);
    // 1.0 leaves 0.25 and the next update burns exactly that, so the charge goes on from the saved
    // remainder and not from the full fuse of 3.
    loaded->Update(1.0f);
    EXPECT_FALSE(loaded->mExploded);
    loaded->Update(0.25f);
    EXPECT_TRUE(loaded->mExploded);
}

TEST_F(ExplosiveTest, ACorruptRecordIsRefusedAndNothingOfItApplied)
{
    const float nan = std::nanf("");
    // The bytes are copied from a real float, so the record holds the same pattern that the host
    // itself uses for such a value.
    uint8_t nanBytes[4];
    std::memcpy(nanBytes, &nan, 4);
    struct Case
    {
        const char* mName;
        std::vector<uint8_t> mBytes;
    };
    // Each record has one thing wrong. The last one breaks off after a valid material and a valid
    // active byte, so it fails if fields are applied while they are read and not after all of them
    // were checked.
    const Case cases[] = {
        {"active 2", {0x07, 0, 0, 0, 0x02, 0, 0, 0x80, 0x3F, 0x00}},
        {"exploded 5", {0x07, 0, 0, 0, 0x01, 0, 0, 0x80, 0x3F, 0x05}},
        {"fuse not a number", {0x07, 0, 0, 0, 0x01, nanBytes[0], nanBytes[1], nanBytes[2], nanBytes[3], 0x00}},
        {"material -2", {0xFE, 0xFF, 0xFF, 0xFF, 0x01, 0, 0, 0x80, 0x3F, 0x00}},
        {"truncated", {0x07, 0, 0, 0, 0x01, 0, 0}},
    };
    // One charge serves all cases: since a refused record changes nothing, its material must still
    // be 3 after each of them.
    ExplosiveInstance* charge = MakeCharge();
    charge->mMaterialType = 3;
    CheckpointStream empty;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        // A capture for each case, so a report from an earlier record cannot stand in for a
        // missing one.
        HostReportCapture reports;
        std::unique_ptr<CheckpointStream> stream = empty.CopyWithBytes(c.mBytes.data(), int(c.mBytes.size()));
        charge->LoadState(*stream);
        EXPECT_TRUE(stream->HasReadFailed());
        EXPECT_FALSE(HostReportCapture::Reports().empty());
        EXPECT_EQ(charge->mMaterialType, 3);
        EXPECT_FALSE(charge->IsActive());
        EXPECT_FALSE(charge->mExploded);
        // A charge that had been armed with the record's fuse would go off in this long update,
        // even if the checks above had missed it.
        charge->Update(10.0f);
        EXPECT_EQ(GetExplosionBlastCount(), 0);
    }
}

} // namespace
