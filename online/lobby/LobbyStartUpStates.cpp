/*
 * Brings the network adaptor and the lobby client up and down, and lists the stored
 * configurations, as request states. Start does the first work and leaves the outcome in mStatus;
 * the adaptor states then use Poll to turn a pending status into done or failed from
 * NetworkSystem's interface state. The end callbacks pass the result to the listener. The two
 * states that need the memory card register its devices in Start and unregister them in the end
 * callbacks defined here.
 */
#include "online/lobby/LobbyStartUpStates.h"

#include "core/object/ClassRegistry.h"
#include "game/system/GameSystem.h"
#include "host/talvex/TalvexLobby.h"
#include "online/lobby/ChatStates.h"
#include "online/session/NetworkSystem.h"

namespace
{
// Undoes the RegisterMemoryCardDevices call of a Start; does nothing when there is no application.
void UnmountCards()
{
    if (GameSystem* application = GetApplication())
    {
        application->UnregisterMemoryCardDevices();
    }
}
} // namespace

NetworkConfigListState::NetworkConfigListState(const String& device, NetworkConfigListener* listener)
    : mDevice(device), mListener(listener)
{
    SendCreateInitCallback createAlone(nullptr);
    mList.Reset(RttiCast<NetworkConfigurationInterface>(
        ClassRegistry::CreateObject(&NetworkConfigurationInterface::StaticClassDescriptor, createAlone)));
    if (!NetworkConfigurationInterface::MountMemoryCards())
    {
        mStatus = RequestError;
    }
}

NetworkConfigListState::~NetworkConfigListState()
{
    if (mStatus != RequestError)
    {
        NetworkConfigurationInterface::UnmountMemoryCards();
    }
}

void NetworkConfigListState::Start()
{
    if (GameSystem* application = GetApplication())
    {
        application->RegisterMemoryCardDevices();
    }
    Touch();
    // A missing list object counts as kCardFailed, which has no case of its own below and so ends
    // with error code 4.
    const int32_t result = mList ? mList->FetchFiles(mDevice) : int32_t(NetworkConfigurationInterface::kCardFailed);
    if (result == NetworkConfigurationInterface::kFetched)
    {
        // The entries reach the listener while Start is still running, before
        // OnNetworkConfigsListed. A count of zero gives no entries but still ends as done.
        for (int32_t i = 0; i < mList->GetFetchedFileCount(); ++i)
        {
            mListener->OnNetworkConfig(mList->GetConfigName(i), mList->GetConfigDevice(i));
        }
        mStatus = RequestDone;
        return;
    }
    switch (result)
    {
        case NetworkConfigurationInterface::kNoMemoryCard:
            mErrorCode = 0;
            break;
        case NetworkConfigurationInterface::kNoConfigurationFile:
            mErrorCode = 1;
            break;
        case NetworkConfigurationInterface::kWrongConfigurationFile:
            mErrorCode = 3;
            break;
        case NetworkConfigurationInterface::kCorruptedConfigurationFile:
            mErrorCode = 2;
            break;
        // mErrorCode keeps its initial 4 for any other result.
        default:
            break;
    }
    mStatus = RequestError;
}

void NetworkConfigListState::OnDone()
{
    // Unregistering comes before the listener is told: a listener that starts another card state
    // from its callback would otherwise lose the devices that state has just registered.
    UnmountCards();
    mListener->OnNetworkConfigsListed();
}

void NetworkConfigListState::Fail()
{
    UnmountCards();
    mListener->OnNetworkConfigsFailed(mErrorCode);
}

NetworkAdapterStartState::NetworkAdapterStartState(const String& device, const String& name,
                                                   NetworkAdapterStartListener* listener)
    : mDevice(device), mName(name), mListener(listener)
{
    mTimeOut = 60.0f;
}

// Only records the failure; the listener hears of it in OnFailed, which also unregisters the card
// devices.
void NetworkAdapterStartState::Fail(int32_t code)
{
    mErrorCode = code;
    mStatus = RequestFailed;
}

void NetworkAdapterStartState::Start()
{
    if (GameSystem* application = GetApplication())
    {
        application->RegisterMemoryCardDevices();
    }
    Touch();
    NetworkSystem* system = NetworkSystem::GetInstance();
    if (!system)
    {
        Fail(4);
        return;
    }
    // The stack can be up at once (3), still starting (1, 302, 304) or refused. Only the pending
    // results leave work for Poll.
    switch (system->StartNetworkStack(mName.GetText(), mDevice.GetText()))
    {
        case 1:
        case 302:
        case 304:
            mStatus = RequestPending;
            break;
        case 3:
            mStatus = RequestDone;
            break;
        case 301:
        case 303:
            Fail(1);
            break;
        case 1000:
            Fail(0);
            break;
        default:
            Fail(4);
            break;
    }
}

void NetworkAdapterStartState::Poll()
{
    NetworkSystem* system = NetworkSystem::GetInstance();
    // Reads the same codes as Start, plus the negative ones. The pending codes leave mStatus
    // untouched, so polling goes on. A state of -302, for example, becomes Fail(2), and OnFailed
    // then hands 2 to the listener. Without a network system the state counts as 0 and ends with
    // code 4.
    switch (system ? system->GetInterfaceState() : 0)
    {
        case 3:
            mStatus = RequestDone;
            break;
        case 1:
        case 302:
        case 304:
            break;
        case -301:
        case 301:
        case 303:
            Fail(1);
            break;
        case -302:
            Fail(2);
            break;
        default:
            Fail(4);
            break;
    }
}

void NetworkAdapterStartState::OnDone()
{
    UnmountCards();
    mListener->OnAdapterStarted();
}

void NetworkAdapterStartState::OnFailed()
{
    UnmountCards();
    mListener->OnAdapterStartFailed(mErrorCode);
}

void NetworkAdapterStartState::OnTimedOut()
{
    UnmountCards();
    // The code is passed directly because a time-out does not go through Fail.
    mListener->OnAdapterStartFailed(3);
}

void NetworkAdapterStopState::Start()
{
    Touch();
    NetworkSystem* system = NetworkSystem::GetInstance();
    mStatus = system && system->Close() ? RequestPending : RequestFailed;
}

void NetworkAdapterStopState::Poll()
{
    NetworkSystem* system = NetworkSystem::GetInstance();
    // State 4 keeps the request pending and 5 completes it; anything else fails, including the 0
    // used when there is no network system.
    const int32_t state = system ? system->GetInterfaceState() : 0;
    if (state == 5)
    {
        mStatus = RequestDone;
    }
    else if (state != 4)
    {
        mStatus = RequestFailed;
    }
}

void LobbyStartUpState::Start()
{
    Touch();
    NetworkSystem* system = NetworkSystem::GetInstance();
    // The session component must be running before the lobby client is initialised, so a failure
    // here ends the start without calling TalvexInitialize.
    if (!system || !system->StartSessionComponent())
    {
        mStatus = RequestFailed;
        return;
    }
    TalvexLobbyInitParams params{};
    params.mChatCallback = &OnLobbyChatMessage;
    int32_t result = 0;
    // Two results count: the call's own return value and the one it writes to result. If the first
    // is refused, mStatus stays as MapKitResult left it; the second decides between done and
    // failed.
    if (!MapKitResult(TalvexInitialize(&params, &result)))
    {
        return;
    }
    mStatus = MapKitResult(result) ? RequestDone : RequestFailed;
}

void LobbyStartUpState::OnDone()
{
    mListener->OnLobbyStarted();
}

void LobbyStartUpState::OnFailed()
{
    mListener->OnLobbyStartFailed();
}

void LobbyStartUpState::OnTimedOut()
{
    mListener->OnLobbyStartFailed();
}

void LobbyShutDownState::Start()
{
    Touch();
    // An accepted close is only marked pending here; the state's Poll then sets it to done without
    // asking the lobby client again.
    if (MapKitResult(TalvexClose()))
    {
        mStatus = RequestPending;
    }
}

void LobbyShutDownState::OnDone()
{
    mListener->OnLobbyClosed();
}

void LobbyShutDownState::OnFailed()
{
    mListener->OnLobbyCloseFailed();
}

void LobbyShutDownState::OnTimedOut()
{
    mListener->OnLobbyCloseFailed();
}
