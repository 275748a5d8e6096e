#pragma once

#include "base/math/Matrix.h"
#include "core/world/GameSoundPlayerService.h"
#include "tests/support/ServiceTranscript.h"

#include <map>

// The recording fake of the game's sound player: instances are records in a table, numbered from 0, that stay active
// until a test finishes them (SetActive) or they are destroyed or released after finishing. Writes "GameSoundPlayer.
// <operation> ..." lines for the operations that change something.
class RecordingGameSoundPlayer : public GameSoundPlayerService
{
public:
    struct Instance
    {
        WorldNode* mOwner = nullptr;
        Matrix4x4 mOffset;
        SoundResource* mResource = nullptr;
        int mGroup = -1;
        bool mAttached = false;
        bool mActive = true;
        // Released while still playing: it plays on, detached from its owner.
        bool mReleased = false;
        float mVolume = 1.0f;
    };

    explicit RecordingGameSoundPlayer(ServiceTranscript& transcript) : mTranscript(transcript) {}

    int CreateInstance(WorldNode* owner, const Matrix4x4& offset, SoundResource* resource, int group,
                       bool attached) override;
    void DestroyInstance(int handle) override;
    int GetInstanceGroup(int handle) override;
    SoundResource* GetInstanceResource(int handle) override;
    bool IsInstanceActive(int handle) override;
    void ReleaseInstance(int* handle) override;
    void RegisterOwnerSound(WorldNode* owner, SoundResource* resource, int group, float scale) override;
    void UnregisterOwnerSound(WorldNode* owner, SoundResource* resource) override;
    void RemoveOwner(CoreObject* owner) override;
    void ReplaceOwner(CoreObject* oldObject, CoreObject* newObject) override;
    // "GameSoundPlayer.StartInstance <handle>" (the instance plays again) and "GameSoundPlayer.StopInstance
    // <handle>" (it is finished, its handle kept).
    void StartInstance(int handle) override;
    void StopInstance(int handle) override;
    // Kept in the record, written nowhere: fades change it every frame.
    void SetInstanceVolume(int handle, float volume) override;
    float GetInstanceVolume(int handle) override;

    // Marks an instance finished (or playing again).
    void SetActive(int handle, bool active);
    // The instance of a handle, null when there is none (never made, destroyed, or released after it finished).
    const Instance* FindInstance(int handle) const;
    int CountInstances() const { return static_cast<int>(mInstances.size()); }

    // Without a device nothing can be started: CreateInstance answers kNoHandle.
    bool mHasDevice = true;

private:
    ServiceTranscript& mTranscript;
    std::map<int, Instance> mInstances;
    int mNextHandle = 0;
};
