#pragma once

#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"

#include <cstdint>

// The points and objectives of one of the two factions in a match; the game description owns one per faction and
// the level start resets them. Points change only on the authoritative machine (a joined machine receives them with
// the online score record, which the online layer fills through SetReplicaRecord); objectives are counted as the
// scripts count them. Main thread only.
class FactionStatistics : public CoreObject
{
    DROVMARK_DECLARE_CLASS(FactionStatistics)

public:
    // The online score record: {points, not used, faction bits}.
    struct ReplicaRecord
    {
        int32_t mPoints = 0;
        int32_t mUnused = 0;
        uint32_t mFaction = 0;
    };

    virtual void Reset();
    // Adds the points on the authoritative machine only; then copies them into the score record, when there is one.
    void AddPoints(int32_t points);
    int32_t GetPoints() const { return mPoints; }
    void AddObjectives(int32_t objectives) { mObjectives += objectives; }
    int32_t GetObjectives() const { return mObjectives; }
    uint32_t GetFaction() const { return mFaction; }
    void SetFaction(uint32_t faction) { mFaction = faction; }
    // The online layer's score record and its handle; the record is not owned.
    void SetReplicaRecord(int32_t handle, ReplicaRecord* record);

    int32_t mPoints = 0;
    int32_t mObjectives = 0;
    uint32_t mFaction = 0;
    int32_t mReplicaHandle = -1;
    ReplicaRecord* mReplicaRecord = nullptr;
    bool mPublished = false;
};
