#pragma once

#include "base/system/PadDevice.h"
#include "base/system/PadReading.h"
#include "entity/control/PadKeys.h"
#include "entity/services/PadManagerService.h"
#include "entity/services/PlayerProfileService.h"
#include "tests/support/ServiceTranscript.h"

#include <vector>

// The fakes of what the pad controllers read and drive: a pad that replays a table of readings, one per update, a
// pad manager that lends a scripted pad per port and a player profile with the default bindings and settable options
// (the rumble manager's fake is in RecordingRumbleManager.h).

// A pad whose updates replay mReadings in order; after the last one it keeps giving the last. A disconnected pad
// reads nothing.
class ScriptedPad : public ControllerDevice
{
public:
    [[nodiscard]] bool Open(int) override { return true; }
    void Close() override {}
    bool IsConnected() override { return mConnected; }
    bool Update(PadReading* out) override;
    void SetDeadZones(float, float, float, float) override {}

    // A reading with the sticks (left X, left Y, right X, right Y) and the buttons of the given key codes (0 to 15)
    // fully down.
    static PadReading Make(float leftX, float leftY, float rightX, float rightY, std::vector<int> keys = {});

    std::vector<PadReading> mReadings;
    size_t mNext = 0;
    bool mConnected = true;
    int mUpdates = 0;
};

class RecordingPadManager : public PadManagerService
{
public:
    explicit RecordingPadManager(ServiceTranscript& transcript) : mTranscript(transcript) {}

    ControllerDevice* AcquirePad(int port) override;
    bool ReleasePad(int port) override;

    ScriptedPad mPads[2];
    bool mInUse[2] = {};

private:
    ServiceTranscript& mTranscript;
};

class RecordingPlayerProfile : public PlayerProfileService
{
public:
    RecordingPlayerProfile();

    int32_t GetBinding(int action) override;
    bool GetVibration() override { return mVibration; }
    bool GetAutoLevel() override { return mAutoLevel; }
    bool GetInvertLook() override { return mInvertLook; }
    bool GetAutoReload() override { return mAutoReload; }
    bool GetCrouchToggle() override { return mCrouchToggle; }
    float GetYawSensitivity() override { return mYawSensitivity; }
    float GetPitchSensitivity() override { return mPitchSensitivity; }

    int32_t mBindings[PadKeys::kActionCount];
    bool mVibration = true;
    bool mAutoLevel = false;
    bool mInvertLook = false;
    bool mAutoReload = false;
    bool mCrouchToggle = false;
    // 1/3 gives a sensitivity factor of exactly 1.
    float mYawSensitivity = 1.0f / 3.0f;
    float mPitchSensitivity = 1.0f / 3.0f;
};
