#pragma once

// The steps of the game system's frame whose owners sit above the game system (the online game: notifications, voice,
// the replicated actor table, the lobby's state machine): each is a function the start-up table installs; the headless
// driver's shims answer them. A null one skips its step, as a missing manager does. Main thread only.
struct GameFrameHooks
{
    // InGameNotifications::Update and VoiceChat::Update, with the game time, when at least one step is due.
    void (*mNotificationsUpdate)(float time) = nullptr;
    void (*mVoiceUpdate)(float time) = nullptr;
    // NetworkActorTable::WriteLocalStates, after the object movers.
    void (*mWriteLocalStates)() = nullptr;
    // Over each player's view: InGameNotifications::DrawView, UpdateNotices (dt), and with the present bit
    // DrawNotices and OnlineGameLoop::DrawHud (dt).
    void (*mNotificationsDrawView)() = nullptr;
    void (*mNotificationsUpdateNotices)(float dt) = nullptr;
    void (*mNotificationsDrawNotices)() = nullptr;
    void (*mDrawOnlineHud)(float dt) = nullptr;
    // While PreStream waits for the streaming: NetworkStateMachine::Update and InGameNotifications::IdleUpdate.
    void (*mNetworkStateUpdate)() = nullptr;
    void (*mNotificationsIdleUpdate)() = nullptr;
};

// The hooks installed; all null until the start-up table (or a test) installs them.
const GameFrameHooks& GetGameFrameHooks();
// Installs the hooks and answers the ones installed before.
GameFrameHooks SetGameFrameHooks(const GameFrameHooks& hooks);
