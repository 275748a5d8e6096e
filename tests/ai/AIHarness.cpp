/*
 * Records what the AI does as lines of text and checks them against a stored trace. The draw log
 * hangs a hook on the AI's random generator for as long as it lives, the clock driver moves the
 * manager and then the bodies on, and the comparison reads or rewrites the stored file. The trace
 * vector stays the caller's and must outlive the log that appends to it.
 */
#include "tests/ai/AIHarness.h"

#include "ai/agents/AIAgent.h"
#include "ai/agents/AIRandom.h"
#include "ai/agents/AITimeSlice.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace
{

std::string GoldenPath(const char* name)
{
    return std::string(DROVMARK_TEST_DATA) + "/ai/" + name + ".trace";
}

} // namespace

AIDrawLog::AIDrawLog(std::vector<std::string>& trace)
{
    AIRandom::SetDrawHook(&AIDrawLog::Record, &trace);
}

AIDrawLog::~AIDrawLog()
{
    // Clears the hook instead of putting an earlier one back, so logs must not be nested.
    AIRandom::SetDrawHook(nullptr, nullptr);
}

void AIDrawLog::Record(void* context, const char* site, uint32_t oldState)
{
    char line[96];
    // The fixed parts take 15 characters, so a site name of up to 80 fits; a longer one cuts
    // digits off the state.
    std::snprintf(line, sizeof(line), "rng %s 0x%08X", site, oldState);
    static_cast<std::vector<std::string>*>(context)->push_back(line);
}

void AIClockDriver::Tick(float step)
{
    mTime += step;
    mManager.UpdateWorld(mTime);
    const AITimeSlicedList& individuals = mManager.GetAgents();
    const AITimeSlice slice{mTime, step};
    for (int32_t i = 0; i < individuals.GetCount(); ++i)
    {
        individuals[i]->UpdateBody(slice);
    }
}

void AIClockDriver::Run(float step, int ticks)
{
    for (int i = 0; i < ticks; ++i)
    {
        Tick(step);
    }
}

std::vector<std::string> ReadGoldenTrace(const char* name)
{
    std::vector<std::string> lines;
    std::ifstream file(GoldenPath(name));
    for (std::string line; std::getline(file, line);)
    {
        lines.push_back(line);
    }
    return lines;
}

void ExpectGoldenTrace(const char* name, const std::vector<std::string>& trace)
{
    const std::string path = GoldenPath(name);
    const char* update = std::getenv("AI_UPDATE_GOLDEN");
    if (update != nullptr && std::strcmp(update, "1") == 0)
    {
        std::ofstream file(path, std::ios::trunc);
        for (const std::string& line : trace)
        {
            file << line << '\n';
        }
        ASSERT_TRUE(file.good()) << "could not write " << path;
        return;
    }
    // Checked apart, because ReadGoldenTrace gives no lines for a missing file, which an empty
    // trace would match.
    std::ifstream probe(path);
    ASSERT_TRUE(probe.good()) << path << " is missing; AI_UPDATE_GOLDEN=1 writes it";
    const std::vector<std::string> golden = ReadGoldenTrace(name);
    const size_t common = golden.size() < trace.size() ? golden.size() : trace.size();
    for (size_t i = 0; i < common; ++i)
    {
        ASSERT_EQ(trace[i], golden[i]) << name << ".trace line " << (i + 1);
    }
    ASSERT_EQ(trace.size(), golden.size()) << name << ".trace: another number of lines";
}
