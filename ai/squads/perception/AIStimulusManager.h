#pragma once

#include "ai/squads/perception/AIAtmosphereBox.h"
#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "entity/services/AIStimulus.h"

#include <cstdint>

class ObjectDatabase;

// The pool of perception stimuli the AI manager embeds: 100 records, a free list and a live list (newest first, as the
// perception pass reads it). A post takes a free record or, with the pool exhausted, posts nothing and answers null;
// the update ages the live records every 0.2 s and frees those whose time is up once they are older than the minimum
// age, those a poster gave back (in-use mark cleared) and none that does not expire. It also keeps the level's
// atmosphere boxes (counted), through which sight is dimmed. Main thread only.
class AIStimulusManager
{
public:
    static constexpr int32_t kPoolSize = 100;

    AIStimulusManager();
    AIStimulusManager(const AIStimulusManager&) = delete;
    AIStimulusManager& operator=(const AIStimulusManager&) = delete;

    // Every record free, in pool order; the live list empty; the atmosphere boxes those of the database (none without).
    void Setup(ObjectDatabase* database = nullptr);
    void AddAtmosphereBox(AIAtmosphereBox* box);
    const Array<Counted<AIAtmosphereBox>>& GetAtmosphereBoxes() const { return mAtmosphereBoxes; }
    // 1 less the boxes' attenuation between the points, which stops adding up at 1.
    float GetAtmosphereVisibility(const Vector3& a, const Vector3& b) const;
    // Sound passes between any two points undamped.
    float GetSoundTransmission(const Vector3& a, const Vector3& b) const;
    // Null when the pool is exhausted.
    AIStimulus* Allocate();
    void Free(AIStimulus* stimulus);

    // A sight (kind 1) or sound (kind 2) of the source, stamped with the time; null when the pool is exhausted.
    AIStimulus* PostSight(const Vector3& position, const Vector3& velocity, const AIObjectRef& source,
                          int32_t neutralLevel, int32_t hostileLevel, uint8_t flags, float remaining, float visibility,
                          float light, float time);
    AIStimulus* PostSound(const Vector3& position, const AIObjectRef& source, int32_t neutralLevel,
                          int32_t hostileLevel, uint8_t flags, float remaining, float loudness, float inner,
                          float outer, float time);
    // A hit on the victim by the source (kind 3).
    AIStimulus* PostHit(const Vector3& position, const AIObjectRef& source, const AIObjectRef& victim,
                        int32_t neutralLevel, int32_t hostileLevel, uint8_t flags, float remaining, float time);

    // Ages the live records by elapsed, measuring their age on the game time.
    void Update(float elapsed, float minimumAge, float now);
    // Frees every live record of the source, and every hit whose victim is the object.
    void RemoveStimuliOf(const AIObjectRef& object);

    AIStimulus* GetLive() const { return mLiveHead; }
    int32_t GetLiveCount() const { return mLiveCount; }

private:
    AIStimulus* Post(int32_t kind, const Vector3& position, const AIObjectRef& source, int32_t neutralLevel,
                     int32_t hostileLevel, uint8_t flags, float remaining, float time);

    AIStimulus mPool[kPoolSize];
    AIStimulus* mFreeHead = nullptr;
    AIStimulus* mLiveHead = nullptr;
    int32_t mLiveCount = 0;
    Array<Counted<AIAtmosphereBox>> mAtmosphereBoxes;
};
