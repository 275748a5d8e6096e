/*
 * Stands in for the game system and for the replicated game phase, so that the online game loop
 * can be driven without either. A test sets the public answer fields, the loop reads them through
 * the overridden methods, and calls that act on the game are kept in call order in a log or a
 * list. Assertions can therefore check the order of a frame's steps as well as their presence. The
 * two classes do not know each other, so a test moves clock, session state and phase separately.
 */
#pragma once

#include "online/main/OnlineGameHost.h"

#include <string>
#include <vector>

// The game system and the network as the online game loop sees them: every call logged by name, the answers scripted.
class RecordingOnlineGameHost : public OnlineGameHost
{
public:
    std::vector<std::string> mLog;
    float mTime = 0.0f;
    bool mHost = true;
    bool mHasTimeLimit = false;
    float mTimeLimit = 0.0f;
    int32_t mMode = 1;
    bool mLevelFinished = false;
    bool mQuit = false;
    bool mAbort = false;
    bool mRunning = true;
    bool mSessionActive = true;
    // An error run is reported every frame while this is not 0.
    int32_t mErrorRunCode = 0;
    bool mPadReadable = true;
    OnlinePadState mPad;
    int mRefreshes = 0;

    float GetGameTime() override { return mTime; }
    void RunQueuedMenus() override { mLog.push_back("menus"); }
    void QueueInGameMenu(bool firstPlayerOnly) override { mLog.push_back(firstPlayerOnly ? "queue first" : "queue"); }
    void BeginFrame() override { mLog.push_back("begin"); }
    bool Update(int32_t updateMask) override
    {
        // The mask is part of the entry, so a call with mask 3 logs "update 3" and a test can tell
        // which mask a frame used.
        mLog.push_back("update " + std::to_string(updateMask));
        return mLevelFinished;
    }
    void EndFrame() override { mLog.push_back("end"); }
    void ProcessMenuCommands() override { mLog.push_back("commands"); }
    void UseMenuListener(MenuListener* listener) override { mMenuListener = listener; }
    // Kept as passed and not owned; setting it leaves no log entry.
    MenuListener* mMenuListener = nullptr;
    bool IsQuitRequested() override { return mQuit; }
    bool IsRunning() override { return mRunning; }
    bool IsAbortRequested() override { return mAbort; }
    void SetLevelFinished() override { mLog.push_back("level finished"); }
    void EndLevel() override { mLog.push_back("end level"); }
    int32_t GetGameMode() override { return mMode; }
    bool GetTimeLimit(float& seconds) override
    {
        // The limit is written even when the answer is that there is none, so a caller has to go
        // by the result and not by the value.
        seconds = mTimeLimit;
        return mHasTimeLimit;
    }
    int32_t GetPlayerCount() override { return 1; }
    bool ReadPad(OnlinePadState& state) override
    {
        // The state is handed out even while the pad is reported unreadable.
        state = mPad;
        return mPadReadable;
    }
    bool IsHost() override { return mHost; }
    void UpdateNetwork(float) override { mLog.push_back("network"); }
    void UpdateLobby(bool full) override { mLog.push_back(full ? "lobby full" : "lobby"); }
    bool HasErrorRun(int32_t& code) override
    {
        code = mErrorRunCode;
        return mErrorRunCode != 0;
    }
    bool IsSessionActive() override { return mSessionActive; }
    bool TakeLobbyRefreshRequest() override
    {
        // Reading the request also clears it: one request is answered true once, and later calls
        // say false until the test sets the flag again.
        const bool asked = mRefreshAsked;
        mRefreshAsked = false;
        return asked;
    }
    bool mRefreshAsked = false;
    void MarkGameEnding() override { mLog.push_back("game ending"); }
    int32_t GetServerLatencyMs() override { return 42; }
    void RefreshLobbyRecord(DrovmarkGameSettings*, bool end) override
    {
        // Counts ordinary and end reports alike, and keeps its value when a test clears the log.
        ++mRefreshes;
        mLog.push_back(end ? "report end" : "report");
    }
    void FlushLobby() override { mLog.push_back("flush"); }
    CoreObject* GetLobbyInterface() override { return nullptr; }
    void ForwardLobbyError(int32_t) override {}
    void ForwardSessionError(int32_t) override {}
    void ForwardSessionLost() override { mLog.push_back("lost"); }
    void LeaveGame() override { mLog.push_back("leave"); }

    // The log from the first entry with the text on.
    std::vector<std::string> From(const std::string& first) const
    {
        for (size_t i = 0; i < mLog.size(); ++i)
        {
            // Whole entries are compared. In the log "begin", "update 3", "end", asking from
            // "update 3" gives the last two; a text that was not logged gives an empty list.
            if (mLog[i] == first)
            {
                return std::vector<std::string>(mLog.begin() + long(i), mLog.end());
            }
        }
        return {};
    }
};

// The replicated phase and ready flags as the loop drives them: the answers scripted, the changes kept.
class ScriptedGamePhase : public OnlineGamePhase
{
public:
    bool mHasPhase = true;
    int32_t mPhase = kPreGame;
    int32_t mNegotiation = 0;
    bool mRule = false;
    float mSessionTime = 0.0f;
    std::vector<int32_t> mPublished;
    std::vector<int32_t> mSet;
    bool mReleased = false;

    void Create(bool) override {}
    int32_t Negotiate() override { return mNegotiation; }
    bool HasPhase() override { return mHasPhase; }
    int32_t GetPhase() override { return mPhase; }
    void SetPhase(int32_t phase) override
    {
        // Every set is recorded, a repeated phase too, and GetPhase answers with it at once. A
        // phase a test writes straight into mPhase stays out of this list.
        mSet.push_back(phase);
        mPhase = phase;
    }
    void PublishReady(int32_t ready) override { mPublished.push_back(ready); }
    bool ReadyRuleHolds() override { return mRule; }
    float GetSessionGameTime() override { return mSessionTime; }
    void Release() override { mReleased = true; }
};
