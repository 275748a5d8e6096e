#pragma once

#include "online/session/NetworkSystem.h"

// A network system that registers no classes and passes over what the component tells it: for the tests of the parts
// that need one to exist (its client id, its stack operations) but not what it hears.
class QuietNetworkSystem : public NetworkSystem
{
public:
    bool RegisterReplicatedClasses() override { return true; }
    void OnComponentText(const char*, bool) override {}
    void OnMessage(int32_t, MessageStream&) override {}
    void OnClientJoinedWorld(int32_t) override {}
    void OnClientLeftWorld(int32_t) override {}
};
