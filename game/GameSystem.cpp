/*
 * Supplies the common base of the application object: settings exposed as named attributes, hooks
 * with empty bodies, and accessors that hand out members or neutral answers. The attribute setters
 * only store their value. Separately, gApplication holds the one current application, which
 * SetApplication replaces and GetApplication returns.
 */
#include "game/GameSystem.h"

#include "base/files/IniFile.h"
#include "core/object/CheckpointStream.h"
#include "core/object/ClassRegistration.h"
#include "core/script/ScriptMessage.h"
#include "entity/Entity.h"
#include "game/DeadObject.h"
#include "game/SettingTypes.h"
#include "render/core/HwRenderer.h"
#include "render/text/Font.h"
#include "render/text/Typeface.h"
#include "render/texture/Texture.h"

DROVMARK_DEFINE_ABSTRACT_CLASS(GameSystem, CoreObject)
{
    DROVMARK_ATTRIBUTE_CATEGORY("Damage modifiers");
    DROVMARK_FLOAT_ATTRIBUTE("Player to enemy", mPlayerToEnemy, 1000.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Player to buddy", mPlayerToBuddy, 1000.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Player to friendly", mPlayerToFriendly, 1000.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Enemy to buddy", mEnemyToBuddy, 1000.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Enemy to player", mEnemyToPlayer, 1000.0f);
    // Pairs within one side get 0.1 and the enemy and friendly pairs get 1.0, while each pair that
    // involves the player or the buddy gets 1000.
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
    // Quitting shares its state with the end of the level: the attribute goes through SetQuitGame
    // into mLevelFinished, so code that reads that flag cannot tell the two apart.
    DROVMARK_ATTRIBUTE(BoolAttribute, "Quit Game", DROVMARK_MEMBER_SETTER(mLevelFinished, SetQuitGame), false);
    DROVMARK_ATTRIBUTE_CATEGORY("Video settings");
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

GameSystem::GameSystem() = default;

GameSystem::~GameSystem() = default;

void GameSystem::ReadStartupConfig(const String&) {}
void GameSystem::InitRasterizer() {}
void GameSystem::InitInputDevices() {}
void GameSystem::Start() {}
void GameSystem::ReadUserSettings() {}
void GameSystem::Reset() {}

// Hands out the raw pointer while mDefaultFont keeps its hold on the font, so the caller must not
// delete it.
Font* GameSystem::GetDefaultFont()
{
    return mDefaultFont.Get();
}

void GameSystem::CreateLocalizer() {}
void GameSystem::RegisterMemoryCardDevices() {}
void GameSystem::UnregisterMemoryCardDevices() {}

bool GameSystem::IsPadConnected(int)
{
    return false;
}

void GameSystem::AddTriggerActor(Entity*) {}
void GameSystem::UpdateVideoModeName() {}
void GameSystem::ApplyVideoMode() {}

GameSystem::ScreenOffset GameSystem::GetDefaultScreenOffsets() const
{
    return {};
}

void GameSystem::ResetScreenOffsets() {}

// Stores any value as given, without a range check, and ignores the second argument. Neither
// UpdateVideoModeName nor ApplyVideoMode is called from here.
void GameSystem::SetVideoMode(int32_t mode, int)
{
    mVideoMode = mode;
}

void GameSystem::SetAspect(int32_t aspect, int)
{
    mAspect = aspect;
}

void GameSystem::SetQuitGame(bool quit, int)
{
    mLevelFinished = quit;
}

float GameSystem::GetTime()
{
    return mClock.mTime;
}

EntityManager* GameSystem::GetEntityManager()
{
    return mEntityManager;
}

GameSoundPlayerService* GameSystem::GetSoundPlayer()
{
    return mSoundPlayer;
}

// The answer here is null, so a caller has to test it before use.
TriggerManagerService* GameSystem::GetTriggerManager()
{
    return nullptr;
}

CoreObject* GameSystem::GetDeadObject()
{
    return mDeadObject.Get();
}

ScriptMessageQueue* GameSystem::GetScriptMessageQueue()
{
    return mScriptMessageQueue.Get();
}

// With this answer of 0, the camera loop of CacheResources ends before its first pass and no
// spawnable actors are collected.
int GameSystem::GetPlayerCount()
{
    return 0;
}

// The index is ignored: whatever number is passed, the answer is an empty-initialised entry.
GamePlayerEntry GameSystem::GetPlayerEntry(int)
{
    return {};
}

namespace
{
// A plain pointer without ownership: replacing it deletes nothing, and it stays null until
// SetApplication is called, since CreateApplication does not set it.
GameSystem* gApplication = nullptr;
} // namespace

GameSystem* CreateApplication()
{
    return nullptr;
}

GameSystem* GetApplication()
{
    return gApplication;
}

// Passing null clears the current application. Whoever destroys the object should do so first, or
// GetApplication goes on returning the old address.
void SetApplication(GameSystem* application)
{
    gApplication = application;
}

void ShutdownInputDevices() {}

bool IsShowfloor()
{
    return false;
}

bool IsAuthoritative()
{
    return true;
}
