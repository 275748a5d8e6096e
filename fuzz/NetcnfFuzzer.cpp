// The network configuration list file as a card holds it: any bytes are read as the file, the list record it fills
// is decoded entry by entry as the configuration interface decodes it. A file is refused, or its entries decode to
// texts that fit their fields, hold no separator and no control byte, and the entries past the listed ones are
// empty.

#include "fuzz/FuzzHeapLeaks.h"
#include "host/net/HostNetConfigurationList.h"
#include "online/lobby/NetworkConfigurationInterface.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
bool CleanText(const String& text, int most)
{
    if (text.GetLength() > most)
    {
        return false;
    }
    for (int i = 0; i < text.GetLength(); ++i)
    {
        const unsigned char c = static_cast<unsigned char>(text.GetText()[i]);
        if (c < 0x20 || c == 0x7F)
        {
            return false;
        }
    }
    return true;
}

int ReadFile(const uint8_t* data, size_t size)
{
    alignas(64) static uint8_t list[kHostNetConfigurationListBytes];
    const int32_t most = size > 0 ? int32_t(data[0] % (kHostNetConfigurationListMax + 2)) - 1 : 10;
    const int32_t count =
        HostNetParseConfigurationList(reinterpret_cast<const char*>(data), size, most, size > 0 ? list : nullptr);
    const int32_t listed = count < 0 ? 0 : std::min(count, std::max(most, 0));
    if (count < 0 && count != kHostNetConfigurationWrongFile && count != kHostNetConfigurationCorrupted)
    {
        std::abort();
    }
    for (int32_t i = 0; i < kHostNetConfigurationListMax; ++i)
    {
        NetworkConfigurationInterface::Entry entry;
        if (!NetworkConfigurationInterface::DecodeEntry(list, i, entry))
        {
            std::abort();
        }
        const int textMost = int(kHostNetConfigurationTextBytes) - 1;
        if (!CleanText(entry.mDevice, textMost) || !CleanText(entry.mName, 2 * textMost + 1))
        {
            std::abort();
        }
        if (i >= listed && (entry.mDevice.GetLength() != 0 || std::strcmp(entry.mName.GetText(), " ") != 0))
        {
            std::abort();
        }
    }
    NetworkConfigurationInterface::Entry outside;
    if (NetworkConfigurationInterface::DecodeEntry(list, kHostNetConfigurationListMax, outside) ||
        NetworkConfigurationInterface::DecodeEntry(list, -1, outside))
    {
        std::abort();
    }
    return 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return RunCheckingHeapLeaks([&] { return ReadFile(data, size); });
}
