/*
 * Turns service calls into transcript lines and canned answers, so a test can check both what was
 * called and in what order across services. Most methods build one string from the operation's
 * name, the names ServiceTranscript::Name gives the objects, and any numbers, then append it to
 * the transcript the fakes hold by reference. A smaller group also keeps state: the stimulus pool,
 * the danger areas and the holder of an ordered object. CreateDangerArea, CollectPassingBullets,
 * GetPlayerProfile and GetVolumeFactor write no line, so tests see them only through fields or
 * return values. The RecordingServices constructor puts the fakes in the service slots and its
 * destructor restores the earlier occupants.
 */
#include "tests/support/RecordingServices.h"

#include "core/world/WorldNode.h"
#include "entity/core/Entity.h"
#include "entity/services/AIObjectRef.h"

#include <cstdio>

namespace
{

// Joins two names with one space, old object first, so the replace operations of the different
// services share one format. Swapping the arguments would still compile, as both have the same
// type, but would change the recorded lines.
std::string Pair(CoreObject* oldObject, CoreObject* newObject)
{
    return ServiceTranscript::Name(oldObject) + " " + ServiceTranscript::Name(newObject);
}

} // namespace

void RecordingGameSystem::ForgetParkedEntity(Entity* entity)
{
    mTranscript.Add("GameSystem.ForgetParkedEntity " + ServiceTranscript::Name(entity));
}

void RecordingGameSystem::SetSubtitleText(const String& text)
{
    // The std::string wrapper makes the + a string concatenation; two plain C strings can't be
    // added.
    mTranscript.Add(std::string("GameSystem.SetSubtitleText ") + text.GetText());
}

void RecordingGameSystem::AddUseButtonActor(Entity* actor)
{
    mTranscript.Add("GameSystem.AddUseButtonActor " + ServiceTranscript::Name(actor));
}

// Writes the line before searching, with the name spelled as the caller gave it, so a failed
// lookup is recorded as well. The search is a linear walk because the map's own find is
// case-sensitive: with "Guards" listed, asking for "GUARDS" finds it. If two keys differ only in
// case, the first in the map's sort order wins.
CoreObject* RecordingAIManager::FindFaction(const String& name)
{
    mTranscript.Add(std::string("AIManager.FindFaction ") + name.GetText());
    // Ignoring letter case, as the AI's factions are found.
    for (const auto& [factionName, faction] : mFactions)
    {
        if (name.EqualsNoCase(factionName.c_str()))
        {
            return faction;
        }
    }
    return nullptr;
}

void RecordingAIManager::OnObjectFactionChanged(const AIObjectRef& object)
{
    mTranscript.Add("AIManager.OnObjectFactionChanged " + ServiceTranscript::Name(object.mObject));
}

void RecordingAIManager::RemoveObject(const AIObjectRef& object)
{
    mTranscript.Add("AIManager.RemoveObject " + ServiceTranscript::Name(object.mObject));
}

// Only records the swap: mFactions, mHostile and mDangerAreas keep whatever pointers they had.
void RecordingAIManager::ReplaceReferences(CoreObject* oldObject, CoreObject* newObject)
{
    mTranscript.Add("AIManager.ReplaceReferences " + Pair(oldObject, newObject));
}

// Takes the first free record of the pool, so a record whose mInUse a test clears is handed out
// again before later ones. The line is written even when the pool is full: with eight records in
// use, a ninth post is recorded and returns null. The source appears only in the transcript, and
// the unnamed parameters are dropped. The returned pointer refers into mStimuli, so it is valid
// only as long as this fake lives.
AIStimulus* RecordingAIManager::PostStimulusKind1(const Vector3& position, const Vector3& velocity,
                                                  const AIObjectRef& source, int32_t, int32_t, uint8_t flags,
                                                  float lifetime, float strength, float)
{
    mTranscript.Add("AIManager.PostStimulusKind1 " + ServiceTranscript::Name(source.mObject));
    for (AIStimulus& stimulus : mStimuli)
    {
        if (!stimulus.mInUse)
        {
            // Resetting the whole record first keeps values of its previous use, such as the radii
            // of a kind 2 stimulus, from showing up in this one.
            stimulus = AIStimulus();
            stimulus.mKind = 1;
            stimulus.mInUse = true;
            stimulus.mPosition = position;
            stimulus.mVelocity = velocity;
            stimulus.mFlags = flags;
            stimulus.mLifetime = lifetime;
            stimulus.mStrength = strength;
            return &stimulus;
        }
    }
    return nullptr;
}

// Shares the pool with PostStimulusKind1, so posts of both kinds count toward the same eight
// records. The unnamed float before inner is dropped; only the inner and outer radii are kept. The
// velocity stays at the default of a fresh record.
AIStimulus* RecordingAIManager::PostStimulusKind2(const Vector3& position, const AIObjectRef& source, int32_t, int32_t,
                                                  uint8_t flags, float lifetime, float, float inner, float outer)
{
    mTranscript.Add("AIManager.PostStimulusKind2 " + ServiceTranscript::Name(source.mObject));
    for (AIStimulus& stimulus : mStimuli)
    {
        if (!stimulus.mInUse)
        {
            stimulus = AIStimulus();
            stimulus.mKind = 2;
            stimulus.mInUse = true;
            stimulus.mPosition = position;
            stimulus.mFlags = flags;
            stimulus.mLifetime = lifetime;
            stimulus.mInnerRadius = inner;
            stimulus.mOuterRadius = outer;
            return &stimulus;
        }
    }
    return nullptr;
}

// Leaves no transcript line; a test reads mCreatedAreas instead, where the areas stand in call
// order. They are kept apart from mDangerAreas, so RemoveDangerArea can't find them.
void RecordingAIManager::CreateDangerArea(const Vector3& position, float radius, float expiry)
{
    mCreatedAreas.push_back({position, radius, expiry});
}

// Appends without looking for an equal name, so adding "Bridge" twice gives two separate areas.
// The area lives on the heap and the list holds only a handle to it, so a returned pointer isn't
// disturbed when the vector grows.
AIDangerArea* RecordingAIManager::AddDangerArea(const String& name)
{
    mTranscript.Add(std::string("AIManager.AddDangerArea ") + name.GetText());
    mDangerAreas.push_back(Counted<AIDangerArea>(new AIDangerArea()));
    mDangerAreas.back()->mName = name;
    // At the origin with radius 0, as the service promises.
    mDangerAreas.back()->mRadius = 0.0f;
    return mDangerAreas.back().Get();
}

// Matches by address and not by name, so with two areas of the same name only the one passed in
// goes.
void RecordingAIManager::RemoveDangerArea(AIDangerArea* area)
{
    for (auto it = mDangerAreas.begin(); it != mDangerAreas.end(); ++it)
    {
        if (it->Get() == area)
        {
            mTranscript.Add("AIManager.RemoveDangerArea");
            mDangerAreas.erase(it);
            // Must leave the loop here, because erase invalidates the iterator that the loop would
            // advance next.
            return;
        }
    }
    mTranscript.Add("AIManager.RemoveDangerArea, unknown");
}

void RecordingAIManager::ResetDirectedSquad(CoreObject* agent)
{
    mTranscript.Add("AIManager.ResetDirectedSquad " + ServiceTranscript::Name(agent));
}

void RecordingAIManager::ForgetEntity(Entity* entity)
{
    mTranscript.Add("AIManager.ForgetEntity " + ServiceTranscript::Name(entity));
}

void RecordingInGameNotifications::ForgetEntity(Entity* entity)
{
    mTranscript.Add("InGameNotifications.ForgetEntity " + ServiceTranscript::Name(entity));
}

// Appends text directly to a std::string, so it must be a non-null, terminated string.
void RecordingInGameNotifications::AddNotice(const char* text, float first, float second, float third)
{
    char values[64];
    // %g drops trailing zeros and keeps six significant digits: 1.0, 0.5 and 20.0 give " 1 0.5
    // 20", and 1234567 gives "1.23457e+06". A float takes at most about 12 characters this way, so
    // three with their spaces fit well within 64.
    snprintf(values, sizeof values, " %g %g %g", first, second, third);
    mTranscript.Add(std::string("InGameNotifications.AddNotice ") + text + values);
}

// The victim comes first, then the attacker, then static health before dynamic health. Two health
// values of 50 and 12.5 end the line with " 50 12.5".
void RecordingInGameNotifications::OnActorKilled(Entity* victim, Entity* attacker, float staticHealth,
                                                 float dynamicHealth)
{
    char values[64];
    snprintf(values, sizeof values, " %g %g", staticHealth, dynamicHealth);
    mTranscript.Add("InGameNotifications.OnActorKilled " + ServiceTranscript::Name(victim) + " " +
                    ServiceTranscript::Name(attacker) + values);
}

// The Send pickup events name the actor before the pickup, while the Queue ones name the pickup
// first. Each line follows its own parameter order, so expected lines can't be copied from one
// group to the other.
void RecordingInGameNotifications::SendHealthPickupEvent(Entity* actor, Entity* pickup)
{
    mTranscript.Add("InGameNotifications.SendHealthPickupEvent " + ServiceTranscript::Name(actor) + " " +
                    ServiceTranscript::Name(pickup));
}

void RecordingInGameNotifications::SendAmmoPickupEvent(Entity* actor, Entity* pickup)
{
    mTranscript.Add("InGameNotifications.SendAmmoPickupEvent " + ServiceTranscript::Name(actor) + " " +
                    ServiceTranscript::Name(pickup));
}

void RecordingInGameNotifications::SendGrenadePickupEvent(Entity* actor, Entity* pickup)
{
    mTranscript.Add("InGameNotifications.SendGrenadePickupEvent " + ServiceTranscript::Name(actor) + " " +
                    ServiceTranscript::Name(pickup));
}

// The result is written as a bare number after the two names, with no check of its range.
void RecordingInGameNotifications::SendWeaponPickupEvent(Entity* actor, Entity* pickup, int result)
{
    mTranscript.Add("InGameNotifications.SendWeaponPickupEvent " + ServiceTranscript::Name(actor) + " " +
                    ServiceTranscript::Name(pickup) + " " + std::to_string(result));
}

void RecordingInGameNotifications::SendSpawnEvent(Entity* pickup)
{
    mTranscript.Add("InGameNotifications.SendSpawnEvent " + ServiceTranscript::Name(pickup));
}

// The amount is cut to a whole number toward zero, so 24.9 is recorded as "24". A test can't tell
// amounts apart by their fractions here, unlike the %g values of AddNotice.
void RecordingInGameNotifications::QueueHealthPickupEvent(Entity* pickup, Entity* actor, float amount)
{
    mTranscript.Add("InGameNotifications.QueueHealthPickupEvent " + ServiceTranscript::Name(pickup) + " " +
                    ServiceTranscript::Name(actor) + " " + std::to_string(int(amount)));
}

void RecordingInGameNotifications::QueueAmmoPickupEvent(Entity* pickup, Entity* actor, int amount)
{
    mTranscript.Add("InGameNotifications.QueueAmmoPickupEvent " + ServiceTranscript::Name(pickup) + " " +
                    ServiceTranscript::Name(actor) + " " + std::to_string(amount));
}

void RecordingInGameNotifications::QueueGrenadePickupEvent(Entity* pickup, Entity* actor, int amount)
{
    mTranscript.Add("InGameNotifications.QueueGrenadePickupEvent " + ServiceTranscript::Name(pickup) + " " +
                    ServiceTranscript::Name(actor) + " " + std::to_string(amount));
}

void RecordingInGameNotifications::QueueWeaponPickupEvent(Entity* pickup, Entity* actor, int result)
{
    mTranscript.Add("InGameNotifications.QueueWeaponPickupEvent " + ServiceTranscript::Name(pickup) + " " +
                    ServiceTranscript::Name(actor) + " " + std::to_string(result));
}

// Identifies the pickup by its network index, as no entity is passed. The amount is cut to a whole
// number as in QueueHealthPickupEvent.
void RecordingInGameNotifications::SetHealthPickupAmount(int networkIndex, float amount)
{
    mTranscript.Add("InGameNotifications.SetHealthPickupAmount " + std::to_string(networkIndex) + " " +
                    std::to_string(int(amount)));
}

void RecordingInGameNotifications::SendDominationSwitchEvent(CoreObject* dominationSwitch)
{
    mTranscript.Add("InGameNotifications.SendDominationSwitchEvent " + ServiceTranscript::Name(dominationSwitch));
}

void RecordingInGameNotifications::SendFlagTakenEvent(Entity* flag, Entity* actor)
{
    mTranscript.Add("InGameNotifications.SendFlagTakenEvent " + ServiceTranscript::Name(flag) + " " +
                    ServiceTranscript::Name(actor));
}

void RecordingInGameNotifications::SendFlagDroppedEvent(Entity* flag)
{
    mTranscript.Add("InGameNotifications.SendFlagDroppedEvent " + ServiceTranscript::Name(flag));
}

// The base is a plain CoreObject and not an Entity; the line gives the flag's name first, then the
// base's.
void RecordingInGameNotifications::SendFlagCapturedEvent(Entity* flag, CoreObject* base)
{
    mTranscript.Add("InGameNotifications.SendFlagCapturedEvent " + ServiceTranscript::Name(flag) + " " +
                    ServiceTranscript::Name(base));
}

void RecordingInGameNotifications::SendFlagReturnedEvent(Entity* flag)
{
    mTranscript.Add("InGameNotifications.SendFlagReturnedEvent " + ServiceTranscript::Name(flag));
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

// Does no distance or time test: the owner, eye and radius arguments are ignored. The outputs are
// assigned, not added to, in contrast to GetActiveCameras.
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

void RecordingImpactEffects::RegisterSounds(Entity* owner)
{
    mTranscript.Add("ImpactEffects.RegisterSounds " + ServiceTranscript::Name(owner));
}

void RecordingExplosionBlast::ReplaceExplosionBlastReference(CoreObject* oldObject, CoreObject* newObject)
{
    mTranscript.Add("ExplosionBlast.ReplaceExplosionBlastReference " + Pair(oldObject, newObject));
}

// Recorded although it only asks a question, so a test comparing whole transcripts must expect
// this line. The cameras are added after whatever out already holds, since it isn't cleared first.
void RecordingCameraManager::GetActiveCameras(Array<WorldNode*>& out)
{
    mTranscript.Add("CameraManager.GetActiveCameras");
    for (WorldNode* camera : mCameras)
    {
        out.Add(camera);
    }
}

// Uses find rather than the map's [] operator, which would insert a null entry for each index
// asked about.
PlayerProfileService* RecordingGameSystem::GetPlayerProfile(int index)
{
    auto found = mProfiles.find(index);
    return found != mProfiles.end() ? found->second : nullptr;
}

// Indices 0 to 3 read mVolumeFactors; anything else, such as -1 or 4, gives the neutral 1.0 and
// never reads outside the array.
float RecordingGameSystem::GetVolumeFactor(int index)
{
    return index >= 0 && index < 4 ? mVolumeFactors[index] : 1.0f;
}

void RecordingGameSystem::QueueMenu(int player, int menuSet, int argument)
{
    mTranscript.Add("GameSystem.QueueMenu " + std::to_string(player) + " " + std::to_string(menuSet) + " " +
                    std::to_string(argument));
}

// By the time this body runs, the fakes have been built as members, with mTranscript declared
// first so that their references to it are valid. Moving the transcript below them in the class
// would break that order.
RecordingServices::RecordingServices()
{
    // Wired before the game system is installed, so GetSoundPlayer and GetTriggerManager answer
    // the same fakes that sit in the services' own slots.
    mGameSystem.mSoundPlayer = &mSoundPlayer;
    mGameSystem.mTriggerManager = &mTriggerManager;
    // Install hands back the former occupant, which is kept for the destructor. A null is kept the
    // same way, so a slot that was empty becomes empty again.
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

// Runs before the members are destroyed, so the slots stop pointing at the fakes while these still
// exist. The former services go back regardless of what occupies the slots now, including a null a
// test put there. Nested fixtures must therefore end in reverse order of creation, or an inner one
// would reinstall fakes already gone.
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

// Grants the object when it is free or already held by the same agent, so reserving twice is
// harmless and needs only one Release. If Bob holds it, Reserve by Ann writes
// "AIOrderedObject.Reserve Ann, refused", returns false and leaves Bob as holder.
bool RecordingOrderedObject::Reserve(CoreObject* agent)
{
    const bool refused = mHolder != nullptr && mHolder != agent;
    mTranscript.Add("AIOrderedObject.Reserve " + ServiceTranscript::Name(agent) + (refused ? ", refused" : ""));
    if (!refused)
    {
        mHolder = agent;
    }
    return !refused;
}

// Returns the holder from before the call, whether or not the agent was that holder. If Bob holds
// it, Release by Ann returns Bob and changes nothing; Release by Bob also returns Bob but frees
// it. A non-null result therefore doesn't show that the object is free now.
CoreObject* RecordingOrderedObject::Release(CoreObject* agent)
{
    mTranscript.Add("AIOrderedObject.Release " + ServiceTranscript::Name(agent));
    // Saved before the holder is cleared, as it is the return value.
    CoreObject* previous = mHolder;
    if (mHolder == agent)
    {
        mHolder = nullptr;
    }
    return previous;
}
