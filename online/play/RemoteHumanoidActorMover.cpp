/*
 * Moves a remotely owned actor by asking RemoteActorMotion for the way to its received placement,
 * using the session clock and the samples in the actor's table entry.
 */
#include "online/play/RemoteHumanoidActorMover.h"

#include "entity/actor/Actor.h"
#include "online/play/NetworkActorTable.h"
#include "online/play/RemoteActorMotion.h"
#include "online/session/NetworkSystem.h"

namespace
{

// Gives 0 while there is no network system.
float SessionSeconds()
{
    NetworkSystem* system = NetworkSystem::GetInstance();
    return system ? system->GetSessionTimeSeconds() : 0.0f;
}

} // namespace

DROVMARK_DEFINE_CLASS(RemoteHumanoidActorMover, HumanoidActorMover) {}

RemoteHumanoidActorMover::RemoteHumanoidActorMover()
{
    mMoveMode = kFreeOnGround;
}

RemoteHumanoidActorMover::~RemoteHumanoidActorMover() = default;

void RemoteHumanoidActorMover::TakeMotion(Vector3& translation, Quaternion& rotation)
{
    if (mEntity == nullptr)
    {
        translation = Vector3(0.0f, 0.0f, 0.0f);
        rotation = Quaternion::Identity;
        return;
    }
    // The entry is looked up on each call and not kept. A missing table or entry becomes null
    // samples, for which ComputeWantedMotion returns no motion.
    NetworkActorTable* table = GetNetworkActorTable();
    RemoteActorEntry* entry = table ? table->FindRemoteEntryByActor(mEntity) : nullptr;
    const RemoteActorSamples* samples = entry ? &entry->mSamples : nullptr;
    RemoteActorMotion::ComputeWantedMotion(samples, SessionSeconds(), mEntity->GetPosition(), mEntity->GetRotation(),
                                           translation, rotation);
}
