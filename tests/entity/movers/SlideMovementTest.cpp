/*
 * Runs sphere, ellipsoid and bounds slides against small collision worlds and compares the motion
 * handed back, the surface code and the reports with worked values. Motion and surface go in and
 * come out through the same arguments, so the tests seed them with known values and read them
 * after the call. The fixture keeps the boxes alive and makes its world the current one before a
 * slide runs, since the slides take no world argument. The push test builds its own world with
 * physics, and the remaining tests check helper functions without any geometry.
 */
#include "entity/movers/SlideMovement.h"

#include "base/math/Random.h"
#include "collision/physics/PhysicsInstance.h"
#include "collision/physics/PhysicsLibrary.h"
#include "collision/physics/PhysicsWorld.h"
#include "collision/resources/CollisionResourceBox.h"
#include "collision/world/CollisionInstance.h"
#include "collision/world/CollisionWorld.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "sound/SoundResource.h"
#include "tests/support/Held.h"
#include "tests/support/RecordingServices.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{

constexpr float kPi = 3.1415927f;

// Compares component by component, so two points up to about 1.7 tolerances apart can still pass.
void ExpectVectorNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The current-world record as it was, and the class registry and the reference tracker empty at both ends.
class WorldStateGuard
{
public:
    // The copy is taken in the initialiser, before the body empties anything, so the destructor
    // can put back the record as the test found it.
    WorldStateGuard() : mSaved(gGlobalContext)
    {
        ClassRegistry::Destroy();
        ObjectReferenceTracker::Reset();
    }
    // Objects of the test must be gone by now. Destructors run in reverse order of declaration, so
    // a guard has to be declared before whatever it outlives.
    ~WorldStateGuard()
    {
        ObjectReferenceTracker::Destroy();
        ClassRegistry::Destroy();
        gGlobalContext.Assign(mSaved);
    }
    // A copy would run the teardown a second time, so copying is ruled out.
    WorldStateGuard(const WorldStateGuard&) = delete;
    WorldStateGuard& operator=(const WorldStateGuard&) = delete;

private:
    GlobalContext mSaved;
};

Held<CollisionResourceBox> MakeBox(const Box& bounds, uint16_t material = 0)
{
    Held<CollisionResourceBox> box(new CollisionResourceBox());
    box->SetLocalBounds(bounds);
    box->SetMaterialType(material);
    return box;
}

// A template because both CollisionInstance and PhysicsInstance are placed by the same three
// calls. SetChanged comes last, when the resource and the transform are both in place.
template <typename Instance>
void Place(Instance* instance, CollisionResource* resource, const Matrix4x4& placement)
{
    instance->SetResource(resource, kAttributeReasonDefault);
    instance->SetLocalTransform(placement);
    instance->SetChanged();
}

// A box placed by its local axes (rows, a rotation) and its origin, as a level's fixed geometry.
Matrix4x4 Placement(const Vector3& xAxis, const Vector3& yAxis, const Vector3& zAxis, const Vector3& origin)
{
    // Starting from the identity leaves the fourth column alone, as SetRow3 writes three
    // components of a row. With the axes in rows 0 to 2 and the origin in row 3, a local point p
    // lands at p.x * xAxis + p.y * yAxis + p.z * zAxis + origin.
    Matrix4x4 m = Matrix4x4::Identity;
    m.SetRow3(0, xAxis);
    m.SetRow3(1, yAxis);
    m.SetRow3(2, zAxis);
    m.SetRow3(3, origin);
    return m;
}

// Fixed boxes in the current collision world, taken out again at the end.
class SlideWorld : public ::testing::Test
{
protected:
    // Members are built before this body runs, so the guard has already saved the old record when
    // the current world is replaced here.
    SlideWorld() { gGlobalContext.mCollisionInterface = mWorld.Get(); }
    // Takes the collidables out while the members that own them still exist. Every pointer left in
    // mAdded must be alive at this point.
    ~SlideWorld() override
    {
        for (CollidableObject* collidable : mAdded)
        {
            mWorld->Remove(collidable);
        }
    }

    void AddBox(const Box& local, const Matrix4x4& placement, uint16_t material = 0)
    {
        // The two vectors own the resource and the instance for the length of the test. Growing
        // them moves the holders, not the objects, so the raw pointers handed to the world stay
        // valid.
        mResources.push_back(MakeBox(local, material));
        mInstances.push_back(Held<CollisionInstance>(new CollisionInstance()));
        Place(mInstances.back().Get(), mResources.back().Get(), placement);
        Add(mInstances.back().Get());
    }
    void Add(CollidableObject* collidable)
    {
        mWorld->Add(collidable);
        mAdded.push_back(collidable);
    }
    // A wall whose face is the plane x = 2, of surface code 7.
    void AddWall() { AddBox(Box(Vector3(2.0f, -10.0f, -10.0f), Vector3(3.0f, 10.0f, 10.0f)), Matrix4x4::Identity, 7); }
    // A slope rising towards +x at the angle, its surface through the origin given, 20 m wide.
    void AddSlope(float degrees, const Vector3& origin)
    {
        // The local top face is z = 0 and its normal is the third row. At 30 degrees the rows are
        // (0.866, 0, 0.5) for the way up and (-0.5, 0, 0.866) for the normal, with 2 m of solid
        // below the surface.
        float a = degrees * kPi / 180.0f;
        AddBox(Box(Vector3(-10.0f, -10.0f, -2.0f), Vector3(10.0f, 10.0f, 0.0f)),
               Placement(Vector3(std::cos(a), 0.0f, std::sin(a)), Vector3::UnitY,
                         Vector3(-std::sin(a), 0.0f, std::cos(a)), origin));
    }
    bool EllipsoidOverlaps(const Vector3& at, const Vector3& radii)
    {
        // Radii on the diagonal keep the ellipsoid upright. The sweep that follows starts and ends
        // at the same point, which turns it into a test for overlap at that place.
        Matrix3x3 axes(radii.x, 0.0f, 0.0f, 0.0f, radii.y, 0.0f, 0.0f, 0.0f, radii.z);
        return mWorld->SweepEllipsoid(at, at, axes, nullptr, CollisionFilter(kSlideCollisionGroup));
    }

    // Declared first so that it is destroyed last, after the world, the resources and the
    // instances have been released.
    WorldStateGuard mGuard;
    Held<CollisionWorld> mWorld{new CollisionWorld()};
    std::vector<Held<CollisionResourceBox>> mResources;
    std::vector<Held<CollisionInstance>> mInstances;
    // Raw pointers without ownership: boxes belong to mInstances, and a test that adds an object
    // of its own must take it out again before that object dies.
    std::vector<CollidableObject*> mAdded;
};

TEST_F(SlideWorld, SphereStopsShortOfAWallAndSlidesAlongIt)
{
    AddWall();
    struct Case
    {
        const char* name;
        Vector3 motion;
        int attempts;
        Vector3 expected;
        float tolerance; // the box's sweep keeps a contact margin that a slide along it may touch
    };
    // The face at x = 2 less the radius 0.5 puts the contact at x = 1.5. Four attempts stop 0.01
    // before it, at 1.49. The gap is measured along the motion: at 45 degrees 0.01 shortens each
    // axis by 0.0071, which gives the 1.4929 of the single attempt. With more attempts the y
    // motion left over at the contact is still carried out, so (3, 2) ends at y = 2.
    const Case cases[] = {
        {"straight in, stopping 0.01 short", Vector3(3.0f, 0.0f, 0.0f), 4, Vector3(1.49f, 0.0f, 0.0f), 2e-3f},
        {"no attempts: placed at the contact", Vector3(3.0f, 0.0f, 0.0f), 0, Vector3(1.5f, 0.0f, 0.0f), 2e-3f},
        {"at an angle: keeps the motion along the wall", Vector3(3.0f, 2.0f, 0.0f), 4, Vector3(1.49f, 2.0f, 0.0f),
         0.03f},
        {"one attempt: no slide", Vector3(3.0f, 3.0f, 0.0f), 1, Vector3(1.4929f, 1.4929f, 0.0f), 2e-3f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Vector3 motion = c.motion;
        // Starts at a value other than the wall's 7, so a 7 afterwards must have come from the
        // contact.
        uint32_t surface = 0;
        EXPECT_FALSE(SlideSphere(Sphere(Vector3::Zero, 0.5f), motion, surface, c.attempts));
        ExpectVectorNear(motion, c.expected, c.tolerance);
        EXPECT_EQ(surface, 7u);
    }

    // Nothing lies this way: the call answers true, the motion comes back whole and the 99 shows
    // that the surface is written on a contact and not otherwise.
    Vector3 away(-3.0f, 1.0f, 0.0f);
    uint32_t surface = 99;
    EXPECT_TRUE(SlideSphere(Sphere(Vector3::Zero, 0.5f), away, surface, 4));
    ExpectVectorNear(away, Vector3(-3.0f, 1.0f, 0.0f));
    EXPECT_EQ(surface, 99u);
}

TEST_F(SlideWorld, SphereComesToRestInACrease)
{
    // Two walls meeting at (5, 0, 0) in a V of 60 degrees open towards -x: their normals are 120 degrees apart.
    const Vector3 apex(5.0f, 0.0f, 0.0f);
    // The local face y = 0 runs from the apex along the local x axis and is the side turned to the
    // sphere; the 3 m of thickness lie behind it.
    const Box wall(Vector3(0.0f, 0.0f, -5.0f), Vector3(20.0f, 3.0f, 5.0f));
    // The z axis is flipped here to keep the rows a rotation: x cross y gives (0, 0, -1) for this
    // wall and (0, 0, 1) for the other.
    AddBox(wall, Placement(Vector3(-0.8660254f, 0.5f, 0.0f), Vector3(0.5f, 0.8660254f, 0.0f), Vector3(0, 0, -1), apex));
    AddBox(wall, Placement(Vector3(-0.8660254f, -0.5f, 0.0f), Vector3(0.5f, -0.8660254f, 0.0f), Vector3::UnitZ, apex));

    // A sphere of radius 0.5 touches both walls with its centre 1.0 before the apex.
    Vector3 centre(0.0f, 0.3f, 0.0f);
    // The first call covers the way to the crease, starting 0.3 off its middle line. The next two
    // push on into it with a motion of 8, where a slide that bounced between the two walls would
    // show up as movement or overlap.
    for (int call = 0; call < 3; ++call)
    {
        SCOPED_TRACE(call);
        Vector3 motion(8.0f, 0.0f, 0.0f);
        uint32_t surface = 0;
        EXPECT_FALSE(SlideSphere(Sphere(centre, 0.5f), motion, surface, 8));
        centre += motion;
        EXPECT_EQ(mWorld->QuerySphere(Sphere(centre, 0.5f), nullptr, 0, CollisionFilter(kSlideCollisionGroup)), 0);
        if (call > 0)
        {
            EXPECT_LT(motion.Length(), 0.05f);
        }
    }
    // The distance before the apex is the radius over the sine of half the opening, 0.5 / sin 30 =
    // 1.0, so the rest position is x = 5 - 1 = 4.
    ExpectVectorNear(centre, Vector3(4.0f, 0.0f, 0.0f), 0.05f);
}

TEST_F(SlideWorld, EllipsoidStopsOnWalkableGroundAndSlidesDownSteepGround)
{
    const Vector3 radii(0.4f, 0.4f, 0.9f);
    struct Case
    {
        float slope;
        bool slides;
        Vector3 origin;
    };
    // The limit of 45 degrees set below lies between the two slopes. Each slope is 20 m wide in y,
    // so the 50 m offset keeps the second one clear of the first.
    const Case cases[] = {{30.0f, false, Vector3::Zero}, {60.0f, true, Vector3(0.0f, 50.0f, 0.0f)}};
    for (const Case& c : cases)
    {
        AddSlope(c.slope, c.origin);
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.slope);
        EllipsoidMoveParams params;
        // From 3 m up, the ellipsoid touches the 30 degree slope with its centre about 0.93 above
        // the origin and the 60 degree slope at about 1.14. Both come well before the 4 m of
        // motion are used up, so there is motion left that could turn into a slide.
        params.mPosition = c.origin + Vector3(0.0f, 0.0f, 3.0f);
        params.mRadii = radii;
        params.mAttempts = 4;
        params.mMaxSlope = 45.0f;
        Vector3 motion(0.0f, 0.0f, -4.0f);
        uint32_t surface = 0;
        SlideEllipsoid(params, motion, surface, nullptr, false, 0.0f);
        Vector3 end = params.mPosition + motion;
        EXPECT_FALSE(EllipsoidOverlaps(end, radii));
        EXPECT_LT(end.z, c.origin.z + 2.0f); // it came down to the ground
        if (c.slides)
        {
            EXPECT_LT(motion.x, -0.3f); // down the slope, which falls towards -x
        }
        else
        {
            EXPECT_NEAR(motion.x, 0.0f, 1e-4f);
            EXPECT_NEAR(motion.y, 0.0f, 1e-4f);
        }
    }
}

TEST_F(SlideWorld, EllipsoidMotionBelowTheThresholdStays)
{
    EllipsoidMoveParams params;
    params.mRadii = Vector3(0.4f, 0.4f, 0.9f);
    params.mAttempts = 4;
    // The world is empty in this test, so the length of the motion alone decides. The threshold
    // lies between 9e-5, which is cleared to zero, and 2e-4, which passes unchanged.
    Vector3 motion(9e-5f, 0.0f, 0.0f);
    uint32_t surface = 5;
    SlideEllipsoid(params, motion, surface, nullptr, false, 0.0f);
    EXPECT_EQ(motion.x, 0.0f);
    EXPECT_EQ(surface, 5u);

    Vector3 longer(2e-4f, 0.0f, 0.0f);
    SlideEllipsoid(params, longer, surface, nullptr, false, 0.0f);
    EXPECT_FLOAT_EQ(longer.x, 2e-4f);
}

// Answers every sweep with a contact at the moving shape's own centre, where no surface direction exists, and finds
// no overlap.
class ContactAtTheCentre : public CollidableObject
{
public:
    // Large enough to enclose the positions and motions used with it.
    Box GetBounds() const override { return Box(Vector3(-100.0f, -100.0f, -100.0f), Vector3(100.0f, 100.0f, 100.0f)); }
    bool SweepSphere(const Vector3& start, const Vector3&, HitResultSweptObject* hit, const CollisionFilter&,
                     float) override
    {
        return Answer(start, hit);
    }
    bool SweepEllipsoid(const Vector3& start, const Vector3& end, const Matrix3x3&, HitResultSweptObject* hit,
                        const CollisionFilter&) override
    {
        // A sweep without a hit record or without length asks about overlap, as the fixture's
        // EllipsoidOverlaps does, and gets no for an answer. Otherwise the shape would count as
        // stuck before it moved.
        return hit != nullptr && (start.x != end.x || start.y != end.y || start.z != end.z) && Answer(start, hit);
    }
    bool Answer(const Vector3& start, HitResultSweptObject* hit)
    {
        if (hit != nullptr)
        {
            // With the contact point equal to the centre their difference is the zero vector,
            // which cannot be normalised into a direction to slide along.
            hit->mPosition = start;
            hit->mPoint = start;
        }
        return true;
    }
};

TEST_F(SlideWorld, AContactAtTheCentreStopsTheSlide)
{
    ContactAtTheCentre collidable;
    Add(&collidable);

    Vector3 motion(1.0f, 0.5f, 0.0f);
    uint32_t surface = 0;
    EXPECT_FALSE(SlideSphere(Sphere(Vector3(1.0f, 2.0f, 3.0f), 0.5f), motion, surface, 4));
    // Stopping is the expected outcome, as a direction made from a zero vector would put NaN into
    // the motion.
    ExpectVectorNear(motion, Vector3::Zero);

    EllipsoidMoveParams params;
    params.mPosition = Vector3(1.0f, 2.0f, 3.0f);
    params.mRadii = Vector3(0.4f, 0.4f, 0.9f);
    params.mAttempts = 4;
    params.mMaxSlope = 45.0f;
    Vector3 ellipsoidMotion(1.0f, 0.5f, 0.0f);
    SlideEllipsoid(params, ellipsoidMotion, surface, nullptr, false, 0.0f);
    ExpectVectorNear(ellipsoidMotion, Vector3::Zero);
    // The collidable goes with this scope, before the fixture takes its objects out of the world.
    mWorld->Remove(&collidable);
    // The list must forget it too, or the fixture's destructor would hand the world a pointer to a
    // local that no longer exists.
    mAdded.pop_back();
}

TEST_F(SlideWorld, BadSettingsAreReportedAndNothingMoves)
{
    // With a wall in the way a motion stopped by contact would still be well above zero, so an
    // exact zero marks a refusal.
    AddWall();
    SystemReportCapture reports;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        Vector3 radii;
        float maxSlope;
        Vector3 motion;
    };
    const Case cases[] = {
        {"NaN radius", Vector3(0.4f, nan, 0.9f), 45.0f, Vector3(3.0f, 0.0f, 0.0f)},
        {"negative radius", Vector3(0.4f, 0.4f, -0.9f), 45.0f, Vector3(3.0f, 0.0f, 0.0f)},
        {"zero radius", Vector3(0.0f, 0.4f, 0.9f), 45.0f, Vector3(3.0f, 0.0f, 0.0f)},
        {"NaN slope", Vector3(0.4f, 0.4f, 0.9f), nan, Vector3(3.0f, 0.0f, 0.0f)},
        {"NaN motion", Vector3(0.4f, 0.4f, 0.9f), 45.0f, Vector3(nan, 0.0f, 0.0f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Clears the report of the case before, which would otherwise satisfy the check at the end
        // of this one.
        SystemReportCapture::Clear();
        EllipsoidMoveParams params;
        params.mRadii = c.radii;
        params.mAttempts = 4;
        params.mMaxSlope = c.maxSlope;
        Vector3 motion = c.motion;
        uint32_t surface = 0;
        SlideEllipsoid(params, motion, surface, nullptr, false, 0.0f);
        // Also catches a NaN left in the motion, since NaN compares unequal to zero.
        EXPECT_EQ(motion.LengthSquared(), 0.0f);
        EXPECT_TRUE(SystemReportCapture::Contains("SlideEllipsoid"));
    }
}

TEST_F(SlideWorld, SweptBoundsTakeTheRadiusOnAFlatAxisAndWithoutAnySizeStay)
{
    AddWall();
    SystemReportCapture reports;
    struct Case
    {
        const char* name;
        float radius;
        Vector3 halfExtents;
        float expectedX;
        bool reported;
    };
    // The wall at x = 2 less the half extent and a gap of 0.001 gives 2 - 0.5 - 0.001 = 1.499. A
    // zero half extent is replaced by the radius on that axis: facing the wall this gives 2 - 0.7
    // - 0.001 = 1.299, while a box flat in z keeps its 0.5 in x. With a radius of zero there is
    // nothing to put in its place.
    const Case cases[] = {
        {"a box", 0.9f, Vector3(0.5f, 0.5f, 0.5f), 1.499f, false},
        {"a flat box", 0.7f, Vector3(0.5f, 0.5f, 0.0f), 1.499f, false},
        {"a flat box facing the wall", 0.7f, Vector3(0.0f, 0.5f, 0.5f), 1.299f, false},
        {"no size at all", 0.0f, Vector3::Zero, 0.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SystemReportCapture::Clear();
        SweptBounds bounds;
        bounds.mRadius = c.radius;
        bounds.mHalfExtents = c.halfExtents;
        Vector3 motion(3.0f, 0.0f, 0.0f);
        uint32_t surface = 0;
        SweepBounds(bounds, motion, surface, 2);
        EXPECT_NEAR(motion.x, c.expectedX, 2e-3f);
        EXPECT_EQ(surface, c.reported ? 0u : 7u);
        // The report names SlideEllipsoid although SweepBounds was called.
        EXPECT_EQ(SystemReportCapture::Contains("SlideEllipsoid"), c.reported);
    }
}

TEST_F(SlideWorld, BadSphereSettingsAreReportedAndNothingMoves)
{
    AddWall();
    SystemReportCapture reports;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float radius;
        Vector3 motion;
    };
    // The NaN motion sits in y, so a check of x alone would miss it.
    const Case cases[] = {{nan, Vector3(3.0f, 0.0f, 0.0f)},
                          {-0.5f, Vector3(3.0f, 0.0f, 0.0f)},
                          {0.0f, Vector3(3.0f, 0.0f, 0.0f)},
                          {0.5f, Vector3(0.0f, nan, 0.0f)}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.radius);
        SystemReportCapture::Clear();
        Vector3 motion = c.motion;
        uint32_t surface = 0;
        SlideSphere(Sphere(Vector3::Zero, c.radius), motion, surface, 4);
        EXPECT_EQ(motion.LengthSquared(), 0.0f);
        EXPECT_TRUE(SystemReportCapture::Contains("SlideSphere"));
    }
}

TEST(SlidePush, TheImpulseOnTouchedBodiesIsCappedAt100)
{
    struct Case
    {
        float pushFactor;
        float expectedSpeed;
    };
    for (const Case& c : {Case{1.0f, 4.0f}, Case{1000.0f, kMaxSlidePush}})
    {
        SCOPED_TRACE(c.pushFactor);
        // A level with physics: a database holding the collision and physics worlds and a unit box, free of contacts
        // so that nothing but the push changes its horizontal speed.
        WorldStateGuard guard;
        // The guard has just emptied the class registry, so the classes are registered after it
        // and before objects are made.
        RegisterCollisionPhysics();
        std::unique_ptr<ObjectDatabase> database(new ObjectDatabase());
        gGlobalContext.mDatabase = database.get();
        Held<CollisionWorld> collision(new CollisionWorld());
        Held<PhysicsWorld> physics(new PhysicsWorld());
        gGlobalContext.mCollisionInterface = collision.Get();
        database->AddObject(collision.Get());
        database->AddObject(physics.Get());
        Held<CollisionResourceBox> unitBox = MakeBox(Box(Vector3(-0.5f, -0.5f, -0.5f), Vector3(0.5f, 0.5f, 0.5f)));
        Held<PhysicsInstance> body(new PhysicsInstance());
        // With a mass of 1 the impulse and the speed it gives are the same number, so the speed
        // can be compared directly with the cap.
        body->SetMass(1.0f, kAttributeReasonDefault);
        Matrix4x4 at = Matrix4x4::Identity;
        at.SetTranslation(Vector3(2.0f, 0.0f, 0.5f));
        Place(body.Get(), unitBox.Get(), at);
        database->AddObject(body.Get());
        EllipsoidMoveParams params;
        params.mPosition = Vector3(0.0f, 0.0f, 0.5f);
        params.mRadii = Vector3(0.3f, 0.3f, 0.3f);
        params.mAttempts = 4;
        params.mCollectTouched = true;
        params.mPushFactor = c.pushFactor;
        Vector3 motion(3.0f, 0.0f, 0.0f);
        uint32_t surface = 0;
        Array<CoreObject*> hits;
        SlideEllipsoid(params, motion, surface, &hits, true, 1.0f);
        // The body's near face is at 2.0 - 0.5 = 1.5, and the radius 0.3 puts the centre at 1.2 on
        // contact.
        EXPECT_NEAR(motion.x, 1.2f, 2e-3f);
        ASSERT_GE(hits.GetCount(), 1);
        EXPECT_EQ(hits[0], body.Get());

        // The speed is read after one substep, by when the push has taken effect. The 5 percent
        // allowed is 0.2 for the first case and 5 for the capped one.
        physics->Step(PhysicsWorld::kSubStep);
        EXPECT_NEAR(body->GetLinearVelocity().x, c.expectedSpeed, 0.05f * c.expectedSpeed);
    }
}

TEST(AngleAxisBetween, AnswersTheRotationBetweenTwoDirections)
{
    struct Case
    {
        const char* name;
        Vector3 a;
        Vector3 b;
        float angle;
    };
    // Most of the pairs differ in length, as the angle must not depend on it. For opposite or zero
    // vectors no single axis follows from the input, yet a unit axis is still expected.
    const Case cases[] = {
        {"quarter turn", Vector3(2.0f, 0.0f, 0.0f), Vector3(0.0f, 3.0f, 0.0f), kPi / 2.0f},
        {"equal", Vector3(1.0f, 2.0f, 3.0f), Vector3(2.0f, 4.0f, 6.0f), 0.0f},
        {"opposite", Vector3(1.0f, 2.0f, 0.5f), Vector3(-1.0f, -2.0f, -0.5f), kPi},
        {"opposite along z", Vector3(0.0f, 0.0f, 1.0f), Vector3(0.0f, 0.0f, -4.0f), kPi},
        {"no length", Vector3::Zero, Vector3::UnitX, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Vector3 axis;
        float angle = AngleAxisBetween(c.a, c.b, axis);
        EXPECT_NEAR(angle, c.angle, 1e-3f);
        EXPECT_NEAR(axis.Length(), 1.0f, 1e-5f);
        EXPECT_NEAR(Vector3::Dot(axis, c.a), 0.0f, 1e-5f);
        // For parallel or opposite vectors the cross product is zero and fixes no direction.
        // Between those, the axis must follow the right-hand rule: (2, 0, 0) to (0, 3, 0) has the
        // cross product (0, 0, 6), so the axis points to +z.
        if (angle > 1e-3f && angle < kPi - 1e-3f)
        {
            EXPECT_NEAR(Vector3::Dot(axis, c.b), 0.0f, 1e-5f);
            EXPECT_GT(Vector3::Dot(Vector3::Cross(c.a, c.b), axis), 0.0f);
        }
    }
}

TEST(SmoothNoise1, IsTheSharedNoiseAndSafeEverywhere)
{
    Noise hold;
    for (float x : {0.25f, 1.5f, -3.7f, 100.125f})
    {
        EXPECT_EQ(SmoothNoise1(x), Noise::Sample1D(x)) << x;
    }
    // Adding 1024 moves the argument to -3976.25, where the noise must have the same value as at
    // -5000.25.
    EXPECT_EQ(SmoothNoise1(-5000.25f), Noise::Sample1D(-5000.25f + 256.0f * 4.0f));
    EXPECT_EQ(SmoothNoise1(3.0f), 0.0f);
    EXPECT_EQ(SmoothNoise1(std::numeric_limits<float>::quiet_NaN()), 0.0f);
    // Far beyond the range of a 32-bit integer, and a float of this size has no fractional part,
    // so zero is the expected answer.
    EXPECT_EQ(SmoothNoise1(1e30f), 0.0f);
    EXPECT_EQ(SmoothNoise1(-1e30f), 0.0f);
}

} // namespace

TEST(ApplyEffectsVolume, ASoundThatIsNotLoadedKeepsItsVolume)
{
    RecordingServices services;
    services.mGameSystem.mEffectsVolume = 0.25f;
    Held<SoundResource> sound(new SoundResource());
    // Had the effects volume been multiplied in, this would read 0.8 * 0.25 = 0.2 at the end.
    sound->SetDefaultVolume(0.8f);
    ApplyEffectsVolume(sound.Get());
    // A null sound is accepted and does nothing to the one before.
    ApplyEffectsVolume(nullptr);
    EXPECT_EQ(sound->GetDefaultVolume(), 0.8f);
}
