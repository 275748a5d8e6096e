/*
 * Lets tests pose soldiers without a game world. Plain scripted things pass as engine objects by
 * way of a pointer cast, and one shared accessor turns them back to answer questions about them.
 * The soldier's body serves as its own facets, so a test sets its public fields and the code under
 * test sees the change at its next query. Place and object reference come from the linked thing,
 * while heading, aim angles and speeds are constants.
 */
#pragma once

// The scripted soldiers of the individual's tests and benchmarks: things that answer as soldiers do and the body of
// one standing at its thing's place. Header only, free of the test framework.

#include "ai/bodies/AIBodyInterface.h"
#include "ai/bodies/AIPosture.h"
#include "base/containers/Counted.h"
#include "tests/ai/bodies/AIBodyTestFakes.h"
#include "tests/ai/squads/perception/ScriptedPerceiver.h"

#include <vector>

namespace individual_test
{

using perception_test::Thing;
using perception_test::Things;

// The scripted things as soldiers see them: their health is also their health ratio.
class SoldierThings : public Things
{
public:
    static SoldierThings& Soldiers()
    {
        static SoldierThings instance;
        return instance;
    }
    // The pointer is a Thing in disguise, undoing the cast made in Ref; a real CoreObject must not
    // be passed here.
    float GetHealthFraction(CoreObject* object) const override { return reinterpret_cast<Thing*>(object)->mHealth; }
};

// No copy is made: the reference is built on the address of the caller's thing, so the thing has
// to outlive its use.
inline AIObjectRef Ref(Thing& thing)
{
    return AIObjectRef(&SoldierThings::Soldiers(), reinterpret_cast<CoreObject*>(&thing));
}

// A body of a soldier standing at its owner's place: its posture (none when mHasPosture is off), its weapons in
// order with the current one, free turning unless mFixedMount, and its eye looking along mLookDirection.
class SoldierBody : public AIBodyInterface,
                    public AIBodyPostureFacet,
                    public AIBodyWeaponFacet,
                    public AIBodyMoveFacet,
                    public AIBodyLookFacet
{
public:
    // Read at the time of the call, so moving the thing moves the body and its eye.
    Vector3 GetPosition() const override { return mThing != nullptr ? mThing->mPosition : Vector3(); }
    float GetHeading() const override { return 0.0f; }
    float GetPitch() const override { return 0.0f; }
    AIObjectRef GetObjectRef() const override { return mThing != nullptr ? Ref(*mThing) : AIObjectRef(); }
    AIBodyPostureFacet* GetPostureFacet() override { return mHasPosture ? this : nullptr; }
    const AIBodyPostureFacet* GetPostureFacet() const override { return mHasPosture ? this : nullptr; }
    // Turning the flag off hides the weapons but keeps the list. With the flag on and an empty
    // list there is still a facet, with count 0 and no current weapon.
    AIBodyWeaponFacet* GetWeaponFacet() override { return mHasWeapons ? this : nullptr; }
    const AIBodyWeaponFacet* GetWeaponFacet() const override { return mHasWeapons ? this : nullptr; }
    AIBodyMoveFacet* GetMoveFacet() override { return this; }
    const AIBodyMoveFacet* GetMoveFacet() const override { return this; }
    AIBodyLookFacet* GetLookFacet() override { return this; }
    const AIBodyLookFacet* GetLookFacet() const override { return this; }

    // Posture.
    AIBodyInterface* GetBody() const override { return const_cast<SoldierBody*>(this); }
    const AIPosture& GetPosture() const override { return AIPosture::Get(mPosture); }

    // Weapons.
    int32_t GetWeaponCount() const override { return int32_t(mWeapons.size()); }
    // The index is not checked and must lie in 0 to count - 1.
    AIWeaponInterface* GetWeapon(int32_t index) const override { return mWeapons[size_t(index)].Get(); }
    AIWeaponInterface* GetCurrentWeapon() const override
    {
        // An index past the end also means empty hands: mCurrent = 2 with two weapons gives null.
        return mCurrent >= 0 && size_t(mCurrent) < mWeapons.size() ? mWeapons[size_t(mCurrent)].Get() : nullptr;
    }
    float GetMaxAimHeadingSpeed() const override { return 1.0f; }
    float GetMaxAimPitchSpeed() const override { return 1.0f; }
    float GetMinAimSpeed() const override { return 0.1f; }
    void SetAimProfile(AIAimProfile*) override {}
    // Aim is not simulated: the vector passed in stays as it was and the aim angles remain 0.
    void UpdateAim(float, Vector3&, const Vector3&) override {}
    void NoteShot() override {}
    void RerollAimError() override {}
    void ResetAim() override {}
    float GetAimHeading() const override { return 0.0f; }
    float GetAimHeadingOffset() const override { return 0.0f; }
    float GetAbsoluteAimPitch() const override { return 0.0f; }
    float GetAimPitch() const override { return 0.0f; }
    bool IsInAimRange(float heading, float pitch) const override
    {
        // Both ends count as inside: with the default ranges a heading of 10 passes and 10.1 does
        // not.
        return heading >= mHeadings.mMinimum && heading <= mHeadings.mMaximum && pitch >= mPitches.mMinimum &&
               pitch <= mPitches.mMaximum;
    }
    void GetAimRanges(FloatRange& heading, FloatRange& pitch) const override
    {
        heading = mHeadings;
        pitch = mPitches;
    }

    // Movement.
    Vector3 GetVelocity() const override { return Vector3(); }
    float GetMaxSpeed() const override { return 3.0f; }
    float GetTurnRate() const override { return 3.0f; }
    float GetMaxTurnSpeed() const override { return 3.0f; }
    bool MovesOnGround() const override { return !mFixedMount; }

    // Looking.
    Vector3 GetEyePosition() const override { return GetPosition() + Vector3(0.0f, 0.0f, 1.6f); }
    Vector3 GetLookDirection() const override { return mLookDirection; }
    float GetLookHeading() const override { return 0.0f; }
    float GetLookPitch() const override { return 0.0f; }
    // Writes nothing, so the caller's ranges keep their earlier values.
    void GetLookRanges(FloatRange&, FloatRange&) const override {}
    bool IsLineBlocked(const Vector3&, AILineHit*, const Vector3&, int32_t& queryCount) const override
    {
        // The count is set, not added to, and the hit record stays unwritten because no line is
        // ever blocked.
        queryCount = 1;
        return false;
    }

    // The list keeps the weapon alive, and the returned reference survives later additions because
    // growth moves only the handles.
    TestAIWeapon& AddWeapon()
    {
        mWeapons.emplace_back(new TestAIWeapon());
        // Only empty hands are filled, and with the first weapon, not the new one: after mCurrent
        // = -1 with two listed, adding a third selects index 0.
        if (mCurrent < 0)
        {
            mCurrent = 0;
        }
        return *mWeapons.back();
    }

    // Not owned; it must outlive the body or be reset to null.
    Thing* mThing = nullptr;
    bool mHasPosture = true;
    int32_t mPosture = AIPosture::kStanding;
    bool mHasWeapons = true;
    bool mFixedMount = false;
    std::vector<Counted<TestAIWeapon>> mWeapons;
    // Negative means nothing in hand. Weapons put straight into mWeapons are not selected, so the
    // test then sets this itself.
    int32_t mCurrent = -1;
    FloatRange mHeadings = FloatRange(-10.0f, 10.0f);
    FloatRange mPitches = FloatRange(-10.0f, 10.0f);
    Vector3 mLookDirection = Vector3(0.0f, 1.0f, 0.0f);
};

} // namespace individual_test
