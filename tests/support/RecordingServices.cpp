#include "tests/support/RecordingServices.h"

#include "core/world/WorldNode.h"
#include "entity/AIObjectRef.h"
#include "entity/Entity.h"

namespace
{

std::string Pair(CoreObject* oldObject, CoreObject* newObject)
{
    return ServiceTranscript::Name(oldObject) + " " + ServiceTranscript::Name(newObject);
}

} // namespace

void RecordingGameSystem::ForgetParkedEntity(Entity* entity)
{
    mTranscript.Add("GameSystem.ForgetParkedEntity " + ServiceTranscript::Name(entity));
}

CoreObject* RecordingAIManager::FindFaction(const String& name)
{
    mTranscript.Add(std::string("AIManager.FindFaction ") + name.GetText());
    auto found = mFactions.find(name.GetText());
    return found != mFactions.end() ? found->second : nullptr;
}

void RecordingAIManager::OnObjectFactionChanged(const AIObjectRef& object)
{
    mTranscript.Add("AIManager.OnObjectFactionChanged " + ServiceTranscript::Name(object.mObject));
}

void RecordingAIManager::RemoveObject(const AIObjectRef& object)
{
    mTranscript.Add("AIManager.RemoveObject " + ServiceTranscript::Name(object.mObject));
}

void RecordingAIManager::ReplaceReferences(CoreObject* oldObject, CoreObject* newObject)
{
    mTranscript.Add("AIManager.ReplaceReferences " + Pair(oldObject, newObject));
}

void RecordingInGameNotifications::ForgetEntity(Entity* entity)
{
    mTranscript.Add("InGameNotifications.ForgetEntity " + ServiceTranscript::Name(entity));
}

void RecordingTriggerManager::AddNewEntity(Entity* entity)
{
    mTranscript.Add("TriggerManager.AddNewEntity " + ServiceTranscript::Name(entity));
}

void RecordingTriggerManager::ReplaceReference(CoreObject* oldObject, CoreObject* newObject)
{
    mTranscript.Add("TriggerManager.ReplaceReference " + Pair(oldObject, newObject));
}

void RecordingBulletTrails::ReplaceReference(CoreObject* oldObject, CoreObject* newObject)
{
    mTranscript.Add("BulletTrails.ReplaceReference " + Pair(oldObject, newObject));
}

void RecordingBulletTrails::CollectPassingBullets(Entity*, const Vector3&, Array<Vector3>& points,
                                                  Array<Vector3>& velocities, float, float, float)
{
    points = mPassingPoints;
    velocities = mPassingVelocities;
}

void RecordingImpactEffects::RemoveDecalsOf(Entity* entity)
{
    mTranscript.Add("ImpactEffects.RemoveDecalsOf " + ServiceTranscript::Name(entity));
}

void RecordingExplosionBlast::ReplaceExplosionBlastReference(CoreObject* oldObject, CoreObject* newObject)
{
    mTranscript.Add("ExplosionBlast.ReplaceExplosionBlastReference " + Pair(oldObject, newObject));
}

void RecordingCameraManager::GetActiveCameras(Array<WorldNode*>& out)
{
    mTranscript.Add("CameraManager.GetActiveCameras");
    for (WorldNode* camera : mCameras)
    {
        out.Add(camera);
    }
}

PlayerProfileService* RecordingGameSystem::GetPlayerProfile(int index)
{
    auto found = mProfiles.find(index);
    return found != mProfiles.end() ? found->second : nullptr;
}

float RecordingGameSystem::GetVolumeFactor(int index)
{
    return index >= 0 && index < 4 ? mVolumeFactors[index] : 1.0f;
}

void RecordingGameSystem::QueueMenu(int menuSet, int port)
{
    mTranscript.Add("GameSystem.QueueMenu " + std::to_string(menuSet) + " " + std::to_string(port));
}

RecordingServices::RecordingServices()
{
    mGameSystem.mSoundPlayer = &mSoundPlayer;
    mGameSystem.mTriggerManager = &mTriggerManager;
    mPreviousSoundPlayer = GameSoundPlayerService::Install(&mSoundPlayer);
    mPreviousGameSystem = GameSystemService::Install(&mGameSystem);
    mPreviousAIManager = AIManagerService::Install(&mAIManager);
    mPreviousNotifications = InGameNotificationsService::Install(&mNotifications);
    mPreviousTriggerManager = TriggerManagerService::Install(&mTriggerManager);
    mPreviousBulletTrails = BulletTrailsService::Install(&mBulletTrails);
    mPreviousImpactEffects = ImpactEffectsService::Install(&mImpactEffects);
    mPreviousExplosionBlast = ExplosionBlastService::Install(&mExplosionBlast);
    mPreviousCameraManager = CameraManagerService::Install(&mCameraManager);
    mPreviousPadManager = PadManagerService::Install(&mPadManager);
    mPreviousRumbleManager = RumbleManagerService::Install(&mRumbleManager);
}

RecordingServices::~RecordingServices()
{
    RumbleManagerService::Install(mPreviousRumbleManager);
    PadManagerService::Install(mPreviousPadManager);
    CameraManagerService::Install(mPreviousCameraManager);
    ExplosionBlastService::Install(mPreviousExplosionBlast);
    ImpactEffectsService::Install(mPreviousImpactEffects);
    BulletTrailsService::Install(mPreviousBulletTrails);
    TriggerManagerService::Install(mPreviousTriggerManager);
    InGameNotificationsService::Install(mPreviousNotifications);
    AIManagerService::Install(mPreviousAIManager);
    GameSystemService::Install(mPreviousGameSystem);
    GameSoundPlayerService::Install(mPreviousSoundPlayer);
}
