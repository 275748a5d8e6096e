#pragma once

#include "base/containers/Array.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"
#include "weapons/damage/ShotTrace.h"
#include "weapons/devices/SensorInstance.h"

#include <cstdint>

// A proximity mine's kind: the sensor's settings and the radius within which it looks for actors (0 or less: it
// never detects). A range from the object file that is no number or below 0 is taken as 0 (never detects), with a
// report. Registered as "ProximitySensorResource" (parent "SensorResource").
class ProximitySensorResource : public SensorResource
{
    DROVMARK_DECLARE_CLASS(ProximitySensorResource)

public:
    static constexpr uint32_t kClassFlags = 1;
    static constexpr float kDefaultRange = 2.0f;

    ProximitySensorResource() = default;
    ~ProximitySensorResource() override = default;

    // A proximity sensor: created, set up, sent MsgInit, then added to the database when asked.
    CoreObject* CreateInstance(ObjectDatabase* database, bool addToDatabase) override;
    uint32_t GetMemorySize() override { return sizeof(*this); }
    bool Validate() override;
    void RequestStreaming(StreamingRequest* request) override;

    float mDetectionRange = kDefaultRange;
};

// A proximity mine: it arms itself on its first update while switched on and then, five times a second, looks for
// the actors its trigger mask admits whose box centres lie strictly within its range (the entity manager's box query
// first, then the exact distance). Each is traced toward, the last found first, from a point 0.1 up the sensor's Z
// axis: a trace that stops short of the actor's centre (on the actor itself, another admitted entity or a wall) sets
// the sensor off with that actor as triggerer. An actor standing at the sensor's very position has no direction to
// trace along and counts as detected at once. Its checkpoint record is the sensor's. Registered as
// "ProximitySensorInstance" (parent "SensorInstance"). Main thread only.
class ProximitySensorInstance : public SensorInstance
{
    DROVMARK_DECLARE_CLASS(ProximitySensorInstance)

public:
    static constexpr uint32_t kClassFlags = 1;
    static constexpr float kScanInterval = 0.2f;
    // How far up its own Z axis the sensor traces from.
    static constexpr float kTraceLift = 0.1f;

    struct Candidate
    {
        Entity* mEntity;
        Vector3 mCentre;
    };

    ProximitySensorInstance() = default;
    ~ProximitySensorInstance() override = default;

    void Update(float dt) override;
    void ReplaceReferences(CoreObject* oldObject, CoreObject* newObject) override;

    float GetScanTimer() const { return mScanTimer; }
    const Array<Candidate>& GetCandidates() const { return mCandidates; }

private:
    // Fills the candidates from the entity manager within the range.
    void Scan(float range);
    // Tests the candidates from the last; true when one set the sensor off.
    bool TestCandidates();

    ShotTrace mTrace;
    float mScanTimer = 0.0f;
    Array<Candidate> mCandidates;
};
