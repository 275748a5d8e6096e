// bench_localizer: the game's localizer on one thread, with its files on an in-memory "appdir:".
//
//   LoadTopic/10000: a topic of 10,000 texts (keys "Key00000" ..., texts of 40 to 80 characters) loaded again through
//     the game's localizer, as a language change or the level start loads it: the table emptied, the file read and
//     every record checked and inserted. The target is under 10 ms.
//   LookUp: one key's text looked up in that topic, and a text with two references expanded.

#include "base/containers/String.h"
#include "base/files/FileSystem.h"
#include "base/system/ConsoleSystem.h"
#include "game/GameLibrary.h"
#include "game/text/QJLocalizer.h"
#include "host/system/HostSystem.h"
#include "tests/support/MemoryFileDevice.h"
#include "tools/simpletext/SimpleTextWriter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
QJLocalizer* gLocalizer = nullptr;

std::string MakeTopic(int count)
{
    std::vector<simpletext::Entry> entries;
    entries.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        char key[16];
        std::snprintf(key, sizeof(key), "Key%05d", i);
        std::string text = "The localized text number " + std::to_string(i) + " reads";
        text.append(static_cast<size_t>(40 + i % 41) - (text.size() < 40 ? text.size() : 40), '.');
        entries.push_back({key, text});
    }
    return simpletext::Encode(entries);
}

void LoadTopic(benchmark::State& state)
{
    const String topic("Big");
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(gLocalizer->LoadStrings(topic));
    }
    state.counters["texts"] = static_cast<double>(gLocalizer->FindTopic(topic)->GetStringCount());
}
BENCHMARK(LoadTopic)->Name("LoadTopic/10000")->Unit(benchmark::kMillisecond);

void LookUp(benchmark::State& state)
{
    const String topic("Big");
    const String key("Key04321");
    const String text("Before $Big.Key00007$ and $Big.Key09999$ after");
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(gLocalizer->GetStringByInGameID(topic, key));
        benchmark::DoNotOptimize(ExpandLocalizedText(text, gLocalizer));
    }
}
BENCHMARK(LookUp);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    HostSetTimeMode(HostTimeMode::Virtual);
    CreateSystem();
    RegisterGameClasses();
    int status = 1;
    auto* device = new MemoryFileDevice("appdir:");
    if (FileSystem::Mount("appdir:", device, false))
    {
        device->SetFile("Localized/English/Big/SimpleText.dat", MakeTopic(10000));
        {
            Counted<QJLocalizer> localizer(new QJLocalizer());
            localizer->SetLanguageName(String("English"));
            gLocalizer = localizer.Get();
            if (localizer->LoadStrings(String("Big")) && localizer->FindTopic(String("Big"))->GetStringCount() == 10000)
            {
                benchmark::RunSpecifiedBenchmarks();
                status = 0;
            }
            else
            {
                std::fprintf(stderr, "bench_localizer: the topic did not load whole\n");
            }
            gLocalizer = nullptr;
        }
        FileSystem::UnmountAll();
    }
    benchmark::Shutdown();
    DestroySystem();
    return status;
}
