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
    mPreviousRumbleManager = RumbleManagerService::Install(&mRumbleManager);
    mPreviousPadManager = PadManagerService::Install(&mPadManager);
}

RecordingServices::~RecordingServices()
{
    PadManagerService::Install(mPreviousPadManager);
    RumbleManagerService::Install(mPreviousRumbleManager);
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
