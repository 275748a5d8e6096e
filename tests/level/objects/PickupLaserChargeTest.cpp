/*
 * Exercises a laser charge pickup through its resource lookup, its touch handler, its respawn and
 * its checkpoint record. The fixture makes resources, pickups and actors that keep count of the
 * charges given to them, and a touch is a direct call of the handler with a hand-built message.
 * Where a test needs a resource, it makes it before the pickup, because the pickup is matched to a
 * resource by its count.
 */
#include "level/objects/PickupLaserCharge.h"

#include "entity/actor/Actor.h"
#include "entity/core/EntityFlags.h"
#include "entity/core/MsgTriggerEvent.h"
#include "level/objects/LaserChargePickupResource.h"
#include "tests/level/LevelObjectFixture.h"
#include "tests/support/SystemReportCapture.h"
#include "weapons/triggers/AreaTrigger.h"

namespace
{

// An actor that takes laser charges when it is Corwell, as a player's view does.
class ChargedActor : public Actor
{
    DROVMARK_DECLARE_CLASS(ChargedActor)

public:
    bool AddLaserCharges(int count) override
    {
        // Returning false here stands for an actor that will not take the charges; its count then
        // stays as it was.
        if ((GetFlags() & kEntityCorwell) == 0)
        {
            return false;
        }
        mCharges += count;
        return true;
    }
    int mCharges = 0;
};
DROVMARK_DEFINE_CLASS(ChargedActor, Actor) {}

class PickupLaserChargeTest : public LevelObjectFixture
{
protected:
    PickupLaserChargeTest() { ClassRegistry::RegisterClass(&ChargedActor::StaticClassDescriptor); }

    LaserChargePickupResource* MakeResource(const char* name, int32_t charges, float respawn = -1.0f)
    {
        auto* resource = Make<LaserChargePickupResource>(name);
        resource->mNumCharges = charges;
        resource->mRespawnTime = respawn;
        return resource;
    }
    PickupLaserCharge* MakePickup(int32_t charges)
    {
        // The count is set before Init because the choice of a resource depends on it.
        auto* pickup = Make<PickupLaserCharge>("Charges");
        pickup->mNumCharges = charges;
        Init(pickup);
        return pickup;
    }
    ChargedActor* MakeActor(const char* name, uint32_t flags)
    {
        auto* actor = Make<ChargedActor>(name);
        actor->SetFlags(flags | kEntityActor);
        return actor;
    }
    static bool Touch(PickupLaserCharge* pickup, Entity* who)
    {
        // The message names the pickup's own area trigger and the toucher, so no physical overlap
        // or update is needed. The return value tells whether the pickup was collected.
        MsgTriggerEvent message;
        message.mTrigger = pickup->GetAreaTrigger();
        message.mInstigator = who;
        return pickup->OnTouched(message);
    }

    // A pickup without a mesh reports it.
    SystemReportCapture mReports;
};

TEST_F(PickupLaserChargeTest, APlacedPickupTakesTheFirstResourceOfItsCount)
{
    // The resource of two comes first, so a pickup that took the first resource without comparing
    // counts would fail the test.
    MakeResource("Two", 2);
    LaserChargePickupResource* three = MakeResource("Three", 3, 5.0f);
    PickupLaserCharge* pickup = MakePickup(3);
    EXPECT_EQ(pickup->GetResource(), three);
    EXPECT_EQ(pickup->mNumCharges, 3);
    // No resource of its count: it keeps the count, and a respawn does not change it.
    PickupLaserCharge* lone = MakePickup(7);
    EXPECT_EQ(lone->GetResource(), nullptr);
    // Zero differs from the starting 7, so a respawn that restored any charges would show.
    lone->mNumCharges = 0;
    lone->Respawn();
    EXPECT_EQ(lone->mNumCharges, 0);
    // One made by its resource holds the resource's charges.
    Counted<CoreObject> made(three->CreateInstance(mDatabase, true));
    auto* fromResource = RttiCast<PickupLaserCharge>(made.Get());
    ASSERT_NE(fromResource, nullptr);
    Init(fromResource);
    EXPECT_EQ(fromResource->GetResource(), three);
    EXPECT_EQ(fromResource->mNumCharges, 3);
}

TEST_F(PickupLaserChargeTest, OnlyAPlayerWhoTakesTheChargesCollects)
{
    MakeResource("Three", 3, 5.0f);
    PickupLaserCharge* pickup = MakePickup(3);
    struct Case
    {
        const char* mName;
        uint32_t mFlags;
    };
    // The AI soldier carries the Corwell flag, so its AddLaserCharges would accept; its refusal
    // has to come from the pickup. Kovra is a player, but the actor itself turns the charges down.
    const Case refused[] = {{"Kovra", kEntityPlayer | kEntityKovra}, {"AI soldier", kEntityAI | kEntityCorwell}};
    for (const Case& c : refused)
    {
        SCOPED_TRACE(c.mName);
        ChargedActor* actor = MakeActor(c.mName, c.mFlags);
        EXPECT_FALSE(Touch(pickup, actor));
        EXPECT_EQ(actor->mCharges, 0);
        // A refused touch must leave the pickup whole and visible, which also lets the next case
        // reuse it.
        EXPECT_EQ(pickup->mNumCharges, 3);
        EXPECT_TRUE(pickup->IsVisible());
    }
    EXPECT_FALSE(Touch(pickup, nullptr));
    ChargedActor* corwell = MakeActor("Corwell", kEntityPlayer | kEntityCorwell);
    EXPECT_TRUE(Touch(pickup, corwell));
    EXPECT_EQ(corwell->mCharges, 3);
    EXPECT_TRUE(pickup->IsEmpty());
    EXPECT_FALSE(pickup->IsVisible());
    // The respawn refills it from the resource.
    pickup->Respawn();
    EXPECT_FALSE(pickup->IsEmpty());
    EXPECT_EQ(pickup->mNumCharges, 3);
}

TEST_F(PickupLaserChargeTest, TheRecordIsTheEntitysThenTheCharges)
{
    PickupLaserCharge* pickup = MakePickup(4);
    CheckpointStream stream;
    pickup->SaveState(stream);
    const std::vector<uint8_t> bytes = Bytes(stream);
    ASSERT_GE(bytes.size(), 4u);
    // The count is the last four bytes, low byte first, so 4 is written as 4, 0, 0, 0.
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 4, bytes.end()), (std::vector<uint8_t>{4, 0, 0, 0}));
    ChargedActor* corwell = MakeActor("Corwell", kEntityPlayer | kEntityCorwell);
    // Collecting empties and hides the pickup, so the load below has both a count and a visibility
    // to bring back.
    ASSERT_TRUE(Touch(pickup, corwell));
    stream.StartReading();
    pickup->LoadState(stream);
    ASSERT_FALSE(stream.HasReadFailed());
    EXPECT_EQ(pickup->mNumCharges, 4);
    EXPECT_TRUE(pickup->IsVisible());
    // A count out of range is refused.
    std::vector<uint8_t> bad = bytes;
    // The last byte is the high byte of the count: 4, 0, 0, 0x80 reads as 0x80000004, which is
    // negative as a signed 32-bit number.
    bad[bad.size() - 1] = 0x80;
    CheckpointStream corrupt;
    corrupt.WriteBytes(bad.data(), int(bad.size()));
    corrupt.StartReading();
    pickup->LoadState(corrupt);
    EXPECT_TRUE(corrupt.HasReadFailed());
    // The failed load must not have overwritten the count restored before it.
    EXPECT_EQ(pickup->mNumCharges, 4);
}

} // namespace
