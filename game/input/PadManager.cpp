#include "game/input/PadManager.h"

#include "base/system/PadDevice.h"
#include "sound/UsbKeyboard.h"
#include "sound/UsbMouse.h"

#include <new>

PadManager::PadManager() = default;

// Never runs: the instance lives until the process ends.
PadManager::~PadManager() = default;

PadManager& PadManager::GetInstance()
{
    // Built on first use in storage of its own and never destroyed: the devices go through Shutdown, while the heap
    // still exists, and the instance is no block of the heap for a leak check to find.
    alignas(PadManager) static unsigned char storage[sizeof(PadManager)];
    static PadManager* instance = new (storage) PadManager();
    return *instance;
}

void PadManager::Initialize(bool useMouse, bool useKeyboard)
{
    if (useMouse)
    {
        mMouse.reset(UsbMouse::Create());
        if (mMouse != nullptr && !mMouse->Open())
        {
            // The game runs without it.
            mMouse.reset();
        }
    }
    if (useKeyboard)
    {
        mKeyboard = std::make_unique<UsbKeyboard>();
    }
    for (int port = 0; port < kPorts; ++port)
    {
        mPorts[port].mPad.reset(CreatePadDevice());
        if (mPorts[port].mPad != nullptr && !mPorts[port].mPad->Open(port, 0))
        {
            mPorts[port].mPad.reset();
        }
        mPorts[port].mInUse = 0;
    }
}

void PadManager::Shutdown()
{
    mKeyboard.reset();
    mMouse.reset();
    for (Port& port : mPorts)
    {
        port.mPad.reset();
        port.mInUse = 0;
    }
}

DualShockPad* PadManager::GetPad(int port)
{
    return IsPort(port) ? mPorts[port].mPad.get() : nullptr;
}

DualShockPad* PadManager::AcquirePad(int port)
{
    DualShockPad* pad = GetPad(port);
    if (pad != nullptr)
    {
        mPorts[port].mInUse = 1;
    }
    return pad;
}

bool PadManager::ReleasePad(int port)
{
    if (!IsPort(port))
    {
        return false;
    }
    const bool inUse = mPorts[port].mInUse != 0;
    mPorts[port].mInUse = 0;
    return inUse;
}

bool PadManager::IsPadConnected(int port)
{
    DualShockPad* pad = GetPad(port);
    return pad != nullptr && pad->IsConnected();
}
