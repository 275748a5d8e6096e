#include "core/object/ClassRegistry.h"
#include "core/object/ObjectDatabase.h"
#include "online/OnlineLibrary.h"
#include "online/play/GameEvent.h"
#include "online/play/InGameNotifications.h"
#include "weapons/pickups/Pickup.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{

MessageStream Received(const MessageStream& built)
{
    MessageStream stream(built);
    const int32_t length = stream.GetCount();
    (void)stream.WriteBytesAt(&length, 4, 0);
    stream.SetReadPosition(kMessageHeaderBytes);
    return stream;
}

// Game events from the host as a client receives them, codes 3, 7, 9 and 17 in turn, each read whole and checked
// before it is applied; the level is empty, so the events name nothing here and the figure is the dispatch itself.
void BM_GameEventDispatch(benchmark::State& state)
{
    RegisterOnline();
    std::unique_ptr<ObjectDatabase> database(ClassRegistry::CreateObjectDatabase());
    InGameNotifications manager;
    manager.PrepareNetworkedObjects(*database);
    std::vector<MessageStream> messages;
    MessageStream health;
    BeginGameEvent(health, HealthPickupTakenEvent);
    health.AppendInt32(7);
    health.AppendInt32(0);
    health.AppendFloat(80.0f);
    messages.push_back(Received(health));
    MessageStream respawn;
    BeginGameEvent(respawn, ObjectRespawnedEvent);
    respawn.AppendInt32(3);
    messages.push_back(Received(respawn));
    MessageStream flag;
    BeginGameEvent(flag, FlagTakenEvent);
    flag.AppendInt32(1);
    flag.AppendInt32(7);
    messages.push_back(Received(flag));
    MessageStream chat;
    BeginGameEvent(chat, ChatLineEvent);
    chat.AppendInt32(7);
    chat.AppendString("over here");
    messages.push_back(Received(chat));
    size_t next = 0;
    for (auto _ : state)
    {
        MessageStream& message = messages[next];
        next = (next + 1) % messages.size();
        benchmark::DoNotOptimize(manager.DispatchMessage(0, message));
        if (manager.GetChatLineCount() > 64)
        {
            manager.ClearChatLines();
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GameEventDispatch);

// A world snapshot of 200 pickups written by the host and read back as a joining client applies it.
void BM_WorldSnapshot200(benchmark::State& state)
{
    RegisterOnline();
    std::unique_ptr<ObjectDatabase> database(ClassRegistry::CreateObjectDatabase());
    SendCreateCallback callback(database.get());
    for (int i = 0; i < 200; ++i)
    {
        database->AddObject(ClassRegistry::CreateObject(&PickupHandGrenades::StaticClassDescriptor, callback));
    }
    InGameNotifications manager;
    manager.PrepareNetworkedObjects(*database);
    for (auto _ : state)
    {
        MessageStream snapshot;
        BeginGameEvent(snapshot, WorldSnapshotEvent);
        manager.WriteWorldSnapshot(snapshot);
        snapshot.SetReadPosition(kMessageHeaderBytes);
        GameEventReader reader(snapshot);
        benchmark::DoNotOptimize(manager.ReadWorldSnapshot(0, reader));
    }
    state.SetItemsProcessed(state.iterations());
    database->RemoveAllObjects();
}
BENCHMARK(BM_WorldSnapshot200)->Unit(benchmark::kMicrosecond);

} // namespace
