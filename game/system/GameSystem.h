#pragma once

#include "ai/agents/AIManager.h"
#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/HashMap.h"
#include "base/containers/String.h"
#include "core/object/CoreObject.h"
#include "effects/post/PostProcessState.h"
#include "entity/services/GameSystemService.h"
#include "game/sound/GameSoundPlayer.h"
#include "game/system/GameView.h"

#include <cstdint>
#include <memory>

class CheckpointStream;
class ClassDescriptor;
class CollisionWorld;
class CutSceneInterface;
class DeadObject;
class DrovMarkScript;
class GamePlayInfo;
class Entity;
class FirstPerson;
class Font;
class IniFile;
class WorldNode;
class MsgUpdate;
class ObjectDatabase;
class RenderQueue;
class StreamingManager;
class ZoneManager;
class PhysicsWorld;
class QJLocalizer;
class ReverbZoneManager;
class SoundManager;
class StateObject;
class StyledText;
class StyledTextParser;
class TextureManager;
class TriggerManager;
class RenderZoneManager;
class TypefaceStyle;
class Typeface;
class Texture;
struct DisplaySettings;

// Classes the application object names but that later work builds; their fields stay null until then, and the steps
// that would use them are skipped.
class AmbientSoundZoneManager;
class Camera;
class CameraManager;
class GameEffectManager;
class ObjectMoverManager;
class BlockPool;
class SoundPool;
class RumbleManager;
class SkyScene;
class WeaponPickupInstance;
class SpawnPoint;
class ZoneDistanceTable;
class VisibilitySystem;
struct Sphere;
struct StreamingRequest;

// The update mask of one frame: which parts of GameSystem::Update and GameSystem::EndFrame run.
using UpdateMask = uint32_t;
constexpr UpdateMask kUpdateDrawScene = 1;    // begin the display frame, full-screen viewport
constexpr UpdateMask kUpdateClear = 2;        // clear the frame to opaque black
constexpr UpdateMask kUpdatePlayerViews = 4;  // each local player's view, HUD and overlays
constexpr UpdateMask kUpdateSend = 8;         // close the frame's display list and send it
constexpr UpdateMask kUpdatePresent = 16;     // screen offsets and present
constexpr UpdateMask kUpdateSimulate = 32;    // advance the world
constexpr UpdateMask kUpdateEverything = 63;  // a full frame
constexpr UpdateMask kUpdateAfterTheGame = 7; // draw and clear, nothing simulated

// The application object: the one object of the program that owns the game clock and the update mask, the settings
// files, the description of the game to play, the level's two scripts, the checkpoint state and the per-level managers
// it looks up in the world database. The start-up driver (main/) creates it once with CreateApplication, runs the
// start-up operations in their order (ReadStartupConfig, InitRasterizer, InitInputDevices, Start, ReadUserSettings),
// then per game InitTimer, StartLevel, frames of {RunQueuedMenus, BeginFrame, Update, EndFrame} until Update answers
// true, and EndLevel; at the end ShutdownInputDevices and its destruction. Between Start and the next Reset the world
// exists (world database, zone manager, render queue, collision world, streaming manager); the game description, the
// localizer, the settings files and the script message queue live for the whole run.
//
// It is abstract: the object created is the script interface, which derives from it. Its settings are registered
// attributes (damage modifiers, overrides, video, audio and controller settings) that MsgInit resets to their
// defaults. It implements the game system service of the folders beneath it; the start-up driver installs it.
//
// The sources are split by concern: GameSystem.cpp (start-up, settings), GameSystemFrame.cpp (the clock and the
// frame), GameSystemLevel.cpp (the level life cycle, checkpoints, queued menus). Main thread only.
class GameSystem : public CoreObject, public GameSystemService
{
    DROVMARK_DECLARE_CLASS(GameSystem)

public:
    // The game clock: one tick is two display fields, one step lasts one tick.
    struct Clock
    {
        float mStepLength = 0.0f; // seconds: two field periods
        float mTimeScale = 1.0f;  // multiplies the simulated time
        float mTime = 0.0f;       // game time in seconds, the sum of all scaled frame steps
        int32_t mStepCount = 1;   // steps since the reset
        int32_t mFrameCount = 1;  // frames ended since the reset
        int32_t mStepsThisFrame = 0;
        uint32_t mTick = 0; // field counter / 2 at the start of this frame
        uint32_t mLastTick = 0;
    };

    struct ScreenOffset
    {
        float mX = 0.0f;
        float mY = 0.0f;
    };

    // A request for a menu set, run between frames for a player.
    struct MenuRequest
    {
        int32_t mPlayer = 0;
        int32_t mMenuSet = 0;
        int32_t mArgument = 0;
    };

    // An entity created while the level runs, waiting until its resources are streamed in.
    struct PendingSpawn
    {
        Counted<Entity> mEntity;
        float mTime = 0.0f;
    };

    // The objects one loaded lump created.
    struct LumpGroup
    {
        String mName;
        Array<Counted<CoreObject>> mObjects;
    };

    // A sound instance faded towards a level at a rate.
    struct SoundFade
    {
        Counted<CoreObject> mInstance;
        float mLevel = 0.0f;
        float mRate = 0.0f;
    };

    struct SubtitleLine
    {
        String mText;
        float mWait = 0.0f;
        float mShow = 0.0f;
    };

    static constexpr int kMaximumStepsPerFrame = 15;
    static constexpr UpdateMask kDefaultUpdateMask = kUpdateEverything;
    static constexpr int kEndGameMenuSet = 5;

    GameSystem();
    ~GameSystem() override;

    // Start-up (in the order the start-up driver calls them). A step that fails has said why; the program cannot go
    // on then.
    // Mounts the disc archive as "appdir:", reads the main settings file and mounts "cache:" (the local cache folder
    // of the option -localcache=NAME, else "LocalCache", with the suffix), "source:", "binaries:" and "music:".
    [[nodiscard]] bool ReadStartupConfig(const String& cacheSuffix);
    // The display by the disc's region: 512 x 448 at 60 Hz (NTSC) for the American editions, else 512 x 512 at 50 Hz.
    [[nodiscard]] bool InitRasterizer();
    void InitInputDevices();
    // Resets, then builds the world: the world database, zone manager, render queue, collision world, streaming
    // manager, trigger manager; looks up the per-level managers.
    void Start();
    // Reads the user settings file; makes the game description, the script message queue and the dead object.
    [[nodiscard]] bool ReadUserSettings();
    // Tears down everything a level and the world hold; also run by the constructor, the destructor and Start.
    virtual void Reset();

    Font* GetDefaultFont();
    // Makes the game's localizer when there is none, and gives it the edition's language.
    void CreateLocalizer();
    // The game's localizer; null before ReadUserSettings made it.
    QJLocalizer* GetLocalizer() const;
    void CreateMemoryCardInterface();
    void RegisterMemoryCardDevices();
    void UnregisterMemoryCardDevices();
    bool IsPadConnected(int port);
    void AddTriggerActor(Entity* entity);

    // Settings.
    void UpdateVideoModeName();
    void ApplyVideoMode();
    ScreenOffset GetDefaultScreenOffsets() const;
    void ResetScreenOffsets();
    // The setters of the attributes "Video mode", "Aspect" and "Quit Game".
    void SetVideoMode(int32_t mode, int reason);
    void SetAspect(int32_t aspect, int reason);
    void SetQuitGame(bool quit, int reason);

    // The clock and the frame.
    void InitTimer();
    // The fields since the last frame were no game time (a modal movie played through them): the next frame steps
    // from now, the game's time where it stands.
    void SkipElapsedFields();
    void BeginFrame();
    // True when the level has finished and its end fade is done.
    bool Update(UpdateMask mask);
    void EndFrame();
    void PreStream(float start, float end);
    // The caching pass of a simulated frame (GameSystemCaching.cpp): advances the streaming manager by the frame's
    // time and, while it is idle, submits the lip-sync animations, each viewed player's nearest weapon pickup, each
    // drawn player's sky, first-person view, surroundings and what the mission script's "Cache<name>" caches for
    // each spawnable actor near its camera, the objects handed to "PreStream" (once) and the entities waiting to
    // spawn. True when a pass was made.
    bool CacheResources(const MsgUpdate& message);
    // What lies within the sphere around a camera, ranked for streaming: with a level zone list whose zones hold the
    // sphere's centre, the free drawables within the sphere by their distance, then each zone the sphere meets, its
    // meshes ranked by the zone-graph distance from the centre's zones; otherwise every drawable the visibility
    // system finds within the sphere, by its distance. Drawables whose bounds are empty submit nothing.
    static void CacheZones(StreamingRequest& request, const Sphere& sphere, float farDistance, ZoneDistanceTable* zones,
                           VisibilitySystem* visibility);
    // The importance of a zone's objects at that zone-graph distance from the camera's zone: 0x8007 less eighths of
    // the far distance, 0x4000 at the far distance or beyond.
    static uint32_t ZoneCacheImportance(float zoneDistance, float farDistance);
    // Each spawnable actor name of the spawn points within the radius of the centre, once, at its nearest point.
    struct SpawnableActor
    {
        String mName;
        Vector3 mPosition;
        float mDistance = 0.0f;
    };
    static void CollectSpawnableActors(const Array<SpawnPoint*>& points, const Vector3& centre, float radius,
                                       Array<SpawnableActor>& actors);
    // The zoom scale a view of that field of view streams with: the reciprocal of its zoom, 1.0 for a zoom of 0.01 or
    // less.
    static float GetCachingZoomScale(float fieldOfView);
    // The weapon pickup nearest the point, closer than 3.0; null for none.
    WeaponPickupInstance* FindNearestWeaponPickup(const Vector3& position);
    // The sky's drawables, seen from the sky camera placed for the player's camera.
    static void CacheSky(StreamingRequest& request, SkyScene& sky, const GameViewCamera& camera);
    void SetupPlayerViewports();
    // A local player's view as the frame draws it: the camera it is drawn from (set by whoever places the player's
    // camera; a view without one is not drawn), its viewport and the drawing. Null for an index out of the entries.
    struct PlayerView
    {
        bool mHasCamera = false;
        GameViewCamera mCamera;
        IntRect mViewport = {};
        GameView mView;
        // While the player entry has a view: its post-process, updated each simulated frame, drawn after its view.
        std::unique_ptr<PostProcessState> mPostProcess;
        // The controller port the entry plays from, found each drawn frame from its view's pad controller; -1 none
        // (no first-person view or no pad controller: no pad rumbles for it).
        int mPadPort = -1;
        // The entry's first-person view while it has one (held by the entry): its camera places the view, and its
        // hands are drawn over the scene.
        FirstPerson* mFirstPerson = nullptr;
        // The player entry's camera object (not counted), found each drawn frame; it is the camera manager's active
        // camera while the view is drawn. Null without one.
        Camera* mPlayerCamera = nullptr;
    };
    PlayerView* GetPlayerView(int index);
    // The port of the pad controller that drives the entry's first-person view; -1 without either.
    static int FindPadPort(const GamePlayerEntry& entry);
    // The rumble list of the world; null outside Start .. Reset.
    RumbleManager* GetRumbleManager() const { return mRumbleManager.get(); }
    // The physics sub-steps a frame of dt seconds is simulated in; the remainder is dropped.
    static int CountPhysicsSteps(float dt);
    // The viewport on the target of the player entry of that index when viewCount entries have views.
    static IntRect ComputePlayerViewport(const IntRect& target, int viewCount, int index);

    // Subtitles (GameSystemSubtitles.cpp). A text's own timing follows '@': "@start,duration" in seconds, each part
    // optional; a broken part is shown as text. The queue replaces the one before; the "SubTitles" setting off
    // empties it at the next update.
    void SetSubtitleText(const String& text) override;
    void UpdateSubtitles(float dt);
    // Draws the current line near the top of the view, white over a black shadow.
    void DrawSubtitles(const IntRect& viewport);
    const Array<SubtitleLine>& GetSubtitleQueue() const { return mSubtitleQueue; }
    // The script streams: each sound instance with its level and fade rate.
    const Array<SoundFade>& GetSoundFades() const { return mSoundFades; }
    // The text the line on screen was last given ("" while none is shown).
    const String& GetShownSubtitle() const { return mSubtitleShown; }
    // Seconds a text stays: 0.5 per word (words split at blanks and ",.;!?"), at least 2.
    static float GetTextDisplayTime(const String& text);
    // The queue a subtitle text makes.
    static void ParseSubtitleText(const String& text, Array<SubtitleLine>& queue);

    // The level life cycle.
    void StartLevel();
    // The class the level's AI manager is made of.
    static constexpr const char* kAIManagerClass = "AIManagerZor";
    // Makes the level's AI manager by class name and makes it current: MsgInit for the level's database, then its
    // clocks at the game time. Without the class the level plays without AI.
    void StartLevelAI(ObjectDatabase* database);
    // The AI manager goes with the level: no longer current, then released.
    void ReleaseLevelAI();
    AIManager* GetAIManager() const { return mAIManager.Get(); }
    // The lumps of the level started last that are on the disc but could not be read, as "Category.Name", in load
    // order; empty when every lump there was read whole.
    const Array<String>& GetUnreadLumps() const { return mUnreadLumps; }
    void SetLevelFinished(bool finished);
    void EndLevel();
    void UpdateLevelScripts();
    void QueueMenu(int player, int menuSet, int argument) override;
    void RunQueuedMenus();
    // The level fade: a fade resource starts a new instance of it, null (or a resource that is no fade, reported)
    // clears it and puts the volumes back to 1.0.
    void SetFading(CoreObject* fade);
    // Script "SetFading": the fade resource of that name in the level; an unknown name keeps the current fade.
    void SetFadingByName(const String& name);
    // Script "PlayAmbientSound": cross-fades the level's ambience to the named channel over the time.
    void PlayAmbientSound(const String& name, float time);
    // The fade's channels at its time, then its time moved on by the unscaled step.
    void UpdateFading(float unscaledDt);
    // True without a fade and once the fade has run its duration.
    bool IsFadingDone() const;
    float GetMusicVolume() const { return mMusicVolume; }
    float GetEffectsVolume() override { return mEffectsVolume; }
    float GetSpeechVolume() const { return mSpeechVolume; }
    // The fade's HUD value and filter blend of the last frame, for the HUD and the players' post-process.
    float GetHudFade() const { return mHudFade; }
    float GetFilterFade() const { return mFilterFade; }
    void CreateResourcePools();
    void AddSpawnedObject(CoreObject* object);
    void RemoveSpawnedObject(Entity* entity);
    void ActivateSpawnedObjects();
    // The name of a spawn point serving either faction asked for (both when neither is), drawn at random from the
    // global generator as (state >> 8) mod the count; the first spawn point's name when none serves them, the empty
    // name in a level without spawn points.
    String FindRandomSpawnPoint(bool ucf, bool draskari);
    // The next of those spawn points, in turn, that no player's actor stands within 5.0 of, trying at most five; the
    // fifth tried when all are that close.
    String FindNextFreeSpawnPoint(bool ucf, bool draskari);
    const Array<SpawnPoint*>& GetSpawnPoints() const { return mSpawnPoints; }
    // The world database's EntityResource or WeaponResource of the name is kept loaded for the level, once.
    void CacheActor(const String& name);
    void CacheWeapon(const String& name);
    const Array<Counted<CoreObject>>& GetCachedResources() const { return mCachedResources; }
    void TakeCheckpoint(CoreObject* checkpoint) override;
    // Reads a checkpoint of this level back into the running level: its sections in the order TakeCheckpoint wrote
    // them, each registered object's record through its LoadState, the game effects' records into the instances the
    // newest checkpoint listed, the scripts' globals; then the entities of the checkpoint classes whose records it did
    // not hold leave the level.
    // The first record that cannot be read stops it there (the stream reports it and fails): nothing after it is
    // applied and nothing is removed. False then, or for no stream.
    //
    // The level flow never restores a checkpoint: this is here for the round-trip tests, the checkpoint fuzzer and
    // the headless driver, which read back a checkpoint taken in the same running level.
    bool RestoreCheckpoint(CheckpointStream& stream);
    // The newest checkpoint, read from its first byte.
    bool RestoreCheckpoint();
    CheckpointStream* GetCheckpointStream() const { return mCheckpointStream.get(); }
    // The checkpoint the next one is taken at (the "Start" checkpoint Start makes) and the one taken last.
    CoreObject* GetCurrentCheckpoint() const { return mCurrentCheckpoint.Get(); }
    CoreObject* GetLastCheckpoint() const { return mLastCheckpoint.Get(); }
    // Enters the class into the table IsCheckpointClass answers from: the entities of these classes (exactly, not
    // derived ones) are written into checkpoints. The level flow enters none; the round-trip tests and the checkpoint
    // fuzzer do.
    void AddCheckpointClass(ClassDescriptor* descriptor);

    // The part of the loading bar one lump fills while the level's lumps load: 0.3 of the bar shared by size.
    struct LoadingBarRange
    {
        float mStart = 0.0f;
        float mEnd = 0.0f;
    };
    // Nothing ({0, 0}) when the total is not above 0.
    static LoadingBarRange GetLumpBarRange(int64_t sizesBefore, int64_t size, int64_t total);
    // The free memory less 4 MB, but never below 1 MB (reported when it would be).
    static int64_t GetResourcePoolBytes(int64_t freeBytes);
    // The loading screen's background for a level file name: "Load.12" for "12.Town", "Load.Town" for "Town".
    static String GetBackgroundName(const String& levelFile);
    int64_t GetResourcePoolBytesGiven() const { return mResourcePoolBytes; }
    BlockPool* GetResourcePool() const { return mResourcePool.get(); }
    SoundPool* GetSoundPool() const { return mSoundPool.get(); }
    // The streaming manager's callback during long loads: with a non-zero flag it runs the network game manager's
    // idle update, at most once a second; with 0 it starts the second anew.
    static void NetworkKeepAlive(int flag);

    // GameSystemService.
    float GetTime() override;
    bool IsInCheckpoint(CoreObject* object) override;
    bool IsCheckpointClass(CoreObject* object) override;
    void ForgetParkedEntity(Entity* entity) override;
    EntityManager* GetEntityManager() override;
    // The press joins the trigger manager's press list of this update.
    void AddUseButtonActor(Entity* actor) override;
    GameSoundPlayerService* GetSoundPlayer() override;
    GameSoundPlayer* GetGameSoundPlayer() const { return mSoundPlayer.get(); }
    TriggerManagerService* GetTriggerManager() override;
    CoreScript* GetGameModeScript() override;
    CoreScript* GetMissionScript() override;

    // The world database's mover manager, run in step 12 of the frame; null before the world starts.
    virtual ObjectMoverManager* GetObjectMoverManager();
    // The world database's camera manager, installed as the entities' camera list while the world runs; null before
    // the world starts.
    virtual CameraManager* GetCameraManager();
    CoreObject* GetDeadObject() override;
    ScriptMessageQueue* GetScriptMessageQueue() override;
    int GetPlayerCount() override;
    GamePlayerEntry GetPlayerEntry(int index) override;
    PlayerProfileService* GetPlayerProfile(int index) override;
    String GetPlayerName(int index) override;
    bool IsAuthoritative() override;
    DamageModifiers GetDamageModifiers() override;
    int GetGameDifficulty() override;

    // Reading what the object holds.
    const Clock& GetClock() const { return mClock; }
    Clock& GetClock() { return mClock; }
    UpdateMask GetUpdateMask() const { return mUpdateMask; }
    int32_t GetVideoMode() const { return mVideoMode; }
    int32_t GetAspect() const { return mAspect; }
    // The display-mode word is the wide picture (16:9) here.
    uint32_t GetDisplayMode() override;
    float GetBaseFieldOfView() override;
    void SetBaseFieldOfView(float degrees) override;
    // The post-process state of the player entry with that first-person view, made when the entry has none yet; null
    // for a view no entry holds.
    PostProcessState* GetPostProcessState(CoreObject* view) override;
    const String& GetVideoModeName() const { return mVideoModeName; }
    const DisplaySettings* GetDisplaySettings() const { return mDisplaySettings.get(); }
    bool IsLevelFinished() const { return mLevelFinished; }
    IniFile* GetMainSettings() const { return mMainSettings.get(); }
    IniFile* GetUserSettings() const { return mUserSettings.get(); }
    GamePlayInfo* GetGamePlayInfo() const { return mGamePlayInfo.Get(); }
    // The scripts' "gMCInterface"; made once by ReadUserSettings.
    CoreObject* GetMemoryCardInterface() const { return mMemoryCardInterface.Get(); }
    // The game description's game type: 0 a game played alone; 0 without a description.
    int GetGameType() const override;
    const String& GetCacheFolder() const { return mCacheFolder; }
    ObjectDatabase* GetWorldDatabase() const { return mWorldDatabase.get(); }
    SoundManager* GetSoundManager() const { return mSoundManager; }
    ReverbZoneManager* GetReverbZoneManager() const { return mReverbZoneManager; }
    TextureManager* GetTextureManager() const { return mTextureManager; }
    RenderZoneManager* GetRenderZoneManager() const { return mRenderZoneManager; }
    CollisionWorld* GetCollisionWorld() const { return mCollisionWorld; }
    DeadObject* GetDeadObjectInstance() const { return mDeadObject.Get(); }
    CutSceneInterface* GetCutSceneInterface() const { return mCutSceneInterface.Get(); }
    TypefaceStyle* GetDefaultTextStyle() const { return mDefaultTextStyle.Get(); }
    Typeface* GetDialogTypeface() const { return mDialogTypeface.Get(); }
    Typeface* GetSubtitleTypeface() const { return mSubtitleTypeface.Get(); }
    Texture* GetDialogTexture() const { return mDialogTexture.Get(); }
    Texture* GetKeyboardTexture() const { return mKeyboardTexture.Get(); }
    Texture* GetHeadsetIcon() const { return mHeadsetIcon.Get(); }
    float GetMenuTextScaleX() const { return mMenuTextScaleX; }
    float GetMenuTextScaleY() const { return mMenuTextScaleY; }
    bool GetUseMouse() const { return mUseMouse; }
    bool GetUseKeyboard() const { return mUseKeyboard; }
    const ScreenOffset& GetScreenOffset(int videoMode) const { return mScreenOffsets[videoMode == 1 ? 1 : 0]; }
    void SetScreenOffset(int videoMode, const ScreenOffset& offset) { mScreenOffsets[videoMode == 1 ? 1 : 0] = offset; }
    const Array<MenuRequest>& GetMenuRequests() const { return mMenuRequests; }
    // The objects of the lumps the running level preloaded for its menus, by lump name.
    const Array<LumpGroup>& GetLumpGroups() const { return mLumpGroups; }
    // Publishes the game's objects into the script's globals, a level's or a menu set's (GameSystemLevel.cpp).
    void PublishGlobals(DrovMarkScript* script);

private:
    // The first part of a checkpoint's pruning: every entity the checkpoint does not keep as a member leaves the level
    // when it reports itself removable, or when it is an AI entity hostile to the UCF.
    void PruneForCheckpoint(CoreObject* checkpoint);
    // Before the AI objects are written: every agent that is no squad of the checkpoint and whose state no record of
    // the stream holds leaves the AI manager, and the scripts' references to it become the dead object.
    void PruneAIObjects(CoreObject* checkpoint, const CheckpointStream& stream);
    void CacheResourceNamed(ClassDescriptor* resourceClass, const String& name);
    // The frame's parts (GameSystemFrame.cpp).
    void DrawScene();
    GameViewWorld GetViewWorld() const;
    // A view after the first of a frame starts with a depth clear: the post-process of the one before used the depth
    // buffer's memory as scratch.
    void DrawPlayerView(const MsgUpdate& message, PlayerView& view, bool firstView);
    // Each player entry with a view gets its post-process state (made when first needed), which is updated; an entry
    // without a view loses its state.
    void UpdatePostProcess(const MsgUpdate& message);
    // The dialogs' typefaces and textures from the system lump (GameSystem.cpp).
    void LoadSystemLump();
    // The script functions work on the application's own lists.
    friend class ScriptInterface;

    Counted<TypefaceStyle> mDefaultTextStyle;
    Counted<Font> mDefaultFont;
    Counted<Typeface> mDialogTypeface;
    Counted<Typeface> mSubtitleTypeface;
    Counted<Texture> mDialogTexture;
    Counted<Texture> mKeyboardTexture;
    Counted<Texture> mHeadsetIcon;
    ScreenOffset mScreenOffsets[2]; // 0 NTSC, 1 PAL
    int32_t mVideoMode = 0;         // 0 NTSC, 1 PAL
    int32_t mAspect = 0;            // 0 4:3, 1 16:9
    std::unique_ptr<DisplaySettings> mDisplaySettings;
    String mVideoModeName;
    int32_t mSpeakerSetup = 0;
    float mMusicVolume = 1.0f;
    float mEffectsVolume = 1.0f;
    float mSpeechVolume = 1.0f;
    float mHudFade = 1.0f;
    float mFilterFade = 0.0f;
    bool mRumbleEnable = true;
    bool mLevelFinished = false;
    Clock mClock;
    int32_t mMaximumStepsPerFrame = kMaximumStepsPerFrame;
    // Created once by ReadUserSettings; outlives every Reset.
    Counted<GamePlayInfo> mGamePlayInfo;
    // Created by ReadUserSettings and kept for the program's run; the level's reset makes it forget its cut scene.
    Counted<CutSceneInterface> mCutSceneInterface;
    // Looked up in the world database by Start; not counted.
    EntityManager* mEntityManager = nullptr;
    GameEffectManager* mGameEffectManager = nullptr;
    ObjectMoverManager* mObjectMoverManager = nullptr;
    CameraManager* mCameraManager = nullptr;
    SoundManager* mSoundManager = nullptr;
    ReverbZoneManager* mReverbZoneManager = nullptr;
    AmbientSoundZoneManager* mAmbientSoundZoneManager = nullptr;
    TextureManager* mTextureManager = nullptr;
    RenderZoneManager* mRenderZoneManager = nullptr;
    std::unique_ptr<TriggerManager> mTriggerManager;
    // The game's sound player: one for the application's life, initialised against each new world, enabled at each
    // level start.
    std::unique_ptr<GameSoundPlayer> mSoundPlayer = std::make_unique<GameSoundPlayer>();
    std::unique_ptr<RumbleManager> mRumbleManager; // the world's rumble effects, installed while the world exists
    Counted<CoreObject> mMemoryCardInterface;
    Counted<ScriptMessageQueue> mScriptMessageQueue;
    // The level's AI manager (the game's AIManagerZor), made at level start and the current one while it lives.
    Counted<AIManager> mAIManager;
    AIManagerService* mPreviousAIService = nullptr;
    CollisionWorld* mCollisionWorld = nullptr; // held by the world database
    std::unique_ptr<IniFile> mMainSettings;
    std::unique_ptr<IniFile> mUserSettings;
    Counted<CoreObject> mLocalizer;
    // The level's resources and sounds take their memory from these: made at the level's start for the game
    // system's own streaming manager, and deleted with it by Reset.
    std::unique_ptr<BlockPool> mResourcePool;
    std::unique_ptr<SoundPool> mSoundPool;
    Array<PendingSpawn> mPendingSpawns;
    Array<Counted<CoreObject>> mCachedResources;
    HashMap<uint32_t, Counted<CoreObject>> mLipSyncSet{2};
    Array<SpawnPoint*> mSpawnPoints;
    int32_t mNextSpawnPoint = 0;
    SkyScene* mSkyScene = nullptr;
    Array<LumpGroup> mLumpGroups;
    Array<String> mUnreadLumps;
    Array<Counted<CoreObject>> mPrestreamObjects;
    DrovMarkScript* mGameModeScript = nullptr;
    DrovMarkScript* mMissionScript = nullptr;
    Entity* mCurrentViewActor = nullptr;
    Counted<DeadObject> mDeadObject;
    Array<SoundFade> mSoundFades;
    bool mSubtitlesOn = true;
    // The line on screen, made at the first draw; the text it was last given.
    std::unique_ptr<StyledTextParser> mSubtitleParser;
    std::unique_ptr<StyledText> mSubtitleText;
    String mSubtitleShown;
    bool mSubtitleDirty = true;
    Array<SubtitleLine> mSubtitleQueue;
    Array<MenuRequest> mMenuRequests;
    HashMap<uint32_t, ClassDescriptor*> mCheckpointClasses{2};
    Counted<CoreObject> mCurrentCheckpoint;
    std::unique_ptr<CheckpointStream> mCheckpointStream;
    Counted<CoreObject> mLastCheckpoint;
    // 0 while a checkpoint is being taken; 1 the restore flag, which this program never sets; 2 unused.
    uint8_t mCheckpointFlags[3] = {};
    Counted<CoreObject> mLevelFade;
    // The level zone list: how far apart the zone manager's zones are, built at each level start.
    std::unique_ptr<ZoneDistanceTable> mLevelZoneList;
    UpdateMask mUpdateMask = kDefaultUpdateMask;
    Array<PlayerView> mPlayerViews;
    // The sound listener's camera: the active cameras of the frame, and where the first stood at the last frame.
    Array<WorldNode*> mCameras;
    Vector3 mListenerPosition;
    bool mListenerPlaced = false;

    // The sizes the two pools are given.
    int64_t mResourcePoolBytes = 0;
    int64_t mSoundPoolBytes = 0;
    // The world, between Start and the next Reset; each is also the current world's (gGlobalContext).
    std::unique_ptr<ObjectDatabase> mWorldDatabase;
    std::unique_ptr<ZoneManager> mZoneManager;
    std::unique_ptr<RenderQueue> mRenderQueue;
    std::unique_ptr<StreamingManager> mStreamingManager;
    // What the start-up read: the cache folder ("appdir:LocalCache.PS2/"), the two input flags.
    String mCacheFolder;
    bool mUseMouse = true;
    bool mUseKeyboard = true;
    // The menus' text scales, which the video mode and aspect decide.
    float mMenuTextScaleX = 1.0f;
    float mMenuTextScaleY = 1.0f;

    // Damage modifiers, in their declaration order.
    float mPlayerToEnemy = 1000.0f;
    float mPlayerToBuddy = 1000.0f;
    float mPlayerToFriendly = 1000.0f;
    float mEnemyToBuddy = 1000.0f;
    float mEnemyToPlayer = 1000.0f;
    float mEnemyToFriendly = 1.0f;
    float mEnemyToEnemy = 0.1f;
    float mBuddyToEnemy = 1000.0f;
    float mBuddyToPlayer = 1000.0f;
    float mFriendlyToPlayer = 1000.0f;
    float mFriendlyToFriendly = 0.1f;
    float mFriendlyToEnemy = 1.0f;
    // Overrides.
    bool mFriendlyFire = true;
    bool mGodMode = false;
    bool mDebugHitInfo = false;
    bool mDebugVictoryStat = false;
    bool mShowLockCircle = false;
    bool mShowSpreadCircle = false;
};

// Registers the game classes, makes the script interface through the class registry and sends it MsgCreate and
// MsgInit: the attributes' defaults are in force when it returns. Null, reported, when the class is not registered.
GameSystem* CreateApplication();
// The application object the start-up driver made; null before and after.
GameSystem* GetApplication();
void SetApplication(GameSystem* application);

// Shuts the pad manager down.
void ShutdownInputDevices();
// True when the trade-show marker folder "appdir:Showfloor" exists; asked once per run.
bool IsShowfloor();
// True with no network game manager or in a single-player game, else the manager's authority flag.
bool IsAuthoritative();
// Takes the object out of the world database unless the database is being cleared.
void RemoveFromDatabase(CoreObject* object);
