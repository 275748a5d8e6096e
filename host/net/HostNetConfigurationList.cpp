/*
 * Reads the network configurations listed in a text file on a memory card and lays them out as
 * fixed-size records. The device name selects the card, the file is read whole through blocking
 * card commands, and the parser checks a header line before it splits each further line into three
 * texts. Counting and listing share this path; counting passes no table. HostNetStartCardLibrary
 * comes first, since the card library refuses commands until it is initialised.
 */
#include "host/net/HostNetConfigurationList.h"

#include "host/memcard/HostMemoryCardLibrary.h"
#include "host/net/HostNet.h"

#include <cstring>
#include <string>

namespace
{
// A configuration file is a few lines; anything far larger is no configuration file.
constexpr int kMostFileBytes = 64 * 1024;

struct Line
{
    const char* mBegin;
    size_t mLength;
};

// Cuts the next line without its LF or CR LF and moves the cursor past it. A last line without a
// newline still counts, and a newline at the very end adds no empty line. The line points into the
// caller's text.
bool NextLine(const char*& cursor, const char* end, Line& line)
{
    if (cursor >= end)
    {
        return false;
    }
    const char* newline = static_cast<const char*>(std::memchr(cursor, '\n', size_t(end - cursor)));
    const char* stop = newline ? newline : end;
    line.mBegin = cursor;
    line.mLength = size_t(stop - cursor);
    if (line.mLength > 0 && line.mBegin[line.mLength - 1] == '\r')
    {
        --line.mLength;
    }
    cursor = newline ? newline + 1 : end;
    return true;
}

// Splits an entry line into its three texts; false when it is not exactly three texts that fit their fields.
bool SplitEntry(const Line& line, Line (&fields)[3])
{
    size_t field = 0;
    size_t start = 0;
    // One step past the end closes the last text just as a tab would: "a\tb\tc" closes its texts
    // at 1, 3 and 5.
    for (size_t i = 0; i <= line.mLength; ++i)
    {
        if (i < line.mLength && line.mBegin[i] != '\t')
        {
            // Unsigned, so that bytes from 0x80 up are not taken for control characters.
            const unsigned char c = static_cast<unsigned char>(line.mBegin[i]);
            if (c < 0x20 || c == 0x7F)
            {
                return false;
            }
            continue;
        }
        // The field test comes before the store, so a fourth text cannot write past the array. A
        // text as long as the limit is refused too, which leaves room for a NUL.
        if (field == 3 || i - start >= kHostNetConfigurationTextBytes)
        {
            return false;
        }
        fields[field++] = Line{line.mBegin + start, i - start};
        start = i + 1;
    }
    return field == 3;
}

// Accepts exactly "mc", a port 0 or 1, a slot 0 to 3 and a colon: "mc12:" is port 1, slot 2.
bool DeviceCard(const char* device, int& port, int& slot)
{
    if (!device || std::strlen(device) != 5 || std::strncmp(device, "mc", 2) != 0 || device[4] != ':' ||
        device[2] < '0' || device[2] > '1' || device[3] < '0' || device[3] > '3')
    {
        return false;
    }
    port = device[2] - '0';
    slot = device[3] - '0';
    return true;
}

// Runs one command of the card library to its end: its result, or the refusal of its start.
int Finish(HostMemoryCardLibrary& cards, int started)
{
    if (started < 0)
    {
        return started;
    }
    int function = 0;
    int result = 0;
    // The library runs one command at a time, so each is waited for before the next starts. The
    // wait also keeps a caller's local read buffer valid until the command has filled it.
    return cards.Sync(true, function, result) == 1 ? result : HostCardIoError;
}

// The file's bytes; false when the card cannot be read. A card without the file gives no bytes.
bool ReadFile(const char* device, std::string& bytes)
{
    int port = 0;
    int slot = 0;
    if (!DeviceCard(device, port, slot))
    {
        return false;
    }
    HostMemoryCardLibrary& cards = HostGetMemoryCards();
    const int fd = Finish(cards, cards.Open(port, slot, kHostNetConfigurationFile, HostCardOpenRead));
    if (fd == HostCardNoEntry)
    {
        bytes.clear();
        return true;
    }
    if (fd < 0)
    {
        return false;
    }
    bytes.clear();
    char chunk[1024];
    bool ok = true;
    for (;;)
    {
        const int got = Finish(cards, cards.Read(fd, chunk, int(sizeof(chunk))));
        if (got < 0)
        {
            ok = false;
            break;
        }
        bytes.append(chunk, size_t(got));
        // A short read marks the end, so a file of exactly 2048 bytes takes a third read that
        // returns 0. The size test stops a huge file after 66560 bytes, still above the limit,
        // which is how ReadList recognises it.
        if (got < int(sizeof(chunk)) || bytes.size() > size_t(kMostFileBytes))
        {
            break;
        }
    }
    (void)Finish(cards, cards.Close(fd)); // read only: closing loses nothing
    return ok;
}

int32_t ReadList(const char* device, int32_t maxEntries, void* list)
{
    std::string bytes;
    if (!ReadFile(device, bytes))
    {
        return kHostNetConfigurationUnreadable;
    }
    if (bytes.size() > size_t(kMostFileBytes))
    {
        return kHostNetConfigurationCorrupted;
    }
    return HostNetParseConfigurationList(bytes.data(), bytes.size(), maxEntries, list);
}
} // namespace

int32_t HostNetParseConfigurationList(const char* text, size_t size, int32_t maxEntries, void* list)
{
    if (maxEntries < 0)
    {
        maxEntries = 0;
    }
    if (maxEntries > kHostNetConfigurationListMax)
    {
        maxEntries = kHostNetConfigurationListMax;
    }
    auto* bytes = static_cast<char*>(list);
    if (bytes)
    {
        // The whole list is cleared whatever maxEntries is, so the caller's buffer must have the
        // full size.
        std::memset(bytes, 0, kHostNetConfigurationListBytes);
    }
    // Tested before the header, so a card without the file counts as an empty list and not as a
    // wrong file.
    if (size == 0)
    {
        return 0;
    }
    if (!text)
    {
        return kHostNetConfigurationUnreadable;
    }
    const char* cursor = text;
    const char* end = text + size;
    Line line{};
    const size_t headerLength = std::strlen(kHostNetConfigurationHeader);
    if (!NextLine(cursor, end, line) || line.mLength != headerLength ||
        std::memcmp(line.mBegin, kHostNetConfigurationHeader, headerLength) != 0)
    {
        return kHostNetConfigurationWrongFile;
    }
    int32_t count = 0;
    while (NextLine(cursor, end, line))
    {
        if (line.mLength == 0)
        {
            continue;
        }
        Line fields[3];
        if (!SplitEntry(line, fields))
        {
            // Earlier lines may already be in the list; clearing it again leaves no partial result
            // beside the error.
            if (bytes)
            {
                std::memset(bytes, 0, kHostNetConfigurationListBytes);
            }
            return kHostNetConfigurationCorrupted;
        }
        // Lines beyond the room are still checked and counted: five good lines with maxEntries 3
        // return 5, and a bad fifth line fails the whole list.
        if (bytes && count < maxEntries)
        {
            char* entry =
                bytes + kHostNetConfigurationListHeaderBytes + size_t(count) * kHostNetConfigurationEntryBytes;
            const size_t offsets[3] = {kHostNetConfigurationDeviceOffset, kHostNetConfigurationFirstNameOffset,
                                       kHostNetConfigurationSecondNameOffset};
            for (int i = 0; i < 3; ++i)
            {
                // No NUL is copied; the cleared list provides it.
                std::memcpy(entry + offsets[i], fields[i].mBegin, fields[i].mLength);
            }
        }
        ++count;
    }
    return count;
}

int32_t HostNetConfigurationGetCount(const char* device)
{
    return ReadList(device, 0, nullptr);
}

int32_t HostNetConfigurationGetList(const char* device, int32_t maxEntries, void* list)
{
    if (!list)
    {
        return kHostNetConfigurationUnreadable;
    }
    const int32_t count = ReadList(device, maxEntries, list);
    if (count < 0)
    {
        return count;
    }
    // The parser's count covers the whole file, so it is cut to the caller's maximum. A negative
    // maximum answers 0, because a negative answer would read as an error.
    return count < maxEntries ? count : (maxEntries < 0 ? 0 : maxEntries);
}

int32_t HostNetStartCardLibrary()
{
    if (HostNetGetScript().mCardLibraryStart != 0)
    {
        return HostNetGetScript().mCardLibraryStart;
    }
    return HostGetMemoryCards().Init();
}
