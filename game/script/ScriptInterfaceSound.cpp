/*
 * Looks up resources by name in the world database, makes instances from them and sets them going
 * for the scripts. Streams started here are kept in mSoundFades with the newest last; StopStream
 * and FadeStreamTo both depend on that list, the second on its order too. The projectile calls
 * meet in FireShellAt, which gets a shell from CreateTargetedProjectile, aims it and only then
 * initialises it. Movies go through one replaceable function. When a needed name, object or player
 * is missing the call ends early, and a bad projectile or spawn point name is also reported.
 */
#include "base/system/Report.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/world/RumbleManagerService.h"
#include "entity/core/Entity.h"
#include "entity/core/MsgTriggerEvent.h"
#include "entity/view/FirstPerson.h"
#include "game/description/GamePlayInfo.h"
#include "game/description/PlayerEntry.h"
#include "game/script/ScriptInterface.h"
#include "game/system/GameMoviePlayer.h"
#include "game/text/QJLocalizer.h"
#include "sound/SoundInstance.h"
#include "sound/SoundResource.h"
#include "weapons/SpawnPoint.h"
#include "weapons/projectiles/TargetedProjectile.h"

#include <algorithm>

// The script functions for sound, music, movies, camera shakes, projectiles and events.

namespace
{
constexpr char kReportCategory[] = "ScriptInterface";
// A fade of no time still takes a step: the old stream is silent and the new one at full level after one update.
constexpr float kShortestStreamFade = 1e-7f;

// The game's own movie player until another is installed.
ScriptInterface::MoviePlayFunction gMoviePlayFunction = &GameMoviePlayer::Play;
} // namespace

// The hook is one variable for the whole program, not one per ScriptInterface. The caller gets the
// earlier function back and can install it again later. Null is accepted: PlayMovie then plays
// nothing and reports the lack of a player once for each of its two tries.
ScriptInterface::MoviePlayFunction ScriptInterface::SetMoviePlayFunction(MoviePlayFunction function)
{
    MoviePlayFunction previous = gMoviePlayFunction;
    gMoviePlayFunction = function;
    return previous;
}

ScriptInterface::MoviePlayFunction ScriptInterface::GetMoviePlayFunction()
{
    return gMoviePlayFunction;
}

SoundResource* ScriptInterface::FindSoundResource(const String& name, const String& file) const
{
    ObjectDatabase* database = GetWorldDatabase();
    // Callers get the same null without a database as for an empty name, so they need no checks of
    // their own for either.
    if (database == nullptr || name.GetLength() == 0)
    {
        return nullptr;
    }
    return RttiCast<SoundResource>(database->FindObject(&SoundResource::StaticClassDescriptor, name, file, false));
}

// The sound is not entered in mSoundFades, so a later StopStream or FadeStreamTo leaves it alone.
void ScriptInterface::PlaySound(const String& name, const String& file, const String& subtitles)
{
    if (SoundResource* resource = FindSoundResource(name, file))
    {
        if (SoundInstance* instance = resource->PlayNonPositional())
        {
            instance->SetVolumeFactor(GetEffectsVolume());
        }
    }
    // The subtitles show even when the speech is missing.
    if (subtitles.GetLength() != 0)
    {
        SetSubtitleText(subtitles);
    }
}

// Makes a non-positional instance, starts it and appends its entry to mSoundFades. On null nothing
// was started and the list is unchanged, which FadeStreamTo relies on before it touches the last
// entries.
SoundInstance* ScriptInterface::StartScriptStream(const String& name, bool loop, float volume)
{
    SoundResource* resource = FindSoundResource(name, String());
    ObjectDatabase* database = GetWorldDatabase();
    // This covers a missing database too, since FindSoundResource returns null without one; the
    // pointer can be used below unchecked.
    if (resource == nullptr)
    {
        return nullptr;
    }
    auto* instance = RttiCast<SoundInstance>(resource->CreateInstance(database, true));
    if (instance == nullptr)
    {
        return nullptr;
    }
    // Mode, looping and volume are set before Play, so a stream meant to fade in starts at level 0
    // instead of dropping to it after the start.
    instance->SetMode(SoundInstance::kNonPositional);
    instance->SetLooping(loop ? SoundInstance::kLoopOn : SoundInstance::kLoopOff);
    instance->SetVolumeFactor(volume);
    (void)instance->Play(0);
    SoundFade fade;
    fade.mInstance.Reset(instance);
    // The fade counts from the level the instance was given: 0 for a stream fading in, 1 for one
    // from StartStream.
    fade.mLevel = volume;
    mSoundFades.Add(fade);
    return instance;
}

// The old streams stop before the new name is looked up, so an unknown name leaves silence. The
// order matters: StopStream goes through the whole list and would stop the new stream with the
// rest.
void ScriptInterface::StartStream(const String& name, bool loop)
{
    StopStream();
    (void)StartScriptStream(name, loop, 1.0f);
}

// Cuts every listed stream at once, including those that are still fading out.
void ScriptInterface::StopStream()
{
    for (SoundFade& fade : mSoundFades)
    {
        if (auto* instance = RttiCast<SoundInstance>(fade.mInstance.Get()))
        {
            (void)instance->mVoice.Stop();
        }
    }
    mSoundFades.Clear(false);
}

// Unlike StartStream, a name that is not found leaves the current stream playing at its present
// rate. A time of zero or less is raised to the shortest fade, which keeps the divisions below
// from dividing by zero.
void ScriptInterface::FadeStreamTo(const String& name, bool loop, float time)
{
    const float fadeTime = std::max(time, kShortestStreamFade);
    if (StartScriptStream(name, loop, 0.0f) == nullptr)
    {
        return;
    }
    const int count = mSoundFades.GetCount();
    // StartScriptStream has just appended the new stream, so it is the last entry. It climbs from
    // 0 to 1 over the fade time: a time of 4 gives a rate of 0.25.
    mSoundFades[count - 1].mRate = 1.0f / fadeTime;
    // Only the stream just before fades out; earlier ones keep their own rates.
    if (count >= 2)
    {
        SoundFade& previous = mSoundFades[count - 2];
        // Scaled by the entry's own level, so a stream that is not at full level also takes the
        // whole time to reach 0: level 0.5 and a time of 2 give a rate of -0.25.
        previous.mRate = -previous.mLevel / fadeTime;
    }
}

void ScriptInterface::PlayRadioMessage(const String& name)
{
    GamePlayInfo* game = GetGamePlayInfo();
    const PlayerEntry* first = game != nullptr ? game->GetPlayer(0) : nullptr;
    if (name.GetLength() == 0 || first == nullptr || first->mView.Get() == nullptr)
    {
        return;
    }
    first->mView->PlayRadioMessage(name);
}

// Tries the given file, then the same name with "Anim_" before it in the same directory. For
// "Movies/Intro.bik" the split is 7, so the tries are "Movies/Intro.bik" and
// "Movies/Anim_Intro.bik", each with a subtitle path of "Localized/", the language, "/" and the
// movie path.
void ScriptInterface::PlayMovie(const String& path)
{
    const char* text = path.GetText();
    int split = 0;
    for (int i = 0; text[i] != 0; ++i)
    {
        if (text[i] == '\\' || text[i] == '/' || text[i] == ':')
        {
            // Ends up just past the last separator. With no separator it stays 0, which leaves the
            // directory empty and takes the whole path as the file.
            split = i + 1;
        }
    }
    const String directory(String(text).Left(split));
    const String file(text + split);
    QJLocalizer* localizer = GetLocalizer();
    String language = localizer != nullptr ? localizer->GetLanguageName() : String();
    auto play = [&](const String& name)
    {
        String movie;
        movie.Format("%s%s", directory.GetText(), name.GetText());
        String subtitles;
        subtitles.Format("Localized/%s/%s", language.GetText(), movie.GetText());
        if (gMoviePlayFunction == nullptr)
        {
            ReportUnder(kReportCategory, "No movie player to play \"%s\"", movie.GetText());
            return false;
        }
        return gMoviePlayFunction(movie, subtitles);
    };
    bool played = play(file);
    if (!played)
    {
        String second;
        // The prefix belongs to the file name and not to the path, which is why the directory was
        // split off first.
        second.Format("Anim_%s", file.GetText());
        played = play(second);
    }
    // No game update runs while a movie plays: the frame after it steps from its end, not through it.
    if (played)
    {
        SkipElapsedFields();
    }
}

void ScriptInterface::PlayMovieNormalAspect(const String& path)
{
    PlayMovie(path);
}

// A player without a view is skipped and the others still get their shake. Without a game the loop
// condition fails before the player count is read.
void ScriptInterface::AddCameraShake(float strength, float duration)
{
    GamePlayInfo* game = GetGamePlayInfo();
    for (int32_t i = 0; game != nullptr && i < game->GetNrOfPlayers(); ++i)
    {
        PlayerEntry* entry = game->GetPlayer(i);
        if (entry->mView.Get() == nullptr)
        {
            continue;
        }
        entry->mView->AddCameraShake(strength, duration);
        // Added stopped, as the shake's own rumble: it is felt only once something starts it.
        if (RumbleManagerService* rumble = RumbleManagerService::Get())
        {
            (void)rumble->AddRumble(0, entry->mActor.Get(), strength, 1.0f, duration, 1.0f);
        }
    }
}

// The shell comes back with its resource and owner set but neither aimed nor initialised;
// FireShellAt does both.
TargetedProjectileInstance* ScriptInterface::CreateTargetedProjectile(const String& resource, CoreObject* owner)
{
    if (resource.GetLength() == 0)
    {
        ReportUnder(kReportCategory, "CreateTargetedProjectile : NO PROJECTILE-RESOURCE NAME GIVEN !!!");
        return nullptr;
    }
    ObjectDatabase* database = GetWorldDatabase();
    auto* shellResource = database != nullptr
                              ? RttiCast<TargetedProjectileResource>(database->FindObject(
                                    &TargetedProjectileResource::StaticClassDescriptor, resource, String(), false))
                              : nullptr;
    if (shellResource == nullptr)
    {
        ReportUnder(kReportCategory,
                    "CreateTargetedProjectile: ProjectileResource \"%s\" is not loaded!\n\nLoad the lump in your "
                    "missionscript!",
                    resource.GetText());
        return nullptr;
    }
    CoreObject* object = shellResource->CreateInstance(database, true);
    auto* shell = object != nullptr ? RttiCast<TargetedProjectileInstance>(object) : nullptr;
    if (shell == nullptr)
    {
        return nullptr;
    }
    shell->SetResource(shellResource);
    // An owner that is no Entity is passed on as no owner, and the shell is still made.
    shell->SetOwner(owner != nullptr ? RttiCast<Entity>(owner) : nullptr);
    return shell;
}

// The function argument is only the script function's name for the report, so that both callers
// can share this code.
void ScriptInterface::FireShellAt(const char* function, const String& resource, CoreObject* owner,
                                  const Vector3& target, float dx, float dy, float time, float spread)
{
    TargetedProjectileInstance* shell = CreateTargetedProjectile(resource, owner);
    if (shell == nullptr)
    {
        return;
    }
    if (!shell->FireAt(target, dx, dy, time, spread))
    {
        // The shell is spent already; the removal pass takes it.
        ReportUnder(kReportCategory, "%s : FLIGHT TIME %g IS NOT ABOVE 0 OR AN ARGUMENT IS NO NUMBER !!!", function,
                    double(time));
        return;
    }
    // Sent after FireAt has accepted the arguments, so the shell already has its flight when it
    // handles the message; a refused shell gets none from here.
    MsgInit init(nullptr, GetWorldDatabase());
    shell->SendMessage(init);
}

// The player's position is read once, at the call, and becomes the fixed target handed to
// FireShellAt.
void ScriptInterface::FireProjectileAtPlayer(const String& resource, CoreObject* owner, float dx, float dy, float time,
                                             float spread)
{
    GamePlayInfo* game = GetGamePlayInfo();
    const PlayerEntry* first = game != nullptr ? game->GetPlayer(0) : nullptr;
    if (first == nullptr || first->mActor.Get() == nullptr)
    {
        return;
    }
    FireShellAt("FireProjectileAtPlayer", resource, owner, first->mActor->GetPosition(), dx, dy, time, spread);
}

// The spawn point is where the shell is aimed, not where it starts: its world position is passed
// as the target.
void ScriptInterface::FireProjectile(const String& resource, CoreObject* owner, const String& spawnPoint, float dx,
                                     float dy, float time, float spread)
{
    if (spawnPoint.GetLength() == 0)
    {
        ReportUnder(kReportCategory, "FireProjectile : NO SPAWNPOINT-NAME GIVEN !!!");
        return;
    }
    ObjectDatabase* database = GetWorldDatabase();
    auto* point = database != nullptr ? RttiCast<SpawnPoint>(database->FindObject(&SpawnPoint::StaticClassDescriptor,
                                                                                  spawnPoint, String(), false))
                                      : nullptr;
    if (point == nullptr)
    {
        ReportUnder(kReportCategory, "FireProjectile : SpawnPoint '%s' NOT FOUND !!!", spawnPoint.GetText());
        return;
    }
    FireShellAt("FireProjectile", resource, owner, point->GetWorldTransform().GetTranslation(), dx, dy, time, spread);
}

void ScriptInterface::SendEvent(const String& entityName, const String& eventName)
{
    ObjectDatabase* database = GetWorldDatabase();
    if (database == nullptr)
    {
        return;
    }
    Array<CoreObject*> named;
    // Matches are gathered before the first message goes out, so a handler that adds or removes
    // entities does not disturb the search.
    database->FindObjects(&Entity::StaticClassDescriptor, entityName, String(), named, true);
    for (CoreObject* object : named)
    {
        // A fresh message for each entity, so nothing a handler changes in it reaches the next
        // one.
        MsgTriggerEvent message;
        message.mFlank = MsgTriggerEvent::kDefaultFlank;
        message.mEventName = eventName;
        (void)object->SendMessage(message);
    }
}
