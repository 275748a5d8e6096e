/*
 * Offers game functions to the level scripts. The class definition binds each script name to a
 * method with codes for its arguments and result; the bodies then work on the lump list, the
 * object database and the two level scripts, or give a fixed answer. Most calls look up what they
 * need afresh and do nothing, or return null or zero, when it is absent. Two containers outlive a
 * call: the prestreamed objects and the lip-sync animations, both held by counted references.
 */
#include "game/script/ScriptInterface.h"

#include "base/math/Random.h"
#include "base/system/ApplicationVersion.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "core/script/CoreScript.h"
#include "game/description/GamePlayInfo.h"
#include "game/system/LumpLoader.h"

DROVMARK_DEFINE_CLASS(ScriptInterface, GameSystem)
{
    DROVMARK_CLASS_FLAGS(1);
    // The first text lists the arguments, the second the result: s is a text, i an integer, f a
    // float, b a bool and o an object, with a class name in braces where one is given. They must
    // agree with the method's C++ signature, so a changed parameter needs a changed code here.
    DROVMARK_SCRIPT_METHOD(LoadEntity, "s", "");
    DROVMARK_SCRIPT_METHOD(CheckSpawnPosition, "sb", "b");
    DROVMARK_SCRIPT_METHOD(CreatePlayer, "issss", "o");
    DROVMARK_SCRIPT_METHOD(CreateActor, "sssssss", "o");
    DROVMARK_SCRIPT_METHOD(CreateSquad, "sss", "o");
    DROVMARK_SCRIPT_METHOD(CreateSplineMover, "s", "o");
    DROVMARK_SCRIPT_METHOD(CreateWheeledVehicleSplineMover, "s", "o");
    DROVMARK_SCRIPT_METHOD(CacheActor, "s", "");
    DROVMARK_SCRIPT_METHOD(CacheWeapon, "s", "");
    DROVMARK_SCRIPT_METHOD(PlayMovie, "s", "");
    DROVMARK_SCRIPT_METHOD(PlayMovieNormalAspect, "s", "");
    DROVMARK_SCRIPT_METHOD(ShowTutorial, "if", "");
    DROVMARK_SCRIPT_METHOD(PlaySound, "sss", "");
    DROVMARK_SCRIPT_METHOD(StartStream, "sb", "");
    DROVMARK_SCRIPT_METHOD(StopStream, "", "");
    DROVMARK_SCRIPT_METHOD(FadeStreamTo, "sbf", "");
    DROVMARK_SCRIPT_METHOD(PlayAmbientSound, "sf", "");
    DROVMARK_SCRIPT_METHOD(PlayRadioMessage, "s", "");
    DROVMARK_NAMED_SCRIPT_METHOD("SetFading", SetFadingByName, "s", "");
    DROVMARK_SCRIPT_METHOD(FireProjectileAtPlayer, "so{Actor}ffff", "");
    DROVMARK_SCRIPT_METHOD(FireProjectile, "so{Actor}sffff", "");
    DROVMARK_SCRIPT_METHOD(AddCameraShake, "ff", "");
    DROVMARK_SCRIPT_METHOD(AddBuddyToPlayer, "o{ThirdPersonHumanoidActor}o{ThirdPersonHumanoidActor}", "");
    DROVMARK_SCRIPT_METHOD(AddNotification, "o{ThirdPersonHumanoidActor}sfff", "");
    DROVMARK_SCRIPT_METHOD(Teleport, "o{Actor}s", "");
    DROVMARK_SCRIPT_METHOD(FindRandomSpawnPoint, "bb", "s");
    DROVMARK_SCRIPT_METHOD(FindNextFreeSpawnPoint, "bb", "s");
    DROVMARK_SCRIPT_METHOD(AddObjective, "iss", "");
    DROVMARK_SCRIPT_METHOD(RemoveObjective, "s", "");
    DROVMARK_SCRIPT_METHOD(SetObjectiveFailed, "s", "");
    DROVMARK_SCRIPT_METHOD(SetObjectiveSucceeded, "s", "");
    DROVMARK_SCRIPT_METHOD(GetNumObjectives, "", "i");
    DROVMARK_SCRIPT_METHOD(GetObjectiveIndex, "s", "i");
    DROVMARK_SCRIPT_METHOD(IsObjectivePrimary, "i", "b");
    DROVMARK_SCRIPT_METHOD(GetObjectiveDescription, "i", "s");
    DROVMARK_SCRIPT_METHOD(GetObjectiveState, "i", "i");
    DROVMARK_SCRIPT_METHOD(RemoveMapObjectsByType, "s", "");
    DROVMARK_SCRIPT_METHOD(RemoveMapObjectByName, "s", "");
    DROVMARK_SCRIPT_METHOD(GetFlagCount, "", "i");
    DROVMARK_SCRIPT_METHOD(GetFlag, "i", "o");
    DROVMARK_SCRIPT_METHOD(AddRemoteView, "o{ThirdPersonHumanoidActor}siiii", "");
    DROVMARK_SCRIPT_METHOD(RemoveRemoteView, "o{ThirdPersonHumanoidActor}s", "");
    DROVMARK_SCRIPT_METHOD(RemoveAllRemoteViews, "o{ThirdPersonHumanoidActor}", "");
    // The script name differs from the method's because GetGameModeScript already names the C++
    // call that returns a CoreScript; the bound method wraps it to return a CoreObject.
    DROVMARK_NAMED_SCRIPT_METHOD("GetGameModeScript", GetGameModeScriptObject, "", "o");
    DROVMARK_NAMED_SCRIPT_METHOD("GetMissionScript", GetMissionScriptObject, "", "o");
    DROVMARK_SCRIPT_METHOD(CopyMissionScriptGlobalToGameModeScript, "s", "");
    DROVMARK_NAMED_SCRIPT_METHOD("PreStream", PreStreamObject, "o", "");
    DROVMARK_SCRIPT_METHOD(IsAuthorative, "", "b");
    DROVMARK_SCRIPT_METHOD(IsPlaying, "", "b");
    DROVMARK_SCRIPT_METHOD(SendEvent, "ss", "");
    DROVMARK_SCRIPT_METHOD(NeedLipSync, "sb", "");
    DROVMARK_NAMED_SCRIPT_METHOD("GetTime", GetTime, "", "f");
    DROVMARK_SCRIPT_METHOD(GetGameTime, "", "f");
    DROVMARK_SCRIPT_METHOD(IsCDBuild, "", "b");
    DROVMARK_SCRIPT_METHOD(SetObjectiveText, "s", "");
    DROVMARK_SCRIPT_METHOD(GetObjectiveText, "s", "s");
    DROVMARK_SCRIPT_METHOD(SetBriefingText, "s", "");
    DROVMARK_SCRIPT_METHOD(GetBriefingText, "", "s");
    DROVMARK_SCRIPT_METHOD(SetResultText, "s", "");
    DROVMARK_SCRIPT_METHOD(GetResultText, "", "s");
    DROVMARK_NAMED_SCRIPT_METHOD("IsShowfloor", IsShowfloorDisc, "", "b");
    DROVMARK_SCRIPT_METHOD(IsNetGame, "", "b");
    DROVMARK_SCRIPT_METHOD(RegisterMemoryCardFileDevices, "", "");
    DROVMARK_SCRIPT_METHOD(UnregisterMemoryCardFileDevices, "", "");
    DROVMARK_SCRIPT_METHOD(GetTVRSDNS, "", "s");
    DROVMARK_SCRIPT_METHOD(GetTVRSPort, "", "i");
    DROVMARK_SCRIPT_METHOD(Random, "i", "i");
    DROVMARK_SCRIPT_METHOD(GetRegion, "", "i");
}

namespace
{
// The flags of the level; the flag class joins with the level objects, and until then there are none.
void FindFlags(Array<CoreObject*>& flags)
{
    // Emptied before the checks, so a missing class or database leaves the caller with no flags
    // and not with old ones.
    flags.Clear(false);
    ClassDescriptor* flagClass = ClassRegistry::FindClass(String("FlagInstance"));
    if (flagClass != nullptr && gGlobalContext.mDatabase != nullptr)
    {
        gGlobalContext.mDatabase->FindAllObjectsOfClass(flagClass, flags);
    }
}

// Objects of exactly the class, not of classes derived from it.
void KeepExactClass(Array<CoreObject*>& objects, const ClassDescriptor* objectClass)
{
    // Collects into a second array, so nothing is removed from the array being walked and the
    // order stays.
    Array<CoreObject*> kept;
    for (CoreObject* object : objects)
    {
        if (object->GetClassDescriptor() == objectClass)
        {
            kept.Add(object);
        }
    }
    objects = kept;
}
} // namespace

ScriptInterface::ScriptInterface() = default;

ScriptInterface::~ScriptInterface() = default;

void ScriptInterface::LoadEntity(const String& name)
{
    // Without a game play info, or with an object of another class, the request is dropped
    // silently.
    if (GamePlayInfo* info = RttiCast<GamePlayInfo>(GetGamePlayInfo()))
    {
        info->AddLump(String(kLumpCategoryEntity), name, 0);
    }
}

bool ScriptInterface::CheckSpawnPosition(const String&, bool)
{
    // Every position is accepted; neither argument is looked at.
    return true;
}

int32_t ScriptInterface::GetFlagCount()
{
    Array<CoreObject*> flags;
    // The flags are searched again on each call here and in GetFlag, so an index is good only
    // while no flag is added or removed between the calls.
    FindFlags(flags);
    return flags.GetCount();
}

CoreObject* ScriptInterface::GetFlag(int32_t index)
{
    Array<CoreObject*> flags;
    FindFlags(flags);
    // Counted from 0: with three flags 0 to 2 are valid, and 3 or -1 gives null.
    return index >= 0 && index < flags.GetCount() ? flags[index] : nullptr;
}

void ScriptInterface::RemoveMapObjectsByType(const String& className)
{
    ObjectDatabase* database = gGlobalContext.mDatabase;
    Array<ClassDescriptor*> classes;
    if (database == nullptr || !ClassRegistry::GetClassesDerivedFrom(&CoreObject::StaticClassDescriptor, classes))
    {
        return;
    }
    for (ClassDescriptor* objectClass : classes)
    {
        // The whole class name must match, apart from upper and lower case. The loop goes on after
        // a match, and an unknown name removes nothing.
        if (!objectClass->GetName().EqualsNoCase(className))
        {
            continue;
        }
        Array<CoreObject*> objects;
        database->FindAllObjectsOfClass(objectClass, objects);
        // The search also brings objects of derived classes. Without this step, removing a base
        // class by name would take all objects derived from it out of the level.
        KeepExactClass(objects, objectClass);
        // Removal comes after the search is complete, in one call for the whole class.
        database->RemoveObjects(objects);
    }
}

void ScriptInterface::RemoveMapObjectByName(const String& name)
{
    ObjectDatabase* database = gGlobalContext.mDatabase;
    if (database == nullptr)
    {
        return;
    }
    // Searching by the root class lets an object of any class match; at most one is removed per
    // call.
    if (CoreObject* object = database->FindObject(&CoreObject::StaticClassDescriptor, name, String(), false))
    {
        database->RemoveObject(object);
    }
}

CoreObject* ScriptInterface::GetGameModeScriptObject()
{
    return GetGameModeScript();
}

CoreObject* ScriptInterface::GetMissionScriptObject()
{
    return GetMissionScript();
}

void ScriptInterface::CopyMissionScriptGlobalToGameModeScript(const String& name)
{
    CoreScript* gameMode = GetGameModeScript();
    CoreScript* mission = GetMissionScript();
    // Both scripts must exist. The result of the copy is dropped, so the calling script does not
    // learn whether the global was there.
    if (gameMode != nullptr && mission != nullptr)
    {
        (void)gameMode->CopyGlobal(mission, name);
    }
}

void ScriptInterface::PreStreamObject(CoreObject* object)
{
    if (object == nullptr)
    {
        return;
    }
    // An object is held once however often a script asks for it; the comparison is by identity,
    // not by name.
    for (const Counted<CoreObject>& held : mPrestreamObjects)
    {
        if (held.Get() == object)
        {
            return;
        }
    }
    // The counted reference keeps the object alive after the script lets go of it.
    mPrestreamObjects.Add(Counted<CoreObject>(object));
}

void ScriptInterface::NeedLipSync(const String& name, bool needed)
{
    // The entry is found by the name's hash, so an animation can be released without looking it up
    // in the database again. Two names with the same hash would share one entry.
    const uint32_t key = static_cast<uint32_t>(name.GetHash());
    if (!needed)
    {
        (void)mLipSyncSet.Remove(key);
        return;
    }
    // The lip-sync animations join with the faces; until then no level holds one.
    ClassDescriptor* lipSyncClass = ClassRegistry::FindClass(String("LipSyncAnimationResource"));
    ObjectDatabase* database = gGlobalContext.mDatabase;
    // Without the class or the database there is no search, and the request ends without an entry,
    // as it does for a name that is not found.
    CoreObject* animation = lipSyncClass != nullptr && database != nullptr
                                ? database->FindObject(lipSyncClass, name, String(), true)
                                : nullptr;
    if (animation != nullptr)
    {
        (void)mLipSyncSet.FindOrInsert(key, Counted<CoreObject>(animation));
    }
}

bool ScriptInterface::IsAuthorative()
{
    // Scripts use the shorter spelling; the answer comes from IsAuthoritative.
    return IsAuthoritative();
}

bool ScriptInterface::IsPlaying()
{
    // The online game's phase; without an online game loop no game is being played online.
    return false;
}

float ScriptInterface::GetGameTime()
{
    // The online session's game time; no session runs without the online game loop.
    return 0.0f;
}

bool ScriptInterface::IsCDBuild()
{
    // A fixed answer that does not depend on how the game was started.
    return true;
}

bool ScriptInterface::IsShowfloorDisc()
{
    return IsShowfloor();
}

bool ScriptInterface::IsNetGame()
{
    // Also fixed: scripts get true whatever kind of game is running.
    return true;
}

void ScriptInterface::RegisterMemoryCardFileDevices()
{
    RegisterMemoryCardDevices();
}

void ScriptInterface::UnregisterMemoryCardFileDevices()
{
    UnregisterMemoryCardDevices();
}

String ScriptInterface::GetTVRSDNS()
{
    // The lobby's universe-information server; none without the lobby.
    return String();
}

int32_t ScriptInterface::GetTVRSPort()
{
    // Goes with the empty server name from GetTVRSDNS.
    return 0;
}

int32_t ScriptInterface::Random(int32_t n)
{
    // No modulo by zero or a negative count; the generator does not step for a value nobody can use.
    if (n <= 0)
    {
        return 0;
    }
    // The result lies in 0 to n - 1: for n = 6 a generator value of 20 gives 2. The leading ::
    // selects the global generator; without it the name would find this method, which would call
    // itself.
    return static_cast<int32_t>(::Random() % static_cast<uint32_t>(n));
}

int32_t ScriptInterface::GetRegion()
{
    // Edition 1 is checked first and hides the region: edition 1 with region 2 gives 0. For other
    // editions regions 1 and 2 are passed on and any other value becomes 0, so scripts see only 0,
    // 1 or 2.
    if (gApplicationVersion.mEdition == 1)
    {
        return 0;
    }
    return gApplicationVersion.mRegion == 1 || gApplicationVersion.mRegion == 2 ? gApplicationVersion.mRegion : 0;
}

String ScriptInterface::GetObjectiveText(const String&)
{
    // The argument is ignored: one objective text is kept, and every name gets it.
    return mObjectiveText;
}
