#include "host/spu2/SpuReverb.h"

#include "host/iop/IopKernelApi.h"

#include <algorithm>

namespace
{
constexpr int kGainShift = 15;
constexpr int32_t kUnity = 1 << kGainShift;

// The rooms run at half the rate, on the mean of each pair of frames, and each result is heard for a pair: a tail
// this dark loses nothing above 12 kHz, and it costs half. Their comb and all-pass lengths at scale 1 (in 24 kHz
// frames); the right side's lines are a little longer, so that the two sides do not ring alike.
constexpr uint32_t kCombLength[4] = {800, 854, 933, 999};
constexpr uint32_t kAllPassLength[2] = {278, 221};
constexpr uint32_t kRightSpread = 11;
// The room input is scaled down before the combs, which together gain up to 1 / (1 - feedback) each.
constexpr int kRoomInputShift = 3;
constexpr int32_t kAllPassGain = kUnity / 2;

struct RoomShape
{
    // Length scale in 1/256, feedback and damping in 1/32768.
    uint32_t mScale;
    int32_t mFeedback;
    int32_t mDamping;
};

// By type: 0 off, 1 room, 2-4 studios, 5 hall, 6 space, 7 echo, 8 delay (not rooms), 9 pipe.
constexpr RoomShape kRooms[IOP_SPU_EFFECT_MODES] = {
    {0, 0, 0},          {141, 22938, 9830}, {90, 19661, 11469}, {128, 23593, 9830}, {179, 25559, 8192},
    {256, 27525, 6554}, {410, 29491, 4915}, {0, 0, 0},          {0, 0, 0},          {31, 28836, 1638},
};

// Echo and delay: one step of the delay parameter in frames, and its largest value.
constexpr uint32_t kEchoStep = IOP_SPU_SAMPLE_RATE / 128;
constexpr int kEchoParameterMax = 127;

bool IsRoom(int mode)
{
    return mode != IOP_SPU_EFFECT_OFF && mode != IOP_SPU_EFFECT_ECHO && mode != IOP_SPU_EFFECT_DELAY;
}

// Rounds towards zero: a shift would round towards minus infinity, and a decaying line would then settle at -1 for
// ever instead of at silence.
int32_t Scale(int32_t value, int32_t gain)
{
    return int32_t(int64_t(value) * gain / kUnity);
}

void Resize(std::vector<int32_t>& line, uint32_t length)
{
    line.assign(std::max<uint32_t>(length, 1), 0);
}
} // namespace

void SpuReverb::Configure(int mode, int delay, int feedback)
{
    mode = std::clamp(mode, 0, IOP_SPU_EFFECT_MODES - 1);
    delay = std::clamp(delay, 0, kEchoParameterMax);
    feedback = std::clamp(feedback, 0, kEchoParameterMax);
    bool fresh = mode != mMode;
    mMode = mode;
    if (IsRoom(mode))
    {
        const RoomShape& shape = kRooms[mode];
        mFeedback = shape.mFeedback;
        mDamping = shape.mDamping;
        if (fresh)
        {
            for (int side = 0; side < 2; ++side)
            {
                uint32_t spread = side ? kRightSpread : 0;
                for (int i = 0; i < kCombs; ++i)
                {
                    Resize(mCombs[side][i].mSamples, (kCombLength[i] + spread) * shape.mScale / 256);
                }
                for (int i = 0; i < kAllPasses; ++i)
                {
                    Resize(mAllPasses[side][i].mSamples, (kAllPassLength[i] + spread) * shape.mScale / 256);
                }
            }
            Clear();
        }
    }
    else if (mode != IOP_SPU_EFFECT_OFF)
    {
        mFeedback = feedback * (kUnity / 128);
        if (fresh || delay != mDelay)
        {
            for (Line& line : mEcho)
            {
                Resize(line.mSamples, uint32_t(delay + 1) * kEchoStep);
            }
            Clear();
        }
    }
    mDelay = delay;
}

void SpuReverb::Clear()
{
    auto empty = [](Line& line)
    {
        std::fill(line.mSamples.begin(), line.mSamples.end(), 0);
        line.mAt = 0;
        line.mDamped = 0;
    };
    for (int side = 0; side < 2; ++side)
    {
        for (Line& line : mCombs[side])
        {
            empty(line);
        }
        for (Line& line : mAllPasses[side])
        {
            empty(line);
        }
        empty(mEcho[side]);
        mPairInput[side] = 0;
        mPairOutput[side] = 0;
    }
    mFirstOfPair = true;
}

void SpuReverb::Process(const int32_t* inLeft, const int32_t* inRight, int32_t* outLeft, int32_t* outRight, int frames)
{
    if (mMode == IOP_SPU_EFFECT_OFF)
    {
        return;
    }
    if (IsRoom(mMode))
    {
        ProcessRoom(inLeft, inRight, outLeft, outRight, frames);
    }
    else
    {
        ProcessEcho(inLeft, inRight, outLeft, outRight, frames, mMode == IOP_SPU_EFFECT_DELAY);
    }
}

int32_t SpuReverb::RunSide(int side, int32_t input)
{
    int32_t sum = 0;
    for (Line& comb : mCombs[side])
    {
        int32_t delayed = comb.mSamples[comb.mAt];
        // A one-pole low pass in the loop: high frequencies die away sooner, as in a room.
        comb.mDamped = delayed + Scale(comb.mDamped - delayed, mDamping);
        comb.mSamples[comb.mAt] = input + Scale(comb.mDamped, mFeedback);
        if (++comb.mAt == comb.mSamples.size())
        {
            comb.mAt = 0;
        }
        sum += delayed;
    }
    for (Line& pass : mAllPasses[side])
    {
        int32_t delayed = pass.mSamples[pass.mAt];
        pass.mSamples[pass.mAt] = sum + Scale(delayed, kAllPassGain);
        if (++pass.mAt == pass.mSamples.size())
        {
            pass.mAt = 0;
        }
        sum = delayed - sum;
    }
    return sum;
}

void SpuReverb::ProcessRoom(const int32_t* inLeft, const int32_t* inRight, int32_t* outLeft, int32_t* outRight,
                            int frames)
{
    for (int f = 0; f < frames; ++f)
    {
        if (mFirstOfPair)
        {
            mPairInput[0] = inLeft[f];
            mPairInput[1] = inRight[f];
        }
        else
        {
            // The pair's mean (its halves added before the shift, so that no rounding is lost twice).
            mPairOutput[0] = RunSide(0, (mPairInput[0] + inLeft[f]) >> (kRoomInputShift + 1));
            mPairOutput[1] = RunSide(1, (mPairInput[1] + inRight[f]) >> (kRoomInputShift + 1));
        }
        mFirstOfPair = !mFirstOfPair;
        outLeft[f] += mPairOutput[0];
        outRight[f] += mPairOutput[1];
    }
}

void SpuReverb::ProcessEcho(const int32_t* inLeft, const int32_t* inRight, int32_t* outLeft, int32_t* outRight,
                            int frames, bool crossed)
{
    Line& left = mEcho[0];
    Line& right = mEcho[1];
    uint32_t length = uint32_t(left.mSamples.size());
    for (int f = 0; f < frames; ++f)
    {
        int32_t delayedLeft = left.mSamples[left.mAt];
        int32_t delayedRight = right.mSamples[left.mAt];
        left.mSamples[left.mAt] = inLeft[f] + Scale(crossed ? delayedRight : delayedLeft, mFeedback);
        right.mSamples[left.mAt] = inRight[f] + Scale(crossed ? delayedLeft : delayedRight, mFeedback);
        if (++left.mAt == length)
        {
            left.mAt = 0;
        }
        outLeft[f] += delayedLeft;
        outRight[f] += delayedRight;
    }
}
