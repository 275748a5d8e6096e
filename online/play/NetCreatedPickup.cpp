/*
 * Keeps a list of records for network-created pickups and takes a record out when its network
 * object is destroyed or its lifetime has passed. Both ways end in Remove, which also takes the
 * pickup out of the world if the record has one. The list owns its records and deletes them.
 */
#include "online/play/NetCreatedPickup.h"

#include "base/containers/String.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "entity/core/Entity.h"
#include "host/talvex/TalvexSession.h"
#include "online/play/InGameNotifications.h"

namespace
{
constexpr int32_t kFloatType = 6;
constexpr int32_t kPositionType = 13;
constexpr int32_t kIntervalMs = 50;
constexpr uint8_t kFieldFlag = 64;
} // namespace

NetCreatedPickupList::~NetCreatedPickupList()
{
    Clear();
}

void NetCreatedPickupList::Clear()
{
    for (NetCreatedPickup* record : mRecords)
    {
        delete record;
    }
    mRecords.Clear(false);
}

bool NetCreatedPickupList::RegisterClass(int32_t valueType, NetObjectCreatedCallback created,
                                         NetObjectDestroyedCallback destroyed)
{
    (void)NetObjectType::BeginClassDefinition();
    // The three fields cover bytes 0 to 11, 16 to 31 and 32 to 35 of the record; the bytes between
    // and after them belong to no field.
    const TalvexFieldPolicy policy{kIntervalMs, 0, 0.0f, kFieldFlag};
    int32_t field = -1;
    (void)TalvexSessionAddClassField(&field, 0, 12, kPositionType, 1, &policy);
    (void)TalvexSessionAddClassField(&field, 16, 4, kFloatType, 4, &policy);
    (void)TalvexSessionAddClassField(&field, 32, 4, valueType, 1, &policy);
    return NetObjectType::RegisterClass(mClassId, String(mClassName), kRecordSize, created, nullptr, destroyed);
}

int32_t NetCreatedPickupList::OnCreated()
{
    // The spawn hook makes nothing: no console of this game creates these objects, so none is bound.
    mRecords.Add(new NetCreatedPickup());
    return 0;
}

// The last record fills the gap, so the order is not kept and the index must be valid.
void NetCreatedPickupList::Remove(int index)
{
    NetCreatedPickup* record = mRecords[index];
    if (Entity* pickup = record->mPickup)
    {
        if (auto* manager = dynamic_cast<InGameNotifications*>(NetworkSystem::GetInstance()))
        {
            // The predictions about the pickup are undone while it is still in the database.
            manager->FlushDelayedEventsOfObject(pickup);
        }
        if (ObjectDatabase* database = gGlobalContext.mDatabase)
        {
            database->RemoveObject(pickup);
        }
    }
    delete record;
    const int last = mRecords.GetCount() - 1;
    mRecords[index] = mRecords[last];
    mRecords.RemoveAt(last);
}

int32_t NetCreatedPickupList::OnDestroyed(int32_t handle)
{
    // Backwards, because Remove moves the last record into slot i: that one has already been
    // looked at.
    for (int i = mRecords.GetCount() - 1; i >= 0; --i)
    {
        if (mRecords[i]->mHandle == handle)
        {
            Remove(i);
        }
    }
    return 0;
}

void NetCreatedPickupList::ExpireOld(float gameTime)
{
    for (int i = mRecords.GetCount() - 1; i >= 0; --i)
    {
        // A record made at 100 seconds stays at 120 and goes at the first update after it. Destroy
        // comes before Remove, which deletes the record.
        if (mRecords[i]->mCreationTime + kLifetime < gameTime)
        {
            (void)mRecords[i]->Destroy();
            Remove(i);
        }
    }
}
