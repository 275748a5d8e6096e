#pragma once

#include "core/world/InstalledService.h"

class CoreObject;
class SoundResource;
class WorldNode;
struct Matrix4x4;

// The game's sound player as the folders beneath the game system call it (entities for their own sounds, effects):
// positional sound instances known by handle, -1 being no instance, each started in a sound group and owned by a
// node it may follow. The game system implements it (GameSoundPlayer) and the start-up table installs it; while none
// is installed, callers leave their sounds alone. Main thread only.
class GameSoundPlayerService : public InstalledService<GameSoundPlayerService>
{
public:
    static constexpr int kNoHandle = -1;

    virtual ~GameSoundPlayerService() = default;

    // A new instance of the resource in the sound group, placed by the offset matrix relative to the owner (world
    // space without one); an attached instance follows its owner while it plays. kNoHandle when there is no device
    // or no resource.
    virtual int CreateInstance(WorldNode* owner, const Matrix4x4& offset, SoundResource* resource, int group,
                               bool attached) = 0;
    // Stops the instance and frees it.
    virtual void DestroyInstance(int handle) = 0;
    // The instance's sound group; -1 for kNoHandle.
    virtual int GetInstanceGroup(int handle) = 0;
    // The instance's resource; null for kNoHandle.
    virtual SoundResource* GetInstanceResource(int handle) = 0;
    // False for kNoHandle and for an instance that has finished.
    virtual bool IsInstanceActive(int handle) = 0;
    // Gives the handle up: an instance that still plays plays on where it is, detached from its owner; a finished one
    // is destroyed. The handle becomes kNoHandle.
    virtual void ReleaseInstance(int* handle) = 0;
    // Records that the owner may play the resource in the sound group, heard over its range times the scale; starts
    // nothing. A player that keeps no registrations (the fakes of tests that do not look) ignores it.
    virtual void RegisterOwnerSound(WorldNode* owner, SoundResource* resource, int group, float scale)
    {
        (void)owner;
        (void)resource;
        (void)group;
        (void)scale;
    }
    // Forgets that the owner may play the resource (in every group), as its weapon does when it leaves the level.
    virtual void UnregisterOwnerSound(WorldNode* owner, SoundResource* resource)
    {
        (void)owner;
        (void)resource;
    }
    // Forgets everything the player keeps for the owner.
    virtual void RemoveOwner(CoreObject* owner) = 0;
    // Every reference the player keeps to the old object names the new one (null clears it).
    virtual void ReplaceOwner(CoreObject* oldObject, CoreObject* newObject) = 0;

    // A kept instance played again from its start, unless it is playing or about to; and a playing one faded out,
    // its handle kept for a later start. Players without instances ignore both.
    virtual void StartInstance(int handle) { (void)handle; }
    virtual void StopInstance(int handle) { (void)handle; }
    // The instance's own volume factor (1 as made), which its fades and its group's volume scale; players without
    // instances keep none and answer 1.
    virtual void SetInstanceVolume(int handle, float volume)
    {
        (void)handle;
        (void)volume;
    }
    virtual float GetInstanceVolume(int handle)
    {
        (void)handle;
        return 1.0f;
    }

protected:
    GameSoundPlayerService() = default;
};
