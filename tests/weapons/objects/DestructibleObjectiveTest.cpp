/*
 * Strikes a destructible objective with hits, feeds it health values and queries it as the AI
 * does, then checks health, notices, stimuli and collision group. The fixture installs its fake
 * localizer and recording objective manager before a test body runs and puts the previous services
 * back at the end. Effects are read from the instance, from the recorded index and health pairs,
 * and from the transcript of service calls. The game system's authoritative flag selects the path:
 * with it a hit changes and publishes the health, without it the health moves only through
 * SetHealth.
 */
#include "weapons/objects/DestructibleObjective.h"

#include "entity/core/EntityFlags.h"
#include "entity/services/AIStimulus.h"
#include "tests/support/AIFacingScenarios.h"
#include "tests/support/SystemReportCapture.h"
#include "tests/weapons/objects/SceneryTestSupport.h"
#include "weapons/objects/NetworkObjectiveManagerService.h"
#include "weapons/objects/QJLocalizerService.h"

#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace
{

using scenery_test::SceneryWorld;

// Texts by topic and key; a reference "Topic.Key" is looked up the same way.
class FakeLocalizer : public QJLocalizerService
{
public:
    // An unknown key gives a readable sentence, while the reference lookup gives an empty string,
    // so the two kinds of failed lookup look different in a notice. Topic "Online" and key
    // "UCFObjectiveDestroyed" join to "Online.UCFObjectiveDestroyed".
    String GetStringByInGameID(const String& topic, const String& key) const override
    {
        auto found = mTexts.find(std::string(topic.GetText()) + "." + key.GetText());
        return found != mTexts.end() ? String(found->second.c_str()) : String("Localization topic not found.");
    }
    String GetStringByInGameID2(const String& reference) const override
    {
        auto found = mTexts.find(reference.GetText());
        return found != mTexts.end() ? String(found->second.c_str()) : String();
    }
    std::map<std::string, std::string> mTexts;
};

// Keeps the published values in call order and applies them to nothing, so a test can tell a first
// publication from the last one.
class RecordingObjectives : public NetworkObjectiveManagerService
{
public:
    void SetObjectiveHealth(int32_t index, float health) override { mPublished.emplace_back(index, health); }
    std::vector<std::pair<int32_t, float>> mPublished;
};

class DestructibleObjectiveTest : public SceneryWorld
{
protected:
    DestructibleObjectiveTest()
    {
        mResource = Make<DestructibleObjectiveResource>();
        mResource->mHealth = 100.0f;
        // Install hands back the service it replaces; the destructor needs that pointer to restore
        // it.
        mPreviousLocalizer = QJLocalizerService::Install(&mLocalizer);
        mPreviousObjectives = NetworkObjectiveManagerService::Install(&mObjectives);
        // The %s takes the text found for the objective's description: with "Level.Bridge" the
        // notice reads "UCF lost the bridge".
        mLocalizer.mTexts["Online.UCFObjectiveDestroyed"] = "UCF lost %s";
        mLocalizer.mTexts["Online.DRKObjectiveDestroyed"] = "Draskari lost %s";
        mLocalizer.mTexts["Level.Bridge"] = "the bridge";
    }
    // The body of a destructor runs before the members are destroyed, so the services stop
    // pointing at the two fakes while these still exist.
    ~DestructibleObjectiveTest() override
    {
        NetworkObjectiveManagerService::Install(mPreviousObjectives);
        QJLocalizerService::Install(mPreviousLocalizer);
    }

    // Creates the instance from mResource, so a test sets the resource's shapes, meshes and
    // stimuli before calling this. The position (1, 2, 3) and network index 4 reappear in the
    // expected values of several tests.
    DestructibleObjectiveInstance* MakeObjective(uint32_t faction)
    {
        auto* objective = RttiCast<DestructibleObjectiveInstance>(mResource->CreateInstance(mDatabase, true));
        EXPECT_NE(objective, nullptr);
        Keep(objective);
        // The old faction bits are cleared first; a plain OR could leave the objective in two
        // factions at once.
        objective->SetFlags((objective->GetFlags() & ~kEntityFactionMask) | faction);
        objective->SetDescription("Level.Bridge");
        objective->SetNetworkIndex(4);
        Place(*objective, Vector3(1.0f, 2.0f, 3.0f));
        return objective;
    }
    // An actor-like attacker of the faction.
    Entity* MakeAttacker(uint32_t faction)
    {
        // A plain destructible object is enough here, because the flags make it count as an actor.
        // They are replaced as a whole, so it carries no faction but the one given.
        auto* attacker = Make<DestructibleObjectInstance>();
        attacker->SetFlags(kEntityActor | kEntityAI | faction);
        return attacker;
    }
    // Builds a hit of kind 1, which the resource allows, so that only the attacker's faction
    // decides whether it damages.
    HitInfo HitFrom(Entity* attacker, float amount)
    {
        HitInfo hit = Hit(1, amount);
        hit.mAttacker.Reset(attacker);
        return hit;
    }
    // The transcript covers the whole test, so these lines add up: a second notice gives a list of
    // two.
    std::vector<std::string> Notices() const
    {
        return mServices.mTranscript.LinesStartingWith("InGameNotifications.AddNotice");
    }

    DestructibleObjectiveResource* mResource = nullptr;
    FakeLocalizer mLocalizer;
    RecordingObjectives mObjectives;
    QJLocalizerService* mPreviousLocalizer = nullptr;
    NetworkObjectiveManagerService* mPreviousObjectives = nullptr;
};

TEST_F(DestructibleObjectiveTest, OnlyEnemiesOfTheObjectivesFactionDamageIt)
{
    struct Case
    {
        const char* mWhat;
        uint32_t mObjective;
        uint32_t mAttacker;
        bool mDamages;
    };
    const Case cases[] = {
        {"UCF on UCF", kEntityUCF, kEntityUCF, false},
        {"Draskari on UCF", kEntityUCF, kEntityDraskari, true},
        {"UCF on Draskari", kEntityDraskari, kEntityUCF, true},
        {"Draskari on Draskari", kEntityDraskari, kEntityDraskari, false},
        {"hostile to all on UCF", kEntityUCF, kEntityEnemy, true},
        {"friendly to all on Draskari", kEntityDraskari, kEntityFriend, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mWhat);
        // A new objective for each case starts at 100 again, so 30 damage shows as 70 and a
        // refused hit as 100.
        DestructibleObjectiveInstance* objective = MakeObjective(c.mObjective);
        (void)objective->ReceiveHit(HitFrom(MakeAttacker(c.mAttacker), 30.0f));
        EXPECT_EQ(objective->GetHealth(), c.mDamages ? 70.0f : 100.0f);
    }
    // With no AI manager's factions at all, the same answers: the faction fields decide.
    EXPECT_EQ(mServices.mAIManager.mFactions.size(), 0u);
}

TEST_F(DestructibleObjectiveTest, AnEnemysBulletStrikesTheObjectiveAndDamagesIt)
{
    mResource->mNormalCollision.Reset(
        MakeShape(Box(Vector3(-1.0f, -1.0f, -1.0f), Vector3(1.0f, 1.0f, 1.0f)), 0x08000000u, "Intact"));
    DestructibleObjectiveInstance* objective = MakeObjective(kEntityUCF);
    Entity* enemy = MakeAttacker(kEntityDraskari);
    // The box reaches 1 unit each way from (1, 2, 3), so it spans y from 1 to 3. A bullet starting
    // at y = -5 with the same x and z and flying along +Y meets the face at y = 1.
    const scenery_test::BulletShot shot =
        scenery_test::FireBullet(Vector3(1.0f, -5.0f, 3.0f), Vector3::UnitY, 30.0f, enemy);
    EXPECT_EQ(shot.mHitsQueued, 1);
    EXPECT_EQ(shot.mHitObject, objective);
    EXPECT_EQ(objective->GetHealth(), 70.0f);
}

TEST_F(DestructibleObjectiveTest, AHitWithoutAttackerDamagesAnyObjectiveThatAllowsItsKind)
{
    for (uint32_t faction : {kEntityUCF, kEntityDraskari, kEntityFriend})
    {
        SCOPED_TRACE(faction);
        DestructibleObjectiveInstance* objective = MakeObjective(faction);
        (void)objective->ReceiveHit(Hit(1, 10.0f));
        // Kind 1 takes 100 to 90; the hit of kind 8 that follows must leave it at 90.
        EXPECT_EQ(objective->GetHealth(), 90.0f);
        (void)objective->ReceiveHit(Hit(8, 10.0f));
        EXPECT_EQ(objective->GetHealth(), 90.0f) << "fire is not a kind the resource allows";
    }
}

TEST_F(DestructibleObjectiveTest, TheAuthorityDecidesAndPublishesTheHealth)
{
    DestructibleObjectiveInstance* objective = MakeObjective(kEntityUCF);
    (void)objective->ReceiveHit(HitFrom(MakeAttacker(kEntityDraskari), 40.0f));
    // An ASSERT, since the next check indexes the list and must not run on an empty one.
    ASSERT_EQ(mObjectives.mPublished.size(), 1u);
    EXPECT_EQ(mObjectives.mPublished[0], std::make_pair(int32_t(4), 60.0f));
    (void)objective->ReceiveHit(HitFrom(MakeAttacker(kEntityDraskari), 60.0f));
    EXPECT_TRUE(objective->IsDestructed());
    // 100 - 40 leaves 60, and the second hit of 60 brings it to exactly 0, which both destroys the
    // objective and is published.
    EXPECT_EQ(mObjectives.mPublished.back(), std::make_pair(int32_t(4), 0.0f));
    EXPECT_EQ(Notices(), std::vector<std::string>{"InGameNotifications.AddNotice UCF lost the bridge 0.2 1 0.2"});
}

TEST_F(DestructibleObjectiveTest, AMachineThatIsNotAuthoritativeWaitsForThePublishedHealth)
{
    mServices.mGameSystem.mAuthoritative = false;
    DestructibleObjectiveInstance* objective = MakeObjective(kEntityDraskari);
    (void)objective->ReceiveHit(HitFrom(MakeAttacker(kEntityUCF), 500.0f));
    // 500 is five times the full health, so a hit applied locally could not go unnoticed.
    EXPECT_EQ(objective->GetHealth(), 100.0f);
    EXPECT_FALSE(objective->IsDestructed());
    EXPECT_TRUE(mObjectives.mPublished.empty());
    EXPECT_TRUE(Notices().empty());

    // The host's value arrives.
    objective->SetHealth(25.0f);
    EXPECT_EQ(objective->GetHealth(), 25.0f);
    EXPECT_FALSE(objective->IsDestructed());
    // Zero arriving through SetHealth destroys the objective and shows the notice, just as a
    // deadly hit does on the authority.
    objective->SetHealth(0.0f);
    EXPECT_TRUE(objective->IsDestructed());
    EXPECT_EQ(Notices(), std::vector<std::string>{"InGameNotifications.AddNotice Draskari lost the bridge 0.2 1 0.2"});
    EXPECT_TRUE(mObjectives.mPublished.empty()) << "a client never publishes";
    // A later change at or below zero shows the notice again.
    objective->SetHealth(-5.0f);
    EXPECT_EQ(Notices().size(), 2u);
}

TEST_F(DestructibleObjectiveTest, AHealthThatIsNotANumberIsRefused)
{
    SystemReportCapture capture;
    DestructibleObjectiveInstance* objective = MakeObjective(kEntityUCF);
    // NaN fails every ordered comparison, so once stored it would never count as at or below zero.
    // The old health has to stay.
    objective->SetHealth(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(objective->GetHealth(), 100.0f);
    EXPECT_FALSE(objective->IsDestructed());
    EXPECT_TRUE(Notices().empty());
}

TEST_F(DestructibleObjectiveTest, AnObjectiveOfAnotherFactionShowsAnEmptyNotice)
{
    DestructibleObjectiveInstance* objective = MakeObjective(kEntityFriend);
    (void)objective->ReceiveHit(Hit(1, 1000.0f));
    EXPECT_TRUE(objective->IsDestructed());
    // Neither destruction text belongs to this faction, yet the notice is still added; the two
    // spaces enclose its empty text.
    EXPECT_EQ(Notices(), std::vector<std::string>{"InGameNotifications.AddNotice  0.2 1 0.2"});
}

TEST_F(DestructibleObjectiveTest, TheStimuliArePostedOnceAndGivenBackAtRemoval)
{
    mResource->mVisualStimulus = 2.0f;
    mResource->mAuralStimulus = 3.0f;
    DestructibleObjectiveInstance* objective = MakeObjective(kEntityUCF);
    // The shared scenario asks for counts by kind number; the lambda maps 1 to the first
    // transcript prefix and any other number to the second.
    ai_facing::ObjectiveStimuliArePostedOnceAndGivenBackAtRemoval(
        *objective, *mDatabase,
        [this](int kind)
        { return CountLines(kind == 1 ? "AIManager.PostStimulusKind1" : "AIManager.PostStimulusKind2"); });
}

TEST_F(DestructibleObjectiveTest, ADestroyedObjectivePostsNoStimuli)
{
    DestructibleObjectiveInstance* objective = MakeObjective(kEntityUCF);
    objective->Destruct();
    objective->Update(0.02f);
    // Without its digit the prefix matches both kinds of stimulus.
    EXPECT_EQ(CountLines("AIManager.PostStimulusKind"), 0u);
}

TEST_F(DestructibleObjectiveTest, TheCollisionPartAlwaysHasBitOneAndNeverTheObjectBit)
{
    mResource->mNormalCollision.Reset(MakeShape(Box::Unit, 0x18000000u));
    DestructibleObjectiveInstance* objective = MakeObjective(kEntityUCF);
    // From 0x18000000 the bit 0x10000000 is dropped, 0x08000000 stays and bit 1 is added, giving
    // 0x08000001. SetChanged must not bring the dropped bit back.
    EXPECT_EQ(objective->mGroup, 0x08000001u);
    objective->SetChanged();
    EXPECT_EQ(objective->mGroup, 0x08000001u);
}

TEST_F(DestructibleObjectiveTest, TheAIReadsTheObjectiveThroughItsInterface)
{
    mResource->mNormalMesh.Reset(MakeMesh(Box(Vector3(-1.0f, -2.0f, 0.0f), Vector3(1.0f, 2.0f, 3.0f))));
    DestructibleObjectiveInstance* objective = MakeObjective(kEntityUCF);
    const ObjectiveAIInterface& ai = ObjectiveAIInterface::Instance();
    EXPECT_TRUE(ai.IsValid(objective));
    EXPECT_EQ(ai.GetKind(objective), 7);
    // Health is reported relative to the full value: 100 of 100 reads as 1.
    EXPECT_EQ(ai.GetHealth(objective), 1.0f);
    EXPECT_EQ(ai.GetTargetPointCount(objective), 1);
    EXPECT_EQ(ai.GetHeight(objective), 1.5f) << "the height is capped";
    // The mesh is 3 high, but the height is capped at 1.5, so the target point lies at z = 3 + 1.5
    // = 4.5.
    EXPECT_EQ(ai.GetTargetPoint(objective, 0), Vector3(1.0f, 2.0f, 4.5f));
    EXPECT_EQ(ai.GetPoint(objective, 0, 0), ai.GetTargetPoint(objective, 0));
    // Only the horizontal half extents 1 and 2 count: the square root of 1 + 4.
    EXPECT_NEAR(ai.GetRadius(objective), std::sqrt(5.0f), 1e-6f);
    EXPECT_EQ(ai.GetPosition(objective), Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(ai.GetViewDirection(objective), Vector3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(ai.GetClearanceRadius(objective, 0), 0.5f);
    EXPECT_EQ(ai.GetDefensiveCapability(objective), 0.5f);
    EXPECT_EQ(ai.GetEntity(objective), objective);
    EXPECT_STREQ(ai.GetName(objective).GetText(), "Objective");
    EXPECT_STREQ(ai.GetDebugText(objective).GetText(), "Objective Health 1");
    objective->Destruct();
    EXPECT_STREQ(ai.GetDebugText(objective).GetText(), "Objective Health 0");
}

} // namespace
