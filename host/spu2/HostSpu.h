#pragma once

#include "host/iop/IopHost.h"
#include "host/spu2/SoundProcessor.h"

#include <cstdint>
#include <mutex>
#include <string>

// The host's sound processor: one SoundProcessor, installed as the I/O processor kernel's sound calls
// (IopKernelApi.h), mixing 48 kHz 16-bit stereo in slices of at most 256 frames to one output:
//   None  mixed and dropped (the voices still move, so their users see what they expect);
//   Wav   written to a WAV file;
//   Sdl   played by an SDL audio device, which asks for the frames itself on its own thread.
// None and Wav follow the I/O processor's clock: before every kernel sound call and at each delivery point the mix
// catches up with the clock's present time (frames = clock ticks / 768), so in virtual time the sound bytes are the
// same from run to run, and every register read sees the voices exactly where that time puts them. With Sdl the
// device's pace decides, a slice at a time.
//
// Started and stopped on the main thread. One lock guards the processor; the kernel calls (on I/O processor
// threads), the SDL callback and the main thread take it. The processor outlives IopStop and IopStart: a restarted
// I/O processor finds its sound memory as it was, and the mix goes on from the new clock.

enum class HostSpuOutput
{
    None,
    Wav,
    Sdl,
};

struct HostSpuSettings
{
    HostSpuOutput mOutput = HostSpuOutput::None;
    // The file of the Wav output.
    std::string mWavPath;
    // With Sdl: when no audio device opens, one warning is reported and the sound is mixed for nobody (as None)
    // instead of the start failing.
    bool mWithoutDeviceGoOn = false;
};

// Starts the processor afresh (registers reset, sound memory cleared) with the output, installed in the I/O
// processor's kernel; a running one is stopped first. False, reported, when the output cannot be opened: then nothing
// is installed.
[[nodiscard]] bool HostSpuStart(const HostSpuSettings& settings);
// Mixes what the clock has reached, closes the output and takes the processor out of the kernel.
void HostSpuStop();
// True when the WAV output of the last start lost sound: a write or its completion at the stop failed (reported). A
// program that wrote a WAV file looks after the stop and fails.
bool HostSpuOutputFailed();
bool HostSpuIsStarted();

// The clock-driven outputs mix up to the I/O processor's present time; nothing for Sdl. (A delivery point mixes only
// once a whole slice is due: the kernel's calls and the calls here catch up to the frame.)
void HostSpuCatchUp();
// Frames mixed since the start, the clock caught up with.
uint64_t HostSpuGetFramesMixed();

// A core's block input (movie sound): a loop over I/O processor memory, see SoundProcessor. False when not started
// or refused.
bool HostSpuStartBlockInput(int core, IopAddr buffer, uint32_t size);
void HostSpuStopBlockInput(int core);
// The address of the unit being played, 0 when stopped.
IopAddr HostSpuGetBlockInputPosition(int core);

// The processor itself, locked while the access lives (after catching up): for the host's own users and for tests
// (register snapshots, taps). Only while started.
class HostSpuAccess
{
public:
    HostSpuAccess();
    ~HostSpuAccess() = default;
    HostSpuAccess(const HostSpuAccess&) = delete;
    HostSpuAccess& operator=(const HostSpuAccess&) = delete;

    SoundProcessor& operator*() const { return *mProcessor; }
    SoundProcessor* operator->() const { return mProcessor; }

private:
    std::unique_lock<std::mutex> mLock;
    SoundProcessor* mProcessor;
};
