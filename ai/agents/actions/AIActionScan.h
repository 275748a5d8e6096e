#pragma once

#include "ai/agents/actions/AIIndividualAction.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"

#include <cstdint>

class AIBodyGoalTarget;
class AIThreatKnowledge;
struct AIThreat;

// Looks around for a drawn time: turns to a chosen heading (a threat, a watch point of a watch order, the squad's
// outward side, or the open direction watched least lately), then glances to and fro within 11 degrees of it and
// 5 of level; with a threat seen at the start it follows that threat instead. A calm scan gives way as soon as a
// threat is recent, any scan as soon as one is seen. The glances aim the weapon when the individual is alerted and
// armed, else they move the eyes.
class AIActionScan : public AIIndividualAction
{
    DROVMARK_DECLARE_CLASS(AIActionScan)

public:
    static constexpr int32_t kTurningCalm = 0;
    static constexpr int32_t kLookingCalm = 1;
    static constexpr int32_t kTurningRecent = 2;
    static constexpr int32_t kLookingRecent = 3;
    static constexpr int32_t kTracking = 4;
    // A threat out of sight for less than this is still recent.
    static constexpr float kRecentTime = 6.0f;
    static constexpr float kGlanceHeading = 0.19198623f;
    static constexpr float kGlancePitch = 0.087266475f;
    static constexpr float kGlanceDistance = 12.0f;
    static constexpr float kGlanceCone = 0.017453294f;
    static constexpr float kTrackTolerance = 0.5f;
    // Moving less than this since the last probe does not probe the surroundings again.
    static constexpr float kProbeDistance = 0.01f;
    // A sector nearer than this to a wall is no direction to look in.
    static constexpr float kOpenDistance = 2.0f;
    // A clear distance beyond this lets the eyes reach a threat or watch point however far it is.
    static constexpr float kFarEnough = 4.0f;
    static constexpr uint16_t kNoWaypoint = 65535;

    int32_t Init(AIAgent& agent, float time) override;
    int32_t Update(AIAgent& agent, const AITimeSlice& slice) override;

    // The heading the scan turns to: the first of the eight rules that gives one. Draws up to three top bytes.
    float ChooseScanHeading(AIAgent& agent, AIThreatKnowledge& threats);
    // The heading towards the threat's last seen place, accepted when the body can face it and the eyes reach that
    // far in its sector.
    static bool ThreatScanHeading(AIAgent& agent, const AIThreat& threat, float& heading);
    // Free-moving bodies face every heading; the others only those within their eyes' and weapons' turning ranges.
    static bool CanFaceHeading(AIAgent& agent, float heading);
    static bool IsOpenScanSector(AIAgent& agent, float heading);
    // Whether the heading lies on the long arc between the bearings a and b (a included, b not).
    static bool IsInOutwardArc(float a, float b, float heading);
    // Turns the weapon or the eyes towards the base heading; true once on target.
    bool LookTowardHeading(AIAgent& agent);

    // The first threat in ranking order that is seen now, or that is in sight or was less than 6 s ago.
    static AIThreat* FindSeenThreat(const AIThreatKnowledge& threats);
    static AIThreat* FindRecentThreat(const AIThreatKnowledge& threats);
    // The heading of a direction's horizontal part, in [0, 2pi).
    static float HeadingOfDirection(const Vector3& direction);
    // The visibility grade (0 in view lying, 3 out of view) between two waypoints; 3 when either is not one of the
    // level's or there is no navigation.
    static int32_t GetWaypointGrade(uint16_t from, uint16_t to, bool strict);
    // One draw of the AI generator in [0, 1), and one top byte of its state (0 to 255); a generator of their own
    // stands in while there is no AI manager.
    static float Draw(const char* site);
    static uint32_t DrawTopByte(const char* site);
    // The sign bit of the generator's state, 0 or 1, as one draw.
    static uint32_t DrawTopBit(const char* site);

    Vector3 mLastProbePosition{3.4028235e38f, 3.4028235e38f, 3.4028235e38f};
    int32_t mMode = kTurningCalm;
    float mBaseHeading = 0.0f;
    float mRemainingTime = 0.0f;
    float mSubScanTimer = 0.0f;
    float mLookHeading = 0.0f;
    float mLookPitch = 0.0f;

private:
    // The aim goal when the individual is alerted and armed, else the look goal; posted in the main slot. Null when
    // the body has no such goal.
    AIBodyGoalTarget* PostGlanceGoal(AIAgent& agent, bool& aiming);
};
