// Replicated records from other consoles through the session component's callbacks: the game phase, the ready flags,
// the level's health and ammunition pickups and objective, and the network-created pickups, in a small level with the
// network game manager prepared. The first byte chooses host or client; then each step is 12 bytes: what happens
// (an object arrives, a field changes, the owner changes, the object goes), the class, the handle, the field, the
// new owner and the record's first 8 bytes. After each input's steps the phase is read and negotiated, readiness
// published and counted, and the host writes a value. No record may lead to a read or write outside the component's
// records, and every object made goes again, so that the leak check sees only real leaks.

#include "fuzz/FuzzHeapLeaks.h"
#include "fuzz/FuzzOnlineLevel.h"
#include "online/play/InGameNotifications.h"
#include "online/play/NetCreatedPickup.h"
#include "online/play/NetLevelObjectType.h"
#include "online/play/ReplicatedGamePhase.h"
#include "tests/support/RecordingTalvexSession.h"
#include "weapons/objects/DestructibleObjective.h"
#include "weapons/pickups/Pickup.h"
#include "weapons/pickups/PickupResource.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace
{

struct FuzzLevel : FuzzOnlineLevel
{
    FuzzLevel()
    {
        auto* resource = Make<HealthPickupResource>();
        resource->mHealth = 50.0f;
        resource->mRespawnTime = 30.0f;
        for (int i = 0; i < 2; ++i)
        {
            auto* pickup = Add<PickupHealth>();
            pickup->SetResource(resource);
            Place(*pickup, Vector3(float(i), 0, 0));
        }
        Add<PickupAmmo>()->SetAmount(4);
        Add<DestructibleObjectiveInstance>();
        Join();
        for (const RecordingTalvexSession::ClassRecord& registered : mSession.mClasses)
        {
            mClassSizes.push_back(registered.mRecordSize);
        }
    }

    std::vector<int32_t> mClassSizes;
};

FuzzLevel& Level()
{
    static FuzzLevel* level = new FuzzLevel();
    return *level;
}

constexpr size_t kStepBytes = 12;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzLevel& level = Level();
    if (size < 1)
    {
        return 0;
    }
    return RunCheckingHeapLeaks(
        [&]
        {
            RecordingTalvexSession& session = level.mSession;
            InGameNotifications& manager = level.mManager;
            manager.mIsHost = (data[0] & 1) != 0;
            manager.mLocalClientId = (data[0] >> 1) & 3;
            session.mLocalId = manager.mLocalClientId;
            session.mNextHandle = 1;
            {
                ReplicatedGamePhase phase;
                if (manager.mIsHost)
                {
                    (void)phase.CreatePhaseObject();
                }
                (void)phase.CreateReadyObject("Fuzz");
                // Arrivals are told inside the next update; until then a handle announced is not announced again.
                std::vector<int32_t> announced;
                for (size_t at = 1; at + kStepBytes <= size; at += kStepBytes)
                {
                    const uint8_t* step = data + at;
                    const int32_t classId = int32_t(step[1] % level.mClassSizes.size());
                    const int32_t creator = step[2] >> 6;
                    const int32_t handle = (creator << 16) | (step[2] & 15);
                    const int32_t field = int32_t(int8_t(step[3])) % 4;
                    const int32_t owner = int32_t(step[4] % 5) - 1;
                    const bool known = session.mObjects.count(handle) != 0;
                    const bool pending = std::find(announced.begin(), announced.end(), handle) != announced.end();
                    switch (step[0] % 4)
                    {
                        case 0:
                            // The component never announces a handle twice.
                            if (!known && !pending)
                            {
                                announced.push_back(handle);
                                std::vector<uint8_t> record(size_t(level.mClassSizes[size_t(classId)]), 0);
                                std::memcpy(record.data(), step + 4, std::min<size_t>(8, record.size()));
                                session.ObjectArrives(classId, handle, owner, record);
                            }
                            break;
                        case 1:
                            if (known)
                            {
                                std::vector<uint8_t>& record = session.mObjects[handle]->mRecord;
                                std::memcpy(record.data(), step + 4, std::min<size_t>(8, record.size()));
                            }
                            session.ObjectChanges(handle, owner, field, owner);
                            break;
                        case 2:
                            session.ObjectChanges(handle, owner, kTalvexOwnerChangedField, owner);
                            break;
                        default:
                            session.ObjectGoes(handle);
                            break;
                    }
                    if ((step[0] & 0x80) != 0)
                    {
                        manager.Update(float(at));
                        announced.clear();
                    }
                }
                manager.Update(float(size));
                const int32_t negotiation = phase.NegotiatePhaseOwnership();
                (void)phase.HasGivenUp(negotiation, float(size));
                phase.PublishReady((data[0] & 8) != 0);
                (void)phase.IsReadyToStart();
                phase.RequestPhase(phase.GetPhase() == 0 ? 16 : 32);
                (void)phase.GetGameStartMs();
                NetPickupHealth::Instance().SetValue(data[0] >> 4 & 1, float(data[0]));
                NetPickupAmmo::Instance().SetValue(0, data[0]);
                NetDestructibleObjective::Instance().SetValue(0, 1.0f);
                // Every object of the input goes with the world, through the component's callbacks.
                std::vector<int32_t> handles;
                for (const auto& [handle, object] : session.mObjects)
                {
                    handles.push_back(handle);
                }
                for (const int32_t handle : handles)
                {
                    session.ObjectGoes(handle);
                }
                session.Update(true);
            }
            NetCreatablePickupHealth::List().Clear();
            NetCreatableWeaponPickup::List().Clear();
            for (int i = 0; i < 3; ++i)
            {
                manager.UpdateNotices(100.0f);
            }
            std::vector<std::vector<uint8_t>>().swap(session.mSent);
            (void)session.TakeCalls();
            level.mServices.mTranscript.Clear();
            return 0;
        });
}
