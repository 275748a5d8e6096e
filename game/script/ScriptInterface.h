#pragma once

#include "base/containers/Array.h"
#include "base/containers/String.h"
#include "core/object/ClassRegistration.h"
#include "game/system/GameSystem.h"

#include <cstdint>

class CoreObject;
class SoundInstance;
class SoundResource;
class TargetedProjectileInstance;

// The class of the one application object: the game system with the game functions that level, game-mode and menu
// scripts call on "gGameInterface" and "gGameSystem", the objective list of the running mission and three free texts
// (objective, briefing and result text). The script methods are plain members registered in the order of the game's
// method table; the families of actor, objective, sound and movie functions join it as they are built.
//
// Values from scripts are checked: Random with n of 0 or below answers 0, a flag index outside the flags answers nil.
// Unknown names do nothing and report nothing. Main thread only.
class ScriptInterface : public GameSystem
{
    DROVMARK_DECLARE_CLASS(ScriptInterface)

public:
    struct Objective
    {
        bool mPrimary = false;
        int32_t mState = 0; // 0 active, 1 failed, 2 succeeded
        String mName;
        String mDescription;
    };

    ScriptInterface();
    ~ScriptInterface() override;

    // Game and system queries.
    void LoadEntity(const String& name);
    bool CheckSpawnPosition(const String& name, bool flag);

    // Actors and players. CreateActor makes an instance of the entity resource at the spawn point (nil, creating
    // nothing, for an unknown spawn point or resource), names an unnamed actor from the program's name table and
    // draws another point while the chosen one lies closer than 5.0 to a player's actor (at most five draws, the
    // fifth kept). CreatePlayer makes the player entry's actor through it, with a first-person view for a player on
    // a pad, and links the player's statistics to it; nil for an index outside the entries.
    CoreObject* CreatePlayer(int32_t index, const String& name, const String& resource, const String& faction,
                             const String& spawnPoint);
    CoreObject* CreateActor(const String& name, const String& relation1, const String& resource, const String& aiName,
                            const String& relation2, const String& relation3, const String& spawnPoint);
    // Squads come with the AI library: nil until then. A spline mover enters the level's database named after its
    // path, and is made without a path (with a report) when the level has no PathInstance of the name; the
    // wheeled-vehicle one moves only a wheeled vehicle it is attached to.
    CoreObject* CreateSquad(const String& name, const String& resource, const String& formation);
    CoreObject* CreateSplineMover(const String& path);
    CoreObject* CreateWheeledVehicleSplineMover(const String& path);
    void AddBuddyToPlayer(CoreObject* player, CoreObject* buddy);
    void Teleport(CoreObject* actor, const String& spawnPoint);
    // The next names of the two tables (they run on across levels).
    static String NextActorName();
    static String NextSquadName();
    int32_t GetFlagCount();
    CoreObject* GetFlag(int32_t index);
    void RemoveMapObjectsByType(const String& className);
    void RemoveMapObjectByName(const String& name);
    CoreObject* GetGameModeScriptObject();
    CoreObject* GetMissionScriptObject();
    void CopyMissionScriptGlobalToGameModeScript(const String& name);
    // Keeps the object (with a reference) for streaming before the first frame, once.
    void PreStreamObject(CoreObject* object);
    // Adds (needed) or removes the named lip-sync animation among those the level keeps streamed; a name is added only
    // when the level holds a lip-sync animation of that name.
    void NeedLipSync(const String& name, bool needed);
    bool IsAuthorative();
    bool IsPlaying();
    float GetGameTime();
    bool IsCDBuild();
    bool IsShowfloorDisc();
    bool IsNetGame();
    void RegisterMemoryCardFileDevices();
    void UnregisterMemoryCardFileDevices();
    String GetTVRSDNS();
    int32_t GetTVRSPort();
    int32_t Random(int32_t n);
    int32_t GetRegion();

    // Objectives. Names address the first objective of that name (compared exactly); an index outside the list reads
    // false, the empty text or -1. Adding, failing and succeeding show a notice on the first player's view.
    void AddObjective(int32_t type, const String& name, const String& description);
    void RemoveObjective(const String& name);
    void SetObjectiveFailed(const String& name);
    void SetObjectiveSucceeded(const String& name);
    int32_t GetNumObjectives();
    int32_t GetObjectiveIndex(const String& name);
    bool IsObjectivePrimary(int32_t index);
    String GetObjectiveDescription(int32_t index);
    int32_t GetObjectiveState(int32_t index);

    // Notices, tutorials and remote views on a player's first-person view; an actor without one does nothing.
    void AddNotification(CoreObject* actor, const String& text, float a, float b, float c);
    void ShowTutorial(int32_t number, float value);
    // A camera's picture in the view: the height scaled by the menus' horizontal text scale, the rectangle kept on
    // screen and at least 8 by 8; a camera already shown keeps its first rectangle.
    void AddRemoteView(CoreObject* actor, const String& cameraName, int32_t x, int32_t y, int32_t width,
                       int32_t height);
    void RemoveRemoteView(CoreObject* actor, const String& cameraName);
    void RemoveAllRemoteViews(CoreObject* actor);

    // Sound, music, movies and effects. The script streams are the application's sound fades: StartStream stops them
    // and starts one; FadeStreamTo starts one at level 0 fading in over the time (at least 1e-7 s) and fades out only
    // the stream just before it.
    void PlaySound(const String& name, const String& file, const String& subtitles);
    void StartStream(const String& name, bool loop);
    void StopStream();
    void FadeStreamTo(const String& name, bool loop, float time);
    void PlayRadioMessage(const String& name);
    // Plays the movie, and when that fails the same directory's "Anim_" movie of the file name; the subtitles are the
    // current language's file of each name under "Localized/".
    void PlayMovie(const String& path);
    void PlayMovieNormalAspect(const String& path);
    void AddCameraShake(float strength, float duration);
    // An artillery shell of the loaded targeted projectile resource, owned by the actor, dropped on the first
    // player's actor or on the spawn point after the flight time from the offset (dx, dy), scattered by up to spread.
    void FireProjectileAtPlayer(const String& resource, CoreObject* owner, float dx, float dy, float time,
                                float spread);
    void FireProjectile(const String& resource, CoreObject* owner, const String& spawnPoint, float dx, float dy,
                        float time, float spread);
    // Sends every entity of that name the trigger event.
    void SendEvent(const String& entityName, const String& eventName);
    // Who plays full-screen movies (movie, subtitle file) -> played: the game's movie player (GameMoviePlayer) until
    // another is installed; with none (null) every movie fails.
    using MoviePlayFunction = bool (*)(const String& movie, const String& subtitles);
    static MoviePlayFunction SetMoviePlayFunction(MoviePlayFunction function);
    static MoviePlayFunction GetMoviePlayFunction();
    // CreateSquad finds the squad resource by its class ("AISquadResource", the AI library's) and makes the squad
    // outside the level's database, named after the name or the next squad name; the formation is set by who sets
    // it (the AI library installs it; none installed, a squad keeps its own).
    using SquadFormationFunction = void (*)(CoreObject* squad, const String& formation);
    static SquadFormationFunction SetSquadFormationFunction(SquadFormationFunction function);

    // The free texts.
    void SetObjectiveText(const String& text) { mObjectiveText = text; }
    // The argument is not used.
    String GetObjectiveText(const String& key);
    void SetBriefingText(const String& text) { mBriefingText = text; }
    String GetBriefingText() { return mBriefingText; }
    void SetResultText(const String& text) { mResultText = text; }
    String GetResultText() { return mResultText; }

    const Array<Objective>& GetObjectives() const { return mObjectives; }
    const Array<Counted<CoreObject>>& GetPrestreamObjects() const { return mPrestreamObjects; }

    static constexpr int32_t kObjectiveActive = 0;
    static constexpr int32_t kObjectiveFailed = 1;
    static constexpr int32_t kObjectiveSucceeded = 2;

private:
    const Objective* GetObjective(int32_t index) const;
    void ShowObjectiveNotice(const char* key);
    SoundResource* FindSoundResource(const String& name, const String& file) const;
    SoundInstance* StartScriptStream(const String& name, bool loop, float volume);
    // A shell of the loaded resource of that name in the world database, owned; null with a report when there is
    // no name or no such resource.
    TargetedProjectileInstance* CreateTargetedProjectile(const String& resource, CoreObject* owner);
    // Creates the shell, aims it at the target and starts it; a flight time that is not above 0 (or an argument that
    // is no number) is reported as the function's error and spends the shell.
    void FireShellAt(const char* function, const String& resource, CoreObject* owner, const Vector3& target, float dx,
                     float dy, float time, float spread);
    // The text of the key in the "InGame" topic.
    String LookUpInGameText(const String& key);

    Array<Objective> mObjectives;
    String mObjectiveText;
    String mBriefingText;
    String mResultText;
};
