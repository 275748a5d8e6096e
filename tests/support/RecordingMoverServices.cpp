/*
 * Answers material and waypoint questions from tables that a test fills. Each fake installs itself
 * as the service when constructed and puts the previous one back when destroyed, so nested fakes
 * must be destroyed in reverse order. A material is found by type first, and the object returned
 * then serves as the key for its speed, particles and sound. The waypoint search is a plain scan
 * over mPoints.
 */
#include "tests/support/RecordingMoverServices.h"

#include "entity/core/EntityFlags.h"

namespace
{

// The faction slot of the flag word: 0 for the player faction, 1 for the enemy faction, -1 for neither.
int FactionSlot(uint32_t flags)
{
    // This bit is tested first, so flags with both faction bits set give slot 0.
    if ((flags & kEntityUCF) != 0)
    {
        return 0;
    }
    return (flags & kEntityDraskari) != 0 ? 1 : -1;
}

} // namespace

RecordingMaterialInfo::RecordingMaterialInfo()
{
    mPrevious = MaterialInfoService::Install(this);
}

RecordingMaterialInfo::~RecordingMaterialInfo()
{
    MaterialInfoService::Install(mPrevious);
}

// The returned reference points into a vector, so a further AddMaterial may invalidate it; finish
// setting up one material before adding the next.
RecordingMaterialInfo::Material& RecordingMaterialInfo::AddMaterial(uint16_t type, float stand, float crouch,
                                                                    float prone)
{
    Material material;
    material.mType = type;
    material.mObject.Reset(new CoreObject());
    material.mStand = stand;
    material.mCrouch = crouch;
    material.mProne = prone;
    mMaterials.push_back(material);
    return mMaterials.back();
}

const RecordingMaterialInfo::Material* RecordingMaterialInfo::Find(const CoreObject* material) const
{
    for (const Material& entry : mMaterials)
    {
        if (entry.mObject.Get() == material)
        {
            return &entry;
        }
    }
    return nullptr;
}

CoreObject* RecordingMaterialInfo::FindByType(uint16_t type)
{
    ++mLookUps;
    for (Material& entry : mMaterials)
    {
        // With two materials of the same type, the one added first is found.
        if (entry.mType == type)
        {
            return entry.mObject.Get();
        }
    }
    return nullptr;
}

float RecordingMaterialInfo::GetSpeedModifier(CoreObject* material, int32_t stance)
{
    const Material* entry = Find(material);
    if (entry == nullptr)
    {
        return 1.0f;
    }
    // Stance 4 takes the standing modifier, 2 the crouching and 1 the prone one; any other value
    // leaves the speed unchanged.
    return stance == 4 ? entry->mStand : stance == 2 ? entry->mCrouch : stance == 1 ? entry->mProne : 1.0f;
}

ParticleSystemResource* RecordingMaterialInfo::GetContactParticles(CoreObject* material, uint32_t entityFlags)
{
    const Material* entry = Find(material);
    const int slot = FactionSlot(entityFlags);
    // The slot is tested before it is used as an index, because -1 would read outside the
    // two-element array.
    return entry != nullptr && slot >= 0 ? entry->mContactParticles[slot].Get() : nullptr;
}

ParticleSystemResource* RecordingMaterialInfo::GetMovementParticles(CoreObject* material, uint32_t entityFlags)
{
    const Material* entry = Find(material);
    const int slot = FactionSlot(entityFlags);
    return entry != nullptr && slot >= 0 ? entry->mMovementParticles[slot].Get() : nullptr;
}

SoundResource* RecordingMaterialInfo::GetMovementSound(CoreObject* material, uint32_t entityFlags)
{
    const Material* entry = Find(material);
    const int slot = FactionSlot(entityFlags);
    return entry != nullptr && slot >= 0 ? entry->mMovementSound[slot].Get() : nullptr;
}

RecordingNearestWaypoint::RecordingNearestWaypoint()
{
    mPrevious = AINearestWaypointService::Install(this);
}

RecordingNearestWaypoint::~RecordingNearestWaypoint()
{
    AINearestWaypointService::Install(mPrevious);
}

uint16_t RecordingNearestWaypoint::FindNearestWaypoint(const Vector3& position, uint16_t hint)
{
    mHints.push_back(hint);
    uint16_t best = kNoWaypoint;
    // Distances are compared squared, which spares the square root: the default reach of 1000
    // becomes 1000000.
    float bestDistance = mReach * mReach;
    for (size_t i = 0; i < mPoints.size(); ++i)
    {
        const float distance = (mPoints[i] - position).LengthSquared();
        // Because equality passes, a point exactly at the reach is found, and of two equally near
        // points the later one wins: points 0 and 1 both 5 away give 1.
        if (distance <= bestDistance)
        {
            bestDistance = distance;
            best = static_cast<uint16_t>(i);
        }
    }
    return best;
}
