/*
 * Drives the queued lobby requests and passes trouble beneath them on to the listeners. Update
 * first walks the queue, where each request's status decides whether it is started, polled, or
 * finished and erased; then it runs the kit, whose callbacks change those statuses for the next
 * walk; last it checks the session. Two flags keep a nested Update from walking the queue or
 * entering the kit a second time. The clock behind the time-outs is shared by all requests and can
 * be replaced.
 */
#include "online/lobby/NetworkStateMachine.h"

#include "core/object/ClassRegistry.h"
#include "game/system/GameSystem.h"
#include "game/text/QJLocalizer.h"
#include "host/talvex/TalvexLobby.h"
#include "host/talvex/TalvexSession.h"
#include "online/lobby/TalvexServerSettings.h"
#include "online/records/DrovmarkGameSettings.h"
#include "online/records/OnlinePlayerStats.h"
#include "online/records/PersistentScriptGlobals.h"
#include "online/session/NetworkSystem.h"

#include <algorithm>

namespace
{
std::function<float()> gClock;
} // namespace

NetworkStateMachine::~NetworkStateMachine()
{
    Shutdown();
}

NetworkStateMachine& NetworkStateMachine::GetInstance()
{
    static NetworkStateMachine machine;
    return machine;
}

// The network configuration list joins this list when it is built.
void NetworkStateMachine::Init()
{
    ClassRegistry::RegisterClass(&TalvexServerSettings::StaticClassDescriptor);
    ClassRegistry::RegisterClass(&GameSettings::StaticClassDescriptor);
    ClassRegistry::RegisterClass(&DrovmarkGameSettings::StaticClassDescriptor);
    ClassRegistry::RegisterClass(&PersistentScriptGlobals::StaticClassDescriptor);
    ClassRegistry::RegisterClass(&OnlinePlayerStats::StaticClassDescriptor);
}

float NetworkStateMachine::GetGameTime()
{
    if (gClock)
    {
        return gClock();
    }
    GameSystem* application = GetApplication();
    // With no application the time stands at 0.
    return application ? application->GetClock().mTime : 0.0f;
}

void NetworkStateMachine::SetClock(std::function<float()> clock)
{
    gClock = std::move(clock);
}

void NetworkStateMachine::Shutdown()
{
    // The requests are destroyed from a local vector, so a destructor that looks at the machine
    // finds an empty queue and not one half torn down.
    std::vector<std::unique_ptr<NetworkState>> queue;
    queue.swap(mQueue);
}

void NetworkStateMachine::AddState(std::unique_ptr<NetworkState> state)
{
    if (!state)
    {
        return;
    }
    state->SetOwner(this);
    mQueue.push_back(std::move(state));
}

void NetworkStateMachine::CancelState(int32_t id)
{
    for (const std::unique_ptr<NetworkState>& state : mQueue)
    {
        if (state->GetId() == id)
        {
            // Cancelling only marks the request; the walk erases it. An operation can therefore
            // cancel any request without shifting the queue under a walk in progress.
            state->SetStatus(RequestCancelled);
            return;
        }
    }
}

void NetworkStateMachine::AddListener(NetworkStateMachineListener* listener)
{
    mListeners.push_back(listener);
}

void NetworkStateMachine::RemoveListener(NetworkStateMachineListener* listener)
{
    // Only the first match is removed: a listener added twice has to be removed twice.
    auto found = std::find(mListeners.begin(), mListeners.end(), listener);
    if (found != mListeners.end())
    {
        mListeners.erase(found);
    }
}

bool NetworkStateMachine::Step(NetworkState& state)
{
    // The test comes before the status is looked at, and it is strict: with the default window of
    // 30 seconds, a request exactly 30 seconds old still goes on.
    if (GetGameTime() - state.GetStartTime() > state.GetTimeOut())
    {
        state.SetStatus(RequestTimedOut);
    }
    switch (state.GetStatus())
    {
        case RequestIdle:
            state.Start();
            return false;
        case RequestPending:
            state.Poll();
            return false;
        case RequestDone:
            state.Touch();
            state.OnDone();
            return false;
        case RequestFailed:
            state.Touch();
            state.OnFailed();
            return false;
        case RequestDenied:
            state.Touch();
            state.OnDenied();
            return false;
        case RequestError:
            state.Touch();
            state.OnError();
            return false;
        case RequestTimedOut:
            state.Touch();
            state.OnTimedOut();
            // True tells Walk that the result operation has already run, so that it is not called
            // again before the erase.
            return true;
        case RequestCancelled:
            return false;
        default:
            state.SetStatus(RequestInvalid);
            return false;
    }
}

void NetworkStateMachine::Walk()
{
    for (size_t index = 0; index < mQueue.size();)
    {
        // The pointer is to the request and not to its slot: an operation that calls AddState may
        // move the vector's storage, but the request stays where it is.
        NetworkState* state = mQueue[index].get();
        bool timedOut = false;
        // Idle (0) and Pending (1) are the unfinished statuses. The cast lets one comparison cover
        // RequestInvalid too: -1 becomes 4294967295 and counts as finished.
        if (static_cast<uint32_t>(state->GetStatus()) < 2u)
        {
            timedOut = Step(*state);
        }
        // The status is read again because the step may have ended the request. One whose Start is
        // refused by the kit goes from Idle to its result operation and out of the queue in a
        // single walk.
        if (static_cast<uint32_t>(state->GetStatus()) < 2u)
        {
            ++index;
            continue;
        }
        if (!timedOut)
        {
            Step(*state);
        }
        // A result operation may have added requests behind it; the finished one is still at its index.
        mQueue.erase(mQueue.begin() + static_cast<std::ptrdiff_t>(index));
    }
}

void NetworkStateMachine::Update(bool runKit, bool full)
{
    // A nested walk could erase the very request whose operation is still running further up the
    // stack.
    if (!mWalking)
    {
        mWalking = true;
        Walk();
        mWalking = false;
    }
    // Likewise, a kit callback that pumps Update must not enter the kit's update again.
    if (runKit && !mInKit)
    {
        mInKit = true;
        const int32_t code = full ? TalvexUpdate() : TalvexUpdateIdle();
        mInKit = false;
        if (code != 0)
        {
            // The loop runs over a copy, so listeners may add or remove listeners from inside the
            // call. One removed meanwhile is still told in this round and has to live until it
            // ends.
            const std::vector<NetworkStateMachineListener*> listeners = mListeners;
            for (NetworkStateMachineListener* listener : listeners)
            {
                listener->OnLobbyError(code);
            }
        }
    }
    NetworkSystem* system = NetworkSystem::GetInstance();
    if (runKit && full)
    {
        TalvexSessionStatistics statistics{};
        statistics.mSize = sizeof statistics;
        TalvexSessionGetStatistics(&statistics);
        // The first nonzero code wins, the network system's own before the four statuses: with
        // mFirstError 0 and statuses 0, 0, -5, 7 the listeners are told -5.
        int32_t code = system ? system->mFirstError : 0;
        for (int i = 0; i < 4 && code == 0; ++i)
        {
            code = statistics.mStatus[i];
        }
        if (code != 0)
        {
            const std::vector<NetworkStateMachineListener*> listeners = mListeners;
            for (NetworkStateMachineListener* listener : listeners)
            {
                listener->OnSessionError(code);
            }
        }
    }
    // This is a test of the present state, not of a change: listeners are told again at each full
    // Update for as long as the session is inactive. With no network system nothing is reported.
    if (full && system && !system->IsSessionActive())
    {
        const std::vector<NetworkStateMachineListener*> listeners = mListeners;
        for (NetworkStateMachineListener* listener : listeners)
        {
            listener->OnSessionLost();
        }
    }
}

void NetworkStateMachine::KeepAlive()
{
    if (NetworkSystem* system = NetworkSystem::GetInstance())
    {
        system->UpdateWhileLoading();
    }
}

String GetOnlineText(const String& key)
{
    GameSystem* application = GetApplication();
    QJLocalizer* localizer = application ? application->GetLocalizer() : nullptr;
    return localizer ? localizer->GetStringByInGameID(String("Online"), key) : key;
}
