#pragma once

#include <cstdint>
#include <vector>

// A core's reverb: a design of our own, not the console's. The room types (room, the three studios, hall, space,
// pipe) run four damped feedback combs into two all-pass stages per side, with lengths and decay by type, at half the
// output rate; echo feeds
// one delay line back on itself per side, delay feeds each side's line into the other's. The echo and delay types
// take their length from the delay parameter (0 to 127: 1/128 s steps up to one second) and their feedback from the
// feedback parameter (0 to 127 of 128). Integer arithmetic throughout, so the output is the same on every host. The
// state is its own memory, not sound memory.
//
// Owned by its core; called by the sound processor with its lock held.
class SpuReverb
{
public:
    // Type 0 turns it off. A new type starts from silence; the same type keeps what sounds and takes the new delay and
    // feedback (a new delay length empties the echo lines, which change length).
    void Configure(int mode, int delay, int feedback);
    int GetMode() const { return mMode; }
    // Silence in every line.
    void Clear();
    // Adds the reverb of the input into the output, frame by frame, for a slice of frames.
    void Process(const int32_t* inLeft, const int32_t* inRight, int32_t* outLeft, int32_t* outRight, int frames);

private:
    struct Line
    {
        std::vector<int32_t> mSamples;
        uint32_t mAt = 0;
        int32_t mDamped = 0;
    };

    static constexpr int kCombs = 4;
    static constexpr int kAllPasses = 2;

    void ProcessRoom(const int32_t* inLeft, const int32_t* inRight, int32_t* outLeft, int32_t* outRight, int frames);
    void ProcessEcho(const int32_t* inLeft, const int32_t* inRight, int32_t* outLeft, int32_t* outRight, int frames,
                     bool crossed);
    int32_t RunSide(int side, int32_t input);

    int mMode = 0;
    int mDelay = -1;
    // Gains in 1/32768.
    int32_t mFeedback = 0;
    int32_t mDamping = 0;
    Line mCombs[2][kCombs];
    Line mAllPasses[2][kAllPasses];
    Line mEcho[2];
    // The rooms' half rate: the first frame of a pair waits for the second; each result is heard for a pair.
    bool mFirstOfPair = true;
    int32_t mPairInput[2] = {};
    int32_t mPairOutput[2] = {};
};
