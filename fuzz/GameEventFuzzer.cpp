// Game events from other consoles into the network game manager of a small level (two flags with a home base, a
// domination switch, hand grenades and a weapon pickup), its networked objects prepared. The first byte chooses host
// or client and the sender of every message; then each message is a length byte and that many bytes, given the game
// event header (its length word and the code of the next byte) and handed to the dispatcher, some of them queued
// inside a poll as the session delivers them. No message may lead a read past its end, and no malformed one may
// change an object.

#include "fuzz/FuzzHeapLeaks.h"
#include "fuzz/FuzzOnlineLevel.h"
#include "online/play/InGameNotifications.h"
#include "tests/support/RecordingTalvexSession.h"
#include "weapons/objects/DominationSwitch.h"
#include "weapons/objects/FlagInstance.h"
#include "weapons/objects/HomeBase.h"
#include "weapons/pickups/Pickup.h"
#include "weapons/pickups/WeaponPickup.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace
{

struct FuzzLevel : FuzzOnlineLevel
{
    FuzzLevel()
    {
        auto* flags = Make<FlagResource>();
        for (const float x : {0.0f, 8.0f})
        {
            auto* flag = RttiCast<FlagInstance>(flags->CreateInstance(mDatabase, true));
            Keep(flag);
            Place(*flag, Vector3(x, 0, 0));
        }
        Place(*Add<HomeBaseInstance>(), Vector3(4, 0, 0));
        Add<DominationSwitchInstance>()->SetResource(Make<DominationSwitchResource>());
        Add<PickupHandGrenades>();
        Add<WeaponPickupInstance>();
        Join();
    }
};

FuzzLevel& Level()
{
    static FuzzLevel* level = new FuzzLevel();
    return *level;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzLevel& level = Level();
    if (size < 1)
    {
        return 0;
    }
    return RunCheckingHeapLeaks(
        [&]
        {
            level.mManager.mIsHost = (data[0] & 1) != 0;
            level.mManager.mHostClientId = 0;
            const int32_t sender = (data[0] >> 1) & 3;
            const bool queued = (data[0] & 8) != 0;
            size_t at = 1;
            while (at + 2 <= size)
            {
                const int32_t code = data[at] % 24;
                const size_t length = std::min<size_t>(data[at + 1], size - at - 2);
                // A copy of the message's exact size, so that a read past it is caught.
                std::vector<uint8_t> message(8 + length);
                const uint32_t total = uint32_t(message.size());
                std::memcpy(message.data(), &total, 4);
                std::memcpy(message.data() + 4, &code, 4);
                std::memcpy(message.data() + 8, data + at + 2, length);
                at += 2 + length;
                if (queued)
                {
                    level.mSession.Deliver(sender, message);
                    continue;
                }
                MessageStream stream;
                int consumed = 0;
                if (MessageStream::FromReceived(message.data(), int(message.size()), stream, consumed))
                {
                    (void)level.mManager.DispatchMessage(sender, stream);
                }
            }
            level.mManager.Update(1.0f);
            // What the input left on screen and in the fake's logs goes, so that the leak check sees only real leaks.
            for (int phase = 0; phase < 3; ++phase)
            {
                level.mManager.UpdateNotices(100.0f);
            }
            level.mManager.ClearChatLines();
            std::vector<std::vector<uint8_t>>().swap(level.mSession.mSent);
            std::vector<int32_t>().swap(level.mSession.mConsumed);
            (void)level.mSession.TakeCalls();
            level.mServices.mTranscript.Clear();
            return 0;
        });
}
