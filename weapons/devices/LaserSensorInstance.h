#pragma once

#include "base/containers/Counted.h"
#include "core/object/ClassRegistration.h"
#include "weapons/damage/ShotTrace.h"
#include "weapons/devices/SensorInstance.h"

#include <cstdint>

class SimpleLaserBeam;
class Texture;

// A trip-wire's kind: the sensor's settings and the look of its beam. Without a beam texture its sensors draw no beam
// but detect the same. A width or transparency from the object file that is no number goes back to its default, a
// negative one to 0, and a transparency above 1 to 1, each with a report. Registered as "LaserSensorResource"
// (parent "SensorResource").
class LaserSensorResource : public SensorResource
{
    DROVMARK_DECLARE_CLASS(LaserSensorResource)

public:
    static constexpr uint32_t kClassFlags = 3;
    static constexpr float kDefaultWidth = 0.025f;

    LaserSensorResource();
    ~LaserSensorResource() override;

    // A laser sensor: created, added to the database first when asked, set up, then sent MsgInit (which places it and
    // sets it up again).
    CoreObject* CreateInstance(ObjectDatabase* database, bool addToDatabase) override;
    uint32_t GetMemorySize() override { return sizeof(*this); }
    bool Validate() override;
    // The sensor's streaming, then the resource once more.
    void RequestStreaming(StreamingRequest* request) override;

    float mBeamWidth = kDefaultWidth;
    float mBeamTransparency = 0.0f;
    Counted<Texture> mBeamTexture;
};

// A trip wire: a beam from the sensor along its own Y axis. On the first update while switched on it measures the
// beam to the first wall or admitted entity (never longer than before) and arms; from then on only entities are
// traced, and an entity that breaks the beam at least 0.125 short of its measured end sets it off, unless it carries
// character bits none of which the trigger mask holds. The beam is drawn while the sensor is on and not spent, and
// the sensor's bounds reach along it so that drawing and traces see all of it. Its checkpoint record adds a reserved
// byte (always 0) and the beam length to the sensor's; a length that is no number or below 0 is refused as corrupt.
// Registered as "LaserSensorInstance" (parent "SensorInstance"). Main thread only.
class LaserSensorInstance : public SensorInstance
{
    DROVMARK_DECLARE_CLASS(LaserSensorInstance)

public:
    static constexpr uint32_t kClassFlags = 2;
    static constexpr float kInitialBeamLength = 50.0f;
    // How far short of its measured end the beam must be broken to count.
    static constexpr float kBreakTolerance = 0.125f;
    static constexpr uint32_t kCharacterBits = 0xF0;

    LaserSensorInstance();
    // Lets go of the beam, which stays in its database until the database is cleared.
    ~LaserSensorInstance() override;

    // The sensor's set-up, then a new beam object (the old one leaves the database) when the resource has a texture.
    void Setup(ObjectDatabase* database, SensorResource* resource) override;
    void Update(float dt) override;
    void SaveState(CheckpointStream& stream) override;
    void LoadState(CheckpointStream& stream) override;
    void ReplaceReferences(CoreObject* oldObject, CoreObject* newObject) override;

    float GetBeamLength() const { return mBeamLength; }
    void SetBeamLength(float length) { mBeamLength = length; }
    SimpleLaserBeam* GetBeam() const { return mBeam.Get(); }
    const ShotTrace& GetTrace() const { return mTrace; }

private:
    LaserSensorResource* GetLaserResource() const;
    // The beam object hidden, if there is one.
    void HideBeam();

    uint8_t mReserved = 0;
    float mBeamLength = kInitialBeamLength;
    Counted<SimpleLaserBeam> mBeam;
    ShotTrace mTrace;
};
