#pragma once

#include "base/containers/Counted.h"
#include "base/math/Vector.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class InterleavedSoundStream;
class ObjectDatabase;
class SoundInstance;
class SoundManager;
class SoundResource;

// The sample scene's sound, through the sound manager, the sound device and the disc's sound driver module: the disc's
// music stream looping all along, the disc's hum looping as a positioned instance at a place in the scene, the
// disc's ambience (an interleaved stream of two stereo ambiences, "Room" and "Hall", whose levels the scene's ambient
// sound zones set; silent until they do), and one-shot sounds started at places, all heard from the camera. The sounds
// are resources of a sound database of their own, loaded through the manager's pending loads; the one-shots are the
// manager's fire-and-forget voices, reaped when they end. Headless (virtual time) the mix goes to a WAV file, the same
// bytes from run to run; in a window it is heard through SDL audio. Start brings up the sound processor and the driver,
// and loads the sounds; a sound that does not load is reported and stays silent. Main thread only; one at a time. Where
// the mix goes. The sound runs alike whichever it is (its voices start, draw their pitch variations from the shared
// random sequence and move with the clock), so that what the scene draws does not depend on it.
enum class SceneSoundOutput
{
    Device,
    Wav,
    None,
};

class SceneSound
{
public:
    // Where the hum is heard from: by the flickering light.
    static const Vector3 kHumPlace;

    SceneSound();
    ~SceneSound();
    SceneSound(const SceneSound&) = delete;
    SceneSound& operator=(const SceneSound&) = delete;

    // The mix to SDL audio in real time (Device), or in virtual time to the WAV file named (Wav) or to nothing (None).
    // The disc is open (SceneDisc): the driver module is loaded from its "binaries:", the sounds are read from its
    // SOUND folder through the file module. Without a sound device (Device) the mix goes to nothing, with one
    // warning. False, with a message, when the WAV cannot be opened or the driver does not start.
    [[nodiscard]] bool Start(SceneSoundOutput output, const std::string& wav = {});
    // The listener at the camera (eye, looking along yaw about z), then the manager's update of the frame: the loads
    // step, the frame's commands go to the driver, ended one-shots are reaped. In virtual time the caller's frame
    // advances the clock the mix follows.
    void Frame(const Vector3& eye, float yaw);
    // Loads a one-shot sound of the disc (its SOUND/NAME.VAG, e.g. "STEP") ahead of its first play, so that play does
    // not wait for the load in the middle of a frame. Once started; a sound already loaded (or already refused) is
    // left as it is; one that does not load is reported and stays silent.
    void Preload(const std::string& name);
    // A one-shot sound of the disc (its SOUND/NAME.VAG, e.g. "BEEP") started at a place in the scene and heard from the
    // listener until it ends. A sound not preloaded is loaded at its first play (which then waits for the load); one
    // that does not load is reported once and stays silent. False when nothing plays: no sound started, or the sound
    // did not load.
    bool PlayAt(const std::string& name, const Vector3& position);
    // The ambience stream, loaded by Start; null before, or when it did not load (reported).
    InterleavedSoundStream* GetAmbience() const { return mAmbience; }
    // Stops the sounds, lets the stops reach the driver, and takes it all down again.
    void Stop();
    // Lets a frame's time pass: in real time a frame's sleep, in virtual time the clock advanced in short polled steps
    // (so the driver's threads run as often as they would in real time). The sound's own waits (loads, stops) use it;
    // once the scene runs, the caller's frame lets the time pass.
    void PassFrame();

private:
    // The one-shot sound of the name, loaded at the first asking; null for one that did not load.
    SoundResource* OneShot(const std::string& name);
    // The manager's update of one frame.
    void Update();
    // A disc sound as a resource of the sound database, loaded; null (reported) when it cannot be. A stream gives the
    // driver only its header: the driver reads the rest from the disc as it plays.
    SoundResource* Load(const std::string& file, uint32_t type, bool looping, float nearest, float farthest);
    // The disc's ambience as the level's "Ambient" stream, its header loaded into the driver; null (reported) when it
    // cannot be.
    InterleavedSoundStream* LoadAmbience();
    // An instance of the resource started at the place (positioned) or everywhere; held until Stop.
    Counted<SoundInstance> Play(SoundResource* resource, const Vector3* place);

    bool mStarted = false;
    bool mRealTime = false;
    std::unique_ptr<ObjectDatabase> mDatabase;
    SoundManager* mManager = nullptr;
    int32_t mFrame = 0;
    Counted<SoundInstance> mMusic;
    Counted<SoundInstance> mHum;
    // Held by the sound database.
    InterleavedSoundStream* mAmbience = nullptr;
    // The one-shot sounds by name; null for one that did not load.
    std::map<std::string, SoundResource*> mOneShots;
};
