/*
 * Keeps the checked settings for how far aim may miss and applies them by shifting an aim point
 * off its target. AIAimState::Apply narrows the miss from the plain limits to the best limits as
 * mImproveCount approaches the profile's count, then places it with two stored random draws. Those
 * draws stay until Reset or Reroll, so the miss does not jump about between calls. Init clears the
 * profile, so one must be assigned after it before Apply has any effect.
 */
#include "ai/bodies/AIAimProfile.h"

#include "ai/agents/AIRandom.h"
#include "ai/bodies/AIAngles.h"
#include "base/system/Report.h"

#include <algorithm>
#include <cmath>

// The attributes are bound to the accessors and not to the members, so values set through them
// meet the same checks as values set in code.
DROVMARK_DEFINE_CLASS(AIAimProfile, Resource)
{
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_ATTRIBUTE(FloatAttribute, "Maximum Distance", DROVMARK_ACCESSORS(GetMaximumDistance, SetMaximumDistance),
                       0.0f);
    DROVMARK_ATTRIBUTE(FloatAttribute, "Minimum Distance", DROVMARK_ACCESSORS(GetMinimumDistance, SetMinimumDistance),
                       0.0f);
    DROVMARK_ATTRIBUTE(FloatAttribute, "Best Maximum Distance",
                       DROVMARK_ACCESSORS(GetBestMaximumDistance, SetBestMaximumDistance), 0.0f);
    DROVMARK_ATTRIBUTE(FloatAttribute, "Best Minimum Distance",
                       DROVMARK_ACCESSORS(GetBestMinimumDistance, SetBestMinimumDistance), 0.0f);
    DROVMARK_ATTRIBUTE(FloatAttribute, "Maximum Angle", DROVMARK_ACCESSORS(GetMaximumAngle, SetMaximumAngle), 15.0f);
    DROVMARK_ATTRIBUTE(IntAttribute, "Improve Count", DROVMARK_ACCESSORS(GetImproveCount, SetImproveCount), 1);
    DROVMARK_ATTRIBUTE(FloatAttribute, "Lose Aim Time", DROVMARK_ACCESSORS(GetLoseAimTime, SetLoseAimTime), 6.0f);
    DROVMARK_ATTRIBUTE(FloatAttribute, "Lose Aim Distance", DROVMARK_ACCESSORS(GetLoseAimDistance, SetLoseAimDistance),
                       1.0f);
    DROVMARK_ATTRIBUTE_DEFAULT("General.Name is identifier", true);
}

namespace
{

constexpr float kDegreesToRadians = 0.017453292f;

// The value when it is a usable one (finite, and not negative where negatives make no sense); else a report and the
// old value.
void SetChecked(const AIAimProfile& profile, const char* attribute, float& member, float value, bool negativeAllowed)
{
    // The finite test is needed on its own: NaN compares false with 0 and would otherwise slip
    // past the negative test.
    if (!std::isfinite(value) || (!negativeAllowed && value < 0.0f))
    {
        ReportUnder("AI", "Aim profile '%s': \"%s\" %g refused, %g kept", profile.GetName().GetText(), attribute,
                    static_cast<double>(value), static_cast<double>(member));
        return;
    }
    member = value;
}

} // namespace

void AIAimProfile::SetMaximumDistance(float value)
{
    SetChecked(*this, "Maximum Distance", mMaximumDistance, value, false);
}

void AIAimProfile::SetMinimumDistance(float value)
{
    SetChecked(*this, "Minimum Distance", mMinimumDistance, value, false);
}

void AIAimProfile::SetBestMaximumDistance(float value)
{
    SetChecked(*this, "Best Maximum Distance", mBestMaximumDistance, value, false);
}

void AIAimProfile::SetBestMinimumDistance(float value)
{
    SetChecked(*this, "Best Minimum Distance", mBestMinimumDistance, value, false);
}

void AIAimProfile::SetMaximumAngle(float value)
{
    SetChecked(*this, "Maximum Angle", mMaximumAngle, value, true);
}

// Zero is accepted and has a meaning: Apply then uses the best distances from the start.
void AIAimProfile::SetImproveCount(int32_t value)
{
    if (value < 0)
    {
        ReportUnder("AI", "Aim profile '%s': \"Improve Count\" %d refused, %d kept", GetName().GetText(), value,
                    mImproveCount);
        return;
    }
    mImproveCount = value;
}

void AIAimProfile::SetLoseAimTime(float value)
{
    // A negative time is accepted. Any pause then exceeds it, which leaves the distance alone to
    // decide in Apply whether the aim is lost.
    SetChecked(*this, "Lose Aim Time", mLoseAimTime, value, true);
}

void AIAimProfile::SetLoseAimDistance(float value)
{
    SetChecked(*this, "Lose Aim Distance", mLoseAimDistance, value, false);
}

// The last time of -1 marks a state that was never applied. It makes the first Apply call Reset,
// which replaces the -1 placeholders with real draws.
void AIAimState::Init()
{
    mProfile = nullptr;
    mImproveCount = 0;
    mLastTime = -1.0f;
    mRandomA = -1.0f;
    mRandomB = -1.0f;
}

void AIAimState::Reset(AIRandom& random)
{
    mImproveCount = 0;
    Reroll(random);
}

// Gives a new miss without giving up the improvement gained; Reset does both.
void AIAimState::Reroll(AIRandom& random)
{
    mRandomA = random.Float("AIAimState::Reroll distance");
    mRandomB = random.Float("AIAimState::Reroll direction");
}

// Changes aimPoint in place. The second vector is only stored and has no influence on the miss.
void AIAimState::Apply(float time, const Vector3& origin, Vector3& aimPoint, const Vector3& secondVector,
                       AIRandom& random)
{
    // Returns before the time is stored, so a state without a profile still counts as never
    // applied.
    if (mProfile == nullptr)
    {
        return;
    }
    const AIAimProfile& profile = *mProfile;
    // After the first call, both the pause and the distance must exceed their limits. With the
    // defaults of 6 and 1, a pause of 7 with the point only 0.5 away keeps the aim. This must
    // precede the blend below, since Reset sets the count to 0.
    if (mLastTime < 0.0f || (time - mLastTime > profile.GetLoseAimTime() &&
                             (aimPoint - mLastAimPoint).Length() > profile.GetLoseAimDistance()))
    {
        Reset(random);
    }
    // Capped at 1, so extra counts do not carry the miss past the best limits. A count of 1 out of
    // 4 gives 0.25; a maximum of 2 with a best of 0.4 then blends to 1.6.
    const float improvement =
        profile.GetImproveCount() == 0
            ? 1.0f
            : std::min(static_cast<float>(mImproveCount) / static_cast<float>(profile.GetImproveCount()), 1.0f);
    const float t = 1.0f - improvement;
    const float bestMax = profile.GetBestMaximumDistance();
    const float bestMin = profile.GetBestMinimumDistance();
    const float curMax = bestMax + t * (profile.GetMaximumDistance() - bestMax);
    const float curMin = bestMin + t * (profile.GetMinimumDistance() - bestMin);
    int exponent = 0;
    // The binary exponent serves as a cheap size test: errors below about 2 to the power -80 are
    // ignored. For zero frexp gives exponent 0, which would pass, so zero is tested separately.
    std::frexp(curMax, &exponent);
    const Vector3 d = aimPoint - origin;
    const float distance = d.Length();
    // An error that is effectively zero, or a target at the origin, which has no direction to miss around.
    if (curMax != 0.0f && exponent > -80 && distance > 0.0f)
    {
        const Vector3 n = d * (1.0f / distance);
        // The angle caps the drawn radius, so near targets are missed by less. At distance 10 and
        // 15 degrees the cap is about 2.68; limits of 1 and 5 with a draw of 0.5 ask for 3, and
        // the cap wins.
        const float radius = std::min(distance * std::tan(profile.GetMaximumAngle() * kDegreesToRadians),
                                      curMin + mRandomA * (curMax - curMin));
        const float phi = mRandomB * AIAngles::kTwoPi;
        // For a level aim along +y, right is +x and up is +z, so a direction draw of 0 misses
        // above the target and 0.25 misses to the right.
        const Vector3 right = Vector3::Cross(n, Vector3(0.0f, 0.0f, 1.0f));
        const Vector3 up = Vector3::Cross(right, n);
        aimPoint = aimPoint + (right * std::sin(phi) + up * std::cos(phi)) * radius;
    }
    // Stored after the shift, so the next call measures its distance from the displaced point.
    mLastAimPoint = aimPoint;
    mSecondVector = secondVector;
    mLastTime = time;
}
