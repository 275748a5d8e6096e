#pragma once

#include "base/containers/Array.h"
#include "base/math/ConvexVolume.h"
#include "core/world/CameraViewService.h"

// The recording fake of the cameras' views: it answers the volumes a test puts in mVolumes for every database and
// counts the questions (a question writes no transcript line). Installed while it lives; what was installed before
// comes back when it goes.
class RecordingCameraViews : public CameraViewService
{
public:
    RecordingCameraViews() { mPrevious = CameraViewService::Install(this); }
    ~RecordingCameraViews() override { CameraViewService::Install(mPrevious); }
    RecordingCameraViews(const RecordingCameraViews&) = delete;
    RecordingCameraViews& operator=(const RecordingCameraViews&) = delete;

    void GetViewVolumes(ObjectDatabase*, Array<ConvexVolume>& volumes) override
    {
        ++mQuestions;
        for (const ConvexVolume& volume : mVolumes)
        {
            volumes.Add(volume);
        }
    }

    Array<ConvexVolume> mVolumes;
    int mQuestions = 0;

private:
    CameraViewService* mPrevious = nullptr;
};
