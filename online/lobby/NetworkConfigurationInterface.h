#pragma once

#include "base/containers/String.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"

#include <cstdint>
#include <vector>

// The network configurations kept on a memory card (made with the console's own network setup), read through the
// console's network-configuration modules: each entry's display name (the name's two parts joined by one blank) and
// its device text, for the scripts and the lobby's list request. FetchFiles answers one of the codes below; a failed
// fetch keeps the entries of the last success, and the queries answer the empty text outside the entries. Main
// thread: the fetch waits for the card inside the call.
class NetworkConfigurationInterface : public CoreObject
{
    DROVMARK_DECLARE_CLASS(NetworkConfigurationInterface)

public:
    enum FetchResult : int32_t
    {
        kNoMemoryCard = 0,
        kNoConfigurationFile = 1,
        kWrongConfigurationFile = 2,
        kModuleFailed = 3,
        kCardFailed = 4,
        kCorruptedConfigurationFile = 5,
        kFetched = 6,
    };

    struct Entry
    {
        String mName;
        String mDevice;
    };

    // Script methods.
    int32_t GetFetchedFileCount() const { return int32_t(mEntries.size()); }
    int32_t FetchFiles(const String& device);
    String GetConfigName(int32_t index) const;
    String GetConfigDevice(int32_t index) const;

    // The memory-card devices, mounted while a configuration is read; true.
    static bool MountMemoryCards();
    static void UnmountMemoryCards();

    // Entry i of the configuration list record; false when the record holds no entry i.
    static bool DecodeEntry(const void* list, int32_t index, Entry& entry);

private:
    bool ScriptFetchFiles(const String& device) { return FetchFiles(device) != kNoMemoryCard; }
    int32_t CheckCard();

    std::vector<Entry> mEntries;
};
