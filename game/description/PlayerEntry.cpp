#include "game/description/PlayerEntry.h"

#include "core/object/ClassRegistry.h"
#include "game/system/MenuHooks.h"

namespace
{
// Online play registers its own statistics of a player; without it (offline tools, tests) the plain ones serve.
ClassDescriptor* StatisticsClass()
{
    ActorStatistics::EnsureClassRegistered();
    ClassDescriptor* online = ClassRegistry::FindClass(String("OnlinePlayerStats"));
    if (online != nullptr && online->IsKindOf(&ActorStatistics::StaticClassDescriptor))
    {
        return online;
    }
    return &ActorStatistics::StaticClassDescriptor;
}
} // namespace

PlayerEntry::PlayerEntry()
{
    SendCreateCallback callback(nullptr);
    CoreObject* statistics = ClassRegistry::CreateObject(StatisticsClass(), callback);
    mStatistics.Reset(statistics != nullptr
                          ? static_cast<ActorStatistics*>(statistics->Cast(&ActorStatistics::StaticRttiNode))
                          : nullptr);
}

PlayerEntry::~PlayerEntry()
{
    ReleasePlayerHud();
}

void PlayerEntry::ReleasePlayerHud()
{
    if (!mPlayerHud)
    {
        return;
    }
    // A view that outlives its entry must not reach the HUD afterwards.
    if (mView && mView->GetPlayerHud() == mPlayerHud.Get())
    {
        mView->SetPlayerHud(nullptr);
    }
    if (const PlayerHudHooks& hooks = GetPlayerHudHooks(); hooks.mRelease != nullptr)
    {
        hooks.mRelease(mPlayerHud.Get());
    }
    mPlayerHud.Reset();
}
