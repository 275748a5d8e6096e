/*
 * Supplies the defaults of bodies and their facets, along with the shared range tests. A body that
 * overrides nothing has no facets, so each must be tested for null before use.
 */
#include "ai/bodies/AIBodyInterface.h"

#include "ai/bodies/AIAngles.h"
#include "ai/bodies/AIPosture.h"

#include <cmath>

DROVMARK_DEFINE_ABSTRACT_CLASS(AIBodyInterface, CoreObject) {}

void AIBodyInterface::BeginUpdate(const AIFrameTime&) {}

void AIBodyInterface::EndUpdate(const AIFrameTime&) {}

AIBodyWeaponFacet* AIBodyInterface::GetWeaponFacet()
{
    return nullptr;
}

const AIBodyWeaponFacet* AIBodyInterface::GetWeaponFacet() const
{
    return nullptr;
}

AIBodyMoveFacet* AIBodyInterface::GetMoveFacet()
{
    return nullptr;
}

const AIBodyMoveFacet* AIBodyInterface::GetMoveFacet() const
{
    return nullptr;
}

AIBodyLookFacet* AIBodyInterface::GetLookFacet()
{
    return nullptr;
}

const AIBodyLookFacet* AIBodyInterface::GetLookFacet() const
{
    return nullptr;
}

AIBodyPostureFacet* AIBodyInterface::GetPostureFacet()
{
    return nullptr;
}

const AIBodyPostureFacet* AIBodyInterface::GetPostureFacet() const
{
    return nullptr;
}

bool AIBodyMoveFacet::IsAtPosition(const Vector3& point) const
{
    const Vector3 d = point - GetBody()->GetPosition();
    // Offsets of 0.3 and 0.3 m give about 0.42 and pass; 0.4 and 0.4 give about 0.57 and fail.
    return std::sqrt(d.x * d.x + d.y * d.y) < 0.5f && -0.3f < d.z && d.z < 1.7f;
}

bool AIBodyPostureFacet::AllowsPosture(const AIPosture&) const
{
    return true;
}

bool IsWithinAIRange(const FloatRange& range, float angle)
{
    // Equal ends let every angle through, so a range of 0 to 0 does not mean straight ahead only.
    return range.mMinimum == range.mMaximum || (range.mMinimum <= angle && angle <= range.mMaximum);
}

bool AIBodyLookFacet::IsInLookRange(float heading, float pitch) const
{
    FloatRange headingRange;
    FloatRange pitchRange;
    GetLookRanges(headingRange, pitchRange);
    const AIBodyInterface* body = GetBody();
    // Wrapped so the seam at 2pi does not matter: heading 0.1 against a body at 6.2 gives about
    // 0.18, not -6.1.
    const float h = AIAngles::WrapDifference(heading - body->GetHeading());
    const float p = AIAngles::WrapDifference(pitch - body->GetPitch());
    return IsWithinAIRange(headingRange, h) && IsWithinAIRange(pitchRange, p);
}
