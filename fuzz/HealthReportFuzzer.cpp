// Health reports as the session component hands them to their handler: the first byte of each piece is the sender
// (0 the host), the second its length, then the bytes. The network game manager must consume a delivery whole or in
// part, never beyond its end, and never read past it.

#include "fuzz/FuzzHeapLeaks.h"
#include "fuzz/FuzzQuietSystem.h"
#include "online/play/InGameNotifications.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (CreateQuietSystem(), true);
    (void)quiet;
    return RunCheckingHeapLeaks(
        [&]
        {
            InGameNotifications manager;
            size_t at = 0;
            while (at + 2 <= size)
            {
                const int32_t sender = data[at] & 3;
                const size_t length = std::min<size_t>(data[at + 1], size - at - 2);
                // A copy of the delivery's exact size, so that a read past it is caught.
                const std::vector<uint8_t> delivery(data + at + 2, data + at + 2 + length);
                at += 2 + length;
                int32_t left = static_cast<int32_t>(delivery.size());
                const uint8_t* bytes = delivery.data();
                while (left > 0)
                {
                    const int32_t taken = manager.OnActorHealthReport(sender, bytes, left);
                    if (taken <= 0 || taken > left)
                    {
                        std::abort();
                    }
                    bytes += taken;
                    left -= taken;
                }
            }
            return 0;
        });
}
