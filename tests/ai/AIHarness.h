#pragma once

#include "ai/agents/AIManager.h"

#include <cstdint>
#include <string>
#include <vector>

// The deterministic harness of the AI's tests: a draw log that writes each draw of the AI generator into a trace as
// "rng <site> 0x<old state>", a clock driver that steps the AI as the game's frame does (the time accumulated in f32,
// which is part of the contract: 30 x 0.2f is 5.9999986, not 6), and one-line traces compared with goldens under
// tests/data/ai/ (AI_UPDATE_GOLDEN=1 rewrites them; their diffs are reviewed like code). The hooks only observe: they
// never draw, allocate in the AI's containers or change an order.

// While it lives, every draw of the AI generator adds its line to the trace.
class AIDrawLog
{
public:
    explicit AIDrawLog(std::vector<std::string>& trace);
    ~AIDrawLog();

    AIDrawLog(const AIDrawLog&) = delete;
    AIDrawLog& operator=(const AIDrawLog&) = delete;

private:
    static void Record(void* context, const char* site, uint32_t oldState);
};

// Steps a manager: the time goes on by the step in f32, then UpdateWorld, then every individual's body with the slice
// {time, step}.
class AIClockDriver
{
public:
    AIClockDriver(AIManager& manager, float start) : mManager(manager), mTime(start) {}

    void Tick(float step);
    void Run(float step, int ticks);
    float GetTime() const { return mTime; }

private:
    AIManager& mManager;
    float mTime;
};

// Compares the trace with tests/data/ai/<name>.trace line by line, or writes the file when AI_UPDATE_GOLDEN=1. A
// missing golden fails with how to make it.
void ExpectGoldenTrace(const char* name, const std::vector<std::string>& trace);
// The golden's lines (empty when it is missing).
std::vector<std::string> ReadGoldenTrace(const char* name);
