// The receive path of application messages: fuzzed deliveries handed to the network system as the session component
// hands them on (the first byte of each piece is the sender), with a recording network system that reads each message
// it is given to its end as texts, words and bytes. The length word of a message must never lead a read past what was
// delivered, and a delivery is consumed whole or in part, never beyond its end.

#include "online/session/MessageStream.h"
#include "online/session/NetworkSystem.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{

class RecordingNetworkSystem : public NetworkSystem
{
public:
    bool RegisterReplicatedClasses() override { return true; }
    void OnComponentText(const char*, bool) override {}
    void OnClientJoinedWorld(int32_t) override {}
    void OnClientLeftWorld(int32_t) override {}
    void OnMessage(int32_t, MessageStream& stream) override
    {
        ++mMessages;
        String text;
        uint8_t bytes[16];
        while (stream.BytesLeft() > 0)
        {
            if (!stream.ReadString(text) && stream.ReadBytes(bytes, sizeof bytes) == 0)
            {
                break;
            }
        }
    }
    int mMessages = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RecordingNetworkSystem system;
    size_t at = 0;
    while (at + 2 <= size)
    {
        const int32_t sender = data[at];
        const size_t length = std::min<size_t>(data[at + 1], size - at - 2);
        // A copy of the delivery's exact size, so that a read past it is caught.
        const std::vector<uint8_t> delivery(data + at + 2, data + at + 2 + length);
        at += 2 + length;
        int32_t left = static_cast<int32_t>(delivery.size());
        const uint8_t* bytes = delivery.data();
        while (left > 0)
        {
            const int32_t taken = system.ReceiveMessage(sender, bytes, left);
            if (taken <= 0 || taken > left)
            {
                std::abort();
            }
            bytes += taken;
            left -= taken;
        }
    }
    return 0;
}
