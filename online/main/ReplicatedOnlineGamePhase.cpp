/*
 * Gives the game loop one replicated phase at a time behind a plain interface. Create comes first
 * for each game; before it, questions about the phase get neutral answers and requests are
 * dropped. The session's game time comes straight from the network and needs no phase.
 */
#include "online/main/ReplicatedOnlineGamePhase.h"

#include "base/containers/String.h"
#include "online/play/InGameNotifications.h"
#include "online/play/ReplicatedGamePhase.h"

ReplicatedOnlineGamePhase::ReplicatedOnlineGamePhase(InGameNotifications& network, std::function<String()> playerName)
    : mNetwork(network), mPlayerName(std::move(playerName))
{
}

ReplicatedOnlineGamePhase::~ReplicatedOnlineGamePhase() = default;

// Only the host makes the phase object; each console makes its own ready object.
void ReplicatedOnlineGamePhase::Create(bool host)
{
    // The previous game's objects go first: the classes' callbacks reach one phase at a time.
    mPhase.reset();
    mPhase = std::make_unique<ReplicatedGamePhase>();
    if (host)
    {
        // A failure is noted in the network system's error record; the negotiation then finds no phase object.
        (void)mPhase->CreatePhaseObject();
    }
    const String name = mPlayerName ? mPlayerName() : String();
    (void)mPhase->CreateReadyObject(name.GetText());
}

int32_t ReplicatedOnlineGamePhase::Negotiate()
{
    return mPhase ? mPhase->NegotiatePhaseOwnership() : kNotAvailable;
}

bool ReplicatedOnlineGamePhase::HasPhase()
{
    return mPhase && mPhase->HasPhaseObject();
}

int32_t ReplicatedOnlineGamePhase::GetPhase()
{
    // kPreGame also stands for having no phase yet; HasPhase tells the two apart.
    return mPhase ? mPhase->GetPhase() : kPreGame;
}

void ReplicatedOnlineGamePhase::SetPhase(int32_t phase)
{
    if (mPhase)
    {
        mPhase->RequestPhase(phase);
    }
}

void ReplicatedOnlineGamePhase::PublishReady(int32_t ready)
{
    if (mPhase)
    {
        // Only exactly 1 is published as ready; 0, 2 or a negative value counts as not ready.
        mPhase->PublishReady(ready == 1);
    }
}

bool ReplicatedOnlineGamePhase::ReadyRuleHolds()
{
    return mPhase && mPhase->IsReadyToStart();
}

float ReplicatedOnlineGamePhase::GetSessionGameTime()
{
    return mNetwork.GetSessionGameTime();
}

void ReplicatedOnlineGamePhase::Release()
{
    // Gives up the ownership but keeps the objects, which go on answering until the next Create or
    // the destructor.
    if (mPhase)
    {
        mPhase->ReleasePhaseOwnership();
    }
}
