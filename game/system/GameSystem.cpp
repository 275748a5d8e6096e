/*
 * Builds, serves and tears down the application object, which the rest of the game reaches through
 * GetApplication and the installed services. ReadStartupConfig mounts the devices and loads the
 * main settings, which the later steps read, so it comes first; InitRasterizer and
 * InitInputDevices then bring up the hardware. Start builds a world database and looks its
 * managers up, ReadUserSettings adds the objects the scripts and menus work with, and Reset undoes
 * a level. The manager pointers are borrowed from the world database, so Reset has to clear them
 * before it deletes that database. The accessors hand such pointers out as they are, null
 * included.
 */
#include "game/system/GameSystem.h"

#include "base/containers/PathString.h"
#include "base/containers/TextUtilities.h"
#include "base/files/AliasDevice.h"
#include "base/files/ArchiveDevice.h"
#include "base/files/FileSystem.h"
#include "base/files/IniFile.h"
#include "base/files/MemoryCardDevice.h"
#include "base/system/ApplicationVersion.h"
#include "base/system/ConsoleSystem.h"
#include "base/system/Report.h"
#include "collision/world/CollisionWorld.h"
#include "core/object/CheckpointStream.h"
#include "core/object/ClassRegistration.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "core/object/ResourceLocator.h"
#include "core/script/ScriptMessage.h"
#include "core/streaming/BlockPool.h"
#include "core/streaming/SoundPool.h"
#include "core/streaming/StreamingManager.h"
#include "effects/game/AmbientSoundZone.h"
#include "effects/game/GameEffect.h"
#include "entity/core/Entity.h"
#include "entity/core/EntityManager.h"
#include "entity/core/ObjectMoverManager.h"
#include "entity/services/CameraManagerService.h"
#include "game/GameLibrary.h"
#include "game/description/GamePlayInfo.h"
#include "game/description/PlayerEntry.h"
#include "game/input/PadManager.h"
#include "game/input/RumbleManager.h"
#include "game/profile/MemoryCardInterface.h"
#include "game/profile/PlayerProfile.h"
#include "game/script/ScriptInterface.h"
#include "game/system/DeadObject.h"
#include "game/system/LoadingScreen.h"
#include "game/system/LumpLoader.h"
#include "game/system/NetworkGameManagerService.h"
#include "game/system/SettingTypes.h"
#include "game/text/QJLocalizer.h"
#include "level/cameras/CameraManager.h"
#include "level/cutscenes/CutSceneInterface.h"
#include "level/objects/CheckPoint.h"
#include "level/objects/CountdownTimer.h"
#include "level/use/UseTimeOut.h"
#include "lighting/queue/RenderQueue.h"
#include "lighting/zones/Zone.h"
#include "lighting/zones/ZoneDistanceTable.h"
#include "lighting/zones/ZoneManager.h"
#include "render/RasterizerStartup.h"
#include "render/core/HwRenderer.h"
#include "render/material/RenderZone.h"
#include "render/text/Font.h"
#include "render/text/StyledText.h"
#include "render/text/StyledTextParser.h"
#include "render/text/Typeface.h"
#include "render/texture/Texture.h"
#include "sound/HwSoundDevice.h"
#include "sound/ReverbZone.h"
#include "sound/SoundManager.h"
#include "sound/SoundResource.h"
#include "weapons/damage/BulletTrails.h"
#include "weapons/damage/ExplosionBlast.h"
#include "weapons/damage/HitQueue.h"
#include "weapons/damage/ImpactEffects.h"
#include "weapons/triggers/TriggerManager.h"

namespace
{

constexpr char kReportCategory[] = "GameSystem";
constexpr char kArchivePath[] = "cdrom0:FILES.DAT";
constexpr char kMainSettingsPath[] = "appdir:DrovmarkPS2.ini";
constexpr char kUserSettingsPath[] = "appdir:DrovMarkUserSettings.ini";
constexpr char kShowfloorMarker[] = "appdir:Showfloor";
constexpr char kDefaultCacheFolder[] = "LocalCache";
constexpr char kCacheFolderOption[] = "-localcache";
constexpr char kSourcePath[] = "source:";
constexpr char kCachePath[] = "cache:";
// The checkpoint every level starts from.
constexpr char kStartCheckpointName[] = "Start";

// The display record InitRasterizer fills: the region decides the standard.
constexpr int32_t kAmericanRegion = 2;
constexpr int32_t kDisplayWidth = 512;
constexpr int32_t kNtscHeight = 448;
constexpr int32_t kPalHeight = 512;
constexpr int32_t kNtscRefresh = 60;
constexpr int32_t kPalRefresh = 50;
constexpr int32_t kModeFieldPal = 0;
constexpr int32_t kModeFieldNtsc = 1;
constexpr uint32_t kGameDisplayListSize = 0xC0000;
constexpr uint32_t kGameMicroprogramBudget = 0x40000;

constexpr int32_t kMaximumTextureSize = 2048;

// The display position of each video mode, for the screen offsets.
constexpr GameSystem::ScreenOffset kDefaultScreenOffsets[2] = {{15.0f, 2.0f}, {50.0f, 25.0f}};

// The menu text scales, which the menus read once they exist.
constexpr float kPalTextScale = 1.1428571f;
constexpr float kWideTextScale = 1.3333334f;

// Borrowed, not owned: SetApplication stores it, and the destructor clears it when it still names
// the object being destroyed.
GameSystem* gApplication = nullptr;

// The text goes through a "%s" format, so a percent sign in a path or an error text is printed as
// it stands.
void Report(const char* text)
{
    ReportUnder(kReportCategory, "%s", text);
}

// A settings file of the disc archive. A missing one is no failure: its settings keep their defaults. False when it is
// there but cannot be read.
bool LoadSettings(IniFile& settings, const char* path)
{
    String text;
    if (settings.Load(PathString(path)))
    {
        text.Format("Read the settings file %s (%d lines)", path, settings.GetLines().GetCount());
        Report(text.GetText());
        // A line the file's reader passes over is told once, so that a mistyped setting is not silently lost.
        (void)settings.ReportMalformedLines();
        return true;
    }
    // Load fails alike for a missing file and for an unreadable one. Asking for the file after the
    // failure tells the two apart, and only the unreadable one makes start-up stop.
    if (!FileSystem::FileExists(PathString(path)))
    {
        text.Format("The settings file %s is missing; its settings keep their defaults", path);
        Report(text.GetText());
        return true;
    }
    text.Format("Can't read the settings file %s: %s", path, settings.GetLastError().GetText());
    Report(text.GetText());
    return false;
}

// The folder name of the local cache becomes part of a path: only a plain name is taken.
bool IsPlainFolderName(const String& name)
{
    // A single '.' is accepted further down, so ".." has to be refused here as a whole: "v1.2"
    // passes, "a..b" does not. '/' and ':' are not among the accepted characters, so the name
    // stays one component of the path it is put into.
    if (name.GetLength() == 0 || name.Find(String(".."), 0) >= 0)
    {
        return false;
    }
    for (const char* c = name.GetText(); *c != 0; ++c)
    {
        const bool letter = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z');
        const bool digit = *c >= '0' && *c <= '9';
        if (!letter && !digit && *c != '_' && *c != '.' && *c != '-')
        {
            return false;
        }
    }
    return true;
}

// Mounts an alias of the target under the name; unless replace is set, a name already mounted keeps its device.
void MountAlias(const char* name, const String& target, bool replace)
{
    if (!replace && FileSystem::FindDevice(String(name)) != nullptr)
    {
        return;
    }
    // A failed mount is reported and no more: the function returns nothing, so ReadStartupConfig
    // goes on without the alias.
    if (!FileSystem::Mount(String(name), new AliasDevice(PathString(target), PathString(name), false), replace))
    {
        ReportUnder(kReportCategory, "The device %s was not mounted onto %s", name, target.GetText());
    }
}

// Run by ReadStartupConfig once the aliases are mounted and again by Start, so that each world
// begins with the same two roots.
void SetGlobalPaths()
{
    // The locator keeps both normalised: '/' separators, single slashes, a trailing '/', lower case.
    ResourceLocator::GetGlobal().SetSourceRoot(String(kSourcePath));
    ResourceLocator::GetGlobal().SetCacheRoot(String(kCachePath));
}

// The cast is unchecked: it relies on the database answering a manager of the class asked for, or
// null. A null database gives null as well, so the result has to be tested before use.
template <typename T>
T* FindManager(ObjectDatabase* database)
{
    if (database == nullptr)
    {
        return nullptr;
    }
    return static_cast<T*>(database->FindManagerOfClass(&T::StaticClassDescriptor));
}

} // namespace

DROVMARK_DEFINE_ABSTRACT_CLASS(GameSystem, CoreObject)
{
    // GetDamageModifiers copies these twelve factors, and the first two overrides below, one by
    // one into the record it returns. A factor added here reaches its callers only when it is
    // added there too.
    DROVMARK_ATTRIBUTE_CATEGORY("Damage modifiers");
    DROVMARK_FLOAT_ATTRIBUTE("Player to enemy", mPlayerToEnemy, 1000.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Player to buddy", mPlayerToBuddy, 1000.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Player to friendly", mPlayerToFriendly, 1000.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Enemy to buddy", mEnemyToBuddy, 1000.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Enemy to player", mEnemyToPlayer, 1000.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Enemy to enemy", mEnemyToEnemy, 0.1f);
    DROVMARK_FLOAT_ATTRIBUTE("Enemy to friendly", mEnemyToFriendly, 1.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Buddy to enemy", mBuddyToEnemy, 1000.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Buddy to player", mBuddyToPlayer, 1000.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Friendly to player", mFriendlyToPlayer, 1000.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Friendly to enemy", mFriendlyToEnemy, 1.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Friendly to friendly", mFriendlyToFriendly, 0.1f);
    DROVMARK_ATTRIBUTE_CATEGORY("Overrides");
    DROVMARK_BOOL_ATTRIBUTE("Friendly fire", mFriendlyFire, true);
    DROVMARK_BOOL_ATTRIBUTE("God mode", mGodMode, false);
    DROVMARK_BOOL_ATTRIBUTE("Debug HitInfo", mDebugHitInfo, false);
    DROVMARK_BOOL_ATTRIBUTE("Debug VictoryStat", mDebugVictoryStat, false);
    DROVMARK_BOOL_ATTRIBUTE("Show Lock Circle", mShowLockCircle, false);
    DROVMARK_BOOL_ATTRIBUTE("Show Spread Circle", mShowSpreadCircle, false);
    // Writing this attribute runs SetQuitGame, which passes the value to SetLevelFinished rather
    // than storing it in the field itself.
    DROVMARK_ATTRIBUTE(BoolAttribute, "Quit Game", DROVMARK_MEMBER_SETTER(mLevelFinished, SetQuitGame), false);
    DROVMARK_ATTRIBUTE_CATEGORY("Video settings");
    // Set through SetVideoMode so that the mode name and the menu text scales follow the value.
    // The display does not change with it: that takes a call of ApplyVideoMode.
    DROVMARK_ENUM_ATTRIBUTE("Video mode", DROVMARK_MEMBER_SETTER(mVideoMode, SetVideoMode), "VMDE", kVideoModeNtsc,
                            ParseVideoMode, VideoModeToText);
    DROVMARK_ENUM_ATTRIBUTE("Aspect", DROVMARK_MEMBER_SETTER(mAspect, SetAspect), "VSPT", kAspect4By3, ParseAspect,
                            AspectToText);
    DROVMARK_ATTRIBUTE_CATEGORY("Audio settings");
    DROVMARK_ENUM_ATTRIBUTE("Speaker setup", DROVMARK_MEMBER(mSpeakerSetup), "SSTP", kSpeakerSetupStereo,
                            ParseSpeakerSetup, SpeakerSetupToText);
    DROVMARK_FLOAT_ATTRIBUTE("Music volume", mMusicVolume, 1.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Effects volume", mEffectsVolume, 1.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Speech volume", mSpeechVolume, 1.0f);
    DROVMARK_BOOL_ATTRIBUTE("SubTitles", mSubtitlesOn, false);
    DROVMARK_ATTRIBUTE_CATEGORY("Controller settings");
    DROVMARK_BOOL_ATTRIBUTE("Rumble enable", mRumbleEnable, true);
}

GameSystem::GameSystem() : mDisplaySettings(std::make_unique<DisplaySettings>())
{
    // The subtitles start on until the attributes' defaults turn them off; the fields not named start empty or null.
    mLevelFinished = false;
    mMaximumStepsPerFrame = kMaximumStepsPerFrame;
    InitTimer();
    mSubtitlesOn = true;
    mSubtitleDirty = true;
    mUpdateMask = kDefaultUpdateMask;
    // Reset also runs here, on an object that has built nothing yet, so its steps test their
    // pointers first. The sound player is the exception: Reset calls its Shutdown without a test,
    // so it must exist by now.
    GameSystem::Reset();
    mMainSettings = std::make_unique<IniFile>();
    mUserSettings = std::make_unique<IniFile>();
    ResetScreenOffsets();
}

// Works from the outside in: the settings are written first, then the level goes, then the pads,
// and the global pointers last. While Reset runs, whatever asks for the application therefore
// still finds it, if it was installed.
GameSystem::~GameSystem()
{
    // On the disc the write fails, which changes nothing: the files are written back where they can be.
    for (IniFile* settings : {mMainSettings.get(), mUserSettings.get()})
    {
        if (settings != nullptr && settings->GetFileName().GetLength() != 0)
        {
            (void)settings->Save(settings->GetFileName());
        }
    }
    GameSystem::Reset();
    // Start-up's end shut the pads already; this finds nothing left then.
    PadManager::GetInstance().Shutdown();
    // Another application may have been set in the meantime; its pointer, and likewise its service
    // below, is left alone.
    if (gApplication == this)
    {
        gApplication = nullptr;
    }
    if (GameSystemService::Get() == this)
    {
        GameSystemService::Install(nullptr);
    }
}

// Start-up.

bool GameSystem::ReadStartupConfig(const String& cacheSuffix)
{
    // The order is fixed: both settings files and the aliases lie under "appdir:", so the archive
    // has to be mounted under that name before anything is loaded or aliased.
    FileSystem::MountDefaultDevices();
    // From here on every "appdir:" path is a file in the disc archive. The archive has said why when it is refused.
    ArchiveDevice* archive = new ArchiveDevice(PathString(kArchivePath), PathString("appdir:"));
    // The archive is asked for its inner device only after the mount succeeded. After a failed
    // mount the pointer is not touched again.
    if (!FileSystem::Mount(String("appdir:"), archive, true) || archive->GetInner() == nullptr)
    {
        ReportUnder(kReportCategory, "The disc cannot be read: its archive %s is not usable", kArchivePath);
        return false;
    }
    if (!LoadSettings(*mMainSettings, kMainSettingsPath))
    {
        return false;
    }
    // How long a use action waits on the hands or on streaming before it gives up, in simulated seconds.
    if (mMainSettings->SetSection(String("Level"), true))
    {
        UseTimeOut::SetSeconds(mMainSettings->GetFloat(String("Use time-out"), UseTimeOut::kDefaultSeconds, false));
    }
    mMainSettings->SetSection(String("Paths"), false);

    String folder = gSystem != nullptr ? gSystem->GetCommandLine().GetOptionValue(kCacheFolderOption, false) : String();
    if (folder.GetLength() != 0 && !IsPlainFolderName(folder))
    {
        ReportUnder(kReportCategory,
                    "The local cache folder \"%s\" is refused: only letters, digits, '_', '.' and '-' are taken; the "
                    "folder %s is used",
                    PrintableText(folder).GetText(), kDefaultCacheFolder);
        folder = String();
    }
    // The name is empty here when there is no system object, when the option gave nothing, or when
    // the name was refused above; all three end in the default folder.
    if (folder.GetLength() == 0)
    {
        folder = kDefaultCacheFolder;
    }
    // With the folder "LocalCache" and the suffix "abc" the path becomes
    // "appdir:LocalCache.abc.PS2/"; without a suffix it is "appdir:LocalCache.PS2/".
    String cachePath = String("appdir:") + folder;
    if (cacheSuffix.GetLength() != 0)
    {
        cachePath += ".";
        cachePath += cacheSuffix;
    }
    cachePath += ".PS2/";
    mCacheFolder = cachePath;
    ReportUnder(kReportCategory, "The local cache is %s", cachePath.GetText());

    // The cache alias replaces an earlier one because its target depends on the folder and suffix
    // of this call. The three below have fixed targets and give way to a device mounted under
    // their names before.
    MountAlias(kCachePath, cachePath, true);
    MountAlias(kSourcePath, String("appdir:"), false);
    MountAlias("binaries:", String("appdir:Binaries/"), false);
    MountAlias("music:", String("appdir:Sound/Music/"), false);
    SetGlobalPaths();
    return true;
}

bool GameSystem::InitRasterizer()
{
    mMainSettings->SetSection(String("Drivers"), false);

    DisplaySettings settings;
    settings.mColourBits = 32;
    settings.mDepthBits = 24;
    settings.mDisplayListSize = kGameDisplayListSize;
    settings.mMicroprogramBudget = kGameMicroprogramBudget;
    // Any region but the American one counts as PAL: 512 x 512 at 50 Hz, against 512 x 448 at 60
    // Hz. The one flag decides size, mode and rate together, so the four values cannot disagree.
    const bool pal = gApplicationVersion.mRegion != kAmericanRegion;
    settings.mWidth = kDisplayWidth;
    settings.mHeight = pal ? kPalHeight : kNtscHeight;
    settings.mVideoMode = pal ? kModeFieldPal : kModeFieldNtsc;
    settings.mRefreshRate = pal ? kPalRefresh : kNtscRefresh;
    if (settings.mVideoMode != 3 && settings.mVideoMode != 4)
    {
        settings.mFlags[2] = 1;
    }
    // The renderer's start-up makes the same record from the standard and loads the glow palette.
    if (StartRasterizer(pal) == nullptr)
    {
        String text;
        text.Format("Error initializing rasterizer: \"%s\"\n\nPlease select another rasterizer or video mode in "
                    "DrovMark.ini",
                    settings.mName.GetText());
        if (gSystem != nullptr)
        {
            gSystem->ErrorMessage(text.GetText(), "Error");
        }
        return false;
    }
    // Overwrites the attribute's NTSC default with the mode the renderer was started in. The
    // record is kept as well, because ApplyVideoMode later changes parts of it and starts the
    // display from it again.
    mVideoMode = settings.mVideoMode == kModeFieldPal ? kVideoModePal : kVideoModeNtsc;
    *mDisplaySettings = settings;
    ReportUnder(kReportCategory, "The display is %d x %d at %d Hz (%s)", settings.mWidth, settings.mHeight,
                settings.mRefreshRate, pal ? "PAL" : "NTSC");
    UpdateVideoModeName();
    return true;
}

void GameSystem::InitInputDevices()
{
    // When SetSection answers false, both flags keep the values they had. Otherwise they start
    // from true, and the results of the two reads are not looked at.
    if (mMainSettings->SetSection(String("Input Devices"), true))
    {
        mUseMouse = true;
        mUseKeyboard = true;
        (void)mMainSettings->ReadSetting(String("Mouse"), mUseMouse);
        (void)mMainSettings->ReadSetting(String("Keyboard"), mUseKeyboard);
    }
    PadManager& pads = PadManager::GetInstance();
    // The manager is initialised before it is published, so whoever gets it from the service finds
    // it ready. ShutdownInputDevices is the counterpart.
    pads.Initialize(mUseMouse, mUseKeyboard);
    PadManagerService::Install(&pads);
}

// Builds a fresh world, dropping the previous one first, so it may be called again for each level.
// The database and the global context's pointers come before the objects and managers, which are
// created in or looked up from that database.
void GameSystem::Start()
{
    Reset();

    // The checkpoint a single-player level starts from, outside every database: created and initialised alone.
    {
        SendCreateInitCallback createInit(nullptr);
        mCurrentCheckpoint.Reset(ClassRegistry::CreateObject(&CheckPoint::StaticClassDescriptor, createInit));
        if (mCurrentCheckpoint)
        {
            (void)mCurrentCheckpoint->SetName(String(kStartCheckpointName));
        }
    }

    // The world.
    ObjectDatabase* database = ClassRegistry::CreateObjectDatabase();
    // This member owns the database. The global context and the manager pointers filled below
    // borrow from it and must be cleared before it is deleted.
    mWorldDatabase.reset(database);
    gGlobalContext.mDatabase = database;
    mZoneManager = std::make_unique<ZoneManager>();
    gGlobalContext.mVisibilitySystem = mZoneManager.get();
    mRenderQueue = std::make_unique<SortedRenderQueue>();
    gGlobalContext.mRenderQueue = mRenderQueue.get();

    AddToDatabaseCallback addToWorld(database);
    CoreObject* collision = ClassRegistry::CreateObject(&CollisionWorld::StaticClassDescriptor, addToWorld);
    mCollisionWorld = RttiCast<CollisionWorld>(collision);
    gGlobalContext.mCollisionInterface = mCollisionWorld;

    // A streaming manager that is already installed is used as it is. mStreamingManager then stays
    // null, and that is how Reset knows that the one in the global context is not its own to
    // delete.
    if (gGlobalContext.mStreamingManager == nullptr)
    {
        mStreamingManager = std::make_unique<StreamingManager>();
        gGlobalContext.mStreamingManager = mStreamingManager.get();
    }

    mTriggerManager = std::make_unique<TriggerManager>();
    // A new rumble list vibrates no port until a controller enables its own.
    mRumbleManager = std::make_unique<RumbleManager>();
    RumbleManagerService::Install(mRumbleManager.get());
    SetGlobalPaths();
    // Reset leaves the text style alone, so once the lump has given one, later calls of Start skip
    // the load. While it is missing, each Start tries again.
    if (!mDefaultTextStyle)
    {
        LoadSystemLump();
    }

    if (mTextureManager = FindManager<TextureManager>(database); mTextureManager != nullptr)
    {
        // The value is passed by address together with a type code, so the variable's type has to
        // match kTypeCodeInt.
        const int32_t size = kMaximumTextureSize;
        (void)mTextureManager->SetAttributeValue("General.Maximum texture size", &size, kTypeCodeInt);
    }

    // Full volume stands unless the settings have an "Audio" section with an entry, which is read
    // with the limits 0 and 1. Without a sound manager the value is dropped.
    float masterVolume = 1.0f;
    if (mMainSettings->SetSection(String("Audio"), true))
    {
        (void)mMainSettings->ReadSetting(String("Master Volume"), masterVolume, 0.0f, 1.0f);
    }
    if (SoundManager* sounds = RttiCast<SoundManager>(database->GetClassManager(&SoundResource::StaticClassDescriptor)))
    {
        sounds->Initialize(0);
        GetSoundDevice().mMasterVolume = masterVolume;
    }

    // These lookups give null for a manager the database does not have, and Start goes on without
    // it. The pointers hold until the next Reset, which also runs at the top of the next Start, so
    // none should be kept from one level to another.
    mEntityManager = FindManager<EntityManager>(database);
    mObjectMoverManager = FindManager<ObjectMoverManager>(database);
    if (mCameraManager = FindManager<CameraManager>(database); mCameraManager != nullptr)
    {
        CameraManagerService::Install(mCameraManager);
    }
    mGameEffectManager = FindManager<GameEffectManager>(database);
    // The level's ambience reaches it at the level's start, once the level's lumps are loaded.
    mAmbientSoundZoneManager = FindManager<AmbientSoundZoneManager>(database);
    mSoundManager = FindManager<SoundManager>(database);
    // Paired with the player's Shutdown in Reset, which comes before this database is emptied.
    mSoundPlayer->Initialize(database);
    mReverbZoneManager = FindManager<ReverbZoneManager>(database);
    mRenderZoneManager = FindManager<RenderZoneManager>(database);
    mNextSpawnPoint = 0;
}

// The typefaces and textures of the dialogs, subtitles and the virtual keyboard come from the system lump, loaded
// until it gave the default text style; what it lacks stays null.
void GameSystem::LoadSystemLump()
{
    // The typefaces, the two textures and the text style are dropped before the lump is looked
    // for, so that the early return leaves them null instead of keeping those of an earlier load.
    mDialogTypeface = nullptr;
    // The line on screen is made again with the new typeface.
    mSubtitleText.reset();
    mSubtitleParser.reset();
    mSubtitleDirty = true;
    mSubtitleTypeface = nullptr;
    mDialogTexture = nullptr;
    mKeyboardTexture = nullptr;
    mDefaultTextStyle = nullptr;
    if (!LumpExists(String(kLumpCategoryCustom), String("SystemOnline")))
    {
        return;
    }
    ObjectReferenceTracker::Reset();
    // The array holds a counted reference to each object while the wanted ones are picked out.
    // What the Reset calls below store in members lives on through the members' own references;
    // for the rest this reference ends with the function.
    Array<Counted<CoreObject>> objects;
    LoadLumpObjects(String(kLumpCategoryCustom), String("SystemOnline"), false, kLoadProgressNone, nullptr, &objects,
                    nullptr, 0.0f, 0.0f);
    ObjectReferenceTracker::Reset();
    // The class has to match exactly, which makes the static_casts below valid and tells apart
    // objects that share a name: "DialogBox" is asked for once as a typeface and once as a
    // texture. The case of the name does not matter, the first match wins, and null means that the
    // lump has no such object.
    auto find = [&objects](ClassDescriptor* objectClass, const char* name) -> CoreObject*
    {
        for (const Counted<CoreObject>& object : objects)
        {
            if (object && object->GetClassDescriptor() == objectClass && object->GetName().EqualsNoCase(name))
            {
                return object.Get();
            }
        }
        return nullptr;
    };
    mDialogTypeface.Reset(static_cast<Typeface*>(find(&Typeface::StaticClassDescriptor, "DialogBox")));
    mSubtitleTypeface.Reset(static_cast<Typeface*>(find(&Typeface::StaticClassDescriptor, "SubTitle")));
    mDialogTexture.Reset(static_cast<Texture*>(find(&Texture::StaticClassDescriptor, "DialogBox")));
    mKeyboardTexture.Reset(static_cast<Texture*>(find(&Texture::StaticClassDescriptor, "VirtualKeyboard")));
    if (mDialogTypeface)
    {
        // The style is looked up within the dialog typeface. Without that typeface it stays null,
        // which makes the next Start load the lump again.
        mDefaultTextStyle.Reset(Typeface::FindStyle(mDialogTypeface.Get(), String("normal")));
    }
    mHeadsetIcon.Reset(static_cast<Texture*>(find(&Texture::StaticClassDescriptor, "headseticon")));
}

// Needs the "appdir:" device that ReadStartupConfig mounts. May be called again: the game
// description, the message queue and the cut scene interface are made when they are missing and
// otherwise kept. When the file cannot be read, it returns before making anything.
bool GameSystem::ReadUserSettings()
{
    if (!LoadSettings(*mUserSettings, kUserSettingsPath))
    {
        return false;
    }
    // The game description outlives every Reset: it is in no database.
    if (!mGamePlayInfo)
    {
        SendCreateInitCallback createAlone(nullptr);
        mGamePlayInfo.Reset(
            RttiCast<GamePlayInfo>(ClassRegistry::CreateObject(&GamePlayInfo::StaticClassDescriptor, createAlone)));
    }
    CreateLocalizer();
    CreateMemoryCardInterface();

    // This is the world database current at the time of the call. It may be null; the objects are
    // then still created, but are not added to a database.
    ObjectDatabase* database = gGlobalContext.mDatabase;
    SendCreateInitCallback createInit(database);
    if (!mScriptMessageQueue)
    {
        mScriptMessageQueue.Reset(RttiCast<ScriptMessageQueue>(
            ClassRegistry::CreateObject(&ScriptMessageQueue::StaticClassDescriptor, createInit)));
    }
    // Unlike its neighbours, this object is made afresh on each call, with no test for an earlier
    // one. The counted local holds it while it is added to the database and then takes the place
    // of the previous one in mDeadObject.
    Counted<DeadObject> dead(
        RttiCast<DeadObject>(ClassRegistry::CreateObject(&DeadObject::StaticClassDescriptor, createInit)));
    if (dead && database != nullptr)
    {
        database->AddObject(dead.Get());
    }
    mDeadObject = dead;
    if (!mCutSceneInterface)
    {
        mCutSceneInterface.Reset(RttiCast<CutSceneInterface>(
            ClassRegistry::CreateObject(&CutSceneInterface::StaticClassDescriptor, createInit)));
        if (mCutSceneInterface && database != nullptr)
        {
            database->AddObject(mCutSceneInterface.Get());
        }
    }
    return true;
}

// Takes the level down and leaves the object ready for another Start. Users go before what they
// point into: first the level's helpers and the players' actors, then the borrowed manager
// pointers and the render queue, then the world's objects, then the database, and the streaming
// manager last. A new member that points into the world has to be cleared before the database is
// deleted.
void GameSystem::Reset()
{
    // The waits and the streaming step come before the first release, while the level's data is
    // still in place.
    if (HwRenderer* renderer = GetGameRenderer())
    {
        renderer->WaitForVSyncs();
        renderer->WaitForVSyncs();
    }
    if (gGlobalContext.mStreamingManager != nullptr)
    {
        gGlobalContext.mStreamingManager->Advance(0);
    }

    mCurrentCheckpoint = nullptr;
    mLastCheckpoint = nullptr;
    mCheckpointFlags[0] = mCheckpointFlags[1] = mCheckpointFlags[2] = 0;
    mCheckpointStream.reset();
    mTriggerManager.reset();
    // The timers' list and the cut scene playing would outlive the level's database: they go with the level.
    CountdownTimer::ClearAll();
    if (mCutSceneInterface)
    {
        // The interface object itself is kept for the next level; just its level state goes.
        mCutSceneInterface->ClearLevel();
    }
    HitQueue::Instance().ClearHitQueue();
    BulletTrails::Destroy();
    ClearExplosionBlasts();
    ImpactEffects::Instance().Reset();
    if (mRumbleManager != nullptr)
    {
        mRumbleManager->Clear();
        // The service is taken back before the manager is deleted, so that nobody can reach a
        // deleted manager through it. A service that names another manager stays installed.
        if (RumbleManagerService::Get() == mRumbleManager.get())
        {
            RumbleManagerService::Install(nullptr);
        }
        mRumbleManager.reset();
    }

    mMenuRequests.Clear(false);
    mLumpGroups.Clear(false);

    // The entries outlive the world, which takes their actors and views: a player at a pad keeps its entry for the
    // next game, a bot is made afresh by it.
    if (GamePlayInfo* game = mGamePlayInfo.Get())
    {
        // Counting down keeps the indices still to be visited steady while RemovePlayer takes
        // entries out. With entries 0 to 3 and a bot at 2, removing 2 can move entry 3, which has
        // been dealt with, but not 0 or 1.
        for (int32_t index = game->GetNrOfPlayers() - 1; index >= 0; --index)
        {
            if (game->GetPlayer(index)->mJoystick >= 0)
            {
                game->SetPlayerActor(index, nullptr, nullptr);
            }
            else
            {
                game->RemovePlayer(index);
            }
        }
    }
    mCurrentViewActor = nullptr;

    // These managers belong to the world database, so the pointers are dropped and nothing is
    // deleted here.
    mEntityManager = nullptr;
    mGameEffectManager = nullptr;
    mObjectMoverManager = nullptr;
    if (mCameraManager != nullptr && CameraManagerService::Get() == mCameraManager)
    {
        CameraManagerService::Install(nullptr);
    }
    mCameraManager = nullptr;
    mTextureManager = nullptr;
    mGameModeScript = nullptr;
    mMissionScript = nullptr;

    // The global context is cleared before the object it points to is deleted, and only when it
    // still holds this object's own. The render queue, the database and the streaming manager
    // follow the same rule.
    if (mZoneManager != nullptr && gGlobalContext.mVisibilitySystem == mZoneManager.get())
    {
        gGlobalContext.mVisibilitySystem = nullptr;
    }
    if (mRenderQueue != nullptr && gGlobalContext.mRenderQueue == mRenderQueue.get())
    {
        gGlobalContext.mRenderQueue = nullptr;
    }
    // The zone list holds the zones, which go with the world database below.
    mLevelZoneList.reset();
    mZoneManager.reset();
    mRenderQueue.reset();
    mCollisionWorld = nullptr;
    gGlobalContext.mCollisionInterface = nullptr;
    ObjectReferenceTracker::Reset();

    // The player's instances hold sound instances of the world about to go.
    mSoundPlayer->Shutdown();
    // The database is emptied here but deleted further down. The level's AI and the lists of
    // spawns, resources and sounds let go in between, while the database still exists.
    if (mWorldDatabase != nullptr)
    {
        mWorldDatabase->RemoveAllObjects();
    }
    ReleaseLevelAI();

    mSoundManager = nullptr;
    // These three would otherwise point into the world database deleted below until the next Start.
    mReverbZoneManager = nullptr;
    mAmbientSoundZoneManager = nullptr;
    mRenderZoneManager = nullptr;

    mPendingSpawns.Clear(false);
    mCachedResources.Clear(false);
    mSpawnPoints.Clear(false);
    mPrestreamObjects.Clear(false);
    mSoundFades.Clear(false);
    mLevelFade = nullptr;

    if (mWorldDatabase != nullptr)
    {
        if (gGlobalContext.mDatabase == mWorldDatabase.get())
        {
            gGlobalContext.mDatabase = nullptr;
        }
        mWorldDatabase.reset();
    }
    // Entered just for a manager that Start made itself. The two pools go before it, and a manager
    // installed by someone else stays in the global context for its owner.
    if (mStreamingManager != nullptr)
    {
        mResourcePool.reset();
        mSoundPool.reset();
        if (gGlobalContext.mStreamingManager == mStreamingManager.get())
        {
            gGlobalContext.mStreamingManager = nullptr;
        }
        mStreamingManager.reset();
    }
}

// Looked up on the first call made while a world database exists, then kept. Reset does not drop
// it, so later worlds get the same font. With no font held and no database the answer is null.
Font* GameSystem::GetDefaultFont()
{
    if (!mDefaultFont && gGlobalContext.mDatabase != nullptr)
    {
        mDefaultFont = Font::GetDefaultFont(gGlobalContext.mDatabase);
    }
    return mDefaultFont.Get();
}

void GameSystem::CreateLocalizer()
{
    if (!mLocalizer)
    {
        SendCreateInitCallback createAlone(nullptr);
        mLocalizer.Reset(
            RttiCast<QJLocalizer>(ClassRegistry::CreateObject(&QJLocalizer::StaticClassDescriptor, createAlone)));
    }
    // The localizer is made once, but the language is set on each call, so calling again takes up
    // a changed language name.
    if (QJLocalizer* localizer = GetLocalizer())
    {
        localizer->SetLanguageName(gApplicationVersion.mLanguageName);
    }
}

QJLocalizer* GameSystem::GetLocalizer() const
{
    // The unchecked cast relies on CreateLocalizer, which goes through RttiCast before it stores
    // the object.
    return static_cast<QJLocalizer*>(mLocalizer.Get());
}

void GameSystem::CreateMemoryCardInterface()
{
    // The two profile names that unlock levels come from the main settings, so that no name is built in.
    String unlockAll(PlayerProfile::GetUnlockAllName());
    String unlockFirstLevels(PlayerProfile::GetUnlockFirstLevelsName());
    if (mMainSettings && mMainSettings->SetSection(String("Profiles"), true))
    {
        // The names PlayerProfile holds now are passed as the defaults, so an entry missing from
        // the section leaves its name as it was. Without the section both are set back unchanged.
        unlockAll = mMainSettings->GetString(String("Unlock All"), unlockAll, false);
        unlockFirstLevels = mMainSettings->GetString(String("Unlock First Levels"), unlockFirstLevels, false);
    }
    PlayerProfile::SetUnlockNames(unlockAll, unlockFirstLevels);
    // Like the game description, the interface outlives every Reset: it is in no database.
    if (!mMemoryCardInterface)
    {
        SendCreateInitCallback createAlone(nullptr);
        mMemoryCardInterface.Reset(
            ClassRegistry::CreateObject(&MemoryCardInterface::StaticClassDescriptor, createAlone));
    }
}

// Replaces whatever is mounted under the two names. The digit after "mc" is the port: "mc00:" is
// port 0 and "mc10:" port 1. A mount that fails is reported and does not keep the other card from
// being tried.
void GameSystem::RegisterMemoryCardDevices()
{
    const struct
    {
        const char* mName;
        int mPort;
    } cards[] = {{"mc00:", 0}, {"mc10:", 1}};
    for (const auto& card : cards)
    {
        if (!FileSystem::Mount(String(card.mName), new MemoryCardDevice(card.mPort, 0, PathString(card.mName)), true))
        {
            ReportUnder(kReportCategory, "The memory card device %s was not mounted", card.mName);
        }
    }
}

// Takes the cards off in the reverse order of mounting and passes over a failure.
void GameSystem::UnregisterMemoryCardDevices()
{
    (void)FileSystem::Unmount(String("mc10:"));
    (void)FileSystem::Unmount(String("mc00:"));
}

bool GameSystem::IsPadConnected(int port)
{
    return PadManager::GetInstance().IsPadConnected(port);
}

// Without a trigger manager, as before Start and after Reset, the entity is dropped silently.
// AddUseButtonActor does the same.
void GameSystem::AddTriggerActor(Entity* entity)
{
    if (mTriggerManager != nullptr)
    {
        mTriggerManager->AddNewEntity(entity);
    }
}

// Settings.

void GameSystem::UpdateVideoModeName()
{
    // Whatever is not NTSC is named PAL here. The aspect adds its ending, so PAL at 16:9 gives
    // "PAL_Wide".
    mVideoModeName = mVideoMode != kVideoModeNtsc ? "PAL" : "NTSC";
    if (mAspect == kAspect16By9)
    {
        mVideoModeName += "_Wide";
    }
    // The PAL factor equals the ratio of the two picture heights, 512 / 448 = 1.1428571, so text
    // takes up the same share of the taller picture.
    mMenuTextScaleY = mVideoMode != kVideoModeNtsc ? kPalTextScale : 1.0f;
    // The wide factor is applied on top of the vertical scale: PAL at 16:9 gives about 1.5238
    // across and 1.1429 down, while NTSC at 4:3 gives 1 for both.
    mMenuTextScaleX = mAspect == kAspect16By9 ? mMenuTextScaleY * kWideTextScale : mMenuTextScaleY;
}

// Carries mVideoMode, which SetVideoMode merely records, over to the display. It starts from the
// record InitRasterizer kept and changes its mode and height. Without a renderer the record is
// still updated, and just the restart of the display is left out.
void GameSystem::ApplyVideoMode()
{
    if (mVideoMode == kVideoModePal)
    {
        mDisplaySettings->mVideoMode = kModeFieldPal;
        mDisplaySettings->mHeight = kPalHeight;
    }
    else if (mVideoMode == kVideoModeNtsc)
    {
        mDisplaySettings->mVideoMode = kModeFieldNtsc;
        mDisplaySettings->mHeight = kNtscHeight;
    }
    if (HwRenderer* renderer = GetGameRenderer())
    {
        renderer->StartDisplay(*mDisplaySettings);
    }
}

GameSystem::ScreenOffset GameSystem::GetDefaultScreenOffsets() const
{
    // The table holds the NTSC pair at 0 and the PAL pair at 1, the same order as mScreenOffsets.
    return kDefaultScreenOffsets[mVideoMode == kVideoModePal ? 1 : 0];
}

// Both pairs go back to their defaults, not just that of the current mode.
void GameSystem::ResetScreenOffsets()
{
    mScreenOffsets[0] = kDefaultScreenOffsets[0];
    mScreenOffsets[1] = kDefaultScreenOffsets[1];
}

// Also runs while the attributes' defaults are put in force, before there is a renderer, so it
// must keep to plain fields. The unnamed int belongs to the signature that the three attribute
// setters share.
void GameSystem::SetVideoMode(int32_t mode, int)
{
    mVideoMode = mode;
    UpdateVideoModeName();
}

void GameSystem::SetAspect(int32_t aspect, int)
{
    mAspect = aspect;
    UpdateVideoModeName();
}

uint32_t GameSystem::GetDisplayMode()
{
    return mAspect == kAspect16By9 ? 1u : 0u;
}

// The angle is a static of GameView, not a field of this object, so a value set below is shared by
// whatever reads that static and outlasts a Reset.
float GameSystem::GetBaseFieldOfView()
{
    return GameView::sDefaultFieldOfView;
}

void GameSystem::SetBaseFieldOfView(float degrees)
{
    GameView::sDefaultFieldOfView = degrees;
}

void GameSystem::SetQuitGame(bool quit, int)
{
    SetLevelFinished(quit);
}

// Services.

float GameSystem::GetTime()
{
    return mClock.mTime;
}

EntityManager* GameSystem::GetEntityManager()
{
    return mEntityManager;
}

void GameSystem::AddUseButtonActor(Entity* actor)
{
    if (mTriggerManager != nullptr)
    {
        mTriggerManager->AddActionButtonPress(actor);
    }
}

ObjectMoverManager* GameSystem::GetObjectMoverManager()
{
    return mObjectMoverManager;
}

CameraManager* GameSystem::GetCameraManager()
{
    return mCameraManager;
}

GameSoundPlayerService* GameSystem::GetSoundPlayer()
{
    return mSoundPlayer.get();
}

TriggerManagerService* GameSystem::GetTriggerManager()
{
    return mTriggerManager.get();
}

CoreObject* GameSystem::GetDeadObject()
{
    return mDeadObject.Get();
}

ScriptMessageQueue* GameSystem::GetScriptMessageQueue()
{
    return mScriptMessageQueue.Get();
}

// Without a game description there are no players, so a loop over the count runs no step.
int GameSystem::GetPlayerCount()
{
    return mGamePlayInfo.Get() != nullptr ? mGamePlayInfo->GetNrOfPlayers() : 0;
}

// The index is not checked here: GetPlayer's null answer turns into a pair of nulls. The actor and
// view are borrowed, and Reset takes them away from the entries, so they should not be kept past
// the level.
GamePlayerEntry GameSystem::GetPlayerEntry(int index)
{
    const PlayerEntry* entry = mGamePlayInfo.Get() != nullptr ? mGamePlayInfo->GetPlayer(index) : nullptr;
    if (entry == nullptr)
    {
        return {};
    }
    return {entry->mActor.Get(), entry->mView.Get()};
}

// Null may mean that there is no game description, no such entry, or no profile in the entry; the
// caller cannot tell which.
PlayerProfileService* GameSystem::GetPlayerProfile(int index)
{
    const PlayerEntry* entry = mGamePlayInfo.Get() != nullptr ? mGamePlayInfo->GetPlayer(index) : nullptr;
    return entry != nullptr ? entry->mProfile.Get() : nullptr;
}

String GameSystem::GetPlayerName(int index)
{
    return mGamePlayInfo.Get() != nullptr ? mGamePlayInfo->GetPlayerName(index) : String();
}

bool GameSystem::IsAuthoritative()
{
    // The leading "::" picks the free function at the end of the file; without it this method
    // would call itself without end.
    return ::IsAuthoritative();
}

// Returns a copy of the values as they are now, so a change to an attribute shows up in the next
// call and not in a record already taken.
DamageModifiers GameSystem::GetDamageModifiers()
{
    DamageModifiers modifiers;
    modifiers.mPlayerToEnemy = mPlayerToEnemy;
    modifiers.mPlayerToBuddy = mPlayerToBuddy;
    modifiers.mPlayerToFriendly = mPlayerToFriendly;
    modifiers.mEnemyToEnemy = mEnemyToEnemy;
    modifiers.mEnemyToPlayer = mEnemyToPlayer;
    modifiers.mEnemyToBuddy = mEnemyToBuddy;
    modifiers.mEnemyToFriendly = mEnemyToFriendly;
    modifiers.mBuddyToEnemy = mBuddyToEnemy;
    modifiers.mBuddyToPlayer = mBuddyToPlayer;
    modifiers.mFriendlyToPlayer = mFriendlyToPlayer;
    modifiers.mFriendlyToFriendly = mFriendlyToFriendly;
    modifiers.mFriendlyToEnemy = mFriendlyToEnemy;
    modifiers.mFriendlyFire = mFriendlyFire;
    modifiers.mGodMode = mGodMode;
    // Before ReadUserSettings has made a game description, the mode counts as story.
    modifiers.mGameMode = mGamePlayInfo ? mGamePlayInfo->GetGameMode() : kGameModeStory;
    return modifiers;
}

int GameSystem::GetGameDifficulty()
{
    return mGamePlayInfo ? mGamePlayInfo->GetGameDifficulty() : 0;
}

// The application object.

GameSystem* CreateApplication()
{
    // The classes are registered before the first object is made from a class descriptor.
    RegisterGameClasses();
    // Not added to any database: the world database does not exist yet. MsgInit puts the attributes' defaults in
    // force, each through its setter where it has one.
    SendCreateInitCallback createInit(nullptr);
    // GameSystem is declared as an abstract class, so the object made is a ScriptInterface, held
    // here through its base.
    GameSystem* application =
        RttiCast<GameSystem>(ClassRegistry::CreateObject(&ScriptInterface::StaticClassDescriptor, createInit));
    if (application == nullptr)
    {
        ReportUnder(kReportCategory, "The application object cannot be made");
    }
    // May be null, after the report above. This function does not call SetApplication, so
    // installing the object is a step of its own.
    return application;
}

GameSystem* GetApplication()
{
    return gApplication;
}

// Stores the pointer without taking ownership; null is accepted and means that there is no
// application.
void SetApplication(GameSystem* application)
{
    gApplication = application;
}

void ShutdownInputDevices()
{
    PadManager& pads = PadManager::GetInstance();
    pads.Shutdown();
    // A different pad service installed in the meantime is left in place.
    if (PadManagerService::Get() == &pads)
    {
        PadManagerService::Install(nullptr);
    }
}

// The first call fixes the answer for the whole run, so it has to come after ReadStartupConfig has
// mounted the archive as "appdir:".
bool IsShowfloor()
{
    // Asked once per run: a marker made later is not noticed.
    static const bool showfloor = FileSystem::DirectoryExists(PathString(kShowfloorMarker));
    return showfloor;
}

// True for every game that is not networked: no network manager, no application, or game type 0.
// In a network game the host alone is authoritative. The manager is tested first, so without one
// the application is not looked at.
bool IsAuthoritative()
{
    NetworkGameManagerService* manager = NetworkGameManagerService::Get();
    if (manager == nullptr)
    {
        return true;
    }
    GameSystem* application = GetApplication();
    if (application == nullptr || application->GetGameType() == 0)
    {
        return true;
    }
    return manager->IsHost();
}
