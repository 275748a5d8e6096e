/*
 * Checks how a domination switch derives its side from the actors inside a sphere, and what a
 * change of side sets off. The fixture fills a resource with distinct meshes and sounds;
 * MakeSwitch then creates the area and the switch, and has to run before Stand, which adds
 * soldiers to that area. Tests call EvaluateInput for a decision from the occupants, ChangeSide
 * for a change from outside, and Update to run the award timer. Results are read from the switch,
 * the fake game info, the soldiers' recorded messages and the transcript.
 */
#include "weapons/objects/DominationSwitch.h"

#include "core/object/AttributeRecord.h"
#include "core/object/CheckpointStream.h"
#include "core/script/CoreScript.h"
#include "entity/core/EntityFlags.h"
#include "mesh/static/StaticMeshResources.h"
#include "sound/SoundResource.h"
#include "tests/support/RecordingActorStatistics.h"
#include "tests/support/ScriptTestSupport.h"
#include "tests/support/SystemReportCapture.h"
#include "tests/weapons/objects/ObjectiveTestSupport.h"
#include "tests/weapons/triggers/TriggerFixture.h"

#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

// A sphere area that answers every entity inside, as the level's sphere areas do.
class DominationTestArea : public SphereTestArea
{
    DROVMARK_DECLARE_CLASS(DominationTestArea)

public:
    // Goes through the candidates the test has listed instead of searching a world. An entity
    // counts if it shares at least one bit with the mask, is alive and has the centre of its
    // bounds in the sphere, the surface included; bounds that merely touch the sphere are not
    // enough.
    void FindEntities(Array<Entity*>& out, int32_t mask) override
    {
        for (Entity* entity : mCandidates)
        {
            const Vector3 centre = (entity->GetWorldBounds()->mMin + entity->GetWorldBounds()->mMax) * 0.5f;
            if ((entity->GetFlags() & uint32_t(mask)) != 0 && entity->IsAlive() &&
                (centre - mSphere.mCentre).Length() <= mSphere.mRadius)
            {
                out.Add(entity);
            }
        }
    }
};

DROVMARK_DEFINE_CLASS(DominationTestArea, SphereTestArea) {}

namespace
{

using objective_test::FakeGamePlayInfo;
using objective_test::FakeLocalizer;
using objective_test::ObjectiveSoldier;

// Keeps the resources and fakes that every switch of a test shares, while the area is replaced
// with each switch.
class DominationSwitchTest : public TriggerFixture
{
protected:
    DominationSwitchTest()
    {
        ClassRegistry::RegisterClass(&DominationTestArea::StaticClassDescriptor);
        ClassRegistry::RegisterClass(&ObjectiveSoldier::StaticClassDescriptor);
        ClassRegistry::RegisterClass(&RecordingActorStatistics::StaticClassDescriptor);
        mServices.mGameSystem.mSoundPlayer = &mServices.mSoundPlayer;
        mResource.Reset(new DominationSwitchResource());
        MsgInit init;
        (void)mResource->SendMessage(init);
        // With 10 seconds per award, 20 updates of 0.5 bring one point.
        mResource->mAwardTime = 10.0f;
        for (auto* mesh : {&mUcfMesh, &mDraskariMesh, &mNeutralMesh})
        {
            mesh->Reset(new RegularStaticMeshResource());
            (*mesh)->mBounds = Box(Vector3(-1.0f, -1.0f, 0.0f), Vector3(1.0f, 1.0f, 2.0f));
        }
        (void)mUcfMesh->SetName(String("UcfMesh"));
        (void)mNeutralMesh->SetName(String("NeutralMesh"));
        mResource->mUcfMesh = mUcfMesh;
        mResource->mDraskariMesh = mDraskariMesh;
        mResource->mNeutralMesh = mNeutralMesh;
        // The names and the slots run in parallel, so their order must match. The names are what
        // the transcript shows, which is how a test knows which sound was started.
        const char* names[] = {"UcfSound", "DraskariSound", "NeutralSound"};
        Counted<SoundResource>* sounds[] = {&mResource->mUcfSwitchSound, &mResource->mDraskariSwitchSound,
                                            &mResource->mNeutralSwitchSound};
        for (int i = 0; i < 3; ++i)
        {
            sounds[i]->Reset(new SoundResource());
            (void)(*sounds[i])->SetName(String(names[i]));
        }
        // Only the UCF texts are filled in, since the tests compare only UCF notices word for
        // word.
        mLocalizer.mTexts["Online.UCFDominationSwitchWon"] = "UCF won %s";
        mLocalizer.mTexts["Online.UCFDominationSwitchLost"] = "UCF lost %s";
        mLocalizer.mTexts["Level.Hill"] = "the hill";
    }
    // A switch on a sphere of radius 4 at the origin, made through the resource (or bare) and initialised.
    DominationSwitchInstance* MakeSwitch(DominationSwitchResource* resource)
    {
        // Each call makes a new area, and mArea follows it, so soldiers placed later belong to the
        // newest switch.
        mArea = Make<DominationTestArea>("Hill");
        mArea->mSphere = Sphere(Vector3(0.0f, 0.0f, 0.0f), 4.0f);
        DominationSwitchInstance* domination = nullptr;
        if (resource != nullptr)
        {
            domination = RttiCast<DominationSwitchInstance>(resource->CreateInstance(mDatabase, true));
            (void)domination->SetName(String("Switch"));
        }
        else
        {
            // A null resource gives a bare instance, with no mesh, sound or award time to draw on.
            domination = Make<DominationSwitchInstance>("Switch");
        }
        // The area and the description are in place before Init runs.
        domination->SetArea(mArea);
        domination->SetDescription("Level.Hill");
        Init(domination);
        return domination;
    }
    // Creates a living occupant of one faction with its own message recorder. It needs an area, so
    // MakeSwitch comes first.
    ObjectiveSoldier* Stand(const char* name, uint32_t faction, const Vector3& at)
    {
        AddToDatabaseCallback callback(mDatabase);
        auto* soldier =
            RttiCast<ObjectiveSoldier>(ClassRegistry::CreateObject(&ObjectiveSoldier::StaticClassDescriptor, callback));
        (void)soldier->SetName(String(name));
        // Replaces all flags, so the soldier has a single faction bit and the side can be worked
        // out from who stands inside.
        soldier->SetFlags(kEntityActor | kEntityAI | faction);
        (void)soldier->Teleport(at, Quaternion::Identity, true);
        auto* statistics = RttiCast<RecordingActorStatistics>(
            ClassRegistry::CreateObject(&RecordingActorStatistics::StaticClassDescriptor, callback));
        soldier->SetStatistics(statistics);
        // The area knows only its listed candidates; a soldier left out of the list would not be
        // found wherever it stood.
        mArea->mCandidates.push_back(soldier);
        return soldier;
    }
    // Returns the live list by reference. It fits soldiers made by Stand, whose statistics are the
    // recording kind; the cast result is used directly.
    static std::vector<std::string>& MessagesOf(ObjectiveSoldier* soldier)
    {
        return RttiCast<RecordingActorStatistics>(soldier->GetStatistics())->mMessages;
    }
    // At x = 50 the entity is far outside the radius of 4. It stays among the candidates and is
    // dropped by the distance check alone.
    void Leave(Entity* entity) { (void)entity->Teleport(Vector3(50.0f, 0.0f, 0.0f), Quaternion::Identity, true); }
    std::vector<std::string> Lines(const std::string& prefix) const
    {
        return mServices.mTranscript.LinesStartingWith(prefix);
    }

    FakeGamePlayInfo mGame;
    FakeLocalizer mLocalizer;
    Counted<DominationSwitchResource> mResource;
    Counted<RegularStaticMeshResource> mUcfMesh;
    Counted<RegularStaticMeshResource> mDraskariMesh;
    Counted<RegularStaticMeshResource> mNeutralMesh;
    DominationTestArea* mArea = nullptr;
};

TEST_F(DominationSwitchTest, OneFactionAloneTakesTheSwitchAndMixedOccupantsMakeItNeutral)
{
    DominationSwitchInstance* domination = MakeSwitch(mResource.Get());
    EXPECT_TRUE(domination->IsFree());
    EXPECT_EQ(domination->GetCurrentMesh(), mNeutralMesh.Get());
    ObjectiveSoldier* bob = Stand("Bob", kEntityUCF, Vector3(1.0f, 0.0f, 0.0f));
    ObjectiveSoldier* al = Stand("Al", kEntityUCF, Vector3(-1.0f, 0.0f, 0.0f));
    // Both soldiers are UCF, so the side is clear. The true result goes with the change of side;
    // the empty sphere at the end of this test gives false.
    EXPECT_TRUE(domination->EvaluateInput());
    EXPECT_EQ(domination->GetSide(), kEntityUCF);
    EXPECT_EQ(domination->GetCurrentMesh(), mUcfMesh.Get());
    EXPECT_EQ(mGame.mObjectives[kEntityUCF], 1);
    EXPECT_EQ(mGame.mObjectives[kEntityDraskari], 0) << "a capture from neutral takes nothing from the others";
    // Everyone of the capturing faction inside gets the message, not just one instigator.
    EXPECT_EQ(MessagesOf(bob), (std::vector<std::string>{"MsgDomination"}));
    EXPECT_EQ(MessagesOf(al), (std::vector<std::string>{"MsgDomination"}));
    EXPECT_EQ(Lines("InGameNotifications.AddNotice"),
              (std::vector<std::string>{"InGameNotifications.AddNotice UCF won the hill 0.2 1 0.2"}));
    EXPECT_EQ(Lines("InGameNotifications.SendDominationSwitchEvent"),
              (std::vector<std::string>{"InGameNotifications.SendDominationSwitchEvent Switch"}));
    EXPECT_EQ(Lines("GameSoundPlayer.CreateInstance").back(), "GameSoundPlayer.CreateInstance null UcfSound group 6");

    ObjectiveSoldier* ivan = Stand("Ivan", kEntityDraskari, Vector3(0.0f, 1.0f, 0.0f));
    EXPECT_TRUE(domination->EvaluateInput());
    EXPECT_EQ(domination->GetSide(), DominationSwitchInstance::kNeutral);
    EXPECT_TRUE(domination->IsFree());
    // Turning neutral takes back the objective counted at the capture, 1 to 0, though no other
    // faction gains it.
    EXPECT_EQ(mGame.mObjectives[kEntityUCF], 0);
    EXPECT_EQ(Lines("InGameNotifications.AddNotice").back(),
              "InGameNotifications.AddNotice UCF lost the hill 0.2 1 0.2");
    EXPECT_EQ(Lines("GameSoundPlayer.CreateInstance").back(),
              "GameSoundPlayer.CreateInstance null NeutralSound group 6");
    EXPECT_TRUE(MessagesOf(ivan).empty()) << "nobody took a neutral switch";

    // Leaving never changes the side.
    Leave(bob);
    Leave(al);
    Leave(ivan);
    EXPECT_FALSE(domination->EvaluateInput());
    EXPECT_EQ(domination->GetSide(), DominationSwitchInstance::kNeutral);
}

TEST_F(DominationSwitchTest, ThreeFactionsTogetherGiveTheirBitsTheUcfMeshAndNoPoints)
{
    DominationSwitchInstance* domination = MakeSwitch(mResource.Get());
    Stand("Bob", kEntityUCF, Vector3(1.0f, 0.0f, 0.0f));
    Stand("Ivan", kEntityDraskari, Vector3(0.0f, 1.0f, 0.0f));
    Stand("Grim", kEntityEnemy, Vector3(0.0f, -1.0f, 0.0f));
    EXPECT_TRUE(domination->EvaluateInput());
    // The three faction bits are ORed, 0x100, 0x200 and 0x400 making 0x700. That differs from the
    // neutral value, so IsFree is false even though the neutral sound plays.
    EXPECT_EQ(domination->GetSide(), 0x700u);
    EXPECT_FALSE(domination->IsFree());
    EXPECT_EQ(domination->GetCurrentMesh(), mUcfMesh.Get());
    EXPECT_EQ(Lines("GameSoundPlayer.CreateInstance").back(),
              "GameSoundPlayer.CreateInstance null NeutralSound group 6");
    // 100 steps of 0.5 make 50 seconds, five award times, without a point for anyone.
    for (int frame = 0; frame < 100; ++frame)
    {
        domination->Update(0.5f);
    }
    EXPECT_TRUE(mGame.mPoints.empty());
    EXPECT_TRUE(mGame.mObjectives[kEntityUCF] == 0 && mGame.mObjectives[kEntityDraskari] == 0);
}

// A grenade or a crate admitted by the mask ("TriggeredByNeutral") is no occupant: with only such things inside,
// the holder keeps the switch.
TEST_F(DominationSwitchTest, OnlyThingsThatAreNotActorsInsideKeepTheSide)
{
    DominationSwitchInstance* domination = MakeSwitch(mResource.Get());
    // Widens the mask so that the area can return the crate and the grenade; the switch itself
    // then has to pass over them.
    domination->mMask |= 0x800;
    ObjectiveSoldier* bob = Stand("Bob", kEntityUCF, Vector3(1.0f, 0.0f, 0.0f));
    ASSERT_TRUE(domination->EvaluateInput());
    ASSERT_EQ(domination->GetSide(), kEntityUCF);
    // Bob has to go, because as an actor he would hold the side for UCF himself.
    Leave(bob);
    BoxEntity* crate = MakeEntity("Crate", kEntityObject | kEntityFriend, Vector3(0.0f, 0.0f, 0.5f), 0.5f);
    mArea->mCandidates.push_back(crate);
    // The crate is Friend and the grenade UCF. Counted as occupants they would be two factions
    // together, and the holder would lose the switch.
    BoxEntity* grenade = MakeEntity("Grenade", kEntityObject | kEntityUCF, Vector3(0.5f, 0.0f, 0.1f), 0.1f);
    mArea->mCandidates.push_back(grenade);
    EXPECT_FALSE(domination->EvaluateInput());
    EXPECT_EQ(domination->GetSide(), kEntityUCF);
    EXPECT_EQ(mGame.mObjectives[kEntityUCF], 1);
    // The single notice is the one from Bob's capture.
    EXPECT_EQ(Lines("InGameNotifications.AddNotice").size(), 1u) << "no loss notice";
}

TEST_F(DominationSwitchTest, TheFirstPointComesAwardTimeAfterTheCaptureThenEveryAwardTime)
{
    DominationSwitchInstance* domination = MakeSwitch(mResource.Get());
    EXPECT_EQ(domination->GetAwardTimer(), DominationSwitchInstance::kNoAward);
    // A switch held from the level's start earns nothing before its first capture.
    ASSERT_TRUE(domination->ChangeSide(kEntityDraskari));
    // 200 steps of 0.5 are 100 seconds, ten award times, so a timer started by ChangeSide would
    // surely have paid out.
    for (int frame = 0; frame < 200; ++frame)
    {
        domination->Update(0.5f);
    }
    EXPECT_EQ(mGame.mPoints[kEntityDraskari], 0);

    Stand("Bob", kEntityUCF, Vector3(1.0f, 0.0f, 0.0f));
    // Unlike the direct ChangeSide above, a capture decided from the occupants starts the award
    // timer.
    ASSERT_TRUE(domination->EvaluateInput());
    ASSERT_EQ(domination->GetSide(), kEntityUCF);
    EXPECT_EQ(mGame.mObjectives[kEntityDraskari], 0) << "the Draskari lost the switch they held";
    // 19 steps reach 9.5 seconds, just short of the award; the next one completes the 10. The step
    // 0.5 is exact in binary, so no rounding error shifts the moment.
    for (int frame = 0; frame < 19; ++frame)
    {
        domination->Update(0.5f);
    }
    EXPECT_EQ(mGame.mPoints[kEntityUCF], 0);
    domination->Update(0.5f);
    EXPECT_EQ(mGame.mPoints[kEntityUCF], 1) << "10 s after the capture";
    // Another 20 seconds bring two more points, 1 + 2 = 3, which shows that the timer starts again
    // after each award.
    for (int frame = 0; frame < 40; ++frame)
    {
        domination->Update(0.5f);
    }
    EXPECT_EQ(mGame.mPoints[kEntityUCF], 3);
    EXPECT_EQ(mGame.mPoints[kEntityDraskari], 0);
}

TEST_F(DominationSwitchTest, AClientAnswersTrueAwardsNothingAndChangesOnlyThroughTheEvent)
{
    DominationSwitchInstance* domination = MakeSwitch(mResource.Get());
    // Cleared only after the switch is made and initialised, so just the evaluation and the
    // updates run as a client.
    mServices.mGameSystem.mAuthoritative = false;
    Stand("Bob", kEntityUCF, Vector3(1.0f, 0.0f, 0.0f));
    // The answer is true although the side stays neutral: a client leaves the decision to the
    // host.
    EXPECT_TRUE(domination->EvaluateInput());
    EXPECT_EQ(domination->GetSide(), DominationSwitchInstance::kNeutral);
    // Event 8 arrives.
    EXPECT_TRUE(domination->ChangeSide(kEntityUCF));
    EXPECT_EQ(domination->GetSide(), kEntityUCF);
    for (int frame = 0; frame < 100; ++frame)
    {
        domination->Update(0.5f);
    }
    // The side is held for 50 seconds, yet points come only from the authority, as does the switch
    // event checked next.
    EXPECT_TRUE(mGame.mPoints.empty());
    EXPECT_TRUE(Lines("InGameNotifications.SendDominationSwitchEvent").empty());
}

TEST_F(DominationSwitchTest, OutsideDominationOrWithoutResourceTheSwitchNeverChangesSide)
{
    struct Case
    {
        const char* mWhat;
        bool mWithResource;
        int32_t mMode;
    };
    // Each case has a single obstacle: two have the resource but another game mode, the third has
    // the right mode but no resource.
    const Case cases[] = {
        {"team deathmatch", true, 2},
        {"the story", true, 0},
        {"no resource", false, GamePlayInfoService::kGameModeDomination},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mWhat);
        // The mode is set before the switch is made, so its initialisation already sees it.
        mGame.mGameMode = c.mMode;
        DominationSwitchInstance* domination = MakeSwitch(c.mWithResource ? mResource.Get() : nullptr);
        Stand("Bob", kEntityUCF, Vector3(1.0f, 0.0f, 0.0f));
        EXPECT_FALSE(domination->EvaluateInput());
        EXPECT_EQ(domination->GetInstigator(), nullptr);
        EXPECT_EQ(domination->GetSide(), DominationSwitchInstance::kNeutral);
        if (!c.mWithResource)
        {
            EXPECT_FALSE(domination->ChangeSide(kEntityUCF)) << "not even the event moves an inert switch";
            EXPECT_EQ(domination->GetCurrentMesh(), nullptr);
            EXPECT_EQ(domination->GetVisibleDistance(), 0.0f);
            Box bounds;
            domination->GetDrawable().GetBounds(bounds);
            // A minimum above the maximum marks a box that holds nothing, so a switch without a
            // mesh claims no space.
            EXPECT_TRUE(bounds.mMin.x > bounds.mMax.x) << "the empty box";
            Array<DrawRecord> records;
            domination->GetDrawable().AddToDrawList(nullptr, records);
            EXPECT_EQ(records.GetCount(), 0);
        }
        // Empties the old area; the next case gets its own from MakeSwitch.
        mArea->mCandidates.clear();
    }
    // Checked once after the loop: none of the three cases may have counted an objective for any
    // faction.
    EXPECT_TRUE(mGame.mObjectives.empty());
}

TEST_F(DominationSwitchTest, ScriptsAskWhetherTheSwitchIsFreeAndWhoseAIFactionHoldsIt)
{
    // Any named object stands in for the AI's faction.
    Counted<CoreObject> ucf(new SoundResource());
    (void)ucf->SetName(String("UCF"));
    // Only UCF is known to the AI manager, so a query for Draskari has no faction to match.
    mServices.mAIManager.mFactions["UCF"] = ucf.Get();
    DominationSwitchInstance* domination = MakeSwitch(mResource.Get());
    CoreScript script;
    ASSERT_TRUE(LoadScriptSource(script.GetContext(), R"(
function free() return hill:IsFree() end
function ucf() return hill:IsFaction("ucf") end
function draskari() return hill:IsFaction("Draskari") end)"));
    script.SetGlobalObject(String("hill"), domination);
    // Calls a script function and reads its result as a boolean. A call that fails is reported
    // with the script's error, so the false it leaves behind is not mistaken for a real answer.
    const auto ask = [&script](const char* function)
    {
        bool answer = false;
        EXPECT_TRUE(script.GetContext().CallFunctionWithResult(function, 'b', &answer))
            << function << ": " << script.GetContext().GetLastError().GetText();
        return answer;
    };
    EXPECT_TRUE(ask("free"));
    EXPECT_FALSE(ask("ucf")) << "the neutral side has no AI faction here";
    Stand("Bob", kEntityUCF, Vector3(1.0f, 0.0f, 0.0f));
    ASSERT_TRUE(domination->EvaluateInput());
    EXPECT_FALSE(ask("free"));
    // The script passes "ucf" while the faction object is named "UCF".
    EXPECT_TRUE(ask("ucf")) << "compared without case";
    EXPECT_FALSE(ask("draskari"));
    EXPECT_EQ(domination->GetAIFaction(), ucf.Get());
}

TEST_F(DominationSwitchTest, AnAwardTimeThatIsNotATimeIsRefused)
{
    AttributeRecord* award = mResource->FindAttribute("Initial Settings.AwardTime");
    ASSERT_NE(award, nullptr);
    SystemReportCapture reports;
    // Zero, a negative number, NaN and infinity are each refused, and the 10 set by the fixture
    // stays.
    for (float bad : {0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        SCOPED_TRACE(bad);
        // The value goes in through the attribute record, because that is where it is checked; the
        // fixture's direct write to the field does not pass through it.
        award->SetValue(mResource.Get(), &bad, 0);
        EXPECT_EQ(mResource->mAwardTime, 10.0f);
    }
    EXPECT_TRUE(SystemReportCapture::Contains("is not a time"));
    AttributeRecord* faction = mResource->FindAttribute("Initial Settings.Faction");
    ASSERT_NE(faction, nullptr);
    EXPECT_EQ(faction->GetTypeCode(), MakeTypeCode("QJEF"));
    // The fixture never sets this field, so 0x800 is what the resource starts with.
    EXPECT_EQ(mResource->mFaction, 0x800u);
}

TEST_F(DominationSwitchTest, TheCheckpointRecordKeepsSideAndTimerAndRefusesImpossibleOnes)
{
    DominationSwitchInstance* domination = MakeSwitch(mResource.Get());
    Stand("Bob", kEntityUCF, Vector3(1.0f, 0.0f, 0.0f));
    ASSERT_TRUE(domination->EvaluateInput());
    // The capture sets the timer to 10, and 2 seconds later 8 remain, the value expected back from
    // the record.
    domination->Update(2.0f);
    CheckpointStream saved;
    saved.RegisterObject(domination);
    // Moves the switch away from the saved state; otherwise a load that did nothing would pass
    // unnoticed.
    ASSERT_TRUE(domination->ChangeSide(kEntityDraskari));
    saved.StartReading();
    // The object id stands before the state in the stream and must be read first, or LoadState
    // would start at the wrong place.
    ASSERT_NE(saved.ReadObjectId(), nullptr);
    domination->LoadState(saved);
    ASSERT_FALSE(saved.HasReadFailed());
    EXPECT_EQ(domination->GetSide(), kEntityUCF);
    EXPECT_EQ(domination->GetAwardTimer(), 8.0f);

    struct Case
    {
        const char* mWhat;
        int mOffset;
        uint32_t mWord;
    };
    // Offsets count from the start of the last 8 bytes, where the side lies at 0 and the timer at
    // 4; the trigger state comes earlier, at -33. As floats, 0xBF800000 is -1 and 0x7FC00000 is
    // NaN.
    const Case cases[] = {
        {"a side beyond the faction field", 0, 0x10000100u},
        {"an award timer below 0", 4, 0xBF800000u},
        {"an award timer not a number", 4, 0x7FC00000u},
        {"a trigger state out of range", -33, 9u},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mWhat);
        // Each case spoils a new copy, so one case's damage does not reach the next.
        std::vector<uint8_t> bytes(saved.GetBytes(), saved.GetBytes() + saved.GetSize());
        // memcpy writes the word at any byte position, even an unaligned one such as offset -33.
        std::memcpy(&bytes[size_t(saved.GetSize() - 8 + c.mOffset)], &c.mWord, 4);
        std::unique_ptr<CheckpointStream> spoilt = saved.CopyWithBytes(bytes.data(), int(bytes.size()));
        (void)spoilt->ReadObjectId();
        SystemReportCapture reports;
        // The record was saved from an enabled switch. Disabling it first reveals a partial load,
        // which the side could not, being UCF both in the record and now.
        domination->SetEnabled(false);
        domination->LoadState(*spoilt);
        EXPECT_TRUE(spoilt->HasReadFailed());
        EXPECT_TRUE(SystemReportCapture::Contains("Corrupt save game"));
        EXPECT_EQ(domination->GetSide(), kEntityUCF);
        EXPECT_FALSE(domination->IsEnabled()) << "nothing of the record is applied";
        // Enables the switch again, so each case starts from the same state.
        domination->SetEnabled(true);
    }
}

} // namespace
