/*
 * Keeps one faction's score and hands the running total to an online record that it points to but
 * does not own.
 */
#include "game/description/FactionStatistics.h"

#include "game/system/GameSystem.h"

DROVMARK_DEFINE_CLASS(FactionStatistics, CoreObject)
{
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_INT_ATTRIBUTE("Points", mPoints, 0);
    DROVMARK_SCRIPT_METHOD(AddPoints, "i", "");
    DROVMARK_SCRIPT_METHOD(GetPoints, "", "i");
    DROVMARK_SCRIPT_METHOD(AddObjectives, "i", "");
    DROVMARK_SCRIPT_METHOD(GetObjectives, "", "i");
}

void FactionStatistics::Reset()
{
    mPoints = 0;
    mObjectives = 0;
}

void FactionStatistics::AddPoints(int32_t points)
{
    if (IsAuthoritative())
    {
        mPoints += points;
    }
    // The whole total is stored, not the increment: on the authoritative machine, adding 5 to 10
    // points leaves 15 in both places.
    if (mReplicaRecord != nullptr)
    {
        mReplicaRecord->mPoints = mPoints;
    }
    // Sending the changed record is the online layer's, once it publishes one.
}

void FactionStatistics::SetReplicaRecord(int32_t handle, ReplicaRecord* record)
{
    mReplicaHandle = handle;
    mReplicaRecord = record;
}
