/*
 * Turns the stimuli of a perception pass into numbers for one perceiver: a sight into suspicion
 * and confirmation rates, a sound into a loudness. Both multiply a chain of factors. For sight the
 * line test comes last, so it is made only for what would otherwise count. Loudnesses go into a
 * short list sorted from loud to quiet. The same resource can be filled from attributes or made
 * here with built-in curves for perceivers that have none.
 */
#include "ai/squads/perception/AIPerception.h"

#include "ai/agents/AIRandom.h"
#include "ai/bodies/AIBodyInterface.h"
#include "ai/squads/perception/AIStimulusManager.h"
#include "ai/squads/perception/AIThreatKnowledge.h"
#include "core/object/AttributeTypes.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "entity/services/AIStimulus.h"

#include <cmath>

namespace
{

using ResponseCurveAttribute = StructureAttribute<ResponseCurve, ResponseCurve::kFileWidth>;

constexpr float kDegreesPerRadian = 57.29578f;

Array<float> Values(float a, float b)
{
    Array<float> values;
    values.Add(a);
    values.Add(b);
    return values;
}

} // namespace

// The defaults repeat the member initialisers of the header and have to stay equal to them. The
// three curves default to plain ResponseCurve values; the built-in ones come only from
// ApplyBuiltInCurves.
DROVMARK_DEFINE_CLASS(AIPerception, Resource)
{
    DROVMARK_CLASS_FLAGS(AIPerception::kClassFlags);
    DROVMARK_ATTRIBUTE_DEFAULT("General.Name is identifier", true);
    DROVMARK_ATTRIBUTE_CATEGORY("Vision");
    DROVMARK_FLOAT_ATTRIBUTE("Direct Distance", mDirectDistance, 100.0f);
    DROVMARK_ATTRIBUTE(FloatAttribute, "Direct Angle", DROVMARK_ACCESSORS(GetDirectAngle, SetDirectAngle), 50.0f);
    DROVMARK_ATTRIBUTE(ResponseCurveAttribute, "Direct Sensitivity", DROVMARK_MEMBER(mDirectSensitivity),
                       ResponseCurve());
    DROVMARK_FLOAT_ATTRIBUTE("Peripheral Radius", mPeripheralRadius, 5.0f);
    DROVMARK_ATTRIBUTE(ResponseCurveAttribute, "Peripheral Sensitivity", DROVMARK_MEMBER(mPeripheralSensitivity),
                       ResponseCurve());
    DROVMARK_FLOAT_ATTRIBUTE("Light Influence", mLightInfluence, 1.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Atmosphere Influence", mAtmosphereInfluence, 1.0f);
    DROVMARK_ATTRIBUTE(ResponseCurveAttribute, "Perpendicular Movement Factor",
                       DROVMARK_MEMBER(mPerpendicularMovementFactor), ResponseCurve());
    DROVMARK_ATTRIBUTE_CATEGORY("Hearing");
    DROVMARK_FLOAT_ATTRIBUTE("Range", mRange, 0.5f);
}

bool IsEffectivelyZero(float value)
{
    // The exact zero is tested first because ilogb has no exponent for it. The isfinite test keeps
    // NaN and infinity out, since ilogb gives them special integers that could fall below the
    // limit. A factor of 2^-80 counts as zero, one of 2^-79 does not.
    return value == 0.0f || (std::isfinite(value) && std::ilogb(value) < -79);
}

Counted<AIPerception> MakeDefaultPerception()
{
    SendCreateCallback callback(gGlobalContext.mDatabase);
    Counted<AIPerception> perception(
        RttiCast<AIPerception>(ClassRegistry::CreateObject(&AIPerception::StaticClassDescriptor, callback)));
    // Creation or the cast can give null, which is handed on to the caller.
    if (perception != nullptr)
    {
        AIPerception::ApplyBuiltInCurves(*perception);
    }
    return perception;
}

void AIPerception::ApplyBuiltInCurves(AIPerception& perception)
{
    // The three ranges are in different units: depth along the view, degrees off the view, and
    // speed across the line of sight.
    perception.mDirectSensitivity.Set(20.0f, 100.0f, Values(1.0f, 0.0f));
    perception.mPeripheralSensitivity.Set(0.0f, 90.0f, Values(1.0f, 0.3f));
    perception.mPerpendicularMovementFactor.Set(2.0f, 6.0f, Values(1.0f, 2.0f));
}

AISightRates AIPerception::SeeStimulus(const AIBodyLookFacet& sensor, const AIStimulus& stimulus, AIThreat* record,
                                       float sightFactor, const AIStimulusManager& stimuli, AIRandom& random) const
{
    AISightRates rates;
    const Vector3 eye = sensor.GetEyePosition();
    const Vector3 d = stimulus.mPosition - eye;
    const Vector3 v = sensor.GetLookDirection();
    // The depth is the part of d along the view, which takes the look direction to be of unit
    // length.
    const float depth = Vector3::Dot(v, d);
    // Nothing behind the eye or past the cone's depth is seen, the peripheral zone included.
    if (!(depth > 0.0f) || !(depth <= mDirectDistance))
    {
        return rates;
    }
    float s = 0.0f;
    bool direct = false;
    const float lateral = (d - v * depth).Length();
    // The cone's radius grows with depth: at 50 degrees and depth 10 it is about 11.9, so a point
    // 8 to the side is inside.
    if (lateral <= std::tan(mDirectAngle / kDegreesPerRadian) * depth)
    {
        s = mDirectSensitivity.Evaluate(depth);
        direct = true;
    }
    else if (d.Length() < mPeripheralRadius)
    {
        // Close to the eye but outside the cone. A point 2 ahead and 3 aside is past the cone's
        // 2.4, lies 3.6 from the eye and is rated at about 56 degrees. Outside both zones s stays
        // 0 and the test below ends the work.
        s = mPeripheralSensitivity.Evaluate(std::atan2(lateral, depth) * kDegreesPerRadian);
    }
    s *= sightFactor * stimulus.mStrength;
    const float distance = d.Length();
    const Vector3 dn = distance > 0.0f ? d * (1.0f / distance) : Vector3(0.0f, 0.0f, 0.0f);
    const Vector3 m = stimulus.mVelocity;
    // Takes away the part of the velocity along the line of sight, so running straight at the eye
    // counts as standing still. With velocity (3, 4, 0) seen along x, the curve is asked for 4.
    s *= mPerpendicularMovementFactor.Evaluate((m - dn * Vector3::Dot(dn, m)).Length());
    if (IsEffectivelyZero(s))
    {
        return rates;
    }
    if (!IsEffectivelyZero(mLightInfluence))
    {
        // Blends between ignoring light and following it: light 0.2 at influence 0.5 gives 0.1 +
        // 0.5 = 0.6.
        s *= stimulus.mLight * mLightInfluence + (1.0f - mLightInfluence);
    }
    if (!IsEffectivelyZero(mAtmosphereInfluence))
    {
        s *= stimuli.GetAtmosphereVisibility(eye, stimulus.mPosition) * mAtmosphereInfluence +
             (1.0f - mAtmosphereInfluence);
    }
    // The second half catches NaN, which is neither above nor below zero.
    if (IsEffectivelyZero(s) || !(s > 0.0f || s < 0.0f))
    {
        return rates;
    }

    int32_t queries = 0;
    if ((stimulus.mFlags & AIStimulus::kFlagSecond) == 0)
    {
        if (sensor.IsLineBlocked(eye, nullptr, stimulus.mPosition, queries))
        {
            return rates;
        }
    }
    else
    {
        const AIObjectRef& source = stimulus.mSource;
        const int32_t points = source.Answers().GetTargetPointCount(source.mObject);
        int32_t index = 0;
        if (record != nullptr)
        {
            index = record->mTargetPointIndex;
        }
        else
        {
            // Only a perceiver without a record of the source draws from the generator; with a
            // record the index carries over from pass to pass.
            index = random.Below("perception.target_point", points);
        }
        // A source without target points, or a record's index left past a shrunk list, tries the first.
        if (index < 0 || index >= points)
        {
            index = 0;
        }
        const Vector3 target = points > 0 ? source.Answers().GetTargetPoint(source.mObject, index) : stimulus.mPosition;
        if (sensor.IsLineBlocked(eye, nullptr, target, queries))
        {
            if (record != nullptr)
            {
                // The next pass tries the following point, wrapping at the end: of three points, a
                // blocked index 2 leads to 0. A point that is seen keeps its index.
                record->mTargetPointIndex = index + 1 >= points ? 0 : index + 1;
            }
            return rates;
        }
    }
    rates.mSuspicion = s;
    // The peripheral zone raises suspicion but never confirms.
    rates.mConfirmation = (stimulus.mFlags & AIStimulus::kFlagThird) != 0 && direct ? s : 0.0f;
    return rates;
}

float AIPerception::HearStimulus(const AIBodyLookFacet& sensor, const AIStimulus& stimulus, float hearingFactor,
                                 const AIStimulusManager& stimuli) const
{
    const Vector3 eye = sensor.GetEyePosition();
    const float d = (stimulus.mPosition - eye).Length();
    if (!(d < stimulus.mOuterRadius))
    {
        return 0.0f;
    }
    float falloff = 1.0f;
    if (d - stimulus.mInnerRadius > 0.0f)
    {
        // Linear from full at the inner radius to nothing at the outer: with radii 5 and 15,
        // distance 10 gives 0.5. The divisor is positive here, as d lies above the inner radius
        // and below the outer one.
        falloff = 1.0f - (d - stimulus.mInnerRadius) / (stimulus.mOuterRadius - stimulus.mInnerRadius);
    }
    return falloff * hearingFactor * stimulus.mStrength * stimuli.GetSoundTransmission(eye, stimulus.mPosition);
}

void AIPerception::AddToHeardList(const AIBodyLookFacet& sensor, const AIStimulus& stimulus, AIHeardList& list,
                                  float hearingFactor, const AIStimulusManager& stimuli) const
{
    AddHeard(stimulus, HearStimulus(sensor, stimulus, hearingFactor, stimuli), list);
}

void AIPerception::AddHeard(const AIStimulus& stimulus, float loudness, AIHeardList& list) const
{
    // NaN is not a sound; it would also break the order the list keeps.
    if (IsEffectivelyZero(loudness) || std::isnan(loudness))
    {
        return;
    }
    int32_t at = 0;
    // Only strictly louder entries stay ahead, so of two equal sounds the later arrival comes
    // first.
    while (at < list.mCount && list.mEntries[at].mLoudness > loudness)
    {
        ++at;
    }
    if (at >= AIHeardList::kCapacity)
    {
        return;
    }
    // In a full list the shift starts at the last slot and overwrites the quietest entry.
    const int32_t last = list.mCount < AIHeardList::kCapacity ? list.mCount : AIHeardList::kCapacity - 1;
    for (int32_t i = last; i > at; --i)
    {
        list.mEntries[i] = list.mEntries[i - 1];
    }
    // The entry points at the stimulus itself, so the list is good only until that record is freed
    // or reused.
    list.mEntries[at] = AIHeardList::Entry{&stimulus, loudness};
    if (list.mCount < AIHeardList::kCapacity)
    {
        ++list.mCount;
    }
    // Only a new loudest sound masks others, and as the list is sorted the first entry below the
    // limit ends it. With range 0.5, an arrival of 1.2 before 0.9, 0.5 and 0.3 leaves 1.2 and 0.9.
    if (at == 0)
    {
        for (int32_t i = 1; i < list.mCount; ++i)
        {
            if (list.mEntries[i].mLoudness < loudness - mRange)
            {
                list.mCount = i;
                break;
            }
        }
    }
}
