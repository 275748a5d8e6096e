#include "sound/UsbInputModule.h"

#include "base/system/IopModule.h"
#include "base/system/Report.h"
#include "host/iop/IopRpc.h"
#include "host/system/HostDisplayClock.h"

#include <cstring>

using namespace UsbInputProtocol;

namespace
{
// The USB driver's options: NUL-terminated texts and one more NUL, 44 bytes.
constexpr char kDriverOptions[] = "hub=1\0dev=11\0ed=32\0gtd=64\0itd=64\0ioreq=128\0";
constexpr uint32_t kDriverOptionsBytes = 44;
static_assert(sizeof(kDriverOptions) == kDriverOptionsBytes);
// A server that never comes is reported instead of waited for without end.
constexpr int kBindAttempts = 1000;

struct ModuleState
{
    bool bound = false;
    uint32_t lastPollField = 0;
    int32_t moduleId = 0;
    IopRpcClient client;
    alignas(16) uint8_t receive[kStateBytes] = {};
    alignas(16) uint8_t state[kStateBytes] = {};
};

ModuleState sModule;
} // namespace

bool UsbInputModule::Bind()
{
    ModuleState& m = sModule;
    if (m.bound)
    {
        return true;
    }
    // A failed load reports itself; the input module's load and bind below decide whether there is input.
    (void)IopModule::Load("USB_driver", "usbd", kDriverOptionsBytes, kDriverOptions);
    m.moduleId = IopModule::Load("Tessiv", "Tessiv", 0, nullptr);
    // Each bind gives the I/O processor a delivery point, which is all the console's spin between attempts was for.
    for (int attempt = 0; !m.client.mBound; ++attempt)
    {
        if (attempt == kBindAttempts || IopRpcBind(m.client, kServerId) < 0)
        {
            ReportUnder("Input", "The USB input module's server cannot be bound");
            return false;
        }
    }
    // Bound from here on, whatever the version call answers: a later bind neither loads the modules again nor asks
    // again.
    m.bound = true;
    uint32_t version[kVersionReplyBytes / sizeof(uint32_t)] = {};
    if (IopRpcCall(m.client, kCallVersion, 0, nullptr, 0, version, kVersionReplyBytes) < 0)
    {
        ReportUnder("Input", "The USB input module did not answer its version call");
        return false;
    }
    if (version[0] != kDriverVersion)
    {
        ReportUnder("Input", "The USB input module answered version 0x%x (expected 0x%x)", version[0], kDriverVersion);
        return false;
    }
    return true;
}

void UsbInputModule::Poll()
{
    ModuleState& m = sModule;
    m.lastPollField = uint32_t(HostGetFieldCount());
    if (IopRpcIsBusy(m.client))
    {
        return;
    }
    memcpy(m.state, m.receive, kStateBytes);
    // A refused call is reported by the channel; the state read last stays until the next poll asks again.
    (void)IopRpcCall(m.client, kCallInputState, kIopRpcNoWait, nullptr, 0, m.receive, kStateBytes);
}

const KeyboardState* UsbInputModule::GetKeyboardState()
{
    ModuleState& m = sModule;
    KeyboardState* state = reinterpret_cast<KeyboardState*>(m.state + kKeyboardOffset);
    if (!m.bound)
    {
        state->modifier = kNoInput;
        return state;
    }
    if (uint32_t(HostGetFieldCount()) != m.lastPollField)
    {
        Poll();
    }
    return state;
}

const MouseState* UsbInputModule::GetMouseState()
{
    ModuleState& m = sModule;
    MouseState* state = reinterpret_cast<MouseState*>(m.state + kMouseOffset);
    if (!m.bound)
    {
        state->buttons = kNoInput;
        return state;
    }
    if (uint32_t(HostGetFieldCount()) != m.lastPollField)
    {
        Poll();
    }
    return state;
}

bool UsbInputModule::IsBound()
{
    return sModule.bound;
}

void UsbInputModule::Reset()
{
    sModule = ModuleState();
}
