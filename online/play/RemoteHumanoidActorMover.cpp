#include "online/play/RemoteHumanoidActorMover.h"

#include "entity/actor/Actor.h"
#include "online/play/RemoteActorMotion.h"
#include "online/session/NetworkSystem.h"

namespace
{

RemoteHumanoidActorMover::SamplesOfActorFunction sSamplesOfActor = nullptr;
RemoteHumanoidActorMover::SessionSecondsFunction sSessionSeconds = nullptr;

float SessionSeconds()
{
    if (sSessionSeconds)
    {
        return sSessionSeconds();
    }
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
    const RemoteActorSamples* samples = sSamplesOfActor ? sSamplesOfActor(mEntity) : nullptr;
    RemoteActorMotion::ComputeWantedMotion(samples, SessionSeconds(), mEntity->GetPosition(), mEntity->GetRotation(),
                                           translation, rotation);
}

void RemoteHumanoidActorMover::SetLookups(SamplesOfActorFunction samplesOfActor, SessionSecondsFunction sessionSeconds)
{
    sSamplesOfActor = samplesOfActor;
    sSessionSeconds = sessionSeconds;
}
