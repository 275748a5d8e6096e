/*
 * Drives Corwell's laser designator and guided missile against a recording service that is
 * installed for the length of each test. The fixture builds the actor, the character and the view,
 * then sends the init message, on which Corwell asks the service for a designator. Later calls to
 * Update and CallMissile end up in the recorder's lists of aims and launches, which the tests read
 * back. The order of the set-up matters: the service must be installed and the resources assigned
 * before the init message goes out.
 */
#include "entity/view/Corwell.h"

#include "core/object/CheckpointStream.h"
#include "core/object/ClassRegistry.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/streaming/Resource.h"
#include "entity/core/EntityFlags.h"
#include "entity/services/LaserDesignatorService.h"
#include "entity/view/FirstPerson.h"
#include "tests/entity/view/ViewTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace corwell_test
{

// A designator resource and the instance it makes by name, standing in for the weapons' designator.
class TestDesignatorResource : public Resource
{
    DROVMARK_DECLARE_CLASS(TestDesignatorResource)

public:
    uint32_t GetMemorySize() override { return sizeof(*this); }
};

// Counts its init messages, so a test can tell a designator made once from one that is initialised
// again.
class TestDesignatorInstance : public CoreObject
{
    DROVMARK_DECLARE_CLASS(TestDesignatorInstance)

public:
    void OnInit(MsgInit&) { ++mInits; }
    int mInits = 0;
};

DROVMARK_DEFINE_CLASS(TestDesignatorResource, Resource) {}
DROVMARK_DEFINE_CLASS(TestDesignatorInstance, CoreObject)
{
    // Routes MsgInit to OnInit; without this entry the count would stay at 0.
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
}

// Has no behaviour of its own, as the tests only compare its pointer with the missile recorded in
// a launch.
class TestMissileResource : public Resource
{
    DROVMARK_DECLARE_CLASS(TestMissileResource)

public:
    uint32_t GetMemorySize() override { return sizeof(*this); }
};

DROVMARK_DEFINE_CLASS(TestMissileResource, Resource) {}

// The designator service over the stand-in: the designation time a test sets, every aim and launch, and the
// refusals a designator makes (marking, no charge, no owner, no missile).
class RecordingDesignatorPort : public LaserDesignatorService
{
public:
    // One record for both lists. An aim leaves mMissile null and mSpeed 0; a launch leaves mEye at
    // its default.
    struct Beam
    {
        CoreObject* mDesignator;
        Entity* mActor;
        Vector3 mEye;
        Vector3 mStart;
        Vector3 mDirection;
        Resource* mMissile;
        float mSpeed;
    };

    CoreObject* CreateDesignator(Resource* resource, ObjectDatabase* database) override
    {
        // Keeps the resource it was given and the object it made, so a test can compare both with
        // what Corwell holds.
        mGivenResource = resource;
        AddToDatabaseInitCallback callback(database);
        mGivenTo = ClassRegistry::CreateObject(&TestDesignatorInstance::StaticClassDescriptor, callback);
        return mGivenTo;
    }
    void Fire(CoreObject* designator, Entity* owner, Resource* projectile, const Vector3& start,
              const Vector3& direction, float speed) override
    {
        // Records without any check; the refusals are decided in CallMissile before it comes here.
        mLaunches.push_back({designator, owner, Vector3(), start, direction, projectile, speed});
    }
    bool CallMissile(CoreObject* designator, Entity* owner, Resource* projectile, const Vector3& start,
                     const Vector3& direction, float speed, int32_t& charges) override
    {
        // A refusal returns before the count is touched, so it costs nothing. A remaining time of
        // exactly 0 does not count as marking. With 1 charge and three calls, the first launches
        // and leaves 0, and the other two stop at charges <= 0.
        if (designator == nullptr || mDesignationTime > 0.0f || charges <= 0 || owner == nullptr ||
            projectile == nullptr)
        {
            return false;
        }
        Fire(designator, owner, projectile, start, direction, speed);
        // The count is passed by reference, so the service, not its caller, takes the charge off.
        --charges;
        return true;
    }
    void Update(CoreObject* designator, Entity* owner, const Vector3& eye, const Vector3& start,
                const Vector3& direction, float) override
    {
        mAims.push_back({designator, owner, eye, start, direction, nullptr, 0.0f});
    }
    void Stop(CoreObject*) override {}
    // Gives the same time for whichever designator is asked about; a test sets mDesignationTime
    // above 0 to act as if a point were being marked.
    float GetRemainingTime(CoreObject*) override { return mDesignationTime; }

    float mDesignationTime = 0.0f;
    Resource* mGivenResource = nullptr;
    CoreObject* mGivenTo = nullptr;
    std::vector<Beam> mAims;
    std::vector<Beam> mLaunches;
};

} // namespace corwell_test

namespace
{

using corwell_test::RecordingDesignatorPort;

// Corwell's player looking along +x from (1, 2, 1.6), with a designator made from its resource.
class CorwellDesignator : public ViewWorld
{
protected:
    CorwellDesignator()
    {
        // The fixture is built anew for each test while registered classes stay in the registry,
        // so a class is registered only if its name is not found yet.
        for (ClassDescriptor* standIn : {&corwell_test::TestDesignatorResource::StaticClassDescriptor,
                                         &corwell_test::TestDesignatorInstance::StaticClassDescriptor,
                                         &corwell_test::TestMissileResource::StaticClassDescriptor})
        {
            if (ClassRegistry::FindClass(standIn->GetName()) == nullptr)
            {
                ClassRegistry::RegisterClass(standIn);
            }
        }
        // Must come before the init message below, or the designator would not be made by this
        // recorder. Install hands back the service it replaces, which the destructor needs.
        mPrevious = LaserDesignatorService::Install(&mPort);
        mActor = MakePlayerActor("player", kEntityCorwell);
        mCorwell = RttiCast<Corwell>(MakeCharacter("Corwell"));
        mView = MakeView(mActor);
        AddToDatabaseInitCallback callback(mDatabase);
        mResource = RttiCast<Resource>(
            ClassRegistry::CreateObject(&corwell_test::TestDesignatorResource::StaticClassDescriptor, callback));
        mMissile = RttiCast<Resource>(
            ClassRegistry::CreateObject(&corwell_test::TestMissileResource::StaticClassDescriptor, callback));
        view_test::SetReferenceAttribute(mCorwell, "Resources.Laser designator", mResource);
        view_test::SetReferenceAttribute(mCorwell, "Resources.Guided missile", mMissile);
        // Set as text the way a script does it; a launch must later carry it as the number 40.
        mCorwell->ScriptSetAttribute("Settings.ProjectileSpeed", "40");
        MsgInit init(nullptr, mDatabase);
        // Sent only after the references are assigned, because the designator is made from the
        // resource during this message.
        mCorwell->SendMessage(init);
        // Rows: right, view direction, up, eye.
        Matrix4x4 view = Matrix4x4::Identity;
        // With the view along +x and up along +z, right is -y. The expected start points below
        // follow from this.
        view.SetRow3(0, Vector3(0.0f, -1.0f, 0.0f));
        view.SetRow3(1, Vector3(1.0f, 0.0f, 0.0f));
        view.SetRow3(2, Vector3(0.0f, 0.0f, 1.0f));
        view.SetRow3(3, Vector3(1.0f, 2.0f, 1.6f));
        mView->SetViewMatrix(view);
    }
    // mPort is a member and dies with the fixture, so the service pointer is moved off it first.
    ~CorwellDesignator() override { LaserDesignatorService::Install(mPrevious); }

    RecordingDesignatorPort mPort;
    LaserDesignatorService* mPrevious = nullptr;
    view_test::CharacterActor* mActor = nullptr;
    FirstPerson* mView = nullptr;
    Corwell* mCorwell = nullptr;
    Resource* mResource = nullptr;
    Resource* mMissile = nullptr;
};

TEST_F(CorwellDesignator, InitialisingMakesTheDesignatorOnceFromItsResource)
{
    ASSERT_NE(mCorwell, nullptr);
    auto* designator = RttiCast<corwell_test::TestDesignatorInstance>(mCorwell->GetDesignator());
    ASSERT_NE(designator, nullptr);
    EXPECT_EQ(designator->mInits, 1);
    EXPECT_EQ(mPort.mGivenTo, designator);
    EXPECT_EQ(mPort.mGivenResource, mResource);
    // A second init message must neither replace the designator nor initialise it again.
    MsgInit again(nullptr, mDatabase);
    mCorwell->SendMessage(again);
    EXPECT_EQ(mCorwell->GetDesignator(), designator);
    EXPECT_EQ(designator->mInits, 1);
}

// The reference sweep of a designator that goes lets go of it; Corwell then neither aims nor launches.
TEST_F(CorwellDesignator, TheReferenceSweepOfAGoneDesignatorLetsGoOfIt)
{
    CoreObject* designator = mCorwell->GetDesignator();
    ASSERT_NE(designator, nullptr);
    mCorwell->ReplaceReferences(designator, nullptr);
    EXPECT_EQ(mCorwell->GetDesignator(), nullptr);
    // Gives a charge, so that an empty launch list cannot be put down to having none.
    mCorwell->SetLaserCharges(1);
    mCorwell->CallMissile(mView);
    mCorwell->Update(0.02f);
    EXPECT_TRUE(mPort.mLaunches.empty());
    EXPECT_TRUE(mPort.mAims.empty());
}

TEST_F(CorwellDesignator, TheDesignatorIsAimedFromRightOfAndAheadOfTheEye)
{
    mCorwell->Update(0.02f);
    ASSERT_EQ(mPort.mAims.size(), 1u);
    const RecordingDesignatorPort::Beam& beam = mPort.mAims[0];
    EXPECT_EQ(beam.mActor, mActor);
    EXPECT_EQ(beam.mEye, Vector3(1.0f, 2.0f, 1.6f));
    // From the eye at (1, 2, 1.6) the start lies 0.2 ahead, 1 + 0.2 = 1.2 in x, and 0.3 to the
    // right, 2 - 0.3 = 1.7 in y. The height does not change.
    EXPECT_NEAR(beam.mStart.x, 1.2f, 1e-6f);
    EXPECT_NEAR(beam.mStart.y, 1.7f, 1e-6f);
    EXPECT_NEAR(beam.mStart.z, 1.6f, 1e-6f);
    EXPECT_EQ(beam.mDirection, Vector3(1.0f, 0.0f, 0.0f));
}

// Each missile costs a charge; none leaves without charges, and none while the designator marks a point.
TEST_F(CorwellDesignator, EachMissileCostsAChargeAndNoneLeavesWithoutOneOrWhileMarking)
{
    struct Case
    {
        int32_t mCharges;
        float mDesignationTime;
        int mCalls;
        size_t mLaunches;
        int32_t mChargesAfter;
    };
    // Third row: 3 charges and two calls give two launches and leave 1. Last row: the time of 0.5
    // blocks all three calls, so both charges remain.
    const Case cases[] = {
        {0, 0.0f, 3, 0, 0},
        {1, 0.0f, 3, 1, 0},
        {3, 0.0f, 2, 2, 1},
        {2, 0.5f, 3, 0, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mCharges << " charges, time " << c.mDesignationTime);
        mPort.mLaunches.clear();
        mPort.mDesignationTime = c.mDesignationTime;
        mCorwell->SetLaserCharges(c.mCharges);
        for (int i = 0; i < c.mCalls; ++i)
        {
            mCorwell->CallMissile(mView);
        }
        EXPECT_EQ(mPort.mLaunches.size(), c.mLaunches);
        // Neither 9 nor -1 is expected by a row, so an output that GetAbilityState failed to write
        // would show.
        uint8_t active = 9;
        int32_t count = -1;
        mCorwell->GetAbilityState(active, count);
        EXPECT_EQ(count, c.mChargesAfter);
        EXPECT_EQ(active, c.mDesignationTime > 0.0f ? 1 : 0);
    }
    mPort.mLaunches.clear();
    mPort.mDesignationTime = 0.0f;
    mCorwell->SetLaserCharges(1);
    mCorwell->CallMissile(mView);
    ASSERT_EQ(mPort.mLaunches.size(), 1u);
    const RecordingDesignatorPort::Beam& launch = mPort.mLaunches[0];
    EXPECT_EQ(launch.mMissile, mMissile);
    EXPECT_EQ(launch.mActor, mActor);
    // The missile starts one unit to the right of the eye, 2 - 1 = 1 in y, and not ahead of it,
    // unlike the designator's beam.
    EXPECT_EQ(launch.mStart, Vector3(1.0f, 1.0f, 1.6f));
    EXPECT_EQ(launch.mDirection, Vector3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(launch.mSpeed, 40.0f);
    // No view, no missile: nothing leaves and the charge stays.
    mCorwell->SetLaserCharges(1);
    mCorwell->CallMissile(nullptr);
    view_test::SetReferenceAttribute(mCorwell, "Resources.Guided missile", nullptr);
    mCorwell->CallMissile(mView);
    // The single launch is the one examined above; neither of the two calls since has added
    // another.
    EXPECT_EQ(mPort.mLaunches.size(), 1u);
    EXPECT_EQ(mCorwell->GetLaserCharges(), 1);
}

TEST_F(CorwellDesignator, TheChargesGoThroughACheckpoint)
{
    mCorwell->SetLaserCharges(3);
    CheckpointStream stream;
    mCorwell->SaveState(stream);
    // Four bytes are the size of one int32_t.
    EXPECT_EQ(stream.GetSize(), 4);
    // Cleared so that the 3 expected below can only have come from the stream.
    mCorwell->SetLaserCharges(0);
    stream.StartReading();
    mCorwell->LoadState(stream);
    EXPECT_EQ(mCorwell->GetLaserCharges(), 3);
    // Nothing to read: the charges stay.
    stream.StartReading();
    (void)stream.SetReadPosition(stream.GetSize());
    // The read position is at the end, so this read fails, and the 3 loaded before must survive
    // it.
    mCorwell->LoadState(stream);
    EXPECT_TRUE(stream.HasReadFailed());
    EXPECT_EQ(mCorwell->GetLaserCharges(), 3);
}

TEST_F(CorwellDesignator, WithoutTheDesignatorServiceTheDesignatorNeverMarksAndNothingLaunches)
{
    // The destructor installs the previous service in any case, so nothing has to be put back
    // here. mPort itself still exists, and its empty lists show that no call reached it.
    LaserDesignatorService::Install(nullptr);
    mCorwell->SetLaserCharges(2);
    mCorwell->CallMissile(mView);
    mCorwell->Update(0.02f);
    EXPECT_FALSE(mCorwell->IsDesignating());
    EXPECT_EQ(mCorwell->GetLaserCharges(), 2);
    EXPECT_TRUE(mPort.mLaunches.empty());
    EXPECT_TRUE(mPort.mAims.empty());
}

} // namespace
