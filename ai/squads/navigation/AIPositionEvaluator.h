#pragma once

#include "ai/squads/AICapsule.h"
#include "ai/squads/navigation/AIWaypointRef.h"
#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/math/Vector.h"
#include "entity/services/AIDangerArea.h"

#include <cstdint>

// Where an individual should go, scored over the waypoints of a region: the picking steps describe the situation in a
// query, the value of each criterion in the weights, and choose among the candidates the evaluator sorts best first.
// Both records live on the caller's stack for one question; the evaluator keeps no state. Main thread only (the
// current terrain manager and collision world are read).
//
// Scores are summed in 64 bits and held within 0 to 65535 once every criterion has added its part, so a sum that
// passes either end ranks as the end it passed rather than wrapping round; sums inside the range are those of 16-bit
// arithmetic. A criterion whose weights would divide by zero (an anchor range of 0, a danger step of 0, a range band
// whose outer radii are equal) adds nothing.
class AIPositionQuery
{
public:
    // The criteria switches of the flag word.
    static constexpr uint32_t kFollowOneWay = 0x0001;
    static constexpr uint32_t kUnclaimed = 0x0002;
    static constexpr uint32_t kCloseness = 0x0004;
    // A target is set: every target-relative criterion runs, over the first 192 candidates only.
    static constexpr uint32_t kTarget = 0x0008;
    static constexpr uint32_t kFacing = 0x0010;
    static constexpr uint32_t kViewOfTarget = 0x0020;
    static constexpr uint32_t kThreats = 0x0040;
    static constexpr uint32_t kTargetView = 0x0080;
    static constexpr uint32_t kNeighbourCover = 0x0100;
    static constexpr uint32_t kSeenByTarget = 0x0200;
    static constexpr uint32_t kRangeBand = 0x0400;
    static constexpr uint32_t kOutOfSight = 0x0800;
    static constexpr uint32_t kCapsules = 0x1000;
    static constexpr uint32_t kTacticalValue = 0x2000;
    static constexpr uint32_t kLowCoverSectors = 0x4000;
    static constexpr uint32_t kFlagByte = 0x8000;

    struct Threat
    {
        Vector3 mPosition;
        uint16_t mWaypoint = 65535;
    };
    struct Capsule
    {
        AICapsule mCapsule;
        uint8_t mFlag = 0;
    };

    void SetAnchorWaypoint(uint16_t waypoint) { mAnchorWaypoint = waypoint; }
    void SetTarget(const Vector3& position, uint16_t waypoint);
    void AddThreat(const Vector3& position, uint16_t waypoint);
    void SetRangeBand(const Vector3& ownPosition, float r1, float r2, float r3);
    void SetCoverSector(int sector) { mCoverSectors |= 1u << (sector & 15); }
    void AddCapsule(const AICapsule& capsule, uint8_t flag);
    void AddDangerArea(AIDangerArea* area) { mDangerAreas.Add(Counted<AIDangerArea>(area)); }

    uint32_t mFlags = 0;
    AIWaypointRef mRegion;
    uint16_t mKeepWaypoint = 65535;
    Array<uint16_t> mExcluded;
    uint16_t mAnchorWaypoint = 65535;
    Vector3 mTargetPosition;
    uint16_t mTargetWaypoint = 65535;
    Array<Threat> mThreats;
    int32_t mViewMode = 0;
    // 1 makes the target's view strict; 0 lets a waypoint seen standing count without a target waypoint.
    int32_t mSeenMode = 0;
    Vector3 mOwnPosition;
    float mBandRadii[3] = {};
    Vector3 mFacing{0.0f, 1.0f, 0.0f};
    Array<Vector3> mSpacingPositions;
    // Sectors relative to the direction towards the target.
    uint32_t mCoverSectors = 0;
    Vector3 mSightPoint;
    Array<Counted<AIDangerArea>> mDangerAreas;
    Array<Capsule> mCapsules;
};

// The value of each criterion, 31 signed words.
class AIPositionWeights
{
public:
    enum Word
    {
        kClaimGroup = 0,
        kClaimMask = 1,
        kUnclaimedBonus = 2,
        kCloseness = 3,
        kAnchorWeight = 4,
        kAnchorRange = 5,
        kFlagByteBonus = 6,
        kViewGrade3 = 7,
        kViewGrade2 = 8,
        kViewGrade1 = 9,
        kTargetViewA = 10,
        kTargetViewB = 11,
        kTargetViewCover = 12,
        kNeighbourCover = 13,
        kThreatsHiddenAll = 14,
        kThreatsHiddenSome = 15,
        kThreatsNoPartial = 16,
        kSeenGrade0 = 17,
        kSeenGrade2 = 18,
        kSeenGrade1 = 19,
        kBandNearSide = 20,
        kBandWeight = 21,
        kFacing = 22,
        kSpacing = 23,
        kCoverSectors = 24,
        kOutOfSight = 25,
        kDangerTotal = 26,
        kDangerStep = 27,
        kCapsuleFlagged = 28,
        kCapsuleUnflagged = 29,
        kTacticalValue = 30,
        kWordCount = 31,
    };

    AIPositionWeights() { mWords[kClaimGroup] = -1; }

    // The querying agent's claim group and its claim mask of the kind bits.
    void SetOrigin(int32_t claimGroup, uint32_t kindBits);
    void SetAnchorWeights(int32_t weight, int32_t range) { Set(kAnchorWeight, weight, range); }
    void SetVisibilityWeights(int32_t a, int32_t b, int32_t c) { Set(kViewGrade3, a, b, c); }
    void SetTargetViewWeights(int32_t a, int32_t b, int32_t c) { Set(kTargetViewA, a, b, c); }
    void SetThreatWeights(int32_t a, int32_t b, int32_t c) { Set(kThreatsHiddenAll, a, b, c); }
    void SetSeenByTargetWeights(int32_t a, int32_t b, int32_t c) { Set(kSeenGrade0, a, b, c); }
    void SetRangeBandWeights(int32_t a, int32_t b) { Set(kBandNearSide, a, b); }
    void SetDangerWeights(int32_t a, int32_t b) { Set(kDangerTotal, a, b); }

    int32_t operator[](int word) const { return mWords[word]; }
    int32_t& operator[](int word) { return mWords[word]; }

private:
    void Set(int first, int32_t a, int32_t b)
    {
        mWords[first] = a;
        mWords[first + 1] = b;
    }
    void Set(int first, int32_t a, int32_t b, int32_t c)
    {
        Set(first, a, b);
        mWords[first + 2] = c;
    }

    int32_t mWords[kWordCount] = {};
};

namespace AIPositionEvaluator
{

// At most this many candidates are scored by the target-relative criteria and answered with a target.
constexpr int kMaxTargetCandidates = 192;

// The candidates of the query's region scored and sorted best first (the higher score, then the higher id) into the
// scratch list, which holds an AIWaypointBuffer's entries; the count. 0 when the region has no centre, without
// navigation, or without a list.
int Evaluate(const AIPositionQuery& query, const AIPositionWeights& weights, AIWaypointScore* scratch);

} // namespace AIPositionEvaluator
