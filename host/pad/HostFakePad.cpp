/*
 * Plays scripted controllers on two ports, so the pad device can be driven without hardware. Mode,
 * alignment and pressure requests all pass through StartRequest, which marks the port busy;
 * GetState is the port's clock and, short of SetConnected, the only place a busy request ends.
 * Code that makes a request must therefore keep calling GetState, or the port refuses every later
 * request. Read builds a report from the port's current input and mode, and needs the port opened
 * first.
 */
#include "host/pad/HostFakePad.h"

#include <algorithm>

HostFakePad::Port* HostFakePad::Find(int port, int slot)
{
    if (port < 0 || port >= kPorts || slot != 0)
    {
        return nullptr;
    }
    return &mPorts[port];
}

// A request still running is dropped: it reads as complete, but its mode change is never applied.
// The open flag, the input and the recorded motor commands survive replugging. GetPort maps a port
// out of range to port 0.
void HostFakePad::SetConnected(int port, bool connected)
{
    Port& controller = GetPort(port);
    controller.mConnected = connected;
    controller.mAnalog = false;
    controller.mPressure = false;
    controller.mRequestState = HostPadRequestComplete;
    controller.mPendingRequest = RequestNone;
}

bool HostFakePad::Init()
{
    ++mInitCount;
    return true;
}

void HostFakePad::End()
{
    ++mEndCount;
}

// Opening an open port fails until PortClose. The buffer is only tested for null; reports never
// pass through it.
bool HostFakePad::PortOpen(int port, int slot, void* dmaBuffer)
{
    Port* controller = Find(port, slot);
    if (!controller || !dmaBuffer || controller->mRefuseOpen || controller->mOpen)
    {
        return false;
    }
    controller->mOpen = true;
    return true;
}

void HostFakePad::PortClose(int port, int slot)
{
    if (Port* controller = Find(port, slot))
    {
        controller->mOpen = false;
    }
}

int HostFakePad::GetState(int port, int slot)
{
    Port* controller = Find(port, slot);
    if (!controller)
    {
        return HostPadDisconnected;
    }
    // Frames count even while the controller is disconnected. With a latency of 2, the first two
    // calls bring mFramesLeft to 1 and 0 and the third ends the request; with 0 the first call
    // ends it.
    ++controller->mFrames;
    if (controller->mRequestState == HostPadRequestBusy)
    {
        if (controller->mFramesLeft > 0)
        {
            --controller->mFramesLeft;
        }
        else if (controller->mFailNext)
        {
            // The flag is used up by one request, and the mode stays as it was.
            controller->mFailNext = false;
            controller->mRequestState = HostPadRequestFailed;
        }
        else
        {
            if (controller->mPendingRequest == RequestMainMode)
            {
                // Any completed mode change leaves pressure mode, even one from analog to analog,
                // so pressure has to be requested again afterwards.
                controller->mAnalog = controller->mPendingMode == 1;
                controller->mPressure = false;
            }
            else if (controller->mPendingRequest == RequestPressure)
            {
                controller->mPressure = true;
            }
            controller->mRequestState = HostPadRequestComplete;
        }
    }
    return controller->mConnected ? HostPadStable : HostPadDisconnected;
}

int HostFakePad::GetRequestState(int port, int slot)
{
    Port* controller = Find(port, slot);
    return controller ? controller->mRequestState : HostPadRequestFailed;
}

int HostFakePad::InfoMode(int port, int slot, int term, int)
{
    Port* controller = Find(port, slot);
    if (!controller || !controller->mConnected)
    {
        return 0;
    }
    switch (term)
    {
        case HostPadInfoCurrentId:
            return controller->mOtherId ? controller->mOtherId
                                        : (controller->mAnalog ? kHostPadIdDualShock : kHostPadIdDigital);
        case HostPadInfoCurrentExtendedId:
            return !controller->mOtherId && controller->mAnalog ? kHostPadIdDualShock : 0;
        case HostPadInfoExtendedId:
            return controller->mAnalogCapable ? kHostPadIdDualShock : 0;
        default:
            return 0;
    }
}

bool HostFakePad::StartRequest(Port& controller, int request)
{
    // Refusals come before the busy test, so a call made while busy uses one up as well.
    if (controller.mRefusals > 0)
    {
        --controller.mRefusals;
        return false;
    }
    if (controller.mRequestState == HostPadRequestBusy)
    {
        return false;
    }
    controller.mRequestState = HostPadRequestBusy;
    controller.mFramesLeft = std::max(0, controller.mLatency);
    controller.mPendingRequest = request;
    return true;
}

bool HostFakePad::SetMainMode(int port, int slot, int mode, int)
{
    Port* controller = Find(port, slot);
    if (!controller || !controller->mConnected || (mode == 1 && !controller->mAnalogCapable))
    {
        return false;
    }
    if (!StartRequest(*controller, RequestMainMode))
    {
        return false;
    }
    // Stored only once the request is taken: a refused call must not alter the mode that a running
    // request will apply.
    controller->mPendingMode = mode;
    return true;
}

int HostFakePad::InfoActuators(int port, int slot)
{
    Port* controller = Find(port, slot);
    return controller && controller->mConnected && controller->mAnalog ? controller->mActuators : 0;
}

bool HostFakePad::SetActuatorAlign(int port, int slot, const uint8_t alignment[6])
{
    if (InfoActuators(port, slot) <= 0)
    {
        return false;
    }
    // A positive motor count means Find accepted the address, so the port can index the array
    // directly.
    Port& controller = mPorts[port];
    if (!StartRequest(controller, RequestAlign))
    {
        return false;
    }
    // The bytes are recorded as soon as the request is taken, and stay even if it later ends
    // failed.
    std::copy(alignment, alignment + 6, controller.mAlignment.begin());
    return true;
}

bool HostFakePad::InfoPressMode(int port, int slot)
{
    Port* controller = Find(port, slot);
    return controller && controller->mConnected && controller->mAnalog && controller->mPressureCapable;
}

bool HostFakePad::EnterPressMode(int port, int slot)
{
    return InfoPressMode(port, slot) && StartRequest(mPorts[port], RequestPressure);
}

int HostFakePad::Read(int port, int slot, uint8_t report[kHostPadReportSize])
{
    Port* controller = Find(port, slot);
    if (!controller || !controller->mConnected || !controller->mOpen || controller->mReadFails)
    {
        return 0;
    }
    int id =
        controller->mOtherId ? controller->mOtherId : (controller->mAnalog ? kHostPadIdDualShock : kHostPadIdDigital);
    HostPadBuildReport(controller->mInput, id, controller->mPressure, report);
    // Must follow the build, which clears the whole report including byte 0.
    report[0] = controller->mReportStatus;
    return kHostPadReportSize;
}

bool HostFakePad::SetActuatorDirect(int port, int slot, const uint8_t data[6])
{
    Port* controller = Find(port, slot);
    if (!controller || !controller->mOpen)
    {
        return false;
    }
    std::array<uint8_t, 6> command;
    std::copy(data, data + 6, command.begin());
    controller->mMotorCommands.push_back(command);
    return true;
}
