// pss: makes a ".pss" movie.
//   pss --out movie.pss --video stream.m2v [--wav sound.wav]
//   pss --out movie.pss --frames 'frames/%03d.png' [--rate 30] [--wav sound.wav]
//   pss --out movie.pss --generate 64x32 --count 60 [--rate 30] [--tone 1000]
// --video takes an MPEG-1/2 video elementary stream as it is (anything else is refused); --frames and --generate have
// the system's ffmpeg encode the pictures (numbered image files, or a moving test pattern made here, at most 10000
// pictures) as MPEG-2 video without B pictures, through pipes: no file but the movie is written. The sound is a 48 kHz
// 16-bit stereo WAV, or with --tone a sine of that frequency as long as the pictures; --sound adpcm writes it as the
// sound processor's ADPCM (for players in the ADPCM sound mode) instead of 16-bit PCM. The program stream itself is
// written here (PssWriter.h).

#include "host/commandline/OptionReader.h"
#include "host/spu2/SpuWavFile.h"
#include "tools/pss/PssWriter.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
constexpr int kSoundRate = 48000;
constexpr int kToneAmplitude = 8000;
constexpr int kPatternMinSide = 16;
constexpr int kPatternMaxSide = 4096;
// A made-up movie is a test pattern: ten thousand pictures, and a billion pixels in all, are more than any needs.
constexpr int kMaxPictures = 10000;
constexpr long long kMaxPatternPixels = 1LL << 30;

constexpr const char* kUsage =
    "pss --out movie.pss (--video stream.m2v | --frames pattern | --generate WxH --count N)\n"
    "           [--rate fps] [--wav sound.wav | --tone hz] [--sound pcm|adpcm]";
// A picture rate and a tone a player could have (the sound is 48 kHz: a tone up to its half).
constexpr double kMinRate = 1.0;
constexpr double kMaxRate = 120.0;
constexpr double kMaxTone = 24000.0;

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

// Runs ffmpeg with the arguments (no shell) and waits for it; true when it succeeded. Its standard input is fed by
// `feed` on a thread of its own (or is empty), and its standard output, the encoded video, is kept in `video`: nothing
// passes through a file, so a run that fails or is killed leaves nothing behind.
bool RunFfmpeg(std::vector<std::string> arguments, const std::function<void(int)>& feed, std::vector<uint8_t>& video)
{
    arguments.insert(arguments.begin(), {"ffmpeg", "-nostdin", "-loglevel", "error", "-y"});
    if (feed)
    {
        // -nostdin stops ffmpeg reading commands from its input; the pictures it reads as the named input pipe:0.
        arguments.erase(arguments.begin() + 1);
    }
    std::vector<char*> argv;
    for (std::string& argument : arguments)
    {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    int input[2];
    int output[2];
    if (pipe2(input, O_CLOEXEC) != 0)
    {
        std::perror("pss: pipe");
        return false;
    }
    if (pipe2(output, O_CLOEXEC) != 0)
    {
        std::perror("pss: pipe");
        close(input[0]);
        close(input[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, "ffmpeg", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(input[0]);
    close(output[1]);
    if (spawned != 0)
    {
        std::fprintf(stderr, "pss: cannot run ffmpeg\n");
        close(input[1]);
        close(output[0]);
        return false;
    }
    std::thread feeder(
        [&feed, fd = input[1]]()
        {
            if (feed)
            {
                feed(fd);
            }
            close(fd);
        });
    uint8_t buffer[65536];
    for (;;)
    {
        const ssize_t got = read(output[0], buffer, sizeof(buffer));
        if (got > 0)
        {
            video.insert(video.end(), buffer, buffer + got);
        }
        else if (got == 0 || errno != EINTR)
        {
            break;
        }
    }
    close(output[0]);
    feeder.join();
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    {
        std::fprintf(stderr, "pss: ffmpeg failed\n");
        return false;
    }
    return true;
}

// Writes all the bytes, or stops when the reader has gone (ffmpeg failed: it says why).
bool WriteAll(int fd, const uint8_t* bytes, size_t size)
{
    while (size > 0)
    {
        const ssize_t written = write(fd, bytes, size);
        if (written < 0 && errno == EINTR)
        {
            continue;
        }
        if (written <= 0)
        {
            return false;
        }
        bytes += written;
        size -= size_t(written);
    }
    return true;
}

std::vector<std::string> EncoderArguments()
{
    // No B pictures: the players show pictures in the order they are stored.
    return {"-c:v", "mpeg2video", "-q:v",    "3",  "-bf",        "0",     "-g",
            "15",   "-pix_fmt",   "yuv420p", "-f", "mpeg2video", "pipe:1"};
}

// An MPEG-1/2 video elementary stream opens with a sequence header and holds at least one picture.
bool IsVideoElementaryStream(const std::vector<uint8_t>& stream)
{
    constexpr uint8_t kSequenceHeader[] = {0, 0, 1, 0xB3};
    constexpr uint8_t kPictureStart[] = {0, 0, 1, 0};
    return stream.size() >= sizeof(kSequenceHeader) &&
           std::equal(std::begin(kSequenceHeader), std::end(kSequenceHeader), stream.begin()) &&
           std::search(stream.begin(), stream.end(), std::begin(kPictureStart), std::end(kPictureStart)) !=
               stream.end();
}

// A moving pattern: colour bars that slide by a few pixels per picture over a gradient, with a white square that
// marks the picture's number in binary along the top.
void WritePattern(int fd, int width, int height, int count)
{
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
        if (!WriteAll(fd, rgb.data(), rgb.size()))
        {
            return;
        }
    }
}
} // namespace

int main(int argc, char** argv)
{
    // A write to ffmpeg after it has failed answers an error instead of ending the program.
    std::signal(SIGPIPE, SIG_IGN);
    std::string out, video, frames, wav;
    long long count = 0;
    double rate = 30.0;
    double tone = 0.0;
    int width = 0;
    int height = 0;
    int format = 0;
    PssSound sound;
    OptionReader reader("pss", kUsage);
    reader.Text("--out", out)
        .Text("--video", video)
        .Text("--frames", frames)
        .Size("--generate", width, height, kPatternMinSide, kPatternMaxSide)
        .Integer("--count", count, 1, kMaxPictures)
        .Real("--rate", rate, kMinRate, kMaxRate)
        .Text("--wav", wav)
        .Real("--tone", tone, 0.0, kMaxTone)
        .Choice("--sound", format, {"pcm", "adpcm"});
    if (!reader.Read(argc, argv))
    {
        return reader.ExitStatus();
    }
    sound.mFormat = format == 1 ? PssSoundFormat::Adpcm : PssSoundFormat::Pcm;
    const bool generated = width > 0;
    if (out.empty() || int(!video.empty()) + int(!frames.empty()) + int(generated) != 1)
    {
        return reader.Refuse("--out and one of --video, --frames and --generate are needed");
    }
    if (generated && count == 0)
    {
        return reader.Refuse("--generate needs --count");
    }
    const std::string generate = std::to_string(width) + "x" + std::to_string(height);
    std::string rateText = std::to_string(rate);
    std::vector<uint8_t> stream;
    if (!frames.empty())
    {
        std::vector<std::string> arguments = {"-framerate", rateText, "-i", frames};
        std::vector<std::string> encoder = EncoderArguments();
        arguments.insert(arguments.end(), encoder.begin(), encoder.end());
        if (!RunFfmpeg(arguments, nullptr, stream))
        {
            return 1;
        }
    }
    else if (generated)
    {
        if (double(width) * double(height) * double(count) > double(kMaxPatternPixels))
        {
            std::fprintf(stderr, "pss: %lld pictures of %dx%d are more than the pattern's %lld pixels\n", count, width,
                         height, kMaxPatternPixels);
            return 2;
        }
        std::vector<std::string> arguments = {"-f",     "rawvideo",   "-pix_fmt", "rgb24", "-s",
                                              generate, "-framerate", rateText,   "-i",    "pipe:0"};
        std::vector<std::string> encoder = EncoderArguments();
        arguments.insert(arguments.end(), encoder.begin(), encoder.end());
        if (!RunFfmpeg(
                arguments, [&](int fd) { WritePattern(fd, width, height, int(count)); }, stream))
        {
            return 1;
        }
    }
    else if (!ReadFile(video, stream))
    {
        std::fprintf(stderr, "pss: cannot read the video \"%s\"\n", video.c_str());
        return 1;
    }
    if (!IsVideoElementaryStream(stream))
    {
        std::fprintf(stderr,
                     "pss: the video%s%s%s is not an MPEG-1/2 video elementary stream (no sequence header at its "
                     "start, or no picture)\n",
                     video.empty() ? "" : " \"", video.c_str(), video.empty() ? "" : "\"");
        return 1;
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
    file.close();
    if (!file)
    {
        std::fprintf(stderr, "pss: cannot write \"%s\"\n", out.c_str());
        std::remove(out.c_str());
        return 1;
    }
    return 0;
}
