/*
 * Carries one online game from Start through repeated RunFrame calls to End, on the host and phase
 * that Bind must have set first. RunFrame runs the queued menus, updates the lobby and then runs
 * the frame body. While a menu is open the same body is entered from OnBeforeFrame, so many game
 * frames can pass inside one RunFrame. Reasons to stop only set flags, which the two callers of
 * the body test before they enter it; the cleanup waits for End.
 */
#include "online/main/OnlineGameLoop.h"

#include "base/containers/Counted.h"
#include "base/system/Report.h"
#include "core/object/AttributeTypes.h"
#include "core/object/EnumNameTable.h"
#include "core/script/CoreScript.h"
#include "online/records/DrovmarkGameSettings.h"

#include <cmath>
#include <cstdio>

namespace
{

constexpr EnumName kReadyValues[] = {{0, "Not ready"}, {1, "Ready"}};
constinit const EnumNameTable kReadyNames(kReadyValues);

// Update masks of the frame: everything, everything the menu does not finish itself, and after the game only drawing.
constexpr int32_t kFullFrame = 63;
// In bits, 39 is 63 without 8 and 16, and 7 leaves out 32 as well.
constexpr int32_t kFrameUnderAMenu = 39;
constexpr int32_t kFrameAfterTheGame = 7;
// The menu runner's steps the in-game menu keeps (send and stamp), and all four.
constexpr int kMenuFinishesTheFrame = 12;
constexpr int kMenuDrawsWholeFrames = 15;

constexpr float kPressed = 0.1f;
constexpr float kAxisMoved = 0.1f;

// The warnings shown for five seconds, then a countdown notice for every second below this.
constexpr const char* kWarnings[] = {"10:00", "05:00", "01:00"};
// The test is strict, so 30 is the first second with a countdown notice and 0 the last.
constexpr int32_t kCountdownBelow = 31;
constexpr float kWarningSeconds = 5.0f;
constexpr float kNoticeFade = 0.4f;

// World statuses of the lobby's record by phase: open, running, closed.
constexpr int32_t kWorldOpen = 1;
constexpr int32_t kWorldRunning = 2;
constexpr int32_t kWorldClosed = 3;
// Stands in the record from Start until the host's first due refresh puts the measured latency in
// its place.
constexpr int32_t kLobbyPing = 1234;

} // namespace

// The two strings of each script method give its argument types and its result type: HasEnded
// takes nothing and returns a "b".
DROVMARK_DEFINE_CLASS(OnlineGameLoop, CoreObject)
{
    DROVMARK_CLASS_FLAGS(0x100);
    DROVMARK_SCRIPT_METHOD(GetState, "", "i");
    DROVMARK_SCRIPT_METHOD(EndGame, "", "");
    DROVMARK_SCRIPT_METHOD(HasEnded, "", "b");
    DROVMARK_SCRIPT_METHOD(SwitchToPauseMenu, "", "");
    DROVMARK_SCRIPT_METHOD(SwitchToNonSpectator, "", "");
    DROVMARK_SCRIPT_METHOD(SwitchToSpectator, "", "");
    DROVMARK_SCRIPT_METHOD(GetGameTime, "", "i");
    DROVMARK_SCRIPT_METHOD(GetTimeString, "", "s");
    DROVMARK_SCRIPT_METHOD(GetGameTypeText, "", "s");
    // A change of mReady made through this attribute goes out with the next pre-game frame body,
    // which compares it with the value last published.
    DROVMARK_ENUM_TABLE_ATTRIBUTE("mReady", DROVMARK_MEMBER(mReady), "ERDY", 0, kReadyNames);
}

OnlineGameLoop::OnlineGameLoop() = default;

// A loop destroyed without End is still listed, and the state machine would be left with a
// dangling pointer.
OnlineGameLoop::~OnlineGameLoop()
{
    NetworkStateMachine::GetInstance().RemoveListener(this);
}

// Keeps plain pointers and owns neither object. GetState and GetGameTypeText also answer before
// this call; Start asserts that it has been made.
void OnlineGameLoop::Bind(OnlineGameHost& host, OnlineGamePhase& phase)
{
    mHost = &host;
    mPhase = &phase;
}

void OnlineGameLoop::Start(const Counted<DrovmarkGameSettings>& settings)
{
    DROVMARK_ASSERT(mHost != nullptr && mPhase != nullptr);
    // Listed once, however often the loop is started: a second entry would outlive the loop.
    NetworkStateMachine::GetInstance().RemoveListener(this);
    NetworkStateMachine::GetInstance().AddListener(this);
    mGameSettings = settings;
    const float now = mHost->GetGameTime();
    mPreGameTime = now;
    mLastLobbyRefresh = now;
    mEnded = false;
    mQuit = false;
    mBackToLobby = false;
    mFullUpdate = true;
    mTimeText = String();
    mRemaining = -1;
    mNotices.Clear(false);
    // A game without settings is allowed: the lobby record is then refreshed with a null pointer
    // and GetGameTime answers 65535.
    if (mGameSettings)
    {
        mGameSettings->SetPing(kLobbyPing);
        mGameSettings->SetPlayerCount(mHost->GetPlayerCount());
        mGameSettings->FillGameRecord();
    }
    mHost->RefreshLobbyRecord(mGameSettings.Get(), false);
    mLastActivity = now;
    mPadSnapshot = OnlinePadState();
    // From here until End, menus taken from the queue run with this loop as their listener, which
    // is what keeps the game moving beneath them.
    mHost->UseMenuListener(this);
    const bool host = mHost->IsHost();
    mPhase->Create(host);
    // The host's menu is queued already for the first RunFrame. A client's is queued by its first
    // pre-game frame body, so it can open one RunFrame later.
    if (host && mShowInGameMenus)
    {
        mHost->QueueInGameMenu(false);
    }
    mReady = 0;
    // Differs from the 0 just put in mReady, so the first pre-game frame body publishes "not
    // ready" too.
    mPublishedReady = -1;
    mSeenPhase = OnlineGamePhase::kPreGame;
    mStartTime = now;
    SetPhase(OnlineGamePhase::kPreGame);
}

void OnlineGameLoop::SetPhase(int32_t phase)
{
    mPhase->SetPhase(phase);
}

// An unbound loop or a missing phase record reads as pre game. A client still waiting for the
// phase object therefore takes the pre-game paths and shows no time.
int32_t OnlineGameLoop::GetState() const
{
    return mPhase != nullptr && mPhase->HasPhase() ? mPhase->GetPhase() : OnlineGamePhase::kPreGame;
}

// The remaining seconds as UpdateTimeText last stored them in the settings, not a running clock.
int32_t OnlineGameLoop::GetGameTime() const
{
    return mGameSettings ? int32_t(mGameSettings->mTime) : kUnlimitedTime;
}

// Modes 0 and 5 share the assault text. An unbound loop, like a host without a game description,
// gives -1 and so an empty string.
String OnlineGameLoop::GetGameTypeText() const
{
    switch (mHost != nullptr ? mHost->GetGameMode() : -1)
    {
        case 1:
            return String("$Online.GameTypeDeathmatch");
        case 2:
            return String("$Online.GameTypeTeamDeathmatch");
        case 3:
            return String("$Online.GameTypeSupplyDrop");
        case 4:
            return String("$Online.GameTypeDomination");
        case 0:
        case 5:
            return String("$Online.GameTypeAssault");
        case 6:
            return String("$Online.GameTypeDefendAndDestroy");
        default:
            return String();
    }
}

void OnlineGameLoop::RunFrame()
{
    mInQueuedMenus = true;
    mHost->RunQueuedMenus();
    mInQueuedMenus = false;
    // Only here: the frame bodies an open menu runs leave the load as it is.
    if (mErrorLoad > 0)
    {
        --mErrorLoad;
    }
    mHost->UpdateLobby(false);
    // Tested only now because a menu's script may have called EndGame and the lobby update may
    // have reported an error, either of which can stop the game.
    if (!IsStopped())
    {
        RunFrameBody();
    }
}

// One whole game frame. The stop flags are not looked at on the way, so a frame that sets one
// still runs to its end and the next caller holds back.
void OnlineGameLoop::RunFrameBody()
{
    const float now = mHost->GetGameTime();
    // A client whose phase object never arrives gives the game up; the timer runs from the first such frame on.
    if (mPhase->Negotiate() == OnlineGamePhase::kNotAvailable)
    {
        if (mPhaseMissingSince < 0.0f)
        {
            mPhaseMissingSince = now;
        }
        // With the first miss at 12.0 s, a frame later than 32.0 s whose negotiation still fails
        // ends the game.
        if (now - mPhaseMissingSince > kPhaseGiveUpSeconds)
        {
            mEnded = true;
        }
    }
    const bool host = mHost->IsHost();
    if (GetState() == OnlineGamePhase::kPreGame)
    {
        // Asked for in every pre-game frame; requests do not pile up, since a player whose menu is
        // queued is skipped.
        if (mShowInGameMenus)
        {
            mHost->QueueInGameMenu(false);
        }
        if (mReady != mPublishedReady)
        {
            mPhase->PublishReady(mReady);
            mPublishedReady = mReady;
        }
        // Reached in pre game only, so the ready flags have no more say once the game runs. The
        // phase is noted at once, before the rest of the frame can change it again.
        if (host && mPhase->ReadyRuleHolds())
        {
            SetPhase(OnlineGamePhase::kInGame);
            NotePhase(now);
        }
    }
    if (GetState() == OnlineGamePhase::kPostGame && mShowInGameMenus)
    {
        mHost->QueueInGameMenu(true);
    }
    // RunFrame has already updated the lobby once, but beneath an open menu this call alone keeps
    // it going.
    mHost->UpdateLobby(false);
    mHost->UpdateNetwork(now);
    int32_t code = 0;
    if (mHost->HasErrorRun(code))
    {
        OnSessionError(code);
    }
    if (!mHost->IsSessionActive())
    {
        OnSessionLost();
    }
    mHost->ProcessMenuCommands();

    mHost->BeginFrame();
    // mFullUpdate comes first: with no menu open even a post-game frame uses 63. The smaller masks
    // apply only between OnMenuBegin and OnMenuEnd.
    const int32_t mask = mFullUpdate                                ? kFullFrame
                         : GetState() == OnlineGamePhase::kPostGame ? kFrameAfterTheGame
                                                                    : kFrameUnderAMenu;
    // Update has to stand left of the && because a client must run it too; with host first, a
    // client's world would never be updated.
    if (mHost->Update(mask) && host)
    {
        SetPhase(OnlineGamePhase::kPostGame);
    }
    mHost->EndFrame();

    UpdateTimeText();
    RefreshLobby();
    // Both flags are overwritten in each frame and follow the host's answer, whereas mEnded stays
    // set until the next Start.
    mQuit = mHost->IsQuitRequested();
    mBackToLobby = mHost->IsAbortRequested();
    // When the host's program is asked to end, the game goes to post game, which the other
    // consoles can read from the phase.
    if (host && !mHost->IsRunning())
    {
        SetPhase(OnlineGamePhase::kPostGame);
    }
    CheckIdle();
    NotePhase(now);
    const int32_t phase = GetState();
    // mPlayTimerRunning remembers that an earlier frame body ended in game. SetLevelFinished is
    // thus called once per game, and not when pre game goes straight to post game.
    if (phase == OnlineGamePhase::kInGame)
    {
        mPlayTimerRunning = true;
    }
    else if (phase == OnlineGamePhase::kPostGame && mPlayTimerRunning)
    {
        mPlayTimerRunning = false;
        mHost->SetLevelFinished();
    }
}

void OnlineGameLoop::NotePhase(float now)
{
    const int32_t phase = GetState();
    if (phase != mSeenPhase)
    {
        ReportUnder("online", "The game's phase is %d after %.1f s", int(phase), double(now - mStartTime));
        mSeenPhase = phase;
    }
}

// Sets the text, mRemaining and the settings' time together. The text is empty and mRemaining is
// -1 without a limit or outside the running game; only the missing limit also writes 65535 to the
// settings.
void OnlineGameLoop::UpdateTimeText()
{
    float limit = 0.0f;
    if (!mHost->GetTimeLimit(limit))
    {
        if (mGameSettings)
        {
            mGameSettings->mTime = uint16_t(kUnlimitedTime);
        }
        mTimeText = String();
        mRemaining = -1;
        return;
    }
    mTimeText = String();
    mRemaining = -1;
    if (GetState() != OnlineGamePhase::kInGame)
    {
        mPreGameTime = mHost->GetGameTime();
        return;
    }
    // The cast drops the fraction: a limit of 600 s after 0.5 s of play leaves 599.5, so 599 and
    // "09:59".
    const int32_t remaining = int16_t(int32_t(limit - mPhase->GetSessionGameTime()));
    // Past the limit the text holds at "00:00" rather than counting on below zero.
    const int32_t shown = remaining < 1 ? 0 : remaining;
    if (mGameSettings)
    {
        mGameSettings->mTime = uint16_t(shown);
    }
    mRemaining = shown;
    char text[16];
    // Minutes may take more than two digits: 6000 s gives "100:00", well within the buffer.
    std::snprintf(text, sizeof text, "%02d:%02d", int(shown / 60), int(shown % 60));
    mTimeText = String(text);
}

void OnlineGameLoop::UpdateTimeNotices(float dt)
{
    if (mTimeText.GetLength() > 0)
    {
        bool warning = false;
        for (const char* text : kWarnings)
        {
            warning = warning || mTimeText == String(text);
        }
        const bool countdown = !warning && mRemaining >= 0 && mRemaining < kCountdownBelow;
        // The text stays the same for about a second, over many frames; comparing it with the
        // newest notice keeps those frames from each adding one.
        const bool shown = mNotices.GetCount() > 0 && mNotices[mNotices.GetCount() - 1].mText == mTimeText;
        if ((warning || countdown) && !shown)
        {
            mNotices.Add(GameNotice(mTimeText, warning ? kWarningSeconds : 0.0f, kNoticeFade, kNoticeFade, 0));
        }
    }
    // The index moves on only past a notice that is kept, so the one that takes a removed notice's
    // place is updated as well.
    for (int i = 0; i < mNotices.GetCount();)
    {
        if (mNotices[i].Update(dt))
        {
            ++i;
        }
        else
        {
            mNotices.RemoveAt(i);
        }
    }
}

// The state and world status in the settings follow the phase in each frame; the lobby itself is
// told only when a refresh is due.
void OnlineGameLoop::RefreshLobby()
{
    const int32_t phase = GetState();
    if (mGameSettings)
    {
        mGameSettings->mGameState = phase;
        const bool locked = (mGameSettings->mJoinLock & DrovmarkGameSettings::kJoinLockEnabled) != 0;
        // The join lock counts only while the game runs: it turns running into closed, but leaves
        // a pre-game world open.
        mGameSettings->SetWorldStatus(phase == OnlineGamePhase::kPreGame  ? kWorldOpen
                                      : phase == OnlineGamePhase::kInGame ? (locked ? kWorldClosed : kWorldRunning)
                                                                          : kWorldClosed);
    }
    const float now = mHost->GetGameTime();
    // The request can be taken only once, so it is kept in a flag until the refresh below clears
    // it.
    if (mHost->TakeLobbyRefreshRequest())
    {
        mLobbyRefreshNeeded = true;
    }
    if (now - mLastLobbyRefresh > kLobbyRefreshSeconds || mLobbyRefreshNeeded)
    {
        mLastLobbyRefresh = now;
        mLobbyRefreshNeeded = false;
        // A client still sends its report, but leaves ping, player count and game record as they
        // are.
        if (mHost->IsHost() && mGameSettings)
        {
            mGameSettings->SetPing(mHost->GetServerLatencyMs());
            mGameSettings->SetPlayerCount(mHost->GetPlayerCount());
            mGameSettings->FillGameRecord();
        }
        mHost->RefreshLobbyRecord(mGameSettings.Get(), false);
    }
}

// Compares the pad with its state at the last activity, not with the last frame. A stick creeping
// by 0.04 a frame thus counts in the third frame, at 0.12, while a button held down counts once.
// An unreadable pad lets the idle time run on.
void OnlineGameLoop::CheckIdle()
{
    const float now = mHost->GetGameTime();
    OnlinePadState pad;
    if (mHost->ReadPad(pad))
    {
        bool active = false;
        for (int i = 0; i < 16; ++i)
        {
            active = active || ((pad.mButtons[i] > kPressed) != (mPadSnapshot.mButtons[i] > kPressed));
        }
        for (int i = 0; i < 4; ++i)
        {
            active = active || std::fabs(pad.mAxes[i] - mPadSnapshot.mAxes[i]) > kAxisMoved;
        }
        if (active)
        {
            mLastActivity = now;
            mPadSnapshot = pad;
        }
    }
    if (now - mLastActivity > kIdleLimitSeconds)
    {
        mEnded = true;
    }
}

// Each error adds 2 and each RunFrame takes 1 off. With one error per RunFrame the load after each
// is 2, 3, 4, 5, 6, so the fifth ends the game. Beneath an open menu nothing is taken off and the
// third error does it.
void OnlineGameLoop::AddError()
{
    mErrorLoad += 2;
    if (mErrorLoad > kErrorLoadLimit)
    {
        mEnded = true;
    }
}

void OnlineGameLoop::OnLobbyError(int32_t code)
{
    mHost->ForwardLobbyError(code);
    AddError();
}

void OnlineGameLoop::OnSessionError(int32_t code)
{
    mHost->ForwardSessionError(code);
    AddError();
}

// Unlike an error, a lost session has no tolerance and stops the game at once.
void OnlineGameLoop::OnSessionLost()
{
    mHost->ForwardSessionLost();
    mEnded = true;
}

void OnlineGameLoop::OnMenuBegin(int& updateMask, Array<Counted<CoreObject>>& loadedObjects)
{
    updateMask = kMenuFinishesTheFrame;
    if (mScript != nullptr)
    {
        mScript->SetGlobalObject(String("gGameLoop"), this);
        if (CoreObject* lobby = mHost->GetLobbyInterface())
        {
            mScript->SetGlobalObject(String("gStateMachine"), lobby);
        }
    }
    // The loop keeps the menu's loaded objects until End; the address test avoids assigning the
    // array to itself.
    if (&loadedObjects != &mMenuObjects)
    {
        mMenuObjects = loadedObjects;
    }
    mFullUpdate = false;
}

void OnlineGameLoop::OnMenuEnd(int& /*updateMask*/)
{
    mFullUpdate = true;
}

void OnlineGameLoop::OnBeforeFrame(int& updateMask)
{
    // Once the game is over the menu draws its frames whole by itself, over a world that no longer moves.
    if (IsStopped())
    {
        updateMask = kMenuDrawsWholeFrames;
        return;
    }
    RunFrameBody();
}

// Queues the final report with its end flag first and flushes it later, after the phase object and
// the game world are given up. The menu listener and the lobby listing go last, so that neither
// can call a finished loop.
void OnlineGameLoop::End()
{
    const bool host = mHost->IsHost();
    if (host)
    {
        mHost->MarkGameEnding();
    }
    mHost->RefreshLobbyRecord(mGameSettings.Get(), true);
    mPhase->Release();
    mPlayTimerRunning = false;
    mHost->LeaveGame();
    // The reports leave before the front end returns, unless the link is gone or failing.
    if (mErrorLoad <= kErrorLoadLimit && mHost->IsSessionActive())
    {
        mHost->FlushLobby();
    }
    mHost->EndLevel();
    mHost->UseMenuListener(nullptr);
    NetworkStateMachine::GetInstance().RemoveListener(this);
    mMenuObjects.Clear(false);
}
