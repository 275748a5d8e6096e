#pragma once

#include "entity/PadManagerService.h"
#include "tests/support/ServiceTranscript.h"

#include <string>

// The recording fake of the pad manager: each port's pad and connection are fields a test sets (a port without a pad
// stays free when acquired). Writes "PadManager.<operation> <port>" lines for acquiring and releasing.
class RecordingPadManager : public PadManagerService
{
public:
    explicit RecordingPadManager(ServiceTranscript& transcript) : mTranscript(transcript) {}

    DualShockPad* GetPad(int port) override { return IsPort(port) ? mPads[port] : nullptr; }
    DualShockPad* AcquirePad(int port) override
    {
        mTranscript.Add("PadManager.AcquirePad " + std::to_string(port));
        DualShockPad* pad = GetPad(port);
        if (pad != nullptr)
        {
            mInUse[port] = true;
        }
        return pad;
    }
    bool ReleasePad(int port) override
    {
        mTranscript.Add("PadManager.ReleasePad " + std::to_string(port));
        if (!IsPort(port))
        {
            return false;
        }
        const bool inUse = mInUse[port];
        mInUse[port] = false;
        return inUse;
    }
    bool IsPadConnected(int port) override { return GetPad(port) != nullptr && mConnected[port]; }

    DualShockPad* mPads[kPorts] = {};
    bool mConnected[kPorts] = {true, true};
    bool mInUse[kPorts] = {};

private:
    static bool IsPort(int port) { return port >= 0 && port < kPorts; }

    ServiceTranscript& mTranscript;
};
