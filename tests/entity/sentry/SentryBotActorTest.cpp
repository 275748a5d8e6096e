#include "entity/sentry/SentryBotActor.h"

#include "base/containers/Counted.h"
#include "core/object/CheckpointStream.h"
#include "core/object/ClassRegistry.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "effects/particles/ParticleEmitter.h"
#include "effects/particles/ParticleSystemInstance.h"
#include "effects/particles/ParticleSystemResource.h"
#include "entity/actor/AIObjectInterfaceZor.h"
#include "entity/control/ControlState.h"
#include "entity/core/EntityHitQuery.h"
#include "entity/core/HitInfo.h"
#include "entity/core/ObjectMover.h"
#include "entity/sentry/SentryBotActorMover.h"
#include "entity/services/ExplosionBlastService.h"
#include "sound/SoundInstance.h"
#include "sound/SoundResource.h"
#include "tests/entity/ActorTestSupport.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

// The blasts started, as the entities hand them over.
class StartedBlasts : public ExplosionBlastService
{
public:
    // Install returns the service that was in place, so construction both swaps this recorder in
    // and remembers what to put back. It has to exist before the bot dies, or the blast goes to
    // the previous service.
    StartedBlasts() : mPrevious(ExplosionBlastService::Install(this)) {}
    ~StartedBlasts() override { ExplosionBlastService::Install(mPrevious); }
    // Copying is barred because a copy's destructor would install mPrevious a second time, while
    // the first recorder is still meant to be in place.
    StartedBlasts(const StartedBlasts&) = delete;
    StartedBlasts& operator=(const StartedBlasts&) = delete;

    void ReplaceExplosionBlastReference(CoreObject*, CoreObject*) override {}
    // The parameters are copied into the list, so a test can read them after the call that started
    // the blast has returned.
    void StartExplosion(const ExplosionBlastParams& params) override { mStarted.push_back(params); }

    // One entry for each StartExplosion call, in call order. Its size is how the tests show that a
    // death explodes exactly once.
    std::vector<ExplosionBlastParams> mStarted;

private:
    // The service found at construction, possibly null. It is not owned here, just handed back to
    // Install.
    ExplosionBlastService* mPrevious;
};

// A fire mode that fired at a time the test gives.
class TimedFireMode : public actor_test::TestFireMode
{
public:
    float GetLastFireTime() override { return mLastFire; }
    // Far in the past by default, so a mode whose time was not set counts as not having fired
    // recently.
    float mLastFire = -1e30f;
};

// A system that emits for as long as it is asked to: a smoke stand-in.
Counted<ParticleSystemResource> MakeSmoke(float life)
{
    // Life is the seconds a particle stays after it is emitted, so a stopped system lingers about
    // that long. At ten particles a second and a life of 1, roughly ten are alive at once, well
    // under the limit of 64.
    Counted<ParticleSystemResource> resource(new ParticleSystemResource());
    resource->mSingleShot = false;
    resource->GetSettings().mMaxParticles = 64;
    resource->GetSettings().mLife.mValue = life;
    resource->GetSettings().mSize.mValue = 1.0f;
    Counted<ParticleEmitter> emitter(new ParticleEmitter());
    emitter->GetSettings().mParticleRate.mValue = 10.0f;
    // With no start particles, everything comes from the rate, so starting the emitter gives no
    // burst.
    emitter->GetSettings().mNumberOfStartParticles = 0;
    // A long duration rather than an endless one: an endless emitter once stopped does not start again.
    emitter->GetSettings().mDuration.mValue = 100.0f;
    resource->AddEmitter(emitter.Get());
    return resource;
}

// Holds the resource that the bots of a test are made from. Each test gets a new fixture, so
// settings changed on mResource do not reach the next test.
class SentryBotTest : public ActorWorld
{
protected:
    SentryBotTest()
    {
        // The seed is shared by the class rather than held by a bot, so it is set again for each
        // test to make runs repeat whatever ran before.
        SentryBotActor::SetSharedSeed(7);
        mResource.Reset(RttiCast<SentryBotResource>(
            ClassRegistry::CreateObject(&SentryBotResource::StaticClassDescriptor, mCreate)));
        (void)mResource->SetName(String("Bot"));
        // The resource is named and put in the database before a bot is made from it.
        mDatabase->AddObject(mResource.Get());
    }

    // A bot of the resource placed before its MsgInit, as a level places it.
    SentryBotActor* MakeBot(const Vector3& at, const char* name = "Sentry")
    {
        auto* bot = RttiCast<SentryBotActor>(mResource->CreateInstance(mDatabase, false));
        EXPECT_NE(bot, nullptr);
        (void)bot->SetName(String(name));
        // The order matters: MsgInit takes the hover point from the current position. Placed
        // afterwards, the bot would steer back to where it was initialised.
        bot->SetPlacement(at, Quaternion::Identity);
        MsgInit init(nullptr, mDatabase);
        bot->SendMessage(init);
        mDatabase->AddObject(bot);
        return bot;
    }

    // One frame of the passes the bot takes part in: update, late pass, then its mover.
    static void Step(SentryBotActor& bot, float dt)
    {
        // Update sets the velocity and the mover's Update comes last, so the position moves by
        // this frame's velocity and not by the one before.
        bot.Update(dt);
        bot.LateUpdate(dt);
        if (ObjectMover* mover = bot.GetMover())
        {
            mover->Update(dt);
        }
    }

    // A hit of the amount from nowhere in particular.
    static HitInfo Hit(float amount)
    {
        // The remaining fields keep their defaults, so the hit names no attacker, direction or
        // zone of its own.
        HitInfo hit;
        hit.mAmount = amount;
        return hit;
    }

    // Declared before mResource, since the constructor passes it to the registry to create that
    // resource.
    SendCreateCallback mCreate{mDatabase};
    Counted<SentryBotResource> mResource;
};

// The bot comes straight from the class registry by name, without the fixture's resource, so it
// shows the values a bot has with no settings behind it.
TEST_F(SentryBotTest, MadeByNameItIsASentryBotFlownByItsOwnMover)
{
    AddToDatabaseInitCallback callback(mDatabase);
    Counted<CoreObject> made(ClassRegistry::CreateObjectByName(String("SentryBotActor"), callback));
    auto* bot = RttiCast<SentryBotActor>(made.Get());
    ASSERT_NE(bot, nullptr);
    EXPECT_FLOAT_EQ(bot->GetMaxHealth(), 500.0f);
    // Both start at 1 so that a getter which failed to write its outputs would not pass for a
    // range of zero.
    float minimum = 1.0f;
    float maximum = 1.0f;
    bot->GetAimHeadingRange(minimum, maximum);
    EXPECT_EQ(minimum, 0.0f);
    EXPECT_EQ(maximum, 0.0f);
    bot->GetAimPitchRange(minimum, maximum);
    // The pitch range is 45 degrees either way and the turn speed below is 60 degrees a second,
    // both in radians.
    EXPECT_NEAR(minimum, -0.7853982f, 1e-6f);
    EXPECT_NEAR(maximum, 0.7853982f, 1e-6f);
    EXPECT_NEAR(bot->GetMaxTurnSpeed(), 1.0471976f, 1e-6f);
    ASSERT_NE(bot->GetMover(), nullptr);
    EXPECT_TRUE(bot->GetMover()->GetClassDescriptor()->IsKindOf(&SentryBotActorMover::StaticClassDescriptor));
    EXPECT_EQ(bot->GetCollisionRadius(), 0.75f);
    EXPECT_EQ(bot->GetPushPriority(), 2);
    // A bot of another resource's class flies, but has no effects and no material.
    EXPECT_EQ(bot->GetDamageLevel1Effect(), nullptr);
    EXPECT_EQ(bot->GetEngineSound(), nullptr);
    EXPECT_EQ(bot->GetMaterialType(), 0);
    for (int zone : {0, 3, 7})
    {
        EXPECT_EQ(bot->GetDamageMultiplier(zone), 1.0f);
    }
}

// The interface is one shared object without a bot of its own: each question takes the bot as an
// argument, so the answers must match what that bot's getters say.
TEST_F(SentryBotTest, TheAISeesItAsKindSixFromEveryWaypointWithTheActorsAnswers)
{
    SentryBotActor* bot = MakeBot(Vector3(1.0f, 2.0f, 5.0f), "Watcher");
    const AIObjectRef ref = bot->GetAIObjectRef();
    ASSERT_EQ(ref.mInterface, &AISentryBotInterfaceZor::Instance());
    const AIObjectInterface& answers = ref.Answers();
    EXPECT_EQ(answers.GetKind(bot), 6);
    EXPECT_TRUE(answers.IsVisibleFromWaypoint(bot, 3));
    EXPECT_FLOAT_EQ(answers.GetHealth(bot), bot->GetHealth());
    EXPECT_FLOAT_EQ(answers.GetHealthFraction(bot), 1.0f);
    EXPECT_FLOAT_EQ(answers.GetPosition(bot).z, bot->GetPosition().z);
    EXPECT_EQ(answers.GetEntity(bot), bot);
    EXPECT_EQ(std::string(answers.GetName(bot).GetText()), "Watcher");
}

// Flies for about ten seconds at each of three frame times, on the same bot, so an error built up
// at one rate carries into the next. The bot may sway within a quarter unit, but the hover point
// itself must stay exactly at the spawn point.
TEST_F(SentryBotTest, WithoutAControllerItHoldsItsSpawnPoint)
{
    const Vector3 spawn(2.0f, -3.0f, 5.0f);
    SentryBotActor* bot = MakeBot(spawn);
    ASSERT_NE(bot->GetMover(), nullptr);
    for (float dt : {1.0f / 60.0f, 1.0f / 30.0f, 0.05f})
    {
        SCOPED_TRACE(dt);
        for (int frame = 0; frame < int(10.0f / dt); ++frame)
        {
            Step(*bot, dt);
            // Checked in each frame, since a swing that came back by the end would otherwise go
            // unseen.
            ASSERT_LT((bot->GetPosition() - spawn).Length(), 0.25f) << "frame " << frame;
        }
        EXPECT_EQ(bot->GetHoverPoint(), spawn);
    }
}

// Covers three rules: each input axis is limited to 10 either way, velocity grows by thrust times
// the frame time up to a speed of 10, and letting go turns the current place into the hover point.
TEST_F(SentryBotTest, InputsAreClampedToTenAndReleasingThemHoldsTheLastPlace)
{
    SentryBotActor* bot = MakeBot(Vector3(0.0f, 0.0f, 5.0f));
    actor_test::ActorTestController* controller = PutTestController(*bot);
    ControlState& control = controller->GetControlState();
    const float dt = 0.1f;
    struct Row
    {
        float mStrafe;
        float mForward;
        float mVertical;
        Vector3 mThrust;
    };
    // Yaw 0: strafe is +X, forward +Y; a NaN from outside counts as no input.
    const Row rows[] = {
        {20.0f, 0.0f, 0.0f, Vector3(10.0f, 0.0f, 0.0f)},
        {-20.0f, 3.0f, 0.0f, Vector3(-10.0f, 3.0f, 0.0f)},
        {0.0f, 0.0f, 50.0f, Vector3(0.0f, 0.0f, 10.0f)},
        {std::nanf(""), 5.0f, 0.0f, Vector3(0.0f, 5.0f, 0.0f)},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.mStrafe << " " << row.mForward << " " << row.mVertical);
        // From rest, one Update leaves just thrust times dt. The second row gives a velocity of
        // (-1, 0.3, 0) after 0.1 seconds.
        bot->SetFlightVelocity(Vector3::Zero);
        control.mStrafe = row.mStrafe;
        control.mForward = row.mForward;
        control.mMoveAux = row.mVertical;
        bot->Update(dt);
        EXPECT_NEAR((bot->GetThrust() - row.mThrust).Length(), 0.0f, 1e-5f);
        EXPECT_NEAR((bot->GetFlightVelocity() - row.mThrust * dt).Length(), 0.0f, 1e-5f);
        // While there is input the hover point follows the bot, so there is no old place to pull
        // it back.
        EXPECT_EQ(bot->GetHoverPoint(), bot->GetPosition());
    }
    // Ten along X each frame until the speed limit clips it.
    control.mStrafe = 10.0f;
    control.mForward = 0.0f;
    control.mMoveAux = 0.0f;
    bot->SetFlightVelocity(Vector3::Zero);
    for (int frame = 1; frame <= 12; ++frame)
    {
        bot->Update(dt);
        // Each frame adds 10 x 0.1 = 1, so the speed reads 1, 2, 3 up to 10 in frame ten and stays
        // at 10 in frames eleven and twelve.
        EXPECT_NEAR(bot->GetFlightVelocity().x, std::min(float(frame), 10.0f), 1e-4f) << frame;
    }
    // Flown away and released: the place of the last frame with input is held.
    for (int frame = 0; frame < 5; ++frame)
    {
        Step(*bot, dt);
    }
    // Read after the mover has moved the bot. The first Update without input must leave the hover
    // point exactly here.
    const Vector3 last = bot->GetPosition();
    control.mStrafe = 0.0f;
    bot->Update(dt);
    EXPECT_EQ(bot->GetHoverPoint(), last);
}

// Below full health a share of gravity acts on the bot, and its lift limits how much of that it
// can steer against. Each row uses a new bot, so velocity and burnt health do not carry over.
TEST_F(SentryBotTest, DamageDriftsAndSinksTheBotByItsHealth)
{
    const float dt = 0.1f;
    struct Row
    {
        const char* mName;
        float mShare;
        bool mInput;
        float mVerticalThrust;
    };
    // Input cancels a drift of 0.3 (gravity 2.943 down, lift 13.0473); at 10 % the lift is gone.
    const Row rows[] = {
        {"healthy, with input", 1.0f, true, 0.0f},   {"at 40 %, with input", 0.4f, true, 0.0f},
        {"at 10 %, with input", 0.1f, true, -9.81f}, {"at 10 %, no input", 0.1f, false, -9.81f},
        {"at 5 %, no input", 0.05f, false, -9.81f},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.mName);
        SentryBotActor* bot = MakeBot(Vector3(0.0f, 0.0f, 5.0f), row.mName);
        actor_test::ActorTestController* controller = PutTestController(*bot);
        // Health is set directly rather than by a hit, so the bot starts the frame at the exact
        // share of its maximum of 500.
        bot->SetHealth(500.0f * row.mShare);
        controller->GetControlState().mForward = row.mInput ? 1.0f : 0.0f;
        const float before = bot->GetHealth();
        bot->Update(dt);
        EXPECT_NEAR(bot->GetThrust().z, row.mVerticalThrust, 1e-4f);
        // At a tenth or less it burns out at a fifteenth of its maximum a second.
        const float burnt = row.mShare <= 0.1f ? 500.0f * dt / 15.0f : 0.0f;
        EXPECT_NEAR(bot->GetHealth(), before - burnt, 1e-3f);
    }
    // At 40 % without input the hover steering is cut to the lift of 13.0473, and gravity still pulls 2.943.
    SentryBotActor* bot = MakeBot(Vector3(0.0f, 0.0f, 5.0f), "Far");
    bot->SetHealth(200.0f);
    // A hover point 100 above asks for far more steering than the lift allows, so the limit is
    // what gets measured.
    bot->SetHoverPoint(Vector3(0.0f, 0.0f, 105.0f));
    bot->Update(dt);
    // Adding the gravity back leaves the steering part alone: the thrust upward is 13.0473 - 2.943
    // = 10.1043.
    const Vector3 hover = bot->GetThrust() + Vector3(0.0f, 0.0f, 2.943f);
    EXPECT_NEAR(hover.Length(), 13.0473f, 1e-3f);
}

// With a maximum of 500 the limits lie at 350 and 200. Hits switch the smoke, and heavy smoke
// replaces light smoke rather than joining it, also when one hit crosses both limits.
TEST_F(SentryBotTest, SmokeSwitchesAtSeventyAndFortyPercent)
{
    Counted<ParticleSystemResource> light = MakeSmoke(1.0f);
    Counted<ParticleSystemResource> heavy = MakeSmoke(1.0f);
    // Set before MakeBot, because the bot makes its own effect instances from these resources when
    // it is initialised.
    mResource->mDamageLevel1 = light;
    mResource->mDamageLevel2 = heavy;
    struct Row
    {
        const char* mName;
        // The first value is the starting health, set directly; each later one is reached by a
        // hit.
        std::vector<float> mHealthAfterHits;
        bool mLevel1;
        bool mLevel2;
    };
    const Row rows[] = {
        {"80 % to 50 %", {400.0f, 250.0f}, true, false},
        {"then 50 % to 30 %", {400.0f, 250.0f, 150.0f}, false, true},
        {"80 % to 30 % at once", {400.0f, 150.0f}, false, true},
        {"80 % to 75 %", {400.0f, 375.0f}, false, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.mName);
        SentryBotActor* bot = MakeBot(Vector3(0.0f, 0.0f, 5.0f), row.mName);
        ASSERT_NE(bot->GetDamageLevel1Effect(), nullptr);
        ASSERT_NE(bot->GetDamageLevel2Effect(), nullptr);
        EXPECT_EQ(bot->GetDamageLevel1Effect()->GetHierarchyParent(), bot);
        // At 80 % neither smoke is due yet, so whatever emits afterwards was started by the hits.
        bot->SetHealth(row.mHealthAfterHits[0]);
        for (size_t i = 1; i < row.mHealthAfterHits.size(); ++i)
        {
            (void)bot->ReceiveHit(Hit(bot->GetHealth() - row.mHealthAfterHits[i]));
        }
        // A stopped level-1 smoke runs on for a second.
        for (int step = 0; step < 15; ++step)
        {
            bot->GetDamageLevel1Effect()->Update(0.1f);
            bot->GetDamageLevel2Effect()->Update(0.1f);
        }
        EXPECT_EQ(bot->GetDamageLevel1Effect()->IsEmitting(), row.mLevel1);
        EXPECT_EQ(bot->GetDamageLevel2Effect()->IsEmitting(), row.mLevel2);
    }
}

// Two clocks run from the last shot: the fire condition holds for half a second and the arm
// condition for five seconds, while the animation's fire bit goes out as soon as firing stops.
TEST_F(SentryBotTest, FiringRecoilsAgainstTheAimAndKeepsTheFireConditions)
{
    SentryBotActor* bot = MakeBot(Vector3(0.0f, 0.0f, 5.0f));
    actor_test::ActorTestController* controller = PutTestController(*bot);
    ControlState& control = controller->GetControlState();
    const float dt = 0.05f;
    control.mPrimaryFire.Write(true);
    bot->SetFlightVelocity(Vector3::Zero);
    // At pitch and yaw 0 the aim is +Y: the recoil is 9 x dt along -Y, after the frame's speed limit.
    bot->SetHoverPoint(bot->GetPosition());
    for (int frame = 0; frame < 3; ++frame)
    {
        const Vector3 before = bot->GetFlightVelocity();
        // Moved to the bot in each frame, so a distant hover point does not add a growing pull to
        // the velocity being compared.
        bot->SetHoverPoint(bot->GetPosition());
        bot->Update(dt);
        // Recoil is not part of GetThrust, so it is added separately: 9 x 0.05 = 0.45 along -Y for
        // each firing frame.
        const Vector3 expected = before + bot->GetThrust() * dt + Vector3(0.0f, -9.0f * dt, 0.0f);
        EXPECT_NEAR((bot->GetFlightVelocity() - expected).Length(), 0.0f, 1e-4f) << frame;
        EXPECT_NE(bot->GetAnimationState() & Actor::kStateFirePrimary, 0u);
        EXPECT_TRUE(bot->TestCondition(nullptr, String(), Actor::kConditionFirePrimary));
    }
    control.mPrimaryFire.Write(false);
    struct Row
    {
        float mAfter;
        bool mFirePrimary;
        bool mArm;
    };
    // The rows stand just before and just after each limit, one frame being 0.05 seconds. They
    // must stay in rising order because elapsed runs on from row to row.
    const Row rows[] = {{0.45f, true, true}, {0.55f, false, true}, {4.9f, false, true}, {5.05f, false, false}};
    float elapsed = 0.0f;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.mAfter);
        // The small allowance keeps rounding in the summed steps from adding a frame: 0.45 is
        // reached in nine steps even if the sum falls slightly short.
        while (elapsed + 1e-4f < row.mAfter)
        {
            bot->Update(dt);
            elapsed += dt;
        }
        EXPECT_EQ(bot->GetAnimationState() & Actor::kStateFirePrimary, 0u);
        EXPECT_EQ(bot->TestCondition(nullptr, String(), Actor::kConditionFirePrimary), row.mFirePrimary);
        EXPECT_EQ(bot->TestCondition(nullptr, String(), SentryBotActor::kConditionArm), row.mArm);
        // A condition number the bot does not answer to stays false throughout.
        EXPECT_FALSE(bot->TestCondition(nullptr, String(), 13));
    }
}

// The noise stimulus is rewritten by Update from the age of the weapon's last shot, so the weapon
// need not really fire here.
TEST_F(SentryBotTest, TheNoiseIsLoudForAFifthOfASecondAfterAShot)
{
    SentryBotActor* bot = MakeBot(Vector3(0.0f, 0.0f, 5.0f));
    ASSERT_NE(bot->GetNoiseStimulus(), nullptr);
    ASSERT_NE(bot->GetPresenceStimulus(), nullptr);
    MakeWeaponResource("Gun", {actor_test::FireModeSpec()});
    ASSERT_TRUE(bot->AddWeapon(String("Gun"), 10, 0));
    bot->SelectWeapon(0);
    actor_test::ActorWeaponInstance* weapon = Weapon(*bot, 0);
    Counted<TimedFireMode> mode(new TimedFireMode());
    // Replaces the mode the weapon came with. The test keeps its own counted reference so that it
    // can change the fire time between rows.
    weapon->mModes[0] = mode;
    mServices.mGameSystem.mTime = 10.0f;
    struct Row
    {
        float mSinceShot;
        // Compared with the stimulus's mStrength; the inner and outer radius have fields of their
        // own.
        float mRadius;
        float mInner;
        float mOuter;
        uint8_t mFlags;
    };
    const Row rows[] = {
        {0.1f, 1.0f, 20.0f, 100.0f, AIStimulus::kFlagGunfire | AIStimulus::kFlagSecond},
        {0.21f, 2.0f, 5.0f, 10.0f, AIStimulus::kFlagSecond},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.mSinceShot);
        // The game time stands still at 10, so the shot's age comes from moving the fire time: 9.9
        // is still within the fifth of a second, 9.79 is past it.
        mode->mLastFire = 10.0f - row.mSinceShot;
        bot->Update(0.02f);
        const AIStimulus& noise = *bot->GetNoiseStimulus();
        EXPECT_EQ(noise.mStrength, row.mRadius);
        EXPECT_EQ(noise.mInnerRadius, row.mInner);
        EXPECT_EQ(noise.mOuterRadius, row.mOuter);
        EXPECT_EQ(noise.mFlags, row.mFlags);
        EXPECT_EQ(noise.mPosition, bot->GetPosition());
    }
}

// Follows a death in order: the AI manager drops the bot, its presence is left to run out, one
// blast starts, and the bot stays unremovable while its explosion effect is active.
TEST_F(SentryBotTest, DeathExplodesOnceAndTheBotStaysUntilItsExplosionEnds)
{
    StartedBlasts blasts;
    Counted<ParticleSystemResource> smoke = MakeSmoke(1.0f);
    Counted<ParticleSystemResource> explosion = MakeSmoke(0.3f);
    mResource->mDamageLevel2 = smoke;
    mResource->mExplosionParticles = explosion;
    mResource->mExplosionDamage = 75.0f;
    SentryBotActor* bot = MakeBot(Vector3(1.0f, 2.0f, 3.0f));
    // Fetched before the hit, because the bot gives up its pointer when it dies and the lifetime
    // must be read afterwards.
    AIStimulus* presence = bot->GetPresenceStimulus();
    ASSERT_NE(presence, nullptr);
    EXPECT_FALSE(bot->IsRemovable());
    (void)bot->ReceiveHit(Hit(600.0f));
    ASSERT_FALSE(bot->IsAlive());
    EXPECT_EQ(mServices.mTranscript.LinesStartingWith("AIManager.RemoveObject Sentry").size(), 1u);
    // The presence is not cut off at once: it gets a lifetime of 1 while the bot already reports
    // none.
    EXPECT_EQ(presence->mLifetime, 1.0f);
    EXPECT_EQ(bot->GetPresenceStimulus(), nullptr);
    ASSERT_EQ(blasts.mStarted.size(), 1u);
    const ExplosionBlastParams& blast = blasts.mStarted[0];
    EXPECT_EQ(blast.centre, Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(blast.range, 20.0f);
    EXPECT_EQ(blast.damage, 75.0f);
    EXPECT_EQ(blast.armourDamage, 0.0f);
    EXPECT_EQ(blast.expansionSpeed, 100.0f);
    EXPECT_EQ(blast.attacker, nullptr);
    EXPECT_EQ(blast.ammoType, 3);
    EXPECT_EQ(blast.flags, 5u);
    // A dead bot takes no further hits: nothing explodes twice.
    EXPECT_FALSE(bot->ReceiveHit(Hit(10.0f)));
    EXPECT_EQ(blasts.mStarted.size(), 1u);

    ParticleSystemInstance* effect = bot->GetExplosionEffect();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->GetWorldTransform().GetTranslation(), Vector3(1.0f, 2.0f, 3.0f));
    effect->Update(0.1f);
    EXPECT_TRUE(effect->IsActive());
    EXPECT_FALSE(bot->IsRemovable());
    // The emitter would run for 100 seconds, so it is stopped by hand. The particles still alive
    // last at most 0.3 seconds, well within the 20 steps allowed.
    effect->StopEmitting(0.0f);
    for (int step = 0; step < 20 && effect->IsActive(); ++step)
    {
        effect->Update(0.1f);
        effect->UpdateBounds();
    }
    ASSERT_FALSE(effect->IsActive());
    EXPECT_TRUE(bot->IsRemovable());
}

// Transcript lines are matched from their start, so details after the compared part may vary. The
// accelerate sound exists although the resource names none.
TEST_F(SentryBotTest, ItsSoundsAreRegisteredAtInitAndTheBlastsSoundIsGivenUpAtDeath)
{
    Counted<SoundResource> engine(new SoundResource());
    Counted<SoundResource> boom(new SoundResource());
    (void)engine->SetName(String("Hum"));
    (void)boom->SetName(String("Boom"));
    mResource->mEngineSound = engine;
    mResource->mExplosionSound = boom;
    SentryBotActor* bot = MakeBot(Vector3(0.0f, 0.0f, 2.0f));
    ASSERT_NE(bot->GetEngineSound(), nullptr);
    EXPECT_EQ(bot->GetEngineSound()->GetResourceAttribute(), engine.Get());
    EXPECT_EQ(bot->GetEngineSound()->GetMode(), SoundInstance::k3DPositional);
    ASSERT_NE(bot->GetAccelerateSound(), nullptr);
    const std::vector<std::string> registered =
        mServices.mTranscript.LinesStartingWith("GameSoundPlayer.RegisterOwnerSound Sentry");
    ASSERT_EQ(registered.size(), 2u);
    // A match of rfind at position 0 means the line begins with the text. The order is checked as
    // well: engine first, then explosion.
    EXPECT_EQ(registered[0].rfind("GameSoundPlayer.RegisterOwnerSound Sentry Hum group 6 scale 1.25", 0), 0u);
    EXPECT_EQ(registered[1].rfind("GameSoundPlayer.RegisterOwnerSound Sentry Boom group 6 scale 1.25", 0), 0u);

    // Death plays the blast through one instance that is created and released again, then takes
    // the bot off the player as an owner once.
    bot->Kill();
    EXPECT_EQ(mServices.mTranscript.LinesStartingWith("GameSoundPlayer.CreateInstance").size(), 1u);
    EXPECT_EQ(mServices.mTranscript.LinesStartingWith("GameSoundPlayer.ReleaseInstance").size(), 1u);
    EXPECT_EQ(mServices.mTranscript.LinesStartingWith("GameSoundPlayer.RemoveOwner Sentry").size(), 1u);
}

TEST_F(SentryBotTest, ABotWithoutAnExplosionEffectIsRemovableOnceDead)
{
    SentryBotActor* bot = MakeBot(Vector3(0.0f, 0.0f, 2.0f));
    EXPECT_FALSE(bot->IsRemovable());
    bot->Kill();
    EXPECT_FALSE(bot->IsAlive());
    EXPECT_TRUE(bot->IsRemovable());
    // The kill's largest amount pushes no NaN into the flight.
    const Vector3 v = bot->GetFlightVelocity();
    EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
}

// The bounds reach 0.75 to each side of the position, and any hit on them is reported as zone 3.
TEST_F(SentryBotTest, RaysHitTheWorldBoundsInZoneThreeAndTheEyeSitsHigh)
{
    SentryBotActor* bot = MakeBot(Vector3(0.0f, 0.0f, 4.0f));
    // Without target bones the eye is 0.94 of the height of 1.5 above the position.
    EXPECT_NEAR(bot->GetEyeInfo().mPosition.z, 4.0f + 1.41f, 1e-5f);
    EntityHitQuery query;
    query.mStart = Vector3(0.0f, -10.0f, 4.0f);
    query.mEnd = Vector3(0.0f, 10.0f, 4.0f);
    ASSERT_TRUE(bot->IntersectRay(query));
    EXPECT_TRUE(query.mHit);
    EXPECT_NEAR(query.mPoint.y, -0.75f, 1e-5f);
    EXPECT_EQ(query.mNormal, Vector3(0.0f, -1.0f, 0.0f));
    EXPECT_EQ(query.mZone, 3);
    // The ray starts at y = -10 and meets the near face at -0.75, so the distance is 9.25. The
    // second ray runs at x = 5, well outside the bounds.
    EXPECT_NEAR(query.mDistance, 9.25f, 1e-4f);
    EntityHitQuery miss;
    miss.mStart = Vector3(5.0f, -10.0f, 4.0f);
    miss.mEnd = Vector3(5.0f, 10.0f, 4.0f);
    EXPECT_FALSE(bot->IntersectRay(miss));
}

// A record is written by one bot and read by another, then spoilt one value at a time. Each
// refused record must mark the stream as failed and leave the hover point alone.
TEST_F(SentryBotTest, TheCheckpointRecordRoundTripsAndOutOfRangeRecordsAreRefused)
{
    SentryBotActor* bot = MakeBot(Vector3(0.0f, 0.0f, 4.0f));
    bot->SetHoverPoint(Vector3(1.0f, 2.0f, 3.0f));
    // The speed is 5, from 3 and 4, so this record is within the limit of 10 and must be accepted.
    bot->SetFlightVelocity(Vector3(0.0f, 3.0f, -4.0f));
    CheckpointStream saved;
    bot->SaveState(saved);
    saved.StartReading();
    SentryBotActor* other = MakeBot(Vector3(0.0f, 0.0f, 1.0f), "Other");
    other->LoadState(saved);
    ASSERT_FALSE(saved.HasReadFailed());
    EXPECT_EQ(other->GetHoverPoint(), Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(other->GetFlightVelocity(), Vector3(0.0f, 3.0f, -4.0f));

    // The bot's part is the last 28 bytes: hover point, velocity, time since fired.
    const int botPart = saved.GetSize() - 28;
    struct Row
    {
        const char* mName;
        int mOffset;
        float mValue;
    };
    const Row rows[] = {
        {"a NaN hover point", 0, std::nanf("")},
        {"a velocity beyond the limit", 12, 11.0f},
        {"an infinite velocity", 16, INFINITY},
        {"a negative firing time", 24, -1.0f},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.mName);
        // Copied anew for each row, so just one value is wrong at a time and the saved record
        // stays good for the next.
        std::vector<uint8_t> bytes(saved.GetBytes(), saved.GetBytes() + saved.GetSize());
        std::memcpy(&bytes[size_t(botPart + row.mOffset)], &row.mValue, 4);
        std::unique_ptr<CheckpointStream> spoilt = saved.CopyWithBytes(bytes.data(), int(bytes.size()));
        spoilt->StartReading();
        SystemReportCapture reports;
        SentryBotActor* target = MakeBot(Vector3::Zero, row.mName);
        // A value that appears in neither the record nor the placement, so any partial write would
        // show.
        target->SetHoverPoint(Vector3(9.0f, 9.0f, 9.0f));
        target->LoadState(*spoilt);
        EXPECT_TRUE(spoilt->HasReadFailed());
        EXPECT_EQ(target->GetHoverPoint(), Vector3(9.0f, 9.0f, 9.0f));
    }
    // Cut short inside the bot's part.
    std::unique_ptr<CheckpointStream> cut = saved.CopyWithBytes(saved.GetBytes(), saved.GetSize() - 4);
    cut->StartReading();
    SystemReportCapture reports;
    SentryBotActor* target = MakeBot(Vector3::Zero, "Cut");
    target->LoadState(*cut);
    EXPECT_TRUE(cut->HasReadFailed());
}

// Initialising repairs bad settings in two places: on the shared resource, where the corrected
// values are written back, and in the bot's own health.
TEST_F(SentryBotTest, SettingsThatAreNoNumbersAreReplacedWithAReport)
{
    mResource->mExplosionDamage = std::nanf("");
    mResource->mEngineMaxFrequency = -2.0f;
    SystemReportCapture reports;
    SentryBotActor* bot = MakeBot(Vector3::Zero);
    EXPECT_EQ(mResource->mExplosionDamage, 50.0f);
    EXPECT_EQ(mResource->mEngineMaxFrequency, 1.0f);
    EXPECT_GE(SystemReportCapture::Reports().size(), 2u);

    // A negative starting health would leave the bot dead from the start. The second MsgInit must
    // bring back the default of 500.
    ASSERT_TRUE(bot->SetAttributeText("Health.Static", String("-5")));
    MsgInit init(nullptr, mDatabase);
    bot->SendMessage(init);
    EXPECT_TRUE(bot->IsAlive());
    EXPECT_EQ(bot->GetMaxHealth(), 500.0f);
    EXPECT_EQ(bot->GetHealth(), 500.0f);
}

// The actor's part comes first and is applied as it is read: a bot's part refused after it puts it back.
TEST_F(SentryBotTest, ARecordRefusedInTheBotsPartLeavesTheBotWhereItWas)
{
    SentryBotActor* bot = MakeBot(Vector3(0.0f, 0.0f, 4.0f), "Saved");
    bot->SetHoverPoint(Vector3(1.0f, 2.0f, 3.0f));
    CheckpointStream saved;
    bot->SaveState(saved);
    std::vector<uint8_t> bytes(saved.GetBytes(), saved.GetBytes() + saved.GetSize());
    // The flight velocity's x, beyond the speed limit.
    const float fast = 11.0f;
    // Sixteen bytes from the end is offset 12 of the 28-byte part: the velocity's x, followed by
    // its y and z and the time.
    std::memcpy(&bytes[bytes.size() - 16], &fast, 4);
    for (size_t keep : {bytes.size(), bytes.size() - 4})
    {
        SCOPED_TRACE(keep == bytes.size() ? "too fast" : "cut short");
        std::unique_ptr<CheckpointStream> spoilt = saved.CopyWithBytes(bytes.data(), int(keep));
        // Placed away from the saved bot's (0, 0, 4), so a position taken over from the record
        // would be noticed.
        SentryBotActor* target = MakeBot(Vector3(0.0f, 3.0f, 0.0f), "Target");
        SystemReportCapture reports;
        target->LoadState(*spoilt);
        EXPECT_TRUE(spoilt->HasReadFailed());
        EXPECT_EQ(target->GetPosition(), Vector3(0.0f, 3.0f, 0.0f));
    }
}

} // namespace
