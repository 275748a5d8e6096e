/*
 * Checks the geometry and choices that the body and weapon base classes work out for themselves:
 * arrival at a position, the look range, distance to a target's cylinder, aim angles and the
 * attack signal. PlacedBody answers the virtual getters from plain fields, so a test writes a
 * position, heading or range and then calls the inherited query. The weapon tests do the same
 * through the fields of TestAIWeapon, with Cylinder as the target for distances. Most cases sit in
 * tables, and SCOPED_TRACE names the failing row.
 */
#include "ai/bodies/AIBodyInterface.h"

#include "ai/AILibrary.h"
#include "ai/bodies/AIAngles.h"
#include "ai/bodies/AIWeaponInterface.h"
#include "core/object/ClassRegistry.h"
#include "tests/ai/bodies/AIBodyTestFakes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using AIAngles::kPi;

// A body at a settable place with a look facet of settable ranges.
class PlacedBody : public AIBodyInterface, public AIBodyLookFacet, public AIBodyMoveFacet
{
public:
    Vector3 GetPosition() const override { return mPosition; }
    float GetHeading() const override { return mHeading; }
    float GetPitch() const override { return 0.0f; }
    AIObjectRef GetObjectRef() const override { return {}; }
    // The body is its own look and move facet, so the facets live exactly as long as the body and
    // read the same fields.
    AIBodyLookFacet* GetLookFacet() override { return this; }
    const AIBodyLookFacet* GetLookFacet() const override { return this; }
    AIBodyMoveFacet* GetMoveFacet() override { return this; }
    const AIBodyMoveFacet* GetMoveFacet() const override { return this; }

    // The getter is const but has to hand out a mutable body, hence the cast. The bodies in these
    // tests are not const objects, so writing through the pointer is allowed.
    AIBodyInterface* GetBody() const override { return const_cast<PlacedBody*>(this); }
    Vector3 GetEyePosition() const override { return mPosition; }
    Vector3 GetLookDirection() const override { return Vector3(0.0f, 1.0f, 0.0f); }
    float GetLookHeading() const override { return mHeading; }
    float GetLookPitch() const override { return 0.0f; }
    void GetLookRanges(FloatRange& heading, FloatRange& pitch) const override
    {
        heading = mHeadingRange;
        pitch = mPitchRange;
    }
    // Reports a clear line with no hits. The hit buffer is left unwritten, so a caller may read
    // only as many entries as the count says, here 0.
    bool IsLineBlocked(const Vector3&, AILineHit*, const Vector3&, int32_t& count) const override
    {
        count = 0;
        return false;
    }
    Vector3 GetVelocity() const override { return {}; }
    float GetMaxSpeed() const override { return 0.0f; }
    float GetTurnRate() const override { return 0.0f; }
    float GetMaxTurnSpeed() const override { return 0.0f; }
    bool MovesOnGround() const override { return true; }

    Vector3 mPosition;
    float mHeading = 0.0f;
    // Both ends are offsets in radians from mHeading, not world headings: with mHeading 1.0, a
    // range of -0.5 to 0.5 covers headings 0.5 to 1.5.
    FloatRange mHeadingRange;
    FloatRange mPitchRange;
};

// A target cylinder standing at (0, 0, 0), 2 m high with a radius of 0.5 m.
class Cylinder : public AIObjectInterface
{
public:
    // This and the other getters ignore the object they are passed, which lets a test pair the
    // cylinder with a null object in its AIObjectRef.
    bool IsValid(CoreObject*) const override { return true; }
    Vector3 GetPosition(CoreObject*) const override { return {}; }
    float GetHeight(CoreObject*) const override { return 2.0f; }
    float GetRadius(CoreObject*) const override { return 0.5f; }
};

// RegisterAI has to run before the lookup by name. An abstract class must still have a descriptor,
// while creating an object from it gives null instead of failing some other way.
TEST(AIBodyInterface, AbstractClassesAreRegisteredAndMakeNothing)
{
    RegisterAI();
    for (const char* name : {"AIBodyInterface", "AIWeaponInterface"})
    {
        SCOPED_TRACE(name);
        ClassDescriptor* descriptor = ClassRegistry::FindClass(name);
        // Ends the test here when the class is missing, so that CreateObject is not handed a null
        // descriptor.
        ASSERT_NE(descriptor, nullptr);
        SendCreateCallback callback(nullptr);
        EXPECT_EQ(ClassRegistry::CreateObject(descriptor, callback), nullptr);
    }
}

TEST(AIBodyInterface, ArrivalBoundsAreStrict)
{
    PlacedBody body;
    // z 0, so that the bounds are met exactly in floats.
    body.mPosition = Vector3(1.0f, 2.0f, 0.0f);
    struct Case
    {
        Vector3 offset;
        bool arrived;
    };
    // The offset runs from the body to the position asked about. It must be less than 1.7 above,
    // less than 0.3 below and less than 0.5 away on the ground. X and y count together: (0.3,
    // 0.39) is about 0.492 long and passes, while (0.3, 0.41) is about 0.508 and fails, though
    // both parts are below 0.5.
    const Case cases[] = {
        {{0.0f, 0.0f, 0.0f}, true},   {{0.0f, 0.0f, 1.7f}, false},  {{0.0f, 0.0f, 1.69f}, true},
        {{0.0f, 0.0f, -0.3f}, false}, {{0.0f, 0.0f, -0.29f}, true}, {{0.5f, 0.0f, 0.0f}, false},
        {{0.3f, 0.39f, 0.0f}, true},  {{0.3f, 0.41f, 0.0f}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.offset.x << " " << c.offset.y << " " << c.offset.z);
        EXPECT_EQ(body.IsAtPosition(body.mPosition + c.offset), c.arrived);
    }
}

TEST(AIBodyInterface, LookRangeWrapsAndHoldsBoundsInclusive)
{
    PlacedBody body;
    // A heading other than 0 tells a range relative to the body from one in world headings, which
    // would agree at 0.
    body.mHeading = 1.0f;
    struct Case
    {
        FloatRange heading;
        FloatRange pitch;
        float lookHeading;
        float lookPitch;
        bool inRange;
    };
    // The look heading has 1.0 taken off before it is compared. For 1.0 + 3pi/2 that leaves 3pi/2,
    // which wraps to -pi/2, about -1.571: inside a range starting at -1.581, outside one from 0 to
    // pi. In the last three rows 1.5 lies exactly on the upper end 0.5 and passes, and 1.51 does
    // not.
    const Case cases[] = {
        // Equal ends place no limit at all.
        {{0.0f, 0.0f}, {0.0f, 0.0f}, 4.0f, 1.4f, true},
        {{0.3f, 0.3f}, {-1.0f, -1.0f}, 1.0f + kPi, -1.5f, true},
        // 3pi/2 to the left counts as pi/2 to the right.
        {{-kPi / 2.0f - 0.01f, 0.0f}, {0.0f, 0.0f}, 1.0f + 1.5f * kPi, 0.0f, true},
        {{0.0f, kPi}, {0.0f, 0.0f}, 1.0f + 1.5f * kPi, 0.0f, false},
        {{-0.5f, 0.5f}, {-0.25f, 0.25f}, 1.5f, 0.25f, true},
        {{-0.5f, 0.5f}, {-0.25f, 0.25f}, 1.5f, 0.26f, false},
        {{-0.5f, 0.5f}, {-0.25f, 0.25f}, 1.51f, 0.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.lookHeading << " " << c.lookPitch);
        body.mHeadingRange = c.heading;
        body.mPitchRange = c.pitch;
        EXPECT_EQ(body.IsInLookRange(c.lookHeading, c.lookPitch), c.inRange);
    }
}

TEST(AIWeaponInterface, AttackSignalFollowsTheKind)
{
    Counted<TestAIWeapon> weapon(new TestAIWeapon);
    // Only kinds 0 and 2 have a signal of their own here. Kind 1, the larger 7 and the negative -1
    // share the battle cry, so an unknown kind still yields a usable signal.
    const std::pair<int32_t, const char*> cases[] = {{0, "msg_close_combat_attack"},
                                                     {1, "msg_battle_cry"},
                                                     {2, "msg_frag_out"},
                                                     {7, "msg_battle_cry"},
                                                     {-1, "msg_battle_cry"}};
    for (const auto& [kind, signal] : cases)
    {
        SCOPED_TRACE(kind);
        weapon->mKind = kind;
        EXPECT_STREQ(weapon->GetAttackSignal().GetText(), signal);
    }
}

TEST(AIWeaponInterface, DistanceIsToTheTargetsCylinder)
{
    Counted<TestAIWeapon> weapon(new TestAIWeapon);
    Cylinder cylinder;
    // The reference points at the cylinder on the stack, which therefore has to be declared first
    // and outlive it.
    const AIObjectRef target(&cylinder, nullptr);
    struct Case
    {
        Vector3 from;
        float distance;
    };
    // The point (3, 4) is 5 from the axis. Within the height the radius comes off: 5 - 0.5 = 4.5.
    // Below the base and above the top the radius is not taken off: 1 below gives sqrt(25 + 1),
    // and z 5 is 3 above the top at 2, giving sqrt(25 + 9).
    const Case cases[] = {
        {{3.0f, 4.0f, -1.0f}, std::sqrt(26.0f)}, // below the base: straight to the base point
        {{3.0f, 4.0f, 1.0f}, 4.5f},              // within the height: the gap less the radius
        {{0.2f, 0.0f, 1.0f}, 0.0f},              // inside the cylinder: never below 0
        {{3.0f, 4.0f, 5.0f}, std::sqrt(34.0f)},  // above the top: to the top's centre
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.from.x << " " << c.from.y << " " << c.from.z);
        // The fire position and the fire ray of the fake share this origin, so one write moves the
        // point that distances are measured from.
        weapon->mRay.mOrigin = c.from;
        EXPECT_NEAR(weapon->GetDistanceTo(target), c.distance, 1e-5f);
    }
    // Both ends of the fake's range, 1 and 10, count as in range.
    EXPECT_TRUE(weapon->IsInRange(1.0f));
    EXPECT_TRUE(weapon->IsInRange(10.0f));
    EXPECT_FALSE(weapon->IsInRange(10.01f));
    EXPECT_FALSE(weapon->IsInRange(0.99f));
}

TEST(AIWeaponInterface, ComputeAimFollowsTheHeadingConvention)
{
    Counted<TestAIWeapon> weapon(new TestAIWeapon);
    weapon->mRay.mOrigin = Vector3(1.0f, 1.0f, 1.0f);
    struct Case
    {
        Vector3 target;
        float heading;
        float pitch;
    };
    // Heading 0 points along +y and grows towards -x, and pitch is positive upwards. From (1, 1,
    // 1), the target (-3, 1, 1) lies along -x at pi/2. The one along +x must come out as 3pi/2,
    // not as the equal angle -pi/2. The last target is 1 ahead and 1 up, so its pitch is pi/4.
    const Case cases[] = {
        {{1.0f, 5.0f, 1.0f}, 0.0f, 0.0f},
        {{-3.0f, 1.0f, 1.0f}, kPi / 2.0f, 0.0f},
        {{5.0f, 1.0f, 1.0f}, 1.5f * kPi, 0.0f},
        {{1.0f, 2.0f, 2.0f}, 0.0f, kPi / 4.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.target.x << " " << c.target.y << " " << c.target.z);
        // No row expects -1, so an output that ComputeAim leaves unwritten fails the comparison
        // below.
        float heading = -1.0f;
        float pitch = -1.0f;
        ASSERT_TRUE(weapon->ComputeAim(c.target, heading, pitch));
        EXPECT_NEAR(heading, c.heading, 1e-5f);
        EXPECT_NEAR(pitch, c.pitch, 1e-5f);
    }
    // A target at the fire position gives no direction to aim along.
    float heading = 0.0f;
    float pitch = 0.0f;
    EXPECT_FALSE(weapon->ComputeAim(weapon->mRay.mOrigin, heading, pitch));
}

} // namespace
