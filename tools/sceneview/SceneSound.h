#pragma once

#include "base/math/Vector.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class HwSoundInstance;
class HwSoundResource;

// The sample scene's sound, through the sound device and the real sound driver module: the disc's music stream
// looping all along, and the disc's hum looping at a place in the scene, heard from the camera. Headless (virtual
// time) the mix goes to a WAV file, the same bytes from run to run; in a window it is heard through SDL audio. Start
// brings up the sound processor, the I/O processor with the file module and the driver, and loads the sounds; a sound
// that does not load is reported and stays silent. Main thread only; one at a time.
class SceneSound
{
public:
    // Where the hum is heard from: by the flickering light.
    static const Vector3 kHumPlace;

    SceneSound();
    ~SceneSound();
    SceneSound(const SceneSound&) = delete;
    SceneSound& operator=(const SceneSound&) = delete;

    // The disc's folder (its sounds under SOUND/), the driver module's file and, headless, the WAV to write (empty for
    // SDL audio in real time). False, with a message, when the output, the folders or the driver cannot be opened.
    [[nodiscard]] bool Start(const std::string& disc, const std::string& module, const std::string& wav);
    // The listener at the camera (eye, looking along yaw about z), the frame's commands sent to the driver. In virtual
    // time the caller's frame advances the clock the mix follows.
    void Frame(const Vector3& eye, float yaw);
    // A one-shot sound of the disc (its SOUND/NAME.VAG, e.g. "BEEP") started at a place in the scene and heard from the
    // listener until it ends. A sound is loaded at its first play (which then waits for the load); one that does not
    // load is reported once and stays silent. False when nothing plays: no sound started, or the sound did not load.
    bool PlayAt(const std::string& name, const Vector3& position);
    // Stops the sounds, lets the stops reach the driver, and takes it all down again.
    void Stop();

private:
    // Lets a frame's time pass while the sounds load (before the scene runs).
    void Wait();
    [[nodiscard]] bool Load(uint32_t handle, const std::vector<uint8_t>& bytes);
    void Play(HwSoundResource* resource, int32_t mode, const Vector3& place);
    // A sample of the disc, loaded; null (reported) when it cannot be.
    HwSoundResource* LoadSample(const std::string& name, bool looping, float nearest, float farthest);

    bool mStarted = false;
    bool mRealTime = false;
    std::string mDisc;
    // The one-shot sounds by name; null for one that did not load.
    std::map<std::string, HwSoundResource*> mOneShots;
    std::vector<std::unique_ptr<HwSoundResource>> mResources;
    std::vector<std::unique_ptr<HwSoundInstance>> mVoices;
};
