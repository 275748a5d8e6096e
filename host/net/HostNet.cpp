/*
 * Answers the network library calls from one process-wide record: a script that can force the
 * results and a small interface state. HostNetReset replaces both. Properties have to be set
 * before the interface can come up, and taking it down forgets them, so every later start must set
 * them again. Reading the status also moves the state on.
 */
#include "host/net/HostNet.h"

#include "host/iop/IopHost.h"

#include <cstring>

namespace
{
struct NetState
{
    HostNetScript mScript;
    int32_t mState = kHostNetStateDown;
    bool mConfigured = false;
};

NetState& State()
{
    static NetState sState;
    return sState;
}
} // namespace

void HostNetReset(const HostNetScript& script)
{
    State() = NetState{};
    State().mScript = script;
}

const HostNetScript& HostNetGetScript()
{
    return State().mScript;
}

int32_t HostNetConfigurationInit()
{
    return State().mScript.mConfigurationInit;
}

int32_t HostNetConfigurationRead(const char* name, const char* device, void* buffer)
{
    if (!name || !device || !buffer)
    {
        return -1;
    }
    if (State().mScript.mConfigurationRead != 0)
    {
        return State().mScript.mConfigurationRead;
    }
    // The host's own network needs no settings: the buffer names the configuration and nothing else.
    std::memset(buffer, 0, kHostNetConfigurationBytes);
    // A name over 255 characters is cut; the cleared buffer supplies the terminating NUL.
    std::strncpy(static_cast<char*>(buffer), name, 255);
    return 0;
}

int32_t HostNetConfigurationExit()
{
    return State().mScript.mConfigurationExit;
}

int32_t HostNetControlInit()
{
    return State().mScript.mControlInit;
}

int32_t HostNetControlSetProperties(const void* buffer)
{
    if (!buffer)
    {
        return -1;
    }
    // Only a negative script value refuses; a positive one still marks the interface configured
    // and answers 0.
    if (State().mScript.mSetProperties < 0)
    {
        return State().mScript.mSetProperties;
    }
    State().mConfigured = true;
    return 0;
}

int32_t HostNetControlUpInterface()
{
    NetState& s = State();
    if (s.mScript.mUpInterface != 0)
    {
        return s.mScript.mUpInterface;
    }
    if (!s.mConfigured)
    {
        return -1;
    }
    s.mState = s.mScript.mNeverUp ? kHostNetStatePending : kHostNetStateUp;
    return 0;
}

int32_t HostNetControlDownInterface()
{
    NetState& s = State();
    if (s.mScript.mDownInterface != 0)
    {
        return s.mScript.mDownInterface;
    }
    s.mState = kHostNetStateGoingDown;
    s.mConfigured = false;
    return 0;
}

int32_t HostNetControlGetStatus(HostNetStatus* status)
{
    NetState& s = State();
    // The script's code wins over the answer for a null pointer. A failed read returns here, so it
    // does not use up the going-down state.
    if (!status || s.mScript.mStatus != 0)
    {
        return s.mScript.mStatus != 0 ? s.mScript.mStatus : -1;
    }
    status->mState = s.mScript.mForcedState != 0 ? s.mScript.mForcedState : s.mState;
    // The link follows the real state, not the forced one: a forced 3 on an interface that is down
    // still reads link 0.
    status->mLinkUp = s.mState == kHostNetStateUp && !s.mScript.mLinkDown ? 1 : 0;
    // Going down is seen once, then the interface has stopped.
    if (s.mState == kHostNetStateGoingDown)
    {
        s.mState = kHostNetStateStopped;
    }
    return 0;
}

bool HostNetAdaptorDriverResident()
{
    return State().mScript.mAdaptorDriverResident && IopSearchModuleByName("dev9") >= 0;
}

int32_t HostNetGetNameServers(uint32_t servers[2])
{
    const int32_t count = State().mScript.mNameServerCount;
    const uint32_t known[2] = {0x7F000001u, 0x00000000u};
    for (int32_t i = 0; i < 2; ++i)
    {
        servers[i] = i < count ? known[i] : 0;
    }
    // The count is held to 0 to 2, matching the loop above: a script count of 1 gives 0x7F000001,
    // 0 and the answer 1.
    return count < 0 ? 0 : (count > 2 ? 2 : count);
}
