#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "base/math/Matrix.h"
#include "base/math/Vector.h"
#include "core/world/GameSoundPlayerService.h"

#include <cstdint>
#include <memory>
#include <vector>

class ObjectDatabase;
class ScriptAmbientStream;
class ScriptSound;
class SoundInstance;
class SoundManager;
class SoundResource;
class WorldNode;
struct StreamingRequest;

// The game's player for the sounds of the world: entities, weapons and effects ask it for instances of sound
// resources in one of seven groups, attached to a node or at a fixed place, and keep only a handle (-1 for none;
// every operation takes -1 and does nothing or answers a neutral value). Each frame it places the instances, starts
// those in earshot of a listener (at most 41 at once, the lower groups first), silences those that fell out of
// earshot or over the limit and lets them run on by arithmetic, fades out stopping ones and frees what nobody holds.
// It also keeps, per owner, the resources the owner may play, to ask the streaming for those near a listener.
//
// Disabled until the level start enables it: meanwhile it registers nothing, creates nothing and its update does
// nothing. Handles are numbers the player hands out, not addresses. Main thread only.
class GameSoundPlayer : public GameSoundPlayerService
{
public:
    static constexpr int kGroupCount = 7;
    static constexpr int kGroupMusic = 0;
    static constexpr int kMaxVoices = 41;
    // Instance states.
    static constexpr uint32_t kStartPending = 8;
    static constexpr uint32_t kPlaying = 16;
    static constexpr uint32_t kStopping = 32;
    static constexpr uint32_t kFinished = 64;

    GameSoundPlayer();
    ~GameSoundPlayer() override;

    // The group of a name ("Music", "Scripted", "Speech", "Combat Player", "Combat", "Effect"), ignoring case; -1 for
    // any other.
    static int GetGroupFromName(const String& name);
    // The streaming importance of a group near a listener.
    static uint32_t GetGroupImportance(int group);

    // Finds the level's sound manager in the database.
    bool Initialize(ObjectDatabase* database);
    void SetEnabled(bool enabled) { mEnabled = enabled; }
    bool IsEnabled() const { return mEnabled; }

    // GameSoundPlayerService. The last argument of CreateInstance is whether the sound is positional.
    int CreateInstance(WorldNode* owner, const Matrix4x4& offset, SoundResource* resource, int group,
                       bool positional) override;
    void DestroyInstance(int handle) override;
    int GetInstanceGroup(int handle) override;
    SoundResource* GetInstanceResource(int handle) override;
    bool IsInstanceActive(int handle) override;
    // A sound still playing is left where it is, plays to its end without looping and is freed then; a finished one
    // is freed at once.
    void ReleaseInstance(int* handle) override;
    void RemoveOwner(CoreObject* owner) override;
    void ReplaceOwner(CoreObject* oldObject, CoreObject* newObject) override;

    // Back to start pending at position 0, unless pending or playing already.
    void StartInstance(int handle) override;
    // To stopping: the update fades it out.
    void StopInstance(int handle) override;
    void SetInstanceVolume(int handle, float volume) override;
    float GetInstanceVolume(int handle) override;
    String GetInstanceResourceName(int handle);
    void SetInstanceGroup(int handle, int group);
    bool IsInstancePositional(int handle);
    // Finishes at once every unfinished instance whose group number has a bit in common with the mask, keeping its
    // position: 7 stops every group but the music (0).
    void StopGroups(uint32_t mask);

    // The owner may play the resource: its entry's range widens to scale x the resource's MaxDist.
    void RegisterOwnerSound(WorldNode* owner, SoundResource* resource, int group, float rangeScale) override;
    void UnregisterOwnerSound(WorldNode* owner, SoundResource* resource) override;
    // Submits every registered resource, with its group's importance for an owner within range of a listener and
    // 0x8000 for one beyond; the request's importance fields are put back after.
    void RequestStreaming(const Array<Vector3>& listeners, StreamingRequest& request);

    // Destroys the script sound's instance, clears the mission script's references to it and drops it from the list
    // of script sounds the player watches (which nothing fills yet: scripts have no way to add to it).
    void StopScriptSound(ScriptSound* sound);

    // The frame's pass over the instances, with the listeners' positions, the elapsed time (above 0) and the game
    // clock's time scale (the pitch follows it); it ends with the ambient stream's fade step.
    void Update(const Array<Vector3>& listeners, float dt, float timeScale);
    // The multi-channel ambience whose channel fades the update steps (held; null for none, the default).
    void SetAmbientStream(ScriptAmbientStream* stream);
    ScriptAmbientStream* GetAmbientStream() const { return mAmbientStream.Get(); }
    // Destroys every instance, stops every voice of the sound manager and forgets it.
    void Shutdown();

    // For tests and tools: the state bit of the instance (0 for none), its play position in samples, and how many
    // instances the list holds.
    uint32_t GetInstanceState(int handle);
    float GetInstancePosition(int handle);
    int GetInstanceCount() const { return int(mInstances.size()); }
    // The range of the owner's entry (-1 without one) and how many resources it lists.
    float GetOwnerRange(const CoreObject* owner);
    int CountOwnerSounds(const CoreObject* owner);
    SoundInstance* GetInstanceSound(int handle);

private:
    struct Instance;
    struct OwnerEntry;

    Instance* Find(int handle);
    OwnerEntry* FindOwner(const CoreObject* owner);
    Matrix4x4 GetWorldTransform(const Instance& instance) const;
    // Stops the hardware voice, keeping its play position.
    void StopVoice(Instance& instance);
    void Destroy(Instance& instance);
    void UpdateInstance(Instance& instance, const Array<Vector3>& listeners, float dt, float timeScale, int& playing);

    bool mEnabled = false;
    // Oldest first: the Part's list is walked newest first, from the end.
    std::vector<std::unique_ptr<Instance>> mInstances;
    SoundManager* mSoundManager = nullptr;
    std::vector<std::unique_ptr<OwnerEntry>> mOwners;
    Array<Counted<ScriptSound>> mScriptSounds;
    Counted<ScriptAmbientStream> mAmbientStream;
    int mNextHandle = 0;
};
