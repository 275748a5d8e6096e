/*
 * Feeds pad controllers with scripted input and key bindings. RecordingPadManager lends its own
 * ScriptedPad objects, so a test can fill their readings before or after AcquirePad. The pads
 * belong to the manager and must not be used after it is gone.
 */
#include "tests/support/RecordingPadServices.h"

#include <string>

bool ScriptedPad::Update(PadReading* out)
{
    ++mUpdates;
    if (!mConnected || mReadings.empty())
    {
        // The update is counted, but mNext stays put and out is left unwritten, so the script
        // resumes where it stopped once the pad is connected again.
        return false;
    }
    *out = mReadings[std::min(mNext, mReadings.size() - 1)];
    // The index may run past the end because the read above clamps it: two readings are replayed
    // as 0, 1, 1, 1.
    ++mNext;
    return true;
}

PadReading ScriptedPad::Make(float leftX, float leftY, float rightX, float rightY, std::vector<int> keys)
{
    PadReading reading = PadReading();
    reading.mStick[0] = leftX;
    reading.mStick[1] = leftY;
    reading.mStick[2] = rightX;
    reading.mStick[3] = rightY;
    reading.mSpare = -1.0f;
    for (int key : keys)
    {
        if (key >= PadKeys::kRight && key <= PadKeys::kR2)
        {
            reading.mPressure[key] = 255;
        }
        else if (key >= PadKeys::kSelect && key <= PadKeys::kR3)
        {
            reading.mDigital[key - PadKeys::kSelect] = 255;
        }
    }
    return reading;
}

ControllerDevice* RecordingPadManager::AcquirePad(int port)
{
    mTranscript.Add("PadManager.AcquirePad " + std::to_string(port));
    if (port < 0 || port > 1)
    {
        return nullptr;
    }
    // A port already in use is not refused; the same pad is lent again.
    mInUse[port] = true;
    return &mPads[port];
}

bool RecordingPadManager::ReleasePad(int port)
{
    mTranscript.Add("PadManager.ReleasePad " + std::to_string(port));
    if (port < 0 || port > 1)
    {
        return false;
    }
    const bool wasInUse = mInUse[port];
    mInUse[port] = false;
    return wasInUse;
}

RecordingPlayerProfile::RecordingPlayerProfile()
{
    for (int i = 0; i < PadKeys::kActionCount; ++i)
    {
        mBindings[i] = PadKeys::kDefaultBindings[i];
    }
}

int32_t RecordingPlayerProfile::GetBinding(int action)
{
    return action >= 0 && action < PadKeys::kActionCount ? mBindings[action] : PadKeys::kUnbound;
}
