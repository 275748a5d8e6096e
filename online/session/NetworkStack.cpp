// The network system's part over the console's network stack: its modules on the I/O processor, the network
// configuration and control libraries, and the name servers. The memory-card waits around the configuration calls
// are not needed on the host, whose network libraries never touch a card.

#include "online/session/NetworkSystem.h"

#include "base/system/Heap.h"
#include "base/system/IopModule.h"
#include "host/net/HostNet.h"
#include "host/talvex/TalvexSession.h"

namespace
{
constexpr int32_t kStackUp = 1;
constexpr int32_t kStackFailed = 6;
constexpr int32_t kAdaptorNotResident = 1000;
constexpr int32_t kStatusUnreadable = 6;

// Only a negative id means failure; 0 counts as loaded.
bool Loaded(int id)
{
    return id >= 0;
}
} // namespace

// Brings the stack up in a fixed order and returns at the first failure, leaving the modules
// loaded so far in place. The result is 1 when up, 1000 when the adaptor driver is not resident,
// and 6 for the other failures.
int32_t NetworkSystem::StartNetworkStack(const char* configurationName, const char* device)
{
    // The || chain loads from left to right and stops at the first failure, so later modules are
    // not tried.
    if (!Loaded(IopModule::LoadWithArg("INET_service", "inet", "debug=00")) ||
        !Loaded(IopModule::LoadWithArgs("INET_control", "inetctl", "-no_auto", "-verbose")) ||
        !Loaded(IopModule::Load("dev9", "dev9", 0, nullptr)))
    {
        return kStackFailed;
    }
    // Asked only after dev9 has loaded, and answered with a code of its own so a caller can tell
    // this case from a general failure.
    if (!HostNetAdaptorDriverResident())
    {
        return kAdaptorNotResident;
    }
    if (!Loaded(IopModule::Load("Norvane", "Norvane", 0, nullptr)) ||
        !Loaded(IopModule::Load("INET_SMAP_driver", "smap", 0, nullptr)) ||
        !Loaded(IopModule::Load("INET_PPP", "ppp", 0, nullptr)) ||
        !Loaded(IopModule::Load("INET_PPPoE_driver", "pppoe", 0, nullptr)) ||
        !Loaded(IopModule::Load("eznetcnf", "eznetcnf", 0, nullptr)))
    {
        return kStackFailed;
    }
    if (HostNetConfigurationInit() != 0)
    {
        return kStackFailed;
    }
    if (!Loaded(IopModule::Load("eznetctl_inet", "eznetctl", 0, nullptr)) || HostNetControlInit() != 0)
    {
        return kStackFailed;
    }
    // This buffer is needed only between reading and applying the configuration; both the failed
    // read and the normal path free it.
    void* configuration = Heap::AllocateAligned(kHostNetConfigurationBytes, 64);
    if (!configuration)
    {
        return kStackFailed;
    }
    if (HostNetConfigurationRead(configurationName, device, configuration) != 0)
    {
        Heap::Free(configuration);
        return kStackFailed;
    }
    // The lobby learns whether the configuration took from the interface state it polls.
    ApplyNetworkConfiguration(configuration);
    Heap::Free(configuration);
    if (HostNetConfigurationExit() != 0)
    {
        return kStackFailed;
    }
    // The configuration module is unloaded only after its library has been shut down successfully.
    IopModule::Unload("eznetcnf");
    IopModule::Unload("NET_configuration");
    if (!Loaded(IopModule::Load("IOP_MSIF_rpc_interface", "msifrpc", 0, nullptr)) ||
        !Loaded(IopModule::Load("Libnet", "libnetb", 0, nullptr)))
    {
        return kStackFailed;
    }
    return kStackUp;
}

// True when the properties are refused, in which case the interface is not brought up, or when the
// bring-up call returns non-zero. StartNetworkStack does not look at this result.
bool NetworkSystem::ApplyNetworkConfiguration(const void* configuration)
{
    if (HostNetControlSetProperties(configuration) < 0)
    {
        return true;
    }
    return HostNetControlUpInterface() != 0;
}

bool NetworkSystem::Close()
{
    // The session is closed while the interface is still up; the result tells only about taking
    // the interface down.
    TalvexSessionClose();
    return HostNetControlDownInterface() == 0;
}

int32_t NetworkSystem::GetInterfaceState()
{
    HostNetStatus status{};
    if (HostNetControlGetStatus(&status) != 0)
    {
        // A failed status read gives 6 in place of a state.
        return kStatusUnreadable;
    }
    return status.mState;
}

bool NetworkSystem::IsSessionActive()
{
    HostNetStatus status{};
    if (HostNetControlGetStatus(&status) != 0)
    {
        // An unreadable status counts as no link.
        return false;
    }
    return status.mLinkUp != 0;
}

bool NetworkSystem::GetLocalAddresses(String& first, String& second)
{
    uint32_t servers[2] = {};
    const int32_t count = HostNetGetNameServers(servers);
    auto dotted = [](uint32_t address)
    {
        String text;
        text.Format("%u.%u.%u.%u", address >> 24, (address >> 16) & 0xFFu, (address >> 8) & 0xFFu, address & 0xFFu);
        return text;
    };
    first = count >= 1 ? dotted(servers[0]) : String("0.0.0.0");
    second = count >= 2 ? dotted(servers[1]) : String("0.0.0.0");
    return count >= 1;
}
