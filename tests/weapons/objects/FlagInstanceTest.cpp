/*
 * Drives flags and home bases through grabbing, carrying, securing, dropping, returning, scripting
 * and checkpoint loading, and checks the state left on each side. A grab ties flag and soldier
 * together, and Update then moves the flag with its carrier and decides whether it is secured,
 * dropped or sent home. Flag and base name each other, so many checks read both ends of that link.
 * Time passes only through the Update calls a test makes, while events, notices, objectives and
 * points are read back from recording fakes. A soldier has to be moved before the Update that
 * should notice the new position.
 */
#include "weapons/objects/FlagInstance.h"

#include "core/object/AttributeRecord.h"
#include "core/object/CheckpointStream.h"
#include "core/script/CoreScript.h"
#include "entity/control/ControlState.h"
#include "entity/core/EntityFlags.h"
#include "tests/support/RecordingActorStatistics.h"
#include "tests/support/ScriptTestSupport.h"
#include "tests/support/SystemReportCapture.h"
#include "tests/weapons/objects/ObjectiveTestSupport.h"
#include "tests/weapons/objects/SceneryTestSupport.h"
#include "weapons/objects/HomeBase.h"
#include "weapons/objects/RelationFlagsAttribute.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{

using objective_test::FakeGamePlayInfo;
using objective_test::FakeLocalizer;
using objective_test::ObjectiveSoldier;
using scenery_test::SceneryWorld;

// Builds the resources, localized texts and helpers the tests share. The texts carry a %s for the
// flag's description, so a notice check covers both the lookup and the insertion.
class FlagTest : public SceneryWorld
{
protected:
    FlagTest()
    {
        ClassRegistry::RegisterClass(&ObjectiveSoldier::StaticClassDescriptor);
        ClassRegistry::RegisterClass(&RecordingActorStatistics::StaticClassDescriptor);
        mFlagResource = Make<FlagResource>();
        mUcfBaseResource = Make<HomeBaseResource>();
        mDraskariBaseResource = Make<HomeBaseResource>();
        // Only this resource needs its side set: a new HomeBaseResource already stands for UCF,
        // which the first test confirms by reading 0x100 from the other one.
        mDraskariBaseResource->mFaction = kEntityDraskari;
        mLocalizer.mTexts["Online.UCFHaveTakenFlag"] = "UCF took %s";
        mLocalizer.mTexts["Online.FlagDropped"] = "%s dropped";
        mLocalizer.mTexts["Online.UCFSecuredFlag"] = "UCF secured %s";
        mLocalizer.mTexts["Online.FlagReturned"] = "%s back";
        mLocalizer.mTexts["Level.RedFlag"] = "the red flag";
    }

    // The place given here is also the flag's home: a flag that has lain too long goes back to it.
    // The flag starts neutral, so a test that needs a side has to set one or let a soldier grab
    // it.
    FlagInstance* MakeFlag(const char* name, const Vector3& at)
    {
        auto* flag = RttiCast<FlagInstance>(mFlagResource->CreateInstance(mDatabase, true));
        Keep(flag);
        (void)flag->SetName(String(name));
        // The description is a text key, not the text shown. The localizer turns it into "the red
        // flag", which then replaces the %s, as in "UCF secured the red flag".
        flag->SetDescription("Level.RedFlag");
        Place(*flag, at);
        return flag;
    }
    HomeBaseInstance* MakeBase(const char* name, HomeBaseResource* resource, const Vector3& at)
    {
        auto* base = RttiCast<HomeBaseInstance>(resource->CreateInstance(mDatabase, true));
        Keep(base);
        (void)base->SetName(String(name));
        Place(*base, at);
        return base;
    }
    // The side is passed as entity flag bits and joined with the actor and AI bits. The recording
    // statistics let a test read which messages the soldier was credited with.
    ObjectiveSoldier* MakeSoldier(const char* name, uint32_t faction, const Vector3& at)
    {
        auto* soldier = Make<ObjectiveSoldier>();
        (void)soldier->SetName(String(name));
        soldier->SetFlags(kEntityActor | kEntityAI | faction);
        auto* statistics = Make<RecordingActorStatistics>();
        soldier->SetStatistics(statistics);
        MoveTo(*soldier, at);
        return soldier;
    }
    static void MoveTo(Entity& entity, const Vector3& at) { (void)entity.Teleport(at, Quaternion::Identity, true); }
    // Asks the flag first and performs the grab only if it agrees, the order the interaction
    // needs. True means that the request was accepted, not that the flag changed hands: on a
    // client without a received event it returns true and the flag stays without a carrier.
    static bool Grab(FlagInstance& flag, Entity& actor)
    {
        if (!flag.InteractionHook4(&actor, 1))
        {
            return false;
        }
        ControlState control;
        EXPECT_EQ(flag.InteractionHook5(&actor, 1, control), nullptr);
        return true;
    }
    // Frames of the step for the time given; the carried flag follows its carrier in each.
    static void Run(FlagInstance& flag, float seconds, float dt = 0.5f)
    {
        // Rounding keeps an inexact quotient from losing a frame to truncation; 29.5 s at 0.5 s
        // gives 59 frames. The default step of 0.5 has an exact binary value, so sums of it meet
        // limits such as 15 and 30 exactly.
        const int frames = int(std::lround(seconds / dt));
        for (int frame = 0; frame < frames; ++frame)
        {
            flag.Update(dt);
        }
    }
    // Returns the flag events in the order they were sent, without the service prefix:
    // "InGameNotifications.SendFlagDroppedEvent Flag" becomes "SendFlagDroppedEvent Flag".
    // AddNotice lines are left out and are counted with CountLines instead.
    std::vector<std::string> Events() const
    {
        std::vector<std::string> events;
        for (const std::string& line : mServices.mTranscript.GetLines())
        {
            // A match at position 0 means the line starts with the text; a mention further along
            // the line does not count.
            if (line.rfind("InGameNotifications.SendFlag", 0) == 0)
            {
                events.push_back(line.substr(std::string("InGameNotifications.").size()));
            }
        }
        return events;
    }

    // Holds the objectives and points by faction bits. Tests read these counts directly to see
    // what the flags reported.
    FakeGamePlayInfo mGame;
    FakeLocalizer mLocalizer;
    FlagResource* mFlagResource = nullptr;
    HomeBaseResource* mUcfBaseResource = nullptr;
    HomeBaseResource* mDraskariBaseResource = nullptr;
};

TEST_F(FlagTest, TheRelationFlagsTextRoundTripsAndAnUnknownTextIsRefused)
{
    AttributeRecord* faction = mUcfBaseResource->FindAttribute("Settings.Faction");
    ASSERT_NE(faction, nullptr);
    EXPECT_EQ(faction->GetTypeCode(), MakeTypeCode("QJEF"));
    EXPECT_EQ(mUcfBaseResource->mFaction, 0x100u);
    struct Case
    {
        const char* mText;
        uint32_t mFlags;
        const char* mPrinted;
    };
    // Input is matched without regard to case, but printing uses one fixed spelling per word, so
    // "ucf" comes back as "UCF" and "Friend" as "FRIEND". Several words separated by spaces are
    // joined by OR, which is why the last case sets three bits.
    const Case cases[] = {
        {"DRASKARI", 0x200, "DRASKARI"},
        {"ucf", 0x100, "UCF"},
        {"Friend", 0x800, "FRIEND"},
        {"Player Enemy ACTOR", 0x20000401, "Player ENEMY ACTOR"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mText);
        ASSERT_TRUE(faction->FromText(mUcfBaseResource, String(c.mText), 0));
        EXPECT_EQ(mUcfBaseResource->mFaction, c.mFlags);
        String printed;
        EXPECT_TRUE(faction->ToText(mUcfBaseResource, printed));
        EXPECT_STREQ(printed.GetText(), c.mPrinted);
    }
    SystemReportCapture reports;
    EXPECT_FALSE(faction->FromText(mUcfBaseResource, String("Draskary"), 0));
    // The value expected here is the one the last case of the table stored, so the order of the
    // table matters to this check.
    EXPECT_EQ(mUcfBaseResource->mFaction, 0x20000401u) << "a misspelt faction leaves the value as it was";
    EXPECT_TRUE(SystemReportCapture::Contains("Draskary"));
}

TEST_F(FlagTest, TheBaseCylinderReachesFromJustBelowItsOriginToItsHeightWithinItsRadius)
{
    HomeBaseInstance* base = MakeBase("Home", mUcfBaseResource, Vector3(10.0f, 0.0f, 0.0f));
    base->SetRadius(1.5f);
    base->SetHeight(2.0f);
    FlagInstance* flag = MakeFlag("Flag", Vector3(0.0f, 0.0f, 0.0f));
    // The side must match the base before the offsets are tried; with a neutral flag each case
    // would be outside whatever its position.
    flag->SetFactionBits(kEntityUCF);
    struct Case
    {
        Vector3 mOffset;
        bool mInside;
    };
    // The limits themselves count as inside. Offset (0.9, 1.2) lies at exactly the radius, as 0.81
    // + 1.44 = 2.25 = 1.5 squared, while (1.2, 0.91) gives 2.2681 and is out. Both coordinates
    // stay below 1.5 there, so a square test in place of a round one would fail.
    const Case cases[] = {
        {Vector3(0.0f, 0.0f, -0.2f), true},  {Vector3(0.0f, 0.0f, -0.21f), false}, {Vector3(0.0f, 0.0f, 2.0f), true},
        {Vector3(0.0f, 0.0f, 2.01f), false}, {Vector3(1.5f, 0.0f, 1.0f), true},    {Vector3(0.9f, 1.2f, 0.0f), true},
        {Vector3(1.2f, 0.91f, 0.0f), false}, {Vector3(0.0f, -1.51f, 0.5f), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mOffset.x << " " << c.mOffset.y << " " << c.mOffset.z);
        // The base stands at x = 10, away from the world origin, so a test that forgot to subtract
        // the base's position would give wrong answers.
        MoveTo(*flag, Vector3(10.0f, 0.0f, 0.0f) + c.mOffset);
        EXPECT_EQ(base->IsInside(*flag), c.mInside);
    }
    // Back to a point well inside the cylinder, so that the refusals below come from the side or
    // from the held flag and not from the position.
    MoveTo(*flag, Vector3(10.0f, 0.0f, 1.0f));
    flag->SetFactionBits(kEntityDraskari);
    EXPECT_FALSE(base->IsInside(*flag)) << "a base takes flags of its own side only";
    flag->SetFactionBits(FlagInstance::kNeutral);
    EXPECT_FALSE(base->IsInside(*flag)) << "a neutral flag never qualifies";
    flag->SetFactionBits(kEntityUCF);
    FlagInstance* other = MakeFlag("Other", Vector3(30.0f, 0.0f, 0.0f));
    base->SetHeldFlag(other);
    EXPECT_FALSE(base->IsInside(*flag)) << "a base holds one flag at a time";
    base->SetHeldFlag(nullptr);

    SystemReportCapture reports;
    // A size that is not a number or is below zero is reported and dropped, and the earlier 1.5
    // and 2.0 stay in force.
    base->SetRadius(std::numeric_limits<float>::quiet_NaN());
    base->SetHeight(-1.0f);
    EXPECT_EQ(base->GetRadius(), 1.5f);
    EXPECT_EQ(base->GetHeight(), 2.0f);
    EXPECT_TRUE(SystemReportCapture::Contains("is not a size"));
}

TEST_F(FlagTest, WhoMayGrabAFlagGoesByItsSideTheirBoxesAndTheFlagTheyCarry)
{
    HomeBaseInstance* ucfBase = MakeBase("UcfHome", mUcfBaseResource, Vector3(20.0f, 0.0f, 0.0f));
    struct Case
    {
        const char* mWhat;
        uint32_t mActor;
        bool mInBase;
        bool mGrabs;
    };
    // The flag starts neutral in the first three cases. In the last three it belongs to the UCF
    // base, which bars UCF soldiers but not Draskari or the enemy of all.
    const Case cases[] = {
        {"UCF takes a neutral flag", kEntityUCF, false, true},
        {"Draskari takes a neutral flag", kEntityDraskari, false, true},
        {"a friend of all never", kEntityFriend, false, false},
        {"UCF not from its own base", kEntityUCF, true, false},
        {"Draskari from the UCF base", kEntityDraskari, true, true},
        {"an enemy of all from any base", kEntityEnemy, true, true},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mWhat);
        // The index grows only for cases outside the base, which puts those flags at y = 10, 20
        // and 30, apart from each other. Cases in the base share its position.
        const Vector3 at = c.mInBase ? Vector3(20.0f, 0.0f, 0.0f) : Vector3(0.0f, 10.0f * float(++index), 0.0f);
        FlagInstance* flag = MakeFlag("Flag", at);
        if (c.mInBase)
        {
            // The base takes this flag from the one it held before, which forgets it.
            flag->SetHomeBase(ucfBase);
        }
        ObjectiveSoldier* soldier = MakeSoldier("Soldier", c.mActor, at);
        EXPECT_EQ(Grab(*flag, *soldier), c.mGrabs);
        EXPECT_EQ(flag->GetState() == FlagState::Carried, c.mGrabs);
        if (c.mGrabs)
        {
            EXPECT_EQ(soldier->GetFlag(), flag);
            // The flag takes the side of whoever carries it, replacing the neutral bits or those
            // it had before.
            EXPECT_EQ(flag->GetFlags() & kEntityFactionMask, c.mActor);
            EXPECT_TRUE(flag->IsCarriedBy(soldier));
            // Grabbing breaks the link to the base, which frees the base for the next case.
            EXPECT_EQ(flag->GetHomeBase(), nullptr);
        }
        MoveTo(*soldier, Vector3(-50.0f, -50.0f, 0.0f));
    }
    // Out of reach, or already carrying.
    FlagInstance* far = MakeFlag("Far", Vector3(100.0f, 0.0f, 0.0f));
    ObjectiveSoldier* walker = MakeSoldier("Walker", kEntityUCF, Vector3(100.0f, 2.0f, 0.0f));
    EXPECT_FALSE(Grab(*far, *walker));
    FlagInstance* first = MakeFlag("First", Vector3(200.0f, 0.0f, 0.0f));
    // Half a unit from the soldier, so that the refusal below is due to the flag already carried
    // and not to the distance.
    FlagInstance* second = MakeFlag("Second", Vector3(200.5f, 0.0f, 0.0f));
    ObjectiveSoldier* greedy = MakeSoldier("Greedy", kEntityUCF, Vector3(200.0f, 0.0f, 0.0f));
    EXPECT_TRUE(Grab(*first, *greedy));
    EXPECT_FALSE(Grab(*second, *greedy)) << "one flag at a time";
    // The thief stands right at the flag, so only its being carried already can keep it from him.
    EXPECT_FALSE(first->CanBeCollected(MakeSoldier("Thief", kEntityDraskari, Vector3(200.0f, 0.0f, 0.0f))));
}

TEST_F(FlagTest, ACarrierSecuresTheFlagInAFreeBaseOfItsSideAndTheBaseEarnsAPointPerFifteenSeconds)
{
    HomeBaseInstance* draskariBase = MakeBase("DrkHome", mDraskariBaseResource, Vector3(10.0f, 0.0f, 0.0f));
    HomeBaseInstance* ucfBase = MakeBase("UcfHome", mUcfBaseResource, Vector3(20.0f, 0.0f, 0.0f));
    FlagInstance* flag = MakeFlag("Flag", Vector3(0.0f, 0.0f, 0.0f));
    ObjectiveSoldier* carrier = MakeSoldier("Bob", kEntityUCF, Vector3(0.0f, 0.0f, 0.0f));
    ASSERT_TRUE(Grab(*flag, *carrier));
    MoveTo(*carrier, Vector3(10.0f, 0.0f, 0.0f));
    // One step moves the flag to the carrier and then tests the bases there. Being inside the
    // cylinder is not enough, since the side has to match too.
    flag->Update(0.1f);
    EXPECT_EQ(flag->GetState(), FlagState::Carried) << "the Draskari base keeps out a UCF carrier";
    EXPECT_EQ(flag->GetPosition(), Vector3(10.0f, 0.0f, 0.0f)) << "without a flag bone it rides on the carrier";
    // Off the middle by 0.5 on both axes, yet within the base. The flag must end at the base's own
    // origin, (20, 0, 0), and not where the carrier stood.
    MoveTo(*carrier, Vector3(20.5f, 0.5f, 0.0f));
    flag->Update(0.1f);
    EXPECT_EQ(flag->GetState(), FlagState::InBase);
    EXPECT_EQ(flag->GetHomeBase(), ucfBase);
    EXPECT_EQ(ucfBase->GetFlag(), flag);
    EXPECT_EQ(flag->GetPosition(), Vector3(20.0f, 0.0f, 0.0f));
    EXPECT_EQ(flag->GetFlags() & kEntityFactionMask, kEntityUCF);
    EXPECT_EQ(flag->GetCarrierRecord(), nullptr) << "the carry finished in the same update";
    EXPECT_EQ(carrier->GetFlag(), nullptr);
    EXPECT_EQ(mGame.mObjectives[kEntityUCF], 1);
    auto* statistics = RttiCast<RecordingActorStatistics>(carrier->GetStatistics());
    EXPECT_EQ(statistics->mMessages, (std::vector<std::string>{"MsgFlag"}));
    // Taking and capturing are sent once each and in this order. The visit to the Draskari base
    // leaves no event.
    EXPECT_EQ(Events(),
              (std::vector<std::string>{"SendFlagTakenEvent Flag Bob", "SendFlagCapturedEvent Flag UcfHome"}));
    EXPECT_EQ(CountLines("InGameNotifications.AddNotice UCF secured the red flag 0.2 1 0.2"), 1u);
    (void)draskariBase;

    // A second flag in a second UCF base: two points every 15 s, none at exactly 15.
    HomeBaseInstance* secondBase = MakeBase("UcfHome2", mUcfBaseResource, Vector3(40.0f, 0.0f, 0.0f));
    FlagInstance* second = MakeFlag("Second", Vector3(30.0f, 0.0f, 0.0f));
    ObjectiveSoldier* other = MakeSoldier("Al", kEntityUCF, Vector3(30.0f, 0.0f, 0.0f));
    ASSERT_TRUE(Grab(*second, *other));
    MoveTo(*other, Vector3(40.0f, 0.0f, 0.0f));
    second->Update(0.5f);
    ASSERT_EQ(second->GetHomeBase(), secondBase);
    EXPECT_EQ(mGame.mObjectives[kEntityUCF], 2);
    // Drops any points earned so far, so that the counts below start from 0.
    mGame.mPoints.clear();
    // Both timers run from their capture: 0.1 s and 0.5 s into their first interval.
    for (int frame = 0; frame < 29; ++frame)
    {
        flag->Update(0.5f);
        second->Update(0.5f);
    }
    EXPECT_EQ(mGame.mPoints[kEntityUCF], 0) << "the second flag stands at exactly 15 s, which is not more";
    flag->Update(0.5f);
    second->Update(0.5f);
    EXPECT_EQ(mGame.mPoints[kEntityUCF], 2);
    // Each flag keeps its own timer, so running one after the other gives the same points as
    // updating them in turn. 15.5 s pass the limit once and fall well short of a second time.
    Run(*flag, 15.5f);
    Run(*second, 15.5f);
    EXPECT_EQ(mGame.mPoints[kEntityUCF], 4) << "two points per 15 s";

    // Taking one away leaves one objective.
    ObjectiveSoldier* raider = MakeSoldier("Ivan", kEntityDraskari, Vector3(40.0f, 0.0f, 0.0f));
    ASSERT_TRUE(Grab(*second, *raider));
    // The grab takes back the objective the second flag had earned; the first flag is still in its
    // base and keeps the other one.
    EXPECT_EQ(mGame.mObjectives[kEntityUCF], 1);
    EXPECT_EQ(secondBase->GetFlag(), nullptr);
}

TEST_F(FlagTest, ADroppedFlagLiesStillAndGoesHomeAfterMoreThanThirtySeconds)
{
    FlagInstance* flag = MakeFlag("Flag", Vector3(0.0f, 0.0f, 0.0f));
    ObjectiveSoldier* carrier = MakeSoldier("Bob", kEntityUCF, Vector3(0.0f, 0.0f, 0.0f));
    ASSERT_TRUE(Grab(*flag, *carrier));
    MoveTo(*carrier, Vector3(5.0f, 0.0f, 0.0f));
    flag->Update(0.5f);
    carrier->SetDead();
    // The carrier moves after dying and before the next Update. The flag is expected at x = 6, so
    // that Update follows him one last time before it drops the flag; the other order would leave
    // it at x = 5.
    MoveTo(*carrier, Vector3(6.0f, 0.0f, 0.0f));
    flag->Update(0.5f);
    EXPECT_EQ(flag->GetState(), FlagState::Lying);
    EXPECT_EQ(flag->GetPosition(), Vector3(6.0f, 0.0f, 0.0f)) << "it stays where the carrier put it";
    EXPECT_EQ(flag->GetFlags() & kEntityFactionMask, FlagInstance::kNeutral);
    EXPECT_EQ(carrier->GetFlag(), nullptr);
    EXPECT_EQ(Events().back(), "SendFlagDroppedEvent Flag");

    // The dropping frame counted 0.5 s already: 30 s in all are not more than 30 s.
    Run(*flag, 29.5f);
    EXPECT_EQ(flag->GetPosition(), Vector3(6.0f, 0.0f, 0.0f));
    // Picked up before the time is out: the timer starts from 0 when it lies again.
    ObjectiveSoldier* helper = MakeSoldier("Al", kEntityDraskari, Vector3(6.0f, 0.0f, 0.0f));
    ASSERT_TRUE(Grab(*flag, *helper));
    flag->Update(0.5f);
    // A carried flag does not keep the 30 s it had gathered. Had they been kept, the first frame
    // after the second drop would send it home.
    EXPECT_EQ(flag->GetReturnTimer(), 0.0f);
    helper->SetDead();
    flag->Update(0.5f);
    Run(*flag, 29.5f);
    EXPECT_EQ(flag->GetState(), FlagState::Lying);
    EXPECT_EQ(flag->GetPosition(), Vector3(6.0f, 0.0f, 0.0f));
    // This frame brings the second lie to 30.5 s, the first total above the limit, and the flag
    // returns to where it was placed.
    flag->Update(0.5f);
    EXPECT_EQ(flag->GetPosition(), Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(Events().back(), "SendFlagReturnedEvent Flag");
    EXPECT_EQ(CountLines("InGameNotifications.AddNotice the red flag back"), 1u);

    // At home it never goes back again.
    const size_t events = Events().size();
    Run(*flag, 100.0f);
    EXPECT_EQ(Events().size(), events);
}

TEST_F(FlagTest, ACarrierLeavingTheLevelDropsTheFlagWhereItWas)
{
    FlagInstance* flag = MakeFlag("Flag", Vector3(0.0f, 0.0f, 0.0f));
    ObjectiveSoldier* carrier = MakeSoldier("Bob", kEntityUCF, Vector3(0.0f, 0.0f, 0.0f));
    ASSERT_TRUE(Grab(*flag, *carrier));
    MoveTo(*carrier, Vector3(3.0f, 0.0f, 0.0f));
    flag->Update(0.5f);
    // Swapping the carrier for null is how the flag learns that he is leaving. The drop takes
    // effect within this call, without waiting for an Update, and uses the position from the last
    // one.
    flag->ReplaceReferences(carrier, nullptr);
    EXPECT_EQ(flag->GetCarrierRecord(), nullptr);
    EXPECT_EQ(flag->GetState(), FlagState::Lying);
    EXPECT_EQ(flag->GetFlags() & kEntityFactionMask, FlagInstance::kNeutral);
    EXPECT_EQ(flag->GetPosition(), Vector3(3.0f, 0.0f, 0.0f));
    EXPECT_EQ(carrier->GetFlag(), nullptr);
    EXPECT_EQ(Events().back(), "SendFlagDroppedEvent Flag");
}

TEST_F(FlagTest, AClientNeverDropsOrSecuresUntilTheEventArrives)
{
    HomeBaseInstance* ucfBase = MakeBase("UcfHome", mUcfBaseResource, Vector3(20.0f, 0.0f, 0.0f));
    FlagInstance* flag = MakeFlag("Flag", Vector3(0.0f, 0.0f, 0.0f));
    ObjectiveSoldier* carrier = MakeSoldier("Bob", kEntityUCF, Vector3(0.0f, 0.0f, 0.0f));
    // From here on this machine is not the host, so decisions about the flag have to come in as
    // received events.
    mServices.mGameSystem.mAuthoritative = false;
    EXPECT_TRUE(Grab(*flag, *carrier));
    EXPECT_EQ(flag->GetCarrierRecord(), nullptr) << "a client takes a flag only from a received event";
    // Marks the grab as one that came over the network. The mark has to be cleared afterwards, or
    // later calls would count as received too.
    mServices.mNotifications.mApplyingRemoteEvent = true;
    ASSERT_TRUE(Grab(*flag, *carrier));
    mServices.mNotifications.mApplyingRemoteEvent = false;
    ASSERT_NE(flag->GetCarrierRecord(), nullptr);
    EXPECT_TRUE(Events().empty()) << "a received grab is not sent back";

    MoveTo(*carrier, Vector3(20.0f, 0.0f, 0.0f));
    flag->Update(0.5f);
    EXPECT_EQ(flag->GetPosition(), Vector3(20.0f, 0.0f, 0.0f)) << "it follows its carrier everywhere";
    EXPECT_EQ(flag->GetState(), FlagState::Carried);
    carrier->SetDead();
    // 40 s with a dead carrier is longer than the 30 s return time, yet the flag stays carried: a
    // client waits for the host to announce the drop.
    Run(*flag, 40.0f);
    EXPECT_EQ(flag->GetState(), FlagState::Carried);
    EXPECT_EQ(mGame.mObjectives[kEntityUCF], 0);

    // Records the capture that the host decided. The checks follow one more Update, by which the
    // carry has ended and flag, base and soldier agree.
    flag->OnRemoteCapture(ucfBase, Vector3(20.0f, 0.0f, 0.0f), Quaternion::Identity);
    flag->Update(0.5f);
    EXPECT_EQ(flag->GetCarrierRecord(), nullptr);
    EXPECT_EQ(flag->GetState(), FlagState::InBase);
    EXPECT_EQ(ucfBase->GetFlag(), flag);
    EXPECT_EQ(carrier->GetFlag(), nullptr);
    // Only the host counts objectives and points: a received grab out of a base takes no objective here either,
    // or the client would drift from the host, whose captures it never counts.
    Run(*flag, 40.0f);
    EXPECT_EQ(mGame.mObjectives[kEntityUCF], 0);
    EXPECT_EQ(mGame.mPoints[kEntityUCF], 0);
    // The raider takes the flag out of the base by a received event. The base has to let go of it
    // here as well, while the objective count stays at 0 instead of falling below it.
    ObjectiveSoldier* raider = MakeSoldier("Ivan", kEntityDraskari, Vector3(20.0f, 0.0f, 0.0f));
    mServices.mNotifications.mApplyingRemoteEvent = true;
    ASSERT_TRUE(Grab(*flag, *raider));
    mServices.mNotifications.mApplyingRemoteEvent = false;
    EXPECT_EQ(flag->GetState(), FlagState::Carried);
    EXPECT_EQ(ucfBase->GetFlag(), nullptr);
    EXPECT_EQ(mGame.mObjectives[kEntityUCF], 0);
    EXPECT_TRUE(Events().empty());
}

TEST_F(FlagTest, ScriptsAskWhoCarriesTheFlagWhoMayCollectItAndWhichFlagABaseHolds)
{
    HomeBaseInstance* base = MakeBase("UcfHome", mUcfBaseResource, Vector3(20.0f, 0.0f, 0.0f));
    FlagInstance* flag = MakeFlag("Flag", Vector3(0.0f, 0.0f, 0.0f));
    flag->SetHomeBase(base);
    ObjectiveSoldier* bob = MakeSoldier("Bob", kEntityUCF, Vector3(20.0f, 0.0f, 0.0f));
    ObjectiveSoldier* ivan = MakeSoldier("Ivan", kEntityDraskari, Vector3(20.0f, 0.0f, 0.0f));
    CoreScript script;
    // The functions name globals that are set only after loading. That works because a Lua
    // function looks up a global when it runs, not when it is compiled.
    ASSERT_TRUE(LoadScriptSource(script.GetContext(), R"(
function held() return base:GetFlag() ~= nil end
function bobMay() return flag:CanBeCollected(bob) end
function ivanMay() return flag:CanBeCollected(ivan) end
function ivanCarries() return flag:IsCarriedBy(ivan) end
function describe() flag:SetDescription("Level.Blue") return flag:GetDescription() == "Level.Blue" end)"));
    script.SetGlobalObject(String("flag"), flag);
    script.SetGlobalObject(String("base"), base);
    script.SetGlobalObject(String("bob"), bob);
    script.SetGlobalObject(String("ivan"), ivan);
    // Calls a script function that returns a boolean. The call itself is checked as well, because
    // a failed call leaves the answer false and would otherwise pass for a real "no".
    const auto ask = [&script](const char* function)
    {
        bool answer = false;
        EXPECT_TRUE(script.GetContext().CallFunctionWithResult(function, 'b', &answer))
            << function << ": " << script.GetContext().GetLastError().GetText();
        return answer;
    };
    EXPECT_TRUE(ask("held"));
    EXPECT_FALSE(ask("bobMay")) << "not from his own side's base";
    EXPECT_TRUE(ask("ivanMay"));
    EXPECT_FALSE(ask("ivanCarries"));
    ASSERT_TRUE(Grab(*flag, *ivan));
    EXPECT_TRUE(ask("ivanCarries"));
    EXPECT_FALSE(ask("ivanMay")) << "a carried flag cannot be collected";
    EXPECT_FALSE(ask("held"));
    EXPECT_TRUE(ask("describe"));
}

TEST_F(FlagTest, AFlagWithoutResourceDrawsNothingAndHasTheUnitBox)
{
    // Made directly and not through a resource, so the flag has to fall back on defaults: draw
    // distance 0, the unit box and the neutral side.
    auto* bare = Make<FlagInstance>();
    Place(*bare, Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(bare->GetDrawDistance(), 0.0f);
    EXPECT_TRUE(scenery_test::SameBox(*bare->GetLocalBounds(), Box::Unit));
    EXPECT_EQ(bare->GetFlags() & kEntityFactionMask, FlagInstance::kNeutral);
    EXPECT_EQ(bare->GetFlags() & kEntityObject, kEntityObject);
    EXPECT_EQ(bare->GetUsableAs() & 1u, 1u);
}

TEST_F(FlagTest, TheCheckpointRecordRoundTripsAndImpossibleStatesAreRefused)
{
    HomeBaseInstance* base = MakeBase("UcfHome", mUcfBaseResource, Vector3(20.0f, 0.0f, 0.0f));
    FlagInstance* flag = MakeFlag("Flag", Vector3(0.0f, 0.0f, 0.0f));
    flag->SetHomeBase(base);
    // Gives the points timer a value other than 0, so that the check after loading can tell a
    // restored timer from a fresh one.
    flag->Update(2.0f);
    CheckpointStream saved;
    saved.RegisterObject(flag);
    // Both ends of the link are cleared and the state is changed after saving, so the checks below
    // can pass only if loading puts all of it back.
    base->SetHeldFlag(nullptr);
    flag->SetHomeBase(nullptr);
    flag->SetState(FlagState::Lying);
    saved.StartReading();
    // The record starts with the object's 4-byte identifier. It has to be read first, or LoadState
    // would begin at the wrong byte.
    ASSERT_NE(saved.ReadObjectId(), nullptr);
    flag->LoadState(saved);
    ASSERT_FALSE(saved.HasReadFailed());
    EXPECT_EQ(flag->GetState(), FlagState::InBase);
    EXPECT_EQ(flag->GetHomeBase(), base);
    EXPECT_EQ(base->GetFlag(), flag);
    EXPECT_EQ(flag->GetBasePointsTimer(), 2.0f);

    // The use area's record (the entity's, then its 37 bytes) comes first, then the flag's 16.
    CheckpointStream useArea;
    flag->UseArea::SaveState(useArea);
    CheckpointStream entity;
    flag->Entity::SaveState(entity);
    EXPECT_EQ(useArea.GetSize(), entity.GetSize() + UseArea::kStateRecordSize);
    EXPECT_EQ(saved.GetSize(), 4 + useArea.GetSize() + 16);

    // The state word, then the two timers, follow the use area's record; the state is the third field from the end
    // before the base's identifier.
    const int stateAt = saved.GetSize() - 16;
    struct Case
    {
        const char* mWhat;
        int mOffset;
        uint32_t mWord;
    };
    // Each case overwrites one 4-byte word. 0xFFFFFFFF is -1 as a signed state, 0x7FC00000 is a
    // float that is not a number, and 0xBF800000 is -1.0f. A carried flag is refused too, as the
    // record names a base but no carrier.
    const Case cases[] = {
        {"carried", 0, 1},
        {"no state", 0, 7},
        {"negative", 0, 0xFFFFFFFFu},
        {"return timer not a number", 4, 0x7FC00000u},
        {"points timer below 0", 8, 0xBF800000u},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mWhat);
        // A fresh copy for each case, so that one spoilt word does not carry over into the next.
        std::vector<uint8_t> bytes(saved.GetBytes(), saved.GetBytes() + saved.GetSize());
        std::memcpy(&bytes[size_t(stateAt + c.mOffset)], &c.mWord, 4);
        std::unique_ptr<CheckpointStream> spoilt = saved.CopyWithBytes(bytes.data(), int(bytes.size()));
        (void)spoilt->ReadObjectId();
        SystemReportCapture reports;
        // Moves the flag to a place the record does not hold. If loading applied the position
        // before it checked the flag's own fields, the flag would not stay at x = 7.
        MoveTo(*flag, Vector3(7.0f, 0.0f, 0.0f));
        flag->LoadState(*spoilt);
        EXPECT_TRUE(spoilt->HasReadFailed());
        EXPECT_TRUE(SystemReportCapture::Contains("Corrupt save game, the flag"));
        EXPECT_EQ(flag->GetPosition(), Vector3(7.0f, 0.0f, 0.0f)) << "nothing of the record is applied";
        EXPECT_EQ(flag->GetState(), FlagState::InBase);
    }
}

// A record that puts its flag in a base another flag holds (a spoilt checkpoint, or one restored in another order
// than the flags were secured) leaves one flag naming the base: the one the base holds, which alone it tells when it
// goes.
TEST_F(FlagTest, ARestoredFlagTakingAnOccupiedBaseLeavesNoOtherFlagNamingIt)
{
    HomeBaseInstance* base = MakeBase("UcfHome", mUcfBaseResource, Vector3(20.0f, 0.0f, 0.0f));
    FlagInstance* restored = MakeFlag("Restored", Vector3(0.0f, 0.0f, 0.0f));
    FlagInstance* holder = MakeFlag("Holder", Vector3(4.0f, 0.0f, 0.0f));
    // Saved while it is in the base, then detached, so that the other flag can take the base
    // before the record is loaded.
    restored->SetHomeBase(base);
    CheckpointStream saved;
    saved.RegisterObject(restored);
    restored->SetHomeBase(nullptr);
    restored->SetState(FlagState::Lying);
    holder->SetHomeBase(base);
    ASSERT_EQ(base->GetFlag(), holder);

    saved.StartReading();
    ASSERT_NE(saved.ReadObjectId(), nullptr);
    restored->LoadState(saved);
    ASSERT_FALSE(saved.HasReadFailed());
    // The restored flag wins the base, and the earlier holder's link is cleared in the same step,
    // which keeps base and flag naming each other.
    EXPECT_EQ(base->GetFlag(), restored);
    EXPECT_EQ(restored->GetHomeBase(), base);
    EXPECT_EQ(holder->GetHomeBase(), nullptr);
}

TEST_F(FlagTest, ABaseGivenToASecondFlagLeavesTheFirstNamingNoBase)
{
    HomeBaseInstance* base = MakeBase("UcfHome", mUcfBaseResource, Vector3(20.0f, 0.0f, 0.0f));
    FlagInstance* first = MakeFlag("First", Vector3(0.0f, 0.0f, 0.0f));
    FlagInstance* second = MakeFlag("Second", Vector3(4.0f, 0.0f, 0.0f));
    first->SetHomeBase(base);
    // The first flag is not released beforehand; giving the base to the second has to do that.
    second->SetHomeBase(base);
    EXPECT_EQ(base->GetFlag(), second);
    EXPECT_EQ(second->GetHomeBase(), base);
    // The base's destruction tells only the flag it holds: the first must not keep naming it.
    EXPECT_EQ(first->GetHomeBase(), nullptr);
}

} // namespace
