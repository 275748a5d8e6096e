#pragma once

#include "ai/squads/perception/ResponseCurve.h"
#include "base/containers/Counted.h"
#include "core/object/ClassRegistration.h"
#include "core/streaming/Resource.h"

#include <cstdint>

class AIBodyLookFacet;
class AIRandom;
class AIStimulusManager;
struct AIStimulus;
struct AIThreat;

// The heard list of one perception pass: the loudest sounds first, at most eight; a louder arrival cuts off the ones
// quieter than it by more than the perception's masking range, so what masks what depends on the order of arrival.
struct AIHeardList
{
    static constexpr int32_t kCapacity = 8;

    struct Entry
    {
        const AIStimulus* mStimulus = nullptr;
        float mLoudness = 0.0f;
    };

    Entry mEntries[kCapacity];
    int32_t mCount = 0;

    void Clear() { mCount = 0; }
};

// What a perceiver makes of one sight stimulus: how fast it grows suspicious, and how fast it becomes sure.
struct AISightRates
{
    float mSuspicion = 0.0f;
    float mConfirmation = 0.0f;
};

// How a character sees and hears, from the level's files: a direct vision cone (depth and half angle, with the
// sensitivity by depth), a peripheral zone around the eye (sensitivity by angle off the view), how much light,
// atmosphere and movement across the line of sight count, and the masking range of hearing. The sensor of the
// functions below is the perceiver's eye (the body's look facet): its position, view direction and line test. The
// curves are values the resource owns; the factors read as they were set. Main thread only.
class AIPerception : public Resource
{
    DROVMARK_DECLARE_CLASS(AIPerception)

public:
    static constexpr uint32_t kClassFlags = 2;

    uint32_t GetMemorySize() override { return sizeof(*this); }

    // The perception of perceivers that were given none: the registered defaults with the three built-in curves.
    static void ApplyBuiltInCurves(AIPerception& perception);

    float GetDirectAngle() const { return mDirectAngle; }
    void SetDirectAngle(float degrees) { mDirectAngle = degrees; }

    // The stimulus (kind 1) as the sensor sees it; the record, when the source has one, chooses the target point the
    // line of sight tries and moves on to the next when that one is blocked, else the AI generator picks one.
    AISightRates SeeStimulus(const AIBodyLookFacet& sensor, const AIStimulus& stimulus, AIThreat* record,
                             float sightFactor, const AIStimulusManager& stimuli, AIRandom& random) const;
    // The loudness at which the sensor hears the stimulus (kind 2).
    float HearStimulus(const AIBodyLookFacet& sensor, const AIStimulus& stimulus, float hearingFactor,
                       const AIStimulusManager& stimuli) const;
    // The stimulus into the heard list, masked as above; nothing when it is not heard.
    void AddToHeardList(const AIBodyLookFacet& sensor, const AIStimulus& stimulus, AIHeardList& list,
                        float hearingFactor, const AIStimulusManager& stimuli) const;
    // The same for a loudness already worked out.
    void AddHeard(const AIStimulus& stimulus, float loudness, AIHeardList& list) const;

    // "Vision"
    float mDirectDistance = 100.0f;
    float mDirectAngle = 50.0f;
    ResponseCurve mDirectSensitivity;
    float mPeripheralRadius = 5.0f;
    ResponseCurve mPeripheralSensitivity;
    float mLightInfluence = 1.0f;
    float mAtmosphereInfluence = 1.0f;
    ResponseCurve mPerpendicularMovementFactor;
    // "Hearing"
    float mRange = 0.5f;
};

// The built-in perception: the registered defaults with the three built-in curves, made outside any database.
Counted<AIPerception> MakeDefaultPerception();

// Whether a factor counts for nothing: zero, or so small (binary exponent below -79) that it was meant as zero.
bool IsEffectivelyZero(float value);
