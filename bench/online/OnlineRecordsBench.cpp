#include "online/OnlineLibrary.h"
#include "online/records/DrovmarkGameSettings.h"
#include "online/records/PersistentScriptGlobals.h"
#include "online/records/SettingsText.h"

#include "base/containers/Counted.h"

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace
{

constexpr int kNames = 1000;

// A game's options written as the hosting console sends them and read back as a joining one reads them.
void BM_SettingsTextRoundTrip(benchmark::State& state)
{
    SettingsTextFields fields;
    const int32_t options[kSettingsOptionCount] = {4, 16, 2, 1, 16, 2, 64, 0, 8, 16, 160};
    for (int i = 0; i < kSettingsOptionCount; ++i)
    {
        fields.mOptions[i] = options[i];
    }
    SettingsTextFields back;
    for (auto _ : state)
    {
        const String text = WriteSettingsText(fields);
        ReadSettingsText(text.GetText(), text.GetLength(), back);
        benchmark::DoNotOptimize(back.mOptions[kSettingsPlayerRanking]);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SettingsTextRoundTrip);

// A game's options packed into the lobby record as the host sends it and unpacked as a joining console reads it.
void BM_GameRecordRoundTrip(benchmark::State& state)
{
    RegisterOnline();
    Counted<DrovmarkGameSettings> settings(new DrovmarkGameSettings());
    settings->ApplyDefaults(kAttributeReasonDefault);
    settings->SetGameName(String("Benchmark game"));
    settings->mGameMode = 4;
    for (auto _ : state)
    {
        settings->FillGameRecord();
        settings->DecodeGameRecord();
        benchmark::DoNotOptimize(settings->mPlayerRanking);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GameRecordRoundTrip);

std::vector<std::string> MakeNames()
{
    std::vector<std::string> names;
    for (int i = 0; i < kNames; ++i)
    {
        names.push_back("MENU_VALUE_" + std::to_string(i));
    }
    return names;
}

// Names as the scripts pass them: Strings made once, whose hashes are cached after the first look-up.
void BM_PersistentScriptGlobalsLookup(benchmark::State& state)
{
    Counted<PersistentScriptGlobals> globals(new PersistentScriptGlobals());
    std::vector<String> keys;
    for (const std::string& name : MakeNames())
    {
        keys.emplace_back(name.c_str());
        globals->SetInt(keys.back(), static_cast<int32_t>(keys.size()));
    }
    for (auto _ : state)
    {
        int64_t sum = 0;
        for (const String& key : keys)
        {
            sum += globals->GetInt(key);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kNames);
}
BENCHMARK(BM_PersistentScriptGlobalsLookup);

void BM_UnorderedMapLookup(benchmark::State& state)
{
    std::unordered_map<std::string, int> map;
    const std::vector<std::string> names = MakeNames();
    for (const std::string& name : names)
    {
        map[name] = static_cast<int>(map.size() + 1);
    }
    for (auto _ : state)
    {
        int64_t sum = 0;
        for (const std::string& name : names)
        {
            sum += map.find(name)->second;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kNames);
}
BENCHMARK(BM_UnorderedMapLookup);

} // namespace
