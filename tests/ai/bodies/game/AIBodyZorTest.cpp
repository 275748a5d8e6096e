/*
 * Checks the game's AI bodies: what an update clears from the control state, which weapon it
 * selects, when a point counts as reached, and how posture, weapon list, line of sight and service
 * binding behave. The fixture creates bodies by class name and soldiers in a test level, and
 * installs hooks that read slot and fire mode from the test weapons. An actor's carried weapons
 * and a body's AI weapons are separate lists, and weapon selection depends on both. Bodies are
 * given an actor either directly or through the mounted weapon service.
 */
#include "ai/bodies/game/AIBodyZor.h"

#include "ai/AILibrary.h"
#include "ai/bodies/AIPosture.h"
#include "ai/bodies/game/AIBodyHumanoidZor.h"
#include "ai/bodies/game/AIGameWeapons.h"
#include "collision/resources/CollisionResourceBox.h"
#include "collision/world/CollisionInstance.h"
#include "collision/world/CollisionWorld.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "entity/humanoid/ThirdPersonHumanoidActor.h"
#include "entity/sentry/SentryBotActor.h"
#include "entity/services/AIMountedWeaponService.h"
#include "entity/services/WeaponFunctionService.h"
#include "entity/services/WeaponInstanceService.h"
#include "tests/ai/AITestAgents.h"
#include "tests/ai/bodies/AIBodyTestFakes.h"

#include <gtest/gtest.h>

#include <map>

namespace
{

// Installs hooks that read the test weapons' slot and fire mode, and removes them again.
class SlotHooks
{
public:
    SlotHooks()
    {
        AIGameWeapons::Hooks hooks;
        // The casts are unchecked, so while these hooks are installed each AI weapon that reaches
        // them has to be a TestAIWeapon.
        hooks.mWeaponSlot = [](const AIWeaponInterface* weapon)
        { return static_cast<const TestAIWeapon*>(weapon)->mSlot; };
        hooks.mFireModeOf = [](CoreObject* weapon) { return static_cast<TestAIWeapon*>(weapon)->mFireMode; };
        AIGameWeapons::Install(hooks);
    }
    // Installs empty hooks instead of restoring earlier ones. Two of these objects must not
    // overlap, as the first to go would take the hooks from the other.
    ~SlotHooks() { AIGameWeapons::Install(AIGameWeapons::Hooks()); }
};

// Makes a distinct address for each number to serve purely as an identity: equal numbers compare
// equal, and nothing may be read through the pointer. Use n above 0, since 0 would give null.
WeaponFunctionService* FireMode(int n)
{
    return reinterpret_cast<WeaponFunctionService*>(static_cast<uintptr_t>(0x1000 * n));
}

class GameBodies : public testing::Test
{
protected:
    GameBodies() { RegisterAI(); }

    // Creates the body through the class registry, as the name alone would in the game, and casts
    // it to the wanted type. A wrong name or type is recorded as a failure with the class name,
    // but the test goes on with a null body.
    template <class Body>
    Counted<Body> MakeBody(const char* className)
    {
        SendCreateCallback callback(mLevel.Get());
        Counted<Body> body(RttiCast<Body>(ClassRegistry::CreateObjectByName(String(className), callback)));
        EXPECT_NE(body, nullptr) << className;
        return body;
    }
    ThirdPersonHumanoidActor* MakeSoldier(const Vector3& position)
    {
        auto* soldier = mLevel.Make<ThirdPersonHumanoidActor>("Soldier");
        (void)soldier->Teleport(position, Quaternion::Identity, true);
        return soldier;
    }
    // Adds the weapons in the order given. The order matters, because weapon selection looks at
    // what is carried first; in these tests type 13 is a grenade and type 6 is not.
    void Arm(Actor* actor, std::initializer_list<int32_t> types)
    {
        for (int32_t type : types)
        {
            auto* weapon = mLevel.Make<TestCarriedWeapon>("Weapon");
            weapon->mType = type;
            (void)actor->InsertWeapon(weapon, -1);
        }
    }

    AILevelDatabase mLevel;
    // Declared after the level, so the hooks are removed before the level is destroyed, but only
    // after a test's local bodies and weapons are gone.
    SlotHooks mHooks;
};

// Needs no level or body, since the clearing is a static function on a plain control state. Each
// field is first given a value other than its cleared one, so that both a missed reset and an
// unwanted one show up.
TEST(AIBodyZorControl, UpdateRequestsAreClearedByNameAndTheRestKept)
{
    ControlState control;
    // Sets both halves directly, so the checks can see whether either of them survives.
    const auto press = [](ButtonPair& pair)
    {
        pair.mDown = 1;
        pair.mWasDown = 1;
    };
    control.mWantedStance = ControlState::kStanceCrouched;
    control.mPosture = ControlState::kPostureIdle;
    for (ButtonPair* pair :
         {&control.mMoving, &control.mPrimaryFire, &control.mSecondaryFire, &control.mReload, &control.mSecondaryReload,
          &control.mSpecialItem, &control.mGrenadeThrow, &control.mAuxButton, &control.mSelectHeld, &control.mZoomMode,
          &control.mSprint, &control.mUseButton, &control.mAuxPairA, &control.mAltTurnActive, &control.mAuxPairB,
          &control.mAuxPairC, &control.mAuxPairD, &control.mAuxPairE})
    {
        press(*pair);
    }
    control.mForward = control.mStrafe = control.mMoveAux = control.mTurn = 0.5f;
    control.mTurnToHeading = 1;
    control.mTargetHeading = 2.0f;
    control.mWeaponIndex = 3;
    control.mZoom = 0.25f;
    control.mAnimValue = 7.0f;
    control.mAltTurn = -0.75f;
    control.mSpeechName = "line";
    control.mSubtitleText = "text";
    control.mTargetSlot = 5;
    control.mAbsoluteAim = 1;
    control.mYawInput = 0.5f;
    control.mPitchInput = -0.5f;

    AIBodyZor::ClearUpdateRequests(control);

    struct Pair
    {
        const char* name;
        // A reference, not a copy: the table is built once and reads the control state as the
        // clearing left it.
        const ButtonPair& pair;
        bool cleared;
    };
    // Firing, reloading, melee, stepping and peeking have to be asked for again in each update.
    // Zoom, sprint, use, select and the grenade and special item buttons stay as they were.
    const Pair pairs[] = {
        {"moving", control.mMoving, true},
        {"primary fire", control.mPrimaryFire, true},
        {"secondary fire", control.mSecondaryFire, true},
        {"reload", control.mReload, true},
        {"secondary reload", control.mSecondaryReload, true},
        {"special item", control.mSpecialItem, false},
        {"grenade throw", control.mGrenadeThrow, false},
        {"melee (third fire)", control.mAuxButton, true},
        {"select held", control.mSelectHeld, false},
        {"zoom mode", control.mZoomMode, false},
        {"sprint", control.mSprint, false},
        {"use", control.mUseButton, false},
        {"step", control.mAuxPairA, true},
        {"peek", control.mAltTurnActive, true},
        {"after the lean", control.mAuxPairB, true},
        {"pair C", control.mAuxPairC, false},
        {"pair D", control.mAuxPairD, false},
        {"pair E", control.mAuxPairE, false},
    };
    for (const Pair& p : pairs)
    {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(p.pair.mDown, p.cleared ? 0 : 1);
        EXPECT_EQ(p.pair.mWasDown, p.cleared ? 0 : 1);
    }
    EXPECT_EQ(control.mWantedStance, ControlState::kStanceCrouched);
    EXPECT_EQ(control.mPosture, ControlState::kPostureIdle);
    EXPECT_EQ(control.mForward, 0.0f);
    EXPECT_EQ(control.mStrafe, 0.0f);
    EXPECT_EQ(control.mMoveAux, 0.0f);
    EXPECT_EQ(control.mTurn, 0.0f);
    EXPECT_EQ(control.mTurnToHeading, 0);
    // Only the request to turn is withdrawn. The heading itself keeps its value and has no request
    // attached to it until the flag is set again.
    EXPECT_EQ(control.mTargetHeading, 2.0f);
    EXPECT_EQ(control.mWeaponIndex, 3);
    EXPECT_EQ(control.mZoom, 0.25f);
    EXPECT_EQ(control.mAnimValue, 7.0f);
    EXPECT_EQ(control.mAltTurn, 0.0f);
    EXPECT_EQ(control.mSpeechName.GetLength(), 0);
    EXPECT_EQ(control.mSubtitleText.GetLength(), 0);
    // The slot goes back to its named empty value instead of being assumed to be zero like the
    // numeric inputs around it.
    EXPECT_EQ(control.mTargetSlot, ControlState::kNoTargetSlot);
    EXPECT_EQ(control.mAbsoluteAim, 0);
    EXPECT_EQ(control.mYawInput, 0.0f);
    EXPECT_EQ(control.mPitchInput, 0.0f);
}

// The selection is the current AI weapon's slot, or 0 without an actor or a current weapon. A
// grenade carried first overrides that with 1, provided there is a second weapon to move to.
TEST_F(GameBodies, BeginUpdateChoosesTheWeaponToHold)
{
    struct Case
    {
        const char* title;
        bool actor;
        std::vector<int32_t> carried;
        int32_t currentSlot; // -2 for no AI weapon
        int32_t selection;
    };
    // With 13, 6, 6 carried and slot 2 current, the answer is 1 and not 2, because the leading
    // grenade decides. With 13 alone there is no slot 1, so it stays 0. A grenade in second place
    // changes nothing.
    const Case cases[] = {
        {"no actor", false, {}, 2, 0},
        {"no current AI weapon", true, {6, 6}, -2, 0},
        {"the current weapon's slot", true, {6, 6, 6}, 2, 2},
        {"a grenade first of two", true, {13, 6}, 0, 1},
        {"a grenade first of three", true, {13, 6, 6}, 2, 1},
        {"a grenade alone", true, {13}, 0, 0},
        {"a grenade second", true, {6, 13}, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.title);
        Counted<AIBodyHumanoidZor> body = MakeBody<AIBodyHumanoidZor>("AIBodyHumanoidZor");
        if (c.actor)
        {
            ThirdPersonHumanoidActor* soldier = MakeSoldier(Vector3());
            std::vector<int32_t> types = c.carried;
            for (int32_t type : types)
            {
                // Armed one at a time, because Arm takes an initializer list and the types are
                // only known at run time. The carrying order is kept.
                Arm(soldier, {type});
            }
            AIMountedWeaponService::Get()->BindBodyOwner(body.Get(), soldier);
        }
        if (c.currentSlot != -2)
        {
            body->GetGameWeapons()->AppendWeapon(new TestAIWeapon(c.currentSlot, FireMode(1)));
            // Selecting works only for a weapon that is already in the body's list, so it has to
            // follow the append.
            body->GetGameWeapons()->SelectWeapon(body->GetGameWeapons()->GetWeapon(0));
        }
        ControlState& control = body->GetControlState();
        control.mWantedStance = ControlState::kStanceCrouched;
        control.mPosture = ControlState::kPostureTactical;
        // No case expects 7, so an update that left the old selection in place would fail in each
        // of them, the one without an actor included.
        control.mWeaponIndex = 7;
        body->BeginUpdate(AIFrameTime{});
        EXPECT_EQ(control.mWeaponIndex, c.selection);
        EXPECT_EQ(control.mWantedStance, ControlState::kStanceCrouched);
        EXPECT_EQ(control.mPosture, ControlState::kPostureTactical);
    }
}

// A humanoid arrives by distance along the ground and a separate height band, while a sentry bot
// must come close in all three directions at once.
TEST_F(GameBodies, HumanoidsWalkToAPointWhileSentryBotsFlyToIt)
{
    Counted<AIBodyHumanoidZor> humanoid = MakeBody<AIBodyHumanoidZor>("AIBodyHumanoidZor");
    Counted<AIBodySentryBot> sentry = MakeBody<AIBodySentryBot>("AIBodySentryBot");
    // Both actors stand at the same place, so a single offset can be put to both bodies.
    ThirdPersonHumanoidActor* soldier = MakeSoldier(Vector3(2.0f, 3.0f, 0.0f));
    auto* bot = mLevel.Make<SentryBotActor>("Bot");
    (void)bot->Teleport(Vector3(2.0f, 3.0f, 0.0f), Quaternion::Identity, true);
    humanoid->SetActor(soldier);
    sentry->SetActor(bot);
    struct Case
    {
        Vector3 offset;
        bool humanoidArrives;
        bool sentryArrives;
    };
    // The offset of 0.17 on each axis has a length of about 0.294, just inside the bot's reach of
    // about 0.3. The humanoid accepts 0.49 sideways but not 0.5, and 1.2 above but not 1.7, yet
    // only about 0.3 below.
    const Case cases[] = {
        {{0.29f, 0.0f, 0.0f}, true, true},  {{0.0f, 0.0f, 0.29f}, true, true},  {{0.17f, 0.17f, 0.17f}, true, true},
        {{0.0f, 0.0f, 1.2f}, true, false},  {{0.0f, 0.0f, -0.29f}, true, true}, {{0.0f, 0.0f, -0.31f}, false, false},
        {{0.0f, 0.49f, 0.0f}, true, false}, {{0.0f, 0.5f, 0.0f}, false, false}, {{0.0f, 0.0f, 1.7f}, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.offset.x << " " << c.offset.y << " " << c.offset.z);
        const Vector3 point = Vector3(2.0f, 3.0f, 0.0f) + c.offset;
        EXPECT_EQ(humanoid->GetMoveFacet()->IsAtPosition(point), c.humanoidArrives);
        EXPECT_EQ(sentry->GetMoveFacet()->IsAtPosition(point), c.sentryArrives);
    }
    EXPECT_TRUE(humanoid->GetMoveFacet()->MovesOnGround());
    EXPECT_FALSE(sentry->GetMoveFacet()->MovesOnGround());
    EXPECT_EQ(sentry->GetPostureFacet(), nullptr);
    // The actor's own maximum speed (a sentry bot's is its own, not the actors' 15).
    EXPECT_EQ(sentry->GetMoveFacet()->GetMaxSpeed(), bot->GetTuningValue());
}

TEST_F(GameBodies, PostureFollowsTheStanceAndProneIsRefused)
{
    Counted<AIBodyHumanoidZor> body = MakeBody<AIBodyHumanoidZor>("AIBodyHumanoidZor");
    ThirdPersonHumanoidActor* soldier = MakeSoldier(Vector3());
    body->SetActor(soldier);
    // The last entry, 3, is none of the named stances and is reported as the posture that fits
    // any.
    const std::pair<int32_t, const char*> cases[] = {
        {ControlState::kStanceStanding, "Standing"},
        {ControlState::kStanceCrouched, "Crouched"},
        {ControlState::kStanceProne, "Prone"},
        {3, "Any"},
    };
    for (const auto& [stance, name] : cases)
    {
        SCOPED_TRACE(name);
        // The body is not bound again between cases, so the posture must be read from the actor at
        // each call.
        soldier->SetStance(stance);
        EXPECT_STREQ(body->GetPostureFacet()->GetPosture().mName, name);
    }
    // Prone can be reported but not asked for: an actor already prone is described as such above,
    // while the body turns down a request for that posture alone.
    for (int32_t id = 0; id < AIPosture::kCount; ++id)
    {
        EXPECT_EQ(body->GetPostureFacet()->AllowsPosture(AIPosture::Get(id)), id != AIPosture::kProne) << id;
    }
}

// The current weapon must survive changes to the list around it, and must never name a weapon that
// has left the list. Selecting a weapon the list does not hold is ignored and keeps the earlier
// choice.
TEST_F(GameBodies, TheWeaponListKeepsItsCurrentWeaponHonest)
{
    Counted<AIBodyHumanoidZor> body = MakeBody<AIBodyHumanoidZor>("AIBodyHumanoidZor");
    AIWeaponFacetZor& weapons = *body->GetGameWeapons();
    EXPECT_EQ(weapons.GetCurrentWeapon(), nullptr);
    auto* a = new TestAIWeapon(0, FireMode(1));
    auto* b = new TestAIWeapon(0, FireMode(2));
    // Shares its fire mode with the first weapon but not its slot, so removing that mode has to
    // take two entries, one on each side of the selected weapon.
    auto* c = new TestAIWeapon(1, FireMode(1));
    weapons.AppendWeapon(a);
    weapons.AppendWeapon(b);
    weapons.AppendWeapon(c);
    // An index below zero or equal to the count gives null, so callers may ask without checking
    // the range first.
    EXPECT_EQ(weapons.GetWeapon(-1), nullptr);
    EXPECT_EQ(weapons.GetWeapon(3), nullptr);
    EXPECT_EQ(weapons.GetWeapon(2), c);

    weapons.SelectWeapon(b);
    // Held by a counted reference here, since no list ever takes it.
    Counted<TestAIWeapon> stranger(new TestAIWeapon(0, FireMode(9)));
    weapons.SelectWeapon(stranger.Get());
    EXPECT_EQ(weapons.GetCurrentWeapon(), b);

    // Removing another fire mode keeps the current weapon, though it moves down the list.
    weapons.RemoveFireMode(FireMode(1));
    // Both weapons of mode 1 are gone and the selected one has moved from index 1 to 0. A
    // remembered index that was not adjusted would now point past the end.
    EXPECT_EQ(weapons.GetWeaponCount(), 1);
    EXPECT_EQ(weapons.GetCurrentWeapon(), b);
    // Removing the current one leaves none.
    weapons.RemoveFireMode(FireMode(2));
    EXPECT_EQ(weapons.GetWeaponCount(), 0);
    EXPECT_EQ(weapons.GetCurrentWeaponIndex(), -1);
    EXPECT_EQ(weapons.GetCurrentWeapon(), nullptr);

    weapons.AppendWeapon(new TestAIWeapon(0, FireMode(3)));
    weapons.SelectWeapon(weapons.GetWeapon(0));
    // Clearing has to drop the selection together with the list, even though a weapon is selected
    // at this moment.
    weapons.ClearWeaponState();
    EXPECT_EQ(weapons.GetWeaponCount(), 0);
    EXPECT_EQ(weapons.GetCurrentWeapon(), nullptr);
}

TEST_F(GameBodies, ALineOfSightIsBlockedByTheLevelInOneQuery)
{
    Counted<CollisionWorld> world(new CollisionWorld());
    // The line query is given no world, so the body has to find it through this global. It must be
    // set before the first query.
    gGlobalContext.mCollisionInterface = world.Get();
    Counted<CollisionResourceBox> box(new CollisionResourceBox());
    box->SetLocalBounds(Box(Vector3(-1.0f, 4.0f, 0.0f), Vector3(1.0f, 5.0f, 3.0f)));
    Counted<CollisionInstance> wall(new CollisionInstance());
    wall->SetResource(box.Get(), kAttributeReasonDefault);
    // With an identity transform the box's local bounds are also its place in the world, so the
    // wall's near face lies at y = 4.
    wall->SetLocalTransform(Matrix4x4::Identity);
    wall->SetChanged();
    world->Add(wall.Get());

    Counted<AIBodyHumanoidZor> body = MakeBody<AIBodyHumanoidZor>("AIBodyHumanoidZor");
    const AIBodyLookFacet* look = body->GetLookFacet();
    AILineHit hit;
    int32_t queries = 0;
    EXPECT_TRUE(look->IsLineBlocked(Vector3(0.0f, 0.0f, 1.5f), &hit, Vector3(0.0f, 10.0f, 1.5f), queries));
    EXPECT_EQ(queries, 1);
    EXPECT_NEAR(hit.mPoint.y, 4.0f, 1e-4f);
    // The line runs from y = 0 to y = 10 and meets the wall at 4, so the fraction is 4 / 10 of its
    // length.
    EXPECT_NEAR(hit.mFraction, 0.4f, 1e-4f);
    // Reset so that the second count stands alone, whether the call adds to the counter or
    // overwrites it.
    queries = 0;
    // This line stops at y = 3, one unit short of the wall, so only the stretch between the two
    // points may count. The null shows that the hit details are optional.
    EXPECT_FALSE(look->IsLineBlocked(Vector3(0.0f, 0.0f, 1.5f), nullptr, Vector3(0.0f, 3.0f, 1.5f), queries));
    EXPECT_EQ(queries, 1);
    world->Remove(wall.Get());
}

TEST_F(GameBodies, TheMountedWeaponServiceBindsGameBodiesOnly)
{
    AIMountedWeaponService* service = AIMountedWeaponService::Get();
    ASSERT_NE(service, nullptr);
    Counted<AIBodySentryBot> body = MakeBody<AIBodySentryBot>("AIBodySentryBot");
    auto* bot = mLevel.Make<SentryBotActor>("Bot");
    service->BindBodyOwner(body.Get(), bot);
    EXPECT_EQ(body->GetActor(), bot);
    // Binding a null owner is the way to release a body from its actor.
    service->BindBodyOwner(body.Get(), nullptr);
    EXPECT_EQ(body->GetActor(), nullptr);
    // Anything that is no game body is left alone.
    service->BindBodyOwner(bot, bot);
    service->ClearWeaponState(bot);
    // The bot is an actor passed where a body or an agent is expected. The service takes general
    // objects, so it has to check the kind and answer null when it does not fit.
    EXPECT_EQ(service->GetBody(bot), nullptr);
    EXPECT_EQ(service->FindSkill(bot, "AISkillIdle"), nullptr);
    EXPECT_EQ(service->GetAgentActor(bot), nullptr);
}

} // namespace
