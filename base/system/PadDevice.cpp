/*
 * Drives pads through the host pad library and keeps its I/O processor modules loaded while
 * references remain. Open takes a module reference, a port count and a DMA buffer; Close gives all
 * three back. Update clears the reading and runs the current step through mStep, and a step moves
 * on by pointing mStep at the next one. The usual path is CheckMode, analog mode if the pad can
 * take it, motor alignment, pressure mode, then Read on every frame. The open counts, the pad per
 * port and the module count are shared by all pads.
 */
#include "base/system/PadDevice.h"

#include "base/system/Heap.h"
#include "base/system/IopModule.h"
#include "host/pad/HostPadLibrary.h"

#include <cmath>
#include <cstring>

namespace
{

constexpr int kPorts = 2;
int gOpenCount[kPorts] = {};
DualShockPad* gOpenPad[kPorts] = {};
int gModuleReferences = 0;

constexpr size_t kDmaBufferSize = 256;
constexpr uint8_t kAlignment[6] = {0, 1, 255, 255, 255, 255};

// The report's button bits for the pressures, in the reading's order.
constexpr uint16_t kPressureBits[12] = {0x2000, 0x8000, 0x1000, 0x4000, 0x10, 0x20, 0x40, 0x80, 0x04, 0x08, 0x01, 0x02};
// Select, start, L3, R3.
constexpr uint16_t kDigitalBits[4] = {0x100, 0x800, 0x200, 0x400};

bool ValidPort(int port)
{
    return port >= 0 && port < kPorts;
}

} // namespace

ControllerDevice::~ControllerDevice() = default;

// The modules are loaded on the first reference only, sio2man before padman, and the count rises
// only once both are in.
bool PadModules::AddRef()
{
    if (gModuleReferences == 0)
    {
        if (IopModule::Load("sio2man", "sio2man", 0, nullptr) < 0)
        {
            return false;
        }
        if (IopModule::Load("padman", "padman", 0, nullptr) < 0)
        {
            // Nothing stays loaded for a count that stays 0.
            IopModule::Unload("sio2man");
            return false;
        }
    }
    ++gModuleReferences;
    return true;
}

// The last reference ends the pad library before its modules go, and the modules go in reverse
// order of loading. Extra calls at count 0 do nothing.
void PadModules::Release()
{
    if (gModuleReferences <= 0 || --gModuleReferences > 0)
    {
        return;
    }
    HostGetPads().End();
    IopModule::Unload("padman");
    IopModule::Unload("sio2man");
}

int PadModules::GetRefCount()
{
    return gModuleReferences;
}

DualShockPad::DualShockPad() = default;

DualShockPad::~DualShockPad()
{
    Close();
}

DualShockPad* CreatePadDevice()
{
    return new DualShockPad;
}

DualShockPad* DualShockPad::GetOpenPad(int port)
{
    return ValidPort(port) ? gOpenPad[port] : nullptr;
}

int DualShockPad::GetOpenCount(int port)
{
    return ValidPort(port) ? gOpenCount[port] : 0;
}

bool DualShockPad::Open(int port)
{
    return Open(port, 0);
}

bool DualShockPad::Open(int port, int slot)
{
    // The reference is taken before the port is checked, so a bad port or slot has to return it
    // here: mSlot is still -1 on a fresh pad, and Close would not.
    if (!PadModules::AddRef())
    {
        return false;
    }
    if (!ValidPort(port) || slot != 0)
    {
        PadModules::Release();
        return false;
    }
    HostPadLibrary& library = HostGetPads();
    if (gOpenCount[0] == 0 && gOpenCount[1] == 0)
    {
        // The library says why it did not start; its pads then read as disconnected.
        (void)library.Init();
    }
    mPort = port;
    mSlot = slot;
    ++gOpenCount[port];
    mDmaBuffer = Heap::AllocateAligned(kDmaBufferSize, 64);
    if (mDmaBuffer)
    {
        std::memset(mDmaBuffer, 0, kDmaBufferSize);
    }
    // A refused port keeps what was taken until Close gives it back.
    if (!mDmaBuffer || !library.PortOpen(port, slot, mDmaBuffer))
    {
        return false;
    }
    std::memset(mActuators, 0, sizeof(mActuators));
    std::memset(mAlignment, 0, sizeof(mAlignment));
    mStep = &DualShockPad::CheckMode;
    mKind = kKindPad;
    mName = "PS2 DualShock2";
    mOpen = 1;
    gOpenPad[port] = this;
    return true;
}

void DualShockPad::Close()
{
    // mSlot is -1 for a pad that was never opened or is already closed, so a second Close, or the
    // destructor's, does nothing.
    if (mSlot == -1)
    {
        return;
    }
    // The port closes before its DMA buffer is freed, since the library was given that memory in
    // PortOpen.
    HostGetPads().PortClose(mPort, mSlot);
    --gOpenCount[mPort];
    Heap::Free(mDmaBuffer);
    mDmaBuffer = nullptr;
    PadModules::Release();
    mSlot = -1;
    // Another pad opened later on the same port may have taken the entry; then it stays.
    if (gOpenPad[mPort] == this)
    {
        gOpenPad[mPort] = nullptr;
    }
}

bool DualShockPad::IsConnected()
{
    HostPadLibrary& library = HostGetPads();
    if (library.GetState(mPort, mSlot) != HostPadStable)
    {
        return false;
    }
    int id = library.InfoMode(mPort, mSlot, HostPadInfoCurrentId, 0);
    return id == kHostPadIdDigital || id == kHostPadIdDualShock;
}

bool DualShockPad::Update(PadReading* out)
{
    if (!out)
    {
        return false;
    }
    HostPadLibrary& library = HostGetPads();
    int state = library.GetState(mPort, mSlot);
    // Whatever is plugged in next is set up again from the first step.
    if (state == HostPadDisconnected)
    {
        mStep = &DualShockPad::CheckMode;
    }
    mReading = out;
    mStable = state == HostPadStable ? 1 : 0;
    mValid = 0;
    // Neutral values go in first, so a frame spent on set-up or without a report leaves no stale
    // input in the caller's reading.
    for (float& stick : out->mStick)
    {
        stick = 0.0f;
    }
    out->mSpare = -1.0f;
    std::memset(out->mPressure, 0, sizeof(out->mPressure));
    std::memset(out->mDigital, 0, sizeof(out->mDigital));
    // No step runs while a request is busy, so the Wait steps are reached only after it has
    // stopped being so.
    if (library.GetRequestState(mPort, mSlot) != HostPadRequestBusy)
    {
        (this->*mStep)();
    }
    return mValid != 0;
}

void DualShockPad::SetDeadZones(float leftX, float leftY, float rightX, float rightY)
{
    const float values[4] = {leftX, leftY, rightX, rightY};
    for (int i = 0; i < 4; ++i)
    {
        float size = std::fabs(values[i]);
        // Not a number counts as no dead zone.
        mDeadZone[i] = !(size > 0.0f) ? 0.0f : (size > 1.0f ? 1.0f : size);
    }
}

void DualShockPad::CheckMode()
{
    if (!mStable)
    {
        return;
    }
    HostPadLibrary& library = HostGetPads();
    int id = library.InfoMode(mPort, mSlot, HostPadInfoCurrentId, 0);
    if (id != kHostPadIdDigital && id != kHostPadIdDualShock)
    {
        return;
    }
    mPressureMode = 0;
    int extended = library.InfoMode(mPort, mSlot, HostPadInfoCurrentExtendedId, 0);
    int mode = extended >= 1 ? extended : id;
    if (mode == kHostPadIdDigital)
    {
        mStep = &DualShockPad::CheckAnalogCapable;
    }
    else if (mode == kHostPadIdDualShock)
    {
        mStep = &DualShockPad::AlignActuators;
    }
    else
    {
        mStep = &DualShockPad::Read;
    }
}

void DualShockPad::CheckAnalogCapable()
{
    bool capable = HostGetPads().InfoMode(mPort, mSlot, HostPadInfoExtendedId, 0) > 0;
    mStep = capable ? &DualShockPad::SetAnalogMode : &DualShockPad::Read;
}

void DualShockPad::SetAnalogMode()
{
    // A refused request leaves mStep alone, so it is tried again on the next Update.
    if (HostGetPads().SetMainMode(mPort, mSlot, 1, 3))
    {
        mStep = &DualShockPad::WaitAnalogMode;
    }
}

void DualShockPad::WaitAnalogMode()
{
    int request = HostGetPads().GetRequestState(mPort, mSlot);
    if (request == HostPadRequestComplete)
    {
        // Back to CheckMode rather than straight on to the motors: it looks up the mode the
        // controller is in now and picks the next step from that.
        mStep = &DualShockPad::CheckMode;
    }
    else if (request == HostPadRequestFailed)
    {
        mStep = &DualShockPad::SetAnalogMode;
    }
}

void DualShockPad::AlignActuators()
{
    HostPadLibrary& library = HostGetPads();
    if (library.InfoActuators(mPort, mSlot) <= 0)
    {
        mStep = &DualShockPad::Read;
        return;
    }
    std::memcpy(mAlignment, kAlignment, sizeof(mAlignment));
    if (library.SetActuatorAlign(mPort, mSlot, mAlignment))
    {
        mStep = &DualShockPad::WaitAlignActuators;
    }
}

void DualShockPad::WaitAlignActuators()
{
    int request = HostGetPads().GetRequestState(mPort, mSlot);
    if (request == HostPadRequestComplete)
    {
        mStep = &DualShockPad::CheckPressure;
    }
    else if (request == HostPadRequestFailed)
    {
        mStep = &DualShockPad::AlignActuators;
    }
}

void DualShockPad::CheckPressure()
{
    mStep = HostGetPads().InfoPressMode(mPort, mSlot) ? &DualShockPad::EnterPressureMode : &DualShockPad::Read;
}

void DualShockPad::EnterPressureMode()
{
    if (HostGetPads().EnterPressMode(mPort, mSlot))
    {
        mStep = &DualShockPad::WaitPressureMode;
        // Set when the request is accepted; WaitPressureMode holds Read back until it completes.
        // CheckMode clears the flag when set-up starts over.
        mPressureMode = 1;
    }
    else
    {
        mStep = &DualShockPad::CheckPressure;
    }
}

void DualShockPad::WaitPressureMode()
{
    int request = HostGetPads().GetRequestState(mPort, mSlot);
    if (request == HostPadRequestComplete)
    {
        mStep = &DualShockPad::Read;
    }
    else if (request == HostPadRequestFailed)
    {
        mStep = &DualShockPad::EnterPressureMode;
    }
}

float DualShockPad::Axis(uint8_t value, int deadZone) const
{
    // 0 gives -1, 128 gives 0 and 255 gives 127 / 128, just under 1. Values outside the dead zone
    // are not rescaled: with a zone of 0.25, 160 gives 0 and 161 jumps to about 0.258.
    float axis = float(int(value) - 128) / 128.0f;
    return std::fabs(axis) <= mDeadZone[deadZone] ? 0.0f : axis;
}

void DualShockPad::Read()
{
    uint8_t report[kHostPadReportSize] = {};
    if (!mStable || HostGetPads().Read(mPort, mSlot, report) <= 0 || report[0] != 0)
    {
        mValid = 0;
        return;
    }
    // A pressed button is a 0 bit in the report, hence the inversion: bytes 0xFF and 0xBF become
    // 0x0040, which is cross.
    uint16_t buttons = uint16_t(~(report[2] << 8 | report[3]));
    if ((report[1] >> 4) != kHostPadIdDualShock)
    {
        // The controller left analog mode: bring it back.
        mStep = &DualShockPad::CheckMode;
    }
    else
    {
        PadReading& reading = *mReading;
        reading.mStick[0] = Axis(report[6], 0);
        reading.mStick[1] = Axis(report[7], 1);
        reading.mStick[2] = Axis(report[4], 2);
        reading.mStick[3] = Axis(report[5], 3);
        for (int i = 0; i < 4; ++i)
        {
            reading.mDigital[i] = (buttons & kDigitalBits[i]) ? 255 : 0;
        }
        for (int i = 0; i < 12; ++i)
        {
            // Pressures sit in report bytes 8 to 19. Without pressure mode a button is all or
            // nothing, 255 or 0.
            reading.mPressure[i] = mPressureMode ? report[8 + i] : ((buttons & kPressureBits[i]) ? 255 : 0);
        }
    }
    // Set even when the branch above only changed mStep; the caller then gets the neutral values
    // from Update.
    mValid = 1;
}

void SetActuator(DualShockPad* pad, uint8_t small, float strength)
{
    if (!pad)
    {
        return;
    }
    // Strengths outside 0..1 would not fit the motor byte.
    float scaled = strength * 255.0f;
    // 0.5 gives 127.5, cut to 127; not a number fails the first comparison and gives 0.
    uint8_t large = !(scaled > 0.0f) ? 0 : (scaled >= 255.0f ? 255 : uint8_t(scaled));
    if (small == pad->mActuators[0] && large == pad->mActuators[1])
    {
        return;
    }
    pad->mActuators[0] = small;
    pad->mActuators[1] = large;
    HostGetPads().SetActuatorDirect(pad->mPort, pad->mSlot, pad->mActuators);
}
