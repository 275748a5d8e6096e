#pragma once

#include "base/containers/Counted.h"
#include "base/math/Vector.h"
#include "core/object/CoreObject.h"
#include "effects/particles/ParticleSystemResource.h"
#include "entity/services/AINearestWaypointService.h"
#include "entity/services/MaterialInfoService.h"
#include "sound/SoundResource.h"

#include <cstdint>
#include <vector>

// The recording fake of the material information: a table of materials by type, each a plain object with its three
// speed modifiers and, per faction (UCF first, then Draskari), its contact and movement particles and movement sound.
// A type outside the table has no material. Counts the look-ups. Installed while it lives; what was installed before
// comes back when it goes.
class RecordingMaterialInfo : public MaterialInfoService
{
public:
    struct Material
    {
        uint16_t mType = 0;
        Counted<CoreObject> mObject;
        float mStand = 1.0f;
        float mCrouch = 1.0f;
        float mProne = 1.0f;
        Counted<ParticleSystemResource> mContactParticles[2];
        Counted<ParticleSystemResource> mMovementParticles[2];
        Counted<SoundResource> mMovementSound[2];
    };

    RecordingMaterialInfo();
    ~RecordingMaterialInfo() override;
    RecordingMaterialInfo(const RecordingMaterialInfo&) = delete;
    RecordingMaterialInfo& operator=(const RecordingMaterialInfo&) = delete;

    // A new material of the type with the speed modifiers of the three stances.
    Material& AddMaterial(uint16_t type, float stand = 1.0f, float crouch = 1.0f, float prone = 1.0f);

    CoreObject* FindByType(uint16_t type) override;
    float GetSpeedModifier(CoreObject* material, int32_t stance) override;
    ParticleSystemResource* GetContactParticles(CoreObject* material, uint32_t entityFlags) override;
    ParticleSystemResource* GetMovementParticles(CoreObject* material, uint32_t entityFlags) override;
    SoundResource* GetMovementSound(CoreObject* material, uint32_t entityFlags) override;

    std::vector<Material> mMaterials;
    int mLookUps = 0;

private:
    const Material* Find(const CoreObject* material) const;

    MaterialInfoService* mPrevious = nullptr;
};

// The recording fake of the nearest-waypoint lookup: waypoints are points, the nearest one wins; records the hint of
// every search. Without points there is no navigation data. Installed while it lives.
class RecordingNearestWaypoint : public AINearestWaypointService
{
public:
    RecordingNearestWaypoint();
    ~RecordingNearestWaypoint() override;
    RecordingNearestWaypoint(const RecordingNearestWaypoint&) = delete;
    RecordingNearestWaypoint& operator=(const RecordingNearestWaypoint&) = delete;

    bool HasWaypoints() override { return !mPoints.empty(); }
    uint16_t FindNearestWaypoint(const Vector3& position, uint16_t hint) override;
    // Every pair of waypoints is of the one class the test sets.
    int GetVisibilityClass(uint16_t, uint16_t, int) override { return mVisibilityClass; }

    std::vector<Vector3> mPoints;
    std::vector<uint16_t> mHints;
    // Farther than this from every point nothing is found.
    float mReach = 1000.0f;
    int mVisibilityClass = 0;

private:
    AINearestWaypointService* mPrevious = nullptr;
};
