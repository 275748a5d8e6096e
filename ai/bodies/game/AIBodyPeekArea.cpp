/*
 * Ties a soldier's body to a piece of cover. SetPeekArea turns the positions the area allows into
 * heading and pitch limits, which the weapon and look facets hand out from then on. Position and
 * heading come from the area, while the object reference and stance come from the user.
 * ChoosePeekPosition maps a world heading to an allowed position, and the static tables give that
 * position's range, stance and lean.
 */
#include "ai/bodies/game/AIBodyPeekArea.h"

#include "ai/bodies/AIAngles.h"
#include "entity/humanoid/HumanoidActor.h"
#include "entity/services/AIPeekArea.h"

#include <algorithm>
#include <cmath>

DROVMARK_DEFINE_CLASS(AIBodyPeekArea, AIBodyZor) {}

namespace
{

constexpr float kQuarterPi = AIAngles::kPi / 4.0f;

} // namespace

AIBodyPeekArea::AIBodyPeekArea() : mWeapons(*this), mLook(*this) {}

void AIBodyPeekArea::SetPeekArea(AIPeekArea* area)
{
    // The area has to be stored before the loop, because IsPositionAllowed asks it. With null
    // every position is refused and the default heading range stays.
    mArea = area;
    mWeaponHeadingRange = FloatRange();
    for (int32_t position = 0; position < AIPeekArea::kPeekPositionCount; ++position)
    {
        if (IsPositionAllowed(position))
        {
            const FloatRange range = GetPositionHeadingRange(position);
            // Widens the range to take in each allowed position. Left (-60 to 20 degrees) and
            // right (-20 to 60) together give -60 to 60.
            mWeaponHeadingRange.mMinimum = std::min(mWeaponHeadingRange.mMinimum, range.mMinimum);
            mWeaponHeadingRange.mMaximum = std::max(mWeaponHeadingRange.mMaximum, range.mMaximum);
        }
    }
    mLookPitchRange = FloatRange(-kQuarterPi, kQuarterPi);
    mLookHeadingRange = mWeaponHeadingRange;
    mWeaponPitchRange = FloatRange(-kQuarterPi, kQuarterPi);
}

void AIBodyPeekArea::SetActor(Actor* actor)
{
    if (const auto* humanoid = RttiCast<HumanoidActor>(actor))
    {
        // This request outlasts the update, since ClearUpdateRequests leaves the stance alone; an
        // actor that is no humanoid leaves it as it was.
        mControl.mWantedStance = humanoid->GetStance();
    }
    AIBodyZor::SetActor(actor);
}

void AIBodyPeekArea::BeginUpdate(const AIFrameTime& frameTime)
{
    AIBodyZor::BeginUpdate(frameTime);
    mControl.mAltTurnActive.Clear();
}

Vector3 AIBodyPeekArea::GetPosition() const
{
    return mArea != nullptr ? mArea->GetPeekStandPosition() : Vector3();
}

float AIBodyPeekArea::GetHeading() const
{
    return mArea != nullptr ? AIAngles::WrapHeading(mArea->GetPeekHeading() + AIAngles::kPi) : 0.0f;
}

AIObjectRef AIBodyPeekArea::GetObjectRef() const
{
    return mActor != nullptr ? mActor->GetAIObjectRef() : AIObjectRef();
}

bool AIBodyPeekArea::IsPositionAllowed(int32_t position) const
{
    return mArea != nullptr && position >= 0 && position < AIPeekArea::kPeekPositionCount &&
           mArea->AllowsPeekPosition(position);
}

FloatRange AIBodyPeekArea::GetPositionHeadingRange(int32_t position)
{
    // 60 and 20 degrees: a side position sees far round its own side and only a little past the
    // middle.
    constexpr float kThird = AIAngles::kPi / 3.0f;
    constexpr float kNinth = AIAngles::kPi / 9.0f;
    switch (position)
    {
        case AIPeekArea::kStandLeft:
        case AIPeekArea::kCrouchLeft:
            return FloatRange(-kThird, kNinth);
        case AIPeekArea::kStandRight:
        case AIPeekArea::kCrouchRight:
            return FloatRange(-kNinth, kThird);
        case AIPeekArea::kCrouchOver:
            return FloatRange(-kThird, kThird);
        default:
            return FloatRange();
    }
}

int32_t AIBodyPeekArea::GetPositionStance(int32_t position)
{
    return position == AIPeekArea::kStandLeft || position == AIPeekArea::kStandRight ? ControlState::kStanceStanding
                                                                                     : ControlState::kStanceCrouched;
}

// The sign gives the side, positive for left and negative for right. Leaning over the cover is
// positive too, but smaller.
float AIBodyPeekArea::GetPositionLean(int32_t position, bool softer)
{
    switch (position)
    {
        case AIPeekArea::kStandLeft:
        case AIPeekArea::kCrouchLeft:
            return softer ? 0.8f : 1.0f;
        case AIPeekArea::kStandRight:
        case AIPeekArea::kCrouchRight:
            return softer ? -0.8f : -1.0f;
        case AIPeekArea::kCrouchOver:
            return softer ? 0.4f : 0.6f;
        default:
            return 0.0f;
    }
}

int32_t AIBodyPeekArea::ChoosePeekPosition(float heading) const
{
    // Wrapped, so that headings either side of the wrap point compare as neighbours.
    const float relative = AIAngles::WrapDifference(heading - GetHeading());
    int32_t best = kNoPosition;
    // A centre half a turn away or more is never chosen.
    float bestDistance = AIAngles::kPi;
    for (int32_t position = 0; position < AIPeekArea::kPeekPositionCount; ++position)
    {
        if (!IsPositionAllowed(position))
        {
            continue;
        }
        const FloatRange range = GetPositionHeadingRange(position);
        // The centres lie at -20 degrees for left, 0 for over and 20 for right. A relative heading
        // of 15 is 5 from right and 15 from over, so right wins.
        const float distance = std::fabs(relative - (range.mMinimum + range.mMaximum) * 0.5f);
        if (distance < bestDistance)
        {
            best = position;
            bestDistance = distance;
        }
    }
    return best;
}
