/*
 * Turns recipe text into interleaved 16-bit sound in two passes. The first reads line by line,
 * applying settings and collecting events, and stops at the first bad line; the second adds the
 * events into one buffer of doubles, rounded and clamped at the very end. Rate, channels and
 * length hold for the whole recipe wherever they stand, so rendering waits until the last line is
 * read. The caller's sound is written after all checks have passed, so a refused recipe leaves it
 * as it was.
 */
#include "tools/vag/SoundRecipe.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <vector>

namespace
{
// The messages in SynthesizeRecipe spell out these limits as text, so a changed limit needs its
// message changed too.
constexpr int kDefaultRate = 22050;
constexpr int kMinRate = 8000;
constexpr int kMaxRate = 48000;
constexpr int kMaxChannels = 8;
constexpr double kDefaultFade = 0.005;
constexpr double kMaxFade = 1;
// Longest sound a recipe may make: a minute.
constexpr double kMaxSeconds = 60;
constexpr double kFullScale = 32767;

enum class Kind
{
    Tone,
    Sweep,
    Noise,
};

struct Event
{
    Kind mKind = Kind::Tone;
    int mChannel = -1; // -1: all
    double mStart = 0;
    double mDuration = 0;
    double mFrom = 0;
    double mTo = 0;
    double mAmplitude = 0;
    uint32_t mSeed = 0;
    double mFade = kDefaultFade;
};

bool Fail(std::string& error, int line, const std::string& why)
{
    error = "line " + std::to_string(line) + ": " + why;
    return false;
}

// The next value of a seeded xorshift generator, in [-1, 1].
double NextNoise(uint32_t& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return double(state) / double(UINT32_MAX) * 2 - 1;
}

// Adds one event to the interleaved mix. Start and length round to frames separately, so an event
// can reach a frame past the end of the mix; the bound on frames in the loop stops that, and also
// cuts events that outlast a given length.
void Render(const Event& event, int rate, int channels, std::vector<double>& mix, size_t frames)
{
    size_t first = size_t(std::llround(event.mStart * rate));
    size_t count = size_t(std::llround(event.mDuration * rate));
    // Half the duration caps the fade, so rise and fall do not overlap. The default 0.005 s at
    // 22050 Hz gives 110.25 frames; an event of 0.004 s gets 0.002 s, or 44.1 frames.
    double ramp = std::min(event.mFade, event.mDuration / 2) * rate;
    double phase = 0;
    // Xorshift turns 0 into 0 forever, which would give a constant -1, so seed 0 plays as seed 1.
    uint32_t noise = event.mSeed ? event.mSeed : 1;
    for (size_t i = 0; i < count && first + i < frames; ++i)
    {
        double t = double(i) / rate;
        // Frame 0 has gain 0, and the fall would reach 0 one frame after the event's last. Fade 0
        // skips the division and keeps the gain at 1.
        double envelope = ramp > 0 ? std::min({1.0, double(i) / ramp, double(count - i) / ramp}) : 1.0;
        double value = 0;
        switch (event.mKind)
        {
            case Kind::Tone:
                value = std::sin(2 * M_PI * event.mFrom * t);
                break;
            case Kind::Sweep:
            {
                // The phase is summed frame by frame because the frequency moves: sin(2 pi f t)
                // with this f would glide twice as fast, ending a sweep from 100 to 200 Hz at 300
                // Hz.
                double frequency = event.mFrom + (event.mTo - event.mFrom) * t / event.mDuration;
                value = std::sin(phase);
                phase += 2 * M_PI * frequency / rate;
                break;
            }
            case Kind::Noise:
                value = NextNoise(noise);
                break;
        }
        value *= envelope * event.mAmplitude * kFullScale;
        for (int c = 0; c < channels; ++c)
        {
            if (event.mChannel < 0 || event.mChannel == c)
            {
                mix[(first + i) * size_t(channels) + size_t(c)] += value;
            }
        }
    }
}
} // namespace

bool SynthesizeRecipe(const std::string& text, SpuWavData& sound, std::string& error)
{
    int rate = kDefaultRate;
    int channels = 1;
    double length = -1;
    double fade = kDefaultFade;
    std::vector<Event> events;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number)
    {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string word;
        if (!(words >> word))
        {
            continue;
        }
        if (word == "rate" || word == "channels" || word == "length" || word == "fade")
        {
            double value = 0;
            std::string rest;
            // The second read has to fail: a word left over refuses the line, as in "rate 22050
            // Hz".
            if (!(words >> value) || (words >> rest))
            {
                return Fail(error, number, "\"" + word + "\" takes one number");
            }
            if (word == "rate" && (value < kMinRate || value > kMaxRate || value != std::floor(value)))
            {
                return Fail(error, number, "the rate is a whole number from 8000 to 48000");
            }
            if (word == "channels" && (value < 1 || value > kMaxChannels || value != std::floor(value)))
            {
                return Fail(error, number, "there are 1 to 8 channels");
            }
            // Written as a negated range so that a NaN, which fails both comparisons, is refused
            // too.
            if (word == "length" && !(value > 0 && value <= kMaxSeconds))
            {
                return Fail(error, number, "the length is above 0 and at most 60 seconds");
            }
            if (word == "fade" && !(value >= 0 && value <= kMaxFade))
            {
                return Fail(error, number, "the fade is 0 to 1 second");
            }
            if (word == "rate")
            {
                rate = int(value);
            }
            else if (word == "channels")
            {
                channels = int(value);
            }
            else if (word == "fade")
            {
                fade = value;
            }
            else
            {
                length = value;
            }
            continue;
        }
        Event event;
        if (word == "tone" || word == "sweep" || word == "noise")
        {
            event.mKind = word == "tone" ? Kind::Tone : word == "sweep" ? Kind::Sweep : Kind::Noise;
        }
        else
        {
            return Fail(error, number, "\"" + word + "\" is neither a setting nor an event");
        }
        std::string channel;
        // Once a read fails the later ones fail as well, so one test of words.fail() below covers
        // all the parameters.
        words >> channel >> event.mStart >> event.mDuration;
        // Read as a double so that a negative or too large seed can be seen and refused; a
        // fraction is dropped, so 2.7 seeds as 2.
        double seed = 0;
        switch (event.mKind)
        {
            case Kind::Tone:
                words >> event.mFrom >> event.mAmplitude;
                break;
            case Kind::Sweep:
                words >> event.mFrom >> event.mTo >> event.mAmplitude;
                break;
            case Kind::Noise:
                words >> event.mAmplitude >> seed;
                break;
        }
        std::string rest;
        if (words.fail() || (words >> rest))
        {
            return Fail(error, number, "\"" + word + "\" has the wrong parameters");
        }
        if (channel == "all")
        {
            event.mChannel = -1;
        }
        else if (channel.size() == 1 && channel[0] >= '0' && channel[0] < '0' + kMaxChannels)
        {
            event.mChannel = channel[0] - '0';
        }
        else
        {
            return Fail(error, number, "the channel is a number or \"all\"");
        }
        if (!(event.mStart >= 0 && event.mDuration > 0 && event.mStart + event.mDuration <= kMaxSeconds))
        {
            return Fail(error, number, "the event must lie within 60 seconds and last a while");
        }
        if (!(event.mAmplitude >= 0 && event.mAmplitude <= 1) || !(event.mFrom >= 0 && event.mTo >= 0) ||
            !(seed >= 0 && seed <= UINT32_MAX))
        {
            return Fail(error, number, "amplitudes are 0 to 1, frequencies and seeds not negative");
        }
        event.mSeed = uint32_t(seed);
        event.mFade = fade;
        events.push_back(event);
    }
    double end = 0;
    for (const Event& event : events)
    {
        // Checked after the last line because a "channels" line may follow the events it affects.
        if (event.mChannel >= channels)
        {
            error = "an event plays on channel " + std::to_string(event.mChannel) + " of " + std::to_string(channels);
            return false;
        }
        end = std::max(end, event.mStart + event.mDuration);
    }
    // A length given cuts what lasts longer.
    length = length > 0 ? length : end;
    // Reached with neither a length nor an event; a length alone passes and gives silence.
    if (length <= 0)
    {
        error = "the recipe makes no sound";
        return false;
    }
    size_t frames = size_t(std::llround(length * rate));
    std::vector<double> mix(frames * size_t(channels), 0);
    for (const Event& event : events)
    {
        Render(event, rate, channels, mix, frames);
    }
    sound.mRate = rate;
    sound.mChannels = channels;
    sound.mSamples.resize(mix.size());
    for (size_t i = 0; i < mix.size(); ++i)
    {
        // Clamping waits for the full sum, so loud events that cancel are not distorted, while two
        // full-scale peaks that agree, 65534, become 32767.
        sound.mSamples[i] = int16_t(std::clamp<double>(std::round(mix[i]), INT16_MIN, INT16_MAX));
    }
    return true;
}
