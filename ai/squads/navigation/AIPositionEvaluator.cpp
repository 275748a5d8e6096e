/*
 * Scores waypoints for a position query and returns them best first. Evaluate lets the query's
 * region write its candidates into the caller's array, drops the excluded and the claimed ones in
 * place, then works out a value per candidate from the criteria that the query's flags and lists
 * turn on, scaled by the weights. ScoreHere handles what depends on the candidate alone or on
 * other places, ScoreTowardsTarget what is measured against the target. Sums stay in signed 64
 * bits and are cut to 16 bits at the end, so a negative criterion can offset a positive one
 * whatever their order.
 */
#include "ai/squads/navigation/AIPositionEvaluator.h"

#include "ai/squads/navigation/AIDirectionSectors.h"
#include "ai/squads/navigation/AITerrainManager.h"
#include "ai/squads/navigation/AIWaypointClaims.h"
#include "ai/squads/navigation/AIWaypointGrid.h"
#include "ai/squads/navigation/AIWaypointNeighbors.h"
#include "ai/squads/navigation/AIWaypointTacticalValues.h"
#include "ai/squads/navigation/AIWaypointVisibility.h"
#include "base/math/Box.h"
#include "core/object/GlobalContext.h"
#include "core/world/CollisionInterface.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

// Without the flag raised here Evaluate skips all target criteria, the range band included. The
// waypoint may be an id the level does not hold: the target is then judged by its direction and
// distance alone.
void AIPositionQuery::SetTarget(const Vector3& position, uint16_t waypoint)
{
    mFlags |= kTarget;
    mTargetPosition = position;
    mTargetWaypoint = waypoint;
}

// Raises no flag: the threats count only when the query carries kThreats as well.
void AIPositionQuery::AddThreat(const Vector3& position, uint16_t waypoint)
{
    if (mThreats.IsEmpty())
    {
        mThreats.Reserve(4);
    }
    mThreats.Add(Threat{position, waypoint});
}

// RangeBand expects the radii in rising order. They are distances from the target, so the band has
// no effect until a target is set; the own position serves only the near-side weight.
void AIPositionQuery::SetRangeBand(const Vector3& ownPosition, float r1, float r2, float r3)
{
    mFlags |= kRangeBand;
    mOwnPosition = ownPosition;
    mBandRadii[0] = r1;
    mBandRadii[1] = r2;
    mBandRadii[2] = r3;
}

// The flag picks which of two weights a candidate outside the capsule earns; any value but 0
// counts the same.
void AIPositionQuery::AddCapsule(const AICapsule& capsule, uint8_t flag)
{
    mFlags |= kCapsules;
    mCapsules.Add(Capsule{capsule, flag});
}

// Writes the group and the mask made from it together, because they must agree: the mask filters
// claimed candidates, while the group picks the tactical values and the claims that cost a
// candidate its unclaimed bonus.
void AIPositionWeights::SetOrigin(int32_t claimGroup, uint32_t kindBits)
{
    mWords[kClaimGroup] = claimGroup;
    mWords[kClaimMask] = AIWaypointClaims::MakeClaimMask(claimGroup, kindBits);
}

namespace
{

// The collision objects the out-of-sight line asks about.
constexpr uint64_t kSightLineMask = 0x8000000;
// Below this a length is taken for none (a binary exponent under -79).
constexpr float kEffectivelyZero = 0x1p-79f;

// Toward zero, as the criteria's products are cut; NaN adds nothing and the far ends hold where a 64-bit sum cannot
// overflow from them.
int64_t Trunc(double value)
{
    // Only NaN differs from itself. It has to be caught before the clamp, which would let it
    // through to an integer cast that is undefined for it.
    if (!(value == value))
    {
        return 0;
    }
    constexpr double kLimit = 1.0e15;
    return static_cast<int64_t>(std::clamp(value, -kLimit, kLimit));
}

// What one evaluation reads, checked once: every id below the count indexes every store.
struct Navigation
{
    const AITerrainManager* mTerrain = nullptr;
    const AIWaypointGrid* mGrid = nullptr;
    const AIWaypointNeighbors* mNeighbors = nullptr;
    const AIWaypointVisibility* mVisibility = nullptr;
    // May be null, unlike the grid, neighbours and visibility, which are used unchecked. ClaimWord
    // then reads 0, so each waypoint counts as unclaimed.
    const AIWaypointClaims* mClaims = nullptr;
    int mCount = 0;
    // The query's facing, the same for every candidate.
    int mFacingSector = 0;

    // Ask this before using an id that comes from the query or a neighbour list as an index; an id
    // of mCount or more stands for no waypoint.
    bool Holds(uint16_t waypoint) const { return waypoint < mCount; }
    Vector3 Position(uint16_t waypoint) const { return mGrid->Get(waypoint).GetPosition(); }
    uint16_t ClaimWord(uint16_t waypoint) const { return mClaims != nullptr ? mClaims->GetWord(waypoint) : 0; }
};

// A candidate leaves by taking the last one's place; the same place is looked at again.
template <typename Remove>
int RemoveWhere(AIWaypointScore* list, int count, Remove remove)
{
    for (int i = 0; i < count;)
    {
        if (remove(list[i].mId))
        {
            // The order is not kept: removing B from A B C D leaves A D C, and D is tested next.
            // Stepping on here would leave the moved entry untested.
            list[i] = list[count - 1];
            --count;
            continue;
        }
        ++i;
    }
    return count;
}

// Falls evenly from the weight at length 0 to nothing at the range, in fixed point with 8 fraction
// bits. Weight 100, range 50 and length 20 give 25600 / 50 = 512, then 30 * 512 >> 8 = 60. Longer
// lengths give 0, not a penalty.
int64_t Closeness(int64_t length, int32_t range, int32_t weight)
{
    // A range of 0 would divide by zero; taken as 1, it gives the full weight at length 0 and
    // nothing beyond.
    const int64_t r = range == 0 ? 1 : range;
    return (std::max<int64_t>(0, r - length) * ((int64_t(weight) * 256) / r)) >> 8;
}

// Grows with the squared distance from the point up to 16 units, and a blocked line counts like
// the full 16. With weight 2, a candidate 5 units away earns 50 in plain view and 512 behind a
// blocker.
int64_t OutOfSight(const Vector3& point, const Vector3& position, int32_t weight)
{
    float e = std::min((position - point).LengthSquared(), 256.0f);
    // The line test is made only where it can matter: from 16 units on the value is already at its
    // top, and within 1.2 units the candidate keeps its small value whatever stands between.
    if (e >= 1.44f && e < 256.0f)
    {
        CollisionInterface* collision = gGlobalContext.mCollisionInterface;
        CollisionBlockerCache cache;
        const Segment line(point, Vector3(position.x, position.y, position.z + 0.3f));
        // With no collision interface the line counts as clear.
        if (collision != nullptr && collision->TestLine(cache, line, CollisionFilter(kSightLineMask)))
        {
            e = 256.0f;
        }
    }
    return Trunc(double(e) * weight);
}

// Rises in whole steps from the centre of a danger area to the full value outside. A total of 100
// with step 20 makes m = 5: the centre gives 0, half the radius round(0.5 * 4) = 2 steps or 40,
// the edge 80 and anywhere outside 100.
int64_t Danger(const AIPositionQuery& query, const Vector3& position, const AIPositionWeights& w)
{
    const int32_t step = w[AIPositionWeights::kDangerStep];
    if (step == 0)
    {
        return 0;
    }
    const int64_t m = int64_t(w[AIPositionWeights::kDangerTotal]) / step;
    float f = 3.4028235e38f;
    for (const Counted<AIDangerArea>& area : query.mDangerAreas)
    {
        // Empty entries are skipped, and so are areas without a radius, which would divide by
        // zero. If none is left, f keeps its huge start value and the candidate counts as outside.
        if (area && area->mRadius > 0.0f)
        {
            // Distance in radii, so areas of different size compare; the area the candidate is
            // deepest in, by that measure, decides.
            f = std::min(f, (position - area->mPosition).Length() / area->mRadius);
        }
    }
    const int64_t k = f <= 1.0f ? std::min(Trunc(std::round(double(f) * double(m - 1))), m - 1) : m;
    return k * step;
}

// Rewards being outside, once per capsule. With 30 for flagged and 10 for unflagged, a candidate
// outside one of each earns 40, and one inside the flagged capsule alone earns 10.
int64_t Capsules(const AIPositionQuery& query, const Vector3& position, const AIPositionWeights& w)
{
    int64_t value = 0;
    for (const AIPositionQuery::Capsule& capsule : query.mCapsules)
    {
        if (!capsule.mCapsule.Contains(position))
        {
            value +=
                capsule.mFlag != 0 ? w[AIPositionWeights::kCapsuleFlagged] : w[AIPositionWeights::kCapsuleUnflagged];
        }
    }
    return value;
}

// Here hidden counts the threats that do not have grade 0, the full view; grades 1 and 2 stay in
// that count but set partial. Grades 0, 3, 3 earn the hidden-some and the no-partial weight;
// grades 0, 1, 3 earn hidden-some alone.
int64_t Threats(const AIPositionQuery& query, const Navigation& nav, uint16_t c, const AIPositionWeights& w)
{
    const int total = query.mThreats.GetCount();
    int hidden = total;
    bool partial = false;
    const Vector3 from = nav.Position(c);
    for (const AIPositionQuery::Threat& threat : query.mThreats)
    {
        // A waypoint the level does not hold is asked about as none.
        if (nav.Holds(threat.mWaypoint))
        {
            const int grade = nav.mVisibility->IsVisible(*nav.mGrid, c, threat.mWaypoint, false);
            hidden -= grade == 0 ? 1 : 0;
            partial = partial || grade == 1 || grade == 2;
            continue;
        }
        const Vector3 d = threat.mPosition - from;
        // With no waypoint to ask about, the grade is rebuilt from the candidate's stored byte for
        // the sector the threat lies in.
        const uint8_t byte = nav.mVisibility->GetByte(c, GetDirectionSector(d.x, d.y));
        const int64_t distance = Trunc(d.Length());
        // The cap keeps the cast to int in range. The distance becomes a code because the byte
        // holds codes, and the two are compared on that scale.
        const int k = RangeToCode(static_cast<int>(std::min<int64_t>(distance, 1 << 30)));
        // When code A falls short of the distance the threat is out of view altogether: it stays
        // in hidden and does not set partial.
        if (AIWaypointVisibility::CodeA(byte) >= k)
        {
            const int b = AIWaypointVisibility::CodeB(byte);
            if (b - AIWaypointVisibility::CodeC(byte) >= k && b >= k)
            {
                --hidden;
            }
            else
            {
                partial = true;
            }
        }
    }
    // All threats have the full view, so not even the no-partial weight is due.
    if (hidden == 0)
    {
        return 0;
    }
    int64_t value =
        hidden == total ? w[AIPositionWeights::kThreatsHiddenAll] : w[AIPositionWeights::kThreatsHiddenSome];
    if (!partial)
    {
        value += w[AIPositionWeights::kThreatsNoPartial];
    }
    return value;
}

// The direction from a candidate to the target, worked out once per candidate.
struct TargetDirection
{
    float mDistance = 0.0f;
    Vector3 mDirection;
    int mSector = 0;
    int mOctant = 0;
};

// Climbs from the target to r1, is flat to r2 and falls to 0 at r3. With weight 100 and radii 10,
// 20, 40, a distance of 5 gives 50, 15 gives 100, 30 gives 50 and 41 gives 0. An r1 of 0 never
// reaches the division, since no square is below 0.
int64_t RangeBand(const AIPositionQuery& query, const Vector3& position, const AIPositionWeights& w)
{
    const float r1 = query.mBandRadii[0];
    const float r2 = query.mBandRadii[1];
    const float r3 = query.mBandRadii[2];
    const int32_t weight = w[AIPositionWeights::kBandWeight];
    const float d2 = (query.mTargetPosition - position).LengthSquared();
    const float d = std::sqrt(d2);
    int64_t value = 0;
    // In single precision, as the band's steps were tuned.
    if (d2 < r1 * r1)
    {
        value = Trunc(static_cast<float>(weight) * d / r1);
    }
    else if (d2 < r2 * r2)
    {
        value = weight;
    }
    else if (d2 <= r3 * r3)
    {
        // With equal radii this branch is reached just at that distance, where the slope would be
        // 0 / 0.
        if (r3 == r2)
        {
            return 0;
        }
        value = Trunc(static_cast<float>(weight) * (1.0f - (d - r2) / (r3 - r2)));
    }
    // True on the own side of the plane midway between the own position and the target. It is
    // added beyond the band's outer radius too.
    if ((query.mOwnPosition - position).LengthSquared() <= d2)
    {
        value += w[AIPositionWeights::kBandNearSide];
    }
    return value;
}

// Whether each waypoint has cover from the target, found the first time a candidate's neighbour asks: neighbours are
// shared by the candidates around them. 0 not asked yet, 1 no, 2 yes.
struct CoverFromTarget
{
    // Indexed by waypoint alone, so the answers hold for one query and one target; use a fresh
    // object for each evaluation.
    std::vector<uint8_t> mKnown;

    bool Has(const AIPositionQuery& query, const Navigation& nav, uint16_t waypoint)
    {
        // Sized on the first question, so an evaluation that never asks allocates nothing.
        if (mKnown.empty())
        {
            mKnown.assign(static_cast<size_t>(nav.mCount), 0);
        }
        uint8_t& known = mKnown[waypoint];
        if (known == 0)
        {
            const Vector3 d = query.mTargetPosition - nav.Position(waypoint);
            known = nav.mVisibility->HasCoverInSectors(waypoint, 1u << GetDirectionSector(d.x, d.y)) ? 2 : 1;
        }
        return known == 2;
    }
};

// One covered neighbour is enough, and more of them earn nothing extra.
int64_t NeighbourCover(const AIPositionQuery& query, const Navigation& nav, uint16_t c, CoverFromTarget& cover,
                       const AIPositionWeights& w)
{
    const uint16_t* ids = nullptr;
    const int count = nav.mNeighbors->GetNeighbors(c, ids);
    for (int k = 0; k < count; ++k)
    {
        // The id must be checked first, because Has indexes its table with it.
        if (nav.Holds(ids[k]) && cover.Has(query, nav, ids[k]))
        {
            return w[AIPositionWeights::kNeighbourCover];
        }
    }
    return 0;
}

// Measures the gap along the line to the target, not the full distance, and the smallest gap
// counts, up to 5. Someone 3 units straight to the side gives 0; with weight 10, a smallest gap of
// 2 gives 20.
int64_t Spacing(const AIPositionQuery& query, const Vector3& position, const TargetDirection& to,
                const AIPositionWeights& w)
{
    float v = 5.0f;
    for (const Vector3& other : query.mSpacingPositions)
    {
        v = std::min(v, std::fabs(Vector3::Dot(position - other, to.mDirection)));
    }
    return Trunc(double(v) * w[AIPositionWeights::kSpacing]);
}

// Needs a target waypoint that the level holds, as both visibility questions use it. Grade 0 is
// the full view and grade 3 none.
int64_t GradedTarget(const AIPositionQuery& query, const Navigation& nav, uint16_t c, const TargetDirection& to,
                     const AIPositionWeights& w)
{
    using W = AIPositionWeights;
    int64_t value = 0;
    const int grade = nav.mVisibility->IsVisible(*nav.mGrid, c, query.mTargetWaypoint, false);
    if ((query.mFlags & AIPositionQuery::kViewOfTarget) != 0 && grade != 0)
    {
        value += w[grade == 1 ? W::kViewGrade1 : grade == 2 ? W::kViewGrade2 : W::kViewGrade3];
    }
    // Grade 3 must stay out: the table below has columns for grades 0 to 2 only.
    if ((query.mFlags & AIPositionQuery::kTargetView) != 0 && grade != 3)
    {
        const int32_t a = w[W::kTargetViewA];
        const int32_t b = w[W::kTargetViewB];
        // Rows are view modes, columns grades. Mode 0 gives nothing for the full view, B for grade
        // 1 and A for grade 2; mode 1 swaps A and B; any other mode gives A for the full view and
        // B for the rest.
        const int32_t byMode[3][3] = {{0, b, a}, {0, a, b}, {a, b, b}};
        const int mode = query.mViewMode == 0 ? 0 : query.mViewMode == 1 ? 1 : 2;
        int64_t view = byMode[mode][grade];
        // Low cover towards the target only adds to a view that already earned something.
        if (view != 0 && nav.mVisibility->HasLowCoverInSectors(c, 1u << to.mSector))
        {
            view += w[W::kTargetViewCover];
        }
        value += view;
    }
    if ((query.mFlags & AIPositionQuery::kSeenByTarget) != 0)
    {
        // Asked the other way round, from the target to the candidate.
        const int seen = nav.mVisibility->IsVisible(*nav.mGrid, query.mTargetWaypoint, c, query.mSeenMode == 1);
        value += seen == 0 ? w[W::kSeenGrade0] : seen == 1 ? w[W::kSeenGrade1] : seen == 2 ? w[W::kSeenGrade2] : 0;
    }
    return value;
}

// Stands in for GradedTarget when the target has no waypoint, using the candidate's own ranges
// towards it. For distance code 5: A 4 is grade 3; A 7 with B 4 is grade 2; A 7, B 6, C 2 is grade
// 1, since 6 - 2 falls short; A 7, B 7, C 1 is the full view and adds nothing.
int64_t UngradedTarget(const AIPositionQuery& query, const Navigation& nav, uint16_t c, const TargetDirection& to,
                       const AIPositionWeights& w)
{
    using W = AIPositionWeights;
    int64_t value = 0;
    // The cap of 2^30 keeps a very long distance within int.
    const int distance = static_cast<int>(std::min(to.mDistance, 1073741824.0f));
    if ((query.mFlags & AIPositionQuery::kViewOfTarget) != 0)
    {
        const int k = RangeToCode(distance);
        const uint8_t byte = nav.mVisibility->GetByte(c, to.mSector);
        const int a = AIWaypointVisibility::CodeA(byte);
        const int b = AIWaypointVisibility::CodeB(byte);
        const int lying = b - AIWaypointVisibility::CodeC(byte);
        if (a < k)
        {
            value += w[W::kViewGrade3];
        }
        else if (!(lying >= k && b >= k))
        {
            value += b >= k ? w[W::kViewGrade1] : w[W::kViewGrade2];
        }
    }
    if ((query.mFlags & AIPositionQuery::kSeenByTarget) != 0)
    {
        // There is no waypoint to look from, so the candidate's range towards the target is used
        // for the view back. The answer is all or nothing: grade 0 or no value.
        int v = nav.mVisibility->GetRange(AIWaypointVisibility::kRangeCrouching, c, to.mSector);
        if (query.mSeenMode == 0)
        {
            // Mode 0 takes the longer of the two ranges; other modes go by the crouching range
            // alone.
            v = std::max(v, nav.mVisibility->GetRange(AIWaypointVisibility::kRangeStanding, c, to.mSector));
        }
        if (v >= distance)
        {
            value += w[W::kSeenGrade0];
        }
    }
    return value;
}

// The criteria that need no target.
int64_t ScoreHere(const AIPositionQuery& query, const Navigation& nav, uint16_t c, int64_t score,
                  const AIPositionWeights& w)
{
    using Q = AIPositionQuery;
    using W = AIPositionWeights;
    const uint32_t flags = query.mFlags;
    const Vector3 p = nav.Position(c);
    if ((flags & Q::kCloseness) != 0)
    {
        // Replaces the score instead of adding to it, so it must run before the other criteria.
        // The score passed in is the length the region's search left in the entry.
        score = Closeness(score, query.mRegion.GetRange(), w[W::kCloseness]);
    }
    if (nav.Holds(query.mAnchorWaypoint) && w[W::kAnchorRange] != 0)
    {
        const int64_t a = w[W::kAnchorRange];
        // Gives 2 per unit of distance, so the anchor range counts half units. With range 40 and
        // weight 100, a candidate 5 units away has d = 10 and earns 30 * 640 >> 8 = 75.
        const int64_t d = Trunc(double((p - nav.Position(query.mAnchorWaypoint)).Length() * 0.2f) * 10.0);
        score += (std::max<int64_t>(0, a - d) * ((int64_t(w[W::kAnchorWeight]) * 256) / a)) >> 8;
    }
    // A bonus, not a filter: a waypoint with a matching claim stays a candidate and merely goes
    // without.
    if ((flags & Q::kUnclaimed) != 0 && (nav.ClaimWord(c) & AIWaypointClaims::MakeClaimMask(w[W::kClaimGroup], 4)) == 0)
    {
        score += w[W::kUnclaimedBonus];
    }
    if ((flags & Q::kFacing) != 0)
    {
        score += int64_t(nav.mVisibility->GetMaxRange(c, nav.mFacingSector)) * w[W::kFacing];
    }
    if ((flags & Q::kOutOfSight) != 0)
    {
        score += OutOfSight(query.mSightPoint, p, w[W::kOutOfSight]);
    }
    if (!query.mDangerAreas.IsEmpty())
    {
        score += Danger(query, p, w);
    }
    if ((flags & Q::kCapsules) != 0)
    {
        score += Capsules(query, p, w);
    }
    if ((flags & Q::kFlagByte) != 0 && (nav.mGrid->Get(c).mFlags & AIWaypoint::kFlagNotOffered) == 0)
    {
        score += w[W::kFlagByteBonus];
    }
    if ((flags & Q::kThreats) != 0 && !query.mThreats.IsEmpty())
    {
        score += Threats(query, nav, c, w);
    }
    return score;
}

int64_t ScoreTowardsTarget(const AIPositionQuery& query, const Navigation& nav, uint16_t c,
                           const AIWaypointTacticalValues* tactical, CoverFromTarget& cover, const AIPositionWeights& w)
{
    using Q = AIPositionQuery;
    using W = AIPositionWeights;
    const uint32_t flags = query.mFlags;
    const Vector3 p = nav.Position(c);
    TargetDirection to;
    const Vector3 d = query.mTargetPosition - p;
    to.mDistance = d.Length();
    // On top of the target there is no direction and the division would blow up, so +y is used;
    // the sector, octant and spacing below then still have a unit vector to work from.
    to.mDirection = to.mDistance < kEffectivelyZero ? Vector3(0.0f, 1.0f, 0.0f) : d * (1.0f / to.mDistance);
    to.mSector = GetDirectionSector(to.mDirection.x, to.mDirection.y);
    to.mOctant = GetDirectionOctant(to.mDirection.x, to.mDirection.y);
    int64_t value = 0;
    // The values may be absent or cover fewer waypoints than the level, so both are checked before
    // reading.
    if ((flags & Q::kTacticalValue) != 0 && tactical != nullptr && c < tactical->GetCount())
    {
        // The stored value is halved before weighting and loses its odd unit: 7 counts as 3.
        value += int64_t(tactical->GetValue(c, to.mOctant) >> 1) * w[W::kTacticalValue];
    }
    if ((flags & Q::kRangeBand) != 0)
    {
        value += RangeBand(query, p, w);
    }
    if ((flags & Q::kNeighbourCover) != 0)
    {
        value += NeighbourCover(query, nav, c, cover, w);
    }
    if (query.mCoverSectors != 0)
    {
        // The query gives its sectors relative to the target; turning them by the target's sector
        // makes them fit the stored cover of this candidate.
        const uint32_t mask = RotateSectorMask(query.mCoverSectors, to.mSector);
        const bool covered = (flags & Q::kLowCoverSectors) != 0 ? nav.mVisibility->HasLowCoverInSectors(c, mask)
                                                                : nav.mVisibility->HasCoverInSectors(c, mask);
        value += covered ? w[W::kCoverSectors] : 0;
    }
    if (!query.mSpacingPositions.IsEmpty())
    {
        value += Spacing(query, p, to, w);
    }
    value +=
        nav.Holds(query.mTargetWaypoint) ? GradedTarget(query, nav, c, to, w) : UngradedTarget(query, nav, c, to, w);
    return value;
}

// The value sits above the id, so value 3 with id 5 becomes 0x00030005. In falling order the
// higher value comes first, and of equal values the higher id, which makes the result repeatable.
uint32_t SortKey(const AIWaypointScore& entry)
{
    return uint32_t(entry.mValue) << 16 | entry.mId;
}

} // namespace

namespace AIPositionEvaluator
{

// Returns how many entries at the front of scratch are valid. The caller owns the array, which
// needs room for everything the region's search may write, not just for the final count.
int Evaluate(const AIPositionQuery& query, const AIPositionWeights& weights, AIWaypointScore* scratch)
{
    Navigation nav;
    nav.mTerrain = AITerrainManager::GetCurrent();
    // Nothing can be scored without a region, an array and a level with navigation; scratch is
    // left untouched.
    if (!query.mRegion.IsSet() || scratch == nullptr || nav.mTerrain == nullptr || !nav.mTerrain->HasNavigation())
    {
        return 0;
    }
    nav.mGrid = nav.mTerrain->GetGrid();
    nav.mNeighbors = nav.mTerrain->GetNeighbors();
    nav.mVisibility = nav.mTerrain->GetVisibility();
    nav.mClaims = nav.mTerrain->GetClaims();
    nav.mCount = nav.mTerrain->GetWaypointCount();
    nav.mFacingSector = GetDirectionSector(query.mFacing.x, query.mFacing.y);

    const uint32_t flags = query.mFlags;
    int count = query.mRegion.FindNeighbourhood(scratch, (flags & AIPositionQuery::kCloseness) != 0,
                                                (flags & AIPositionQuery::kFollowOneWay) != 0);
    if (!query.mExcluded.IsEmpty())
    {
        count = RemoveWhere(
            scratch, count,
            [&](uint16_t id)
            { return std::find(query.mExcluded.begin(), query.mExcluded.end(), id) != query.mExcluded.end(); });
    }
    const uint16_t conflict =
        AIWaypointClaims::GetConflictMask(static_cast<uint16_t>(weights[AIPositionWeights::kClaimMask]));
    // A mask of 0 conflicts with no claim, so the pass is skipped.
    if (conflict != 0)
    {
        // The waypoint to keep survives a conflicting claim, but not the exclusion list applied
        // above.
        count =
            RemoveWhere(scratch, count,
                        [&](uint16_t id) { return id != query.mKeepWaypoint && (nav.ClaimWord(id) & conflict) != 0; });
    }
    const bool target = (flags & AIPositionQuery::kTarget) != 0;
    if (target)
    {
        // Bounds the work of the target criteria. It comes after the removals so that rejected
        // waypoints take up no places, and it keeps the first entries in list order, since nothing
        // is scored yet.
        count = std::min(count, kMaxTargetCandidates);
    }
    const AIWaypointTacticalValues* tactical =
        target ? nav.mTerrain->GetTacticalValues(weights[AIPositionWeights::kClaimGroup]) : nullptr;
    // Lives outside the loop so that candidates share its answers.
    CoverFromTarget cover;
    for (int i = 0; i < count; ++i)
    {
        const uint16_t c = scratch[i].mId;
        int64_t score = ScoreHere(query, nav, c, scratch[i].mValue, weights);
        if (target)
        {
            score += ScoreTowardsTarget(query, nav, c, tactical, cover, weights);
        }
        // A sum of -40 becomes 0 and 70000 becomes 65535; a candidate at 0 stays in the list.
        scratch[i].mValue = static_cast<uint16_t>(std::clamp<int64_t>(score, 0, 65535));
    }
    // The keys are unique (the id is in them): sorting them alone orders the entries as sorting the entries would.
    std::vector<uint32_t> keys(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        keys[static_cast<size_t>(i)] = SortKey(scratch[i]);
    }
    std::sort(keys.begin(), keys.end(), std::greater<uint32_t>());
    for (int i = 0; i < count; ++i)
    {
        // Unpacks the key: the cast keeps the low 16 bits, the id, and the shift brings down the
        // value.
        scratch[i] = AIWaypointScore{static_cast<uint16_t>(keys[static_cast<size_t>(i)]),
                                     static_cast<uint16_t>(keys[static_cast<size_t>(i)] >> 16)};
    }
    return count;
}

} // namespace AIPositionEvaluator
