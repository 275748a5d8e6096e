/*
 * Runs the humanoid mover on scripted motion over boxes with material types and checks what it
 * adds to the actor mover: mode and gravity taken from the entity flags, falling and landing,
 * footsteps, surface slowdown, contact effects, heading limits, platform carry, waypoint search
 * and its longer checkpoint record. A test places a humanoid with its mover, sets the motion,
 * calls Update and reads the results from the humanoid, the mover or the recording fakes. Several
 * results show only one update later, since an update leaves values behind that the next one uses.
 * Many tests repeat over several step lengths to show that the outcome does not hang on the frame
 * rate.
 */
#include "entity/movers/HumanoidActorMover.h"

#include "base/containers/Counted.h"
#include "collision/resources/CollisionResourceBox.h"
#include "collision/world/CollisionInstance.h"
#include "collision/world/CollisionWorld.h"
#include "core/object/CheckpointStream.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "effects/particles/ParticleSystemInstance.h"
#include "entity/actor/Actor.h"
#include "entity/core/EntityFlags.h"
#include "entity/humanoid/HumanoidActor.h"
#include "entity/movers/PlayerMover.h"
#include "tests/entity/HumanoidTestSupport.h"
#include "tests/support/RecordingMoverServices.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{

constexpr float kPi = 3.14159265f;
// Radians per degree: 45 * kDegrees is 0.785.
constexpr float kDegrees = kPi / 180.0f;
// The steps of the game's clock: PAL, NTSC, a slow NTSC frame of two fields and a slow PAL frame.
const float kSteps[] = {0.02f, 1.0f / 60.0f, 0.0333668f, 0.04f};

// The x and y parts are exactly 0, so a scripted turn never tips the body by itself.
Quaternion YawRotation(float yaw)
{
    return Quaternion(0.0f, 0.0f, std::sin(yaw * 0.5f), std::cos(yaw * 0.5f));
}

// Takes whole turns off or adds them until the heading lies between -pi and pi, so that a yaw read
// as 5.498 compares equal to -0.785, the same 315 degrees. The heading must be finite: an infinite
// one would never leave the loop.
float WrappedYaw(float yaw)
{
    while (yaw > kPi)
    {
        yaw -= 2.0f * kPi;
    }
    while (yaw < -kPi)
    {
        yaw += 2.0f * kPi;
    }
    return yaw;
}

// A humanoid mover whose motion the test gives instead of the body's animation.
class ScriptedHumanoidMover : public HumanoidActorMover
{
public:
    // The motion stays set after an update. Tests that want the body at rest afterwards have to
    // zero it themselves.
    void TakeMotion(Vector3& translation, Quaternion& rotation) override
    {
        translation = mTranslation;
        rotation = mTurn;
    }

    Vector3 mTranslation;
    Quaternion mTurn = Quaternion::Identity;
};

// The humanoid world with a collision world of boxes (each with a material type) and the mover services' fakes.
class HumanoidActorMoverTest : public HumanoidWorld
{
protected:
    HumanoidActorMoverTest()
    {
        // Here each test has a collision world, even one without boxes, and it is in the global
        // context before any humanoid is placed.
        mWorld.Reset(new CollisionWorld());
        gGlobalContext.mCollisionInterface = mWorld.Get();
    }

    // The boxes are taken out while the fixture still holds them and the world; the members are
    // released only after this body.
    ~HumanoidActorMoverTest() override
    {
        for (Counted<CollisionInstance>& box : mBoxes)
        {
            mWorld->Remove(box.Get());
        }
    }

    // Makes a box in world coordinates and keeps both its resource and its instance for the rest
    // of the test. The returned pointer is borrowed: a test may move the box through it but must
    // not release it.
    CollisionInstance* AddBox(const Box& box, uint16_t material)
    {
        Counted<CollisionResourceBox> resource(new CollisionResourceBox());
        resource->SetLocalBounds(box);
        resource->SetMaterialType(material);
        Counted<CollisionInstance> instance(new CollisionInstance());
        instance->SetResource(resource.Get(), kAttributeReasonDefault);
        instance->SetLocalTransform(Matrix4x4::Identity);
        instance->SetChanged();
        mWorld->Add(instance.Get());
        mBoxResources.push_back(resource);
        mBoxes.push_back(instance);
        return instance.Get();
    }

    // A floor whose top is at z = 0 over x in [x0, x1].
    CollisionInstance* AddFloor(float x0, float x1, uint16_t material)
    {
        return AddBox(Box(Vector3(x0, -20.0f, -1.0f), Vector3(x1, 20.0f, 0.0f)), material);
    }

    // A humanoid of the flags at the place, with a scripted mover attached.
    humanoid_test::TestHumanoid* PlaceHumanoid(uint32_t flags, const Vector3& at, ScriptedHumanoidMover*& mover)
    {
        // The order matters: attaching chooses the mode and gravity from the flags, so these must
        // be on the humanoid by then. They are added to the flags it already has. The mover handed
        // back is owned by mMovers and stays valid until the fixture goes.
        humanoid_test::TestHumanoid* humanoid = MakeHumanoid("Walker");
        humanoid->SetFlags(humanoid->GetFlags() | flags);
        humanoid->SetPlacement(at, Quaternion::Identity);
        humanoid->OnMoved();
        mMovers.emplace_back(new ScriptedHumanoidMover());
        mover = mMovers.back().Get();
        mover->AttachTo(humanoid);
        return humanoid;
    }

    // Makes the mover glide over the ground without gravity, as a remote player's does.
    static void Glide(HumanoidActorMover& mover)
    {
        // Call this after attaching, which sets these same three values and would overwrite them.
        mover.mMoveMode = ActorMover::kFreeOnGround;
        mover.mGravity = 0;
        mover.mVerticalSpeed = 0.0f;
    }

    // Counts all sounds since the test began, so a test with several rows has to subtract the
    // count taken before its own.
    int FootstepSounds() const
    {
        int count = 0;
        for (const std::string& line : mServices.mTranscript.GetLines())
        {
            // rfind with position 0 can match only at the very start of the line, which makes this
            // a prefix test.
            count += line.rfind("GameSoundPlayer.CreateInstance", 0) == 0 ? 1 : 0;
        }
        return count;
    }

    // Stands in for the material table: tests add entries by the same number they give a box, and
    // it counts the look-ups made.
    RecordingMaterialInfo mMaterials;
    Counted<CollisionWorld> mWorld;
    std::vector<Counted<CollisionResourceBox>> mBoxResources;
    std::vector<Counted<CollisionInstance>> mBoxes;
    // Declared last and so released first: the movers go before the boxes and the world they may
    // still refer to.
    std::vector<Counted<ScriptedHumanoidMover>> mMovers;
};

// The remote flag wins over the player flag, as the first row has both and still gets the free
// mode. With gravity the vertical speed starts at -0.1, without it at 0.
TEST_F(HumanoidActorMoverTest, AttachingSetsTheModeAndGravityFromTheFlagWord)
{
    struct Row
    {
        uint32_t mFlags;
        int32_t mMode;
        uint8_t mGravity;
        float mVerticalSpeed;
    };
    const Row rows[] = {
        {kEntityRemote | kEntityPlayer, ActorMover::kFreeOnGround, 0, 0.0f},
        {kEntityAI, ActorMover::kSnapToGround, 1, -0.1f},
        {kEntityPlayer, ActorMover::kSlide, 1, -0.1f},
        // None of the three: the mode stays what it was (the actor mover's 2).
        {0, ActorMover::kSnapToGround, 1, -0.1f},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.mFlags);
        ScriptedHumanoidMover* mover = nullptr;
        HumanoidActor* humanoid = PlaceHumanoid(row.mFlags, Vector3::Zero, mover);
        EXPECT_EQ(mover->GetHumanoid(), humanoid);
        EXPECT_EQ(mover->mMoveMode, row.mMode);
        EXPECT_EQ(mover->mGravity, row.mGravity);
        EXPECT_EQ(mover->mVerticalSpeed, row.mVerticalSpeed);
        // The slope limit does not depend on the flags: each row ends with the same 30 degrees.
        EXPECT_EQ(mover->mMaxSlope, 30.0f);
    }

    // A player's mover slides at 45 degrees; without a first-person view of its own it finds none.
    Counted<PlayerMover> player(new PlayerMover());
    // No flag is added here, and the row without flags above kept the snapping mode, so the
    // sliding comes from the player mover itself.
    player->AttachTo(MakeHumanoid("Player"));
    EXPECT_EQ(player->mMoveMode, ActorMover::kSlide);
    EXPECT_EQ(player->mMaxSlope, 45.0f);
    EXPECT_EQ(player->GetView(), nullptr);
}

// The entity manager clears every mover's references to an entity that leaves: the mover lets go of it and stands
// still from then on.
TEST_F(HumanoidActorMoverTest, AHumanoidThatLeavesIsForgottenByItsMover)
{
    ScriptedHumanoidMover* mover = nullptr;
    HumanoidActor* humanoid = PlaceHumanoid(kEntityAI, Vector3::Zero, mover);
    // Replacing some other entity must leave the mover's own humanoid alone.
    mover->ReplaceReferences(MakeHumanoid("Other"), nullptr);
    EXPECT_EQ(mover->GetHumanoid(), humanoid);
    mover->ReplaceReferences(humanoid, nullptr);
    EXPECT_EQ(mover->GetHumanoid(), nullptr);
    EXPECT_EQ(mover->GetActor(), nullptr);
    // A step is set on purpose: a mover that still held the humanoid would carry it to x = 1.
    mover->mTranslation = Vector3(1.0f, 0.0f, 0.0f);
    mover->Update(0.02f);
    EXPECT_EQ(humanoid->GetPosition(), Vector3::Zero);
}

// A local player's body whose view was not found has no motion to take: it stands where it is, and only gravity
// moves it.
TEST_F(HumanoidActorMoverTest, APlayerMoverWithoutAViewTakesNoMotion)
{
    AddFloor(-5.0f, 5.0f, 1);
    humanoid_test::TestHumanoid* humanoid = MakeHumanoid("Player");
    humanoid->SetFlags(humanoid->GetFlags() | kEntityPlayer | kEntityLocalPlayer);
    // A little above the floor: a body placed exactly on a box's top face falls through it.
    humanoid->SetPlacement(Vector3(1.0f, 2.0f, 0.05f), Quaternion::Identity);
    Counted<PlayerMover> player(new PlayerMover());
    player->AttachTo(humanoid);
    ASSERT_EQ(player->GetView(), nullptr);
    // By the fall rule of the standing-still test the first two steps bring the body from 0.05 to
    // about 0.036 and 0.017, and the third would pass the floor. The four steps are therefore
    // enough to reach it.
    for (float dt : kSteps)
    {
        player->Update(dt);
    }
    EXPECT_NEAR(humanoid->GetPosition().x, 1.0f, 1e-6f);
    EXPECT_NEAR(humanoid->GetPosition().y, 2.0f, 1e-6f);
    EXPECT_NEAR(humanoid->GetPosition().z, 0.0f, 0.02f);
}

// The local-player flag decides, not the player flag: the remote player in the second row gets the
// plain humanoid mover.
TEST_F(HumanoidActorMoverTest, AHumanoidMakesAPlayerMoverForTheLocalPlayerAndAHumanoidMoverOtherwise)
{
    struct Row
    {
        uint32_t mFlags;
        ClassDescriptor* mClass;
    };
    const Row rows[] = {
        {kEntityPlayer | kEntityLocalPlayer, &PlayerMover::StaticClassDescriptor},
        {kEntityPlayer | kEntityRemote, &HumanoidActorMover::StaticClassDescriptor},
        {kEntityAI, &HumanoidActorMover::StaticClassDescriptor},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.mFlags);
        humanoid_test::TestHumanoid* humanoid = MakeHumanoid("Body");
        // A mover the humanoid already has was chosen before these flags were set. It is released
        // first so that EnsureMover has to choose anew.
        humanoid->ReleaseMover();
        humanoid->SetFlags(humanoid->GetFlags() | row.mFlags);
        humanoid->EnsureMover();
        ASSERT_NE(humanoid->GetMover(), nullptr);
        // Compares the exact class. The cast in the next check would not tell the two apart, since
        // a player mover is a humanoid mover too.
        EXPECT_EQ(humanoid->GetMover()->GetClassDescriptor(), row.mClass);
        EXPECT_EQ(RttiCast<HumanoidActorMover>(humanoid->GetMover())->GetHumanoid(), humanoid);
    }
}

// A humanoid mover attached to an actor that is no humanoid has no humanoid to ask for its speed: it moves the actor
// as the actor mover does.
TEST_F(HumanoidActorMoverTest, WithoutAHumanoidTheMoverMovesLikeTheActorMover)
{
    AddToDatabaseInitCallback callback(mDatabase);
    Actor* actor = RttiCast<Actor>(ClassRegistry::CreateObject(&Actor::StaticClassDescriptor, callback));
    ASSERT_NE(actor, nullptr);
    actor->SetPlacement(Vector3(1.0f, 2.0f, 3.0f), Quaternion::Identity);
    Counted<HumanoidActorMover> mover(new HumanoidActorMover());
    mover->AttachTo(actor);
    ASSERT_EQ(mover->GetHumanoid(), nullptr);
    // Takes gravity and snapping away, so the place reached can be compared exactly with the one
    // asked.
    Glide(*mover);
    Vector3 target(1.5f, 2.0f, 3.0f);
    EXPECT_TRUE(mover->Move(target, YawRotation(0.3f), 0.02f));
    EXPECT_EQ(actor->GetPosition(), Vector3(1.5f, 2.0f, 3.0f));
    EXPECT_NEAR(actor->GetYaw(), 0.3f, 1e-5f);
}

// Each update first adds 29.43 * dt to the downward speed and then moves by the new speed. From
// -0.1 with dt = 0.02 the speed becomes -0.6886 and the body drops 0.0138 m.
TEST_F(HumanoidActorMoverTest, StandingStillTheFallSpeedsUpUntilTheFloorStopsItAndLandResetsIt)
{
    AddFloor(-20.0f, 20.0f, 1);
    for (float dt : kSteps)
    {
        SCOPED_TRACE(dt);
        ScriptedHumanoidMover* mover = nullptr;
        HumanoidActor* humanoid = PlaceHumanoid(kEntityPlayer, Vector3(0.0f, 0.0f, 0.5f), mover);
        ASSERT_EQ(mover->mGravity, 1);
        float expected = mover->mVerticalSpeed;
        bool landed = false;
        // The fall of 0.5 m takes about 0.18 s, so 200 updates are plenty. The cap only ends the
        // loop if no landing comes, which the ASSERT after it then reports.
        for (int update = 0; update < 200 && !landed; ++update)
        {
            const float before = humanoid->GetPosition().z;
            mover->Update(dt);
            expected -= 29.43f * dt;
            // A falling body's speed starts below zero and only grows downwards, so an exact 0 can
            // only mean that the landing reset it.
            if (mover->mVerticalSpeed == 0.0f)
            {
                landed = true;
                break;
            }
            EXPECT_FLOAT_EQ(mover->mVerticalSpeed, expected) << update;
            // In the air the body falls freely; on the floor a fall stopped short of 0.125 m is no landing yet.
            const float free = before + expected * dt;
            // In free air the height must match the sum to 1e-5. Near the floor the contact cuts
            // the step short and the body rests slightly off the surface, so 0.02 m is allowed
            // there.
            EXPECT_NEAR(humanoid->GetPosition().z, std::max(free, 0.0f), free > 0.02f ? 1e-5f : 0.02f) << update;
        }
        ASSERT_TRUE(landed);
        EXPECT_NEAR(humanoid->GetPosition().z, 0.0f, 0.02f);
        EXPECT_EQ(mover->mFallDistance, 0.0f);
        // On the floor and at rest nothing pulls any more.
        const Vector3 rest = humanoid->GetPosition();
        // A further update at rest must not start a new fall, even though gravity is still
        // switched on.
        mover->Update(dt);
        EXPECT_EQ(mover->mVerticalSpeed, 0.0f);
        EXPECT_EQ(humanoid->GetPosition(), rest);
    }
}

// The intervals are distances, so the same number of 0.15 m steps is expected for each dt.
// Standing, 12 steps make 1.80 m and stay under 1.85; the 13th makes 1.95 and passes it.
TEST_F(HumanoidActorMoverTest, FootstepsComeAtTheStancesIntervalsAndProneOnesAreSilentButRaiseDust)
{
    RecordingMaterialInfo::Material& ground = mMaterials.AddMaterial(7);
    Counted<ParticleSystemResource> dust(new ParticleSystemResource());
    Counted<SoundResource> step(new SoundResource());
    // Slot 0 of the movement particles and sounds is the one used for the UCF humanoids placed
    // below.
    ground.mMovementParticles[0] = dust;
    ground.mMovementSound[0] = step;
    AddFloor(-100.0f, 100.0f, 7);
    struct Row
    {
        const char* mName;
        int32_t mStance;
        bool mSprinting;
        // The step of 0.15 m that passes the interval first: 1.95 > 1.85, 2.1 > 2.0, 1.05 > 1.0.
        int mFirstFootstep;
        bool mSound;
    };
    const Row rows[] = {
        {"standing", HumanoidActor::kStanceStand, false, 13, true},
        {"sprinting", HumanoidActor::kStanceStand, true, 14, true},
        {"crouched", HumanoidActor::kStanceCrouch, false, 7, true},
        {"prone", HumanoidActor::kStanceProne, false, 7, false},
    };
    for (float dt : kSteps)
    {
        for (const Row& row : rows)
        {
            SCOPED_TRACE(testing::Message() << row.mName << " dt " << dt);
            ScriptedHumanoidMover* mover = nullptr;
            HumanoidActor* humanoid = PlaceHumanoid(kEntityUCF, Vector3(-50.0f, 0.0f, 0.0f), mover);
            Glide(*mover);
            humanoid->SetStance(row.mStance);
            humanoid->OnMoved();
            humanoid->SetAnimationState(row.mSprinting ? HumanoidActor::kStateSprinting : 0u);
            mover->mTranslation = Vector3(0.15f, 0.0f, 0.0f);
            // The transcript runs on across the rows, so only the difference belongs to this one.
            const int soundsBefore = FootstepSounds();
            int first = 0;
            // Stops at the first effect. The limit of twice the expected count lets a late
            // footstep fail with its real number instead of looping on.
            for (int update = 1; update <= 2 * row.mFirstFootstep && first == 0; ++update)
            {
                mover->Update(dt);
                if (mover->GetEffectCount() > 0)
                {
                    first = update;
                }
            }
            EXPECT_EQ(first, row.mFirstFootstep);
            // The distance starts again from 0: what was walked beyond the interval, such as 0.05
            // m when crouched, is not carried over.
            EXPECT_EQ(mover->mStepDistance, 0.0f);
            EXPECT_EQ(FootstepSounds() - soundsBefore, row.mSound ? 1 : 0);
            ASSERT_EQ(mover->GetEffectCount(), 1);
            EXPECT_EQ(mover->GetEffect(0)->GetResource(), dust.Get());
            EXPECT_NEAR(mover->GetEffect(0)->GetWorldTransform().GetTranslation().z, 0.0f, 0.01f);
        }
    }
}

// The body stands on the seam at x = 0 and walks along y, so it touches both floors throughout.
// The mean includes a 1 besides the two modifiers: (1 + 0.5 + 0.8) / 3 = 0.767.
TEST_F(HumanoidActorMoverTest, TwoGroundMaterialsGiveTheMeanOfOneAndTheirModifiersExceptDuringAnAction)
{
    mMaterials.AddMaterial(3, 0.5f);
    mMaterials.AddMaterial(4, 0.8f);
    AddFloor(-20.0f, 0.0f, 3);
    AddFloor(0.0f, 20.0f, 4);
    for (float dt : kSteps)
    {
        SCOPED_TRACE(dt);
        ScriptedHumanoidMover* mover = nullptr;
        HumanoidActor* humanoid = PlaceHumanoid(kEntityUCF, Vector3(0.0f, 0.0f, 0.0f), mover);
        Glide(*mover);
        mover->mTranslation = Vector3(0.0f, 0.1f, 0.0f);
        mover->Update(dt);
        ASSERT_EQ(mover->GetSurfaceContacts().GetCount(), 2);
        EXPECT_FLOAT_EQ(mover->mSurfaceFactor, (1.0f + 0.5f + 0.8f) / 3.0f);
        // The next move goes that fraction of the way asked.
        const Vector3 before = humanoid->GetPosition();
        // The factor is worked out after a move and slows the next one, so the first update still
        // ran at full speed. This one covers 0.0767 m of the 0.1 asked.
        mover->Update(dt);
        EXPECT_NEAR(humanoid->GetPosition().y - before.y, 0.1f * (2.3f / 3.0f), 1e-5f);
        EXPECT_FLOAT_EQ(mover->mSpeedScale, 2.3f / 3.0f);

        // While an action runs the ground does not slow the body.
        humanoid->SetAction(std::make_unique<humanoid_test::GateAction>());
        mover->Update(dt);
        // The same two floors are still underfoot, but with an action running the factor goes back
        // to 1.
        EXPECT_EQ(mover->mSurfaceFactor, 1.0f);
        humanoid->SetAction(nullptr);
    }
}

// The ceiling touches the surface box but faces down, so it must give neither a contact nor a
// slowdown.
TEST_F(HumanoidActorMoverTest, ADownwardFacingContactMakesNoSurfaceContact)
{
    mMaterials.AddMaterial(5, 0.5f);
    ScriptedHumanoidMover* mover = nullptr;
    HumanoidActor* humanoid = PlaceHumanoid(kEntityUCF, Vector3(0.0f, 0.0f, 10.0f), mover);
    Glide(*mover);
    // A ceiling that the top of the surface box just reaches.
    const float top = 10.0f + humanoid->GetHeight() * (0.5f + 0.501f);
    // The surface box reaches 1.001 times the humanoid's height above its feet. The ceiling begins
    // 0.001 below that, so the two really overlap and the empty contact list is not due to a gap.
    AddBox(Box(Vector3(-5.0f, -5.0f, top - 0.001f), Vector3(5.0f, 5.0f, top + 1.0f)), 5);
    mover->mTranslation = Vector3(0.1f, 0.0f, 0.0f);
    mover->Update(0.02f);
    EXPECT_TRUE(mover->GetSurfaceContacts().IsEmpty());
    EXPECT_EQ(mover->mSurfaceFactor, 1.0f);
    // The contact is dropped before its material is even asked for.
    EXPECT_EQ(mMaterials.mLookUps, 0);

    // The same material under the feet is ground.
    AddFloor(-5.0f, 5.0f, 5);
    // Equal limits mean no limit, so the heading stays free for the rest of the test.
    mover->SetHeadingLimits(0.0f, 0.0f, 0.0f);
    humanoid->SetPlacement(Vector3(0.0f, 0.0f, 0.0f), Quaternion::Identity);
    mover->Update(0.02f);
    EXPECT_EQ(mover->GetSurfaceContacts().GetCount(), 1);
}

// The effect goes through three stages: it belongs to the surface contact, then to the mover's own
// list once the contact ends, and leaves that list on an update after it has become inactive.
TEST_F(HumanoidActorMoverTest, AnEndedContactsEffectFadesOutAndLeavesOnceItsParticlesAreGone)
{
    RecordingMaterialInfo::Material& mud = mMaterials.AddMaterial(9);
    // The Draskari humanoid placed below takes its particles from slot 1.
    mud.mContactParticles[1].Reset(new ParticleSystemResource());
    AddFloor(-1.0f, 1.0f, 9);
    ScriptedHumanoidMover* mover = nullptr;
    PlaceHumanoid(kEntityDraskari, Vector3(0.0f, 0.0f, 0.0f), mover);
    Glide(*mover);
    mover->mTranslation = Vector3(0.1f, 0.0f, 0.0f);
    mover->Update(0.02f);
    ASSERT_EQ(mover->GetSurfaceContacts().GetCount(), 1);
    // Held by the test as well, so the effect can still be compared and switched off after the
    // contact that carried it is gone.
    Counted<ParticleSystemInstance> effect = mover->GetSurfaceContacts()[0].mContactEffect;
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->GetResource(), mud.mContactParticles[1].Get());
    // Off the floor's edge: the contact ends and its effect finishes among the mover's effects.
    mover->mTranslation = Vector3(5.0f, 0.0f, 0.0f);
    mover->Update(0.02f);
    EXPECT_TRUE(mover->GetSurfaceContacts().IsEmpty());
    ASSERT_EQ(mover->GetEffectCount(), 1);
    EXPECT_EQ(mover->GetEffect(0), effect.Get());
    EXPECT_FALSE(effect->IsEmitting());
    // Stands for the moment the last particles have died; the mover notices it only on its next
    // update.
    effect->SetActive(false);
    mover->mTranslation = Vector3::Zero;
    mover->Update(0.02f);
    EXPECT_EQ(mover->GetEffectCount(), 0);
}

// A heading inside the limits is left as it is, -44 degrees included. One outside goes to the
// limit that is nearer round the circle: 170 degrees is 125 from +45 but 145 from -45, so it ends
// at +45.
TEST_F(HumanoidActorMoverTest, HeadingLimitsTurnAStrayHeadingBackToTheNearerLimit)
{
    struct Row
    {
        float mRequested; // degrees from the reference
        float mExpected;
    };
    const Row rows[] = {
        {60.0f, 45.0f}, {-60.0f, -45.0f}, {30.0f, 30.0f}, {-44.0f, -44.0f}, {170.0f, 45.0f},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.mRequested);
        ScriptedHumanoidMover* mover = nullptr;
        HumanoidActor* humanoid = PlaceHumanoid(kEntityRemote, Vector3::Zero, mover);
        // The first two values are offsets in radians from the third, the reference heading.
        mover->SetHeadingLimits(-kPi / 4.0f, kPi / 4.0f, 0.0f);
        mover->mTurn = YawRotation(row.mRequested * kDegrees);
        mover->Update(0.02f);
        EXPECT_NEAR(WrappedYaw(humanoid->GetYaw()), row.mExpected * kDegrees, 1e-4f);
        // The body stays upright: a yaw-only rotation.
        EXPECT_EQ(humanoid->GetRotation().x, 0.0f);
        EXPECT_EQ(humanoid->GetRotation().y, 0.0f);
    }

    // Around another reference, and with equal limits no limit at all.
    ScriptedHumanoidMover* mover = nullptr;
    HumanoidActor* humanoid = PlaceHumanoid(kEntityRemote, Vector3::Zero, mover);
    // Around a reference of 90 degrees the allowed range is 45 to 135. The body faces 0, so it is
    // turned to 45 although the motion asks for no turn.
    mover->SetHeadingLimits(-kPi / 4.0f, kPi / 4.0f, kPi / 2.0f);
    mover->mTurn = YawRotation(0.0f);
    mover->Update(0.02f);
    EXPECT_NEAR(WrappedYaw(humanoid->GetYaw()), kPi / 4.0f, 1e-4f);
    mover->SetHeadingLimits(0.5f, 0.5f, 0.0f);
    // The body now faces pi/4, so this turn brings it to -2.0, where it stays because the limits
    // are equal.
    mover->mTurn = YawRotation(-kPi / 4.0f - 2.0f);
    mover->Update(0.02f);
    EXPECT_NEAR(WrappedYaw(humanoid->GetYaw()), -2.0f, 1e-4f);
}

// The carry takes two updates: one compares the platform's place with the last and stores the
// difference as the push, the next moves the body by it. Tests that move a platform must allow for
// that delay.
TEST_F(HumanoidActorMoverTest, AMovingPlatformCarriesTheBodyAndSteppingOffClearsTheCarry)
{
    AddFloor(-50.0f, 50.0f, 1);
    CollisionInstance* platform = AddBox(Box(Vector3(-2.0f, -2.0f, 0.0f), Vector3(2.0f, 2.0f, 0.5f)), 2);
    for (float dt : kSteps)
    {
        SCOPED_TRACE(dt);
        // The previous round left the platform 0.4 m away, so it is put back before a new body is
        // dropped on it.
        platform->SetLocalTransform(Matrix4x4::Identity);
        platform->SetChanged();
        ScriptedHumanoidMover* mover = nullptr;
        HumanoidActor* humanoid = PlaceHumanoid(kEntityPlayer, Vector3(0.0f, 0.0f, 0.6f), mover);
        // It lands on the platform.
        for (int update = 0; update < 60 && mover->GetPlatform() != platform; ++update)
        {
            mover->Update(dt);
        }
        ASSERT_EQ(mover->GetPlatform(), platform);
        mover->Update(dt);
        // The platform moves 0.2 m; the update after it sees that, the one after carries the body.
        Matrix4x4 moved = Matrix4x4::Identity;
        // Row 3 of the matrix holds the translation.
        moved.SetRow(3, Vector4(0.2f, 0.0f, 0.0f, 1.0f));
        platform->SetLocalTransform(moved);
        platform->SetChanged();
        mover->Update(dt);
        EXPECT_NEAR(mover->mPlatformPush.x, 0.2f, 1e-6f);
        const Vector3 before = humanoid->GetPosition();
        mover->Update(dt);
        EXPECT_NEAR(humanoid->GetPosition().x - before.x, 0.2f, 1e-3f);
        EXPECT_NEAR(humanoid->GetPosition().y - before.y, 0.0f, 1e-3f);
        // The platform has not moved again since, so the push is spent and not repeated.
        EXPECT_EQ(mover->mPlatformPush, Vector3::Zero);

        // Off it onto the floor: the floor is what it stands on, and the platform's next move carries nothing.
        mover->mTranslation = Vector3(3.0f, 0.0f, 0.0f);
        // The body is at about x = 0.2 and the platform now ends at 2.2, so a step of 3 m takes it
        // clear of the edge.
        mover->Update(dt);
        mover->mTranslation = Vector3::Zero;
        // It still has to drop 0.5 m to the floor, so the platform may remain the known support
        // for some updates.
        for (int update = 0; update < 60 && mover->GetPlatform() == platform; ++update)
        {
            mover->Update(dt);
        }
        EXPECT_NE(mover->GetPlatform(), platform);
        // A further 0.2 m from the last place, which would show up as a push if the platform were
        // still remembered.
        moved.SetRow(3, Vector4(0.4f, 0.0f, 0.0f, 1.0f));
        platform->SetLocalTransform(moved);
        platform->SetChanged();
        mover->Update(dt);
        EXPECT_EQ(mover->mPlatformPush, Vector3::Zero);
    }
}

// Without any points the search is not called at all. With points, the waypoint found last is
// passed as the hint for the next search.
TEST_F(HumanoidActorMoverTest, TheNearestWaypointIsSearchedFromThePreviousOneOnceThereIsNavigationData)
{
    RecordingNearestWaypoint waypoints;
    ScriptedHumanoidMover* mover = nullptr;
    PlaceHumanoid(kEntityAI, Vector3(4.0f, 0.0f, 0.0f), mover);
    // Without waypoints the mover keeps what it has.
    mover->mNavWaypoint = 7;
    mover->UpdateWaypoint();
    EXPECT_EQ(mover->mNavWaypoint, 7);
    EXPECT_TRUE(waypoints.mHints.empty());

    waypoints.mPoints = {Vector3(0.0f, 0.0f, 0.0f), Vector3(5.0f, 0.0f, 0.0f)};
    mover->mNavWaypoint = ObjectMover::kNoWaypoint;
    mover->UpdateWaypoint();
    mover->UpdateWaypoint();
    // From x = 4 the point at 5 is 1 m away and the one at 0 is 4 m away, so index 1 is found.
    EXPECT_EQ(mover->mNavWaypoint, 1);
    EXPECT_EQ(waypoints.mHints, (std::vector<uint16_t>{ObjectMover::kNoWaypoint, 1}));
    // The nearest point is 1 m away and now out of reach, so the mover gives its waypoint up
    // instead of keeping the old one.
    waypoints.mReach = 0.5f;
    mover->UpdateWaypoint();
    EXPECT_EQ(mover->mNavWaypoint, ObjectMover::kNoWaypoint);
}

// The four floats add 16 bytes to the actor mover's 68. Contacts, platform and push are not part
// of the record and are emptied by loading, since they describe the place the body had before.
TEST_F(HumanoidActorMoverTest, TheCheckpointRecordAddsFourValuesAndLoadingDropsTheContactsAndThePlatform)
{
    mMaterials.AddMaterial(1);
    AddFloor(-20.0f, 20.0f, 1);
    ScriptedHumanoidMover* mover = nullptr;
    PlaceHumanoid(kEntityUCF, Vector3::Zero, mover);
    Glide(*mover);
    mover->mTranslation = Vector3(0.1f, 0.0f, 0.0f);
    mover->Update(0.02f);
    ASSERT_EQ(mover->GetSurfaceContacts().GetCount(), 1);
    mover->mSpeedScale = 0.25f;
    mover->mSurfaceFactor = 0.5f;
    mover->mIdleValue = 3.0f;
    mover->mStepDistance = 1.25f;
    // Set to something other than zero so that the check at the end shows the load clearing it.
    mover->mPlatformPush = Vector3(1.0f, 0.0f, 0.0f);
    CheckpointStream stream;
    mover->SaveState(stream);
    EXPECT_EQ(stream.GetSize(), 68 + 16);

    // The fields are changed after saving; otherwise the checks below would pass even if the load
    // did nothing.
    mover->mSpeedScale = 1.0f;
    mover->mSurfaceFactor = 1.0f;
    mover->mIdleValue = 0.0f;
    mover->mStepDistance = 0.0f;
    stream.StartReading();
    mover->LoadState(stream);
    EXPECT_EQ(mover->mSpeedScale, 0.25f);
    EXPECT_EQ(mover->mSurfaceFactor, 0.5f);
    EXPECT_EQ(mover->mIdleValue, 3.0f);
    EXPECT_EQ(mover->mStepDistance, 1.25f);
    EXPECT_TRUE(mover->GetSurfaceContacts().IsEmpty());
    EXPECT_EQ(mover->GetPlatform(), nullptr);
    EXPECT_EQ(mover->mPlatformPush, Vector3::Zero);
}

// Each value of the record that is not a finite number (the actor mover's part or the humanoid's own four) fails the
// stream with a report and leaves the mover as it was, its actor mover's part included.
TEST_F(HumanoidActorMoverTest, ACheckpointRecordHoldingAValueThatIsNoFiniteNumberIsRefusedAndChangesNothing)
{
    ScriptedHumanoidMover* mover = nullptr;
    PlaceHumanoid(kEntityUCF, Vector3::Zero, mover);
    mover->mSpeedScale = 0.25f;
    mover->mStepDistance = 1.25f;
    CheckpointStream saved;
    mover->SaveState(saved);
    // The offsets in the table hold only for this layout, so the test stops here if the size has
    // changed.
    ASSERT_EQ(saved.GetSize(), 68 + 16);

    struct Row
    {
        const char* mName;
        // Counted in bytes from the start of the record. The actor mover's part ends at 68, and 16
        // is the y of the position, which begins at 12.
        int mOffset;
        float mValue;
    };
    const float nan = std::nanf("");
    const Row rows[] = {
        {"a NaN maximum slope", 4, nan},
        {"a NaN position", 16, nan},
        {"an infinite rotation", 24, INFINITY},
        {"a NaN velocity", 44, nan},
        {"a NaN fall distance", 64, nan},
        {"a NaN speed scale", 68, nan},
        {"an infinite surface factor", 72, -INFINITY},
        {"a NaN idle value", 76, nan},
        {"a NaN step distance", 80, nan},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.mName);
        // Each row spoils a fresh copy of the good record, so exactly one value in it is bad.
        std::vector<uint8_t> bytes(saved.GetBytes(), saved.GetBytes() + saved.GetSize());
        std::memcpy(&bytes[size_t(row.mOffset)], &row.mValue, 4);
        std::unique_ptr<CheckpointStream> spoilt = saved.CopyWithBytes(bytes.data(), int(bytes.size()));
        spoilt->StartReading();
        // These differ from the saved record, so a load that stored even its first good values
        // before refusing would change the comparison below.
        mover->mPosition = Vector3(1.0f, 2.0f, 3.0f);
        mover->mSpeedScale = 0.5f;
        CheckpointStream before;
        mover->SaveState(before);
        SystemReportCapture reports;
        mover->LoadState(*spoilt);
        EXPECT_TRUE(spoilt->HasReadFailed());
        EXPECT_TRUE(SystemReportCapture::Contains("is not a number"));
        CheckpointStream after;
        mover->SaveState(after);
        ASSERT_EQ(after.GetSize(), before.GetSize());
        // Comparing two saved records byte by byte covers all the saved fields at once, including
        // those no row names.
        EXPECT_EQ(std::memcmp(after.GetBytes(), before.GetBytes(), size_t(after.GetSize())), 0);
    }
    // Cut short in the humanoid's part: the actor mover's part read before it is put back too.
    std::unique_ptr<CheckpointStream> cut = saved.CopyWithBytes(saved.GetBytes(), saved.GetSize() - 4);
    // Only the last value, the step distance, is missing. The actor mover's 68 bytes and three of
    // the four floats read well before the failure shows.
    cut->StartReading();
    mover->mPosition = Vector3(1.0f, 2.0f, 3.0f);
    SystemReportCapture reports;
    mover->LoadState(*cut);
    EXPECT_TRUE(cut->HasReadFailed());
    EXPECT_EQ(mover->mPosition, Vector3(1.0f, 2.0f, 3.0f));
}

} // namespace
