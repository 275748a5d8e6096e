/*
 * Checks when CanCover lets a user take an emplaced gun against a target, and which of the body's
 * weapons it picks. Gun, body and user are fakes whose answers are plain fields, so a case changes
 * one circumstance and leaves the rest working. The body stands at the origin, and the targets are
 * markers placed at known distances from it. Preferences are small condition programs, and among
 * the usable weapons the one with the higher value is expected. A second test reads back the
 * angles the body was asked about.
 */
#include "ai/squads/perception/AIEmplacedWeaponCover.h"

#include "ai/agents/config/AIIndividualConfig.h"
#include "ai/agents/config/AIIndividualResource.h"
#include "ai/agents/config/AIWeaponPreference.h"
#include "ai/squads/perception/AIMarkerInterface.h"
#include "base/math/Matrix.h"
#include "core/object/CountedLists.h"
#include "entity/services/AIDangerArea.h"
#include "entity/services/AIEmplacedWeapon.h"
#include "entity/services/AIMarker.h"
#include "tests/ai/AITestConditionals.h"

#include <gtest/gtest.h>

namespace
{

// A gun with one holder at a time, whose claim is its only changing state. The other answers are
// fixed to a gun that is free, unmanned and usable, so a refusal in a test comes from the claim or
// from the body and user.
class FakeGun final : public AIEmplacedWeapon
{
public:
    String GetEmplacedName() override { return String("Gun"); }
    void GetEmplacedBounds(Box& bounds) override { bounds = Box(Vector3(-1, -1, -1), Vector3(1, 1, 1)); }
    bool Claim(CoreObject* agent) override
    {
        // A second claim fails even for the agent already holding the gun; such a caller has to
        // ask IsClaimedBy instead.
        if (mHolder != nullptr)
        {
            return false;
        }
        mHolder = agent;
        return true;
    }
    void ReleaseClaim() override { mHolder = nullptr; }
    bool IsClaimed() override { return mHolder != nullptr; }
    // Without the null test, a gun nobody holds would count as claimed by a null agent.
    bool IsClaimedBy(CoreObject* agent) override { return mHolder != nullptr && mHolder == agent; }
    int32_t GetUseStance() override { return 4; }
    float GetUseHeading() override { return 0.0f; }
    bool CanBeUsedByAgent(CoreObject*) override { return true; }
    bool IsBeingMounted() override { return false; }
    bool IsManned() override { return false; }
    bool IsFree() override { return true; }
    Entity* GetEmplacedEntity() override { return nullptr; }
    CoreObject* GetEmplacedAIBody() override { return nullptr; }
    Array<Counted<CoreObject>> GetWeaponInterfaces() override { return {}; }

    CoreObject* mHolder = nullptr;
};

// Weapons and reaches are parallel lists: a test that adds a weapon must add its reach at the same
// index, as neither lookup checks the bounds.
class FakeBody final : public AICoverBody
{
public:
    Vector3 GetPosition() const override { return Vector3(); }
    bool AcceptsDirection(float heading, float elevation) const override
    {
        // Records the angles asked for, so that a test can read them after the call. The method is
        // const, which is why the two fields are mutable.
        mHeading = heading;
        mElevation = elevation;
        return mAccepts;
    }
    int32_t GetWeaponCount() const override { return static_cast<int32_t>(mWeapons.size()); }
    AICoverWeapon GetWeapon(int32_t index) const override { return mWeapons[index]; }
    // A target exactly at the reach still counts as reachable.
    bool CanReach(int32_t index, float distance) const override { return distance <= mReach[index]; }

    std::vector<AICoverWeapon> mWeapons;
    std::vector<float> mReach;
    bool mAccepts = true;
    mutable float mHeading = -1.0f;
    mutable float mElevation = -1.0f;
};

// Configuration and resource are null until a test sets them. Cases without a configuration
// therefore run with no fighting distance at all.
class FakeUser final : public AICoverUser
{
public:
    CoreObject* GetAgent() const override { return mAgent; }
    bool MayUseWaypoint(uint16_t) const override { return mMayUseWaypoint; }
    void GetKnownDangerAreas(Array<AIDangerArea*>& areas) const override
    {
        // Emptied first, so the caller's list ends up with just these areas. It receives bare
        // pointers; the references that keep the areas alive stay in mAreas, so the list must not
        // outlive this object.
        areas.Clear(false);
        for (const Counted<AIDangerArea>& area : mAreas)
        {
            areas.Add(area.Get());
        }
    }
    bool GetThreatEstimate(const AIObjectRef&, Vector3& position) const override
    {
        // The position is written in either case; the return value tells whether it is to be used.
        position = mEstimate;
        return mHasEstimate;
    }
    float GetHealth() const override { return 1.0f; }
    const AIIndividualConfig* GetConfiguration() const override { return mConfig.Get(); }
    const AIIndividualResource* GetResource() const override { return mResource.Get(); }

    CoreObject* mAgent = nullptr;
    bool mMayUseWaypoint = true;
    std::vector<Counted<AIDangerArea>> mAreas;
    bool mHasEstimate = false;
    Vector3 mEstimate;
    Counted<AIIndividualConfig> mConfig;
    Counted<AIIndividualResource> mResource;
};

// The transform moves without turning, which is enough here, as the tests use a marker only for
// its position.
Matrix4x4 At(float x, float y, float z)
{
    Matrix4x4 transform = Matrix4x4::Identity;
    transform.SetTranslation(Vector3(x, y, z));
    return transform;
}

// The id must match the one given to a weapon of the body, since that is how a weapon finds its
// preference.
void AddPreference(AIIndividualResource& resource, const char* id, const char* condition)
{
    auto* preference = new AIWeaponPreference();
    preference->mWeaponId = String(id);
    preference->mPreference = AssembleConditional(condition);
    AddCounted(resource.mPreferences, preference);
}

} // namespace

TEST(AIEmplacedWeaponCover, TheGunCoversATargetFromWhereTheUserMayStand)
{
    // Plain objects that serve as identities: the tests compare their addresses and use nothing
    // else of them.
    CoreObject user;
    CoreObject other;
    CoreObject rifle;
    CoreObject pistol;
    Counted<AIMarker> marker(new AIMarker());
    // Ten units from the body along +y, the distance that the reaches and fighting distances below
    // are measured against.
    marker->SetLocalTransform(At(0.0f, 10.0f, 0.0f));
    const AIObjectRef target = AIMarkerInterface::MakeRef(marker.Get());

    enum Change
    {
        kNothing,
        kHeldByOther,
        kHeldByUser,
        kWaypointRefused,
        kInsideKnownDanger,
        kOnTheDangerEdge,
        kDangerElsewhere,
        kNoObjectTarget,
        kOutsideFightingDistance,
        kEqualFightingEnds,
        kEstimateOutsideFightingDistance,
        kDirectionRefused,
        kNoWeaponReady,
        kPistolJustFired,
        kPistolOutOfReach,
    };
    struct Case
    {
        Change change;
        bool covers;
        CoreObject* weapon;
    };
    // With nothing changed, both weapons are usable and the pistol wins with 0.8 against 0.5. A
    // refusal must also clear the weapon. Without an object target the gun still covers, but no
    // weapon is chosen.
    const Case cases[] = {
        {kNothing, true, &pistol},
        {kHeldByOther, false, nullptr},
        {kHeldByUser, true, &pistol},
        {kWaypointRefused, false, nullptr},
        {kInsideKnownDanger, false, nullptr},
        {kOnTheDangerEdge, false, nullptr},
        {kDangerElsewhere, true, &pistol},
        {kNoObjectTarget, true, nullptr},
        {kOutsideFightingDistance, false, nullptr},
        {kEqualFightingEnds, true, &pistol},
        {kEstimateOutsideFightingDistance, false, nullptr},
        {kDirectionRefused, false, nullptr},
        {kNoWeaponReady, false, nullptr},
        {kPistolJustFired, true, &rifle},
        {kPistolOutOfReach, true, &rifle},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.change));
        // All fakes are made anew for each row, so a claim or a danger area from one case cannot
        // reach the next.
        FakeGun gun;
        FakeBody body;
        body.mWeapons = {{&rifle, String("rifle"), false, false, 0.0f},
                         {&pistol, String("pistol"), false, false, 0.0f}};
        body.mReach = {100.0f, 50.0f};
        FakeUser fake;
        fake.mAgent = &user;
        fake.mResource.Reset(new AIIndividualResource());
        AddPreference(*fake.mResource, "rifle", "result 0.5");
        // TIME is the time since the weapon was last used. The pistol drops to -1 during the first
        // two seconds and is worth 0.8 after that.
        AddPreference(*fake.mResource, "pistol", "if TIME < 2; result -1; else; result 0.8; end");
        // A copy, so that the case without a target can blank it and leave the shared reference
        // intact for later rows.
        AIObjectRef aim = target;
        // Far enough from the last use time of 0 that the pistol counts as long unused: 100 - 0 is
        // not below 2.
        float now = 100.0f;
        auto addArea = [&fake](Vector3 position, float radius)
        {
            Counted<AIDangerArea> area(new AIDangerArea());
            area->mPosition = position;
            area->mRadius = radius;
            fake.mAreas.push_back(area);
        };
        auto setRange = [&fake](float minimum, float maximum)
        {
            fake.mConfig.Reset(new AIIndividualConfig());
            fake.mConfig->mFightingDistance = FloatRange(minimum, maximum);
        };
        switch (c.change)
        {
            case kHeldByOther:
                (void)gun.Claim(&other);
                break;
            case kHeldByUser:
                (void)gun.Claim(&user);
                break;
            case kWaypointRefused:
                fake.mMayUseWaypoint = false;
                break;
            case kInsideKnownDanger:
                // The centre is about 1.41 from the body, inside the radius of 2.
                addArea(Vector3(1, 1, 0), 2.0f);
                break;
            case kOnTheDangerEdge:
                // The body is exactly 3 from the centre, equal to the radius: the edge belongs to
                // the danger.
                addArea(Vector3(3, 0, 0), 3.0f);
                break;
            case kDangerElsewhere:
                // This area lies around the target and is 10 from the body, so danger at the
                // target alone does not forbid the gun.
                addArea(Vector3(0, 10, 0), 2.0f);
                break;
            case kNoObjectTarget:
                aim = AIObjectRef();
                break;
            case kOutsideFightingDistance:
                // The target at 10 is nearer than the minimum of 20.
                setRange(20.0f, 30.0f);
                break;
            case kEqualFightingEnds:
                // Equal ends set no limit. Read as a range, 5 to 5 would refuse the target at 10.
                setRange(5.0f, 5.0f);
                break;
            case kEstimateOutsideFightingDistance:
                setRange(5.0f, 15.0f);
                fake.mHasEstimate = true;
                // The marker at 10 lies within 5 to 15, but the estimate at 20 does not. The
                // refusal shows that an estimate, where there is one, replaces the true position.
                fake.mEstimate = Vector3(0, 20, 0);
                break;
            case kDirectionRefused:
                body.mAccepts = false;
                break;
            case kNoWeaponReady:
                // Each weapon is ruled out for a different reason, reloading for the rifle and
                // spent for the pistol, so both conditions are needed for the refusal.
                body.mWeapons[0].mReloading = true;
                body.mWeapons[1].mSpent = true;
                break;
            case kPistolJustFired:
                // One second since the last use is below 2, so the pistol's program gives -1 and
                // the rifle wins with 0.5.
                body.mWeapons[1].mLastUseTime = now - 1.0f;
                break;
            case kPistolOutOfReach:
                // A reach of 5 falls short of the target at 10, which leaves the rifle despite its
                // lower preference.
                body.mReach[1] = 5.0f;
                break;
            case kNothing:
                break;
        }
        // Starts at an object that no case expects, so a call that left the weapon unwritten would
        // fail, including the cases that expect null.
        CoreObject* weapon = &other;
        EXPECT_EQ(CanCover(gun, body, fake, aim, now, weapon), c.covers);
        EXPECT_EQ(weapon, c.weapon);
    }
}

// The direction the gun must turn to: the heading from +y towards -x and the elevation of the unit direction.
TEST(AIEmplacedWeaponCover, TheGunIsAskedForTheDirectionOfTheTarget)
{
    CoreObject user;
    CoreObject rifle;
    Counted<AIMarker> marker(new AIMarker());
    // The offset (-10, 0, 10) has the unit direction of about (-0.707, 0, 0.707). Its flat part
    // points along -x, a quarter turn from +y, which gives the heading 1.5707963; the arcsine of
    // 0.707 gives the elevation 0.7853982.
    marker->SetLocalTransform(At(-10.0f, 0.0f, 10.0f));
    FakeGun gun;
    FakeBody body;
    body.mWeapons = {{&rifle, String("rifle"), false, false, 0.0f}};
    body.mReach = {100.0f};
    FakeUser fake;
    fake.mAgent = &user;
    fake.mResource.Reset(new AIIndividualResource());
    // A preference of 0 is still enough for the weapon to be chosen.
    AddPreference(*fake.mResource, "rifle", "result 0");
    CoreObject* weapon = nullptr;
    EXPECT_TRUE(CanCover(gun, body, fake, AIMarkerInterface::MakeRef(marker.Get()), 0.0f, weapon));
    EXPECT_EQ(weapon, &rifle);
    EXPECT_NEAR(body.mHeading, 1.5707963f, 1e-5f);
    EXPECT_NEAR(body.mElevation, 0.7853982f, 1e-5f);
}
