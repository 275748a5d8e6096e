#pragma once

#include <cstdint>

// The AI's one random generator, owned by the AI manager: a 32-bit linear congruential state, 0 at construction and
// again at level start. Every draw, whatever form it takes, is exactly one step (s' = s x 1664525 + 1013904223), and
// each form is computed from the state before the step, so the first draw of a level is 0.0. The order of draws is
// behaviour: goals, actions, perception and the game's AI all draw here in the order they run. The engine's global
// generator is another state and is never touched.
//
// A draw names its site (a constant text) for the draw log: a test installs a hook that sees (site, old state) before
// each step. The hook only observes; it must not draw, and the generator's result does not depend on it. Main thread
// only.
class AIRandom
{
public:
    using DrawHook = void (*)(void* context, const char* site, uint32_t oldState);

    static constexpr uint32_t kMultiplier = 1664525u;
    static constexpr uint32_t kIncrement = 1013904223u;

    // A float in [0, 1): the upper 23 bits of the old state as the mantissa of a float in [1, 2), less 1.0.
    float Float(const char* site);
    // (old state >> 16) mod count; 0 when count is 0 or negative (the step is still taken).
    int32_t Below(const char* site, int32_t count);
    // The old state's sign bit, 0 or 1.
    uint32_t TopBit(const char* site);
    // The old state's top 8 bits modulo 10, 0 to 9.
    uint32_t Top8Mod10(const char* site);
    // The old state itself, for the callers that reduce it their own way.
    uint32_t Raw(const char* site);

    uint32_t GetState() const { return mState; }
    // Level start sets 0; tests and headless runs set any state.
    void SetState(uint32_t state) { mState = state; }

    // One hook for every generator of the process (there is one AI manager at a time); null removes it.
    static void SetDrawHook(DrawHook hook, void* context);

private:
    // Returns the old state and takes the one step.
    uint32_t Step(const char* site);

    uint32_t mState = 0;
};
