// What the game layer's entities do to the AI, run against the recording fake the entity tests use and against the
// real manager, with the same answers required of both.

#include "ai/agents/AIManager.h"
#include "ai/bodies/game/AIManagerZor.h"
#include "ai/squads/perception/AIFaction.h"

#include "base/containers/Counted.h"
#include "base/math/Matrix.h"
#include "core/object/ClassRegistry.h"
#include "core/object/MsgBase.h"
#include "entity/actor/AIObjectInterfaceZor.h"
#include "entity/actor/Actor.h"
#include "entity/core/EntityFlags.h"
#include "entity/core/HitInfo.h"
#include "tests/ai/AITestAgents.h"
#include "tests/support/AIFacingScenarios.h"
#include "tests/support/RecordingServices.h"
#include "weapons/damage/ExplosionBlast.h"
#include "weapons/devices/Explosive.h"
#include "weapons/objects/DestructibleObjective.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace ai_facing_test
{

// A soldier as the AI sees one: an actor answering through the game's humanoid interface.
class SoldierActor : public Actor
{
    DROVMARK_DECLARE_CLASS(SoldierActor)

public:
    AIObjectRef GetAIObjectRef() override { return AIObjectRef(&AIHumanoidInterfaceZor::Instance(), this); }
};

DROVMARK_DEFINE_CLASS(SoldierActor, Actor) {}

} // namespace ai_facing_test

namespace
{

using ai_facing_test::SoldierActor;

// An unnamed danger area as the test compares it.
struct PlacedArea
{
    Vector3 mPosition;
    float mRadius;
};

// The fake: the entity tests' recording services, with the level's database for the entities.
struct FakeAI
{
    std::vector<PlacedArea> UnnamedAreas() const
    {
        std::vector<PlacedArea> areas;
        for (const RecordingAIManager::CreatedArea& area : mServices.mAIManager.mCreatedAreas)
        {
            areas.push_back({area.mPosition, area.mRadius});
        }
        return areas;
    }
    ObjectDatabase* Database() const { return mLevel.Get(); }
    size_t Posted(int kind) const
    {
        return mServices.mTranscript
            .LinesStartingWith(kind == 1 ? "AIManager.PostStimulusKind1" : "AIManager.PostStimulusKind2")
            .size();
    }
    // The level's factions, each with the ones it counts as enemies.
    void SetFactions(const std::vector<std::pair<const char*, std::vector<const char*>>>& factions)
    {
        for (const auto& [name, enemies] : factions)
        {
            mFactions.emplace_back(new CoreObject());
            mServices.mAIManager.mFactions[name] = mFactions.back().Get();
        }
        for (const auto& [name, enemies] : factions)
        {
            for (const char* enemy : enemies)
            {
                mServices.mAIManager.mHostile.insert(
                    {mServices.mAIManager.mFactions[name], mServices.mAIManager.mFactions[enemy]});
            }
        }
    }

    // The trails' reports go to a fake that records their segments while it flies.
    int ListenAt(Entity& listener) { return mNearMissAI.ListenAt(listener); }
    int NearMisses(int listener) const { return mNearMissAI.NearMisses(listener); }
    void PostFlight(float dt)
    {
        AIManagerService* previous = AIManagerService::Install(&mNearMissAI);
        mNearMissAI.PostFlight(dt);
        (void)AIManagerService::Install(previous);
    }

    AILevelDatabase mLevel;
    RecordingServices mServices;
    std::vector<Counted<CoreObject>> mFactions;
    ai_facing::NearMissRecordingAI mNearMissAI{mServices.mTranscript};
};

// A real manager at the start of the level, installed as the entities' service: the engine's with recorded script
// events, or the game's, whose own world update reports the bullets' flight.
template <typename Manager>
struct RealAIOf
{
    RealAIOf()
    {
        mLevel.StartLevel(*mManager);
        mPrevious = AIManagerService::Install(mManager.Get());
    }
    ~RealAIOf()
    {
        (void)AIManagerService::Install(mPrevious);
        mManager = nullptr;
    }
    std::vector<PlacedArea> UnnamedAreas() const
    {
        std::vector<PlacedArea> areas;
        for (const Counted<AIDangerArea>& area : mManager->GetDangerAreas())
        {
            if (area->mName.GetLength() == 0)
            {
                areas.push_back({area->mPosition, area->mRadius});
            }
        }
        return areas;
    }
    ObjectDatabase* Database() const { return mLevel.Get(); }
    // The pool's live records of the kind still in use: what was posted and not given back.
    size_t Posted(int kind) const
    {
        size_t count = 0;
        for (const AIStimulus* stimulus = mManager->GetStimuli().GetLive(); stimulus != nullptr;
             stimulus = stimulus->mNext)
        {
            count += stimulus->mInUse && stimulus->mKind == kind ? 1 : 0;
        }
        return count;
    }
    // The level's factions, each with the ones it counts as enemies, found by the manager at level start.
    void SetFactions(const std::vector<std::pair<const char*, std::vector<const char*>>>& factions)
    {
        std::map<std::string, AIFaction*> made;
        for (const auto& [name, enemies] : factions)
        {
            made[name] = mLevel.Make<AIFaction>(name);
        }
        for (const auto& [name, enemies] : factions)
        {
            for (const char* enemy : enemies)
            {
                made[name]->mEnemies.Add(made[enemy]);
            }
        }
        mLevel.StartLevel(*mManager);
    }

    // The listener drives an individual of the manager; the trails report within a near-miss pass, as the game's
    // world update does.
    int ListenAt(Entity& listener)
    {
        auto* agent = new ScriptedAgent(listener.GetName().GetText(), nullptr);
        agent->mOwnObject = listener.GetAIObjectRef();
        mManager->AddAgent(agent);
        mListeners.push_back(agent);
        return static_cast<int>(mListeners.size()) - 1;
    }
    int NearMisses(int listener) const { return mListeners[static_cast<size_t>(listener)]->mNearMisses; }
    void PostFlight(float dt)
    {
        if constexpr (std::is_base_of_v<AIManagerZor, Manager>)
        {
            mManager->UpdateWorld(mManager->GetGameTime() + dt);
        }
        else
        {
            mManager->BeginNearMissPass();
            BulletTrails::PostFlightStimuli(dt);
            mManager->EndNearMissPass();
        }
    }

    AILevelDatabase mLevel;
    Counted<Manager> mManager{new Manager()};
    AIManagerService* mPrevious = nullptr;
    std::vector<ScriptedAgent*> mListeners;
};

template <typename AI>
class AIFacingEntities : public testing::Test
{
protected:
    ~AIFacingEntities() override
    {
        ClearExplosionBlasts();
        mCharges.clear();
    }

    ExplosiveInstance* MakeCharge(ExplosiveResource& resource, const Vector3& at)
    {
        auto* charge = RttiCast<ExplosiveInstance>(resource.CreateInstance(mAI.Database(), true));
        EXPECT_NE(charge, nullptr);
        mCharges.emplace_back(charge);
        Matrix4x4 placement = Matrix4x4::Identity;
        placement.SetTranslation(at);
        charge->SetLocalTransform(placement);
        charge->SetChanged();
        MsgInit init(charge, mAI.Database());
        charge->SendMessage(init);
        return charge;
    }

    AI mAI;
    std::vector<Counted<ExplosiveInstance>> mCharges;
};

using RealAI = RealAIOf<RecordingAIManagerBase>;
using GameAI = RealAIOf<AIManagerZor>;
using Implementations = testing::Types<FakeAI, RealAI, GameAI>;
TYPED_TEST_SUITE(AIFacingEntities, Implementations);

// An armed charge places one area for the AI to flee, at the charge and of its blast's range, however often it is
// armed; a charge that is not armed places none.
TYPED_TEST(AIFacingEntities, AnArmedChargePlacesOneAreaOfItsRange)
{
    auto* resource = this->mAI.mLevel.template Make<ExplosiveResource>("Charge");
    resource->mFuseTime = 2.0f;
    resource->mExplosionRange = 7.5f;
    (void)this->MakeCharge(*resource, Vector3(-1.0f, 0.0f, 0.0f));
    ExplosiveInstance* charge = this->MakeCharge(*resource, Vector3(4.0f, 5.0f, 6.0f));
    charge->SetActive(true);
    charge->Update(0.5f);
    charge->SetActive(true);
    const std::vector<PlacedArea> areas = this->mAI.UnnamedAreas();
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas[0].mPosition.x, 4.0f);
    EXPECT_EQ(areas[0].mPosition.z, 6.0f);
    EXPECT_EQ(areas[0].mRadius, 7.5f);
}

// An objective takes damage only from an attacker whose faction counts the objective's as an enemy, one way: here
// the Draskari count the UCF as enemies but not the other way round, which the flag words alone would not say.
TYPED_TEST(AIFacingEntities, AnObjectiveIsDamagedByTheEnemiesItsFactionHas)
{
    this->mAI.SetFactions({{"UCF", {}}, {"Draskari", {"UCF"}}, {"Enemy", {"UCF", "Draskari"}}, {"Friend", {}}});
    auto* resource = this->mAI.mLevel.template Make<DestructibleObjectiveResource>("Bridge");
    resource->mHealth = 100.0f;
    const struct
    {
        const char* mWhat;
        uint32_t mObjective;
        uint32_t mAttacker;
        bool mDamages;
    } cases[] = {
        {"UCF on UCF", kEntityUCF, kEntityUCF, false},
        {"Draskari on UCF", kEntityUCF, kEntityDraskari, true},
        {"UCF on Draskari, whose enemies the UCF are not", kEntityDraskari, kEntityUCF, false},
        {"hostile to all on Draskari", kEntityDraskari, kEntityEnemy, true},
        {"friendly to all on UCF", kEntityUCF, kEntityFriend, false},
    };
    std::vector<Counted<Entity>> kept;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mWhat);
        auto* objective = RttiCast<DestructibleObjectiveInstance>(resource->CreateInstance(this->mAI.Database(), true));
        ASSERT_NE(objective, nullptr);
        kept.emplace_back(objective);
        objective->SetFlags((objective->GetFlags() & ~kEntityFactionMask) | c.mObjective);
        MsgInit init(objective, this->mAI.Database());
        objective->SendMessage(init);
        auto* attacker = this->mAI.mLevel.template Make<DestructibleObjectInstance>("Attacker");
        kept.emplace_back(attacker);
        attacker->SetFlags(kEntityActor | kEntityAI | c.mAttacker);
        HitInfo hit;
        hit.mAmmoType = 1;
        hit.mAmount = 30.0f;
        hit.mAttacker.Reset(attacker);
        (void)objective->ReceiveHit(hit);
        EXPECT_EQ(objective->GetHealth(), c.mDamages ? 70.0f : 100.0f);
    }
}

// An objective's sight and sound reach the AI once and go back to it when the objective leaves the level.
TYPED_TEST(AIFacingEntities, AnObjectivesStimuliArePostedOnceAndGivenBackAtRemoval)
{
    auto* resource = this->mAI.mLevel.template Make<DestructibleObjectiveResource>("Bridge");
    resource->mHealth = 100.0f;
    resource->mVisualStimulus = 2.0f;
    resource->mAuralStimulus = 3.0f;
    auto* objective = RttiCast<DestructibleObjectiveInstance>(resource->CreateInstance(this->mAI.Database(), true));
    ASSERT_NE(objective, nullptr);
    Counted<Entity> kept(objective);
    objective->SetFlags((objective->GetFlags() & ~kEntityFactionMask) | kEntityUCF);
    MsgInit init(objective, this->mAI.Database());
    objective->SendMessage(init);
    ai_facing::ObjectiveStimuliArePostedOnceAndGivenBackAtRemoval(*objective, *this->mAI.Database(),
                                                                  [this](int kind) { return this->mAI.Posted(kind); });
}

// A bullet's flight reaches the individuals its step passes, as near misses, and nobody through a bullet without a
// shooter.
TYPED_TEST(AIFacingEntities, ABulletIsANearMissForWhoeverItsStepsStretchPasses)
{
    this->mAI.SetFactions({{"UCF", {}}, {"Draskari", {"UCF"}}});
    ClassRegistry::RegisterClass(&SoldierActor::StaticClassDescriptor);
    BulletTrails::CreateForLevel();
    int made = 0;
    ai_facing::ABulletIsANearMissForWhoeverItsStepsStretchPasses(
        this->mAI,
        [this, &made](const Vector3& at, uint32_t faction) -> Entity*
        {
            auto* actor = this->mAI.mLevel.template Make<SoldierActor>(("Actor" + std::to_string(made++)).c_str());
            actor->SetFlags(actor->GetFlags() | kEntityActor | faction);
            actor->SetPlacement(at, Quaternion::Identity);
            return actor;
        });
    BulletTrails::Destroy();
}

} // namespace
