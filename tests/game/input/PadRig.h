#pragma once

#include "base/system/PadDevice.h"
#include "game/input/PadManager.h"
#include "host/iop/IopHost.h"
#include "host/pad/HostFakePad.h"
#include "host/system/GuestMemory.h"

#include <gtest/gtest.h>

// The pad manager's pads opened on the test pad library (port 1's pad refused when asked), shut again at the end.
class PadRig
{
public:
    explicit PadRig(bool portOneOpens = true)
    {
        IopStart(HostPtr);
        HostSetPads(&mPads);
        mPads.GetPort(1).mRefuseOpen = !portOneOpens;
        PadManager::GetInstance().Initialize(false, false);
    }
    ~PadRig()
    {
        PadManager::GetInstance().Shutdown();
        HostSetPads(nullptr);
        IopStop();
    }
    PadRig(const PadRig&) = delete;
    PadRig& operator=(const PadRig&) = delete;

    DualShockPad* Pad(int port) { return PadManager::GetInstance().GetPad(port); }
    // The motors as last sent: {small, big byte}.
    std::pair<int, int> Motors(int port)
    {
        DualShockPad* pad = Pad(port);
        return pad != nullptr ? std::pair<int, int>(pad->mActuators[0], pad->mActuators[1])
                              : std::pair<int, int>(-1, -1);
    }
    size_t MotorCommands(int port) { return mPads.GetPort(port).mMotorCommands.size(); }

    HostFakePad mPads;
};
