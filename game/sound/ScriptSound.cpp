/*
 * Passes a script's requests on to the game sound player through a numeric handle; the player is
 * looked up anew on each call, so no pointer to it is kept. SaveState asks the player for what
 * describes the instance, and LoadState builds a fresh instance from that and stores its new
 * handle. Without a player, a save writes a null resource and a restore reads the record but makes
 * nothing.
 */
#include "game/sound/ScriptSound.h"

#include "core/object/CheckpointStream.h"
#include "game/sound/GameSoundPlayer.h"
#include "game/system/GameSystem.h"
#include "sound/SoundResource.h"

#include <cstdint>

namespace
{
GameSoundPlayer* FindPlayer()
{
    GameSystem* application = GetApplication();
    return application != nullptr ? application->GetGameSoundPlayer() : nullptr;
}
} // namespace

DROVMARK_DEFINE_CLASS(ScriptSound, CoreObject)
{
    DROVMARK_BASE(StateObject);
    DROVMARK_SCRIPT_METHOD(Stop, "", "");
    DROVMARK_NAMED_SCRIPT_METHOD("GetName", GetSoundName, "", "s");
    DROVMARK_SCRIPT_METHOD(SetGroup, "s", "");
}

void ScriptSound::Stop()
{
    if (GameSoundPlayer* player = FindPlayer(); player != nullptr && mHandle != GameSoundPlayerService::kNoHandle)
    {
        // Nothing after this call may use the object: the player drops references to it, and one
        // of them may have been the last.
        player->StopScriptSound(this);
    }
}

String ScriptSound::GetSoundName()
{
    GameSoundPlayer* player = FindPlayer();
    return player != nullptr ? player->GetInstanceResourceName(mHandle) : String();
}

void ScriptSound::SetGroup(const String& group)
{
    if (GameSoundPlayer* player = FindPlayer(); player != nullptr && mHandle != GameSoundPlayerService::kNoHandle)
    {
        player->SetInstanceGroup(mHandle, GameSoundPlayer::GetGroupFromName(group));
    }
}

void ScriptSound::SaveState(CheckpointStream& stream)
{
    GameSoundPlayer* player = FindPlayer();
    SoundResource* resource = player != nullptr ? player->GetInstanceResource(mHandle) : nullptr;
    stream.WriteObjectId(resource);
    // Without a player the group is -1, stored as the byte 255; the resource is then null, so
    // LoadState returns before it uses that byte.
    const uint8_t bytes[3] = {uint8_t(player != nullptr && player->IsInstanceActive(mHandle) ? 1 : 0),
                              uint8_t(player != nullptr && player->IsInstancePositional(mHandle) ? 1 : 0),
                              uint8_t(player != nullptr ? player->GetInstanceGroup(mHandle) : -1)};
    stream.WriteBytes(bytes, 3);
}

void ScriptSound::LoadState(CheckpointStream& stream)
{
    const int start = stream.GetReadPosition();
    CoreObject* object = stream.ReadObjectId();
    uint8_t bytes[3] = {};
    if (!stream.ReadBytes(bytes, 3))
    {
        return;
    }
    SoundResource* resource = RttiCast<SoundResource>(object);
    if (object != nullptr && resource == nullptr)
    {
        stream.FailRead("Corrupt save game, the script sound at byte %d names no sound", start);
        return;
    }
    GameSoundPlayer* player = FindPlayer();
    if (resource == nullptr || player == nullptr)
    {
        return;
    }
    // The record holds no node and no place, so the instance gets no owner and the identity
    // offset.
    mHandle = player->CreateInstance(nullptr, Matrix4x4::Identity, resource, int(bytes[2]), bytes[1] != 0);
    if (bytes[0] == 1)
    {
        player->StartInstance(mHandle);
    }
}
