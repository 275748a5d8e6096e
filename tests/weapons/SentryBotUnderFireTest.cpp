/*
 * Shoots a sentry bot with a player's rifle until it dies and checks its smoke and explosion
 * effects on the way. A shot goes from the fire mode into the bullet list, is moved by the bullet
 * updates until it becomes a queued hit, and costs the bot health when the queue is delivered; the
 * smoke is then compared with the share of health left. The bullet list and the blast service are
 * reached through static calls, so the fixture creates and destroys the one, and the test swaps
 * the other and puts it back.
 */
#include "entity/sentry/SentryBotActor.h"

#include "core/object/MsgBase.h"
#include "effects/particles/ParticleEmitter.h"
#include "effects/particles/ParticleSystemInstance.h"
#include "effects/particles/ParticleSystemResource.h"
#include "sound/SoundResource.h"
#include "tests/support/RecordingActorStatistics.h"
#include "tests/weapons/damage/TraceTestSupport.h"
#include "weapons/WeaponFunctionInstance.h"
#include "weapons/WeaponFunctionResource.h"
#include "weapons/damage/BulletTrails.h"
#include "weapons/damage/ExplosionBlast.h"
#include "weapons/damage/HitQueue.h"

#include <gtest/gtest.h>

namespace
{

// Both results are references that the caller reads back, so they are set on every call: the
// bullet ends at what it hit and is not turned aside.
void NoImpactEffects(const ImpactInfo&, uint16_t, bool& passes, float& deflection)
{
    passes = false;
    deflection = 0.0f;
}

// The emitter lasts 100 s while the test advances an effect by less than 2 s, so an effect that no
// longer emits was stopped by the bot and did not run out. At 10 particles a second living 0.5 s,
// about five are alive at once, far below the limit of 64.
Counted<ParticleSystemResource> MakeSmoke()
{
    Counted<ParticleSystemResource> resource(new ParticleSystemResource());
    resource->mSingleShot = false;
    resource->GetSettings().mMaxParticles = 64;
    resource->GetSettings().mLife.mValue = 0.5f;
    resource->GetSettings().mSize.mValue = 1.0f;
    Counted<ParticleEmitter> emitter(new ParticleEmitter());
    emitter->GetSettings().mParticleRate.mValue = 10.0f;
    emitter->GetSettings().mNumberOfStartParticles = 0;
    emitter->GetSettings().mDuration.mValue = 100.0f;
    resource->AddEmitter(emitter.Get());
    return resource;
}

// A player's rifle firing real bullets through the bullet trails and the hit queue at a sentry bot of the enemy.
class SentryBotUnderFireTest : public trace_test::TraceWorld
{
protected:
    SentryBotUnderFireTest()
    {
        ClassRegistry::RegisterClass(&RecordingActorStatistics::StaticClassDescriptor);
        BulletTrails::SetImpactFunction(&NoImpactEffects);
        BulletTrails::CreateForLevel();
    }
    ~SentryBotUnderFireTest() override
    {
        BulletTrails::Destroy();
        BulletTrails::SetImpactFunction(nullptr);
    }
};

TEST_F(SentryBotUnderFireTest, ABotShotByThePlayersRifleSmokesThenExplodes)
{
    trace_test::TraceActor* player = MakeActor(Vector3());
    player->SetFlags(kEntityActor | kEntityPlayer | kEntityUCF);

    Counted<SentryBotResource> resource(new SentryBotResource());
    resource->mDamageLevel1 = MakeSmoke();
    resource->mDamageLevel2 = MakeSmoke();
    resource->mExplosionParticles = MakeSmoke();
    auto* bot = RttiCast<SentryBotActor>(resource->CreateInstance(mDatabase, false));
    ASSERT_NE(bot, nullptr);
    (void)bot->SetName(String("Sentry"));
    bot->SetPlacement(Vector3(0.0f, 10.0f, 0.0f), Quaternion::Identity);
    MsgInit init(nullptr, mDatabase);
    bot->SendMessage(init);
    mDatabase->AddObject(bot);
    bot->SetFlags(kEntityActor | kEntityDraskari);
    bot->OnMoved();
    // The bot has its place and its flags before the tree is rebuilt, so the first shot already
    // meets it as an enemy 10 units along +y.
    mManager->RebuildTree();
    ASSERT_NE(bot->GetDamageLevel1Effect(), nullptr);

    Counted<WeaponFunctionResource> rifle(new WeaponFunctionResource());
    // A tenth of the bot's health a shot, through the player's damage factor; straight along +y.
    const float perHit = bot->GetMaxHealth() / 10.0f;
    // The player's damage is scaled by 1000, hence the division: a bot with 500 health gives a
    // perHit of 50 and an mDamage of 0.05.
    rifle->mDamage = perHit / 1000.0f;
    rifle->mIncreaseHorizontal = 0.0f;
    rifle->mIncreaseVertical = 0.0f;
    rifle->mWhileStanding = 0.0f;
    Counted<WeaponFunctionInstance> mode(WeaponFunctionInstance::Create(rifle.Get(), player, 30));
    ASSERT_TRUE(mode);

    // The level's real blasts in place of the recording fake.
    ExplosionBlastService* fake = ExplosionBlastService::Install(&GetExplosionBlastService());
    ClearExplosionBlasts();
    bool sawLevel1Only = false;
    bool sawLevel2 = false;
    for (int shot = 1; shot <= 10 && bot->IsAlive(); ++shot)
    {
        SCOPED_TRACE(shot);
        mode->Activate(false);
        ASSERT_TRUE(mode->Fire(0.02f));
        // Ten updates of 0.02 s give the bullet 0.2 s to cover the 10 units. That only queues the
        // hit; the health changes when the queue is delivered.
        for (int update = 0; update < 10; ++update)
        {
            BulletTrails::UpdateAll(0.02f);
        }
        ASSERT_EQ(HitQueue::Instance().GetCount(), 1);
        HitQueue::Instance().DeliverQueuedHits();
        bot->GetDamageLevel1Effect()->Update(0.02f);
        bot->GetDamageLevel2Effect()->Update(0.02f);
        const float share = bot->GetHealth() / bot->GetMaxHealth();
        if (!bot->IsAlive())
        {
            break;
        }
        EXPECT_NEAR(share, 1.0f - 0.1f * float(shot), 1e-4f);
        if (share <= 0.7f && share > 0.4f)
        {
            EXPECT_TRUE(bot->GetDamageLevel1Effect()->IsEmitting());
            EXPECT_FALSE(bot->GetDamageLevel2Effect()->IsEmitting());
            sawLevel1Only = true;
        }
        if (share <= 0.4f && !sawLevel2)
        {
            // The heavy smoke starts; the light one runs on for a second and then stops.
            EXPECT_TRUE(bot->GetDamageLevel2Effect()->IsEmitting());
            // Twelve steps of 0.1 s make 1.2 s, enough to pass the second for which the light
            // smoke runs on. sawLevel2 limits this extra time to the first shot that leaves 40
            // percent or less.
            for (int step = 0; step < 12; ++step)
            {
                bot->GetDamageLevel1Effect()->Update(0.1f);
                bot->GetDamageLevel2Effect()->Update(0.1f);
            }
            EXPECT_FALSE(bot->GetDamageLevel1Effect()->IsEmitting());
            EXPECT_TRUE(bot->GetDamageLevel2Effect()->IsEmitting());
            sawLevel2 = true;
        }
    }
    EXPECT_TRUE(sawLevel1Only);
    EXPECT_TRUE(sawLevel2);
    ASSERT_FALSE(bot->IsAlive());
    // The bot explodes: a blast of the level and its explosion effect; it stays until the effect ends.
    EXPECT_EQ(GetExplosionBlastCount(), 1);
    ClearExplosionBlasts();
    ExplosionBlastService::Install(fake);
    ASSERT_NE(bot->GetExplosionEffect(), nullptr);
    EXPECT_TRUE(bot->GetExplosionEffect()->IsActive());
    EXPECT_FALSE(bot->IsRemovable());
    // The smoke stops with the explosion.
    bot->GetDamageLevel2Effect()->Update(0.1f);
    EXPECT_FALSE(bot->GetDamageLevel2Effect()->IsEmitting());
    mDatabase->RemoveObject(mode.Get());
}

} // namespace
