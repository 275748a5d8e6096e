// The configuration modules are the console's own, resident on the host's I/O processor; the remote-procedure-call
// link they are reached through needs no start of its own there.

#include "online/lobby/NetworkConfigurationInterface.h"

#include "base/system/Heap.h"
#include "base/system/IopModule.h"
#include "game/profile/MemoryCardInterface.h"
#include "game/system/GameSystem.h"
#include "host/net/HostNet.h"
#include "host/net/HostNetConfigurationList.h"
#include "host/system/HostSystem.h"

#include <cstring>

DROVMARK_DEFINE_CLASS(NetworkConfigurationInterface, CoreObject)
{
    DROVMARK_SCRIPT_METHOD(GetFetchedFileCount, "", "i");
    // A script gets only a bool: kNoMemoryCard alone reads as false, and kFetched and the other
    // codes read as true.
    DROVMARK_NAMED_SCRIPT_METHOD("FetchFiles", ScriptFetchFiles, "s", "b");
    DROVMARK_SCRIPT_METHOD(GetConfigName, "i", "s");
    DROVMARK_SCRIPT_METHOD(GetConfigDevice, "i", "s");
}

namespace
{
// The card check ends within a few polls; a check that never ends is a failed check, not a hang.
constexpr int kMostCheckSteps = 100000;

// The text may fill its whole field with no terminator, so strnlen stops at the field's width
// instead of running into the next field.
String FieldText(const char* entry, size_t offset)
{
    const char* text = entry + offset;
    return String(text, int(strnlen(text, kHostNetConfigurationTextBytes)));
}

// Owns the aligned list record, so that every way out of the fetch gives it back.
struct ListBuffer
{
    ListBuffer() : mBytes(Heap::AllocateAligned(kHostNetConfigurationListBytes, 64)) {}
    ~ListBuffer() { Heap::Free(mBytes); }
    // A copy would free the same block a second time.
    ListBuffer(const ListBuffer&) = delete;
    ListBuffer& operator=(const ListBuffer&) = delete;
    void* mBytes;
};
} // namespace

bool NetworkConfigurationInterface::DecodeEntry(const void* list, int32_t index, Entry& entry)
{
    // The index is checked while it is still signed; a negative one turned into size_t below would
    // become a huge offset. On false, entry keeps what it held.
    if (!list || index < 0 || index >= kHostNetConfigurationListMax)
    {
        return false;
    }
    // Entries have a fixed size and follow the header, so entry 2 starts two entry sizes past the
    // end of the header.
    const char* bytes = static_cast<const char*>(list) + kHostNetConfigurationListHeaderBytes +
                        size_t(index) * kHostNetConfigurationEntryBytes;
    entry.mName = FieldText(bytes, kHostNetConfigurationFirstNameOffset) + ' ' +
                  FieldText(bytes, kHostNetConfigurationSecondNameOffset);
    entry.mDevice = FieldText(bytes, kHostNetConfigurationDeviceOffset);
    return true;
}

// Drives one card command to its end inside the call and turns the card's status into a
// FetchResult. Here kFetched means only that the fetch may go on; nothing has been read yet.
int32_t NetworkConfigurationInterface::CheckCard()
{
    GameSystem* application = GetApplication();
    auto* cards = application ? RttiCast<MemoryCardInterface>(application->GetMemoryCardInterface()) : nullptr;
    if (!cards)
    {
        return kCardFailed;
    }
    cards->BeginCmd(2, 0);
    // 1 is the answer of a command still running; starting from it makes the loop poll at least
    // once.
    int32_t step = 1;
    for (int i = 0; i < kMostCheckSteps && step == 1; ++i)
    {
        step = cards->UpdateCmd();
        if (step == 1)
        {
            HostPoll();
        }
    }
    // A 1 left over means that the steps ran out, and -1 that the command itself failed; neither
    // leaves a card status worth reading.
    if (step == 1 || step == -1)
    {
        return kCardFailed;
    }
    switch (cards->GetMemCardStatus())
    {
        case -1:
            return kNoMemoryCard;
        case -2:
        case -4:
            return kCardFailed;
        default:
            return kFetched;
    }
}

int32_t NetworkConfigurationInterface::FetchFiles(const String& device)
{
    // The order matters: || stops at the first failure, so a later module or library is started
    // only once those before it are up. The loads fail below zero, the two host calls with
    // anything but zero.
    if (IopModule::LoadWithArgs("NET_configuration", "netcnf", "icon=cdrom0:\\NET\\ICON.SYS",
                                "iconsys=cdrom0:\\NET\\SYS_NET.ICO") < 0 ||
        IopModule::Load("eznetcnf", "eznetcnf", 0, nullptr) < 0 || HostNetConfigurationInit() != 0 ||
        HostNetStartCardLibrary() != 0)
    {
        return kModuleFailed;
    }
    const int32_t card = CheckCard();
    if (card != kFetched)
    {
        return card;
    }
    int32_t count = HostNetConfigurationGetCount(device.GetText());
    ListBuffer list;
    if (!list.mBytes)
    {
        return kCardFailed;
    }
    // The two codes with a result of their own are tested first; a negative code left after them
    // counts as a card failure.
    const int32_t listed = HostNetConfigurationGetList(device.GetText(), kHostNetConfigurationListMax, list.mBytes);
    if (listed == kHostNetConfigurationWrongFile)
    {
        return kWrongConfigurationFile;
    }
    if (listed == kHostNetConfigurationCorrupted)
    {
        return kCorruptedConfigurationFile;
    }
    if (listed < 0)
    {
        return kCardFailed;
    }
    if (listed == 0)
    {
        return kNoConfigurationFile;
    }
    // The count sizes the vector and bounds the loop, so it is held between 0 and the list's
    // maximum: a negative count would become an enormous size in resize, and a larger one would
    // index past the record.
    count = count < 0 ? 0 : (count > kHostNetConfigurationListMax ? kHostNetConfigurationListMax : count);
    // Every failing return lies above this line, which is how a failed fetch leaves the earlier
    // entries alone.
    mEntries.resize(size_t(count));
    for (int32_t i = 0; i < count; ++i)
    {
        (void)DecodeEntry(list.mBytes, i, mEntries[size_t(i)]); // i is below the list's most entries
    }
    (void)HostNetConfigurationExit(); // the entries are read: a library that closes badly loses nothing of them
    IopModule::Unload("eznetcnf");
    return kFetched;
}

String NetworkConfigurationInterface::GetConfigName(int32_t index) const
{
    // The lower bound is tested before the cast to size_t, so -1 gives the empty text and never
    // reaches the vector.
    return index >= 0 && index < GetFetchedFileCount() ? mEntries[size_t(index)].mName : String();
}

String NetworkConfigurationInterface::GetConfigDevice(int32_t index) const
{
    return index >= 0 && index < GetFetchedFileCount() ? mEntries[size_t(index)].mDevice : String();
}

bool NetworkConfigurationInterface::MountMemoryCards()
{
    if (GameSystem* application = GetApplication())
    {
        application->RegisterMemoryCardDevices();
    }
    return true;
}

void NetworkConfigurationInterface::UnmountMemoryCards()
{
    if (GameSystem* application = GetApplication())
    {
        application->UnregisterMemoryCardDevices();
    }
}
