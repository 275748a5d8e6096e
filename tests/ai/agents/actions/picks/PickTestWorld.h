#pragma once

#include "ai/agents/config/AIIndividualConfig.h"
#include "ai/bodies/AIPosture.h"
#include "ai/squads/navigation/AIDirectionSectors.h"
#include "ai/squads/navigation/AITerrainManager.h"
#include "tests/ai/agents/actions/ActionTestWorld.h"
#include "tests/ai/squads/navigation/NavigationTestLevel.h"
#include "tools/navbuild/NavBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

// The world of the position-pick tests: a navigation laid out point by point with the links and the visibility each
// test wants, and an individual whose body can take any posture and reports the lines it is asked about.

namespace pick_test
{

// The visibility byte a viewer's sector holds to see a waypoint 2 to 24 m away (range codes 1 to 3) at a grade: 0
// lying down, 1 crouching, 2 standing only, 3 not at all. A waypoint that is looked at sees back standing (0x07).
inline uint8_t GradeByte(int grade)
{
    static constexpr uint8_t kBytes[4] = {0x3F, 0xDF, 0x07, 0x00};
    return kBytes[grade & 3];
}

struct Map
{
    Map() { RegisterAI(); }

    uint16_t Add(float x, float y, uint8_t radius64 = 64, uint8_t flags = 0)
    {
        navbuild::NavWaypoint waypoint;
        waypoint.mX = x;
        waypoint.mY = y;
        waypoint.mFlags = flags;
        waypoint.mRadius64 = radius64;
        data.mWaypoints.push_back(waypoint);
        data.mLinks.emplace_back();
        data.mCosts.emplace_back();
        data.mVisibility.push_back({});
        data.mTactical[0].push_back({});
        data.mTactical[1].push_back({});
        data.mAreaMap.push_back(255);
        return static_cast<uint16_t>(data.mWaypoints.size() - 1);
    }
    // A two-way link of the cost (tenths of a metre).
    void Link(uint16_t a, uint16_t b, uint8_t cost)
    {
        for (const auto& [from, to] : {std::pair{a, b}, std::pair{b, a}})
        {
            std::vector<uint16_t>& ids = data.mLinks[from];
            const auto at = std::lower_bound(ids.begin(), ids.end(), to) - ids.begin();
            ids.insert(ids.begin() + at, to);
            data.mCosts[from].insert(data.mCosts[from].begin() + at, cost);
        }
    }
    // An area of the waypoints (the next area index).
    uint8_t AddArea(const char* name, const std::vector<uint16_t>& waypoints)
    {
        const auto index = static_cast<uint8_t>(data.mAreas.size());
        data.mAreas.push_back(navbuild::NavArea{name, waypoints.front(), waypoints});
        for (uint16_t waypoint : waypoints)
        {
            data.mAreaMap[waypoint] = index;
        }
        return index;
    }
    // Every sector of the waypoint's row.
    void SetRow(uint16_t waypoint, uint8_t byte) { data.mVisibility[waypoint].fill(byte); }
    // What the viewer sees of the waypoint (the viewer's sector towards it); the waypoint sees back standing.
    void SetGrade(uint16_t viewer, uint16_t waypoint, int grade)
    {
        const navbuild::NavWaypoint& a = data.mWaypoints[viewer];
        const navbuild::NavWaypoint& b = data.mWaypoints[waypoint];
        data.mVisibility[viewer][size_t(GetDirectionSector(b.mX - a.mX, b.mY - a.mY))] = GradeByte(grade);
        for (uint8_t& byte : data.mVisibility[waypoint])
        {
            byte |= 0x07;
        }
    }
    void Load(NavigationTestLevel& level)
    {
        navbuild::NavMap map;
        map.mName = "Picks";
        ASSERT_TRUE(level.LoadText(navbuild::WriteNavText(map, data)));
        ASSERT_TRUE(level.Terrain().HasNavigation());
    }
    Vector3 At(uint16_t waypoint) const
    {
        return Vector3(data.mWaypoints[waypoint].mX, data.mWaypoints[waypoint].mY, 0.0f);
    }

    navbuild::NavData data;
};

// A body that can take every posture and answers lines blocked from the heights the test lists.
class PickBody : public action_test::Body, public AIBodyPostureFacet, public AIBodyLookFacet
{
public:
    AIBodyInterface* GetBody() const override { return const_cast<PickBody*>(this); }
    AIBodyPostureFacet* GetPostureFacet() override { return mHasPostures ? this : nullptr; }
    const AIBodyPostureFacet* GetPostureFacet() const override { return mHasPostures ? this : nullptr; }
    AIBodyLookFacet* GetLookFacet() override { return this; }
    const AIBodyLookFacet* GetLookFacet() const override { return this; }

    const AIPosture& GetPosture() const override { return AIPosture::Get(AIPosture::kStanding); }
    bool AllowsPosture(const AIPosture& posture) const override
    {
        return std::find(mRefused.begin(), mRefused.end(), posture.mId) == mRefused.end();
    }
    Vector3 GetEyePosition() const override { return mPosition; }
    Vector3 GetLookDirection() const override { return Vector3(0.0f, 1.0f, 0.0f); }
    float GetLookHeading() const override { return 0.0f; }
    float GetLookPitch() const override { return 0.0f; }
    void GetLookRanges(FloatRange&, FloatRange&) const override {}
    bool IsLineBlocked(const Vector3& from, AILineHit*, const Vector3&, int32_t& queryCount) const override
    {
        queryCount = 1;
        mLineHeights.push_back(from.z);
        return std::find(mBlockedHeights.begin(), mBlockedHeights.end(), from.z) != mBlockedHeights.end();
    }

    bool mHasPostures = true;
    std::vector<int32_t> mRefused;
    std::vector<float> mBlockedHeights;
    mutable std::vector<float> mLineHeights;
};

// An individual on the pick body, standing on a waypoint of the loaded map, with a gun in hand.
struct PickRig
{
    PickRig()
    {
        RegisterAI();
        self.mKind = 2;
        body->mOwner = action_test::Things::Ref(self);
        body->mWeapons.push_back(&gun);
        body->mCurrent = 0;
        AddCounted(resource->mConfigurations, configuration);
        resource->mConfigurationCondition = AssembleConditional("result 0");
        resource->ApplyTo(*individual);
        individual->Attach(body.Get(), action_test::Things::Ref(self), true);
        individual->GetThreats().Init(nullptr, action_test::Things::Ref(self), nullptr);
    }

    // The individual stands on the waypoint.
    void StandOn(const Map& map, uint16_t waypoint)
    {
        self.mWaypoint = waypoint;
        self.mPosition = map.At(waypoint);
        body->mPosition = self.mPosition;
        individual->ResetAreaOfOperation();
    }
    // A confirmed threat of the thing, seen at the sight level, estimated where the thing stands.
    AIThreat& AddThreat(action_test::Thing& thing, float sightLevel, float confirmation = 1.0f)
    {
        AIThreat* threat = individual->GetThreats().AddThreat(action_test::Things::Ref(thing));
        threat->mConfirmation = confirmation;
        threat->mSightLevel = sightLevel;
        threat->mEstimatedPosition = thing.mPosition;
        threat->mEstimatedWaypoint = thing.mWaypoint;
        return *threat;
    }

    action_test::Thing self;
    action_test::Weapon gun{"gun"};
    Counted<PickBody> body{new PickBody()};
    Counted<AIIndividual> individual{new AIIndividual()};
    Counted<AIIndividualResource> resource{new AIIndividualResource()};
    // The one configuration, in force from the start.
    AIIndividualConfig* configuration = new AIIndividualConfig();
};

} // namespace pick_test
