/*
 * Makes the lobby's players and games through the class registry. The casts are unchecked, so a
 * descriptor and the type it is cast to must change together.
 */
#include "online/lobby/LobbyObjects.h"

#include "core/object/ClassRegistry.h"

Counted<OnlinePlayerStats> NewLobbyPlayer()
{
    SendCreateCallback callback(nullptr);
    return Counted<OnlinePlayerStats>(static_cast<OnlinePlayerStats*>(
        ClassRegistry::CreateObject(&OnlinePlayerStats::StaticClassDescriptor, callback)));
}

Counted<GameSettings> NewLobbyGame()
{
    SendCreateCallback callback(nullptr);
    return Counted<GameSettings>(static_cast<GameSettings*>(
        ClassRegistry::CreateObject(&DrovmarkGameSettings::StaticClassDescriptor, callback)));
}
