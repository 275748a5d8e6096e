#pragma once

#include "ai/agents/AIIndividual.h"
#include "ai/agents/AISignalType.h"
#include "ai/agents/config/AIIndividualConfig.h"
#include "ai/agents/config/AIIndividualResource.h"
#include "ai/bodies/AIBodyInterface.h"
#include "ai/bodies/AIPosture.h"
#include "ai/bodies/skills/AISkillBase.h"
#include "ai/squads/perception/AIFaction.h"
#include "base/containers/Counted.h"
#include "entity/services/AIManagerService.h"
#include "tests/ai/AITestAgents.h"
#include "tests/ai/bodies/AIBodyTestFakes.h"
#include "tests/ai/squads/perception/ScriptedPerceiver.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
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
    float GetHealthFraction(CoreObject* object) const override { return reinterpret_cast<Thing*>(object)->mHealth; }
};

inline AIObjectRef Ref(Thing& thing)
{
    return AIObjectRef(&SoldierThings::Soldiers(), reinterpret_cast<CoreObject*>(&thing));
}

// A manager that counts the individuals it is told are disabled and enabled again.
class CountingManager : public RecordingAIManagerBase
{
public:
    void OnIndividualDisabled(AIAgent* agent) override
    {
        ++mDisabled;
        RecordingAIManagerBase::OnIndividualDisabled(agent);
    }
    void OnIndividualEnabled(AIAgent* agent) override
    {
        ++mEnabled;
        RecordingAIManagerBase::OnIndividualEnabled(agent);
    }

    int mDisabled = 0;
    int mEnabled = 0;
};

// An individual that writes the name of every typed line handed to Say into the trace.
class SayingIndividual : public AIIndividual
{
public:
    using AIIndividual::Say;
    void Say(const AISignal& line) override
    {
        if (line.mType != nullptr && mSaid != nullptr)
        {
            mSaid->push_back(line.mType->GetName().GetText());
        }
        AIIndividual::Say(line);
    }

    std::vector<std::string>* mSaid = nullptr;
};

// A body of a soldier standing at its owner's place: its posture (none when mHasPosture is off), its weapons in
// order with the current one, and free turning unless mFixedMount.
class SoldierBody : public AIBodyInterface,
                    public AIBodyPostureFacet,
                    public AIBodyWeaponFacet,
                    public AIBodyMoveFacet,
                    public AIBodyLookFacet
{
public:
    Vector3 GetPosition() const override { return mThing != nullptr ? mThing->mPosition : Vector3(); }
    float GetHeading() const override { return 0.0f; }
    float GetPitch() const override { return 0.0f; }
    AIObjectRef GetObjectRef() const override { return mThing != nullptr ? Ref(*mThing) : AIObjectRef(); }
    AIBodyPostureFacet* GetPostureFacet() override { return mHasPosture ? this : nullptr; }
    const AIBodyPostureFacet* GetPostureFacet() const override { return mHasPosture ? this : nullptr; }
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
    AIWeaponInterface* GetWeapon(int32_t index) const override { return mWeapons[size_t(index)].Get(); }
    AIWeaponInterface* GetCurrentWeapon() const override
    {
        return mCurrent >= 0 && size_t(mCurrent) < mWeapons.size() ? mWeapons[size_t(mCurrent)].Get() : nullptr;
    }
    float GetMaxAimHeadingSpeed() const override { return 1.0f; }
    float GetMaxAimPitchSpeed() const override { return 1.0f; }
    float GetMinAimSpeed() const override { return 0.1f; }
    void SetAimProfile(AIAimProfile*) override {}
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
    Vector3 GetLookDirection() const override { return Vector3(0.0f, 1.0f, 0.0f); }
    float GetLookHeading() const override { return 0.0f; }
    float GetLookPitch() const override { return 0.0f; }
    void GetLookRanges(FloatRange&, FloatRange&) const override {}
    bool IsLineBlocked(const Vector3&, AILineHit*, const Vector3&, int32_t& queryCount) const override
    {
        queryCount = 1;
        return false;
    }

    TestAIWeapon& AddWeapon()
    {
        mWeapons.emplace_back(new TestAIWeapon());
        if (mCurrent < 0)
        {
            mCurrent = 0;
        }
        return *mWeapons.back();
    }

    Thing* mThing = nullptr;
    bool mHasPosture = true;
    int32_t mPosture = AIPosture::kStanding;
    bool mHasWeapons = true;
    bool mFixedMount = false;
    std::vector<Counted<TestAIWeapon>> mWeapons;
    int32_t mCurrent = -1;
    FloatRange mHeadings = FloatRange(-10.0f, 10.0f);
    FloatRange mPitches = FloatRange(-10.0f, 10.0f);
};

// A skill that takes the idle goal and holds on to the body while mCanStop is off.
class HoldingSkill : public AISkillBase
{
public:
    void SetBody(AIBodyInterface*) override {}
    uint32_t GetBodyParts() const override { return 1; }
    bool CanRun(const AIBodyGoalContainer&) const override { return true; }
    bool CanExecute(const AIBodyGoal* goal) const override;
    bool CanStop(const AIBodyGoalContainer&) const override { return mCanStop; }
    void Update(const AIFrameTime&, AIBodyGoalContainer&) override {}

    bool mCanStop = true;
};

// Individuals of faction Blue (and their Red enemies) in a level with a current, installed AI manager whose signal
// manager knows a type for every line the tests look for.
class IndividualWorld : public testing::Test
{
protected:
    IndividualWorld();
    ~IndividualWorld() override;

    // A Blue (or Red) humanoid at the position, alive, with a named line type per call.
    Thing& AddThing(const Vector3& position, bool hostile = false);
    // A line type of that name for voice 0.
    AISignalType* AddLine(const char* name, float priority = 0.5f, float lifetime = 2.0f);
    // An individual of the resource (mResource unless given), attached to a new body at the thing's place and added
    // to the manager.
    SayingIndividual& AddIndividual(Thing& thing, AIIndividualResource* resource = nullptr);
    SoldierBody& BodyOf(const AIIndividual& individual);
    void SetTime(float time);
    // One think of the individual with the period 0.2 at the manager's game time.
    void Think(AIIndividual& individual);

    AILevelDatabase mLevel;
    Counted<CountingManager> mManager;
    AIManagerService* mPreviousService = nullptr;
    Counted<AIFaction> mBlue;
    Counted<AIFaction> mRed;
    Counted<AIIndividualResource> mResource;
    Counted<AIIndividualConfig> mConfiguration;
    std::deque<Thing> mThings;
    std::vector<Counted<SayingIndividual>> mIndividuals;
    std::vector<Counted<SoldierBody>> mBodies;
    std::vector<std::string> mSaid;
};

} // namespace individual_test
