#pragma once

#include "base/containers/Array.h"
#include "base/containers/String.h"

#include <cstdint>

class LoadProgress;

// Called on every report; forced for the beginning and end of a stage.
using LoadProgressCallback = void (*)(LoadProgress* progress, bool forced);

// One stage of a load: the part of the enclosing range it covers.
struct LoadStage
{
    String mName;
    float mFrom = 0.0f;
    float mTo = 0.0f;
};

// How far a long load has come, on a scale the owner chooses. Nested work opens a stage that covers a fraction of the
// enclosing stage's range from the present value on, so each loader knows only its own fraction. The callback hears
// of growth by at least a step, and always of a stage's beginning and end.
class LoadProgress
{
public:
    LoadProgress(LoadProgressCallback callback, uint32_t userData, const String& name, float from, float to,
                 float step);
    // The scale 0 to 100, a step of 0.1 and a callback that does nothing.
    explicit LoadProgress(const String& name);

    // Drops every stage and starts again with one; no report.
    void Reset(const String& name, float from, float to, float step);
    void PushStage(const String& name, float fraction);
    void PopStage();
    // `done` out of `total` of the innermost stage; a total of 0 counts as complete.
    void Update(float done, float total);
    void Report(bool forced);

    float GetCurrent() const { return mCurrent; }
    float GetLastReported() const { return mLastReported; }
    float GetStep() const { return mStep; }
    uint32_t GetUserData() const { return mUserData; }
    const Array<LoadStage>& GetStages() const { return mStages; }

private:
    static void NoReport(LoadProgress*, bool) {}

    LoadProgressCallback mCallback;
    uint32_t mUserData;
    float mStep = 0.0f;
    float mCurrent = 0.0f;
    float mLastReported = 0.0f;
    Array<LoadStage> mStages;
};
