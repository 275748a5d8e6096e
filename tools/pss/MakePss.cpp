// pss: makes a ".pss" movie.
//   pss --out movie.pss --video stream.m2v [--wav sound.wav]
//   pss --out movie.pss --frames 'frames/%03d.png' [--rate 30] [--wav sound.wav]
//   pss --out movie.pss --generate 64x32 --count 60 [--rate 30] [--tone 1000]
// --video takes an MPEG-1/2 video elementary stream as it is; --frames and --generate have the system's ffmpeg encode
// the pictures (numbered image files, or a moving test pattern made here) as MPEG-2 video without B pictures. The
// sound is a 48 kHz 16-bit stereo WAV, or with --tone a sine of that frequency as long as the pictures; --sound adpcm
// writes it as the sound processor's ADPCM (for players in the ADPCM sound mode) instead of 16-bit PCM. The program
// stream itself is written here (PssWriter.h).

#include "host/spu2/SpuWavFile.h"
#include "tools/pss/PssWriter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
constexpr int kSoundRate = 48000;
constexpr int kToneAmplitude = 8000;
constexpr int kPatternMaxSide = 4096;

int Usage()
{
    std::fprintf(stderr,
                 "usage: pss --out movie.pss (--video stream.m2v | --frames pattern | --generate WxH --count N)\n"
                 "           [--rate fps] [--wav sound.wav | --tone hz] [--sound pcm|adpcm]\n");
    return 2;
}

bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Runs ffmpeg with the arguments (no shell) and waits for it; true when it succeeded.
bool RunFfmpeg(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), {"ffmpeg", "-loglevel", "error", "-y"});
    std::vector<char*> argv;
    for (std::string& argument : arguments)
    {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0)
    {
        std::fprintf(stderr, "pss: cannot run ffmpeg\n");
        return false;
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    {
        std::fprintf(stderr, "pss: ffmpeg failed\n");
        return false;
    }
    return true;
}

std::vector<std::string> EncoderArguments(const std::string& output)
{
    // No B pictures: the players show pictures in the order they are stored.
    return {"-c:v", "mpeg2video", "-q:v",    "3",  "-bf",        "0",   "-g",
            "15",   "-pix_fmt",   "yuv420p", "-f", "mpeg2video", output};
}

// A moving pattern: colour bars that slide by a few pixels per picture over a gradient, with a white square that
// marks the picture's number in binary along the top.
void WritePattern(const std::string& path, int width, int height, int count)
{
    std::ofstream out(path, std::ios::binary);
    std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
    for (int n = 0; n < count; ++n)
    {
        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
            {
                uint8_t* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
                int bar = ((x + n * 4) * 8 / width) % 8;
                p[0] = uint8_t((bar & 1) ? 220 : y * 255 / height);
                p[1] = uint8_t((bar & 2) ? 220 : x * 255 / width);
                p[2] = uint8_t((bar & 4) ? 220 : 64);
                int bit = x / 8;
                if (y < 8 && bit < 8 && ((n >> bit) & 1))
                {
                    p[0] = p[1] = p[2] = 255;
                }
            }
        }
        out.write(reinterpret_cast<const char*>(rgb.data()), std::streamsize(rgb.size()));
    }
}
} // namespace

int main(int argc, char** argv)
{
    std::string out, video, frames, generate, wav;
    int count = 0;
    double rate = 30.0;
    double tone = 0.0;
    PssSound sound;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        std::string key = argv[i];
        std::string value = argv[i + 1];
        if (key == "--out")
            out = value;
        else if (key == "--video")
            video = value;
        else if (key == "--frames")
            frames = value;
        else if (key == "--generate")
            generate = value;
        else if (key == "--count")
            count = std::atoi(value.c_str());
        else if (key == "--rate")
            rate = std::atof(value.c_str());
        else if (key == "--wav")
            wav = value;
        else if (key == "--tone")
            tone = std::atof(value.c_str());
        else if (key == "--sound" && (value == "pcm" || value == "adpcm"))
            sound.mFormat = value == "adpcm" ? PssSoundFormat::Adpcm : PssSoundFormat::Pcm;
        else
            return Usage();
    }
    if (out.empty() || (video.empty() == frames.empty() && generate.empty()) || rate <= 0.0)
    {
        return Usage();
    }
    std::string temporary = out + ".m2v";
    std::string rateText = std::to_string(rate);
    if (!frames.empty())
    {
        std::vector<std::string> arguments = {"-framerate", rateText, "-i", frames};
        std::vector<std::string> encoder = EncoderArguments(temporary);
        arguments.insert(arguments.end(), encoder.begin(), encoder.end());
        if (!RunFfmpeg(arguments))
        {
            return 1;
        }
        video = temporary;
    }
    else if (!generate.empty())
    {
        int width = 0, height = 0;
        if (std::sscanf(generate.c_str(), "%dx%d", &width, &height) != 2 || width < 16 || height < 16 ||
            width > kPatternMaxSide || height > kPatternMaxSide || count <= 0)
        {
            return Usage();
        }
        std::string raw = out + ".rgb";
        WritePattern(raw, width, height, count);
        std::vector<std::string> arguments = {"-f",     "rawvideo",   "-pix_fmt", "rgb24", "-s",
                                              generate, "-framerate", rateText,   "-i",    raw};
        std::vector<std::string> encoder = EncoderArguments(temporary);
        arguments.insert(arguments.end(), encoder.begin(), encoder.end());
        bool encoded = RunFfmpeg(arguments);
        std::remove(raw.c_str());
        if (!encoded)
        {
            return 1;
        }
        video = temporary;
    }
    std::vector<uint8_t> stream;
    if (!ReadFile(video, stream) || stream.empty())
    {
        std::fprintf(stderr, "pss: cannot read the video \"%s\"\n", video.c_str());
        return 1;
    }
    if (video == temporary)
    {
        std::remove(temporary.c_str());
    }
    bool withSound = false;
    if (!wav.empty())
    {
        SpuWavData data;
        std::string error;
        if (!SpuReadWav(wav.c_str(), data, error))
        {
            std::fprintf(stderr, "pss: %s\n", error.c_str());
            return 1;
        }
        if (data.mRate != kSoundRate || data.mChannels != 2)
        {
            std::fprintf(stderr, "pss: the sound must be 48 kHz stereo (it is %d Hz, %d channels)\n", data.mRate,
                         data.mChannels);
            return 1;
        }
        sound.mSamples = std::move(data.mSamples);
        withSound = true;
    }
    else if (tone > 0.0 && count > 0)
    {
        int soundFrames = int(count / rate * kSoundRate);
        for (int i = 0; i < soundFrames; ++i)
        {
            auto sample = int16_t(std::lround(kToneAmplitude * std::sin(2 * M_PI * tone * i / kSoundRate)));
            sound.mSamples.push_back(sample);
            sound.mSamples.push_back(sample);
        }
        withSound = true;
    }
    std::vector<uint8_t> movie = BuildPss(stream, withSound ? &sound : nullptr);
    std::ofstream file(out, std::ios::binary);
    file.write(reinterpret_cast<const char*>(movie.data()), std::streamsize(movie.size()));
    if (!file)
    {
        std::fprintf(stderr, "pss: cannot write \"%s\"\n", out.c_str());
        return 1;
    }
    return 0;
}
