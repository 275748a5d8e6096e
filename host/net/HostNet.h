#pragma once

#include <cstdint>

// The console's network configuration library, network control library and the name-server query of its network
// library, as the online code calls them on the main processor. There is no adaptor here: the interface comes up at
// once on the host's own network, its state word reads 3 with the link up, and taking it down reads 4 once and then 5.
// The name servers are "127.0.0.1" and "0.0.0.0". A test script forces the other answers: a failing call, a state
// word of its choice (the adaptor's 301, 303 or 1000), an interface that never comes up, a link that goes down, an
// adaptor driver that is not resident. Main thread.

// The state words the lobby reads.
constexpr int32_t kHostNetStateDown = 0;
constexpr int32_t kHostNetStatePending = 1; // coming up: the word the adaptor start waits on
constexpr int32_t kHostNetStateUp = 3;
constexpr int32_t kHostNetStateGoingDown = 4;
constexpr int32_t kHostNetStateStopped = 5;

// The configuration buffer the network system reads a configuration into.
constexpr int32_t kHostNetConfigurationBytes = 4928;

struct HostNetStatus
{
    int32_t mState;
    int32_t mLinkUp; // non-zero while the link is up
};

struct HostNetScript
{
    int32_t mConfigurationInit = 0;     // ezNetCnfInit
    int32_t mConfigurationRead = 0;     // ezNetCnfGetProperties
    int32_t mConfigurationExit = 0;     // the configuration library's shut-down
    int32_t mControlInit = 0;           // ezNetCtlInit
    int32_t mSetProperties = 0;         // ezNetCtlSetProperties (negative: refused)
    int32_t mUpInterface = 0;           // ezNetCtlUpInterface
    int32_t mDownInterface = 0;         // ezNetCtlDownInterface
    int32_t mStatus = 0;                // ezNetCtlGetStatus (non-zero: the status cannot be read)
    int32_t mForcedState = 0;           // a state word read instead of the interface's own (0: none)
    bool mNeverUp = false;              // the interface stays pending
    bool mLinkDown = false;             // the link word reads 0
    bool mAdaptorDriverResident = true; // the adaptor driver "dev9" stays resident once loaded
    int32_t mNameServerCount = 2;       // name servers the query answers (0 to 2)
    int32_t mCardLibraryStart = 0;      // the start of the card library the configurations are read through
};

// Puts the script in force and the interface down; the default script is the host as it is.
void HostNetReset(const HostNetScript& script = HostNetScript{});
const HostNetScript& HostNetGetScript();

int32_t HostNetConfigurationInit();
// Reads the configuration of the name from the device into the buffer of kHostNetConfigurationBytes.
int32_t HostNetConfigurationRead(const char* name, const char* device, void* buffer);
int32_t HostNetConfigurationExit();
int32_t HostNetControlInit();
int32_t HostNetControlSetProperties(const void* buffer);
int32_t HostNetControlUpInterface();
int32_t HostNetControlDownInterface();
int32_t HostNetControlGetStatus(HostNetStatus* status);
// Whether the adaptor driver module is resident on the I/O processor.
bool HostNetAdaptorDriverResident();
// The name servers, at most two, each with the first number of its dotted text in the most significant byte; the count.
int32_t HostNetGetNameServers(uint32_t servers[2]);
