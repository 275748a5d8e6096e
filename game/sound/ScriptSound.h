#pragma once

#include "base/containers/String.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"
#include "core/object/StateObject.h"

// A script's handle on one instance of the game sound player: scripts stop it, ask its sound's name and move it to
// another sound group. Made by class name it holds no instance (-1), and then every method does nothing. Its
// checkpoint record is the instance's resource and three bytes (active, positional, group); a restore starts a new
// instance of the resource from its beginning. Main thread only.
class ScriptSound : public CoreObject, public StateObject
{
    DROVMARK_DECLARE_CLASS(ScriptSound)

public:
    // Destroys the instance, clears the mission script's references to this object and leaves the player's list.
    void Stop();
    // The name of the instance's resource; empty without an instance.
    String GetSoundName();
    // The group of the name (the player's names, ignoring case); an unknown name leaves the group.
    void SetGroup(const String& group);

    int GetHandle() const { return mHandle; }
    void SetHandle(int handle) { mHandle = handle; }

    void SaveState(CheckpointStream& stream) override;
    // A record naming an object that is not a sound resource fails the stream.
    void LoadState(CheckpointStream& stream) override;

    int mHandle = -1;
};
