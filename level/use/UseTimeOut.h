#pragma once

// The safety net of the use actions that wait on the hands or on streaming (a stow event, a switch event, a model
// set that must load): a wait that lasts longer than the time-out, in simulated seconds, gives up, is reported, and
// the action takes its normal way out. The time-out is a program-wide setting (10 s unless the game's settings say
// otherwise); the normal paths never come near it. Main thread only.
class UseTimeOut
{
public:
    static constexpr float kDefaultSeconds = 10.0f;

    static float GetSeconds();
    // A value that is not above 0 (or not a number) puts the default back.
    static void SetSeconds(float seconds);

    // Counts the seconds of one wait; true once the wait has lasted longer than the time-out, with a report naming
    // the action and what it waited for.
    bool Wait(float dt, const char* action, const char* awaited);
    // A new wait begins.
    void Reset() { mWaited = 0.0f; }
    float GetWaited() const { return mWaited; }

private:
    float mWaited = 0.0f;
};
