/*
 * Maps nested loading work onto one running value and hands it to a callback. Stages form a stack:
 * a push carves a range from the innermost one, updates move the value inside it, and a pop sets
 * the value to its end.
 */
#include "core/objectfile/LoadProgress.h"

namespace
{

float Clamp(float value, float low, float high)
{
    return value < low ? low : (value > high ? high : value);
}

} // namespace

LoadProgress::LoadProgress(LoadProgressCallback callback, uint32_t userData, const String& name, float from, float to,
                           float step)
    : mCallback(callback != nullptr ? callback : &LoadProgress::NoReport), mUserData(userData)
{
    Reset(name, from, to, step);
    Report(true);
}

LoadProgress::LoadProgress(const String& name) : mCallback(&LoadProgress::NoReport), mUserData(0)
{
    Reset(name, 0.0f, 100.0f, 0.1f);
    Report(true);
}

void LoadProgress::Reset(const String& name, float from, float to, float step)
{
    mStages.Clear(true);
    mStep = step;
    mCurrent = from;
    mLastReported = from;
    LoadStage stage;
    stage.mName = name;
    stage.mFrom = from;
    stage.mTo = to;
    mStages.Add(stage);
}

// On a stage of 0 to 100 with the value at 20, a fraction of 0.5 gives the range 20 to 70.
void LoadProgress::PushStage(const String& name, float fraction)
{
    LoadStage stage;
    stage.mName = name;
    stage.mFrom = mCurrent;
    stage.mTo = mCurrent;
    if (!mStages.IsEmpty())
    {
        const LoadStage& outer = mStages.GetLast();
        stage.mTo = Clamp(mCurrent + fraction * (outer.mTo - outer.mFrom), outer.mFrom, outer.mTo);
    }
    mStages.Add(stage);
    Report(true);
}

void LoadProgress::PopStage()
{
    if (mStages.IsEmpty())
    {
        return;
    }
    mCurrent = mStages.GetLast().mTo;
    // Removed before the report, so the callback finds the enclosing stage innermost.
    mStages.RemoveAt(mStages.GetCount() - 1);
    Report(true);
}

void LoadProgress::Update(float done, float total)
{
    if (mStages.IsEmpty())
    {
        return;
    }
    const LoadStage& stage = mStages.GetLast();
    // Nothing to do is all done: the stage's end, not a division by zero.
    float value = total != 0.0f ? stage.mFrom + done * (stage.mTo - stage.mFrom) / total : stage.mTo;
    mCurrent = Clamp(value, stage.mFrom, stage.mTo);
    Report(false);
}

void LoadProgress::Report(bool forced)
{
    // Growth of exactly one step, or a fall, stays unreported.
    if (!forced && !(mLastReported + mStep < mCurrent))
    {
        return;
    }
    mCallback(this, forced);
    // Set after the callback, which can still read the previously reported value.
    mLastReported = mCurrent;
}
