/*
 * Holds a local game's phase and start time; phase changes are ignored while HasPhase is false.
 */
#include "online/main/LocalGamePhase.h"

void LocalGamePhase::Create(bool /*host*/)
{
    mCreated = true;
    mPhase = kPreGame;
    mReady = 0;
    mGameStart = mClock();
}

void LocalGamePhase::SetPhase(int32_t phase)
{
    if (!HasPhase())
    {
        return;
    }
    // Setting kInGame again keeps the running game's start time.
    if (phase == kInGame && mPhase != kInGame)
    {
        mGameStart = mClock();
    }
    mPhase = phase;
}
